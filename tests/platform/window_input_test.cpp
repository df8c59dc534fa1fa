// Focus, capture, activation, stylus and key routing, double-click
// synthesis and hot keys.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "platform/window_internal.h"
#include "tests/platform/window_test_util.h"

using namespace wintest;

namespace {

using InputTest = WindowTest;

// Turns a point in hwnd's client coordinates into screen coordinates, as the Auto* pen and tap
// calls expect.
POINT Screen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

TEST_F(InputTest, FocusMessagesNameTheOtherWindow) {
  HWND top = Top();
  HWND a = Child(top, 1, 0, 0, 50, 50);
  HWND b = Child(top, 2, 50, 0, 50, 50);
  SetFocus(a);
  TheLog().Clear();
  // SetFocus returns the window that held the focus before.
  EXPECT_EQ(SetFocus(b), a);
  auto recs = TheLog().All();
  std::vector<std::tuple<HWND, UINT, WPARAM>> got;
  for (const Rec& r : recs)
    if (r.msg == WM_SETFOCUS || r.msg == WM_KILLFOCUS) got.emplace_back(r.hwnd, r.msg, r.wParam);
  // Each message's wParam names the other window: the one losing focus gets the new owner, and the
  // new owner gets the old one.
  std::vector<std::tuple<HWND, UINT, WPARAM>> want{{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b)},
                                                    {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a)}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(GetFocus(), b);
  // Focusing a window of an inactive top-level window activates that first.
  HWND other = Top(0, 52, 100, 100);
  EXPECT_EQ(GetActiveWindow(), other);
  SetFocus(a);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetForegroundKeyboardTarget(), a);
  // Disabling an ancestor of the focus takes the focus away.
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EnableWindow(top, TRUE);
}

TEST_F(InputTest, CaptureChangesAreReportedAndMovesFollowCapture) {
  HWND top = Top();
  HWND a = Child(top, 1, 10, 10, 50, 50);
  HWND b = Child(top, 2, 100, 10, 50, 50);
  SetCapture(a);
  TheLog().Clear();
  // SetCapture returns the window that held the capture before.
  EXPECT_EQ(SetCapture(b), a);
  auto changed = TheLog().Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].hwnd, a);
  // The window losing capture is told in lParam who took it.
  EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), b);
  // A move far left of b still goes to b, in b's coordinates (negative).
  TheLog().Clear();
  POINT down = Screen(b, 5, 5);
  AutoPenDown(down.x, down.y);
  // a's client origin is at x 10 and b's at x 100, both at y 10. The same point in b's coordinates
  // is (-90, 0).
  POINT far = Screen(a, 0, 0);
  AutoPenMove(far.x, far.y);
  auto moves = TheLog().Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, b);
  // LOWORD is cast to SHORT so that the negative coordinate reads as -90 rather than 65446.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(moves[0].lParam)), -90);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(moves[0].lParam)), 0);
  AutoPenUp(far.x, far.y);
  TheLog().Clear();
  ReleaseCapture();
  changed = TheLog().Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].hwnd, b);
  // Released outright, so lParam names no new owner.
  EXPECT_EQ(changed[0].lParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, StylusGoesToTheDeepestEnabledWindow) {
  HWND top = Top(0, 52, 480, 536);
  HWND panel = Child(top, 1, 0, 0, 200, 200);
  HWND button = Child(panel, 2, 10, 10, 50, 50);
  // Disabled but visible, lying over the panel.
  HWND off = Child(panel, 3, 100, 10, 50, 50, WS_VISIBLE | WS_DISABLED);
  struct Case {
    HWND at;
    int x, y;
    HWND expected;
  } cases[] = {{button, 5, 5, button}, {panel, 5, 150, panel}, {off, 5, 5, panel}};
  for (const Case& k : cases) {
    TheLog().Clear();
    POINT p = Screen(k.at, k.x, k.y);
    AutoTap(p.x, p.y);
    auto downs = TheLog().Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, k.expected);
    EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
    EXPECT_EQ(TheLog().Of(WM_LBUTTONUP).size(), 1u);
  }
  // A disabled top-level window (owner of a modal dialog) drops taps.
  EnableWindow(top, FALSE);
  TheLog().Clear();
  POINT p = Screen(button, 5, 5);
  AutoTap(p.x, p.y);
  EXPECT_TRUE(TheLog().Of(WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, TapActivatesTheTappedTopLevelWindow) {
  HWND a = Top(0, 52, 200, 200);
  HWND b = Top(240, 52, 200, 200);
  // b was created last, so it starts out active.
  EXPECT_EQ(GetActiveWindow(), b);
  TheLog().Clear();
  // Screen point (20,100) lies inside a, whose top-left corner is at (0,52).
  AutoTap(20, 100);
  EXPECT_EQ(GetActiveWindow(), a);
  auto act = TheLog().Of(WM_ACTIVATE, a);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
  // Activation comes before the tap itself.
  auto msgs = TheLog().Msgs(a, {WM_ACTIVATE, WM_LBUTTONDOWN});
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_ACTIVATE, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, DoubleClicksAreSynthesisedForClassesThatAsk) {
  HWND top = Top();
  HWND dbl = Child(top, 1, 0, 0, 200, 200, WS_VISIBLE, kDblClass);
  HWND plain = Child(top, 2, 220, 0, 200, 200);
  struct Step {
    HWND hwnd;
    int x, y;
    DWORD waitBefore;
    UINT expected;
  } steps[] = {
      {dbl, 10, 10, 1000, WM_LBUTTONDOWN},
      {dbl, 12, 11, 100, WM_LBUTTONDBLCLK},   // second tap, close and quick
      {dbl, 12, 11, 100, WM_LBUTTONDOWN},     // a third tap starts again
      {dbl, 12, 11, 501, WM_LBUTTONDOWN},     // too slow
      {dbl, 40, 11, 100, WM_LBUTTONDOWN},     // too far
      {plain, 10, 10, 1000, WM_LBUTTONDOWN},
      {plain, 10, 10, 100, WM_LBUTTONDOWN},   // class without CS_DBLCLKS
  };
  for (const Step& s : steps) {
    AutoAdvanceClock(s.waitBefore);
    TheLog().Clear();
    POINT p = Screen(s.hwnd, s.x, s.y);
    AutoTap(p.x, p.y);
    EXPECT_EQ(TheLog().Msgs(s.hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
              (std::vector<UINT>{s.expected, WM_LBUTTONUP}))
        << s.x << " after " << s.waitBefore;
  }
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndCharactersFollow) {
  HWND top = Top();
  HWND field = Child(top, 1001, 0, 0, 100, 30);
  SetFocus(field);
  TheLog().Clear();
  AutoKeyPress(VK_RETURN);
  AutoTypeText(u"中a");
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Rec& r : TheLog().All())
    if (r.hwnd == field && (r.msg == WM_KEYDOWN || r.msg == WM_KEYUP || r.msg == WM_CHAR)) got.emplace_back(r.msg, r.wParam);
  // A key press gives down, char 13, up. Typed text arrives as WM_CHAR alone, with the UTF-16 unit
  // of each character.
  std::vector<std::pair<UINT, WPARAM>> want{{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN},
                                             {WM_CHAR, 0x4E2D},      {WM_CHAR, 'a'}};
  EXPECT_EQ(got, want);
  // The key is up again after AutoKeyPress, so no bit is set.
  EXPECT_EQ(GetKeyState(VK_RETURN), 0);
  AutoKeyDown(VK_SHIFT);
  // The high bit, which makes the SHORT negative, marks a key that is held down.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  AutoKeyUp(VK_SHIFT);
  auto ups = TheLog().Of(WM_KEYUP, field);
  ASSERT_FALSE(ups.empty());
  // Bit 31 of a key-up's lParam is the transition state, set on release.
  EXPECT_NE(ups.back().lParam & static_cast<LPARAM>(0x80000000u), 0);
}

TEST_F(InputTest, HotKeysTakeTheApplicationButtons) {
  HWND top = Top();
  SetFocus(top);
  ASSERT_TRUE(RegisterHotKey(top, 0x30, 0, VK_APP1));
  // A second id for the same key and modifiers is refused while the first holds it.
  EXPECT_FALSE(RegisterHotKey(top, 0x31, 0, VK_APP1));
  TheLog().Clear();
  AutoKeyPress(VK_APP1);
  auto hot = TheLog().Of(WM_HOTKEY, top);
  ASSERT_EQ(hot.size(), 1u);
  // wParam is the id given at registration, and the high word of lParam is the virtual key.
  EXPECT_EQ(hot[0].wParam, 0x30u);
  EXPECT_EQ(HIWORD(hot[0].lParam), VK_APP1);
  // The hot key takes the press, so the focus window gets no WM_KEYDOWN.
  EXPECT_TRUE(TheLog().Of(WM_KEYDOWN).empty());
  EXPECT_TRUE(UnregisterHotKey(top, 0x30));
  EXPECT_TRUE(AllKeys(TRUE));
  EXPECT_TRUE(IsAllKeysMode());
  // AllKeys is switched back off so that later tests start without it.
  AllKeys(FALSE);
}

TEST_F(InputTest, ForeignForegroundWindowAnswersCopy) {
  // A scripted program of its own: it puts its selection on the clipboard.
  HWND foreign = Top(0, 52, 100, 100, WS_VISIBLE, 0, nullptr, u"Notes");
  ASSERT_TRUE(MarkForeignWindow(foreign));
  foreign_.push_back(foreign);
  // Answers WM_COPY for the foreign window by putting its text on the clipboard. The block has
  // room for the text and its terminator: (2 + 1) × 2 bytes for two characters.
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == foreign && msg == WM_COPY) {
      OpenClipboard(hwnd);
      EmptyClipboard();
      const std::u16string text = u"你好";
      auto* block = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * 2));
      std::copy(text.begin(), text.end(), block);
      block[text.size()] = 0;
      // The block is handed to SetClipboardData, and the test does not free it.
      SetClipboardData(CF_UNICODETEXT, block);
      CloseClipboard();
      return 0;
    }
    return std::nullopt;
  };
  SetForegroundWindow(foreign);
  EXPECT_EQ(GetForegroundWindow(), foreign);
  EXPECT_TRUE(IsForeignWindow(foreign));
  // A window marked foreign is not found under the test class.
  EXPECT_EQ(FindWindowW(kClass, nullptr), nullptr);  // not one of ours
  // The copy request goes to the foreground keyboard target, which here is the foreign window.
  SendMessageW(GetForegroundKeyboardTarget(), WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // This returns its own allocation of the text, which the test frees with LocalFree after reading
  // it.
  HANDLE copy = GetClipboardDataAlloc(CF_UNICODETEXT);
  CloseClipboard();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(static_cast<WCHAR*>(copy)), u"你好");
  LocalFree(copy);
}

TEST_F(InputTest, APopupOverAnotherProgramGivesItTheForegroundBack) {
  HWND ours = Top();
  // Runs once with the foreign window visible and once with it hidden. In both runs, destroying
  // the pop-up must give the foreground back to its owner.
  for (DWORD style : {DWORD{WS_VISIBLE}, DWORD{0}}) {
    SCOPED_TRACE(style ? "drawn" : "hidden, as the desktop's stand-in");
    HWND foreign = Top(0, 0, 0, 0, style, 0, nullptr, u"");
    ASSERT_TRUE(MarkForeignWindow(foreign));
    foreign_.push_back(foreign);
    SetForegroundWindow(foreign);
    // Owned by the foreign window, so that window is where the foreground goes back to.
    HWND popup = Top(20, 80, 200, 200, WS_VISIBLE, 0, foreign, u"pop-up");
    SetForegroundWindow(popup);
    ASSERT_EQ(GetForegroundWindow(), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetForegroundWindow(), foreign) << "not our other window";
    // ours, the window created at the start, must not take over the activation.
    EXPECT_NE(GetActiveWindow(), ours);
  }
}

}  // namespace

namespace {

TEST_F(InputTest, AutomationFromAnotherThreadRunsOnTheUiThread) {
  HWND top = Top();
  HWND field = Child(top, 1001, 0, 0, 100, 40, WS_VISIBLE, kDblClass);
  DWORD uiThread = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::vector<DWORD> threads;
  std::vector<UINT> seen;
  // Records the thread and kind of each message that field receives, so the test can check that
  // each one ran on the UI thread.
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == field && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_TIMER || msg == WM_CHAR)) {
      threads.push_back(GetCurrentThreadId());
      seen.push_back(msg);
    }
    return std::nullopt;
  };
  SetFocus(field);
  // 500 ms timer. The driver moves the clock 100 and then 400 ms, so the timer falls due after the
  // double tap and before the typed character.
  SetTimer(field, 37125, 500, nullptr);
  std::u16string text;
  AutoWindowState state{};
  // Every Auto* call is made from this thread while the UI thread only pumps messages. Returned
  // values, such as the text and state, are read back here.
  std::thread driver([&] {
    AutoTapWindow(field, 5, 5);
    AutoAdvanceClock(100);
    AutoTapWindow(field, 5, 5);
    AutoAdvanceClock(400);
    AutoTypeText(u"x");
    AutoSendMessage(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"typed"));
    text = AutoGetWindowText(field);
    state = AutoGetWindowState(field);
    done = true;
    // Wakes GetMessageW after done is set, so the loop sees the flag and ends.
    PostThreadMessageW(uiThread, WM_NULL, 0, 0);
  });
  MSG m;
  while (!done.load() && GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  driver.join();
  KillTimer(field, 37125);
  // Trace: a press, then a double click 100 ms later, then WM_TIMER once 500 ms have passed, then
  // the typed character.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_TIMER, WM_CHAR}));
  for (DWORD t : threads) EXPECT_EQ(t, uiThread);
  EXPECT_EQ(text, u"typed");
  EXPECT_TRUE(state.exists);
  EXPECT_TRUE(state.focused);
  EXPECT_TRUE(state.visible);
  // Lookup by class and id, by parent and id, and by a class that does not match, which finds
  // nothing.
  EXPECT_EQ(AutoFindWindow(nullptr, kDblClass, 1001), field);
  EXPECT_EQ(AutoFindWindow(top, nullptr, 1001), field);
  EXPECT_EQ(AutoFindWindow(top, kClass, 1001), nullptr);
}

}  // namespace

namespace {

// ---- Input that came in while the program was busy ----
// Queued before any of it is handled, it is addressed as it is handled: a
// press whose window a screen now covers or a box now holds is dropped with
// its release, keys go to the focus as it then stands.

enum Role { kButton, kBeside, kField, kNextField, kScrolled, kCover, kRoles };

// Windows of one case, indexed by Role. The kCover slot stays null unless the case's action
// creates a cover.
struct Scene {
  HWND top = nullptr;
  HWND w[kRoles] = {};
};

// An input message as a role's window got it: the character of WM_CHAR, the
// code of WM_VSCROLL (0 for the stylus).
struct Got {
  Role role;
  UINT msg;
  WPARAM code;
  // Compared member by member, so EXPECT_EQ can compare whole lists.
  bool operator==(const Got&) const = default;
};

// Prints a Got in readable form when an expectation fails.
std::ostream& operator<<(std::ostream& out, const Got& g) {
  return out << "{role " << g.role << ", 0x" << std::hex << g.msg << ", " << std::dec << g.code << "}";
}

// When top receives this, the hook destroys the cover. It lets a case remove the cover between
// queued pen events.
constexpr UINT kCloseCover = WM_APP + 1;

// Input calls queue without handling anything while this lives.
struct Busy {
  // Holds input while alive, so the Auto* calls inside its scope only queue. It lets go again when
  // it ends.
  Busy() { AutoHoldInput(TRUE); }
  ~Busy() { AutoHoldInput(FALSE); }
};

// The action runs at most once, during the first time the trigger window handles triggerMsg. The
// expected list holds every input message that the roles' windows got.
struct BusyCase {
  const char* name;
  Role trigger;  // the window whose first `triggerMsg`...
  UINT triggerMsg;
  std::function<void(Scene&)> act;    // ...does this while it is handled
  std::function<void(Scene&)> input;  // queued before anything is handled
  std::vector<Got> expected;
};

// Returns the middle of the window rectangle, in screen coordinates.
POINT Middle(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void TapRole(Scene& s, Role r) {
  const POINT p = Middle(s.w[r]);
  AutoTap(p.x, p.y);
}

// Scripts the box's IDOK answer first, because MessageBoxW does not return until the box is
// answered.
void OpenBox(Scene& s) {
  AutoExpectMessageBox(u"Busy", u"Box", IDOK);
  MessageBoxW(s.top, u"Busy", u"Box", MB_OK);
}

// A top-level pop-up with the case's ordinary window class. It spans 480 by 536 from screen point
// (0,52).
void Cover(Scene& s) {
  s.w[kCover] =
      CreateWindowExW(0, kClass, u"cover", WS_POPUP | WS_VISIBLE, 0, 52, 480, 536, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(InputTest, InputQueuedWhileBusyIsAddressedWhenHandled) {
  // In each tap case the first tap's release runs the action. If that action opens a box or a
  // cover, the second tap's press and release are both dropped. In the third case the release is
  // dropped with its press even though the cover is gone by the time it is handled.
  const std::vector<BusyCase> cases = {
      {"a box opened by the first tap holds the window",
       kButton,
       WM_LBUTTONUP,
       OpenBox,
       [](Scene& s) {
         TapRole(s, kButton);
         TapRole(s, kButton);
       },
       {{kButton, WM_LBUTTONDOWN, 0}, {kButton, WM_LBUTTONUP, 0}}},
      {"a window shown over the button by the first tap",
       kButton,
       WM_LBUTTONUP,
       Cover,
       [](Scene& s) {
         TapRole(s, kButton);
         TapRole(s, kButton);
       },
       {{kButton, WM_LBUTTONDOWN, 0}, {kButton, WM_LBUTTONUP, 0}}},
      {"the cover gone between a dropped press and its release",
       kButton,
       WM_LBUTTONUP,
       Cover,
       [](Scene& s) {
         TapRole(s, kButton);
         const POINT p = Middle(s.w[kButton]);
         AutoPenDown(p.x, p.y);
         PostMessageW(s.top, kCloseCover, 0, 0);
         AutoPenUp(p.x, p.y);
       },
       {{kButton, WM_LBUTTONDOWN, 0}, {kButton, WM_LBUTTONUP, 0}}},
      {"nothing in the way",
       kButton,
       WM_LBUTTONUP,
       [](Scene&) {},
       [](Scene& s) {
         TapRole(s, kButton);
         TapRole(s, kButton);
       },
       {{kButton, WM_LBUTTONDOWN, 0},
        {kButton, WM_LBUTTONUP, 0},
        {kButton, WM_LBUTTONDOWN, 0},
        {kButton, WM_LBUTTONUP, 0}}},
      {"a double tap",
       kBeside,
       WM_LBUTTONUP,
       [](Scene&) {},
       [](Scene& s) {
         TapRole(s, kBeside);
         TapRole(s, kBeside);
       },
       {{kBeside, WM_LBUTTONDOWN, 0},
        {kBeside, WM_LBUTTONUP, 0},
        {kBeside, WM_LBUTTONDBLCLK, 0},
        {kBeside, WM_LBUTTONUP, 0}}},
      {"the stylus captured by the press",
       kButton,
       WM_LBUTTONDOWN,
       [](Scene& s) { SetCapture(s.w[kButton]); },
       [](Scene& s) {
         // The press takes capture on the button. The move and release over kBeside must then
         // still reach the button.
         const POINT p = Middle(s.w[kButton]), q = Middle(s.w[kBeside]);
         AutoPenDown(p.x, p.y);
         AutoPenMove(q.x, q.y);
         AutoPenUp(q.x, q.y);
       },
       {{kButton, WM_LBUTTONDOWN, 0}, {kButton, WM_MOUSEMOVE, 0}, {kButton, WM_LBUTTONUP, 0}}},
      {"a scroll bar's thumb dragged",
       kScrolled,
       WM_NULL,
       [](Scene&) {},
       [](Scene& s) {
         RECT r{};
         GetWindowRect(s.w[kScrolled], &r);
         // x is the middle of the vertical scroll bar and y lies three pixels below its up arrow,
         // where the thumb sits at position 0. The drag then moves 60 pixels down.
         const int bar = GetSystemMetrics(SM_CXVSCROLL), x = r.right - bar / 2, y = r.top + bar + 3;
         AutoPenDown(x, y);
         AutoPenMove(x, y + 60);
         AutoPenUp(x, y + 60);
       },
       {{kScrolled, WM_VSCROLL, SB_THUMBTRACK},
        {kScrolled, WM_VSCROLL, SB_THUMBPOSITION},
        {kScrolled, WM_VSCROLL, SB_ENDSCROLL}}},
      {"the focus moved by the first key",
       kField,
       WM_CHAR,
       [](Scene& s) { SetFocus(s.w[kNextField]); },
       [](Scene&) { AutoTypeText(u"abc"); },
       {{kField, WM_CHAR, 'a'}, {kNextField, WM_CHAR, 'b'}, {kNextField, WM_CHAR, 'c'}}},
      {"a box opened by the first key",
       kField,
       WM_CHAR,
       OpenBox,
       [](Scene&) { AutoTypeText(u"abc"); },
       {{kField, WM_CHAR, 'a'}}},
  };
  // Each case builds a fresh scene, queues its input while busy, pumps, and compares what the
  // roles' windows got. It then tears everything down.
  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.name);
    AutoAdvanceClock(1000);  // no double tap with the case before
    Scene s;
    s.top = Top();
    s.w[kButton] = Child(s.top, 1, 20, 20, 100, 60);
    s.w[kBeside] = Child(s.top, 2, 140, 20, 100, 60, WS_VISIBLE, kDblClass);
    s.w[kField] = Child(s.top, 3, 20, 100, 100, 30);
    s.w[kNextField] = Child(s.top, 4, 140, 100, 100, 30);
    s.w[kScrolled] = Child(s.top, 5, 20, 200, 200, 200, WS_VISIBLE | WS_VSCROLL);
    // Range 0 to 99, page 10, position 0, so there is a thumb to drag.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(s.w[kScrolled], SB_VERT, &si, TRUE);
    SetFocus(s.w[kField]);
    // Setup messages are handled before the log is cleared, so they do not count.
    PumpPendingMessages();
    bool acted = false;
    // The cover is destroyed when kCloseCover arrives. Each case's action runs the first time its
    // trigger message reaches its trigger window.
    TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (hwnd == s.top && msg == kCloseCover && s.w[kCover]) DestroyWindow(s.w[kCover]);
      if (!acted && hwnd == s.w[c.trigger] && msg == c.triggerMsg) {
        acted = true;
        c.act(s);
      }
      return std::nullopt;
    };
    TheLog().Clear();
    {
      Busy busy;
      c.input(s);
    }
    // Only presses and characters are checked here as a sign that nothing was handled yet.
    EXPECT_TRUE(TheLog().Msgs(nullptr, {WM_LBUTTONDOWN, WM_CHAR}).empty()) << "nothing handled while busy";
    AutoPump();
    std::vector<Got> got;
    for (const Rec& r : TheLog().All()) {
      if (r.msg != WM_LBUTTONDOWN && r.msg != WM_LBUTTONUP && r.msg != WM_MOUSEMOVE && r.msg != WM_LBUTTONDBLCLK &&
          r.msg != WM_CHAR && r.msg != WM_VSCROLL)
        continue;
      // Each logged message is mapped to its role, matching windows by handle. The code is the
      // character for WM_CHAR, the scroll request for WM_VSCROLL, and 0 for everything else.
      for (int role = 0; role < kRoles; ++role)
        if (s.w[role] && r.hwnd == s.w[role])
          got.push_back(Got{static_cast<Role>(role), r.msg,
                            r.msg == WM_CHAR      ? r.wParam
                            : r.msg == WM_VSCROLL ? LOWORD(r.wParam)
                                                  : 0});
    }
    EXPECT_EQ(got, c.expected);
    // Any box a case opened must have been answered as scripted.
    EXPECT_TRUE(AutoScriptFailures().empty());
    // The hook refers to this case's scene and case, so it is cleared before they go away.
    // Capture, scripts and windows are also reset, so the next case starts clean.
    TheHook() = nullptr;
    ReleaseCapture();
    AutoResetDialogScripts();
    if (s.w[kCover] && IsWindow(s.w[kCover])) DestroyWindow(s.w[kCover]);
    DestroyWindow(s.top);
    PumpPendingMessages();
  }
}

// Input is addressed only by the peek that takes it: a peek that leaves it
// queued (PM_NOREMOVE, or a range it falls outside) looks and changes
// nothing, so what happens before it is taken still counts.
TEST_F(InputTest, APeekThatLeavesInputQueuedDoesNotAddressIt) {
  HWND top = Top();
  HWND field = Child(top, 1, 20, 100, 100, 30);
  HWND next = Child(top, 2, 140, 100, 100, 30);
  SetFocus(field);
  PumpPendingMessages();
  MSG m{};
  {
    Busy busy;
    AutoTypeText(u"x");
  }
  // With PM_NOREMOVE the character is shown going to field, the focus at the time of the peek.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(m.hwnd, field) << "where it would go now";
  SetFocus(next);
  // Taken after the focus moved, so it goes to next. The earlier peek had fixed nothing.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, next) << "where it goes when taken";

  HWND button = Child(top, 3, 20, 20, 100, 60);
  {
    Busy busy;
    const POINT p = Middle(button);
    AutoTap(p.x, p.y);
  }
  // The key range leaves the queued press alone, so it is still not addressed.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << "the press stays queued";
  // A new top-level window created over the button before the press is taken.
  HWND cover = Top();
  TheLog().Clear();
  PumpPendingMessages();
  // The press is addressed only when it is taken. By then it lands on the cover, so it is dropped
  // together with its release.
  EXPECT_TRUE(TheLog().Msgs(nullptr, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty()) << "dropped when taken, covered by then";
  DestroyWindow(cover);
}

// A worker's question box takes the taps the UI thread's queue holds for
// it: addressed there, they are passed on to the worker's queue.
TEST_F(InputTest, AWorkersBoxGetsItsInputThroughTheUiThread) {
  Top();
  std::promise<int> answer;
  std::future<int> answered = answer.get_future();
  // MessageBoxW blocks the worker until the box is answered, and the promise carries the answer
  // back.
  std::thread worker([&] { answer.set_value(MessageBoxW(nullptr, u"Go on?", u"Question", MB_OKCANCEL)); });
  // Waits up to 30000 ms for the worker's box to appear.
  HWND box = AutoWaitForMessageBox(30000);
  ASSERT_NE(box, nullptr);
  const POINT p = Middle(GetDlgItem(box, IDCANCEL));
  // As the desktop's events come to the UI thread.
  wm::InputPen(0, p.x, p.y);
  wm::InputPen(2, p.x, p.y);
  while (answered.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) PumpPendingMessages();
  worker.join();
  EXPECT_EQ(answered.get(), IDCANCEL);
}

}  // namespace
