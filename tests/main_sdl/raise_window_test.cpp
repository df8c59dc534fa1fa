// A second start while another desktop window covers ours: the message the
// second start posts (kAppActivate) must bring the SDL window to the front
// with the keyboard focus, as the handheld brings the program forward. The
// cover is an ImageMagick window of plain red over ours; what the display
// shows is read back from the root window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_instance.h"
#include "app/main_state.h"
#include "platform/backend.h"
#include "platform/engine_lock.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/display_pixel.h"
#include "tests/support/shell_commands.h"

namespace {

using shellcmd::Capture;
using shellcmd::OnPath;
using shellcmd::VisibleWindowNamed;

using Clock = std::chrono::steady_clock;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class RaiseWindowTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "display", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    mainfix::MainWindowTest::SetUp();
  }
  void TearDown() override {
    // The cover is gone before the next test looks for windows by name.
    if (coverPid_ > 0 && kill(coverPid_, SIGTERM) == 0)
      for (int tries = 0; tries < 500 && kill(coverPid_, 0) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mainfix::MainWindowTest::TearDown();
  }

  // Handles messages for `ms` of real time, letting go of the engine lock
  // between rounds as the message loop does while it waits.
  void RunFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The colour the display shows at a point (0x00RRGGBB), or 0xFFFFFFFF.
  static uint32_t DisplayPixel(int x, int y) {
    return shellcmd::DisplayPixel(
        std::string(SORVI_MAIN_SDL_OUTPUT) + "/raise-root-" + std::to_string(getpid()) + ".png", x, y);
  }

  long coverPid_ = -1;
};

TEST_F(RaiseWindowTest, ASecondStartBringsTheCoveredWindowForwardWithTheFocus) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  const std::string id = VisibleWindowNamed("^Sorvi$", 30);
  ASSERT_FALSE(id.empty()) << "no X window named Sorvi";
  int wx = -1, wy = -1, ww = 0, wh = 0;
  std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + id));
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
  }
  ASSERT_GT(ww, 0);
  ASSERT_GT(wh, 0);
  const int cx = wx + ww / 2, cy = wy + wh / 2;

  // Another program's window over ours, holding the focus.
  const std::string pid = FirstLine(Capture("display -title SorviCover -geometry +" + std::to_string(wx) + "+" +
                                            std::to_string(wy) + " -size " + std::to_string(ww) + "x" +
                                            std::to_string(wh) + " xc:red > /dev/null 2>&1 & echo $!"));
  ASSERT_FALSE(pid.empty());
  coverPid_ = std::stol(pid);
  const std::string cover = VisibleWindowNamed("^SorviCover$", 30);
  ASSERT_FALSE(cover.empty()) << "the covering window did not appear";
  std::system(("xdotool windowfocus " + cover + " > /dev/null 2>&1").c_str());
  // The cover is mapped; its picture follows when that program draws it.
  uint32_t covered = 0;
  for (int tries = 0; tries < 50 && covered != 0xFF0000u; ++tries) {
    RunFor(100);
    covered = DisplayPixel(cx, cy);
  }
  ASSERT_EQ(covered, 0xFF0000u) << "the cover does not cover the window";

  SetPref(kPrefLookupOnActivate, 0);
  PostMessageW(main_, kAppActivate, 0, 0);
  uint32_t shown = 0xFF0000u;
  for (int tries = 0; tries < 40 && (shown == 0xFF0000u || shown == 0xFFFFFFFFu); ++tries) {
    RunFor(100);
    shown = DisplayPixel(cx, cy);
  }
  EXPECT_NE(shown, 0xFF0000u) << "the window stayed covered";
  EXPECT_NE(shown, 0xFFFFFFFFu);
  EXPECT_EQ(FirstLine(Capture("xdotool getwindowfocus")), id) << "the window did not take the focus";
  EXPECT_EQ(GetForegroundWindow(), main_);
}

}  // namespace
