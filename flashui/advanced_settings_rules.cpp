/*
 * Defines the option tables the sheet's combos offer and the control bindings of each page and of
 * the Parameters dialog. Each binding ties a control ID to a profile setting, a binding kind, an
 * optional option table and a mask of groups. The Plan… functions turn the values a page currently
 * holds into a mask of shown groups, and BindingShown tests a binding's groups against that mask,
 * so a control shows only when every group it needs is planned. Small converters map the special
 * controls (forced dictionaries, the taller draw box, time pickers and level combos) between what
 * a control shows and what is stored. All of it is constant data or pure functions with no window
 * state.
 */
#include "flashui/advanced_settings_rules.h"

#include <algorithm>
#include <iterator>

#include "flash/profile_setting_ids.h"

// Index 0 is already Cards, so only 1 to 4 pass through. A negative value, 0, or 5 and up (for
// example 7) gives Cards.
int AdvancedStartPage(int32_t stored) {
  return stored >= 1 && stored < kAdvancedPageCount ? stored : kAdvancedCardsPage;
}

// Rows are {label, stored value, third field}, and the third field is 0 in every row here. A combo
// lists the labels in row order, but the stored values need not follow that order: here the first
// row stores 4096 and the second stores 0.
const OptionTable kCardLanguageTable[2] = {{"Chinese-English", 4096, 0}, {"English-Chinese", 0, 0}};
const OptionTable kCardSelectionTable[4] = {
    {"Random", 0, 0}, {"Repetition-spaced", 1, 0}, {"Frequency adjust", 2, 0}, {"Fixed", 3, 0}};
const OptionTable kUnlearnedRatioTable[5] = {
    {"10%", 1000, 0}, {"25%", 2500, 0}, {"50%", 5000, 0}, {"75%", 7500, 0}, {"90%", 9000, 0}};
const OptionTable kSortFieldTable[2] = {{"created", 0, 0}, {"score", 1, 0}};
const OptionTable kSortOrderTable[2] = {{"asc", 0, 0}, {"desc", 1, 0}};
// Calendar stores 1, the same value as kDayTypeCalendar, so choosing it adds kCardsCalendar in
// PlanCardsPage. Hours stores 0 and adds nothing.
const OptionTable kDayTypeTable[2] = {{"Calendar", 1, 0}, {"Hours", 0, 0}};
const OptionTable kUnlearnedLimitTable[14] = {
    {"5", 5, 0},   {"10", 10, 0}, {"15", 15, 0},   {"20", 20, 0},   {"25", 25, 0},   {"30", 30, 0},   {"40", 40, 0},
    {"50", 50, 0}, {"75", 75, 0}, {"100", 100, 0}, {"200", 200, 0}, {"300", 300, 0}, {"400", 400, 0}, {"500", 500, 0},
};
const OptionTable kLearnedIfTable[3] = {{"score >=", 3, 0}, {"correct total", 4, 0}, {"correct in row", 0, 0}};
const OptionTable kPrioritizeByTable[3] = {{"random", 0, 0}, {"created", 1, 0}, {"approx created", 2, 0}};
const OptionTable kTestSubjectTable[3] = {{"Simple", 0, 0}, {"Alternating", 1, 0}, {"Score-based", 2, 0}};
// Stored values do not follow row order. For example, Card Time is the fourth row but stores 9,
// and Sess % is the fifth row but stores 3. So a stored value is not a row index.
const OptionTable kTopFieldTable[12] = {
    {"Blank", 0, 0},  {"Clock", 1, 0},    {"Timer", 2, 0},     {"Card Time", 9, 0},
    {"Sess %", 3, 0}, {"Sess C:I", 4, 0}, {"Card Scr", 7, 0},  {"Card Diff", 8, 0},
    {"Card %", 5, 0}, {"Card C:I", 6, 0}, {"Priority", 10, 0}, {"Overdue", 11, 0},
};
const OptionTable kCharacterSetTable[4] = {
    {"Simplified", 0, 0}, {"Traditional", 1, 0}, {"Simp-only", 2, 0}, {"Trad-only", 3, 0}};
const OptionTable kTextSizeTable[15] = {
    {"10", 10, 0}, {"11", 11, 0}, {"12", 12, 0}, {"14", 14, 0}, {"16", 16, 0},
    {"18", 18, 0}, {"20", 20, 0}, {"22", 22, 0}, {"24", 24, 0}, {"26", 26, 0},
    {"28", 28, 0}, {"36", 36, 0}, {"48", 48, 0}, {"60", 60, 0}, {"72", 72, 0},
};
const OptionTable kDefinitionPartsTable[3] = {{"Show All", 0, 0}, {"No Xrefs", 1, 0}, {"Defn Only", 2, 0}};
// Unlimited is the last row but stores 0, which makes 0 this table's lowest value.
const OptionTable kAudioPlaysTable[7] = {{"1", 1, 0}, {"2", 2, 0}, {"3", 3, 0},        {"4", 4, 0},
                                         {"5", 5, 0}, {"6", 6, 0}, {"Unlimited", 0, 0}};
const OptionTable kScoreButtonChangeTable[3] = {{"inc", 0, 0}, {"dec", 1, 0}, {"set", 2, 0}};
const OptionTable kAmountTypeTable[2] = {{"pts", 0, 0}, {"%", 1, 0}};
const OptionTable kNumChoicesTable[2] = {{"4", 4, 0}, {"5", 5, 0}};
const OptionTable kChoicesFromTable[3] = {{"All cards", 0, 0}, {"Session cats", 1, 0}, {"Custom cats", 2, 0}};
// Automatic stores 4 and Old Automatic stores 1. PlanScoringPage switches on these stored values,
// not on row positions.
const OptionTable kScoringTypeTable[5] = {
    {"None", 0, 0}, {"Automatic", 4, 0}, {"Old Automatic", 1, 0}, {"Manual", 2, 0}, {"Stats Only", 3, 0}};
const OptionTable kChangeTargetTable[2] = {{"by", 0, 0}, {"to", 1, 0}};
const OptionTable kCountTable[20] = {
    {"1", 1, 0},   {"2", 2, 0},   {"3", 3, 0},   {"4", 4, 0},   {"5", 5, 0},   {"6", 6, 0},   {"7", 7, 0},
    {"8", 8, 0},   {"9", 9, 0},   {"10", 10, 0}, {"11", 11, 0}, {"12", 12, 0}, {"13", 13, 0}, {"14", 14, 0},
    {"15", 15, 0}, {"16", 16, 0}, {"17", 17, 0}, {"18", 18, 0}, {"19", 19, 0}, {"20", 20, 0},
};
const OptionTable kCountModeTable[3] = {{"in a row", 0, 0}, {"of last", 1, 0}, {"since changed", 2, 0}};
// This table is bound as kBindLevel, so the stored aggressiveness is clamped into 0..5 when shown.
const OptionTable kAggressivenessTable[6] = {{"1 (slowest)", 0, 0}, {"2", 1, 0}, {"3 (default)", 2, 0},
                                             {"4", 3, 0},           {"5", 4, 0}, {"6 (fastest)", 5, 0}};
const OptionTable kDifficultyScalingTable[3] = {{"None", 0, 0}, {"First Increase", 1, 0}, {"All Decreases", 2, 0}};
// The alternating order is listed last but stores 1.
const OptionTable kScoreButtonOrderTable[7] = {
    {"123/456", 2, 0}, {"123/654", 0, 0}, {"321/456", 3, 0},       {"321/654", 4, 0},
    {"123456", 5, 0},  {"654321", 6, 0},  {"(alternating)", 1, 0},
};
const OptionTable kRepSpacedEarlyTable[4] = {
    {"don't change", 1, 0}, {"change normally", 0, 0}, {"scale exponentially", 4, 0}, {"scale linearly", 3, 0}};
const OptionTable kRepSpacedLateTable[3] = {
    {"change normally", 0, 0}, {"scale logarithmically", 2, 0}, {"scale linearly", 3, 0}};

// A known selection adds exactly one selection group, and an unknown one adds none. Example:
// selection kSelectFixed with the Hours day type (0) yields only kCardsFixed. That hides the
// calendar start time and every kCardsNotFixed row, such as the unlearned limit.
uint32_t PlanCardsPage(int32_t selection, int32_t dayType) {
  uint32_t groups = 0;
  switch (selection) {
    case kSelectRandom:
      groups |= kCardsRandom;
      break;
    case kSelectRepetitionSpaced:
      groups |= kCardsRepSpaced;
      break;
    case kSelectFrequency:
      groups |= kCardsFrequency;
      break;
    case kSelectFixed:
      groups |= kCardsFixed;
      break;
    default:
      break;
  }
  // Any selection other than Fixed, unknown ones included, gets kCardsNotFixed. So the rows that
  // limit unlearned cards hide only for Fixed.
  if (selection != kSelectFixed) groups |= kCardsNotFixed;
  if (dayType == kDayTypeCalendar) groups |= kCardsCalendar;
  return groups;
}

uint32_t PlanDisplayPage(bool forceDicts) { return forceDicts ? kDisplayChooseDicts : 0; }

// Exactly one of the two groups is always planned, so the "by" rows and the "to" rows never show
// together. Any value other than kScoreChangeSet (2), such as 0 (inc) or 1 (dec), shows the
// by-amount rows.
uint32_t PlanControlsPage(int32_t scoreChange) {
  return scoreChange == kScoreChangeSet ? kControlsToPoints : kControlsByAmount;
}

uint32_t PlanTestsPage(int32_t choicesFrom) { return choicesFrom == kChoicesFromCustom ? kTestsCustomCats : 0; }

// The scoring type adds its block of groups. Manual gets the manual group; each automatic kind
// gets its own group plus the score buttons; all three get once-a-day. None, Stats Only and
// unknown types add no type group. Example: Old Automatic gives 2|8|16 = 26 before the target bits
// are added.
uint32_t PlanScoringPage(const ScoringChoices& c) {
  uint32_t groups = 0;
  switch (c.type) {
    case kScoringManual:
      groups |= kScoringManualGroup | kScoringOnceADay;
      break;
    case kScoringOldAutomatic:
      groups |= kScoringOldAutoGroup | kScoringButtonsGroup | kScoringOnceADay;
      break;
    case kScoringAutomatic:
      groups |= kScoringAutoGroup | kScoringButtonsGroup | kScoringOnceADay;
      break;
    default:
      break;
  }
  // Exactly one of By/To is set for each direction, and any target other than 1 counts as "by".
  // These bits are added for every type, but every binding that needs them also needs
  // kScoringManualGroup, so they matter only under Manual.
  groups |= c.increaseTarget == kChangeTargetTo ? kScoringIncreaseTo : kScoringIncreaseBy;
  groups |= c.decreaseTarget == kChangeTargetTo ? kScoringDecreaseTo : kScoringDecreaseBy;
  if (c.increaseMode == kHistoryNOfLast) groups |= kScoringIncreaseOfLast;
  if (c.decreaseMode == kHistoryNOfLast) groups |= kScoringDecreaseOfLast;
  return groups;
}

// Unchecked always stores 0. Checked keeps a nonzero stored mode, so a 3 written by the Dicts
// dialog survives a reload of the page, while a stored 0 becomes 1.
int32_t ForceDictsValue(bool checked, int32_t stored) {
  if (!checked) return 0;
  return stored != 0 ? stored : 1;
}

// Fallback counts only together with custom definitions: (false, true) gives 1, the same as
// (false, false). The two readers below invert this. Mode 2 checks only custom definitions, 3
// checks both, and 0, 1 or any other value checks neither.
int32_t ForceDictsMode(bool customDefns, bool fallback) {
  if (customDefns) return fallback ? 3 : 2;
  return 1;
}
bool CustomDefnsChecked(int32_t mode) { return mode == 2 || mode == 3; }
bool FallbackChecked(int32_t mode) { return mode == 3; }

// Any height from 33 up reads as taller (for example 40). Anything below reads as short (for
// example 25). Saving writes back only 33 or 19, so a stored 25 becomes 19 once the page saves.
bool TallerChecked(int32_t height) { return height >= kTallDrawBox; }
int32_t DrawBoxHeightFor(bool taller) { return taller ? kTallDrawBox : kShortDrawBox; }

// A null table, or zero or negative rows, leaves the value unchanged. Otherwise the bounds are the
// lowest and highest values across all rows, whatever their order. Values between rows are kept
// rather than snapped to a row. Example with kTextSizeTable (10..72): 30 stays 30, 80 becomes 72,
// and 5 becomes 10.
int32_t ClampToTable(const OptionTable* table, int rows, int32_t value) {
  if (!table || rows <= 0) return value;
  int32_t low = table[0].value, high = table[0].value;
  for (int i = 1; i < rows; ++i) {
    low = std::min(low, table[i].value);
    high = std::max(high, table[i].value);
  }
  return std::clamp(value, low, high);
}

namespace {
constexpr int32_t kDaySeconds = 86400;
}  // namespace

// In C++, % keeps the sign of the dividend, so a negative remainder is moved forward by one day.
// Example: -60 becomes 86340, which is 23:59:00. 90000 wraps to 3600, which is 1:00:00.
TimeOfDay TimeOfDayFromSeconds(int32_t seconds) {
  int32_t s = seconds % kDaySeconds;
  if (s < 0) s += kDaySeconds;
  return TimeOfDay{s / 3600, s / 60 % 60, s % 60};
}

// Fields are used as given, with no wrapping, so {25, 0, 0} gives 90000.
int32_t SecondsFromTimeOfDay(const TimeOfDay& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

// ---- The pages' controls ----

namespace {

// Expands to an array and its element count. It fills the adjacent table and rows fields of
// SettingBinding, or the rows and count fields of AdvancedPageBindings.
#define SORVI_TABLE(t) t, static_cast<int>(std::size(t))

// Fields are {control, kind, setting, table, rows, groups, flags}. Rows without a table write
// nullptr and 0 where the macro would expand. Groups 0 means always shown. Language and card
// selection are kBindAtOnce, so changing them writes the setting and replans the page. The
// selection, for example, decides which kCards… rows show. The day type combo is at-once for the
// same reason, since it decides kCardsCalendar.
constexpr SettingBinding kCardsBindings[] = {
    {3551, kBindCombo, kProLanguage, SORVI_TABLE(kCardLanguageTable), 0, kBindAtOnce | kBindNotSaved},
    {3541, kBindCombo, kProCardselection, SORVI_TABLE(kCardSelectionTable), 0, kBindAtOnce | kBindNotSaved},
    {3560, kBindCheck, kProUnlearnedratio, nullptr, 0, kCardsRandom, 0},
    {3561, kBindCombo, kProUnlearnedratioamount, SORVI_TABLE(kUnlearnedRatioTable), kCardsRandom, 0},
    {3542, kBindCheck, kProSelectionnorepeat, nullptr, 0, kCardsFrequency, 0},
    {3543, kBindNone, 0, nullptr, 0, kCardsRepSpaced, 0},
    {3544, kBindEdit, kProCardpointsday, nullptr, 0, kCardsRepSpaced, 0},
    {3562, kBindCheck, kProRandomrepspaced, nullptr, 0, kCardsRepSpaced, 0},
    {3549, kBindNone, 0, nullptr, 0, kCardsFixed, 0},
    {3552, kBindCombo, kProFixedcardsortfield, SORVI_TABLE(kSortFieldTable), kCardsFixed, 0},
    {3553, kBindCombo, kProFixedcardsortorder, SORVI_TABLE(kSortOrderTable), kCardsFixed, 0},
    {3546, kBindCombo, kProCarddaytype, SORVI_TABLE(kDayTypeTable), 0, kBindAtOnce},
    {3547, kBindNone, 0, nullptr, 0, kCardsCalendar, 0},
    {3548, kBindTime, kProCarddaystarttime, nullptr, 0, kCardsCalendar, 0},
    {3554, kBindCheck, kProLimitunlearned, nullptr, 0, kCardsNotFixed, 0},
    {3555, kBindCombo, kProLimitunlearnedmaxcards, SORVI_TABLE(kUnlearnedLimitTable), kCardsNotFixed, 0},
    {3550, kBindNone, 0, nullptr, 0, kCardsNotFixed, 0},
    {3556, kBindCombo, kProLearnedselmode, SORVI_TABLE(kLearnedIfTable), kCardsNotFixed, 0},
    {3557, kBindEdit, kProLearnedselcount, nullptr, 0, kCardsNotFixed, 0},
    {3559, kBindNone, 0, nullptr, 0, kCardsNotFixed, 0},
    {3558, kBindCombo, kProLimitunlearnedcardspriority, SORVI_TABLE(kPrioritizeByTable), kCardsNotFixed, 0},
};

// The only group-bound row is the Choose dicts button (3512), shown through kDisplayChooseDicts.
// The two top-field combos share kTopFieldTable, and the two size combos share kTextSizeTable.
constexpr SettingBinding kDisplayBindings[] = {
    {3510, kBindCombo, kProFieldselection, SORVI_TABLE(kTestSubjectTable), 0, 0},
    {3511, kBindForceDicts, kProForcedicts, nullptr, 0, 0, 0},
    {3512, kBindNone, 0, nullptr, 0, kDisplayChooseDicts, 0},
    {3513, kBindCheck, kProShowstats, nullptr, 0, 0, 0},
    {3501, kBindCombo, kProTopfield1, SORVI_TABLE(kTopFieldTable), 0, 0},
    {3502, kBindCombo, kProTopfield2, SORVI_TABLE(kTopFieldTable), 0, 0},
    {3505, kBindCheck, kProForcecharset, nullptr, 0, 0, 0},
    {3506, kBindCombo, kProCharset, SORVI_TABLE(kCharacterSetTable), 0, 0},
    {3507, kBindCombo, kProDefnsize, SORVI_TABLE(kTextSizeTable), 0, 0},
    {3508, kBindCombo, kProHeadsize, SORVI_TABLE(kTextSizeTable), 0, 0},
    {3509, kBindCombo, kProDefnparts, SORVI_TABLE(kDefinitionPartsTable), 0, 0},
};

// The by-amount and to-points rows are the two alternatives PlanControlsPage picks between. The
// target edit 3531 has groups 0, so it stays visible under either. The category binding is
// at-once.
constexpr SettingBinding kControlsBindings[] = {
    {3522, kBindCombo, kProMaxreplays, SORVI_TABLE(kAudioPlaysTable), 0, 0},
    {3523, kBindCheck, kProAudioall, nullptr, 0, 0, 0},
    {3524, kBindCheck, kProAudioautoreveal, nullptr, 0, 0, 0},
    {3525, kBindCheck, kProButtonback, nullptr, 0, 0, 0},
    {3539, kBindCheck, kProButtonundo, nullptr, 0, 0, 0},
    {3526, kBindCheck, kProButtoninfo, nullptr, 0, 0, 0},
    {3527, kBindCheck, kProButtondelete, nullptr, 0, 0, 0},
    {3535, kBindCheck, kProButtonremovesession, nullptr, 0, 0, 0},
    {3529, kBindCheck, kProButtonscore, nullptr, 0, 0, 0},
    {3530, kBindCombo, kProButtonscorechange, SORVI_TABLE(kScoreButtonChangeTable), 0, kBindAtOnce},
    {3538, kBindNone, 0, nullptr, 0, kControlsByAmount, 0},
    {3537, kBindNone, 0, nullptr, 0, kControlsToPoints, 0},
    {3531, kBindEdit, kProButtonscoretarget, nullptr, 0, 0, 0},
    {3532, kBindCombo, kProButtonscoretype, SORVI_TABLE(kAmountTypeTable), kControlsByAmount, kBindAtOnce},
    {3536, kBindNone, 0, nullptr, 0, kControlsToPoints, 0},
    {3533, kBindCheck, kProButtoncat, nullptr, 0, 0, 0},
    {3534, kBindCategory, kProButtonwhichcat, nullptr, 0, 0, kBindAtOnce},
};

// Only the custom-categories row (3574) depends on a group. The draw-box height is a kBindTaller
// check, so it stores only 33 or 19.
constexpr SettingBinding kTestsBindings[] = {
    {3571, kBindCombo, kProNumchoices, SORVI_TABLE(kNumChoicesTable), 0, 0},
    {3573, kBindCombo, kProChoicesfrom, SORVI_TABLE(kChoicesFromTable), 0, 0},
    {3574, kBindNone, 0, nullptr, 0, kTestsCustomCats, 0},
    {3576, kBindCheck, kProRevealseparately, nullptr, 0, 0, 0},
    {3575, kBindCheck, kProShowdrawbox, nullptr, 0, 0, 0},
    {3583, kBindTaller, kProDrawboxheight, nullptr, 0, 0, 0},
    {3585, kBindCheck, kProAllowinvalid, nullptr, 0, 0, 0},
    {3586, kBindCheck, kProDictheads, nullptr, 0, 0, 0},
    {3579, kBindCheck, kProScoreimmediately, nullptr, 0, 0, 0},
    {3584, kBindCheck, kProNokeyboard, nullptr, 0, 0, 0},
    {3582, kBindCheck, kProIgnoretones, nullptr, 0, 0, 0},
    {3580, kBindCheck, kProRequirefilled, nullptr, 0, 0, 0},
};

// A short alias for the manual group, used by most rows below.
constexpr uint32_t kManual = kScoringManualGroup;
// Scorefile and scoring type are at-once, and so are the manual target and mode combos. Those feed
// ScoringChoices, so writing them replans the page. A row needing kManual|kScoringIncreaseTo shows
// only under Manual with the increase target set to "to". A row needing
// kManual|kScoringIncreaseOfLast shows only when the increase mode is "of last".
constexpr SettingBinding kScoringBindings[] = {
    {3401, kBindScorefile, kProScorefile, nullptr, 0, 0, kBindAtOnce},
    {3402, kBindCombo, kProScoretype, SORVI_TABLE(kScoringTypeTable), 0, kBindAtOnce},
    // Manual: increase, decrease, the lowest score.
    {3405, kBindCheck, kProScoreincrease, nullptr, 0, kManual, 0},
    {3407, kBindCombo, kProScoreincreaseamttarget, SORVI_TABLE(kChangeTargetTable), kManual, kBindAtOnce},
    {3406, kBindEdit, kProScoreincreaseamt, nullptr, 0, kManual, 0},
    {3408, kBindNone, 0, nullptr, 0, kManual | kScoringIncreaseTo, 0},
    {3409, kBindCombo, kProScoreincreaseamttype, SORVI_TABLE(kAmountTypeTable), kManual | kScoringIncreaseBy,
     kBindAtOnce},
    {3421, kBindNone, 0, nullptr, 0, kManual, 0},
    {3410, kBindCombo, kProScoreincreasecount, SORVI_TABLE(kCountTable), kManual, kBindAtOnce},
    {3422, kBindNone, 0, nullptr, 0, kManual, 0},
    {3411, kBindCombo, kProScoreincreasemode, SORVI_TABLE(kCountModeTable), kManual, kBindAtOnce},
    {3412, kBindCombo, kProScoreincreasealtcount, SORVI_TABLE(kCountTable), kManual | kScoringIncreaseOfLast,
     kBindAtOnce},
    {3413, kBindCheck, kProScoredecrease, nullptr, 0, kManual, 0},
    {3415, kBindCombo, kProScoredecreaseamttarget, SORVI_TABLE(kChangeTargetTable), kManual, kBindAtOnce},
    {3414, kBindEdit, kProScoredecreaseamt, nullptr, 0, kManual, 0},
    {3416, kBindNone, 0, nullptr, 0, kManual | kScoringDecreaseTo, 0},
    {3417, kBindCombo, kProScoredecreaseamttype, SORVI_TABLE(kAmountTypeTable), kManual | kScoringDecreaseBy,
     kBindAtOnce},
    {3423, kBindNone, 0, nullptr, 0, kManual, 0},
    {3418, kBindCombo, kProScoredecreasecount, SORVI_TABLE(kCountTable), kManual, kBindAtOnce},
    {3424, kBindNone, 0, nullptr, 0, kManual, 0},
    {3419, kBindCombo, kProScoredecreasemode, SORVI_TABLE(kCountModeTable), kManual, kBindAtOnce},
    {3420, kBindCombo, kProScoredecreasealtcount, SORVI_TABLE(kCountTable), kManual | kScoringDecreaseOfLast,
     kBindAtOnce},
    {3430, kBindCheck, kProScorelimitmin, nullptr, 0, kManual, 0},
    {3431, kBindEdit, kProScorelimitminamt, nullptr, 0, kManual, 0},
    // Old Automatic.
    {3404, kBindNone, 0, nullptr, 0, kScoringOldAutoGroup, 0},
    {3403, kBindLevel, kProScoreaggressiveness, SORVI_TABLE(kAggressivenessTable), kScoringOldAutoGroup, kBindAtOnce},
    {3432, kBindNone, 0, nullptr, 0, kScoringOldAutoGroup, 0},
    {3433, kBindCombo, kProScoreautoscaleinc, SORVI_TABLE(kDifficultyScalingTable), kScoringOldAutoGroup, 0},
    // Automatic.
    {3436, kBindNone, 0, nullptr, 0, kScoringAutoGroup, 0},
    {3437, kBindNone, 0, nullptr, 0, kScoringAutoGroup, 0},
    {3438, kBindCombo, kProScorerepshortertimescale, SORVI_TABLE(kRepSpacedEarlyTable), kScoringAutoGroup, 0},
    {3439, kBindNone, 0, nullptr, 0, kScoringAutoGroup, 0},
    {3440, kBindCombo, kProScorereplongerimescale, SORVI_TABLE(kRepSpacedLateTable), kScoringAutoGroup, 0},
    // Both automatic kinds.
    {3434, kBindCheck, kProScoreprompt, nullptr, 0, kScoringButtonsGroup, 0},
    {3435, kBindCombo, kProScorepromptshowall, SORVI_TABLE(kScoreButtonOrderTable), kScoringButtonsGroup, 0},
    {3429, kBindCheck, kProScoreonceaday, nullptr, 0, kScoringOnceADay, 0},
};
// These rows are not in kPages. The Parameters dialog reaches them through ParametersBindings, and
// FindAdvancedBinding never finds them. Every row has groups 0, so all of them show.
constexpr SettingBinding kParametersBindings[] = {
    {3461, kBindEdit, kProScorediffchange1, nullptr, 0, 0, 0},
    {3462, kBindEdit, kProScorediffchange2, nullptr, 0, 0, 0},
    {3463, kBindEdit, kProScorediffchange3, nullptr, 0, 0, 0},
    {3464, kBindEdit, kProScorediffchange4, nullptr, 0, 0, 0},
    {3465, kBindEdit, kProScorediffchange5, nullptr, 0, 0, 0},
    {3466, kBindEdit, kProScorediffchange6, nullptr, 0, 0, 0},
    {3467, kBindEdit, kProScoreinitinterval4, nullptr, 0, 0, 0},
    {3468, kBindEdit, kProScoreinitinterval5, nullptr, 0, 0, 0},
    {3469, kBindEdit, kProScoreinitinterval6, nullptr, 0, 0, 0},
    {3473, kBindEdit, kProScoreintervalmult4, nullptr, 0, 0, 0},
    {3474, kBindEdit, kProScoreintervalmult5, nullptr, 0, 0, 0},
    {3475, kBindEdit, kProScoreintervalmult6, nullptr, 0, 0, 0},
    {3470, kBindEdit, kProScoredecreasepct1, nullptr, 0, 0, 0},
    {3471, kBindEdit, kProScoredecreasepct2, nullptr, 0, 0, 0},
    {3472, kBindEdit, kProScoredecreasepct3, nullptr, 0, 0, 0},
    {3476, kBindEdit, kProScoreautomin, nullptr, 0, 0, 0},
    {3477, kBindEdit, kProScoreautomax, nullptr, 0, 0, 0},
    {3478, kBindEdit, kProScoremindifficulty, nullptr, 0, 0, 0},
    {3479, kBindEdit, kProScoremaxdifficulty, nullptr, 0, 0, 0},
    {3480, kBindEdit, kProScorediffdivisor, nullptr, 0, 0, 0},
    {3481, kBindCheck, kProScoreunlearnednodoublediffdec, nullptr, 0, 0, 0},
};

// Indexed by the kAdvanced…Page values, so the row order must follow that enum.
constexpr AdvancedPageBindings kPages[kAdvancedPageCount] = {
    {SORVI_TABLE(kCardsBindings)}, {SORVI_TABLE(kDisplayBindings)}, {SORVI_TABLE(kControlsBindings)},
    {SORVI_TABLE(kTestsBindings)}, {SORVI_TABLE(kScoringBindings)},
};

}  // namespace

// An out-of-range page returns an empty list, so callers that loop over count do nothing instead
// of reading past kPages.
AdvancedPageBindings AdvancedBindings(int page) {
  if (page < 0 || page >= kAdvancedPageCount) return {nullptr, 0};
  return kPages[page];
}

// A linear search where the first match wins. It returns null for an invalid page or for a control
// not bound on that page.
const SettingBinding* FindAdvancedBinding(int page, int control) {
  const AdvancedPageBindings b = AdvancedBindings(page);
  for (int i = 0; i < b.count; ++i)
    if (b.rows[i].control == control) return &b.rows[i];
  return nullptr;
}

AdvancedPageBindings ParametersBindings() { return {SORVI_TABLE(kParametersBindings)}; }

// True when the binding needs no group outside the mask, so groups 0 always shows. Example:
// kManual|kScoringIncreaseTo (1|64 = 65) against a mask of 1|32 leaves 64 missing, so the result
// is false. A mask of ~0u shows every binding.
bool BindingShown(const SettingBinding& b, uint32_t shownGroups) { return (b.groups & ~shownGroups) == 0; }
#undef SORVI_TABLE
