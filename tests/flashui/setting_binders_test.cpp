// The controls bound to profile settings, over the fixture's current
// profile: what each control shows for a setting and what it writes back.
#include <string>

#include "flashui/setting_binders.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

enum : int { kCheckId = 4301, kEditId = 4302, kComboId = 4303 };

class SettingBindersTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    Make(u"BUTTON", BS_AUTOCHECKBOX, kCheckId);
    Make(u"EDIT", ES_AUTOHSCROLL, kEditId);
    Make(u"COMBOBOX", CBS_DROPDOWNLIST, kComboId);
  }
  void Make(const char16_t* cls, DWORD style, int id) {
    HWND w = CreateWindowExW(0, reinterpret_cast<const WCHAR*>(cls), u"", WS_CHILD | style, 0, 0, 120, 80, main_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    ASSERT_NE(w, nullptr);
  }
  int32_t Value(uint32_t id) {
    ProfileSettingValue v{};
    EXPECT_EQ(GetProfileSetting(store(), id, &v), 0);
    if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    return v.value;
  }
  void SetEdit(const std::u16string& text) {
    SendDlgItemMessageW(main_, kEditId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::u16string EditText() {
    WCHAR text[32] = {};
    SendDlgItemMessageW(main_, kEditId, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
    return reinterpret_cast<const char16_t*>(text);
  }
  LRESULT Checked() { return SendDlgItemMessageW(main_, kCheckId, BM_GETCHECK, 0, 0); }
};

TEST_F(SettingBindersTest, CheckBoxesShowAndStoreTheSettingOrItsInverse) {
  struct Case {
    int32_t value;
    bool invert;
    LRESULT shown;
  } const loads[] = {{0, false, BST_UNCHECKED}, {3, false, BST_CHECKED}, {0, true, BST_CHECKED}, {1, true, BST_UNCHECKED}};
  for (const Case& c : loads) {
    Set(kProShowstats, c.value);
    LoadCheckFromSetting(main_, kCheckId, kProShowstats, c.invert);
    EXPECT_EQ(Checked(), c.shown) << c.value << " invert " << c.invert;
  }
  struct Save {
    LRESULT check;
    bool invert;
    int32_t stored;
  } const saves[] = {{BST_CHECKED, false, 1}, {BST_UNCHECKED, false, 0}, {BST_CHECKED, true, 0},
                     {BST_UNCHECKED, true, 1}};
  for (const Save& s : saves) {
    Set(kProShowstats, 7);
    SendDlgItemMessageW(main_, kCheckId, BM_SETCHECK, static_cast<WPARAM>(s.check), 0);
    EXPECT_EQ(SaveCheckToSetting(main_, kCheckId, kProShowstats, s.invert), 0);
    EXPECT_EQ(Value(kProShowstats), s.stored) << s.check << " invert " << s.invert;
  }
}

TEST_F(SettingBindersTest, NumberEditsReadTheFirstNineteenCharactersAsADecimal) {
  struct Case {
    std::u16string text;
    int32_t stored;
  } const cases[] = {
      {u"abc", 0}, {u"", 0}, {u"-5", -5}, {u"250", 250},
      // 22 characters: the cut leaves 19 zeros, so the 123 is never read.
      {u"0000000000000000000123", 0},
      {u"0000000000000000123", 123},
  };
  for (const Case& c : cases) {
    Set(kProLimitscorestart, 77);
    SetEdit(c.text);
    SaveEditToSetting(main_, kEditId, kProLimitscorestart);
    EXPECT_EQ(Value(kProLimitscorestart), c.stored) << std::string(c.text.begin(), c.text.end());
  }
  Set(kProLimitscorestart, 0);
  SetEdit(u"x");
  LoadEditFromSetting(main_, kEditId, kProLimitscorestart);
  EXPECT_EQ(EditText(), u"0") << "0 shows as a number, not as an empty box";
  Set(kProLimitscorestart, -1200);
  LoadEditFromSetting(main_, kEditId, kProLimitscorestart);
  EXPECT_EQ(EditText(), u"-1200");
}

TEST_F(SettingBindersTest, CombosStoreTheSelectedItemsDataAndNothingWithoutASelection) {
  HWND combo = GetDlgItem(main_, kComboId);
  for (int32_t data : {5, 20, -1}) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  }
  Set(kProCardcount, 10);
  EXPECT_EQ(SaveComboToSetting(main_, kComboId, kProCardcount), 0);
  EXPECT_EQ(Value(kProCardcount), 10) << "no selection leaves the setting";
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(SaveComboToSetting(main_, kComboId, kProCardcount), -1);
  EXPECT_EQ(Value(kProCardcount), -1);
}

TEST_F(SettingBindersTest, ASettingThatCannotBeReadLoadsAsZero) {
  SetEdit(u"9");
  LoadEditFromSetting(main_, kEditId, 171);
  EXPECT_EQ(EditText(), u"0");
  SendDlgItemMessageW(main_, kCheckId, BM_SETCHECK, BST_CHECKED, 0);
  LoadCheckFromSetting(main_, kCheckId, 171, false);
  EXPECT_EQ(Checked(), BST_UNCHECKED);
  LoadCheckFromSetting(main_, kCheckId, 171, true);
  EXPECT_EQ(Checked(), BST_CHECKED);
}

}  // namespace
