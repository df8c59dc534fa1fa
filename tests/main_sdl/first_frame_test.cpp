// The desktop window appears with the program's first frame, never black:
// nothing shows before a window of ours has painted, and once the first
// top-level window has painted itself (UpdateWindow, as the program does
// when its main window is made) the desktop window shows that picture at
// once, not when the queue next runs empty. The check needs a process whose
// windows have not been shown yet, so the test runs it in a new process of
// its own, whatever ran before it in this one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/ui.h"
#include "tests/support/shell_commands.h"

namespace {

using shellcmd::Capture;
using shellcmd::OnPath;

// The visible X window of this process (SDL names the process on it); --all,
// as xdotool otherwise takes a window that meets either condition.
std::string VisibleWindow() {
  const std::string out = Capture("xdotool search --all --onlyvisible --pid " + std::to_string(getpid()) +
                                  " --name '^Sorvi$' 2>/dev/null");
  return out.substr(0, out.find('\n'));
}

constexpr COLORREF kGreen = RGB(0, 200, 0);

LRESULT GreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH b = CreateSolidBrush(kGreen);
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(hwnd, &ps);
  return 0;
}

constexpr const char* kFreshMarker = "SORVI_FIRST_FRAME_FRESH";

// Runs this test again in a new process on the same display, with only it
// selected (no shards), and passes when that process passes it.
void RunInAFreshProcess() {
  std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  const std::string log = std::string(SORVI_MAIN_SDL_OUTPUT) + "/first-frame.log";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = std::string("timeout 120 env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ") +
                              kFreshMarker + "=1 '" + self +
                              "' --gtest_filter=FirstFrame.TheWindowAppearsWithItsFirstPaintedFrame > '" + log +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("%s", output.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test in a new process failed (its log is above)";
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << "the new process ran no test";
}

TEST(FirstFrame, TheWindowAppearsWithItsFirstPaintedFrame) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  for (const char* tool : {"xdotool", "import"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!std::getenv(kFreshMarker)) {
    RunInAFreshProcess();
    return;
  }
  EXPECT_EQ(VisibleWindow(), "") << "the desktop window shows before any window of ours";

  WNDCLASSW wc{};
  wc.lpfnWndProc = &GreenProc;
  wc.lpszClassName = u"FirstFrameGreen";
  ASSERT_NE(RegisterClassW(&wc), 0);
  const int top = GetTaskBarHeight();
  HWND w = CreateWindowExW(0, wc.lpszClassName, u"Green", WS_POPUP | WS_VISIBLE, 0, top, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN) - top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(VisibleWindow(), "") << "shown before the window painted: black";

  UpdateWindow(w);
  const std::string id = VisibleWindow();
  ASSERT_NE(id, "") << "the first painted frame is not shown";
  std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  const std::string shot = std::string(SORVI_MAIN_SDL_OUTPUT) + "/first-frame.png";
  ASSERT_EQ(std::system(("import -window " + id + " '" + shot + "' > /dev/null 2>&1").c_str()), 0);
  Surface* s = LoadSurfacePng(shot.c_str());
  ASSERT_NE(s, nullptr);
  const int scale = GetBackendScale();
  EXPECT_EQ(SurfaceRow(s, s->height / 2)[s->width / 2] & 0xFFFFFFu, ColorRefToXrgb(kGreen));
  EXPECT_EQ(SurfaceRow(s, top * scale / 2)[s->width / 2] & 0xFFFFFFu,
            ColorRefToXrgb(GetSysColor(COLOR_ACTIVECAPTION)))
      << "the task bar strip";
  DestroySurface(s);
  DestroyWindow(w);
  UnregisterClassW(wc.lpszClassName, nullptr);
}

}  // namespace
