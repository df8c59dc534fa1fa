// Choose Color over the main window: the picker fills the page, a tap on a
// swatch ends the dialog with that swatch's colour, and Done, Cancel or
// closing end it with -1 (no change).
#include <functional>
#include <string>
#include <vector>

#include "app/choose_color.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/shell.h"
#include "resources/dict_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "toolkit/control_colorpicker.h"

namespace {

class ChooseColorTest : public mainfix::MainWindowTest {
 protected:
  // Opens the dialog with `body` run on it once shown; the result.
  int32_t Run(std::function<void(HWND dialog)> body) {
    const int hook = AutoHookDialog(kChooseColorDialog, [&](HWND dialog) {
      dialog_ = dialog;
      body(dialog);
    });
    const int32_t result = OpenChooseColor(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  // The centre of swatch (row, column) in the picker's client area.
  static POINT Swatch(HWND picker, int row, int column) {
    RECT r{};
    GetClientRect(picker, &r);
    const ColorPickerLayout l = LayoutColorPicker(RectToShortRect(r));
    const int pitch = l.cell + l.gap;
    return POINT{l.originX + pitch * column + l.cell / 2, l.originY + pitch * row + l.cell / 2};
  }
  HWND dialog_ = nullptr;
};

TEST_F(ChooseColorTest, ATappedSwatchIsTheResultAndLeavingGivesMinusOne) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    int32_t want;
  };
  auto tap = [](int row, int column) {
    return [=](HWND dialog) {
      HWND picker = GetDlgItem(dialog, kChooseColorPicker);
      const POINT p = Swatch(picker, row, column);
      AutoTapWindow(picker, p.x, p.y);
    };
  };
  auto command = [](WPARAM id) {
    return [=](HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
  };
  const Case cases[] = {
      {"first swatch (black)", tap(0, 0), 0x000000},
      {"row 1 column 2", tap(1, 2), static_cast<int32_t>(ColorPickerPalette[16 + 2])},
      {"row 13 column 15", tap(13, 15), static_cast<int32_t>(ColorPickerPalette[13 * 16 + 15])},
      {"Done", command(IDOK), -1},
      {"Cancel", command(IDCANCEL), -1},
      {"closed", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.act), c.want);
    EXPECT_FALSE(IsWindow(dialog_));
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// The page is a full-screen dialog (flags 0x2D) whose picker takes all of it
// but a margin, so the swatches are as large as the screen allows; a tap
// beside the grid picks nothing.
TEST_F(ChooseColorTest, ThePickerFillsTheFullScreenPage) {
  RECT page{}, picker{};
  bool tappedOutsideKeptItOpen = false;
  ClearShellCalls();
  const int32_t result = Run([&](HWND dialog) {
    GetClientRect(dialog, &page);
    HWND control = GetDlgItem(dialog, kChooseColorPicker);
    GetClientRect(control, &picker);
    RECT r{};
    GetClientRect(control, &r);
    // Below the square grid on a portrait screen.
    AutoTapWindow(control, r.right / 2, r.bottom - 2);
    tappedOutsideKeptItOpen = IsWindow(dialog) != 0;
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(tappedOutsideKeptItOpen);
  EXPECT_EQ(page.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GT(picker.right, page.right * 9 / 10);
  EXPECT_GT(picker.bottom, page.bottom * 9 / 10);
  bool fullScreen = false;
  for (const ShellCall& call : GetShellCalls())
    if (call.name == "SHInitDialog" && call.value == 0x2D) fullScreen = true;
  EXPECT_TRUE(fullScreen);
}

}  // namespace
