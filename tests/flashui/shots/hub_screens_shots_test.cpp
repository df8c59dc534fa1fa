// The hub and what it opens to start a session, in a real SDL window under
// Xvfb at 480 x 640 (192 dpi) and 640 x 480 (96 dpi), over the fixture's
// cards: the hub, the three pages of "New Flashcard Session" with the test
// subjects shown, its Fields and Score Ranges dialogs, Manage Profiles and
// the name its "New" proposes. The pictures are kept in output/ under this
// folder's build directory for a person to look at; every label of the hub
// must fit its button.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flash/profile_settings.h"
#include "flashui/flash_hub.h"
#include "flashui/new_session_sheet.h"
#include "flashui/profile_dialogs.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/dialog_text.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/shots/screen_shots_fixture.h"

namespace {

using HubScreensShotsTest = flashfix::ScreenShotsTest;

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The width a button's label needs, and the room the button gives it (its
// width less the two pixels a long label leaves on each side).
struct LabelFit {
  int needed, room;
};
LabelFit FitOf(HWND button) {
  WCHAR text[64] = {};
  GetWindowTextW(button, text, 64);
  RECT r{};
  GetClientRect(button, &r);
  return {DialogTextWidth(text, static_cast<int>(std::char_traits<char16_t>::length(text))), r.right - 4};
}

TEST_P(HubScreensShotsTest, HubSheetFieldsRangesAndProfiles) {
  // Test subjects, so that the sheet shows Reading, Writing and Listening
  // and the Fields button; score ranges for the Ranges dialog.
  Profile(kTestSelfScored, {cat_.a});
  Set(kProFieldselection, 1);

  std::vector<std::string> clipped;
  On(kFlashHubDialogId, [&](HWND hub) {
    Save(hub, "hub");
    for (int id : {3002, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 3011}) {
      const LabelFit fit = FitOf(GetDlgItem(hub, id));
      if (fit.needed > fit.room) clipped.push_back(std::to_string(id));
    }
    PostMessageW(hub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(ShowFlashHub(main_), 1);
  EXPECT_TRUE(clipped.empty()) << "labels wider than their buttons: " << testing::PrintToString(clipped);

  On(kSessionFieldsDialogId, [&](HWND dialog) {
    Save(dialog, "fields");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  On(kScoreRangesDialogId, [&](HWND dialog) {
    Save(dialog, "ranges");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  int sheets = 0;
  On(-3, [&](HWND sheet) {
    ++sheets;
    if (sheets == 1) {
      static const char* const kPages[] = {"sheet-test-setup", "sheet-categories", "sheet-card-filter"};
      for (int page = 0; page < 3; ++page) {
        AutoSetPropertySheetPage(sheet, page);
        Save(sheet, kPages[page]);
      }
      AutoSetPropertySheetPage(sheet, 0);
      Press(AutoGetPropertySheetPage(sheet, 0), 3119);  // Fields
    } else {
      Press(AutoGetPropertySheetPage(sheet, 0), 3125);  // Ranges
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  OpenNewSessionSheet(main_, 0);
  Set(kProFieldselection, 2);
  const int32_t starts[] = {100, 150}, shows[] = {0, 2}, asks[] = {0, 0};
  ASSERT_EQ(WriteScoreFilterSettings(store(), kTestSelfScored, starts, shows, asks, 2), 0);
  OpenNewSessionSheet(main_, 0);
  EXPECT_EQ(sheets, 2);

  On(kListNameDialogId, [&](HWND dialog) {
    Save(dialog, "profile-name");
    Press(dialog, 4177);  // Cancel
  });
  On(kProfilesDialogId, [&](HWND dialog) {
    Save(dialog, "profiles");
    Press(dialog, 4081);  // New
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  ShowProfilesDialog(main_);
}

INSTANTIATE_TEST_SUITE_P(Screens, HubScreensShotsTest,
                         ::testing::Values(flashfix::Screen{480, 640, 192}, flashfix::Screen{640, 480, 96}),
                         flashfix::ScreenName);

}  // namespace
