// The card screens in a real SDL window under Xvfb, at 480 x 640 (192 dpi)
// and 640 x 480 (96 dpi), over the fixture's cards: Manage Flashcards with
// its list (and, wide, a pending search drawn orange), Search For (and its
// rows with a date and a score), both pages of Card Info, Edit Card in link
// and custom mode, and Statistics; Manage Categories with an open branch and
// a pending Move, Split Category, Organize, and the category picker with
// the pseudo rows.
// The pictures are kept in output/ under this folder's build directory for
// a person to look at.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_registry.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "flash/card_search.h"
#include "flash/query_image.h"
#include "flash/store.h"
#include "flashui/card_edit.h"
#include "flashui/card_info.h"
#include "flashui/card_screens_state.h"
#include "flashui/card_statistics.h"
#include "flashui/category_picker.h"
#include "flashui/manage_cards.h"
#include "flashui/manage_categories.h"
#include "flashui/organize_cards.h"
#include "flashui/query_rows.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/treeview.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/shots/screen_shots_fixture.h"
#include "toolkit/control_list.h"

namespace {

class CardScreensShotsTest : public flashfix::ScreenShotsTest {
 protected:
  void TearDown() override {
    SaveRegistryRecord(kLastFlashQueryRecord, nullptr);
    flashfix::ScreenShotsTest::TearDown();
  }
  void StoreQuery(int32_t kind, int32_t value) {
    FlashQueryRecord q;
    InitFlashQuery(&q);
    q.conditions[0].kind = kind;
    q.conditions[0].value = value;
    std::vector<uint8_t> bytes(kFlashQuerySize);
    EncodeFlashQuery(&q, bytes.data());
    MemHandle* h = NewMemHandleFromCopy(bytes.data(), kFlashQuerySize);
    SaveRegistryRecord(kLastFlashQueryRecord, h);
    FreeMemHandle(h);
  }
};

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST_P(CardScreensShotsTest, ManageSearchForCardInfoEditAndStatistics) {
  const bool wide = width_ > height_;
  if (wide) StoreQuery(1, -3);  // the uncategorized cards: pending
  On(kSearchForDialogId, [&](HWND dialog) {
    Save(dialog, "search-for");
    // Two rows: a date, then a score.
    flashfix::Choose(dialog, SearchForRows[0].kind, kQueryCreated);
    flashfix::Choose(dialog, SearchForRows[0].connector, kQueryAnd);
    flashfix::Choose(dialog, SearchForRows[1].kind, kQueryScore);
    Save(dialog, "search-for-rows");
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  On(-3, [&](HWND sheet) {
    Save(sheet, "card-info-text");
    AutoSetPropertySheetPage(sheet, 1);
    Save(sheet, "card-info-statistics");
    AutoSetPropertySheetPage(sheet, 0);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  On(kManageCardsDialogId, [&](HWND dialog) {
    if (wide) {
      SendMessageW(dialog, WM_TIMER, kSearchBlinkTimer, 0);
      Save(dialog, "manage-pending");
      Press(dialog, kManageSearch);
    }
    SendDlgItemMessageW(dialog, kManageList, kListSetInfo, 2, 0);
    Save(dialog, "manage");
    Press(dialog, kManageSettings);
    ControlNotify tap{};
    tap.header.hwndFrom = GetDlgItem(dialog, kManageCardInfo);
    tap.header.idFrom = kManageCardInfo;
    tap.header.code = kTapholdTapCode;
    SendMessageW(dialog, WM_NOTIFY, kManageCardInfo, reinterpret_cast<LPARAM>(&tap.header));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenManageFlashcards(main_), 1);

  int step = 0;
  On(kEditCardDialogId, [&](HWND dialog) {
    Save(dialog, step == 0 ? "edit-card-link" : "edit-card-custom");
    ++step;
    Press(dialog, kEditCancel);
  });
  EditCardId = cards_.nihao;
  OpenEditCardDialog(main_);
  EditCardId = cards_.shui;
  OpenEditCardDialog(main_);

  On(kCardStatisticsDialogId, [&](HWND dialog) {
    Save(dialog, "statistics");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenCategoryStatistics(main_), 1);
}

TEST_P(CardScreensShotsTest, ManageCategoriesSplitOrganizeAndThePicker) {
  On(kSplitCategoryDialogId, [&](HWND split) {
    Save(split, "split-category");
    Press(split, kSplitCancel);
  });
  On(kManageCategoriesDialogId, [&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, kCategoriesTree);
    HTREEITEM a = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    Press(dialog, kCategoriesMove);
    Save(dialog, "manage-categories");
    Press(dialog, kCategoriesMove);
    HTREEITEM d = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a)));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(d));
    Press(dialog, kCategoriesSplit);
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

  PickerRequest picker{{static_cast<int32_t*>(LocalAlloc(LPTR, 2 * sizeof(int32_t))), 2, nullptr}, false, true, false};
  picker.set.ids[0] = cat_.b;
  picker.set.ids[1] = cat_.d;
  On(kCategoryPickerDialogId, [&](HWND dialog) {
    Save(dialog, "category-picker");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenCategoryPicker(main_, &picker), 1);
  if (picker.set.ids) LocalFree(picker.set.ids);
}

INSTANTIATE_TEST_SUITE_P(Screens, CardScreensShotsTest,
                         ::testing::Values(flashfix::Screen{480, 640, 192}, flashfix::Screen{640, 480, 96}),
                         flashfix::ScreenName);

// Manage Flashcards over 15,411 cards on the device's two screens (192
// dpi): the five-digit count beside Batch, the quick row with ">=" and with
// a date, and Search For with ">=" and "<=" in its rows and a category.
class ManageCountShotsTest : public CardScreensShotsTest {};

TEST_P(ManageCountShotsTest, FiveDigitCountsAndTheOperators) {
  // The fixture's ten cards and as many more as make 15,411.
  const char* more =
      "WITH RECURSIVE n(i) AS (SELECT 100001 UNION ALL SELECT i + 1 FROM n WHERE i < 115401) "
      "INSERT INTO sorvi_flash_cards (id, lang, hw, wordlength) SELECT i, 4096, 'w' || i, 1 FROM n";
  ASSERT_EQ(sqlite3_exec(store()->database->conn, more, nullptr, nullptr, nullptr), SQLITE_OK);
  StoreQuery(kQueryAllCards, 0);
  On(kSearchForDialogId, [&](HWND dialog) {
    for (int row = 0; row < 2; ++row) {
      flashfix::Choose(dialog, SearchForRows[row].kind, kQueryScore);
      flashfix::Choose(dialog, SearchForRows[row].op, row == 0 ? 4 : 5);  // ">=", "<="
      flashfix::Choose(dialog, SearchForRows[row].connector, kQueryAnd);
    }
    flashfix::Choose(dialog, SearchForRows[2].kind, kQueryCategory);
    Save(dialog, "search-for-operators");
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  On(kManageCardsDialogId, [&](HWND dialog) {
    EXPECT_EQ(AutoGetWindowText(GetDlgItem(dialog, kManageCount)), u"15411");
    Save(dialog, "manage-count");
    flashfix::Choose(dialog, kManageQuickKind, kQueryScore);
    flashfix::Choose(dialog, kManageQuickOperator, 4);  // ">="
    Save(dialog, "manage-quick-operator");
    flashfix::Choose(dialog, kManageQuickKind, kQueryCreated);
    Save(dialog, "manage-quick-date");
    Press(dialog, kManageSettings);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(OpenManageFlashcards(main_), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, ManageCountShotsTest,
                         ::testing::Values(flashfix::Screen{480, 640, 192}, flashfix::Screen{640, 480, 192}),
                         flashfix::ScreenName);

}  // namespace
