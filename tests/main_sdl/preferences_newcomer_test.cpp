// Preferences tried as a new user would, through the X server
// (newcomer_user.h): "nihao" typed, "Dict" > "&Preferences...", the hint
// answered, "GO TO PANEL" > "Fonts", "Definition font size:" 24, the Done
// button: the definition of 你好 drawn larger. Preferences again (they open
// on Fonts now), "GO TO PANEL" > "Button Actions", "Other button
// actions...": the keys' sub-panel; a key button tapped shows "Press Now"
// and F5 pressed takes its place. Screenshots go to newcomer/ in the build
// folder (prefs-*.png).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/preferences_panel.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dialog_automation.h"
#include "resources/preference_dialogs.h"
#include "tests/app/reader_probe.h"
#include "tests/main_sdl/newcomer_user.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::TextOf;
using newcomer::User;
using newcomer::WaitFor;

// The visible dropped list of a combo box, or null.
HWND DroppedList() {
  // Null means no combo box has a list dropped; the list is found by its class, so it is not tied
  // to any one combo.
  HWND found = nullptr;
  // The callback writes through the LPARAM into `found`, so the lambda captures nothing and
  // converts to the plain function pointer EnumWindows takes.
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        WCHAR cls[32] = {};
        GetClassNameW(w, cls, 32);
        // Every top-level window is looked at, so with several dropped lists the one met last
        // wins.
        if (std::u16string(cls) == u"ComboLBox" && IsWindowVisible(w)) *reinterpret_cast<HWND*>(p) = w;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A tap on the combo, then on the row with `text` in the list it drops.
bool ChooseFromCombo(const User& hand, HWND combo, const std::u16string& text) {
  // The row's index is looked up before anything is tapped: with -1 as the start,
  // CB_FINDSTRINGEXACT searches the whole list, and a text the combo lacks fails here with no
  // click made.
  const auto index = static_cast<int>(AutoSendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(text.c_str())));
  if (index < 0) return false;
  hand.ClickCentre(combo);
  HWND list = nullptr;
  if (!WaitFor([&] { return (list = DroppedList()) != nullptr; })) return false;
  // Rows are laid out from one pixel below the list's top, starting at the top index: with top 2,
  // index 5 and rows 20 high, y is r.top + 1 + 60 + 10, that is r.top + 71.
  const int top = static_cast<int>(AutoSendMessage(combo, CB_GETTOPINDEX, 0, 0));
  const int row = static_cast<int>(AutoSendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  const RECT r = AutoGetWindowState(list).windowRect;
  const int y = r.top + 1 + (index - top) * row + row / 2;
  // A row scrolled above the top index or below the list's bottom edge cannot be tapped, so the
  // choice fails instead of clicking another row.
  if (index < top || y >= r.bottom) return false;
  hand.Click((r.left + r.right) / 2, y);
  // Success means only that the dropped list closed; whether the combo took the row is judged
  // later by what the panels show.
  return WaitFor([&] { return DroppedList() == nullptr; });
}

class PreferencesNewcomerTest : public newcomer::ScreensTest {};

TEST_F(PreferencesNewcomerTest, PreferencesAsANewUserWouldUseThem) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  // No search delay, so the typed word's definition comes at once; the size starts at 14, so the
  // change to 24 can be seen.
  SetPref(kPrefSearchDelay, 0);
  SetPref(kPrefChineseSize, 14);
  // These are shared with the user's thread; this thread reads them only after AwaitUser has
  // joined it.
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::u16string hint, keyWhileCapturing, keyAfter;
  bool fontsPanel = false, keysSubPanel = false, secondOnFonts = false;
  HWND window = main_, inputField = input(), defn = definition();

  std::thread user([&] {
    // Each failure closes the windows left over the main window, so AwaitUser's message loop is
    // not held by a modal loop.
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, main_); };
    User hand;
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    hand.ClickCentre(inputField);
    hand.Type("nihao");
    // The definition showing "hello" proves the typing reached the input field and the search ran.
    if (!WaitFor([&] { return TextOf(defn).find(u"hello") != std::u16string::npos; }))
      return fail("nihao showed no definition"), done.store(true);
    hand.Shot("prefs-00-nihao");

    // Dict > Preferences...: the hint comes first.
    if (!ChooseFromMenuBar(hand, window, 0, {u"&Preferences..."}))
      return fail("Dict > Preferences... not reached"), done.store(true);
    HWND box = AutoWaitForMessageBox(10000);
    if (!box) return fail("no hint the first time"), done.store(true);
    // The hint's text is gathered from all of the box's children, buttons included, and checked
    // for "GO TO PANEL" after the join.
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) hint += TextOf(c);
    hand.Shot("prefs-01-hint");
    for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
      if (GetDlgCtrlID(b) == IDOK) hand.ClickCentre(b);
    WaitFor([&] { return !IsWindow(box); });
    HWND display = AutoWaitForDialog(kDisplayPanelDialog, 10000);
    if (!display) return fail("no Display panel"), done.store(true);
    hand.Shot("prefs-02-display");

    // GO TO PANEL > Fonts, the definition size 24, Done.
    if (!ChooseFromCombo(hand, GetDlgItem(display, kDisplayGoTo), u"Fonts"))
      return fail("GO TO PANEL > Fonts not chosen"), done.store(true);
    HWND fonts = AutoWaitForDialog(kFontsPanelDialog, 10000);
    fontsPanel = fonts != nullptr;
    if (!fonts) return fail("no Fonts panel"), done.store(true);
    if (!ChooseFromCombo(hand, GetDlgItem(fonts, 7252), u"24"))
      return fail("the size 24 not chosen"), done.store(true);
    hand.Shot("prefs-03-fonts-24");
    hand.ClickCentre(SHFindDoneButton(fonts));
    if (!WaitFor([&] { return !IsWindow(fonts); })) return fail("Done left the panel open"), done.store(true);
    // A half-second pause after the panel closes gives the main window time to redraw before the
    // screenshot.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    hand.Shot("prefs-04-larger");

    // Preferences again: Fonts, then Button Actions and its keys.
    if (!ChooseFromMenuBar(hand, window, 0, {u"&Preferences..."}))
      return fail("Dict > Preferences... not reached again"), done.store(true);
    // The second opening is expected to land directly on Fonts, the panel shown last;
    // secondOnFonts records whether it did.
    fonts = AutoWaitForDialog(kFontsPanelDialog, 10000);
    secondOnFonts = fonts != nullptr;
    if (!fonts) return fail("Preferences did not open on Fonts"), done.store(true);
    if (!ChooseFromCombo(hand, GetDlgItem(fonts, kFontsGoTo), u"Button Actions"))
      return fail("GO TO PANEL > Button Actions not chosen"), done.store(true);
    HWND actions = AutoWaitForDialog(kButtonActionsPanelDialog, 10000);
    if (!actions) return fail("no Button Actions panel"), done.store(true);
    hand.Shot("prefs-05-button-actions");
    hand.ClickCentre(GetDlgItem(actions, 7104));
    HWND keys = AutoWaitForDialog(kKeySetupDialog, 10000);
    keysSubPanel = keys != nullptr;
    if (!keys) return fail("no keys' sub-panel"), done.store(true);
    hand.ClickCentre(GetDlgItem(keys, kKeyFirstButton));
    // Tapping the first key button starts capture, which the button shows as "Press Now".
    WaitFor([&] { return TextOf(GetDlgItem(keys, kKeyFirstButton)) == u"Press Now"; });
    keyWhileCapturing = TextOf(GetDlgItem(keys, kKeyFirstButton));
    hand.Shot("prefs-06-press-now");
    hand.Key("F5");
    // F5 is sent through xdotool, so it must reach the sub-panel through the X server for the
    // button to show the code expected.
    WaitFor([&] { return TextOf(GetDlgItem(keys, kKeyFirstButton)) == u"0x74"; });
    keyAfter = TextOf(GetDlgItem(keys, kKeyFirstButton));
    hand.Shot("prefs-07-key-taken");
    // The keys' sub-panel is closed first, then the Button Actions panel, each waited out, so no
    // preferences window is left for the final check.
    hand.ClickCentre(SHFindDoneButton(keys));
    WaitFor([&] { return !IsWindow(keys); });
    hand.ClickCentre(SHFindDoneButton(actions));
    WaitFor([&] { return !IsWindow(actions); });
    done.store(true);
  });
  // On a timeout the assertion ends the test; failures noted by the user's thread are reported
  // only after the join.
  ASSERT_TRUE(AwaitUser(user, done)) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_NE(hint.find(u"GO TO PANEL"), std::u16string::npos);
  EXPECT_TRUE(fontsPanel);
  // Both the stored preference and the size the definition is drawn at are checked, so a saved
  // value that was never applied still fails.
  EXPECT_EQ(Pref(kPrefChineseSize), 24);
  EXPECT_EQ(ProbeFieldFontSize(definition()), 24) << "the definition is drawn at the new size";
  EXPECT_TRUE(secondOnFonts) << "Preferences open on the panel shown last";
  EXPECT_TRUE(keysSubPanel);
  EXPECT_EQ(keyWhileCapturing, u"Press Now");
  EXPECT_EQ(keyAfter, u"0x74");
  EXPECT_EQ(GetPrefArrayItem(engine(), kPrefArrayActionKeys, 0), 0x74);
  EXPECT_EQ(PreferencesPanelWindow(), nullptr);
}

}  // namespace
