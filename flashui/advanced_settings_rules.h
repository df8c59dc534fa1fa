// What the "Advanced Settings" sheet offers, as tables and pure decisions:
// its option tables, each page's controls with the profile setting each is
// bound to, and which controls a page shows for the values it holds. A
// control belongs to groups of controls; it shows when every group it
// needs is shown (a page's plan). No window here.
#pragma once

#include <cstdint>

#include "app/combo_fillers.h"
#include "flash/session_scoring.h"
#include "flash/session_select.h"

// Pages in sheet order; preference 85 keeps the index of the last one seen.
enum : int {
  kAdvancedCardsPage = 0,
  kAdvancedDisplayPage = 1,
  kAdvancedControlsPage = 2,
  kAdvancedTestsPage = 3,
  kAdvancedScoringPage = 4,
  kAdvancedPageCount = 5,
};
// The page the sheet opens on for a stored index: 1-4 as stored, anything
// else Cards.
int AdvancedStartPage(int32_t stored);

// ---- Option tables ----
extern const OptionTable kCardLanguageTable[2];
extern const OptionTable kCardSelectionTable[4];
extern const OptionTable kUnlearnedRatioTable[5];
extern const OptionTable kSortFieldTable[2];
extern const OptionTable kSortOrderTable[2];
extern const OptionTable kDayTypeTable[2];
extern const OptionTable kUnlearnedLimitTable[14];
extern const OptionTable kLearnedIfTable[3];
extern const OptionTable kPrioritizeByTable[3];
extern const OptionTable kTestSubjectTable[3];
extern const OptionTable kTopFieldTable[12];
extern const OptionTable kCharacterSetTable[4];
extern const OptionTable kTextSizeTable[15];
extern const OptionTable kDefinitionPartsTable[3];
extern const OptionTable kAudioPlaysTable[7];
extern const OptionTable kScoreButtonChangeTable[3];
extern const OptionTable kAmountTypeTable[2];
extern const OptionTable kNumChoicesTable[2];
extern const OptionTable kChoicesFromTable[3];
extern const OptionTable kScoringTypeTable[5];
extern const OptionTable kChangeTargetTable[2];
extern const OptionTable kCountTable[20];
extern const OptionTable kCountModeTable[3];
extern const OptionTable kAggressivenessTable[6];
extern const OptionTable kDifficultyScalingTable[3];
extern const OptionTable kScoreButtonOrderTable[7];
extern const OptionTable kRepSpacedEarlyTable[4];
extern const OptionTable kRepSpacedLateTable[3];

// ---- Values the pages decide by ----
// The card selections (kSelect…, flash/session_select.h) and scoring types
// (kScoring…, flash/session_scoring.h) are the engine's; these are the
// sheet's own.
inline constexpr int32_t kDayTypeCalendar = 1;
inline constexpr int32_t kScoreChangeSet = 2;  // the test window's score button sets a score
inline constexpr int32_t kChoicesFromCustom = 2;
inline constexpr int32_t kChangeTargetTo = 1;  // a manual change sets the score, not moves it

// ---- Groups of controls ----
// Cards: by the card selection and the day type.
enum : uint32_t {
  kCardsRandom = 1u << 0,
  kCardsRepSpaced = 1u << 1,
  kCardsFrequency = 1u << 2,
  kCardsFixed = 1u << 3,
  kCardsNotFixed = 1u << 4,
  kCardsCalendar = 1u << 5,
};
uint32_t PlanCardsPage(int32_t selection, int32_t dayType);
// Display: "Choose dicts" while dictionaries are forced.
inline constexpr uint32_t kDisplayChooseDicts = 1u << 0;
uint32_t PlanDisplayPage(bool forceDicts);
// Controls: the score button moves a score "by" an amount in a unit, or
// sets it "to" points.
enum : uint32_t { kControlsByAmount = 1u << 0, kControlsToPoints = 1u << 1 };
uint32_t PlanControlsPage(int32_t scoreChange);
// Tests: "Set" for custom categories.
inline constexpr uint32_t kTestsCustomCats = 1u << 0;
uint32_t PlanTestsPage(int32_t choicesFrom);
// Scoring: the scoring type's groups, then the manual group's parts by its
// targets and count modes.
enum : uint32_t {
  kScoringManualGroup = 1u << 0,
  kScoringOldAutoGroup = 1u << 1,
  kScoringAutoGroup = 1u << 2,
  kScoringButtonsGroup = 1u << 3,
  kScoringOnceADay = 1u << 4,
  kScoringIncreaseBy = 1u << 5,
  kScoringIncreaseTo = 1u << 6,
  kScoringIncreaseOfLast = 1u << 7,
  kScoringDecreaseBy = 1u << 8,
  kScoringDecreaseTo = 1u << 9,
  kScoringDecreaseOfLast = 1u << 10,
};
struct ScoringChoices {
  int32_t type;
  int32_t increaseTarget, increaseMode;
  int32_t decreaseTarget, decreaseMode;
};
uint32_t PlanScoringPage(const ScoringChoices& c);

// ---- Values stored for special controls ----
// "Force defns from dicts": unchecked 0; checked keeps a stored mode, else 1.
int32_t ForceDictsValue(bool checked, int32_t stored);
// The Dicts dialog's two boxes as a mode: 3 both, 2 custom definitions
// only, else 1; and back.
int32_t ForceDictsMode(bool customDefns, bool fallback);
bool CustomDefnsChecked(int32_t mode);
bool FallbackChecked(int32_t mode);
// "(taller)": checked from 33; saved as 33 or 19.
inline constexpr int32_t kTallDrawBox = 33;
inline constexpr int32_t kShortDrawBox = 19;
bool TallerChecked(int32_t height);
int32_t DrawBoxHeightFor(bool taller);
// A value shown by a combo of levels: clamped to the table's values.
int32_t ClampToTable(const OptionTable* table, int rows, int32_t value);
// Seconds after midnight as a time of day, and back; a day's worth wraps.
struct TimeOfDay {
  int hour, minute, second;
};
TimeOfDay TimeOfDayFromSeconds(int32_t seconds);
int32_t SecondsFromTimeOfDay(const TimeOfDay& t);

// ---- The pages' controls ----
// How a control is bound.
enum BindingKind : uint8_t {
  kBindNone,        // a label or button: shown or hidden only
  kBindCheck,       // check box, value != 0
  kBindEdit,        // decimal number
  kBindCombo,       // an option table's values
  kBindLevel,       // an option table's values, the setting clamped to them when shown
  kBindTime,        // a time picker, seconds after midnight
  kBindCategory,    // the categories (mode 1), the setting brought up to date first
  kBindScorefile,   // the scorefiles
  kBindForceDicts,  // "Force defns from dicts" (ForceDictsValue)
  kBindTaller,      // "(taller)" (TallerChecked, DrawBoxHeightFor)
};
enum : uint8_t {
  kBindAtOnce = 1,    // a change writes the setting and loads the page again
  kBindNotSaved = 2,  // written only when it changes
};
struct SettingBinding {
  int control;
  BindingKind kind;
  uint32_t setting;
  const OptionTable* table;
  int rows;
  uint32_t groups;  // shown when every one of these is shown
  uint8_t flags;
};
struct AdvancedPageBindings {
  const SettingBinding* rows;
  int count;
};
// Each page's controls by page index.
AdvancedPageBindings AdvancedBindings(int page);
// The Parameters dialog's controls (3460).
AdvancedPageBindings ParametersBindings();
// The binding of a page's control, or null.
const SettingBinding* FindAdvancedBinding(int page, int control);
bool BindingShown(const SettingBinding& b, uint32_t shownGroups);
