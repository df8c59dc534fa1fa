// The desktop window resized by the user, through the X server (xdotool):
// the device screen takes the window's size at the same dpi, the main window
// lays itself out over it, the window shows the screen pixel for pixel (no
// stretched glyphs), and a click on the clear button reaches that button.
// Each size's picture is kept in output/ to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/main_toolbar.h"
#include "platform/backend.h"
#include "platform/engine_lock.h"
#include "platform/shell.h"
#include "platform/surface.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/shell_commands.h"

namespace {

using shellcmd::Capture;
using shellcmd::OnPath;
using shellcmd::VisibleWindowNamed;

using Clock = std::chrono::steady_clock;

bool Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

class ResizeWindowTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    mainfix::MainWindowTest::SetUp();
  }

  // Handles the window's messages (the X server's events among them) until
  // `done` holds or `seconds` pass, letting go of the engine lock between
  // rounds as the message loop does while it waits.
  template <typename Done>
  bool RunUntil(Done done, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  HWND ToolButtonOf(int action) const {
    for (int id = kMainFirstToolButton; id <= kMainLastToolButton; ++id) {
      HWND button = GetDlgItem(main_, id);
      if (button && IsWindowVisible(button) && ToolActionOfButton(id) == action) return button;
    }
    return nullptr;
  }

  // The X window's position on the display and its width.
  bool Geometry(const std::string& window, int* x, int* y, int* width, int* height) {
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
    *x = *y = -1;
    *width = *height = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) *x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) *y = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) *width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) *height = std::stoi(line.substr(7));
    }
    return *x >= 0 && *y >= 0 && *width > 0 && *height > 0;
  }
};

TEST_F(ResizeWindowTest, AResizedWindowIsTheScreenAtOneToOneAndTheClearButtonClears) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  const std::string id = VisibleWindowNamed("^Sorvi$", 30);
  ASSERT_FALSE(id.empty()) << "no X window named Sorvi";
  const int scale = GetBackendScale();
  const int dpi = GetDeviceCaps(nullptr, LOGPIXELSX);
  std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);

  struct Size {
    int width, height;
  } sizes[] = {{700, 800}, {800, 480}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.width);
    ASSERT_TRUE(Shell("timeout 20 xdotool windowsize " + id + " " + std::to_string(size.width * scale) + " " +
                    std::to_string(size.height * scale)));
    ASSERT_TRUE(RunUntil(
        [&] { return GetSystemMetrics(SM_CXSCREEN) == size.width && GetSystemMetrics(SM_CYSCREEN) == size.height; },
        20))
        << "the screen did not take the window's size";
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), dpi);
    Pump();

    // The main window fills the work area of the new screen.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT frame = AutoGetWindowState(main_).windowRect;
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, work.top);
    EXPECT_EQ(frame.right, size.width);
    EXPECT_GE(frame.bottom, work.bottom - GetMenuBarHeight());
    const RECT rows = AutoGetWindowState(list()).windowRect;
    const RECT text = AutoGetWindowState(definition()).windowRect;
    EXPECT_GT(std::max(rows.right, text.right), size.width - 2 * GetSystemMetrics(SM_CXVSCROLL))
        << "the panes are laid out across the new width";
    EXPECT_LE(std::max(rows.right, text.right), size.width);

    // What the desktop window shows is the composed screen, pixel for pixel.
    const std::string shot = std::string(SORVI_MAIN_SDL_OUTPUT) + "/resized-" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + ".png";
    ASSERT_TRUE(SaveScreenPng(shot.c_str()));
    Surface* shown = LoadSurfacePng(shot.c_str());
    Surface* screen = ComposeScreen();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shown->width, size.width * scale);
    EXPECT_EQ(shown->height, size.height * scale);
    long differing = 0;
    for (int y = 0; y < screen->height && (y + 1) * scale <= shown->height; ++y)
      for (int x = 0; x < screen->width && (x + 1) * scale <= shown->width; ++x)
        differing += (SurfaceRow(shown, y * scale + scale / 2)[x * scale + scale / 2] & 0xFFFFFFu) !=
                     (SurfaceRow(screen, y)[x] & 0xFFFFFFu);
    EXPECT_EQ(differing, 0) << "kept in " << shot;
    DestroySurface(shown);
    DestroySurface(screen);

    // A click on the clear button, where it is shown, clears the field.
    SetInputText(u"nihao");
    ASSERT_EQ(InputText(), u"nihao");
    HWND clear = ToolButtonOf(11);
    ASSERT_NE(clear, nullptr) << "the default tool bar has a clear button";
    int wx, wy, ww, wh;
    ASSERT_TRUE(Geometry(id, &wx, &wy, &ww, &wh));
    EXPECT_EQ(ww, size.width * scale);
    EXPECT_EQ(wh, size.height * scale);
    const RECT r = AutoGetWindowState(clear).windowRect;
    const int x = wx + (r.left + r.right) / 2 * scale;
    const int y = wy + (r.top + r.bottom) / 2 * scale;
    ASSERT_TRUE(Shell("timeout 30 xdotool " + shellcmd::PointerTo(std::to_string(x) + " " + std::to_string(y)) + " click 1"));
    EXPECT_TRUE(RunUntil([&] { return InputText().empty(); }, 20)) << "the click did not reach the clear button";
  }
}

}  // namespace
