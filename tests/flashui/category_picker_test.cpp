// The category picker for each of its openers' options (ids or text, the
// pseudo rows or not, boxes alone or cascading), driven by pen taps on the
// check boxes; and Card Info's "Edit Cats", which files the card in what
// was checked.
#include <functional>
#include <string>
#include <vector>

#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flashui/card_info.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_picker.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/heap.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/tree_probe.h"

namespace {

using flashfix::FlashWindowTest;
using IdList = std::vector<int32_t>;

constexpr int kTree = 3251;

IdList Sorted(IdList ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::u16string IdText(const IdList& ids) {
  std::u16string text;
  for (int32_t id : Sorted(ids)) {
    const std::string n = std::to_string(id);
    text += std::u16string(n.begin(), n.end()) + u",";
  }
  return text;
}

class CategoryPickerTest : public FlashWindowTest {
 protected:
  void TearDown() override {
    FreeSet();
    FlashWindowTest::TearDown();
  }
  void FreeSet() {
    if (request_.set.ids) LocalFree(request_.set.ids);
    if (request_.set.text) LocalFree(request_.set.text);
    request_.set = PickerSet{};
  }
  // Hands the set to the picker in the form the options ask for.
  void GiveSet(const IdList& ids) {
    if (request_.usesText) {
      const std::u16string text = IdText(ids);
      request_.set.text = static_cast<WCHAR*>(LocalAlloc(LPTR, (text.size() + 1) * sizeof(WCHAR)));
      std::copy(text.begin(), text.end(), request_.set.text);
    } else {
      request_.set.ids = static_cast<int32_t*>(LocalAlloc(LPTR, (ids.size() + 1) * sizeof(int32_t)));
      std::copy(ids.begin(), ids.end(), request_.set.ids);
      request_.set.idCount = static_cast<int32_t>(ids.size());
    }
  }
  INT_PTR Run(std::function<void(HWND dialog, HWND tree)> script) {
    const int hook = AutoHookDialog(kCategoryPickerDialogId, [&](HWND dialog) { script(dialog, GetDlgItem(dialog, kTree)); });
    const INT_PTR result = OpenCategoryPicker(main_, &request_);
    AutoUnhookDialog(hook);
    return result;
  }
  PickerRequest request_{};
};

TEST_F(CategoryPickerTest, EachOpenersOptionsCheckTapAndReturnTheSet) {
  struct Opener {
    const char* name;
    uint8_t text, pseudo, independent;
  } const openers[] = {
      {"Card Info: ids, boxes alone", 0, 0, 1},
      {"Tests page: text, pseudo rows, cascading", 1, 1, 0},
      {"export: ids, pseudo rows, cascading", 0, 1, 0},
  };
  const int32_t a = cat_.a, b = cat_.b, c = cat_.c, d = cat_.d;
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.name);
    request_.usesText = o.text;
    request_.showPseudo = o.pseudo;
    request_.independentChecks = o.independent;
    GiveSet({b, c, d});
    IdList start, afterB, allOn, allOff, afterA, listed;
    bool bShown = false, aExpanded = false;
    const INT_PTR result = Run([&](HWND dialog, HWND tree) {
      start = treeprobe::CheckedIds(tree);
      listed = treeprobe::Ids(tree);
      aExpanded = treeprobe::Expanded(tree, a);
      bShown = treeprobe::Expanded(tree, b);
      ASSERT_TRUE(treeprobe::TapBox(tree, b));
      afterB = treeprobe::CheckedIds(tree);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(3252, BN_CLICKED), 0);
      allOn = treeprobe::CheckedIds(tree);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(3253, BN_CLICKED), 0);
      allOff = treeprobe::CheckedIds(tree);
      ASSERT_TRUE(treeprobe::TapBox(tree, a));
      afterA = treeprobe::CheckedIds(tree);
      // No cancel: closing keeps what is checked.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 16);
    EXPECT_EQ(start, Sorted({b, c, d})) << "the given set, without descendants";
    EXPECT_EQ(listed, o.pseudo ? (IdList{a, b, c, d, kCategoryUncategorized}) : (IdList{a, b, c, d}));
    EXPECT_TRUE(aExpanded) << "B is made visible";
    EXPECT_EQ(bShown, o.independent != 0) << "C is made visible only when its parent's box does not cover it";
    EXPECT_EQ(afterB, o.independent ? Sorted({c, d}) : IdList{d}) << "B off";
    EXPECT_EQ(allOn, Sorted(listed));
    EXPECT_EQ(allOff, IdList{});
    const IdList chosen = o.independent ? IdList{a} : Sorted({a, b, c});
    EXPECT_EQ(afterA, chosen) << "A on";
    const PickerSet& set = request_.set;
    if (o.text) {
      ASSERT_NE(set.text, nullptr);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(set.text)), IdText(chosen));
      EXPECT_EQ(set.ids, nullptr);
    } else {
      ASSERT_NE(set.ids, nullptr);
      EXPECT_EQ(IdList(set.ids, set.ids + set.idCount), chosen) << "ascending";
      EXPECT_EQ(set.text, nullptr);
    }
    FreeSet();
  }
}

TEST_F(CategoryPickerTest, NothingCheckedGivesNothingBackAndTheInputIsTaken) {
  for (bool text : {false, true}) {
    request_.usesText = text;
    GiveSet({cat_.d});
    EXPECT_EQ(Run([&](HWND dialog, HWND tree) {
                EXPECT_EQ(request_.set.ids, nullptr) << "the input is taken once the tree shows it";
                EXPECT_EQ(request_.set.text, nullptr);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(3253, BN_CLICKED), 0);
                EXPECT_TRUE(treeprobe::CheckedIds(tree).empty());
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    EXPECT_EQ(request_.set.ids, nullptr);
    EXPECT_EQ(request_.set.idCount, 0);
    EXPECT_EQ(request_.set.text, nullptr);
  }
}

// "Edit Cats" on Card Info: the card's categories checked, each box on its
// own, and the card filed in what is checked when the picker closes.
TEST_F(CategoryPickerTest, EditCatsFilesTheCardInTheCheckedCategories) {
  FillFlashcardSeams(&AppSeams);
  ::SetPref(engine(), kPrefCardInfoStatsPage, 0);
  IdList shown, checked, listed;
  const int pickerHook = AutoHookDialog(kCategoryPickerDialogId, [&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, kTree);
    listed = treeprobe::Ids(tree);
    checked = treeprobe::CheckedIds(tree);
    EXPECT_TRUE(treeprobe::TapBox(tree, cat_.b));
    EXPECT_TRUE(treeprobe::TapBox(tree, cat_.d));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  std::u16string categories;
  const int sheetHook = AutoHookDialog(-3, [&](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kCardEditCategories, BN_CLICKED), 0);
    WCHAR text[256] = {};
    SendDlgItemMessageW(page, kCardCategoriesField, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    categories = reinterpret_cast<const char16_t*>(text);
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  const uint32_t changes = ShowCardInfoForCard(main_, cards_.nihao);
  AutoUnhookDialog(pickerHook);
  AutoUnhookDialog(sheetHook);
  EXPECT_EQ(listed, (IdList{cat_.a, cat_.b, cat_.c, cat_.d})) << "no pseudo rows";
  EXPECT_EQ(checked, Sorted({cat_.a, cat_.d}));
  int32_t* ids = nullptr;
  int32_t count = 0;
  ASSERT_EQ(GetCardCategoryIds(store(), cards_.nihao, &ids, &count), 0);
  EXPECT_EQ(Sorted(IdList(ids, ids + count)), Sorted({cat_.a, cat_.b})) << "B added alone, D taken off";
  LocalFree(ids);
  EXPECT_NE(changes & kCardChangedCategories, 0u);
  EXPECT_NE(categories.find(u"A/B"), std::u16string::npos) << "the page shows the new categories";
  EXPECT_EQ(categories.find(u"D"), std::u16string::npos);
}

}  // namespace
