// The category screens tried as a new user would, over the flashcard
// fixture's cards (tests/flashui/flash_window_fixture.h) in a real SDL
// window under Xvfb on the real clock, a second thread playing the user
// through the X server (xdotool): "Modules" > "&Open Flashcards...", then
// in Manage Categories "New", "Verbs" typed into the label, "Move" pending
// on it and left again, "Split" opened and cancelled; in Organize "Verbs"
// on the left, "A" on the right and 你好 copied into "Verbs", its Card Info
// and "Edit Cats" with "Verbs" checked; in the new-session sheet only
// "Verbs" checked, and "Start Session": the session asks 你好 alone. The
// window's pictures go to output/ under this folder's build directory, the
// whole screen's to flashui-shots/ in the build folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flash/chunked_array.h"
#include "flash/session.h"
#include "flashui/card_screens_state.h"
#include "flashui/manage_categories.h"
#include "flashui/organize_cards.h"
#include "flashui/test_window_state.h"
#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/shell.h"
#include "platform/tab_control.h"
#include "platform/treeview.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/tree_probe.h"
#include "tests/main_sdl/flash_user_fixture.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/control_list.h"

namespace {

using newcomer::User;
using newcomer::WaitFor;

using CategoriesNewcomerTest = newcomer::FlashUserTest;

// What the user's hand does on the device's controls, and the pictures.
struct Hand {
  User user;
  // A click at a point of a window's client area.
  bool At(HWND window, int x, int y) const {
    const RECT c = AutoGetWindowState(window).clientRect;
    return user.Click(c.left + x, c.top + y);
  }
  bool On(HWND dialog, int id) const { return user.ClickCentre(GetDlgItem(dialog, id)); }
  // The label of a tree item, or its check box.
  bool TreeItem(HWND tree, int32_t id, bool box) const {
    HTREEITEM item = treeprobe::ItemOf(tree, id);
    if (!item) return false;
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
    const int row = r.bottom - r.top;
    return At(tree, box ? r.left - row / 2 : r.left + row / 2, (r.top + r.bottom) / 2);
  }
  // A row of a drop-down combo: open it, then tap the row in its list.
  bool ComboRow(HWND combo, int row) const {
    if (!user.ClickCentre(combo)) return false;
    HWND drop = nullptr;
    if (!WaitFor([&] {
          drop = AutoFindWindow(nullptr, u"ComboLBox", -1);
          return drop && IsWindowVisible(drop);
        }))
      return false;
    const auto height = static_cast<int>(AutoSendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    const auto top = static_cast<int>(AutoSendMessage(combo, CB_GETTOPINDEX, 0, 0));
    const RECT c = AutoGetWindowState(drop).clientRect;
    return user.Click((c.left + c.right) / 2, c.top + (row - top) * height + height / 2);
  }
  // A row of a list (SorviListClass) counted from its top.
  bool ListRow(HWND list, int row) const {
    const auto rows = static_cast<int>(AutoSendMessage(list, kListGetInfo, 4, 0));
    const RECT c = AutoGetWindowState(list).clientRect;
    if (rows <= 0) return false;
    const int height = (c.bottom - c.top) / rows;
    return At(list, (c.right - c.left) / 3, row * height + height / 2);
  }
  // A tab of a property sheet.
  bool Tab(HWND sheet, int index) const {
    HWND tab = AutoFindWindow(sheet, WC_TABCONTROLW, -1);
    RECT r{};
    if (!tab || !AutoSendMessage(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r))) return false;
    return At(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Shot(HWND window, const std::string& name) const {
    user.Shot(name);
    AutoSaveWindowPng(window, (std::string(SORVI_MAIN_SDL_OUTPUT) + "/" + name + ".png").c_str());
  }
};

std::u16string WindowText(HWND window) { return AutoGetWindowText(window); }

TEST_F(CategoriesNewcomerTest, AVerbsCategoryMadeFiledAndTestedAsANewUserWould) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  // A session that ends without questions when its window closes.
  Profile(kTestSelfScored, {});
  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.b);
  const int32_t nihao = cards_.nihao;
  HWND mainWindow = main_;
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  int32_t verbs = -1;
  std::vector<int32_t> asked;

  std::thread user([&] {
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, mainWindow); };
    Hand hand;
    if (!hand.user.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    if (!newcomer::ChooseFromMenuBar(hand.user, mainWindow, 1, {u"&Open Flashcards..."}))
      return fail("Modules > Open Flashcards... not reached"), done.store(true);
    HWND hub = AutoWaitForDialog(3001, 10000);
    if (!hub) return fail("the hub did not open"), done.store(true);

    // ---- Manage Categories: New, named "Verbs"; Move pending; Split ----
    hand.On(hub, 3007);
    HWND manage = AutoWaitForDialog(kManageCategoriesDialogId, 10000);
    if (!manage) return fail("Manage Categories did not open"), done.store(true);
    HWND tree = GetDlgItem(manage, kCategoriesTree);
    hand.On(manage, kCategoriesNew);
    HWND edit = nullptr;
    if (!WaitFor([&] { return (edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0))); }))
      return fail("New opened no label editor"), done.store(true);
    // The editor starts with its whole text selected: typing replaces it.
    hand.user.Type("Verbs");
    if (!WaitFor([&] { return WindowText(edit) == u"Verbs"; })) fail("Verbs was not typed into the label");
    hand.Shot(manage, "categories-01-new-verbs");
    hand.user.Key("Return");
    if (!WaitFor([&] { return SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0) == 0; }))
      return fail("the label editor stayed open"), done.store(true);
    verbs = treeprobe::SelectedId(tree);
    if (treeprobe::TextOf(tree, treeprobe::ItemOf(tree, verbs)) != u"Verbs") fail("the new category is not Verbs");
    hand.On(manage, kCategoriesMove);
    if (!WaitFor([&] { return WindowText(GetDlgItem(manage, kCategoriesMove)) == u"Move *"; })) fail("Move is not pending");
    hand.Shot(manage, "categories-02-move-pending");
    hand.On(manage, kCategoriesMove);
    if (!WaitFor([&] { return WindowText(GetDlgItem(manage, kCategoriesMove)) == u"Move"; })) fail("Move stayed pending");
    hand.On(manage, kCategoriesSplit);
    HWND split = AutoWaitForDialog(kSplitCategoryDialogId, 10000);
    if (!split) return fail("Split did not open"), done.store(true);
    hand.Shot(split, "categories-03-split");
    hand.On(split, kSplitCancel);
    WaitFor([&] { return !IsWindow(split); });
    hand.user.ClickCentre(SHFindDoneButton(manage));
    if (!WaitFor([&] { return !IsWindow(manage); })) return fail("Manage Categories did not close"), done.store(true);

    // ---- Organize: 你好 from A into Verbs ----
    hand.On(hub, 3005);
    HWND organize = AutoWaitForDialog(kOrganizeDialogId, 10000);
    if (!organize) return fail("Organize did not open"), done.store(true);
    // The combos list A, B, C, D, Verbs, then "Uncategorized".
    hand.ComboRow(GetDlgItem(organize, kOrganizeLeftCombo), 4);
    if (!WaitFor([&] { return WindowText(GetDlgItem(organize, kOrganizeLeftCount)) == u"0"; }))
      fail("Verbs is not on the left");
    hand.ComboRow(GetDlgItem(organize, kOrganizeRightCombo), 0);
    if (!WaitFor([&] { return WindowText(GetDlgItem(organize, kOrganizeRightCount)) == u"2"; })) fail("A is not on the right");
    hand.ListRow(GetDlgItem(organize, kOrganizeRightList), 1);
    WaitFor([&] { return AutoSendMessage(GetDlgItem(organize, kOrganizeRightList), kListGetInfo, 2, 0) == 1; });
    hand.On(organize, kOrganizeCopyToLeft);
    if (!WaitFor([&] { return WindowText(GetDlgItem(organize, kOrganizeLeftCount)) == u"1"; }))
      fail("你好 was not copied into Verbs");
    hand.Shot(organize, "categories-04-organize");
    // Its Card Info, and the picker of "Edit Cats".
    hand.On(organize, kOrganizeCardInfo);
    HWND sheet = AutoWaitForDialog(-3, 10000);
    HWND page = nullptr;
    if (!sheet || !WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, 0)) && IsWindowVisible(page); }))
      return fail("Card Info did not open on its text page"), done.store(true);
    hand.On(page, kCardEditCategories);
    HWND picker = AutoWaitForDialog(kCategoryPickerDialogId, 10000);
    if (!picker) return fail("Edit Cats opened no picker"), done.store(true);
    if (!treeprobe::Checked(GetDlgItem(picker, 3251), verbs)) fail("Verbs is not checked in the picker");
    hand.Shot(picker, "categories-05-picker");
    hand.user.ClickCentre(SHFindDoneButton(picker));
    WaitFor([&] { return !IsWindow(picker); });
    hand.user.ClickCentre(SHFindDoneButton(sheet));
    WaitFor([&] { return !IsWindow(sheet); });
    hand.user.ClickCentre(SHFindDoneButton(organize));
    if (!WaitFor([&] { return !IsWindow(organize); })) return fail("Organize did not close"), done.store(true);

    // ---- A session over Verbs alone ----
    hand.On(hub, 3002);
    HWND setup = AutoWaitForDialog(-3, 10000);
    if (!setup) return fail("the new-session sheet did not open"), done.store(true);
    hand.Tab(setup, 1);
    HWND categories = nullptr;
    if (!WaitFor([&] { return (categories = AutoGetPropertySheetPage(setup, 1)) && IsWindowVisible(categories); }))
      return fail("no Categories page"), done.store(true);
    hand.On(categories, 3302);
    HWND sessionTree = GetDlgItem(categories, 3305);
    WaitFor([&] { return treeprobe::CheckedIds(sessionTree).empty(); });
    hand.TreeItem(sessionTree, verbs, true);
    if (!WaitFor([&] { return treeprobe::CheckedIds(sessionTree) == std::vector<int32_t>{verbs}; }))
      fail("only Verbs should be checked");
    hand.Shot(setup, "categories-06-session-categories");
    hand.Tab(setup, 0);
    HWND testSetup = AutoGetPropertySheetPage(setup, 0);
    WaitFor([&] { return testSetup && IsWindowVisible(testSetup); });
    hand.On(testSetup, 3104);
    if (!WaitFor([&] { return AppTestWindow != nullptr && IsWindowVisible(AppTestWindow); }))
      return fail("Start Session opened no test window"), done.store(true);
    {
      EngineLockGuard lock;
      FlashSession* session = CurrentFlashSession;
      for (int32_t i = 0; session && session->cards && i < session->cards->count; ++i)
        asked.push_back(GetChunkedArrayItem(session->cards, i));
    }
    hand.Shot(AppTestWindow, "categories-07-session");
    AutoSendMessage(AppTestWindow, WM_CLOSE, 0, 0);
    WaitFor([&] { return AppTestWindow == nullptr; });
    hand.user.ClickCentre(SHFindDoneButton(hub));
    if (!WaitFor([&] { return !IsWindow(hub); })) fail("the hub did not close");
    done.store(true);
  });
  const bool finished = newcomer::AwaitUser(user, done);
  EXPECT_TRUE(finished) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  ASSERT_GT(verbs, 0);
  EXPECT_TRUE(IsCardInCategory(store(), nihao, verbs));
  EXPECT_EQ(asked, std::vector<int32_t>{nihao}) << "the session asks the Verbs card only";
}

}  // namespace
