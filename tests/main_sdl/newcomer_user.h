// The screens a new user meets, tried through the X server: the program's
// start-up with its screens filled in, in a real SDL window under Xvfb on
// the real clock, while a second thread plays the user (xdotool: clicks,
// strokes drawn with the mouse, typing) and keeps screenshots of the whole
// screen (ImageMagick) in newcomer/ under the build folder. The UI thread
// runs the window and the modal loops the user opens (RunUntil).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_screens.h"
#include "app/main_state.h"
#include "platform/controls.h"
#include "platform/engine_lock.h"
#include "platform/menu_text.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "platform/shell.h"
#include "platform/tab_control.h"
#include "tests/app/main_window_fixture.h"
#include "tests/main_sdl/bound_keys.h"
#include "tests/support/shell_commands.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"

namespace newcomer {

using Clock = std::chrono::steady_clock;
using shellcmd::Capture;
using shellcmd::OnPath;

// Handles the window's messages until `done` holds or `seconds` pass,
// letting go of the engine lock between rounds as the message loop does.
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

// Runs the window until the user's thread is done, then joins it: false
// when its steps did not end in time. A safety net as kStepWaitMs is, past
// it (a step stuck for good fails there first) and well inside the CTest
// entry's 420 s, so that a stuck run fails here with its reason instead of
// the whole entry timing out.
inline bool AwaitUser(std::thread& user, std::atomic<bool>& done) {
  const bool finished = RunUntil([&] { return done.load(); }, 180);
  // The user's steps wait on the window: let them run out before the join.
  if (!finished) RunUntil([&] { return done.load(); }, 120);
  user.join();
  return finished;
}

class ScreensTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    if (!OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    mainfix::MainWindowTest::SetUp();
    // A user's clock: holds, searches and recognition in real time.
    UninstallVirtualClock();
    std::filesystem::create_directories(SORVI_NEWCOMER_OUTPUT);
  }
  void BeforeStart() override { FillAppSeams(&AppSeams); }

  template <typename Done>
  bool RunUntil(Done done, int seconds) {
    return newcomer::RunUntil(done, seconds);
  }
  bool AwaitUser(std::thread& user, std::atomic<bool>& done) { return newcomer::AwaitUser(user, done); }
};

// The user's side: the X window's place and scale, and what a hand does.
class User {
 public:
  bool Find(int deviceWidth) {
    const std::string window = Capture("timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1");
    if (window.empty()) return false;
    // Bare Xvfb has no window manager to give a new window the keys: after an
    // earlier window of the same server went away the focus may rest on
    // nothing, and every key typed would be lost.
    Run("windowfocus " + window);
    int ww = 0;
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) x_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y_ = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    }
    scale_ = ww / static_cast<double>(deviceWidth);
    return x_ >= 0 && y_ >= 0 && ww > 0;
  }
  // Screen points of the device to the X display.
  std::string At(int x, int y) const {
    return std::to_string(x_ + static_cast<int>(x * scale_)) + " " + std::to_string(y_ + static_cast<int>(y * scale_));
  }
  bool Click(int x, int y) const { return Run(shellcmd::PointerTo(At(x, y)) + " click 1"); }
  bool ClickCentre(HWND window) const {
    const RECT r = AutoGetWindowState(window).windowRect;
    return Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool Drag(const std::vector<POINT>& points) const {
    std::string command = shellcmd::PointerTo(At(points[0].x, points[0].y)) + " mousedown 1";
    for (size_t i = 1; i < points.size(); ++i) command += " " + shellcmd::PointerTo(At(points[i].x, points[i].y));
    return Run(command + " mouseup 1");
  }
  bool Type(const std::string& utf8) const { return Run("type --delay 60 '" + utf8 + "'"); }
  bool Key(const std::string& keys) const { return Run("key " + keys); }
  void Shot(const std::string& name) const {
    std::system(
        ("import -window root '" + std::string(SORVI_NEWCOMER_OUTPUT) + "/" + name + ".png' > /dev/null 2>&1").c_str());
  }

 private:
  static bool Run(const std::string& args) {
    return std::system(("timeout 30 xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
  }
  int x_ = -1, y_ = -1;
  double scale_ = 1;
};

// How long a step of the user's waits for what it caused (a window shown, a
// tap taken, the program ended) before it fails. A safety net only, met by
// a step that would never end: a busy machine (a sanitizer build beside
// other builds) may take many seconds for what takes a moment alone.
inline constexpr int kStepWaitMs = 60000;

// Waits in real time until `pred` holds, at most `ms`.
template <typename Pred>
inline bool WaitFor(Pred pred, int ms = kStepWaitMs) {
  for (int i = 0; i < ms / 20 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return pred();
}

// The middle of a menu item: the platform's pop-up lays its items out one
// text line and 8 pixels (96 dpi) high, separators 7, inside a 1-pixel border.
inline POINT ItemCentre(const RECT& menu, const std::vector<AutoMenuItem>& items, const std::u16string& text) {
  int top = menu.top + 1;
  for (const AutoMenuItem& item : items) {
    const int height = (item.flags & MF_SEPARATOR) ? ScaleToScreenDpi(7) : MenuTextHeight() + ScaleToScreenDpi(8);
    if (item.text == text) return POINT{(menu.left + menu.right) / 2, top + height / 2};
    top += height;
  }
  return POINT{-1, -1};
}

// A menu-bar key, then an item of its menu or of one of its submenus.
inline bool ChooseFromMenuBar(const User& user, HWND owner, int key, const std::vector<std::u16string>& path) {
  HWND bar = SHFindMenuBar(owner);
  if (!bar) return false;
  const RECT b = AutoGetWindowState(bar).windowRect;
  const int keys = static_cast<int>(AutoMenuBarKeys(owner).size());
  if (keys == 0) return false;
  const int width = (b.right - b.left) / keys;
  AutoMenuClearHistory();
  if (!user.Click(b.left + width * key + width / 2, (b.top + b.bottom) / 2)) return false;
  AutoMenuInfo info;
  if (!AutoMenuWaitOpen(10000, &info)) return false;
  RECT rect = info.rect;
  std::vector<AutoMenuItem> items = info.items;
  for (size_t step = 0; step < path.size(); ++step) {
    const POINT p = ItemCentre(rect, items, path[step]);
    if (p.x < 0) return false;
    const RECT opened = rect;
    std::vector<AutoMenuItem> next;
    for (const AutoMenuItem& item : items)
      if (item.text == path[step]) next = item.popup;
    if (!user.Click(p.x, p.y)) return false;
    if (step + 1 == path.size()) break;
    // The submenu's window: the pop-up that is not the one before.
    struct Search {
      RECT opened;
      HWND found;
    } search{opened, nullptr};
    WaitFor([&] {
      EnumWindows(
          [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            WCHAR cls[32] = {};
            GetClassNameW(w, cls, 32);
            const RECT r = AutoGetWindowState(w).windowRect;
            if (std::u16string(cls) == u"PopupMenuClass" && IsWindowVisible(w) &&
                (r.left != s->opened.left || r.top != s->opened.top))
              s->found = w;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      return search.found != nullptr;
    });
    HWND sub = search.found;
    if (!sub) return false;
    rect = AutoGetWindowState(sub).windowRect;
    items = next;
  }
  return true;
}

inline std::u16string TextOf(HWND field) {
  std::vector<WCHAR> buffer(4096, 0);
  AutoSendMessage(field, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::u16string(buffer.data());
}

// The text of row `row` of the main window's results list, as the list
// asks its owner for it.
inline std::u16string MainRowText(HWND window, uint32_t row) {
  WCHAR text[128] = {};
  WCHAR second[128] = {};
  ListItemTextRequest request{kMainResultsList, row, text, second, 128};
  AutoSendMessage(window, kMainItemTextRequest, 0, reinterpret_cast<LPARAM>(&request));
  return std::u16string(text);
}

// Types into a field and looks at what arrived, retyping when it differs.
// Characters the keyboard lacks are bound to keys of their own while they
// are typed (BoundKeys): nothing typed is lost to a program slow to read
// it (`expected` is `utf8` as the field shows it).
inline bool TypeInto(const User& hand, HWND field, const std::string& utf8, const std::u16string& expected) {
  const BoundKeys keys(expected);
  for (int attempt = 0; attempt < 3; ++attempt) {
    hand.ClickCentre(field);
    if (const size_t n = TextOf(field).size(); n > 0) {
      hand.Key("End");
      hand.Key("--repeat " + std::to_string(n) + " --repeat-delay 30 BackSpace");
    }
    hand.Type(utf8);
    // A busy machine may take seconds to deliver what was typed.
    if (WaitFor([&] { return TextOf(field) == expected; }, 10000)) return true;
  }
  return false;
}

// The middle of a tab of the sheet, in screen points.
inline POINT TabCentre(HWND sheet, int index) {
  HWND tab = GetDlgItem(sheet, PSH_TABCONTROL_ID);
  RECT r{};
  if (!tab || !AutoSendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
    return POINT{-1, -1};
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tab, &p);
  return p;
}

// The middle of a row of a list control in screen points, or {-1, -1} when
// the row is not among those shown.
inline POINT ListRowCentre(HWND list, uint32_t row) {
  const auto* rows = static_cast<const ListState*>(GetControlState(list, u"SorviListInfo"));
  const auto top = static_cast<uint32_t>(AutoSendMessage(list, kListGetInfo, 3, 0));
  if (!rows || row < top) return POINT{-1, -1};
  int rowTop = 0, rowHeight = 0;
  ListRowAtY(rows, rows->rect.y, &rowTop, &rowHeight);
  POINT at{rows->rect.x + rows->rect.width / 2,
           rows->rect.y + static_cast<int>(row - top) * rowHeight + rowHeight / 2};
  if (at.y >= rows->rect.y + rows->rect.height) return POINT{-1, -1};
  ClientToScreen(list, &at);
  return at;
}

// A combo box's row chosen with the pen from its dropped list.
inline bool ChooseComboRow(const User& hand, HWND combo, int row) {
  const auto rowHeight = static_cast<int>(AutoSendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  if (rowHeight <= 0 || !hand.ClickCentre(combo)) return false;
  HWND drop = nullptr;
  if (!WaitFor([&] { return (drop = AutoFindWindow(nullptr, u"ComboLBox", -1)) && IsWindowVisible(drop); }))
    return false;
  const RECT r = AutoGetWindowState(drop).windowRect;
  hand.Click((r.left + r.right) / 2, r.top + 1 + row * rowHeight + rowHeight / 2);
  return WaitFor([&] { return AutoSendMessage(combo, CB_GETCURSEL, 0, 0) == row && !IsWindowVisible(drop); });
}

// A field's whole text replaced as typed: the caret put after the text by a
// tap at the field's bottom right, everything erased, the text typed and
// checked.
inline bool ReplaceText(const User& hand, HWND field, const std::string& utf8, const std::u16string& expected) {
  const BoundKeys keys(expected);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const RECT r = AutoGetWindowState(field).windowRect;
    if (r.right <= r.left) return false;
    hand.Click(r.right - 6, r.bottom - 6);
    if (const size_t n = TextOf(field).size(); n > 0)
      hand.Key("--repeat " + std::to_string(n) + " --repeat-delay 30 BackSpace");
    hand.Type(utf8);
    if (WaitFor([&] { return TextOf(field) == expected; }, 10000)) return true;
  }
  return false;
}

// Every window owned by `main` (directly or not) closed, the last first, so
// that a user's run that stopped half-way leaves no modal loop for the test
// to wait on.
inline void CloseWindowsOver(HWND main) {
  for (int round = 0; round < 20; ++round) {
    struct Found {
      HWND main, last;
    } found{main, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* f = reinterpret_cast<Found*>(p);
          HWND owner = w;
          while (owner && owner != f->main) owner = GetWindow(owner, GW_OWNER);
          if (w != f->main && owner == f->main && IsWindowVisible(w)) f->last = w;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.last) return;
    PostMessageW(found.last, WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindow(found.last) || !IsWindowVisible(found.last); }, 3000);
  }
}

// A step that failed, noted; the windows it left open over `main` are
// closed, so that no modal loop is left for the test to wait on.
inline void Fail(std::vector<std::string>& failures, const std::string& what, HWND main) {
  failures.push_back(what);
  CloseWindowsOver(main);
}

}  // namespace newcomer
