// The pop-up definition tried as a new user would: the main window in a
// real SDL window under Xvfb with the application's screens filled in,
// "nihao" typed, then through the X server only (xdotool) a hold on 你 in
// the definition, "Popup Defn" in the word menu, and "Done" in the pop-up of
// 你. The screen is pictured (ImageMagick's import) at the menu and at the
// pop-up, into output/ under this folder's build directory.
//
// And the pop-up over another program, as the launcher opens it: its card
// button's "Card Added" leaves that program the keyboard and its place over
// our window.
//
// The clicks come from a second thread while the program's thread runs the
// menu's and the dialog's own loops, as it would for a user. Timers run on
// the real clock: the hold is the pen kept down for its half second.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_screens.h"
#include "app/zuzezur_avizod.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/menu_automation.h"
#include "platform/window.h"
#include "resources/popup_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/popup_field_probe.h"
#include "tests/support/display_pixel.h"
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

// Another program in front with the keyboard (an ImageMagick window over
// the lower part of ours, focused through the X server), its selection
// looked up as the launcher does: the pop-up opens over it; a click on its
// card button adds 你好 and says "Card Added". The toast, like the pop-up,
// leaves that program its focus and its place over our window.
class CardOverAnotherProgramTest : public PopupWindowTest {
 protected:
  void SetUp() override {
    if (!OnPath("display") || !OnPath("xclip")) GTEST_SKIP() << "ImageMagick's display or xclip is not installed";
    PopupWindowTest::SetUp();
  }
  void TearDown() override {
    // The other program is gone before the next test looks for windows.
    if (otherPid_ > 0 && kill(otherPid_, SIGTERM) == 0)
      for (int tries = 0; tries < 500 && kill(otherPid_, 0) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PopupWindowTest::TearDown();
  }
  // The colour the display shows at a point (0x00RRGGBB), or 0xFFFFFFFF.
  static uint32_t DisplayPixel(int x, int y) {
    return shellcmd::DisplayPixel(std::string(SORVI_APP_SDL_OUTPUT) + "/card-root-" + std::to_string(getpid()) + ".png",
                                  x, y);
  }
  // Handles messages for `ms` of real time, as the message loop does.
  static void RunFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  long otherPid_ = -1;
};

TEST_F(CardOverAnotherProgramTest, TheCardAddedToastLeavesTheOtherProgramItsFocus) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  SetPref(kPrefReportCards, 1);
  UninstallVirtualClock();
  ASSERT_TRUE(FindWindow()) << "no X window named Sorvi";
  const std::string ours = shellcmd::VisibleWindowNamed("^Sorvi$", 30);

  // The other program covers the rows below the pop-up, across our window.
  const int coverTop = wy_ + static_cast<int>(440 * scale_);
  const int coverWidth = static_cast<int>(width_ * scale_);
  const int coverHeight = static_cast<int>(200 * scale_);
  const std::string pid = FirstLine(Capture("display -title SorviOther -geometry +" + std::to_string(wx_) + "+" +
                                            std::to_string(coverTop) + " -size " + std::to_string(coverWidth) + "x" +
                                            std::to_string(coverHeight) + " xc:red > /dev/null 2>&1 & echo $!"));
  ASSERT_FALSE(pid.empty());
  otherPid_ = std::stol(pid);
  const std::string other = shellcmd::VisibleWindowNamed("^SorviOther$", 30);
  ASSERT_FALSE(other.empty()) << "the other program's window did not appear";
  ASSERT_TRUE(Xdo("windowfocus --sync " + other));
  const int px = wx_ + coverWidth / 2, py = coverTop + coverHeight / 2;
  uint32_t covered = 0;
  for (int tries = 0; tries < 50 && (covered != 0xFF0000u || !IsForeignWindow(GetActiveWindow())); ++tries) {
    RunFor(100);
    covered = DisplayPixel(px, py);
  }
  ASSERT_EQ(covered, 0xFF0000u) << "the other program does not cover our window";
  ASSERT_TRUE(IsForeignWindow(GetActiveWindow())) << "the program did not see the other program take the focus";
  // The other program's selection, 你好: xclip's child takes it after the
  // command has returned.
  ASSERT_EQ(std::system("printf '%s' 你好 | timeout 10 xclip -selection primary -i"), 0);
  std::string selected;
  for (int tries = 0; tries < 100 && selected != "你好"; ++tries) {
    selected = Capture("timeout 10 xclip -o -selection primary 2> /dev/null");
    if (selected != "你好") std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(selected, "你好") << "xclip did not take the selection";

  std::atomic<bool> done{false};
  std::string failure;
  std::u16string toast;
  std::string focusAfter;
  uint32_t coveredAfter = 0;
  std::thread user([&] {
    HWND dialog = AutoWaitForDialog(kPopupDialog, 10000);
    if (!dialog) {
      failure = "no pop-up definition opened";
      done = true;
      return;
    }
    const auto centre = [&](int id) {
      const RECT r = AutoGetWindowState(GetDlgItem(dialog, id)).windowRect;
      return At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    Picture("card-over-another-popup.png");
    Xdo(shellcmd::PointerTo(centre(kPopupCardButton)) + " click 1");
    const auto shown = Clock::now() + std::chrono::seconds(10);
    while (toast.empty() && Clock::now() < shown) {
      if (HWND t = AutoFindWindow(nullptr, u"SorviFlashTextClass", -1)) toast = AutoGetWindowText(t);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Picture("card-over-another-toast.png");
    // Time for a raise the toast asked for to reach the X server.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    focusAfter = FirstLine(Capture("timeout 10 xdotool getwindowfocus"));
    coveredAfter = DisplayPixel(px, py);
    Xdo(shellcmd::PointerTo(centre(kPopupDoneButton)) + " click 1");
    done = true;
  });
  // The program's thread: the launcher's lookup, whose pop-up runs its own
  // loop until Done.
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  RunFor(200);
  user.join();
  ASSERT_EQ(failure, "");
  EXPECT_EQ(toast, u"Card Added");
  EXPECT_EQ(focusAfter, other) << "the toast took the keyboard (our window is " << ours << ")";
  EXPECT_EQ(coveredAfter, 0xFF0000u) << "the toast raised our window over the other program";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitUiThread();
  return RUN_ALL_TESTS();
}
