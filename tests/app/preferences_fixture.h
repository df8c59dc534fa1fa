// Preferences over the headless main window: the panel opened through the
// shell's table (action 33), its controls worked as a user would (a check
// box clicked, a combo's choice with the notification the combo sends),
// closed with OK (the Done button's command), and the sub-panels found by
// their template. The "GO TO PANEL" hint is marked shown unless a test
// clears it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_actions.h"
#include "app/preference_tables.h"
#include "app/preferences_panel.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "resources/preference_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "toolkit/ui_system.h"

namespace prefsfix {

class PreferencesTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    AppSeams.openPreferences = OpenPreferences;
    SetPref(kPrefHintsShown, 4);
  }
  void TearDown() override {
    CaptureAllKeys(false);
    mainfix::MainWindowTest::TearDown();
  }

  // Action 33 on panel `panel` (stored as the last one first); the panel.
  HWND Open(int32_t panel) {
    SetPref(kPrefLastPanel, panel);
    ExecuteAction(kActionPreferences, -1);
    Pump();
    return PreferencesPanelWindow();
  }
  // The Done button's command.
  void Ok(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
  }
  static void Press(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Pump();
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  // The combo's item with that text chosen, and told as the combo tells a
  // user's choice; false when no item has the text.
  static bool Choose(HWND dialog, int id, const std::u16string& text) {
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0) return false;
    ChooseIndex(dialog, id, static_cast<int>(at));
    return true;
  }
  static void ChooseIndex(HWND dialog, int id, int index) {
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    Pump();
  }
  static std::u16string Shown(HWND dialog, int id) {
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (at < 0) return u"";
    WCHAR text[128] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::vector<std::u16string> Items(HWND dialog, int id) {
    std::vector<std::u16string> items;
    const auto n = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR text[128] = {};
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
  }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

  // The open windows made from a template, in no order.
  static std::vector<HWND> DialogsOf(int templateId) {
    struct Search {
      int id;
      std::vector<HWND> found;
    } search{templateId, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          if (IsWindowVisible(w) && GetDialogTemplateId(w) == s->id) s->found.push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // How many preference panels are open.
  static int OpenPanels() {
    int n = 0;
    for (const PreferencePanel& p : PreferencePanels()) n += static_cast<int>(DialogsOf(p.dialogId).size());
    return n;
  }
  // The sub-panel a "Setup..." style button opens.
  HWND OpenSubPanel(HWND panel, int button, int templateId) {
    Press(panel, button);
    const std::vector<HWND> found = DialogsOf(templateId);
    return found.size() == 1 ? found[0] : nullptr;
  }
};

}  // namespace prefsfix
