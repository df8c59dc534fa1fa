// The category screens in a real SDL window under Xvfb, at 480 x 640 (192
// dpi) and 640 x 480 (96 dpi), over the fixture's categories: Manage
// Categories with an open branch and a pending Move, Split Category,
// Organize with the copy and move arrows, and the picker with the pseudo
// rows. The pictures are kept in output/ under this folder's build
// directory for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flashui/category_picker.h"
#include "flashui/manage_categories.h"
#include "flashui/organize_cards.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/treeview.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_list.h"

namespace {

struct Screen {
  int width, height, dpi;
};

class CategoryScreensShotsTest : public flashfix::FlashWindowTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // Copies the parameter's size and dpi into the fixture in the constructor, so they already hold
  // the screen's values when the base SetUp runs.
  CategoryScreensShotsTest() {
    width_ = GetParam().width;
    height_ = GetParam().height;
    dpi_ = GetParam().dpi;
  }
  void SetUp() override {
    // The output folder is made before the base SetUp, and a fatal failure there returns early so
    // the backend check is not run on a half-built window.
    std::filesystem::create_directories(SORVI_FLASHUI_SHOTS);
    flashfix::FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  }
  void TearDown() override {
    // Every hook that On registered is undone, so no script fires in a later test's dialogs.
    for (int hook : hooks_) AutoUnhookDialog(hook);
    // PickerIds was allocated with LocalAlloc in the test; it is freed here, and the pointer and
    // count are reset so the next test starts with an empty picker.
    if (PickerIds) LocalFree(PickerIds);
    PickerIds = nullptr;
    PickerIdCount = 0;
    flashfix::FlashWindowTest::TearDown();
  }
  void Save(HWND window, const char* what) {
    // Eight rounds of pumping let the messages posted by the script's last steps be handled before
    // the capture.
    for (int i = 0; i < 8; ++i) PumpPendingMessages();
    // For example, "organize" at 480 x 640 gives SORVI_FLASHUI_SHOTS/organize-480x640.png.
    const std::string path = std::string(SORVI_FLASHUI_SHOTS) + "/" + what + "-" + std::to_string(width_) + "x" +
                             std::to_string(height_) + ".png";
    // A failed save is only reported under its name, and the test goes on.
    EXPECT_TRUE(AutoSaveWindowPng(window, path.c_str())) << what;
  }
  void On(int templateId, std::function<void(HWND)> script) { hooks_.push_back(AutoHookDialog(templateId, script)); }
  // Sends the click at once as BN_CLICKED, with the control's own handle, so the dialog handles it
  // before Press returns.
  static void Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  std::vector<int> hooks_;
};

TEST_P(CategoryScreensShotsTest, ManageCategoriesSplitOrganizeAndThePicker) {
  // The Split hook is set first because the Manage Categories script presses Split, and a hook
  // only applies to dialogs started after it is set.
  On(kSplitCategoryDialogId, [&](HWND split) {
    Save(split, "split-category");
    Press(split, kSplitCancel);
  });
  On(kManageCategoriesDialogId, [&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, kCategoriesTree);
    // The first root item is expanded and selected, then Move is pressed so the picture shows it
    // pending.
    HTREEITEM a = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    Press(dialog, kCategoriesMove);
    Save(dialog, "manage-categories");
    Press(dialog, kCategoriesMove);
    // Split is pressed on the root's next sibling, which opens Split Category inside this script.
    HTREEITEM d = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a)));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(d));
    Press(dialog, kCategoriesSplit);
    // Posted rather than sent, so the script returns before the dialog closes.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenManageCategories(main_), 1);

  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
  On(kOrganizeDialogId, [&](HWND dialog) {
    SendDlgItemMessageW(dialog, kOrganizeRightList, kListSetInfo, 2, 1);
    Save(dialog, "organize");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenOrganizeFlashcards(main_), 1);

  PickerUsesText = 0;
  PickerShowPseudo = 1;
  PickerIndependentChecks = 0;
  // LPTR zeroes both slots before cat_.b and cat_.d are written into them.
  PickerIds = static_cast<int32_t*>(LocalAlloc(LPTR, 2 * sizeof(int32_t)));
  PickerIds[0] = cat_.b;
  PickerIds[1] = cat_.d;
  PickerIdCount = 2;
  On(kCategoryPickerDialogId, [&](HWND dialog) {
    Save(dialog, "category-picker");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenCategoryPicker(main_), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, CategoryScreensShotsTest,
                         ::testing::Values(Screen{480, 640, 192}, Screen{640, 480, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           // The test names end in "480x640" and "640x480".
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
