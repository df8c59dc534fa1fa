#include "flashui/test_window_rules.h"

#include "engine/engine_host.h"
#include "flash/session.h"
#include "flash/session_queries.h"
#include "flashui/test_window_state.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_selector.h"

AnswerButtonPlan PlanAnswerButtons(const SessionActionButtons& buttons) {
  int present = 0;
  while (present < kActionButtonMax && buttons.commands[present] != 0) ++present;
  AnswerButtonPlan plan{};
  static constexpr int kOne[] = {1152}, kTwo[] = {1150, 1151}, kThree[] = {1147, 1148, 1149},
                       kSix[] = {1141, 1142, 1143, 1144, 1145, 1146};
  const int* ids = present == 0 ? nullptr : present == 1 ? kOne : present == 2 ? kTwo : present == 3 ? kThree : kSix;
  plan.count = present == 0 ? 0 : present <= 3 ? present : 6;
  for (int i = 0; i < plan.count; ++i) plan.ids[i] = ids[i];
  return plan;
}

int AnswerButtonIndex(int id) {
  switch (id) {
    case 1141:
    case 1147:
    case 1150:
    case 1152:
      return 0;
    case 1142:
    case 1148:
    case 1151:
      return 1;
    case 1143:
    case 1149:
      return 2;
    case 1144:
      return 3;
    case 1145:
      return 4;
    case 1146:
      return 5;
    default:
      return -1;
  }
}

int PlanActionRow(const SessionDisplayLayout& layout, int32_t* actions, int capacity) {
  // The flags' order in the layout words 7-13 and the action of each.
  static constexpr int32_t kFlagActions[] = {kCmdBack,       kCmdCardInfo,   kCmdDeleteCard, kCmdScoreChange,
                                             kCmdCategory,   kCmdRemoveCard, kCmdReplaySound};
  int n = 0;
  for (int i = 0; i < 7; ++i)
    if (layout.fields[kLayoutFirstBottomButton + i] != 0 && n < capacity - 1) actions[n++] = kFlagActions[i];
  if (n < capacity) actions[n++] = kCmdEnd;
  return n;
}

bool ActionRowHolds(int32_t action) {
  return action == kCmdCategory || action == kCmdReplaySound || action == kCmdScoreChange;
}

int32_t ChoiceKindForMark(uint8_t mark) {
  switch (mark) {
    case kMarkNone:
      return kChoiceEmpty;
    case kMarkRight:
      return kChoiceCorrect;
    case kMarkWrong:
      return kChoiceWrong;
    case kMarkPlain:
      return kChoiceActive;
    default:
      return -1;
  }
}

int32_t SelectorModeForMark(uint8_t mark, bool first) {
  switch (mark) {
    case kMarkRight:
      return kSelectorGreen;
    case kMarkWrong:
      return kSelectorRed;
    case 3:
      return first ? kSelectorToneFocused : kSelectorTone;
    case kMarkPlain:
      return first ? kSelectorTypingFocused : kSelectorTyping;
    default:
      return kSelectorBlank;
  }
}

bool SelectorMarkTakesFocus(uint8_t mark) { return mark == 3 || mark == kMarkPlain; }

StrokeButtonPlan PlanStrokeButtons(int32_t mode) {
  switch (mode) {
    case 1:
      return {true, true, true, false, false, false};
    case 2:
      return {true, false, false, true, true, true};
    case 3:
      return {true, false, false, true, false, true};
    default:
      return {};
  }
}

bool TooSoonAfterLastTap(DWORD now, DWORD last) { return now - last <= kTestDebounceMs; }

CloseChoice CloseChoiceFor(int32_t savePromptType) {
  return savePromptType == 1 ? kCloseSave : savePromptType == 2 ? kCloseDiscard : kCloseAsk;
}

int32_t ChoiceOfDigitKey(UINT key, int32_t filled) {
  if (filled <= 0 || key < '1' || key > '9') return -1;
  const int32_t index = static_cast<int32_t>(key - '1');
  return index < filled ? index : -1;
}
