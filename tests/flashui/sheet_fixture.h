// The flashcard settings sheets under test: a sheet run over the main
// window with a script on it once it is up (then OK closes it), its pages,
// their controls read and worked as the user would, and the profile's
// settings read back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_automation.h"
#include "platform/propsheet.h"
#include "tests/flashui/flash_window_fixture.h"

namespace flashfix {

class SheetTest : public FlashWindowTest {
 protected:
  void TearDown() override {
    if (hook_) AutoUnhookDialog(hook_);
    hook_ = 0;
    FlashWindowTest::TearDown();
  }
  // Runs `open` with `body` on the sheet once it is up; then OK closes it
  // (when it is still open).
  void WithSheet(std::function<void()> open, std::function<void(HWND sheet)> body) {
    if (hook_) AutoUnhookDialog(hook_);
    hook_ = AutoHookDialog(-3, [body](HWND sheet) {
      body(sheet);
      if (IsWindow(sheet)) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    open();
    Pump();
  }
  static HWND Page(HWND sheet, int index) {
    AutoSetPropertySheetPage(sheet, index);
    HWND page = AutoGetPropertySheetPage(sheet, index);
    EXPECT_NE(page, nullptr);
    return page;
  }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
  static std::vector<std::u16string> Texts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    HWND combo = GetDlgItem(dialog, id);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[96] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(reinterpret_cast<const char16_t*>(text));
    }
    return texts;
  }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[96] = {};
    GetDlgItemTextW(dialog, id, text, 96);
    return reinterpret_cast<const char16_t*>(text);
  }
  // Chooses the combo's item with `data` as the user would: the selection
  // changes and the dialog hears of it.
  static void Choose(HWND dialog, int id, int32_t data) { flashfix::Choose(dialog, id, data, CBN_SELCHANGE); }
  static void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  int32_t Value(uint32_t id) {
    ProfileSettingValue v{};
    GetProfileSetting(store(), id, &v);
    if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    return v.value;
  }
  std::u16string TextValue(uint32_t id) {
    ProfileSettingValue v{};
    const bool present = GetProfileSetting(store(), id, &v) == 0;
    std::u16string text = present && v.text ? reinterpret_cast<const char16_t*>(v.text) : u"(absent)";
    if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    return text;
  }
  int hook_ = 0;
};

}  // namespace flashfix
