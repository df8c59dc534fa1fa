#include "flashui/session_setup_rules.h"

#include <cstdint>

#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"

const OptionTable kTestTypeTable[6] = {
    {"Review Only", 0, 0x5},  {"Self-scored", 1, 0x5},  {"Multiple-choice", 2, 0x1},
    {"Free-answer", 3, 0x1},  {"Stroke Order", 4, 0x2}, {"Tone Practice", 5, 0x1},
};

const OptionTable kShowFieldTable[16] = {
    {"Headword", 0, 0x1},
    {"Pronunciation", 1, 0x2},
    {"Definition", 2, 0x4},
    {"Audio", 3, 0x8},
    {"Headword + Pron", 4, 0x20},
    {"Headword + Defn", 5, 0x40},
    {"Headword + Audio", 6, 0x80},
    {"Pron + Defn", 7, 0x100},
    {"Pron + Audio", 8, 0x200},
    {"Defn + Audio", 9, 0x400},
    {"Head + Pron + Defn", 10, 0x800},
    {"Head + Pron + Audio", 11, 0x1000},
    {"Head + Defn + Audio", 12, 0x2000},
    {"Pron + Defn + Audio", 13, 0x4000},
    {"All", 14, 0x8000},
    {"Stroke Outline", 0, 0x10000},
};

const OptionTable kShortShowFieldTable[16] = {
    {"Head", 0, 0x1},       {"Pron", 1, 0x2},        {"Defn", 2, 0x4},        {"Audio", 3, 0x8},
    {"Head+Pron", 4, 0x20}, {"Head+Defn", 5, 0x40},  {"Head+Audio", 6, 0x80}, {"Pron+Defn", 7, 0x100},
    {"Pron+Audio", 8, 0x200}, {"Defn+Audio", 9, 0x400}, {"H+P+D", 10, 0x800}, {"H+P+A", 11, 0x1000},
    {"H+D+A", 12, 0x2000},  {"P+D+A", 13, 0x4000},   {"All", 14, 0x8000},     {"Stroke", 0, 0x10000},
};

const OptionTable kAskFieldTable[8] = {
    {"Headword", 1, 0x1},        {"Pronunciation", 2, 0x2},    {"Tones", 3, 0x10},      {"Definition", 4, 0x4},
    {"Headword + Pron", 5, 0x20}, {"Headword + Defn", 6, 0x40}, {"Pron + Defn", 7, 0x100}, {"Stroke Order", 1, 0x10000},
};

const OptionTable kShortAskFieldTable[8] = {
    {"Head", 1, 0x1},       {"Pron", 2, 0x2},       {"Tones", 3, 0x10},      {"Definition", 4, 0x4},
    {"Head+Pron", 5, 0x20}, {"Head+Defn", 6, 0x40}, {"Pron+Defn", 7, 0x100}, {"Stroke", 1, 0x10000},
};

const OptionTable kCardCountTable[12] = {
    {"5", 5, 0},   {"10", 10, 0}, {"15", 15, 0}, {"20", 20, 0},   {"30", 30, 0},    {"40", 40, 0},
    {"50", 50, 0}, {"75", 75, 0}, {"100", 100, 0}, {"200", 200, 0}, {"All", -1, 0}, {"Endless", -2, 0},
};

const OptionTable kSaveSessionTable[3] = {{"prompt", 0, 0}, {"always save", 1, 0}, {"never save", 2, 0}};
const OptionTable kTimeKindTable[4] = {
    {"created", 0, 0}, {"modified", 3, 0}, {"first reviewed", 1, 0}, {"last reviewed", 2, 0}};
const OptionTable kTimeCompareTable[4] = {{"before", 0, 0}, {"after", 1, 0}, {"within", 2, 0}, {"not within", 3, 0}};
const OptionTable kTimeUnitTable[8] = {
    {"minutes", 1, 0}, {"hours", 2, 0},          {"days", 3, 0},    {"calendar days", 19, 0},
    {"weeks", 4, 0},   {"calendar weeks", 20, 0}, {"months", 5, 0}, {"calendar months", 21, 0},
};
const OptionTable kReviewKindTable[3] = {{"reviewed", 8, 0}, {"correct", 9, 0}, {"incorrect", 10, 0}};
const OptionTable kCountCompareTable[3] = {{"<", 3, 0}, {">", 2, 0}, {"=", 0, 0}};
const OptionTable kRowKindTable[4] = {
    {"correct in row", 1, 0}, {"incorrect in row", 2, 0}, {"not correct in row", 3, 0}, {"not incorrect in row", 4, 0}};
const OptionTable kCategoryRuleTable[2] = {{"Require", 1, 0}, {"Exclude", 0, 0}};

uint32_t TestTypeMask(int32_t language, bool strokes) {
  if (language == 0) return 4;
  return strokes ? 3 : 1;
}

TestSetupCapabilities TestSetupCapabilitiesFor(bool engineStrokes, bool engineAudio, int32_t language, int32_t type,
                                               int32_t cardSelection) {
  TestSetupCapabilities caps{};
  caps.strokes = engineStrokes;
  caps.audio = engineAudio && language != 0;
  caps.hasAsk = type == kSheetMultipleChoice || type == kSheetFreeAnswer;
  caps.cardCount = cardSelection != 1;
  return caps;
}

TestSetupPlan PlanTestSetup(const TestSetupCapabilities& caps, int32_t type, int32_t f) {
  TestSetupPlan p{};
  const bool fields = type != kSheetStrokeOrder;
  p.cardCount = caps.cardCount;
  p.repeat = type != kSheetReviewOnly;
  p.showCombo = fields && f == kFieldsSimple;
  p.askCombo = p.showCombo && caps.hasAsk;
  p.testOn = fields && f == kFieldsPerDirection;
  p.writing = p.testOn && type != kSheetTonePractice;
  p.listening = p.testOn && caps.audio;
  p.ranges = fields && f == kFieldsByScore;
  return p;
}

int32_t SimpleShowSetting(int32_t type) {
  switch (type) {
    case kSheetReviewOnly: return kProSimpleReviewshow;
    case kSheetSelfScored: return kProSimpleSelfshow;
    case kSheetMultipleChoice: return kProSimpleMultishow;
    case kSheetFreeAnswer: return kProSimpleFreeshow;
    case kSheetTonePractice: return kProSimpleTonesshow;
    default: return -1;
  }
}

int32_t SimpleAskSetting(int32_t type) {
  if (type == kSheetMultipleChoice) return kProSimpleMultiask;
  if (type == kSheetFreeAnswer) return kProSimpleFreeask;
  return -1;
}

const char16_t* FieldsHeading(int32_t type) {
  switch (type) {
    case kSheetReviewOnly: return u"Review-only fields:";
    case kSheetSelfScored: return u"Self-scored fields:";
    case kSheetMultipleChoice: return u"Multi-choice fields:";
    case kSheetFreeAnswer: return u"Free-answer fields:";
    case kSheetTonePractice: return u"Tone practice fields:";
    default: return u"";
  }
}

void ExtendRangeStarts(const int32_t* stored, int32_t count, int32_t out[kRangeRows]) {
  int32_t running = 100;
  for (int i = 0; i < kRangeRows; ++i) {
    if (stored && i < count) {
      out[i] = stored[i];
      if (stored[i] > running) running = stored[i];
    } else {
      // A stored start near the top of the range would overflow: the
      // doubling stops at the largest score a row can hold.
      running = running > INT32_MAX / 2 ? INT32_MAX : running * 2;
      out[i] = running;
    }
  }
}

StartRefusal PlanStartRefusal(const char16_t* invalid, bool storeFailed) {
  static constexpr char16_t kNoCardsFoundText[] =
      u"No flashcards were found. Please check your test settings and try again.\r\n\r\nIf you keep seeing this "
      u"message, tap the Manage button in the top right corner of the main flashcards screen, select your current "
      u"profile, and tap Reset to Defaults to reset your test settings.";
  const StartRefusal unread{u"Sorry, the session could not be started.", u"New Flashcard Session", true};
  if (invalid)
    return invalid == kProfileLoadFailedMessage && storeFailed ? unread
                                                               : StartRefusal{invalid, u"Configuration Error", false};
  return storeFailed ? unread : StartRefusal{kNoCardsFoundText, u"No Cards Found", false};
}
