// Taps that come in while the program is busy, on the flashcard screens'
// buttons that open a screen: each of the hub's, and Import's "Dicts...".
#include "flashui/flash_hub.h"
#include "flashui/import_dialog.h"
#include "flashui/organize_cards.h"
#include "flashui/transfer_state.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/support/busy_taps.h"

namespace {

using flashfix::FlashWindowTest;
using flashfix::Press;

// Fault: the taps were addressed as they came in, to the button under them,
// and the later ones reached it from inside the loop of the screen the
// first had opened over it: two or three Organize screens (or Dict Orders)
// opened one over another, the lower ones over the panes the upper one had
// freed, and their card lists were never freed. Now three quick taps open
// one screen, and closing it leaves none.
TEST_F(FlashWindowTest, ThreeTapsWhileBusyOpenOneScreen) {
  constexpr int kImportButton = 3009;
  const struct Road {
    const char* name;
    int dialog;  // the dialog the button is on: the hub, or Import opened from it
    int button;
  } roads[] = {
      {"New Flashcard Session", kFlashHubDialogId, 3002},
      {"Advanced Settings", kFlashHubDialogId, 3004},
      {"Organize Flashcards", kFlashHubDialogId, 3005},
      {"Manage Flashcards", kFlashHubDialogId, 3006},
      {"Manage Categories", kFlashHubDialogId, 3007},
      {"Manage Profiles", kFlashHubDialogId, 3008},
      {"Import", kFlashHubDialogId, kImportButton},
      {"Export", kFlashHubDialogId, 3010},
      {"Statistics", kFlashHubDialogId, 3011},
      {"Import > Dicts...", kImportDialogId, kImportDicts},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    busyfix::BusyTaps taps;
    HWND hub = nullptr;
    const int hubHook = AutoHookDialog(kFlashHubDialogId, [&](HWND opened) {
      hub = opened;
      if (road.dialog == kFlashHubDialogId)
        taps.Tap(GetDlgItem(hub, road.button), 3, [&] { PostMessageW(hub, WM_CLOSE, 0, 0); });
      else
        PostMessageW(hub, WM_COMMAND, MAKEWPARAM(kImportButton, BN_CLICKED), 0);
    });
    const int importHook = AutoHookDialog(kImportDialogId, [&](HWND import) {
      if (road.dialog != kImportDialogId) return;
      taps.Tap(GetDlgItem(import, road.button), 3, [&, import] {
        PostMessageW(import, WM_CLOSE, 0, 0);
        PostMessageW(hub, WM_CLOSE, 0, 0);
      });
    });
    ShowFlashHub(main_);
    AutoUnhookDialog(hubHook);
    AutoUnhookDialog(importHook);
    EXPECT_EQ(taps.opened, 1);
    EXPECT_EQ(taps.left, 0);
    EXPECT_EQ(FlashHubWindow, nullptr) << "the way back closed";
    EXPECT_EQ(OrganizeWindow, nullptr);
    EXPECT_TRUE(AutoOpenDialogs().empty());
  }
}

// Organize and Dict Order keep their state in the file: asked to open
// while open (a road the platform's rule does not close: a call from inside
// the screen, say), each is brought to the front instead of opening over
// itself.
TEST_F(FlashWindowTest, AScreenKeepingFileStateDoesNotOpenOverItself) {
  HWND import = nullptr;
  const struct {
    const char* name;
    int dialog;
    std::function<void()> open;   // opens it the first time
    std::function<void()> again;  // asks for it again while it is open
  } screens[] = {
      {"Organize Flashcards", kOrganizeDialogId, [&] { EXPECT_EQ(OpenOrganizeFlashcards(main_), 1); },
       [&] { EXPECT_EQ(OpenOrganizeFlashcards(main_), 0); }},
      {"Dict Order", kDictOrderDialogId,
       [&] {
         const int hook = AutoHookDialog(kImportDialogId, [&](HWND opened) {
           import = opened;
           Press(import, kImportDicts);
           PostMessageW(import, WM_CLOSE, 0, 0);
         });
         OpenImportDialog(main_);
         AutoUnhookDialog(hook);
       },
       [&] { Press(import, kImportDicts); }},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    int opened = 0;
    HWND first = nullptr, front = nullptr;
    const int hook = AutoHookDialog(screen.dialog, [&](HWND dialog) {
      if (++opened == 1) {
        first = dialog;
        screen.again();
        front = GetForegroundWindow();
      }
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    screen.open();
    AutoUnhookDialog(hook);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(front, first) << "brought to the front";
    EXPECT_TRUE(AutoOpenDialogs().empty());
  }
}

}  // namespace
