// Organize Flashcards over the fixture's cards (A: 你, 你好; B: 好, 中国;
// C: 中, 中国人; D: 永, 你好, 水; uncategorized: apple, the second 好): the
// panes kept apart, the buttons each pair of categories allows, copying
// and moving single cards (a card the destination holds, moving to the
// uncategorized cards), removing, the order, Copy All, a new card, delete,
// and the layout at 480 x 640.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/card_search.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_rules.h"
#include "flashui/organize_cards.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/dialog_text.h"
#include "platform/shell.h"
#include "platform/heap.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/tree_probe.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_scale.h"

namespace {

using flashfix::FlashWindowTest;
using IdList = std::vector<int32_t>;

constexpr int32_t U = kCategoryUncategorized;

IdList Sorted(IdList ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class OrganizeTest : public FlashWindowTest {
 protected:
  void TearDown() override {
    for (int hook : hooks_) AutoUnhookDialog(hook);
    FlashWindowTest::TearDown();
  }
  // Opens Organize on the two categories (preferences 48 and 49) and runs
  // `script` in it; Done closes it.
  INT_PTR Run(int32_t left, int32_t right, std::function<void(HWND)> script) {
    ::SetPref(engine(), kPrefManageCategory, left);
    ::SetPref(engine(), kPrefOrganizeRightCategory, right);
    const int hook = AutoHookDialog(kOrganizeDialogId, [&](HWND dialog) {
      script(dialog);
      if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const INT_PTR result = OpenOrganizeFlashcards(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  void On(int templateId, std::function<void(HWND)> script) { hooks_.push_back(AutoHookDialog(templateId, script)); }

  // A pen tap on a tool button.
  static void Tap(HWND dialog, int id) {
    RECT r{};
    HWND button = GetDlgItem(dialog, id);
    ASSERT_TRUE(IsWindowVisible(button)) << id << " is shown";
    GetClientRect(button, &r);
    ASSERT_TRUE(AutoTapWindow(button, r.right / 2, r.bottom / 2));
    Advance(1000);  // the next tap is no double tap
  }
  static void Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
  static void Choose(HWND dialog, int combo, int row) {
    SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, row, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_CLOSEUP), reinterpret_cast<LPARAM>(GetDlgItem(dialog, combo)));
  }
  static int32_t ComboCategory(HWND dialog, int combo) {
    const LRESULT row = SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0);
    return static_cast<int32_t>(SendDlgItemMessageW(dialog, combo, CB_GETITEMDATA, row, 0));
  }
  // The cards a pane lists, in order.
  static IdList Cards(int side) {
    IdList ids;
    const ChunkedArray* list = OrganizePanes[side].cards;
    for (int32_t i = 0; list && i < list->count; ++i) ids.push_back(GetChunkedArrayItem(list, i));
    return ids;
  }
  static int32_t Selection(HWND dialog, int list) {
    const auto s = static_cast<uint32_t>(SendDlgItemMessageW(dialog, list, kListGetInfo, 2, 0));
    return s == kListNone ? -1 : static_cast<int32_t>(s);
  }
  static void Select(HWND dialog, int list, int32_t row) { SendDlgItemMessageW(dialog, list, kListSetInfo, 2, row); }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return reinterpret_cast<const char16_t*>(text);
  }
  IdList CardsOf(int32_t category) {
    ChunkedArray* list = ListCategoryCards(store(), category);
    IdList ids;
    for (int32_t i = 0; list && i < list->count; ++i) ids.push_back(GetChunkedArrayItem(list, i));
    FreeChunkedArray(list);
    return ids;
  }
  IdList CategoriesOf(int32_t card) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    EXPECT_EQ(GetCardCategoryIds(store(), card, &ids, &count), 0);
    IdList out(ids, ids + count);
    if (ids) LocalFree(ids);
    return Sorted(out);
  }

  std::vector<int> hooks_;
};

// The combos list A, B, C, D, then "Uncategorized".
TEST_F(OrganizeTest, EqualPreferencesMoveTheRightPaneToAnotherRow) {
  struct Case {
    const char* name;
    int32_t flashfix::FixtureCategories::*left;
    int32_t flashfix::FixtureCategories::*right;  // null: -3
    int32_t flashfix::FixtureCategories::*shown;  // the right pane's category
  } const cases[] = {
      {"both on row 0", &flashfix::FixtureCategories::a, &flashfix::FixtureCategories::a,
       &flashfix::FixtureCategories::b},
      {"both on row 3", &flashfix::FixtureCategories::d, &flashfix::FixtureCategories::d,
       &flashfix::FixtureCategories::a},
      {"apart", &flashfix::FixtureCategories::b, &flashfix::FixtureCategories::d, &flashfix::FixtureCategories::d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t rightCombo = 0, rightPane = 0, leftPane = 0;
    std::u16string rightCount;
    Run(cat_.*c.left, cat_.*c.right, [&](HWND dialog) {
      rightCombo = ComboCategory(dialog, kOrganizeRightCombo);
      rightPane = OrganizePanes[kOrganizeRight].category;
      leftPane = OrganizePanes[kOrganizeLeft].category;
      rightCount = Text(dialog, kOrganizeRightCount);
    });
    EXPECT_EQ(leftPane, cat_.*c.left);
    EXPECT_EQ(rightCombo, cat_.*c.shown);
    EXPECT_EQ(rightPane, cat_.*c.shown);
    const std::string n = std::to_string(CardsOf(cat_.*c.shown).size());
    EXPECT_EQ(rightCount, std::u16string(n.begin(), n.end()));
    EXPECT_EQ(GetPref(engine(), kPrefOrganizeRightCategory), cat_.*c.shown) << "kept when Organize closes";
  }
  // Neither preference a category: both combos start on A, the right moves on.
  int32_t panes[2] = {};
  Run(0, 0, [&](HWND) { panes[0] = OrganizePanes[0].category, panes[1] = OrganizePanes[1].category; });
  EXPECT_EQ(panes[0], cat_.a);
  EXPECT_EQ(panes[1], cat_.b);
}

TEST_F(OrganizeTest, ButtonsFollowTheChosenCategoriesAndThePanesStayApart) {
  struct Case {
    int leftRow, rightRow;
    bool copy, move, leftOnly;
  } const cases[] = {
      {0, 3, true, true, true},    // A | D
      {0, 4, false, true, true},   // A | Uncategorized
      {4, 0, false, true, false},  // Uncategorized | A
  };
  Run(cat_.a, cat_.b, [&](HWND dialog) {
    for (const Case& c : cases) {
      Choose(dialog, kOrganizeLeftCombo, c.leftRow);
      Choose(dialog, kOrganizeRightCombo, c.rightRow);
      SCOPED_TRACE(std::to_string(c.leftRow) + " | " + std::to_string(c.rightRow));
      for (int id : {kOrganizeCopyToLeft, kOrganizeCopyToRight}) EXPECT_EQ(Shown(dialog, id), c.copy);
      for (int id : {kOrganizeMoveToLeft, kOrganizeMoveToRight}) EXPECT_EQ(Shown(dialog, id), c.move);
      for (int id : {kOrganizeUp, kOrganizeDown, kOrganizeCopyAll, kOrganizeRemoveCard})
        EXPECT_EQ(Shown(dialog, id), c.leftOnly);
      EXPECT_TRUE(Shown(dialog, kOrganizeNewCard) && Shown(dialog, kOrganizeDeleteCard));
    }
    // The right pane chooses A, which the left shows: the left moves on to
    // its row 1 (the right combo was on row 0).
    Choose(dialog, kOrganizeLeftCombo, 0);
    Choose(dialog, kOrganizeRightCombo, 0);
    EXPECT_EQ(OrganizePanes[kOrganizeRight].category, cat_.a);
    EXPECT_EQ(OrganizePanes[kOrganizeLeft].category, cat_.b);
    EXPECT_EQ(ComboCategory(dialog, kOrganizeLeftCombo), cat_.b);
    EXPECT_EQ(Cards(kOrganizeLeft), (IdList{cards_.hao, cards_.zhongguo}));
  });
}

TEST_F(OrganizeTest, CopyAndMoveSingleCards) {
  AutoExpectMessageBox(
      u"Sorry, the card could not be copied / moved because it's already been added to the destination category.",
      u"Can't Copy", IDOK);
  IdList left, right;
  int32_t leftSelection = -2, rightSelection = -2;
  Run(cat_.a, cat_.d, [&](HWND dialog) {
    EXPECT_EQ(Cards(kOrganizeRight), (IdList{cards_.yong, cards_.nihao, cards_.shui}));
    // 你好 is in A already.
    Select(dialog, kOrganizeRightList, 1);
    Tap(dialog, kOrganizeCopyToLeft);
    EXPECT_EQ(Cards(kOrganizeLeft), (IdList{cards_.ni, cards_.nihao}));
    // 永 copied into A: the right selection steps on, the left shows it last.
    Select(dialog, kOrganizeRightList, 0);
    Tap(dialog, kOrganizeCopyToLeft);
    EXPECT_EQ(Selection(dialog, kOrganizeRightList), 1);
    EXPECT_EQ(Cards(kOrganizeLeft), (IdList{cards_.ni, cards_.nihao, cards_.yong}));
    EXPECT_EQ(Selection(dialog, kOrganizeLeftList), 2);
    EXPECT_EQ(Text(dialog, kOrganizeLeftCount), u"3");
    // 你 moved from A to D.
    Select(dialog, kOrganizeLeftList, 0);
    Tap(dialog, kOrganizeMoveToRight);
    left = Cards(kOrganizeLeft);
    right = Cards(kOrganizeRight);
    leftSelection = Selection(dialog, kOrganizeLeftList);
    rightSelection = Selection(dialog, kOrganizeRightList);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(left, (IdList{cards_.nihao, cards_.yong}));
  EXPECT_EQ(right, (IdList{cards_.yong, cards_.nihao, cards_.shui, cards_.ni}));
  EXPECT_EQ(leftSelection, 0) << "the same place";
  EXPECT_EQ(rightSelection, 3) << "the moved card";
  EXPECT_EQ(CategoriesOf(cards_.ni), IdList{cat_.d});
  EXPECT_EQ(CategoriesOf(cards_.yong), Sorted({cat_.a, cat_.d}));
}

// A store that takes no change: a copy says it failed without blaming the
// destination, Remove Card keeps the card listed; a move whose removal from
// the source fails after the copy says so, and both panes show the card,
// as the store has it in both categories.
TEST_F(OrganizeTest, RefusedChangesAreSaidAndThePanesShowTheStore) {
  AutoExpectMessageBox(u"Sorry, the card could not be copied / moved.", u"Can't Copy", IDOK);
  AutoExpectMessageBox(u"Sorry, the card could not be removed from this category.", u"Can't Remove", IDOK);
  AutoExpectMessageBox(u"Sorry, the card was copied but could not be removed from its category.", u"Can't Move",
                       IDOK);
  IdList left, right;
  Run(cat_.a, cat_.d, [&](HWND dialog) {
    {
      flashfix::RefusedWrites refused(store());
      // 你 (A only) copied to D.
      Select(dialog, kOrganizeLeftList, 0);
      Tap(dialog, kOrganizeCopyToRight);
      EXPECT_EQ(Cards(kOrganizeRight), (IdList{cards_.yong, cards_.nihao, cards_.shui}));
      // 你 taken out of A.
      Select(dialog, kOrganizeLeftList, 0);
      Tap(dialog, kOrganizeRemoveCard);
      EXPECT_EQ(Cards(kOrganizeLeft), (IdList{cards_.ni, cards_.nihao}));
    }
    flashfix::RefusedDeletes refused(store(), "sorvi_flash_categoryassigns");
    // 你 moved from A to D: filed in D, still in A.
    Select(dialog, kOrganizeLeftList, 0);
    Tap(dialog, kOrganizeMoveToRight);
    left = Cards(kOrganizeLeft);
    right = Cards(kOrganizeRight);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(left, (IdList{cards_.ni, cards_.nihao}));
  EXPECT_EQ(right, (IdList{cards_.yong, cards_.nihao, cards_.shui, cards_.ni}));
  EXPECT_EQ(CategoriesOf(cards_.ni), Sorted({cat_.a, cat_.d}));
}

TEST_F(OrganizeTest, TheUncategorizedPaneTakesCardsThatLoseEveryCategory) {
  IdList right, afterRemove;
  Run(cat_.a, U, [&](HWND dialog) {
    EXPECT_EQ(Sorted(Cards(kOrganizeRight)), Sorted({cards_.apple, cards_.haoAgain}));
    EXPECT_FALSE(Shown(dialog, kOrganizeCopyToRight)) << "nothing is copied into no category";
    // 你好 (A and D) moved there: it loses both.
    Select(dialog, kOrganizeLeftList, 1);
    Tap(dialog, kOrganizeMoveToRight);
    right = Cards(kOrganizeRight);
    // 你 (A only) taken out of A: it is uncategorized now, and shown so.
    Select(dialog, kOrganizeLeftList, 0);
    Tap(dialog, kOrganizeRemoveCard);
    afterRemove = Cards(kOrganizeRight);
    EXPECT_EQ(Selection(dialog, kOrganizeRightList), static_cast<int32_t>(afterRemove.size()) - 1);
    EXPECT_TRUE(Cards(kOrganizeLeft).empty());
  });
  EXPECT_EQ(right.back(), cards_.nihao);
  EXPECT_TRUE(CategoriesOf(cards_.nihao).empty());
  EXPECT_EQ(afterRemove.back(), cards_.ni);
  EXPECT_TRUE(CategoriesOf(cards_.ni).empty());
  // Removing from A while the right pane shows D adds nothing there.
  const int32_t zhong = cards_.zhong;
  ASSERT_EQ(AddCardsToCategory(store(), &zhong, 1, 1, cat_.a), 0);
  Run(cat_.a, cat_.d, [&](HWND dialog) {
    Select(dialog, kOrganizeLeftList, 0);
    Tap(dialog, kOrganizeRemoveCard);
    EXPECT_EQ(Cards(kOrganizeRight), (IdList{cards_.yong, cards_.shui}));
  });
  EXPECT_EQ(CategoriesOf(cards_.zhong), IdList{cat_.c});
}

TEST_F(OrganizeTest, UpAndDownKeepTheirOrderAfterReopening) {
  const int32_t more = cards_.shui;
  ASSERT_EQ(AddCardsToCategory(store(), &more, 1, 1, cat_.a), 0);  // A: 你, 你好, 水
  struct Step {
    int button;
    int32_t selected;  // before
    IdList order;
    int32_t after;  // the selection
  } const steps[] = {
      {kOrganizeUp, 1, {cards_.nihao, cards_.ni, cards_.shui}, 0},
      {kOrganizeUp, 0, {cards_.nihao, cards_.ni, cards_.shui}, 0},  // already first
      {kOrganizeDown, 0, {cards_.ni, cards_.nihao, cards_.shui}, 1},
      {kOrganizeDown, 1, {cards_.ni, cards_.shui, cards_.nihao}, 2},
      {kOrganizeDown, 2, {cards_.ni, cards_.shui, cards_.nihao}, 2},  // already last
  };
  Run(cat_.a, cat_.d, [&](HWND dialog) {
    for (const Step& s : steps) {
      Select(dialog, kOrganizeLeftList, s.selected);
      Tap(dialog, s.button);
      EXPECT_EQ(Cards(kOrganizeLeft), s.order);
      EXPECT_EQ(Selection(dialog, kOrganizeLeftList), s.after);
    }
  });
  IdList reopened;
  Run(cat_.a, cat_.d, [&](HWND) { reopened = Cards(kOrganizeLeft); });
  EXPECT_EQ(reopened, (IdList{cards_.ni, cards_.shui, cards_.nihao}));
}

// A store that takes no change: Up and Down say so, and the pane keeps
// the order and the selection the store still has.
TEST_F(OrganizeTest, RefusedUpAndDownAreSaid) {
  const IdList order{cards_.ni, cards_.nihao};
  const struct {
    int button;
    int32_t selected;
  } cases[] = {{kOrganizeUp, 1}, {kOrganizeDown, 0}};
  for (const auto& c : cases) {
    AutoExpectMessageBox(u"Sorry, the card could not be moved up / down.", u"Can't Move", IDOK);
    Run(cat_.a, cat_.d, [&](HWND dialog) {
      flashfix::RefusedWrites refused(store());
      Select(dialog, kOrganizeLeftList, c.selected);
      Tap(dialog, c.button);
      EXPECT_EQ(Cards(kOrganizeLeft), order) << c.button;
      EXPECT_EQ(Selection(dialog, kOrganizeLeftList), c.selected) << c.button;
    });
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.button;
    EXPECT_EQ(CardsOf(cat_.a), order) << c.button;
  }
}

TEST_F(OrganizeTest, CopyAllFilesExactlyTheRightPanesCards) {
  const int32_t empty = Category(u"E", kCategoryRoot);
  AutoExpectMessageBox(u"Are you sure you want to copy all cards from the right category to the left category?",
                       u"Copy Cards?", IDNO);
  AutoExpectMessageBox(u"Are you sure you want to copy all cards from the right category to the left category?",
                       u"Copy Cards?", IDYES);
  IdList afterNo, afterYes;
  int32_t selection = -2;
  Run(empty, cat_.d, [&](HWND dialog) {
    Press(dialog, kOrganizeCopyAll);
    afterNo = Cards(kOrganizeLeft);
    Press(dialog, kOrganizeCopyAll);
    afterYes = Cards(kOrganizeLeft);
    selection = Selection(dialog, kOrganizeLeftList);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_TRUE(afterNo.empty());
  EXPECT_EQ(Sorted(afterYes), Sorted({cards_.yong, cards_.nihao, cards_.shui})) << "the cards, not their assignments";
  EXPECT_EQ(Sorted(CardsOf(empty)), Sorted({cards_.yong, cards_.nihao, cards_.shui}));
  EXPECT_EQ(selection, 2);
  // From the uncategorized cards: they are filed, so that pane empties.
  AutoExpectMessageBox(u"Are you sure you want to copy all cards from the right category to the left category?",
                       u"Copy Cards?", IDYES);
  IdList uncategorized{1};
  Run(empty, U, [&](HWND dialog) {
    Press(dialog, kOrganizeCopyAll);
    uncategorized = Cards(kOrganizeRight);
  });
  EXPECT_TRUE(uncategorized.empty());
  EXPECT_EQ(CardsOf(empty).size(), 5u);
}

// Copy All on a store that refuses writes: said, and the left pane shows
// the category as the store has it.
TEST_F(OrganizeTest, CopyAllOnAStoreThatRefusesWritesIsSaid) {
  const int32_t empty = Category(u"E", kCategoryRoot);
  AutoExpectMessageBox(u"Are you sure you want to copy all cards from the right category to the left category?",
                       u"Copy Cards?", IDYES);
  AutoExpectMessageBox(u"Sorry, not every card could be copied.", u"Can't Copy", IDOK);
  IdList left{1};
  Run(empty, cat_.d, [&](HWND dialog) {
    flashfix::RefusedWrites refused(store());
    Press(dialog, kOrganizeCopyAll);
    left = Cards(kOrganizeLeft);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(CardsOf(empty).empty());
}

TEST_F(OrganizeTest, NewCardTakesTheLeftCategoryAndItsInformationOpensOverOrganize) {
  HWND organize = nullptr, infoOwner = nullptr;
  On(kEditCardDialogId, [](HWND edit) {
    SetDlgItemTextW(edit, kEditSimp, u"狗");
    SetDlgItemTextW(edit, kEditPron, u"gou3");
    SetDlgItemTextW(edit, kEditChineseDefn, u"dog");
    SendMessageW(edit, WM_COMMAND, MAKEWPARAM(kEditDone, BN_CLICKED), 0);
  });
  int32_t shownCard = -1;
  On(-3, [&](HWND sheet) {
    infoOwner = GetWindow(sheet, GW_OWNER);
    shownCard = CardInfoCardId;
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  IdList left;
  int32_t selection = -2;
  Run(cat_.d, cat_.a, [&](HWND dialog) {
    organize = dialog;
    Tap(dialog, kOrganizeNewCard);
    left = Cards(kOrganizeLeft);
    selection = Selection(dialog, kOrganizeLeftList);
  });
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left.back(), shownCard);
  EXPECT_EQ(selection, 3);
  EXPECT_EQ(infoOwner, organize);
  EXPECT_EQ(CategoriesOf(shownCard), IdList{cat_.d});
}

// Card Info on a left card, its categories changed with Edit Cats: each
// pane follows where the card is filed now. The steps run in turn.
TEST_F(OrganizeTest, CategoriesEditedInCardInfoReachBothPanes) {
  struct Step {
    const char* name;
    int32_t leftRow, rightRow;  // selected before
    IdList boxes;               // tapped in the picker
    IdList left, right;
    int32_t rightSelection;
  } const steps[] = {
      // 你 from A to D: it leaves the left pane and joins the right one,
      // selected.
      {"A for D", 0, 1, {cat_.a, cat_.d}, {cards_.nihao}, {cards_.yong, cards_.nihao, cards_.shui, cards_.ni}, 3},
      // 你好 into B as well: the left keeps it, the right keeps its
      // selection.
      {"B besides A", 0, 0, {cat_.b}, {cards_.nihao}, {cards_.yong, cards_.nihao, cards_.shui, cards_.ni}, 0},
  };
  ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    On(kCategoryPickerDialogId, [&](HWND dialog) {
      HWND tree = GetDlgItem(dialog, 3251);
      for (int32_t id : s.boxes) EXPECT_TRUE(treeprobe::TapBox(tree, id));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    On(-3, [](HWND sheet) {
      HWND page = AutoGetPropertySheetPage(sheet, 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(kCardEditCategories, BN_CLICKED), 0);
      PostMessageW(sheet, WM_COMMAND, IDOK, 0);
    });
    IdList left, right;
    int32_t rightSelection = -2;
    Run(cat_.a, cat_.d, [&](HWND dialog) {
      Select(dialog, kOrganizeRightList, s.rightRow);
      Select(dialog, kOrganizeLeftList, s.leftRow);
      Tap(dialog, kOrganizeCardInfo);
      left = Cards(kOrganizeLeft);
      right = Cards(kOrganizeRight);
      rightSelection = Selection(dialog, kOrganizeRightList);
    });
    for (int hook : hooks_) AutoUnhookDialog(hook);
    hooks_.clear();
    EXPECT_EQ(left, s.left);
    EXPECT_EQ(right, s.right);
    EXPECT_EQ(rightSelection, s.rightSelection);
  }
  EXPECT_EQ(CategoriesOf(cards_.nihao), Sorted({cat_.a, cat_.b, cat_.d}));
}

TEST_F(OrganizeTest, DeleteAsksUnderPreference206AndLeavesBothPanes) {
  const char16_t kQuestion[] =
      u"Are you sure you want to permanently delete this card? This will remove it from all categories, not just "
      u"this one - tap on the \"Remove Card\" button (just to the right of the delete button) to remove it only from "
      u"this category.";
  struct Case {
    int32_t ask;
    int answer;
    bool deleted;
  } const cases[] = {{1, IDNO, false}, {1, IDYES, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask * 10 + c.answer);
    const int32_t card = Custom(4096, u"猫", u"mao1", u"cat", {cat_.a, cat_.d});
    ::SetPref(engine(), kPrefAskBeforeCardDelete, c.ask);
    if (c.ask) AutoExpectMessageBox(kQuestion, u"Delete Card?", c.answer);
    IdList left, right;
    Run(cat_.a, cat_.d, [&](HWND dialog) {
      Select(dialog, kOrganizeLeftList, static_cast<int32_t>(Cards(kOrganizeLeft).size()) - 1);
      Tap(dialog, kOrganizeDeleteCard);
      left = Cards(kOrganizeLeft);
      right = Cards(kOrganizeRight);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(CardExists(card), !c.deleted);
    EXPECT_EQ(std::count(left.begin(), left.end(), card), c.deleted ? 0 : 1);
    EXPECT_EQ(std::count(right.begin(), right.end(), card), c.deleted ? 0 : 1);
    if (!c.deleted) DeleteCard(store(), card);
  }
}

TEST_F(OrganizeTest, PanesFollowTheLayoutArithmetic) {
  RECT client{}, leftList{}, rightList{};
  const auto inDialog = [](HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
  };
  const int hook = AutoHookDialog(kOrganizeDialogId, [&](HWND dialog) {
    GetClientRect(dialog, &client);
    leftList = inDialog(dialog, kOrganizeLeftList);
    rightList = inDialog(dialog, kOrganizeRightList);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  OpenOrganizeFlashcards(main_);
  AutoUnhookDialog(hook);
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 480) << "the fixture's screen";
  ASSERT_EQ(client.right, 480) << "full screen";
  // 192 dpi: every 96-dpi length doubles; free = 480 - 6 - 48 - 102 = 324 - 6.
  const int free = client.right - ScaleByDpi(6) - ScaleByDpi(24) - ScaleByDpi(51);
  EXPECT_EQ(ScaleByDpi(10), 20);
  EXPECT_EQ(leftList.left, ScaleByDpi(3));
  EXPECT_EQ(leftList.right - leftList.left, ScaleByDpi(24) + (free + 1) / 2);
  EXPECT_EQ(rightList.left, ScaleByDpi(3) + ScaleByDpi(24) + (free + 1) / 2 + ScaleByDpi(51));
  EXPECT_EQ(rightList.right - rightList.left, free / 2);
  EXPECT_EQ(leftList.top, ScaleByDpi(25));
  EXPECT_EQ(leftList.bottom - leftList.top, client.bottom - ScaleByDpi(54));
}

// Fault: in portrait the right pane's count was cut to its first digits
// ("15" for 150, "34" for 341): its label had a fixed width beside "Copy
// All". Each pane's count shows whole, on a portrait and a landscape
// screen, as the panes change.
TEST_F(OrganizeTest, EachPanesCountShowsWhole) {
  const int32_t big = Category(u"Big", kCategoryRoot);
  const int32_t bigger = Category(u"Bigger", kCategoryRoot);
  // 150 and 341 cards, written straight into the file.
  const std::string insert =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 491) "
      "INSERT INTO sorvi_flash_cards (lang, hw, pron, defn, wordlength, created) "
      "SELECT 4096, 'w' || i, 'yi1', 'a card', 1, 0 FROM n";
  ASSERT_EQ(sqlite3_exec(store()->database->conn, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(store()->database->conn,
                         ("INSERT INTO sorvi_flash_categoryassigns (card, cat) SELECT id, CASE WHEN CAST(substr(hw, 2) "
                          "AS INTEGER) <= 150 THEN " +
                          std::to_string(big) + " ELSE " + std::to_string(bigger) +
                          " END FROM sorvi_flash_cards WHERE hw LIKE 'w%'")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const auto whole = [](HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    const std::u16string text = Text(dialog, id);
    return r.right - r.left >= DialogTextWidth(reinterpret_cast<const WCHAR*>(text.c_str()), -1);
  };
  for (const auto& [width, height] : {std::pair{480, 640}, std::pair{640, 480}}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(ResizeScreen(width, height));
    Pump();
    Run(big, bigger, [&](HWND dialog) {
      SendMessageW(dialog, WM_SIZE, 0, 0);
      EXPECT_EQ(Text(dialog, kOrganizeLeftCount), u"150");
      EXPECT_EQ(Text(dialog, kOrganizeRightCount), u"341");
      EXPECT_TRUE(whole(dialog, kOrganizeLeftCount));
      EXPECT_TRUE(whole(dialog, kOrganizeRightCount));
      // The panes changed: 150 on the right, and a count of one digit.
      Choose(dialog, kOrganizeRightCombo, 4);  // Big, after A, B, C, D
      ASSERT_EQ(ComboCategory(dialog, kOrganizeRightCombo), big);
      EXPECT_EQ(Text(dialog, kOrganizeRightCount), u"150");
      EXPECT_TRUE(whole(dialog, kOrganizeRightCount));
      RECT copyAll{}, count{};
      GetWindowRect(GetDlgItem(dialog, kOrganizeCopyAll), &copyAll);
      GetWindowRect(GetDlgItem(dialog, kOrganizeRightCount), &count);
      EXPECT_LE(copyAll.right, count.left) << "side by side";
      Choose(dialog, kOrganizeRightCombo, 0);  // A: two cards
      EXPECT_EQ(Text(dialog, kOrganizeRightCount), u"2");
      EXPECT_TRUE(whole(dialog, kOrganizeRightCount));
    });
  }
  ResizeScreen(480, 640);
  Pump();
}

}  // namespace
