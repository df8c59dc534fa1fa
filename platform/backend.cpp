// Backend choice, screen composition and the hooks the message loop calls.
#include "platform/backend.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/dialog_text.h"
#include "platform/gdi.h"
#include "platform/lock_order.h"
#include "platform/screen.h"
#include "platform/threads.h"
#include "platform/window_internal.h"

namespace wm {
// backend_sdl.cpp
bool SdlStart(std::string* reason);
void SdlStop();
void SdlPoll();
void SdlPresent();
void SdlRequestRaise();
void SdlPresentFirstFrame();
bool SdlSaveScreenPng(const char* path);
int SdlScale();
}  // namespace wm

namespace {
lock_order::Mutex<lock_order::Rank::kBackend> gMutex;
std::atomic<int> gKind{BACKEND_NONE};
std::atomic<DWORD> gThread{0};
std::string gFailure;  // why the desktop window could not open; under gMutex

// A connection made while the X server resets (its last client has just
// left) is refused for a few milliseconds: one more try after this pause.
constexpr auto kDesktopRetryPause = std::chrono::milliseconds(250);

constexpr const char* kNoDesktopNamed =
    "no desktop display is named: set DISPLAY, or SORVI_BACKEND=headless to run without a window";

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The desktop the environment names, for the message of a failed start.
std::string DesktopName() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string name;
  if (x && *x) name = std::string("DISPLAY=") + x;
  if (wayland && *wayland) name += (name.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return name.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : name;
}
}  // namespace

namespace wm {

DWORD BackendThreadId() { return gThread.load(); }

void BackendPoll() {
  if (gKind.load() == BACKEND_SDL) SdlPoll();
}

void BackendPresent() {
  if (gKind.load() == BACKEND_SDL) SdlPresent();
}

// Drawing made outside WM_PAINT by a handler that sleeps between steps (an
// animation) reaches the desktop window as it sleeps, not only when the
// queue next runs empty. A present costs far more than a short sleep, so it
// happens at most once a frame: an animation of many 1 ms steps is not
// stretched by the presents.
constexpr auto kSleepPresentInterval = std::chrono::milliseconds(40);

void PresentBeforeSleep() {
  if (GetCurrentThreadId() != BackendThreadId()) return;
  static std::chrono::steady_clock::time_point last;
  auto now = std::chrono::steady_clock::now();
  if (now - last < kSleepPresentInterval) return;
  last = now;
  BackendPresent();
}

void BackendFirstFrame() {
  if (gKind.load() == BACKEND_SDL && GetCurrentThreadId() == BackendThreadId()) SdlPresentFirstFrame();
}

void BackendRaise() {
  if (gKind.load() == BACKEND_SDL) SdlRequestRaise();
}

void BackendWake() {
  // The backend thread waits in short slices and polls SDL between them.
}

}  // namespace wm

int StartBackend(int kind) {
  std::lock_guard lk(gMutex);
  if (gKind.load() != BACKEND_NONE) return gKind.load();
  if (kind == BACKEND_NONE) {
    const char* env = std::getenv("SORVI_BACKEND");
    if (env && std::strcmp(env, "headless") == 0) kind = BACKEND_HEADLESS;
    else if (env && std::strcmp(env, "sdl") == 0) kind = BACKEND_SDL;
    else if (Named("DISPLAY") || Named("WAYLAND_DISPLAY")) kind = BACKEND_SDL;
    else {
      // Nor a window nobody can see: headless only when asked for.
      gFailure = kNoDesktopNamed;
      return BACKEND_NONE;
    }
  }
  if (kind == BACKEND_SDL) {
    // The desktop window or nothing: a program that runs on unseen would
    // hold its single-instance place with no window anybody can reach.
    gFailure.clear();
    std::string reason;
    bool started = wm::SdlStart(&reason);
    if (!started) {
      std::this_thread::sleep_for(kDesktopRetryPause);
      reason.clear();
      started = wm::SdlStart(&reason);
    }
    if (!started) {
      gFailure = "cannot open a window on the desktop (" + DesktopName() + "): " + reason;
      return BACKEND_NONE;
    }
    SetSleepHook(&wm::PresentBeforeSleep);
  }
  gThread.store(GetCurrentThreadId());
  gKind.store(kind);
  wm::MarkScreenDirty();
  return kind;
}

int GetBackendKind() { return gKind.load(); }

std::string BackendStartFailure() {
  std::lock_guard lk(gMutex);
  return gFailure;
}

void StopBackend() {
  std::lock_guard lk(gMutex);
  if (gKind.load() == BACKEND_SDL) {
    SetSleepHook(nullptr);
    wm::SdlStop();
  }
  if (gKind.load() != BACKEND_NONE) gKind.store(BACKEND_HEADLESS);
}

int GetBackendScale() { return gKind.load() == BACKEND_SDL ? wm::SdlScale() : 1; }

namespace {

// The task bar names the foreground program as the handheld's does: the
// title of the foreground window (of its owner for an untitled pop-up such
// as a toast). The desktop's own programs are not ours to name. State::mutex
// held.
std::u16string TaskBarTitleLocked() {
  using namespace wm;
  Window* w = Find(S().active);
  if (!w || w->foreign) return std::u16string();
  w = TopLevelOf(w);
  if (w->text.empty() && w->owner)
    if (Window* owner = Find(w->owner)) w = TopLevelOf(owner);
  return w->text;
}

// The title left in the strip in the caption text colour, cut with dots
// when long. No lock held: text takes the label font's lock, which comes
// before the GDI lock and after the window manager's.
void DrawTaskBarTitle(Surface* out, int strip, const std::u16string& text) {
  if (text.empty() || strip <= 0) return;
  HDC dc = CreateSurfaceDC(out, POINT{0, 0}, RECT{0, 0, out->width, strip});
  if (!dc) return;
  const int pad = ScaleToScreenDpi(4);
  RECT title{pad, 0, out->width - pad, strip};
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &title,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  ReleaseSurfaceDC(dc);
}

}  // namespace

Surface* ComposeScreen() {
  ScreenProfile p = GetScreenProfile();
  Surface* out = CreateSurface(p.width, p.height);
  if (!out) return nullptr;
  using namespace wm;
  std::u16string title;
  {
    Lock lk(S().mutex);
    title = TaskBarTitleLocked();
  }
  // `out` is this call's own: its strip is drawn before any lock is taken,
  // and the windows are copied over it under the window manager's and the
  // GDI locks.
  std::uint32_t desktop = ColorRefToXrgb(GetSysColor(COLOR_BACKGROUND));
  std::uint32_t taskBar = ColorRefToXrgb(GetSysColor(COLOR_ACTIVECAPTION));
  int strip = GetTaskBarHeight();
  for (int y = 0; y < out->height; ++y) {
    std::uint32_t* row = SurfaceRow(out, y);
    for (int x = 0; x < out->width; ++x) row[x] = y < strip ? taskBar : desktop;
  }
  DrawTaskBarTitle(out, strip, title);
  Lock lk(S().mutex);
  LockGdi();
  for (auto it = S().topLevels.rbegin(); it != S().topLevels.rend(); ++it) {
    Window* w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE) || !w->surface || CoveredTaskBarItem(w)) continue;
    int width = std::min<int>(w->rect.right - w->rect.left, w->surface->width);
    int height = std::min<int>(w->rect.bottom - w->rect.top, w->surface->height);
    for (int y = 0; y < height; ++y) {
      int sy = w->rect.top + y;
      if (sy < 0 || sy >= out->height) continue;
      const std::uint32_t* src = SurfaceRow(w->surface, y);
      std::uint32_t* dst = SurfaceRow(out, sy);
      int x0 = std::max<int>(0, -w->rect.left), x1 = std::min<int>(width, out->width - w->rect.left);
      if (x1 > x0) std::memcpy(dst + w->rect.left + x0, src + x0, static_cast<size_t>(x1 - x0) * 4);
    }
  }
  UnlockGdi();
  return out;
}

BOOL SaveScreenPng(const char* path) {
  if (gKind.load() == BACKEND_SDL && wm::SdlSaveScreenPng(path)) return TRUE;
  Surface* s = ComposeScreen();
  if (!s) return FALSE;
  BOOL ok = SaveSurfacePng(s, nullptr, path);
  DestroySurface(s);
  return ok;
}
