// What the new-session sheet offers, as tables and pure decisions: its
// option tables (test types, fields, counts, the card filter's choices),
// which Test Setup controls a profile shows, the Fields dialog's rows and
// heading, and the start scores the Ranges dialog shows. No window here.
#pragma once

#include <cstdint>

#include "app/combo_fillers.h"

// ---- Option tables ----
extern const OptionTable kTestTypeTable[6];
extern const OptionTable kShowFieldTable[16];       // long texts
extern const OptionTable kShortShowFieldTable[16];  // the Ranges dialog's
extern const OptionTable kAskFieldTable[8];
extern const OptionTable kShortAskFieldTable[8];
extern const OptionTable kCardCountTable[12];
extern const OptionTable kSaveSessionTable[3];
extern const OptionTable kTimeKindTable[4];
extern const OptionTable kTimeCompareTable[4];
extern const OptionTable kTimeUnitTable[8];
extern const OptionTable kReviewKindTable[3];
extern const OptionTable kCountCompareTable[3];
extern const OptionTable kRowKindTable[4];
extern const OptionTable kCategoryRuleTable[2];
template <typename T, int N>
constexpr int RowsOf(const T (&)[N]) {
  return N;
}

// Test types a profile of `language` offers (its filter mask).
uint32_t TestTypeMask(int32_t language, bool strokes);

// Test types.
enum : int32_t {
  kSheetReviewOnly = 0,
  kSheetSelfScored = 1,
  kSheetMultipleChoice = 2,
  kSheetFreeAnswer = 3,
  kSheetStrokeOrder = 4,
  kSheetTonePractice = 5,
};
// Field selection (pro_fieldselection).
enum : int32_t { kFieldsSimple = 0, kFieldsPerDirection = 1, kFieldsByScore = 2 };

struct TestSetupCapabilities {
  bool strokes, audio, hasAsk, cardCount;
};
TestSetupCapabilities TestSetupCapabilitiesFor(bool engineStrokes, bool engineAudio, int32_t language, int32_t type,
                                               int32_t cardSelection);

// Which of Test Setup's optional controls show.
struct TestSetupPlan {
  bool cardCount;       // 3132, 3124
  bool repeat;          // 3126, 3127, 3133
  bool showCombo;       // 3128, 3129
  bool askCombo;        // 3130, 3131 (when the ask mask allows)
  bool testOn;          // 3117, 3120, 3119
  bool writing;         // 3121
  bool listening;       // 3122
  bool ranges;          // 3125
};
TestSetupPlan PlanTestSetup(const TestSetupCapabilities& caps, int32_t type, int32_t fieldSelection);

// The setting of the simple Show and Ask combos of a test type; -1 when
// the type has none.
int32_t SimpleShowSetting(int32_t type);
int32_t SimpleAskSetting(int32_t type);

// The Fields dialog's heading for a test type ("" for Stroke Order).
const char16_t* FieldsHeading(int32_t type);

// The Ranges dialog's rows.
inline constexpr int kRangeRows = 8;
// Start scores of the 8 rows from `count` stored rows: stored rows keep
// theirs; the running start begins at 100 and takes each larger stored
// start; every row past the stored ones doubles it, up to INT32_MAX.
void ExtendRangeStarts(const int32_t* stored, int32_t count, int32_t out[kRangeRows]);

// What Start Session says when it started no session: the profile's
// validation message (ValidateProfileForSession, null when it passed),
// else that no cards were found. A read that failed because the store was
// held by another program or damaged (`storeFailed`) is said as the
// store's failure, never as a configuration error or as no cards; a
// validation that read the store and found it wrong is said as it is.
struct StartRefusal {
  const char16_t* text;
  const char16_t* caption;
  bool storeFailure;  // said through StoreFailureText, as an error
};
StartRefusal PlanStartRefusal(const char16_t* invalid, bool storeFailed);
