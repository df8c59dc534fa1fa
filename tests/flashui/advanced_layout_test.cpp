// "Advanced Settings" laid out on the portrait screens (480 x 640 at 192
// dpi, 240 x 320 at 96): on every page, in each state its choices give it,
// and in Dicts and Parameters, every shown control lies inside the page,
// no two overlap, and every label, button text and combo item is whole in
// its control as the platform draws it.
#include <sstream>
#include <string>
#include <vector>

#include "flashui/advanced_settings.h"
#include "flashui/advanced_settings_rules.h"
#include "platform/dialog_text.h"
#include "platform/screen.h"
#include "resources/advanced_settings_dialogs.h"
#include "tests/flashui/sheet_fixture.h"

namespace {

// The parameter each instance of the suite runs under: a portrait screen's width and height in
// pixels and its dpi.
struct Screen {
  int width, height, dpi;
};

class AdvancedLayoutTest : public mainfix::OnEachScreen<flashfix::SheetTest, Screen> {
 protected:
  // Reads at most 127 text units into a zeroed buffer, so longer text is measured only up to that
  // length.
  static std::u16string TextOf(HWND w) {
    WCHAR text[128] = {};
    GetWindowTextW(w, text, 128);
    return reinterpret_cast<const char16_t*>(text);
  }
  // Keeps each unit below 0x80 as it is and turns every other unit into '?', which is enough to
  // make ASCII labels readable in fault messages.
  static std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  static std::u16string ClassOf(HWND w) {
    WCHAR name[32] = {};
    GetClassNameW(w, name, 32);
    return reinterpret_cast<const char16_t*>(name);
  }
  // Maps both corners of the child's screen rectangle into the parent's client coordinates, so the
  // result compares directly with the area from GetClientRect.
  static RECT RectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  // What is wrong with the dialog's shown controls; empty when nothing.
  static std::string Faults(HWND dialog, const std::string& where) {
    std::ostringstream out;
    RECT area{};
    GetClientRect(dialog, &area);
    std::vector<std::pair<int, RECT>> shown;
    // This is the margin the button checks allow beside the text. It is 3 pixels scaled to the
    // screen's dpi.
    const int pad = ScaleToScreenDpi(3);
    // Walks the children in window order and skips hidden ones. Each shown control is compared
    // only with those shown before it, so an overlapping pair is reported once, under the later
    // control's id.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      const int id = GetDlgCtrlID(c);
      const RECT r = RectIn(dialog, c);
      const int width = r.right - r.left, height = r.bottom - r.top;
      // A right or bottom edge may equal the area's edge, because rectangle edges on that side are
      // exclusive.
      if (r.left < 0 || r.top < 0 || r.right > area.right || r.bottom > area.bottom)
        out << where << ": " << id << " lies outside the page\n";
      // Uses strict comparisons, so controls whose edges only touch do not count as overlapping.
      for (const auto& [other, o] : shown)
        if (r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
          out << where << ": " << id << " overlaps " << other << "\n";
      shown.push_back({id, r});
      const std::u16string cls = ClassOf(c), text = TextOf(c);
      const int textWidth = DialogTextWidth(reinterpret_cast<const WCHAR*>(text.c_str()), -1);
      const DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
      // A label must fit its whole text on one line within its own width.
      if (cls == u"STATIC" && textWidth > width) {
        out << where << ": label \"" << Utf8(text) << "\" needs " << textWidth << " of " << width << "\n";
      } else if (cls == u"BUTTON" && !(style & BS_MULTILINE)) {
        const UINT kind = style & BS_TYPEMASK;
        const bool push = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
        // The box side is the font's line height, capped at the control's height. For example,
        // with line height 16, height 20, pad 6 and text 60, a check box needs 16 + 6 + 60 = 82,
        // while a push button needs 60 + 12 = 72.
        const int box = std::min(DialogFontLineHeight(), height);
        const int needs = push ? textWidth + 2 * pad : box + pad + textWidth;
        if (needs > width) out << where << ": \"" << Utf8(text) << "\" needs " << needs << " of " << width << "\n";
      } else if (cls == u"COMBOBOX") {
        // The drop arrow is taken to be as wide as the control is high, but never more than half
        // its width, and 3 more pixels are subtracted. For example, width 120 and height 24 leave
        // 120 - 24 - 3 = 93 for each item.
        const int room = width - std::min(height, width / 2) - 3;
        for (LRESULT i = 0, n = SendMessageW(c, CB_GETCOUNT, 0, 0); i < n; ++i) {
          WCHAR item[96] = {};
          SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
          const int w = DialogTextWidth(item, -1);
          if (w > room)
            out << where << ": " << id << "'s \"" << Utf8(reinterpret_cast<const char16_t*>(item)) << "\" needs " << w
                << " of " << room << "\n";
        }
      }
    }
    return out.str();
  }
};

TEST_P(AdvancedLayoutTest, EveryPageAndDialogFitsItsPlace) {
  // Without the dialog font, the measured text widths would not match what the platform draws.
  ASSERT_TRUE(DialogFontAvailable());
  std::string faults;
  std::vector<std::string> looked;
  auto check = [&](HWND dialog, const std::string& where) {
    faults += Faults(dialog, where);
    looked.push_back(where);
  };
  // The pages start from these zeroed settings, so each state checked below is reached by the same
  // steps on every screen.
  Set(kProForcedicts, 0);
  Set(kProChoicesfrom, 0);
  Set(kProScoreincreaseamttarget, 0);
  Set(kProScoredecreaseamttarget, 0);
  Set(kProScoreincreasemode, 0);
  Set(kProScoredecreasemode, 0);
  // Each time the Dicts dialog opens, the hook checks it and then closes it with OK. The returned
  // handle is needed to unhook it afterwards.
  int dicts = AutoHookDialog(kChooseDictsDialogId, [&](HWND d) {
    check(d, "Dicts");
    PostMessageW(d, WM_COMMAND, IDOK, 0);
  });
  int params = AutoHookDialog(kScoreParametersDialogId, [&](HWND d) {
    check(d, "Parameters");
    PostMessageW(d, WM_COMMAND, IDOK, 0);
  });
  WithSheet([this] { OpenAdvancedSettingsSheet(main_); },
            [&](HWND sheet) {
              HWND cards = Page(sheet, kAdvancedCardsPage);
              // Two day types times four selections give the eight Cards states counted at the
              // end.
              for (int32_t day : {0, 1})
                for (int32_t selection : {0, 1, 2, 3}) {
                  Choose(cards, 3546, day);
                  Choose(cards, 3541, selection);
                  check(cards, "Cards " + std::to_string(selection) + "/" + std::to_string(day));
                }
              HWND display = Page(sheet, kAdvancedDisplayPage);
              check(display, "Display");
              // Clicking the force box shows button 3512 beside it, which is checked here and then
              // clicked to open the hooked Dicts dialog.
              SendDlgItemMessageW(display, 3511, BM_CLICK, 0, 0);
              check(display, "Display forced");
              Click(display, 3512);
              HWND controls = Page(sheet, kAdvancedControlsPage);
              for (int32_t change : {0, 2}) {
                Choose(controls, 3530, change);
                check(controls, "Controls " + std::to_string(change));
              }
              HWND tests = Page(sheet, kAdvancedTestsPage);
              Choose(tests, 3573, 2);
              check(tests, "Tests");
              HWND scoring = Page(sheet, kAdvancedScoringPage);
              // The loop ends on type 2, so the three choices that follow act on controls of the
              // group that type shows.
              for (int32_t type : {0, 1, 3, 4, 2}) {
                Choose(scoring, 3402, type);
                check(scoring, "Scoring " + std::to_string(type));
              }
              Choose(scoring, 3407, 1);
              Choose(scoring, 3411, 1);
              Choose(scoring, 3419, 1);
              check(scoring, "Scoring manual, to, of last");
              // Type 4 is chosen again so that 3436 is shown when it is clicked; the click opens
              // the hooked Parameters dialog.
              Choose(scoring, 3402, 4);
              Click(scoring, 3436);
            });
  AutoUnhookDialog(dicts);
  AutoUnhookDialog(params);
  // The count is 8 Cards, 2 Display, 2 Controls, 1 Tests, 6 Scoring and the 2 dialogs, 21 in all.
  // A hook that never fired, or a page state that was never reached, lowers it.
  EXPECT_EQ(looked.size(), 8u + 2u + 2u + 1u + 6u + 2u) << "every state and both dialogs looked at";
  EXPECT_EQ(faults, "");
}

// Each instance is named by its size, for example "480x640".
INSTANTIATE_TEST_SUITE_P(Screens, AdvancedLayoutTest, ::testing::Values(Screen{480, 640, 192}, Screen{240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
