// The combo fillers on a combo box of the headless main window: the rows an
// option table's mask picks and the one selected, a mask that picks none,
// the dictionaries each flag of FillDictionaryCombo keeps (built-in, user,
// locked, by language) with "None" and "Rebuild", and the language combo.
#include "app/combo_fillers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "engine/user_dict_import.h"
#include "platform/controls.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

constexpr int kComboId = 4000;

struct Item {
  std::u16string text;
  LRESULT data;
  bool operator==(const Item&) const = default;
};

class ComboFillersTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 200, 100, main_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboId)), AppInstance, nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  std::vector<Item> Items() const {
    std::vector<Item> items;
    for (LRESULT i = 0; i < SendMessageW(combo_, CB_GETCOUNT, 0, 0); ++i) {
      WCHAR text[128] = {};
      SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back({text, SendMessageW(combo_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)});
    }
    return items;
  }
  LRESULT Selected() const { return SendMessageW(combo_, CB_GETITEMDATA, SendMessageW(combo_, CB_GETCURSEL, 0, 0), 0); }
  HWND combo_ = nullptr;
};

const OptionTable kSizes[] = {
    {"Small", 10, 1},
    {"Medium", 20, 1 | 2},
    {"Large", 30, 2},
    {"Huge", 40, 4},
};

TEST_F(ComboFillersTest, AnOptionTableFillsTheRowsItsMaskPicks) {
  struct Case {
    const char* what;
    int32_t value;
    uint32_t mask;
    std::vector<Item> items;
    int32_t selected;
  };
  const Case cases[] = {
      {"every row, one chosen", 30, 0, {{u"Small", 10}, {u"Medium", 20}, {u"Large", 30}, {u"Huge", 40}}, 30},
      {"a value no row has: the first", 99, 0, {{u"Small", 10}, {u"Medium", 20}, {u"Large", 30}, {u"Huge", 40}}, 10},
      {"rows sharing a bit", 30, 2, {{u"Medium", 20}, {u"Large", 30}}, 30},
      {"a value whose row the mask leaves out", 10, 2, {{u"Medium", 20}, {u"Large", 30}}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(combo_, SW_HIDE);
    EXPECT_EQ(FillComboFromOptionTable(main_, kComboId, c.value, kSizes, 4, c.mask), c.selected);
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_TRUE(IsWindowVisible(combo_)) << "the filler shows the combo";
  }
  // A mask no row shares: the combo is hidden and empty.
  EXPECT_EQ(FillComboFromOptionTable(main_, kComboId, 10, kSizes, 4, 8), -1);
  EXPECT_TRUE(Items().empty());
  EXPECT_FALSE(IsWindowVisible(combo_));
  // Texts are cut to 80 characters.
  const std::string longName(100, 'x');
  const OptionTable longRow[] = {{longName.c_str(), 1, 0}};
  FillComboFromOptionTable(main_, kComboId, 1, longRow, 1, 0);
  EXPECT_EQ(Items(), (std::vector<Item>{{std::u16string(80, u'x'), 1}}));
}

TEST(OptionTableHasValue, OnlyRowsThatPassTheMaskCount) {
  EXPECT_TRUE(OptionTableHasValue(kSizes, 4, 30, 0));
  EXPECT_TRUE(OptionTableHasValue(kSizes, 4, 30, 2));
  EXPECT_FALSE(OptionTableHasValue(kSizes, 4, 30, 1));
  EXPECT_FALSE(OptionTableHasValue(kSizes, 4, 50, 0));
  EXPECT_FALSE(OptionTableHasValue(kSizes, 3, 40, 0)) << "past the rows given";
}

TEST_F(ComboFillersTest, TheDictionaryComboKeepsWhatItsFlagsAskFor) {
  // Slot 0 is the fixture's built-in "Words"; then user dictionaries.
  const uint16_t mine = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Mine"), 0);
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageEnglish, 65535, u"Eng"), 0);
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Locked"), 0);
  const uint16_t english = mine + 1, locked = mine + 2;
  ASSERT_EQ(SetUserDictEditLock(engine(), locked, 1, nullptr), 0);
  auto name = [&](uint16_t slot) {
    WCHAR text[41] = {};
    GetDictShortName(engine(), slot, text, 41);
    return std::u16string(text);
  };
  const Item words{name(0), 0}, mineItem{name(mine), mine}, eng{name(english), english},
      lockedItem{name(locked), locked};
  struct Case {
    const char* what;
    uint32_t flags;
    uint16_t selected;
    std::vector<Item> items;
    LRESULT chosen;
  };
  const Case cases[] = {
      {"every dictionary", 0, english, {words, mineItem, eng, lockedItem}, english},
      {"Chinese ones", kDictComboChinese, mine, {words, mineItem, lockedItem}, mine},
      {"writable Chinese ones (a new Chinese entry)", 52, mine, {mineItem}, mine},
      {"writable English ones (a new English entry)", 56, 0, {eng}, english},
      {"None first", kDictComboNone | kDictComboEnglish, kNoDictionaryItem, {{u"None", 65535}, eng}, 65535},
      {"Rebuild last", kDictComboRebuild | kDictComboWritable, english, {mineItem, eng, {u"Rebuild", 65535}}, english},
      {"None keeps Rebuild out", kDictComboNone | kDictComboRebuild | kDictComboEnglish, english,
       {{u"None", 65535}, eng}, english},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FillDictionaryCombo(combo_, c.selected, c.flags), static_cast<int>(c.items.size()));
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(Selected(), c.chosen);
  }
  // Nothing kept: hidden with flag 32 only.
  ShowWindow(combo_, SW_SHOW);
  ASSERT_EQ(SetUserDictEditLock(engine(), english, 1, nullptr), 0);
  EXPECT_EQ(FillDictionaryCombo(combo_, 0, kDictComboEnglish | kDictComboWritable), 0);
  EXPECT_TRUE(IsWindowVisible(combo_));
  EXPECT_EQ(FillDictionaryCombo(combo_, 0, kDictComboEnglish | kDictComboWritable | kDictComboHideEmpty), 0);
  EXPECT_FALSE(IsWindowVisible(combo_));
}

TEST_F(ComboFillersTest, TheLanguageComboChoosesChineseOnlyFor4096) {
  for (uint32_t language : {4096u, 0u, 7u}) {
    SCOPED_TRACE(language);
    FillLanguageCombo(combo_, language);
    EXPECT_EQ(Items(), (std::vector<Item>{{u"Chinese", 4096}, {u"English", 0}}));
    EXPECT_EQ(Selected(), language == 4096 ? 4096 : 0);
  }
}

}  // namespace
