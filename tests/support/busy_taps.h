// Taps on a button that come in while the program is busy: all of them
// queued before the first is handled, as quick taps wait behind a slow
// step. Behind them, from inside whatever loop runs by then, a look at the
// screens they opened; the top one is closed as the shell's Done button
// closes it, and the screens left after that are counted. For the window tests of
// every folder.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/window.h"

namespace busyfix {

class BusyTaps {
 public:
  BusyTaps() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = StepProc;
      wc.lpszClassName = u"BusyTapsSteps";
      return RegisterClassW(&wc) != 0;
    }();
    if (registered)
      steps_ = CreateWindowExW(0, u"BusyTapsSteps", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  ~BusyTaps() {
    if (steps_ && IsWindow(steps_)) DestroyWindow(steps_);
  }
  BusyTaps(const BusyTaps&) = delete;
  BusyTaps& operator=(const BusyTaps&) = delete;

  // Queues `count` taps on the middle of `button`, none handled yet, then
  // the look behind them; `then` runs after it (to close the way back).
  void Tap(HWND button, int count, std::function<void()> then) {
    RECT r{};
    GetWindowRect(button, &r);
    TapAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, count, std::move(then));
  }
  // The same at a screen point.
  void TapAt(POINT at, int count, std::function<void()> then) {
    opened = left = -1;
    then_ = std::move(then);
    before_ = Screens({});
    AutoHoldInput(TRUE);
    for (int i = 0; i < count; ++i) AutoTap(at.x, at.y);
    AutoHoldInput(FALSE);
    PostMessageW(steps_, kLook, kRounds, reinterpret_cast<LPARAM>(this));
  }
  // Runs `act` behind what is queued now, from whichever loop takes it (a
  // menu's that queued input opens, say).
  void After(std::function<void()> act) {
    act_ = std::move(act);
    PostMessageW(steps_, kAfter, 0, reinterpret_cast<LPARAM>(this));
  }

  int opened = -1;  // screens the taps opened
  int left = -1;    // screens still open once the top one was closed

 private:
  static constexpr UINT kLook = WM_APP + 0x5B1;
  static constexpr UINT kCheck = WM_APP + 0x5B2;
  static constexpr UINT kAfter = WM_APP + 0x5B3;
  // What the taps posted (a menu's command), and what that posted in turn,
  // is handled before the look: it goes to the back of the queue this many
  // times first.
  static constexpr WPARAM kRounds = 4;

  // The top-level dialogs and windows made from templates that are open now
  // and were not in `before`, oldest first.
  static std::vector<HWND> Screens(const std::vector<HWND>& before) {
    std::vector<HWND> out;
    for (HWND h : AutoOpenDialogs())
      if (IsWindow(h) && GetAncestor(h, GA_ROOT) == h && std::find(before.begin(), before.end(), h) == before.end())
        out.push_back(h);
    return out;
  }

  static LRESULT StepProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BusyTaps*>(lParam);
    if (msg == kAfter) {
      if (self->act_) self->act_();
      return 0;
    }
    if (msg != kLook && msg != kCheck) return DefWindowProcW(window, msg, wParam, lParam);
    if (wParam > 0) {
      PostMessageW(window, msg, wParam - 1, lParam);
      return 0;
    }
    const std::vector<HWND> screens = Screens(self->before_);
    if (msg == kLook) {
      self->opened = static_cast<int>(screens.size());
      if (!screens.empty()) PostMessageW(screens.back(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
      PostMessageW(window, kCheck, kRounds, lParam);
      return 0;
    }
    self->left = static_cast<int>(screens.size());
    // Nothing may stay open over the loop that runs the test.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
      if (!EndDialog(*it, 0)) DestroyWindow(*it);
    if (self->then_) self->then_();
    return 0;
  }

  HWND steps_ = nullptr;
  std::vector<HWND> before_;
  std::function<void()> then_;
  std::function<void()> act_;
};

}  // namespace busyfix
