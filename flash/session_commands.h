// The commands of the test window over a running session: revealing,
// grading, browsing earlier cards, undo, deleting and removing cards, score
// changes and the end; the move to the next card with its re-test pass.
// The command numbers are the session's (session.h).
//
// A command that ends the session frees it: the owner learns of it through
// event word 24 and must not use the session afterwards.
#pragma once

#include <cstdint>

#include "flash/session.h"
#include "platform/types.h"

// The text callback's answer: at most this many units; U+E9FE marks an
// item not filled in yet.
inline constexpr int32_t kTypedAnswerMax = 40;
inline constexpr WCHAR kUnfilledItem = 0xE9FE;
// Colours (0xRRGGBB) of the marks of a right and a wrong answer.
inline constexpr int32_t kMarkColourRight = 0x00FF00;
inline constexpr int32_t kMarkColourWrong = 0xFF0000;

// Score changes of command 26 (any other argument: the button settings).
enum : int32_t {
  kScoreChangeDouble = 1,
  kScoreChangeQuadruple = 2,
  kScoreChangeHalve = 3,
  kScoreChangeQuarter = 4,
  kScoreChangeTenth = 5,
  kScoreChangeIgnore = 6,
  kScoreChangeReset = 7,
};

// Key actions 1-25, what a hardware key or a flashcard button list names
// (the key map, preference array 7, stores them, so the numbers never
// change); HandleSessionKeyAction turns each into a command.
enum : int32_t {
  kKeyActionFirstButton = 1,  // the offered answer buttons, left to right
  kKeyActionSecondButton = 2,
  kKeyActionThirdButton = 3,
  kKeyActionReveal = 4,  // reveal (Self-scored) or check the answer
  kKeyActionCorrect = 5,
  kKeyActionIncorrect = 6,
  kKeyActionBack = 7,
  kKeyActionNext = 8,  // or return from browsing
  kKeyActionLowScore = 9,  // 9-11: the score prompt's three grades
  kKeyActionMiddleScore = 10,
  kKeyActionHighScore = 11,
  kKeyActionPlayAudio = 12,
  kKeyActionCategory = 13,
  kKeyActionScrollUp = 14,  // 14-15 page the test window's definition; the session ignores them
  kKeyActionScrollDown = 15,
  kKeyActionSkipCard = 16,
  kKeyActionDeleteCard = 17,
  kKeyActionCardInfo = 18,
  kKeyActionScoreChange = 19,
  kKeyActionScore1 = 20,  // 20-25: grades 1-6
  kKeyActionScore2 = 21,
  kKeyActionScore3 = 22,
  kKeyActionScore4 = 23,
  kKeyActionScore5 = 24,
  kKeyActionScore6 = 25,
};

// End (28) with this argument ends the session without saving it and
// without the re-test pass (the program is closing); 1 saves it, any other
// argument ends it unsaved or starts the re-test pass when one is due.
inline constexpr int32_t kEndNoSaveNoRetest = 2;

// 0 as a rule; 1 for Back without an earlier card; for End the result of
// EndFlashSession. Commands that do not apply in the state do nothing.
// Checking an answer (10): the chosen index (Multiple-choice), the typed
// answer or tone digits, or the stroke items, from the text callback.
int ProcessSessionCommand(FlashSession* session, int32_t command, int32_t argument);
// Key actions 1-25 (kKeyAction…) as commands: 1-3 press the offered answer
// buttons, the others name commands (some by state). 0; other actions are
// ignored.
int HandleSessionKeyAction(FlashSession* session, int32_t action);
// Shows the next card, or, without one (or with endFlag), starts the
// re-test pass of wrongly answered cards or ends the session. 0.
int AdvanceToNextCard(FlashSession* session, int endFlag);
// Scores a pending Correct/Incorrect prompt (and a Review Only card), saves
// the session with saveFlag, tells the window the session ended and frees
// it. The save result (0 when not saving).
int EndFlashSession(FlashSession* session, int saveFlag, int pendingFlag);
// Multiple-choice: fills the session's choices for the card and answer
// part (0 or 1): numChoices - 1 other cards from the pool of the card's
// word length (every candidate when the definition is asked), walking on
// from where the last question stopped; the correct one at a random index.
// Slots that cannot be filled are -1.
void PickChoiceDistractors(FlashSession* session, int32_t card, int32_t part);
// The text of choice `index` for the current part, terminated within size;
// 0, or 1 (empty) for an empty slot or an unknown index.
int GetSessionChoiceText(FlashSession* session, int32_t index, WCHAR* buffer, uint32_t size);

// An answer entry (the text callback's second buffer, at most `units`
// long) split into its kind, the first unit, and its items, each ended by
// kAnswerItemEnd; text after the last end is no item. The number of items,
// at most `room` (the rest are left out); 0 and kind 0 for an empty entry.
struct AnswerEntryItem {
  const WCHAR* text;  // inside the entry, not terminated
  int32_t length;
};
int32_t SplitAnswerEntry(const WCHAR* entry, int32_t units, int32_t* kind, AnswerEntryItem* items, int32_t room);
// The answer entry kept with the card shown, split (the items point into
// the session, valid until its next command).
int32_t GetSessionAnswerEntry(const FlashSession* session, int32_t* kind, AnswerEntryItem* items, int32_t room);

// 1 when the card can be shown with the current field set: every needed
// field is on the card or its linked entry exists, and with forced
// dictionaries the link names one of them; 0 when it cannot; -1 when its
// row could not be read (another program holds the file, or it is
// damaged), which is no judgement of the card. Sets the session's
// dictionary reference.
int LoadSessionCard(FlashSession* session, int32_t card);
