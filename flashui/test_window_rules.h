// The test window's decisions as pure functions, tested as tables: which
// answer buttons show the session's offered actions, which action an
// answer button or a key stands for, what the action row holds, how answer
// marks colour the choices and the selectors, which stroke-box buttons a
// mode shows, whether a tap or key is too soon after the last, and what
// closing the session does. The window's modules act on the results.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SessionActionButtons;
struct SessionDisplayLayout;

// The answer buttons that show the offered actions: their ids in action
// order, and their number (0, 1, 2, 3 or 6); the rest are hidden. Four or
// more actions show all six of 1141-1146.
struct AnswerButtonPlan {
  int count;
  int ids[6];
};
AnswerButtonPlan PlanAnswerButtons(const SessionActionButtons& buttons);
// The action index an answer button (1141-1152) stands for; -1 for
// another id.
int AnswerButtonIndex(int id);

// The action row: one action for each button flag of the layout that is
// set (back, card info, delete, score, category, skip, audio), then always
// close. The number of actions (at most `capacity`).
int PlanActionRow(const SessionDisplayLayout& layout, int32_t* actions, int capacity);
// Whether the action's button offers a hold menu (category, audio, score).
bool ActionRowHolds(int32_t action);

// The choices control's kind for an answer mark (flash/session_queries.h):
// none 0, right 3, wrong 4, plain 1; -1 leaves the choice as it is.
int32_t ChoiceKindForMark(uint8_t mark);
// The selector mode for an answer mark: none 0, right 8 (green), wrong 9
// (red); marks 3 and 4 give the tone and typing modes, focused on the
// first selector that gets one.
int32_t SelectorModeForMark(uint8_t mark, bool first);
// Whether a selector mode from SelectorModeForMark takes the focus.
bool SelectorMarkTakesFocus(uint8_t mark);

// The stroke box's buttons a mode shows: 1 Undo and Clear; 2 "Replay:",
// Entered and Correct; 3 "Replay:" and Correct. Other modes change nothing
// (`changes` false).
struct StrokeButtonPlan {
  bool changes;
  bool undo, clear, replayLabel, entered, correct;
};
StrokeButtonPlan PlanStrokeButtons(int32_t mode);

// True when a tap or key at `now` comes within the debounce time after the
// last one taken (at `last`).
bool TooSoonAfterLastTap(DWORD now, DWORD last);

// Closing the session by its profile's save prompt type: 1 saves, 2 ends
// without saving, anything else asks.
enum CloseChoice : int { kCloseAsk = 0, kCloseSave = 1, kCloseDiscard = 2 };
CloseChoice CloseChoiceFor(int32_t savePromptType);

// A digit key pressed with `filled` choices shown: the choice index it
// picks, or -1.
int32_t ChoiceOfDigitKey(UINT key, int32_t filled);
