// Pictures of Preferences on the device's usual screen (480 x 640 at 192
// dpi) and a small one (240 x 320 at 96 dpi): every panel (the Flashcards
// panel with its upgrade button, Misc with its five colour faces), the
// tool-bar buttons' sub-panel with all fourteen rows and the keys'
// sub-panel during a capture. They are kept in the build folder
// (preferences-shots/) for a person to look at; the test checks that every
// control shown lies inside its dialog without covering another and that
// every label and combo item fits its control.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "flash/store.h"
#include "platform/dialog_text.h"
#include "platform/screen.h"
#include "tests/app/preferences_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

struct Screen {
  const char* name;
  int width, height, dpi;
};

std::u16string ClassOf(HWND w) {
  WCHAR cls[32] = {};
  GetClassNameW(w, cls, 32);
  return cls;
}

// The child's rectangle in its dialog's client area; a combo box by its
// field alone (its window reaches down over the list it drops).
RECT PlaceOf(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  RECT c{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  if (ClassOf(child) == u"COMBOBOX")
    c.bottom = c.top + static_cast<LONG>(SendMessageW(child, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 2;
  return c;
}

int TextWidth(const std::u16string& text) { return DialogTextWidth(text.c_str(), static_cast<int>(text.size())); }

// Lines the text takes when broken between words to `width`.
int LinesAt(HWND dialog, const std::u16string& text, int width) {
  HDC dc = GetDC(dialog);
  RECT r{0, 0, width, 0};
  const int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
  ReleaseDC(dialog, dc);
  return (height + DialogFontLineHeight() - 1) / DialogFontLineHeight();
}

// Every shown control inside the dialog, apart from the others, its text
// (or each of a combo's items) in the room the control gives it.
void ExpectFitsApart(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int pad = ScaleToScreenDpi(3);
  std::vector<std::pair<int, RECT>> seen;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const int id = GetDlgCtrlID(child);
    const std::u16string cls = ClassOf(child);
    const std::u16string text = AutoGetWindowText(child);
    SCOPED_TRACE(::testing::Message() << id << " \"" << Utf8Of(text) << "\"");
    const RECT c = PlaceOf(dialog, child);
    EXPECT_GE(c.left, 0);
    EXPECT_GE(c.top, 0);
    EXPECT_LE(c.right, client.right);
    EXPECT_LE(c.bottom, client.bottom);
    for (const auto& [other, o] : seen)
      EXPECT_TRUE(c.right <= o.left || o.right <= c.left || c.bottom <= o.top || o.bottom <= c.top) << "covers " << other;
    seen.emplace_back(id, c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    if (cls == u"COMBOBOX") {
      const int room = w - h - 7;  // the arrow, the frame and the text's margins
      const auto n = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        WCHAR item[128] = {};
        SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        EXPECT_LE(TextWidth(item), room) << "item \"" << Utf8Of(item) << "\"";
      }
    } else if (cls == u"BUTTON" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
      const int room = w - std::min(DialogFontLineHeight(), h) - pad;
      const int lines = (style & BS_MULTILINE) ? h / DialogFontLineHeight() : 1;
      EXPECT_LE(LinesAt(dialog, text, room), lines);
      if (lines == 1) {
        EXPECT_LE(TextWidth(text), room);
      }
    } else if (cls == u"BUTTON") {
      EXPECT_LE(TextWidth(text), w - 2 * pad);
    } else if (cls == u"STATIC" && !text.empty()) {
      EXPECT_LE(LinesAt(dialog, text, w), std::max(1, h / DialogFontLineHeight()));
    }
  }
}

class PreferencesShotTest : public mainfix::OnEachScreen<prefsfix::PreferencesTest, Screen> {
 protected:
  void Shoot(HWND dialog, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_NE(dialog, nullptr);
    Pump();
    ExpectFitsApart(dialog);
    const std::string path = std::string(SORVI_PREFS_SHOT_DIR) + "/" + name + "-" + GetParam().name + ".png";
    std::filesystem::create_directories(SORVI_PREFS_SHOT_DIR);
    std::filesystem::remove(path);
    EXPECT_TRUE(AutoSaveWindowPng(nullptr, path.c_str()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
};

TEST_P(PreferencesShotTest, EveryPanelFitsTheScreen) {
  FlashcardStore* store = AppContextPointer->flashcardStore;
  ASSERT_NE(store, nullptr);
  store->needsIndexUpgrade = 1;  // the Flashcards panel with its button
  const int32_t colours[] = {0xFF0000, 0x00AA00, 0x0000FF, 0xCC33FF, 0x777777};
  for (int i = 0; i < 5; ++i) SetPref(kPrefToneColor1 + i, colours[i]);
  for (int p = 0; p < kPreferencePanelCount; ++p) {
    HWND panel = Open(p);
    const std::u16string title = PreferencePanels()[static_cast<size_t>(p)].title;
    std::string name = "prefs-" + std::to_string(PreferencePanels()[static_cast<size_t>(p)].dialogId) + "-";
    for (char16_t c : title) name.push_back(c == u' ' ? '-' : static_cast<char>(c));
    Shoot(panel, name);
    Ok(panel);
  }
  store->needsIndexUpgrade = 0;
}

TEST_P(PreferencesShotTest, TheSubPanelsFitTheScreen) {
  SetPref(kPrefFirstRowInUse, 16);
  HWND panel = Open(6);
  HWND tools = OpenSubPanel(panel, 7083, kToolButtonSetupDialog);
  Shoot(tools, "prefs-7140");
  PostMessageW(tools, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Ok(panel);

  const int32_t keys[] = {0xC1, 17, 0x74, 25, 0xC2, 36};
  SetPrefArray(engine(), kPrefArrayActionKeys, keys, 6);
  panel = Open(7);
  HWND sub = OpenSubPanel(panel, 7104, kKeySetupDialog);
  ASSERT_NE(sub, nullptr);
  Press(sub, kKeyFirstButton + 1);
  EXPECT_EQ(Text(sub, kKeyFirstButton + 1), u"Press Now");
  Shoot(sub, "prefs-7180-capturing");
  Ok(panel);
}

INSTANTIATE_TEST_SUITE_P(Screens, PreferencesShotTest,
                         ::testing::Values(Screen{"480x640", 480, 640, 192}, Screen{"240x320", 240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::string(info.param.name).replace(3, 1, "_");
                         });

}  // namespace
