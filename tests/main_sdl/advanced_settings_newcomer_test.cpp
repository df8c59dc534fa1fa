// The flashcard settings tried as a new user would, over the flashcard
// fixture's store with a category "Verbs" holding 你好: the program's
// start-up in a real SDL window under Xvfb on the real clock, while a second
// thread plays the user through the X server (xdotool clicks) and the UI
// thread runs the window and the modal loops the user opens. "Open
// Flashcards" from the Modules menu; in the new-session sheet only "Verbs"
// checked and Start Session: the session asks 你好 alone. Then Advanced
// Settings: every page looked at, Dicts from Display, the scorefiles dialog
// from Scoring's "Manage", Parameters; "number of choices:" 4. Then
// Multiple-choice over all categories: the test window shows four choice
// cells. Screenshots of the whole screen go to flashui-shots/ under the
// build folder, the windows' own pictures to output/ under this folder's.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flash/chunked_array.h"
#include "flashui/advanced_settings.h"
#include "flashui/new_session_sheet.h"
#include "platform/backend.h"
#include "platform/propsheet.h"
#include "platform/shell.h"
#include "platform/tab_control.h"
#include "platform/treeview.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/flash_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/sheet_fixture.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/control_choices.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::User;
using newcomer::WaitFor;

class AdvancedSettingsNewcomerTest : public flashfix::SheetTest {
 protected:
  void SetUp() override {
    if (!shellcmd::OnPath("xdotool") || !shellcmd::OnPath("import"))
      GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    flashfix::SheetTest::SetUp();
    if (HasFatalFailure()) return;
    // A user's clock.
    UninstallVirtualClock();
    std::filesystem::create_directories(SORVI_NEWCOMER_OUTPUT);
    std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
    verbs_ = Category(u"Verbs", kCategoryRoot);
    ASSERT_EQ(AddCardsToCategory(store(), &cards_.nihao, 1, 1, verbs_), 0);
    // Self-scored in card order, no questions when it ends.
    Profile(kTestSelfScored, {});
    ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  }

  template <typename Done>
  bool RunUntil(Done done, int seconds) {
    const auto deadline = newcomer::Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (newcomer::Clock::now() > deadline) return false;
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static void Png(HWND window, const std::string& name) {
    AutoSaveWindowPng(window, (std::string(SORVI_MAIN_SDL_OUTPUT) + "/" + name + ".png").c_str());
  }

  int32_t verbs_ = 0;
};

// The user's hand on the flashcard screens.
struct Hand {
  User& user;
  std::vector<std::string>& failures;

  bool Fail(const std::string& what) {
    failures.push_back(what);
    return false;
  }
  bool Press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || !AutoGetWindowState(button).visible) return Fail("control " + std::to_string(id) + " is not shown");
    return user.ClickCentre(button) || Fail("no click on " + std::to_string(id));
  }
  // The sheet's page `index` through a tap on its tab.
  HWND Tab(HWND sheet, int index) {
    HWND tab = GetDlgItem(sheet, PSH_TABCONTROL_ID);
    RECT item{};
    if (!tab || !AutoSendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
      return Fail("no tab " + std::to_string(index)), nullptr;
    const RECT client = AutoGetWindowState(tab).clientRect;
    user.Click(client.left + (item.left + item.right) / 2, client.top + (item.top + item.bottom) / 2);
    HWND page = nullptr;
    if (!WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, index)) && AutoGetWindowState(page).visible; }))
      return Fail("page " + std::to_string(index) + " did not show"), nullptr;
    return page;
  }
  // The combo's item `text`: the list dropped with a tap, the row tapped.
  bool Choose(HWND dialog, int id, const std::u16string& text) {
    HWND combo = GetDlgItem(dialog, id);
    if (!combo) return Fail("no combo " + std::to_string(id));
    int at = -1;
    for (LRESULT i = 0, n = AutoSendMessage(combo, CB_GETCOUNT, 0, 0); i < n && at < 0; ++i) {
      WCHAR item[96] = {};
      AutoSendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      if (text == reinterpret_cast<const char16_t*>(item)) at = static_cast<int>(i);
    }
    if (at < 0) return Fail("no such item in " + std::to_string(id));
    user.ClickCentre(combo);
    HWND list = nullptr;
    if (!WaitFor(
            [&] { return (list = AutoFindWindow(nullptr, u"ComboLBox", -1)) && AutoGetWindowState(list).visible; }))
      return Fail("the list of " + std::to_string(id) + " did not drop");
    const int row = static_cast<int>(AutoSendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    const RECT r = AutoGetWindowState(list).clientRect;
    user.Click((r.left + r.right) / 2, r.top + row * at + row / 2);
    return WaitFor([&] { return AutoSendMessage(combo, CB_GETCURSEL, 0, 0) == at; }) ||
           Fail("the choice in " + std::to_string(id) + " did not take");
  }
  // A tap on the check box of the tree's item for `category`.
  bool CheckTreeItem(HWND tree, int32_t category) {
    for (HTREEITEM item = reinterpret_cast<HTREEITEM>(AutoSendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(
             AutoSendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      TVITEMW it{};
      it.mask = TVIF_HANDLE | TVIF_PARAM;
      it.hItem = item;
      AutoSendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      if (it.lParam != category) continue;
      RECT r{};
      *reinterpret_cast<HTREEITEM*>(&r) = item;
      AutoSendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
      const int y = (r.top + r.bottom) / 2;
      for (int x = r.left; x >= 0; --x) {
        TVHITTESTINFO hit{{x, y}, 0, nullptr};
        AutoSendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (!(hit.flags & TVHT_ONITEMSTATEICON)) continue;
        const RECT client = AutoGetWindowState(tree).clientRect;
        return user.Click(client.left + x - 2, client.top + y) || Fail("no click on the check box");
      }
      return Fail("the category's item has no check box");
    }
    return Fail("the category is not in the tree");
  }
  bool Done(HWND dialog) {
    HWND done = SHFindDoneButton(dialog);
    if (!done) return Fail("no Done button");
    user.ClickCentre(done);
    return WaitFor([&] { return !IsWindow(dialog); }) || Fail("Done did not close the dialog");
  }
};

TEST_F(AdvancedSettingsNewcomerTest, NumberOfChoicesFourReachesAMultipleChoiceSession) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  // What each session asked, taken as its window opens.
  std::vector<std::vector<int32_t>> sessions;
  int window = AutoHookDialog(kFlashTestDialogId, [&](HWND) {
    std::vector<int32_t> cards;
    FlashSession* s = CurrentFlashSession;
    for (int32_t i = 0; s && s->cards && i < static_cast<int32_t>(s->cards->count); ++i)
      cards.push_back(GetChunkedArrayItem(s->cards, i));
    sessions.push_back(cards);
  });
  int32_t choices = -1;
  HWND mainWindow = main_;

  std::thread player([&] {
    User user;
    Hand hand{user, failures};
    auto stop = [&](const std::string& why) {
      newcomer::Fail(failures, why, mainWindow);
      done.store(true);
    };
    if (!user.Find(width_)) return stop("no X window named Sorvi");
    if (!ChooseFromMenuBar(user, mainWindow, 1, {u"&Open Flashcards..."})) return stop("Modules > Open Flashcards");
    HWND hub = AutoWaitForDialog(kFlashHubDialogId, 10000);
    if (!hub) return stop("the hub did not open");
    user.Shot("advanced-00-hub");

    // A session over "Verbs" alone.
    hand.Press(hub, 3002);
    HWND sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return stop("the new-session sheet did not open");
    HWND categories = hand.Tab(sheet, kCategoriesPage);
    if (!categories) return stop("no Categories page");
    hand.Press(categories, 3302);  // All Off
    hand.CheckTreeItem(GetDlgItem(categories, 3305), verbs_);
    user.Shot("advanced-01-only-verbs");
    HWND setup = hand.Tab(sheet, kTestSetupPage);
    if (!setup) return stop("no Test Setup page");
    hand.Press(setup, 3104);
    if (!WaitFor([&] { return AppTestWindow && AutoGetWindowState(AppTestWindow).visible; }))
      return stop("the Verbs session did not open");
    user.Shot("advanced-02-verbs-session");
    AdvancedSettingsNewcomerTest::Png(AppTestWindow, "advanced-verbs-session");
    PostMessageW(AppTestWindow, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !AppTestWindow; })) return stop("the test window did not close");

    // Advanced Settings: every page, then its dialogs.
    hand.Press(hub, 3004);
    sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return stop("Advanced Settings did not open");
    const char* names[] = {"cards", "display", "controls", "tests", "scoring"};
    for (int i = 0; i < kAdvancedPageCount; ++i) {
      if (!hand.Tab(sheet, i)) return stop("a page of Advanced Settings did not show");
      user.Shot("advanced-1" + std::to_string(i) + "-" + names[i]);
      AdvancedSettingsNewcomerTest::Png(sheet, std::string("advanced-") + names[i]);
    }
    HWND display = hand.Tab(sheet, kAdvancedDisplayPage);
    if (AutoSendMessage(GetDlgItem(display, 3511), BM_GETCHECK, 0, 0) != BST_CHECKED) hand.Press(display, 3511);
    // A dialog a button opens, looked at and closed with Done.
    int looked = 0;
    auto look = [&](HWND page, int button, int dialogId, const std::string& name) {
      hand.Press(page, button);
      HWND dialog = AutoWaitForDialog(dialogId, 10000);
      if (!dialog) return hand.Fail(name + " did not open");
      user.Shot("advanced-2" + std::to_string(looked++) + "-" + name);
      AdvancedSettingsNewcomerTest::Png(dialog, "advanced-" + name);
      return hand.Done(dialog);
    };
    if (!look(display, 3512, kChooseDictsDialogId, "dicts")) return stop("no Dicts");
    HWND scoring = hand.Tab(sheet, kAdvancedScoringPage);
    if (!look(scoring, 3428, kScorefilesDialogId, "scorefiles")) return stop("no scorefiles dialog");
    hand.Choose(scoring, 3402, u"Automatic");
    if (!look(scoring, 3436, kScoreParametersDialogId, "parameters")) return stop("no Parameters");
    HWND tests = hand.Tab(sheet, kAdvancedTestsPage);
    hand.Choose(tests, 3571, u"4");
    user.Shot("advanced-29-four-choices");
    hand.Done(sheet);

    // Multiple-choice over every category.
    hand.Press(hub, 3002);
    sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return stop("the new-session sheet did not open again");
    setup = hand.Tab(sheet, kTestSetupPage);
    hand.Choose(setup, 3106, u"Multiple-choice");
    categories = hand.Tab(sheet, kCategoriesPage);
    hand.Press(categories, 3301);  // All On
    setup = hand.Tab(sheet, kTestSetupPage);
    hand.Press(setup, 3104);
    if (!WaitFor([&] { return AppTestWindow && AutoGetWindowState(AppTestWindow).visible; }))
      return stop("the Multiple-choice session did not open");
    HWND cells = GetDlgItem(AppTestWindow, kTestIdChoices);
    WaitFor([&] { return cells && AutoGetWindowState(cells).visible; });
    choices = cells ? static_cast<int32_t>(AutoSendMessage(cells, kChoicesGetCount, 0, 0)) : -1;
    user.Shot("advanced-30-four-choices");
    AdvancedSettingsNewcomerTest::Png(AppTestWindow, "advanced-four-choices");
    PostMessageW(AppTestWindow, WM_CLOSE, 0, 0);
    WaitFor([&] { return !AppTestWindow; });
    hand.Done(hub);
    done.store(true);
  });
  const bool finished = RunUntil([&] { return done.load(); }, 240);
  if (!finished) RunUntil([&] { return done.load(); }, 60);
  player.join();
  AutoUnhookDialog(window);
  ASSERT_TRUE(finished) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0], std::vector<int32_t>{cards_.nihao}) << "the session asks the Verbs card only";
  EXPECT_GT(sessions[1].size(), 4u);
  EXPECT_EQ(choices, 4) << "four choice cells";
  EXPECT_EQ(Value(kProNumchoices), 4);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitUiThread();
  return RUN_ALL_TESTS();
}
