// The shared fillers over the fixture's store: an option table by its mask
// and value, the scorefiles, the profiles, the category choices as a combo
// and as menu items; and the main window's category menu they fill
// (holding "Add To &Flashcards").
#include <sqlite3.h>

#include <string>

#include "app/app_seams.h"
#include "app/main_toolbar.h"
#include "engine/sql_db.h"
#include "flash/profile_lists.h"
#include "flash/store_schema.h"
#include "flashui/flash_fillers.h"
#include "platform/controls.h"
#include "platform/menu_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_taphold.h"

namespace {

using flashfix::FlashWindowTest;

constexpr UINT kFirstItem = 40100;
constexpr int kComboId = 4242;

class FlashFillersTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, main_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboId)), nullptr, nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  struct Row {
    std::u16string text;
    int32_t data;
  };
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    const LRESULT n = SendMessageW(combo_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[96] = {};
      SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back({reinterpret_cast<const char16_t*>(text),
                      static_cast<int32_t>(SendMessageW(combo_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0))});
    }
    return rows;
  }
  int Selected() const { return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)); }
  void OnStore(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(store()->database->conn, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // A list row whose id cannot be read (a damaged file), after `sort`.
  void DamagedListRow(const char* table, int sort) {
    OnStore(std::string("INSERT INTO ") + table + " (id, name, sort) VALUES (-7, 'Damaged', " + std::to_string(sort) +
            ")");
  }

  HWND combo_ = nullptr;
};

// An option table: only the rows sharing a bit with the mask; the row
// holding the value selected, else the first; no row: hidden, -1.
TEST_F(FlashFillersTest, OptionTablesByMaskAndValue) {
  static const OptionTable kTable[] = {{"Headword", 0, 1}, {"Reading", 16, 2}, {"Definition", 256, 3}};
  struct Case {
    uint32_t mask;
    int32_t value, result;
    std::vector<std::u16string> rows;
    int selected;
    bool shown;
  } cases[] = {
      {0, 16, 16, {u"Headword", u"Reading", u"Definition"}, 1, true},
      {2, 256, 256, {u"Reading", u"Definition"}, 1, true},
      {2, 99, 16, {u"Reading", u"Definition"}, 0, true},
      {8, 16, -1, {}, -1, false},
  };
  for (const Case& c : cases) {
    ShowWindow(combo_, SW_SHOW);
    EXPECT_EQ(FillComboFromOptionTable(main_, kComboId, c.value, kTable, 3, c.mask), c.result) << c.mask;
    std::vector<std::u16string> texts;
    for (const Row& r : Rows()) texts.push_back(r.text);
    EXPECT_EQ(texts, c.rows) << c.mask;
    if (c.selected >= 0) {
      EXPECT_EQ(Selected(), c.selected) << c.mask;
    }
    EXPECT_EQ(IsWindowVisible(combo_) != FALSE, c.shown) << c.mask;
  }
  // A profile setting's value chooses the row.
  Set(kProSimpleFreeask, 256);
  EXPECT_EQ(FillSettingCombo(main_, kComboId, kProSimpleFreeask, kTable, 3, 0), 256);
  EXPECT_EQ(Selected(), 2);
}

// Scorefiles: "(create new)" first when asked, then the list in order up to
// the first that cannot be read; the given id selected, else the first. A
// list not in memory is not read: the combo keeps its rows.
TEST_F(FlashFillersTest, Scorefiles) {
  const int32_t first = scorefile();
  const int32_t second = CreateScorefile(store(), reinterpret_cast<const WCHAR*>(u"Second"), -1);
  ASSERT_GT(second, 0);
  EXPECT_EQ(FillScorefileCombo(combo_, second, true), second);
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, u"(create new)");
  EXPECT_EQ(rows[0].data, -1);
  EXPECT_EQ(rows[1].data, first);
  EXPECT_EQ(rows[2].text, u"Second");
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(FillScorefileCombo(combo_, 999, false), first) << "an unknown id: the first";
  EXPECT_EQ(Rows().size(), 2u);

  // A damaged row between Second and a third scorefile.
  const int32_t third = CreateScorefile(store(), reinterpret_cast<const WCHAR*>(u"Third"), -1);
  ASSERT_GT(third, 0);
  OnStore("UPDATE sorvi_flash_scorefiles SET sort = 100 WHERE id = " + std::to_string(third));
  DamagedListRow(kFlashScorefilesTable, 50);
  FreeFlashList(&store()->scorefiles);
  EXPECT_EQ(FillScorefileCombo(combo_, third, false), kFlashUnread) << "the combo reads no list itself";
  EXPECT_EQ(Rows().size(), 2u) << "and keeps its rows";
  ASSERT_TRUE(LoadFlashList(store(), kFlashListScorefiles)->loaded);  // a screen's read, from the file
  FillScorefileCombo(combo_, third, false);
  rows = Rows();
  ASSERT_EQ(rows.size(), 2u) << "the rows before the damaged one stay";
  EXPECT_EQ(rows[1].text, u"Second");
}

// Profiles: every one in list order, the current one selected (else the
// first), up to the first that cannot be read; a list not in memory keeps
// the combo's rows.
TEST_F(FlashFillersTest, Profiles) {
  const int32_t first = GetCurrentProfileId(store());
  const int32_t other = CreateProfile(store(), reinterpret_cast<const WCHAR*>(u"Evening"), -1);
  ASSERT_GT(other, 0);
  EXPECT_EQ(FillProfileCombo(combo_), first);
  ASSERT_EQ(SelectFlashProfile(store(), other), 0);
  EXPECT_EQ(FillProfileCombo(combo_), other);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(static_cast<int32_t>(rows.size()), GetProfileCount(store()));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].data, GetProfileIdByIndex(store(), static_cast<int32_t>(i)));
  EXPECT_EQ(rows.back().text, u"Evening");
  EXPECT_EQ(Selected(), static_cast<int>(rows.size()) - 1);

  DamagedListRow(kFlashProfilesTable, -5);  // sorted first
  FreeFlashList(&store()->profiles);
  EXPECT_EQ(FillProfileCombo(combo_), kFlashUnread) << "the combo reads no list itself";
  EXPECT_EQ(Rows().size(), rows.size()) << "and keeps its rows";
  ASSERT_TRUE(LoadFlashList(store(), kFlashListProfiles)->loaded);  // a screen's read, from the file
  EXPECT_EQ(FillProfileCombo(combo_), CB_ERR) << "nothing before the damaged row";
  EXPECT_TRUE(Rows().empty());
}

// Category choices as a combo: the labels lists show, the id as item data.
TEST_F(FlashFillersTest, CategoryCombo) {
  EXPECT_EQ(FillCategoryCombo(combo_, kCategoryChoicesUncategorizedFirst, -1, cat_.c), cat_.c);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::u16string> labels = {u"Uncategorized", u"A", u" B", u"  C", u"D"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rows[i].text, labels[i]) << i;
  EXPECT_EQ(rows[0].data, kCategoryUncategorized);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(FillCategoryCombo(combo_, kCategoryChoicesUncategorizedFirst, -1, 12345), kCategoryUncategorized);
}

// Menu items of a card's choices (mode 6): the card's categories checked,
// the others not, no item for the two headers, ids by place in the list.
TEST_F(FlashFillersTest, CategoryMenuItemsOfACard) {
  struct Case {
    int32_t card;
    std::vector<std::pair<UINT, bool>> items;  // id, checked
    int32_t listLength;
  };
  const Case cases[] = {
      // -4, A, D, -5, B, C
      {cards_.nihao, {{kFirstItem + 1, true}, {kFirstItem + 2, true}, {kFirstItem + 4, false}, {kFirstItem + 5, false}},
       6},
      // -5, A, B, C, D
      {cards_.apple,
       {{kFirstItem + 1, false}, {kFirstItem + 2, false}, {kFirstItem + 3, false}, {kFirstItem + 4, false}},
       5},
  };
  for (const Case& c : cases) {
    HMENU menu = CreatePopupMenu();
    int32_t count = 0;
    int32_t* list = nullptr;
    EXPECT_EQ(AppendCategoryMenuItems(main_, menu, kCategoryChoicesOfCard, c.card, &count, &list),
              static_cast<int>(c.items.size()));
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), c.items[i].first) << c.card << " " << i;
      const UINT state = GetMenuState(menu, c.items[i].first, MF_BYCOMMAND);
      EXPECT_EQ((state & MF_CHECKED) != 0, c.items[i].second) << c.card << " " << i;
    }
    EXPECT_EQ(count, c.listLength);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], c.card == cards_.apple ? kCategoryAvailableHeader : kCategoryCurrentHeader);
    LocalFree(list);
    // Without the list asked for it is freed (ASan).
    EXPECT_EQ(AppendCategoryMenuItems(main_, menu, kCategoryChoicesOfCard, c.card, nullptr, nullptr),
              static_cast<int>(c.items.size()));
    DestroyMenu(menu);
  }
}

// The main window's "Add To Flashcards" held: "Uncategorized" and the
// categories, preference 83's checked; "B" files the entry shown in B.
TEST_F(FlashFillersTest, HoldingAddToFlashcardsListsTheCategories) {
  SetPref(kPrefDefaultCategory, cat_.d);
  Type(u"nihao");
  Advance(static_cast<DWORD>(Pref(kPrefSearchDelay)) + 1);
  ASSERT_TRUE(mainfix::Shows(DefinitionText(), u"你好"));
  HWND add = nullptr;
  for (int id = 1004; id <= 1029 && !add; ++id)
    if (IsWindowVisible(GetDlgItem(main_, id)) && ToolActionOfButton(id) == 16) add = GetDlgItem(main_, id);
  ASSERT_NE(add, nullptr) << "the tool bar has an add-to-flashcards button";
  ASSERT_EQ(IsCardInCategory(store(), cards_.nihao, cat_.b), 0);
  AutoMenuClearHistory();
  AutoMenuScriptChooseText(u" B");
  ControlNotify hold{};
  Notify(add, kTapholdHoldCode, &hold.header);
  Pump();
  const std::vector<AutoMenuInfo> menus = AutoMenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  const std::vector<std::u16string> labels = {u"Uncategorized", u"A", u" B", u"  C", u"D"};
  ASSERT_EQ(menus[0].items.size(), labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(menus[0].items[i].text, labels[i]) << i;
    EXPECT_EQ(menus[0].items[i].id, kFirstItem + i) << i;
    EXPECT_EQ((menus[0].items[i].flags & MF_CHECKED) != 0, i == 4) << i;
  }
  EXPECT_EQ(IsCardInCategory(store(), cards_.nihao, cat_.b), 1) << "the entry's card filed in B";
}

// At most maxValues items, each with its category; the test field's hook.
TEST_F(FlashFillersTest, TheSeamsBounds) {
  HMENU menu = CreatePopupMenu();
  int32_t values[3] = {};
  EXPECT_EQ(AppSeams.appendCategoryMenuItems(main_, menu, 500, -1, values, 3), 3);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(GetMenuItemID(menu, 0), 500u);
  EXPECT_EQ(values[0], kCategoryUncategorized);
  EXPECT_EQ(values[1], cat_.a);
  EXPECT_EQ(values[2], cat_.b);
  DestroyMenu(menu);
  ASSERT_NE(AppSeams.testFieldSheetsAllowed, nullptr);
  EXPECT_TRUE(AppSeams.testFieldSheetsAllowed()) << "no session";
}

}  // namespace
