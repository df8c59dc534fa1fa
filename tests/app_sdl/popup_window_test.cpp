// The pop-up definition tried as a new user would: the main window in a
// real SDL window under Xvfb with the application's screens filled in,
// "nihao" typed, then through the X server only (xdotool) a hold on 你 in
// the definition, "Popup Defn" in the word menu, and "Done" in the pop-up of
// 你. The screen is pictured (ImageMagick's import) at the menu and at the
// pop-up, into output/ under this folder's build directory.
//
// The clicks come from a second thread while the program's thread runs the
// menu's and the dialog's own loops, as it would for a user. Timers run on
// the real clock: the hold is the pen kept down for its half second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_screens.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/menu_automation.h"
#include "resources/popup_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/popup_field_probe.h"
#include "tests/support/shell_commands.h"

namespace {

using shellcmd::Capture;
using shellcmd::OnPath;
using Clock = std::chrono::steady_clock;
using mainfix::Shows;

class PopupWindowTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    if (!OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    std::filesystem::create_directories(SORVI_APP_SDL_OUTPUT);
    mainfix::MainWindowTest::SetUp();
  }
  void BeforeStart() override { FillAppSeams(&AppSeams); }

  // The SDL window's place on the X display and its scale against the
  // device screen.
  bool FindWindow() {
    const std::string window = Capture("timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1");
    if (window.empty()) return false;
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
    int ww = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) wx_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) wy_ = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    }
    scale_ = ww / static_cast<double>(width_);
    return wx_ >= 0 && wy_ >= 0 && ww > 0;
  }
  // A device screen point on the X display.
  std::string At(int x, int y) const {
    return std::to_string(wx_ + static_cast<int>(x * scale_)) + " " +
           std::to_string(wy_ + static_cast<int>(y * scale_));
  }
  static bool Xdo(const std::string& args) {
    return std::system(("timeout 30 xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
  }
  static void Picture(const std::string& name) {
    const std::string path = std::string(SORVI_APP_SDL_OUTPUT) + "/" + name;
    EXPECT_EQ(std::system(("timeout 30 import -window root '" + path + "' > /dev/null 2>&1").c_str()), 0) << path;
  }

  int wx_ = -1, wy_ = -1;
  double scale_ = 1.0;
};

TEST_F(PopupWindowTest, HoldOnNiThenPopupDefnShowsThePopupOfNi) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  SetFocus(input());
  AutoTypeText(u"nihao");
  Advance(static_cast<DWORD>(Pref(kPrefSearchDelay)) + 1);
  const std::u16string text = DefinitionText();
  ASSERT_TRUE(Shows(text, u"你好"));
  // From here the user's time: the hold is half a second of the real clock.
  UninstallVirtualClock();
  ASSERT_TRUE(FindWindow()) << "no X window named Sorvi";

  // Where 你 is drawn, in device screen points.
  const POINT ni = ProbeCharScreenPoint(definition(), static_cast<uint32_t>(text.find(u"你")));

  std::atomic<bool> done{false};
  std::string failure;
  std::u16string shown;
  HWND popup = nullptr;
  std::thread user([&] {
    const auto fail = [&](const std::string& why) {
      failure = why;
      Xdo("mouseup 1");
      done = true;
    };
    if (!Xdo(shellcmd::PointerTo(At(ni.x, ni.y)) + " mousedown 1")) return fail("xdotool could not press");
    AutoMenuInfo menu{};
    if (!AutoMenuWaitOpen(10000, &menu)) return fail("the hold opened no menu");
    Xdo("mouseup 1");
    Picture("popup-word-menu.png");
    int item = -1;
    for (size_t i = 0; i < menu.items.size(); ++i)
      if (menu.items[i].text == u"Popup Defn") item = static_cast<int>(i);
    if (item < 0) return fail("the word menu has no \"Popup Defn\"");
    const int rowHeight = (menu.rect.bottom - menu.rect.top) / static_cast<int>(menu.items.size());
    const int x = (menu.rect.left + menu.rect.right) / 2;
    const int y = menu.rect.top + rowHeight * item + rowHeight / 2;
    if (!Xdo(shellcmd::PointerTo(At(x, y)) + " click 1")) return fail("xdotool could not click the menu");
    HWND dialog = AutoWaitForDialog(kPopupDialog, 10000);
    if (!dialog) return fail("no pop-up definition opened");
    popup = dialog;
    WCHAR definitionText[256] = {};
    AutoSendMessage(GetDlgItem(dialog, kPopupDefinitionField), WM_GETTEXT, 256,
                    reinterpret_cast<LPARAM>(definitionText));
    shown = definitionText;
    Picture("popup-definition-of-ni.png");
    const RECT doneRect = AutoGetWindowState(GetDlgItem(dialog, kPopupDoneButton)).windowRect;
    Xdo(shellcmd::PointerTo(At((doneRect.left + doneRect.right) / 2, (doneRect.top + doneRect.bottom) / 2)) +
        " click 1");
    done = true;
  });

  // The program's thread: its loop, and the menu's and the dialog's inside
  // it, until the user is done.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!done && Clock::now() < deadline) {
    PumpPendingMessages();
    EngineLockReleaser idle;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  user.join();
  ASSERT_EQ(failure, "");
  // The pop-up showed 你 itself, the character held, not the word around it.
  EXPECT_TRUE(Shows(shown, u"you"));
  EXPECT_FALSE(Shows(shown, u"hello"));
  // "Done" closed it and gave the main window back.
  const auto closed = Clock::now() + std::chrono::seconds(10);
  while (IsWindow(popup) && Clock::now() < closed) PumpPendingMessages();
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_TRUE(IsWindowEnabled(main_));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitUiThread();
  return RUN_ALL_TESTS();
}
