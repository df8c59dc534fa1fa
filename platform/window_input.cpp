// Input routing (stylus, keys, characters), double-click synthesis, key
// state, hot keys and the "all keys" switch; also the system version.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/window_internal.h"

namespace wm {

namespace {

// One claim per entry. RegisterHotKey refuses a second entry with the same vk and the same
// MOD_KEYUP bit, so a key has at most one press claim and one release claim.
struct HotKey {
  HWND hwnd;
  int id;
  UINT modifiers;
  UINT vk;
};
// Allocated once and never deleted, so the list stays usable even while other statics are being
// destroyed.
std::vector<HotKey>& HotKeys() {
  static auto* v = new std::vector<HotKey>;
  return *v;
}
// Only recorded by AllKeys and read back by IsAllKeysMode, both under S().mutex.
bool gAllKeys = false;

// The top-level window shown at a screen point, taking input or not.
Window* TopAtLocked(POINT p) {
  // The first visible window in S().topLevels whose rect holds the point wins. A disabled window
  // still counts, so it covers the windows behind it.
  for (HWND h : S().topLevels) {
    Window* t = Find(h);
    if (t && (t->style & WS_VISIBLE) && !t->destroying && PtIn(t->rect, p)) return t;
  }
  return nullptr;
}

// The window under a screen point and the hit-test code there.
Window* HitLocked(POINT p, int* hit) {
  *hit = HTNOWHERE;
  Window* t = TopAtLocked(p);
  if (!t || (t->style & WS_DISABLED)) return nullptr;  // a modal loop owns this window: the tap is dropped
  Window* w = t;
  // local is always in w's window coordinates. At each level the non-client insets are subtracted
  // to get client coordinates, and a child's rect is in its parent's client coordinates. Example:
  // top at (100,50) and point (130,80) give local (30,30); with insets left 2 and top 20, client
  // is (28,10).
  POINT local{p.x - t->rect.left, p.y - t->rect.top};  // window coordinates of w
  for (;;) {
    RECT in = NonClientInsets(w);
    POINT client{local.x - in.left, local.y - in.top};
    RECT clientRect{0, 0, ClientWidth(w), ClientHeight(w)};
    // Outside the client area the tests run in order: vertical bar, horizontal bar, caption (only
    // when both caption bits are set and the point is above the client top), and otherwise border.
    if (!PtIn(clientRect, client)) {
      if (PtIn(ScrollBarRect(w, SB_VERT), local)) *hit = HTVSCROLL;
      else if (PtIn(ScrollBarRect(w, SB_HORZ), local)) *hit = HTHSCROLL;
      else if ((w->style & WS_CAPTION) == WS_CAPTION && local.y < in.top) *hit = HTCAPTION;
      else *hit = HTBORDER;
      return w;
    }
    Window* next = nullptr;
    // Only the first visible child holding the point is considered. If that child is disabled, the
    // descent stops and the parent itself gets HTCLIENT.
    for (HWND k : w->children) {
      Window* c = Find(k);
      if (!c || !(c->style & WS_VISIBLE) || c->destroying || !PtIn(c->rect, client)) continue;
      if (!(c->style & WS_DISABLED)) next = c;
      break;
    }
    if (!next) {
      *hit = HTCLIENT;
      return w;
    }
    local = POINT{client.x - next->rect.left, client.y - next->rect.top};
    w = next;
  }
}

// Keys go nowhere in a top-level window a modal box holds.
bool TakesInput(Window* w) { return !(TopLevelOf(w)->style & WS_DISABLED); }

// The client offsets are truncated to SHORT before packing, so points left of or above the client
// origin come out negative.
LPARAM ClientPointParam(Window* w, POINT screen) {
  POINT o = ClientOriginOnScreen(w);
  return MAKELPARAM(static_cast<SHORT>(screen.x - o.x), static_cast<SHORT>(screen.y - o.y));
}

// The input record goes behind what the calling thread's queue holds.
void QueueInput(InputRecord in) {
  ThreadQueue* q = CurrentQueue();
  Lock lk(S().mutex);
  // A press remembers the top-level window under it at queue time. AddressPenLocked later drops
  // the press if a different window, or a disabled one, is there by then.
  if (in.kind == InputRecord::kPen) {
    S().penPos = in.pt;
    if (in.pen == 0) {
      Window* top = TopAtLocked(in.pt);
      in.aimed = top ? top->handle : nullptr;
    }
  }
  // This stamp is the one the double-click test compares.
  in.time = GetTickCount();
  q->posted.push_back(QueuedMessage{MSG{nullptr, 0, 0, 0, in.time, in.pt}, in});
  WakeQueue(q);
}

void Deliver(AddressedInput* out, Window* w, UINT msg, WPARAM wParam, LPARAM lParam, const InputRecord& in) {
  out->queue = w->queue;
  // Pen and wheel records carry their own point; keys and characters are stamped with the last pen
  // position.
  const POINT pt = in.kind == InputRecord::kPen || in.kind == InputRecord::kWheel ? in.pt : S().penPos;
  out->messages.push_back(MSG{w->handle, msg, wParam, lParam, in.time, pt});
}

// Pen kinds are 0 press, 1 move and 2 release. With commit false the same messages are computed
// but no state changes, which lets a caller preview where input would go.
AddressedInput AddressPenLocked(const InputRecord& in, bool commit) {
  AddressedInput out;
  State& s = S();
  const int kind = in.pen;
  const POINT p = in.pt;
  const bool wasDown = s.penDown;
  if (commit && kind == 0) s.penDown = true;
  if (commit && kind == 2) s.penDown = false;
  // Once a press is dropped, the moves and release of that stroke are dropped too; the release
  // clears the flag.
  if (kind != 0 && s.pressDropped) {
    if (commit && kind == 2) s.pressDropped = false;
    return out;
  }
  // While a scroll bar is being tracked or a non-client press is held, every pen event goes to
  // that window as a non-client message carrying screen coordinates. A release ends ncPress here,
  // and a vanished window ends both ncPress and the track.
  if (s.track.hwnd || s.ncPress) {
    Window* w = Find(s.track.hwnd ? s.track.hwnd : s.ncPress);
    WPARAM hit = s.track.hwnd ? (s.track.bar == SB_VERT ? HTVSCROLL : HTHSCROLL) : s.ncPressHit;
    if (commit && (kind == 2 || !w)) s.ncPress = nullptr;
    if (!w) {
      if (commit) s.track = ScrollTrack{};
      return out;
    }
    UINT msg = kind == 1 ? WM_NCMOUSEMOVE : kind == 2 ? WM_NCLBUTTONUP : WM_NCLBUTTONDOWN;
    Deliver(&out, w, msg, hit, MAKELPARAM(p.x, p.y), in);
    return out;
  }
  if (kind == 0) {
    // Aimed at a window that a screen now covers, or that a modal one holds.
    Window* top = TopAtLocked(p);
    if ((top ? top->handle : nullptr) != in.aimed || (top && (top->style & WS_DISABLED))) {
      if (commit) s.pressDropped = true;
      return out;
    }
  }
  Window* target = nullptr;
  int hit = HTCLIENT;
  // Capture takes precedence, and hit stays HTCLIENT, so the capturing window gets client messages
  // even for points outside it.
  if (s.capture) target = Find(s.capture);
  if (!target) {
    if (kind == 1 && !wasDown) return out;  // the stylus is not touching
    target = HitLocked(p, &hit);
  }
  if (!target) return out;
  if (kind == 0) {
    Window* top = TopLevelOf(target);
    // The activation is only reported in out.activate. It is skipped when the top-level window is
    // already active or has WS_EX_NOACTIVATE.
    if (top && top->handle != s.active && !(top->exStyle & WS_EX_NOACTIVATE)) out.activate = top->handle;
  }
  // On the frame only a press is delivered. A move or release there, with no press held, produces
  // nothing.
  if (hit != HTCLIENT) {
    if (kind == 0) {
      Deliver(&out, target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y), in);
      if (commit) {
        s.ncPress = target->handle;
        s.ncPressHit = static_cast<WPARAM>(hit);
      }
    }
    return out;
  }
  UINT msg = kind == 0 ? WM_LBUTTONDOWN : kind == 1 ? WM_MOUSEMOVE : WM_LBUTTONUP;
  if (kind == 0) {
    // A second press counts as a double-click only in a CS_DBLCLKS class, on the same window,
    // within the double-click time, and within half the double-click box on each axis.
    // lastWasDouble makes a third quick tap an ordinary press again: down, double, down.
    const bool dbl = target->cls && (target->cls->style & CS_DBLCLKS) && !s.lastWasDouble &&
                     s.lastDownWindow == target->handle && in.time - s.lastDownTime <= GetDoubleClickTime() &&
                     std::abs(p.x - s.lastDownPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(p.y - s.lastDownPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) msg = WM_LBUTTONDBLCLK;
    if (commit) {
      s.lastWasDouble = dbl;
      s.lastDownWindow = target->handle;
      s.lastDownTime = in.time;
      s.lastDownPos = p;
    }
  }
  // MK_LBUTTON is reported for a press and for moves, which only arrive while touching or
  // captured.
  WPARAM keys = (kind == 2) ? 0 : MK_LBUTTON;
  Deliver(&out, target, msg, keys, ClientPointParam(target, p), in);
  return out;
}

// The handheld has no wheel; a desktop's scrolls what its pointer is over as
// the stylus would on the scroll bar: each click of the arrow a step and the
// end of the scroll.
constexpr int kWheelClicksPerNotch = 3;

AddressedInput AddressWheelLocked(const InputRecord& in) {
  AddressedInput out;
  int hit;
  Window* w = HitLocked(in.pt, &hit);
  while (w && !(w->bars[SB_VERT].visible && !w->bars[SB_VERT].disabled)) w = w->parent ? Find(w->parent) : nullptr;
  if (!w) return out;
  const WPARAM code = in.notches > 0 ? SB_LINEUP : SB_LINEDOWN;
  // Each notch gives 3 line steps, each followed by SB_ENDSCROLL. Example: notches -2 gives 6
  // SB_LINEDOWN/SB_ENDSCROLL pairs, 12 messages in all.
  for (int i = 0; i < std::abs(in.notches) * kWheelClicksPerNotch; ++i) {
    Deliver(&out, w, WM_VSCROLL, MAKEWPARAM(code, 0), 0, in);
    Deliver(&out, w, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0, in);
  }
  return out;
}

AddressedInput AddressKeyLocked(const InputRecord& in, bool commit) {
  AddressedInput out;
  State& s = S();
  const UINT vk = in.vk;
  const bool down = in.down;
  // The key's state before this event, for the previous-state bit 30.
  const bool wasDown = (s.keys[vk & 0xFF] & 0x80) != 0;
  if (commit) s.keys[vk & 0xFF] = down ? 0x80 : 0;
  // The first hot key with this vk consumes the event. This holds even when its edge does not
  // match or its window's top level is disabled, so the key then reaches no one.
  for (const HotKey& h : HotKeys()) {
    if (h.vk != vk) continue;
    bool onUp = (h.modifiers & MOD_KEYUP) != 0;
    if (down == onUp) return out;
    if (Window* w = Find(h.hwnd); w && TakesInput(w))
      Deliver(&out, w, WM_HOTKEY, static_cast<WPARAM>(h.id), MAKELPARAM(h.modifiers, vk), in);
    return out;
  }
  Window* target = Find(s.focus);
  if (!target) target = Find(s.active);
  if (!target || !TakesInput(target)) return out;
  // Repeat count 1, bit 30 for the previous state, and bits 30 and 31 on release. Example:
  // releasing a held key gives 0xC0000001.
  LPARAM lp = 1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
  Deliver(&out, target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp, in);
  return out;
}

// Characters have no state, so they need no commit. They go to the focus window, else the active
// window, with lParam 1.
AddressedInput AddressCharLocked(const InputRecord& in) {
  AddressedInput out;
  Window* target = Find(S().focus);
  if (!target) target = Find(S().active);
  if (target && TakesInput(target)) Deliver(&out, target, WM_CHAR, in.ch, 1, in);
  return out;
}

}  // namespace

// Follows the same precedence as AddressPenLocked (track, non-client press, capture, hit test) but
// skips its checks for dropped presses.
HWND PenTargetWindow(int x, int y) {
  Lock lk(S().mutex);
  if (S().track.hwnd) return S().track.hwnd;
  if (S().ncPress && Find(S().ncPress)) return S().ncPress;
  if (S().capture && Find(S().capture)) return S().capture;
  int hit;
  Window* w = HitLocked(POINT{x, y}, &hit);
  return w ? w->handle : nullptr;
}

HWND KeyTargetWindow() {
  Lock lk(S().mutex);
  if (S().focus && Find(S().focus)) return S().focus;
  return Find(S().active) ? S().active : nullptr;
}

// The commit flag matters only for pen and key records; characters and wheel change no state.
AddressedInput AddressInputLocked(const InputRecord& input, bool commit) {
  switch (input.kind) {
    case InputRecord::kPen: return AddressPenLocked(input, commit);
    case InputRecord::kKey: return AddressKeyLocked(input, commit);
    case InputRecord::kChar: return AddressCharLocked(input);
    case InputRecord::kWheel: return AddressWheelLocked(input);
    default: return AddressedInput{};
  }
}

void InputPen(int kind, int x, int y) {
  InputRecord in;
  in.kind = InputRecord::kPen;
  in.pen = kind;
  in.pt = POINT{x, y};
  QueueInput(in);
}

void InputWheel(int x, int y, int notches) {
  // Zero notches queue nothing.
  if (notches == 0) return;
  InputRecord in;
  in.kind = InputRecord::kWheel;
  in.pt = POINT{x, y};
  in.notches = notches;
  QueueInput(in);
}

void InputKey(UINT vk, bool down) {
  InputRecord in;
  in.kind = InputRecord::kKey;
  in.vk = vk;
  in.down = down;
  QueueInput(in);
}

void InputChar(WCHAR ch) {
  InputRecord in;
  in.kind = InputRecord::kChar;
  in.ch = ch;
  QueueInput(in);
}

}  // namespace wm

using namespace wm;

// The key table changes only when input is addressed with commit, not when it is queued. The
// answer is 0x8000 or 0, with no toggle bit.
SHORT GetKeyState(int vk) {
  Lock lk(S().mutex);
  if (vk == VK_LBUTTON) return S().penDown ? static_cast<SHORT>(0x8000) : 0;
  return (S().keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

// There is no separate asynchronous state; the delivered-input state is returned.
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL AllKeys(BOOL all) {
  Lock lk(S().mutex);
  gAllKeys = all != 0;
  return TRUE;
}

BOOL IsAllKeysMode() {
  Lock lk(S().mutex);
  return gAllKeys;
}

// Ids are not checked, so one window may hold the same id for two keys.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  Lock lk(S().mutex);
  if (!FindOrFail(hwnd)) return FALSE;
  for (const HotKey& h : HotKeys())
    if (h.vk == vk && (h.modifiers & MOD_KEYUP) == (modifiers & MOD_KEYUP)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  HotKeys().push_back(HotKey{hwnd, id, modifiers, vk});
  return TRUE;
}

// Removes only the first entry matching both hwnd and id. The handle is not validated, so claims
// of destroyed windows can still be removed.
BOOL UnregisterHotKey(HWND hwnd, int id) {
  Lock lk(S().mutex);
  auto& v = HotKeys();
  auto it = std::find_if(v.begin(), v.end(), [&](const HotKey& h) { return h.hwnd == hwnd && h.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}

namespace {
// loaded means the environment has been read or SetOsVersion has run.
struct Version {
  DWORD major = 5, minor = 2, build = 21000;
  bool loaded = false;
};
Version gVersion;
}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The caller must set dwOSVersionInfoSize to at least the full record size.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Version v;
  {
    Lock lk(S().mutex);
    if (!gVersion.loaded) {
      gVersion.loaded = true;
      // Read once, on the first call. "4.21" matches two numbers and gives build 0; fewer than two
      // numbers keep the defaults.
      if (const char* env = std::getenv("SORVI_OS_VERSION")) {
        unsigned a = 0, b = 0, c = 0;
        int n = std::sscanf(env, "%u.%u.%u", &a, &b, &c);
        if (n >= 2) gVersion.major = a, gVersion.minor = b, gVersion.build = n == 3 ? c : 0;
      }
    }
    // Copied under the lock; the caller's record is filled outside it.
    v = gVersion;
  }
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  info->szCSDVersion[0] = 0;
  return TRUE;
}

void SetOsVersion(DWORD major, DWORD minor, DWORD build) {
  Lock lk(S().mutex);
  // Setting loaded stops any later call from reading the environment over these values.
  gVersion.loaded = true;
  gVersion.major = major;
  gVersion.minor = minor;
  gVersion.build = build;
}
