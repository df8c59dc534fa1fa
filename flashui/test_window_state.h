// The flashcard test window's state, at the bottom of its modules: the
// control, timer and template ids, the one window record, the flashcard
// screens' shared handles (the session shown, the hub, how the test window
// was opened), the entries of the flashcard screens still to come, and the
// accessors the window's modules share. The one way they send the session a
// command is test_session_end's. UI thread only.
//
// The window's handle is the application's AppTestWindow (app/app_seams.h),
// which the message loop routes keys by.
#pragma once

#include <cstdint>

#include "engine/engine_host.h"
#include "flash/session_queries.h"
#include "platform/shell.h"
#include "platform/types.h"
#include "resources/flash_dialogs.h"
#include "toolkit/pane_layout.h"

struct DictEngine;
struct FlashSession;
struct FlashcardStore;
struct MemHandle;

// The dialog template of the test window.
inline constexpr int kTestWindowTemplate = kFlashTestDialogId;

// Control ids of the test window's children.
enum : int {
  kTestIdCounter = 1102,  // top fields: the card counter, then two status texts
  kTestIdStatus1 = 1103,
  kTestIdStatus2 = 1104,
  kTestIdDefinition = 1105,
  kTestIdSketch = 1106,
  kTestIdSketchClear = 1108,
  kTestIdChoices = 1109,
  kTestIdStrokeBox = 1110,
  kTestIdStrokePron = 1111,
  kTestIdStrokeCount = 1112,
  kTestIdStrokeUndo = 1113,
  kTestIdStrokeClear = 1114,
  kTestIdReplayLabel = 1115,
  kTestIdReplayCorrect = 1116,
  kTestIdReplayEntered = 1117,
  kTestIdAnswerField = 1118,
  kTestIdFirstSyllable = 1119,  // 1119-1122
  kTestIdKeyboard = 1123,
  kTestIdWritingBox = 1124,
  kTestIdFirstCharacter = 1125,  // 1125-1128
  kTestIdCandidates = 1129,
  kTestIdWritingClear = 1130,
  kTestIdWritingUndo = 1131,
  kTestIdRecognize = 1132,
  kTestIdFirstActionSlot = 1133,  // 1133-1140
  kTestIdLastActionSlot = 1140,
  kTestIdFirstAnswerButton = 1141,  // 1141-1152
  kTestIdLastAnswerButton = 1152,
};
inline constexpr int kTestSelectorCount = 4;
inline constexpr int kTestActionSlotCount = 8;
inline constexpr int kTestAnswerButtonCount = 12;

// Timers.
inline constexpr UINT_PTR kTestRecognizeTimer = 0x9101;  // recognition after the pen lifts
inline constexpr UINT_PTR kTestStatusTimer = 0x9103;     // the status texts' 1000 ms refresh
inline constexpr UINT kTestStatusPeriod = 1000;
// A tap or key this soon after the last one taken is dropped: an eighth of
// the tick rate.
inline constexpr DWORD kTestDebounceMs = 125;

// Entry kinds the layout reports (toolkit/pane_windows.h: kTestKind…).
enum : int32_t {
  kTestEntryNone = 0,
  kTestEntryStrokes = 1,
  kTestEntryField = 2,
  kTestEntrySyllables = 3,
  kTestEntryCharacters = 4,
};

// The window's one record; zero while no test window exists.
struct TestWindowRecord {
  HWND window;
  LayoutSink sink;                // the layout pass's callbacks over the children
  SessionDisplayLayout layout;    // as last read
  SessionActionButtons buttons;   // as last read
  // The category button's picture: whether the shown card is in the
  // button's category, read again with each event of the session that lays
  // out the window or its buttons, not for a new size (a box come and
  // gone), which would wait for another program's lock once more.
  uint8_t categoryButtonRead;
  uint8_t categoryButtonIn;
  int32_t answerCount;            // 0, 1, 2, 3 or 6 answer buttons shown
  int32_t answerActions[6];
  int32_t actionCount;  // slots of the action row in use
  int32_t actionRow[kTestActionSlotCount];
  int32_t entryKind;      // kTestEntry…
  int firstSelector;      // 1119, 1125 or 0
  int32_t selectorCount;  // shown, at most 4
  int32_t selectorFilled;  // the selector being filled (0-3), noted when the window last had the focus
  int32_t choicesFilled;  // one more than the last filled choice
  uint8_t tonePractice;
  int32_t strokeMode;        // the stroke box's buttons, 0-3
  uint8_t replayLabelPlaced;  // the layout gave "Replay:" a place
  uint8_t timedStatus1;  // 1103 shows a timed text
  uint8_t timedStatus2;  // 1104
  DWORD tapDebounceTime;  // the tick of the last tap or key taken
  MemHandle* definitionText;
  void* definitionLocked;  // its data while 1105 shows it
  int lastWidth, lastHeight;  // the client size of the last layout
  uint8_t inactive;
  uint8_t activated;  // the first activation has run
  uint8_t appKeyClaimed[6];
  SHACTIVATEINFO activateInfo;
  uint8_t audioSet;  // the pronunciation set the card's sound came from
};
extern TestWindowRecord TestWindow;

// The session the test window shows (the engine owns it); null without one.
extern FlashSession* CurrentFlashSession;
// The flashcard hub while it is open; null otherwise.
extern HWND FlashHubWindow;
// 1 when the test window was opened over the main window (a resumed
// session) rather than from the hub.
extern uint8_t TestWindowOpenedFromMain;

// ---- Accessors ----
HWND TestItem(int id);
// Draws a child now (with its background erased when asked), after any
// paint the window still owes.
void RepaintTestItem(int id, bool erase);

