// The main window's state, at the bottom of its modules: the control, timer,
// message and menu ids, the one window record, the activation bytes, the
// window's control table for the pane layout, and the small accessors
// every module of the window shares. Reaches nothing of the
// window above it; what a lower module must ask of the layout goes through
// the record's relayout entry. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/app_seams.h"
#include "platform/imagelist.h"
#include "platform/shell.h"
#include "platform/types.h"
#include "toolkit/pane_layout.h"

struct DictEngine;

// Control ids of the main window's children; the input field's, 1002,
// is the shell's (kMainInputField, app_seams.h).
enum : int {
  kMainRecentList = 1003,        // the input field's drop-down of recent queries
  kMainFirstToolButton = 1004,   // 16 buttons of the first row, 1004-1019
  kMainSecondToolButton = 1020,  // 10 buttons of the second row, 1020-1029
  kMainLastToolButton = 1029,
  kMainDefinition = 1030,
  kMainResultsList = 1031,
  kMainListDivider = 1032,
  kMainInputDivider = 1033,
  kMainInputModeButton = 1034,
  kMainBoxOptionButton = 1035,
  kMainRecognizeButton = 1036,
  kMainClearInkButton = 1037,
  kMainUndoStrokeButton = 1038,
  kMainBackspaceButton = 1039,
  kMainWritingBox = 1040,
  kMainCandidateGrid = 1041,
  kMainRadicalSelector = 1042,
  kMainStrokeCombo = 1043,
  kMainKeyboardGrid = 1044,
  kMainKeyboardE = 1045,
  kMainKeyboardP = 1046,
  kMainKeyboardZ = 1047,
};
inline constexpr int kMainFirstRowButtons = 16;
inline constexpr int kMainSecondRowButtons = 10;

// The main window's controls by their roles in the pane layout, 0 for the
// roles it has no control for; the layout sink carries it.
extern const std::array<uint16_t, kPaneControlCount> kMainPaneControls;

// Timers of the main window.
inline constexpr UINT_PTR kHandwritingTimer = 0x9101;  // auto-recognition after the pen lifts
inline constexpr UINT_PTR kSearchTimer = 0x9102;       // the search delay

// Private messages the main window accepts; the two other screens send
// (kMainPrefsChanged, kMainAvizodActivated) are the shell's (app_seams.h).
inline constexpr UINT kMainItemTextRequest = 0x82E0;  // a list's row text
// Posted by the window to itself: say the user dictionaries met damaged.
inline constexpr UINT kMainSayDamaged = 0x82E1;
// The two that other processes may post.
inline constexpr UINT kAppActivate = 0x8306;
// Look up a text: lParam is the text (LocalAlloc'd, freed by the receiver)
// only when sent by this process; posted (also from another process) it is
// 0 and carries nothing to free.
inline constexpr UINT kAppLookupSelection = 0x8310;

// Menu item ids of both menu bars (the action table maps them).
enum : UINT {
  kMenuSwitchLanguage = 12801,
  kMenuSwitchDictionary = 12802,
  kMenuToggleList = 12804,
  kMenuToggleCharset = 12805,
  kMenuBack = 12806,
  kMenuForward = 12807,
  kMenuPreferences = 12808,
  kMenuManageDicts = 12809,
  kMenuQuit = 12810,
  kMenuFullText = 12811,
  kMenuCut = 12820,
  kMenuCopy = 12821,
  kMenuPaste = 12822,
  kMenuClear = 12823,
  kMenuInputText = 12824,
  kMenuCopyToInput = 12825,
  kMenuPlayAudio = 12826,
  kMenuSendToReader = 12827,
  kMenuOpenFlashcards = 12840,
  kMenuAddToFlashcards = 12841,
  kMenuOpenReader = 12842,
  kMenuCharInfo = 12843,
  kMenuPopupDefinition = 12844,
  kMenuAddEditEntry = 12845,
  kMenuDeleteEntry = 12846,
  kMenuUnused = 12860,
  kMenuAbout = 12862,
};

// The one main-window record of the process; zero until the window exists.
struct MainWindowRecord {
  HWND menuBar;  // null when the shell gave none
  HWND window;
  HWND resultsList;  // 1031
  HWND definition;   // 1030
  HWND inputField;   // 1002
  RECT lastClient;   // the client rectangle of the last layout
  LayoutSink sink;   // the pane layout's callbacks over the children
  HIMAGELIST smallImages;  // the large list is the screens' (app/tool_buttons.h)
  uint8_t appKeyClaimed[6];  // VK_APP1..VK_APP6 claimed for the window
  uint8_t fullScreenGuard;   // a full-screen switch is under way
  SHACTIVATEINFO activateInfo;
  // The layout pass (LayoutMainWindow), set with the children: the actions
  // and input buttons that move or change a pane sit below the layout and
  // ask for it through here.
  void (*relayout)(HWND window, bool fromSize);
};
extern MainWindowRecord MainWindow;

// Activation bytes, both 1 at start. iaActivated: the window was brought
// forward by the launcher or a second start; the next activation runs the
// lookup and clipboard steps and clears it. skipRescanOnce: that first such
// activation skips the file rescan; nothing sets it again.
extern uint8_t iaActivated;
extern uint8_t skipRescanOnce;
// The definition currently shows the search highlight.
extern uint8_t highlightShown;
// The radical page lists the radicals (1) rather than the characters of the
// chosen radical (0).
extern uint8_t radicalTableOpen;

// Lays the window out again (not from a WM_SIZE); nothing while its
// children do not exist.
void RelayoutMainWindow();

// ---- Accessors ----
// The main window's child `id`; null without the window.
HWND Child(int id);
// Draws a child now. A paint the window still owes (after a relayout) goes
// first: painted later, the window's background would cover the child.
// `erase` clears the background before the child paints. Nothing for null.
void Repaint(HWND window, bool erase);
