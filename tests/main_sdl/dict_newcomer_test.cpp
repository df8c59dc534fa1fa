// Dictionary management and the About box tried as a new user would: the
// program's start-up with its screens filled in, over a small dictionary,
// in a real SDL window under Xvfb on the real clock. A second thread plays
// the user through the X server (xdotool clicks and typing) while the UI
// thread runs the window and the modal dialogs the user opens; screenshots
// of the whole screen (ImageMagick) are kept in newcomer/ under the build
// folder (dicts-*). "Dict" > "&Manage Dicts...", "Create New...", "Mine"
// typed, "Create": "Mine" listed; "Configure..." on it, then its icon
// tapped: Choose Color, a swatch tapped; "Dict" > "&About...": the About box
// with the credits.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/about_box.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "resources/dict_dialogs.h"
#include "tests/main_sdl/newcomer_user.h"
#include "toolkit/control_colorpicker.h"
#include "toolkit/control_taphold.h"
#include "toolkit/draw_context.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::TextOf;
using newcomer::TypeInto;
using newcomer::User;
using newcomer::WaitFor;

class DictNewcomerTest : public newcomer::ScreensTest {};

// The list box's rows, read through its window's thread.
std::vector<std::u16string> DialogRows(HWND list) {
  std::vector<std::u16string> rows;
  const LRESULT n = AutoSendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    AutoSendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(reinterpret_cast<const char16_t*>(text));
  }
  return rows;
}

TEST_F(DictNewcomerTest, ManageDictionariesAndAboutAsANewUserWould) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::vector<std::u16string> rowsAfterCreate;
  std::u16string configuredName, credits, aboutTitle;
  uint32_t iconColour = 0, swatchColour = 1;
  HWND window = main_;

  std::thread user([&] {
    auto fail = [&](const std::string& what) { newcomer::Fail(failures, what, main_); };
    User hand;
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);

    if (!ChooseFromMenuBar(hand, window, 0, {u"&Manage Dicts..."}))
      return fail("Dict > Manage Dicts... not reached"), done.store(true);
    HWND manage = AutoWaitForDialog(kManageDictsDialog, 10000);
    if (!manage) return fail("Manage Dictionaries did not open"), done.store(true);
    hand.Shot("dicts-01-manage");

    // A new dictionary named "Mine".
    hand.ClickCentre(GetDlgItem(manage, kManageDictsCreate));
    HWND named = AutoWaitForDialog(kNewDictDialog, 10000);
    if (!named) return fail("the new-dictionary dialog did not open"), done.store(true);
    hand.Shot("dicts-02-new-proposed");
    if (!TypeInto(hand, GetDlgItem(named, kNewDictName), "Mine", u"Mine"))
      return fail("the name field did not take \"Mine\""), done.store(true);
    hand.Shot("dicts-03-new-mine");
    hand.ClickCentre(GetDlgItem(named, kNewDictCreate));
    HWND list = GetDlgItem(manage, kManageDictsItems);
    auto mineRow = [&] {
      const std::vector<std::u16string> rows = DialogRows(list);
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == u"Mine") return static_cast<int>(i);
      return -1;
    };
    WaitFor([&] { return !IsWindow(named) && mineRow() >= 0; });
    rowsAfterCreate = DialogRows(list);
    if (mineRow() < 0) return fail("\"Mine\" is not listed"), done.store(true);

    // Its row tapped, then "Configure...".
    RECT row{};
    AutoSendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(mineRow()), reinterpret_cast<LPARAM>(&row));
    const RECT l = AutoGetWindowState(list).clientRect;
    hand.Click(l.left + (row.left + row.right) / 2, l.top + (row.top + row.bottom) / 2);
    HWND configureButton = GetDlgItem(manage, kManageDictsConfigure);
    WaitFor([&] { return AutoSendMessage(list, LB_GETCURSEL, 0, 0) == mineRow() && IsWindowVisible(configureButton); });
    hand.Shot("dicts-04-mine-listed");
    hand.ClickCentre(configureButton);
    HWND configure = AutoWaitForDialog(kConfigureDictDialog, 10000);
    if (!configure) return fail("Configure Dictionary did not open"), done.store(true);
    configuredName = TextOf(GetDlgItem(configure, kConfigureShortName));
    hand.Shot("dicts-05-configure");
    if (!SHFindDoneButton(configure)) return fail("Configure Dictionary has no Done button"), done.store(true);
    hand.ClickCentre(SHFindDoneButton(configure));
    WaitFor([&] { return !IsWindow(configure); });

    // The icon tapped: Choose Color; a swatch tapped.
    HWND icon = GetDlgItem(manage, kManageDictsIcon);
    hand.ClickCentre(icon);
    HWND colours = AutoWaitForDialog(kChooseColorDialog, 10000);
    if (!colours) return fail("Choose Color did not open"), done.store(true);
    hand.Shot("dicts-06-choose-color");
    HWND picker = GetDlgItem(colours, kChooseColorPicker);
    const RECT p = AutoGetWindowState(picker).clientRect;
    const ColorPickerLayout layout = LayoutColorPicker(RectToShortRect(RECT{0, 0, p.right - p.left, p.bottom - p.top}));
    const int pitch = layout.cell + layout.gap;
    swatchColour = ColorPickerPalette[5 * 16 + 9];
    hand.Click(p.left + layout.originX + 9 * pitch + layout.cell / 2,
               p.top + layout.originY + 5 * pitch + layout.cell / 2);
    WaitFor([&] { return !IsWindow(colours); });
    const auto* state = static_cast<const TapholdState*>(GetControlState(icon, u"SorviTapholdInfo"));
    WaitFor([&] { return state && state->info.color == swatchColour; });
    iconColour = state ? state->info.color : 0;
    hand.Shot("dicts-07-icon-coloured");
    if (!SHFindDoneButton(manage)) return fail("Manage Dictionaries has no Done button"), done.store(true);
    hand.ClickCentre(SHFindDoneButton(manage));
    WaitFor([&] { return !IsWindow(manage); });

    // The About box.
    if (!ChooseFromMenuBar(hand, window, 0, {u"&About..."}))
      return fail("Dict > About... not reached"), done.store(true);
    HWND about = AutoWaitForDialog(kAboutDialog, 10000);
    if (!about) return fail("the About box did not open"), done.store(true);
    aboutTitle = AutoGetWindowText(about);
    credits = TextOf(GetDlgItem(about, kAboutCredits));
    hand.Shot("dicts-08-about");
    if (SHFindDoneButton(about)) hand.ClickCentre(SHFindDoneButton(about));
    WaitFor([&] { return !IsWindow(about); });
    done.store(true);
  });
  ASSERT_TRUE(AwaitUser(user, done)) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_NE(std::find(rowsAfterCreate.begin(), rowsAfterCreate.end(), u"Mine"), rowsAfterCreate.end());
  EXPECT_EQ(configuredName, u"Mine");
  EXPECT_EQ(iconColour, swatchColour) << "the icon is drawn in the colour tapped";
  EXPECT_EQ(aboutTitle, u"About Sorvi");
  EXPECT_NE(credits.find(u"FreeType"), std::u16string::npos);
}

}  // namespace
