// The SDL2 backend: one desktop window showing the device screen.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/close_request.h"
#include "platform/device_paths.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/window_internal.h"

namespace wm {

namespace {

struct Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  double scale = 1;
  int width = 0;  // the screen the texture holds
  int height = 0;
  int windowWidth = 0;  // the desktop window's size as we last knew or set it
  int windowHeight = 0;
  bool penDown = false;
  bool shown = false;  // the window appears with its first frame, never black
};
Sdl gSdl;
// Set by any thread, taken by the backend thread's poll: SDL's window calls
// belong to the thread that made the window.
std::atomic<bool> gRaise{false};

// The smallest screen of the handhelds the program was made for: the window
// shrinks no further.
constexpr int kMinScreenWidth = 240;
constexpr int kMinScreenHeight = 320;

int WindowLength(int deviceLength) { return static_cast<int>(std::lround(deviceLength * gSdl.scale)); }

void SetWindowSize(int width, int height) {
  gSdl.windowWidth = WindowLength(width);
  gSdl.windowHeight = WindowLength(height);
  SDL_SetWindowSize(gSdl.window, gSdl.windowWidth, gSdl.windowHeight);
}

// The user resized the desktop window: it is the device's screen, so the
// screen takes the size it now shows, at the same dpi, and the windows are
// told as when the handheld's screen turns.
void WindowResized(int windowWidth, int windowHeight) {
  if (windowWidth == gSdl.windowWidth && windowHeight == gSdl.windowHeight) return;  // our own resize
  gSdl.windowWidth = windowWidth;
  gSdl.windowHeight = windowHeight;
  int width = std::max(kMinScreenWidth, static_cast<int>(windowWidth / gSdl.scale));
  int height = std::max(kMinScreenHeight, static_cast<int>(windowHeight / gSdl.scale));
  if (WindowLength(width) > windowWidth || WindowLength(height) > windowHeight) SetWindowSize(width, height);
  ResizeScreen(width, height);
}

bool ClipGet(std::string* utf8) {
  if (!SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  *utf8 = text;
  SDL_free(text);
  return true;
}
void ClipSet(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }
const ClipboardBridge kBridge{&ClipGet, &ClipSet};

UINT VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(VK_F1 + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

POINT DevicePoint(int x, int y) {
  return POINT{static_cast<LONG>(std::floor(x / gSdl.scale)), static_cast<LONG>(std::floor(y / gSdl.scale))};
}

// The desktop's own programs have no window here; one hidden foreign window
// stands for them, so "the foreground program" exists while the desktop has
// the focus, and asking it to copy takes the desktop's primary selection.
HWND gDesktopProgram = nullptr;
HWND gOursBeforeDesktop = nullptr;

LRESULT DesktopProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPY) return DefWindowProcW(hwnd, msg, wParam, lParam);
#if SDL_VERSION_ATLEAST(2, 26, 0)
  char* selection = SDL_GetPrimarySelectionText();
  std::u16string text = selection ? Utf8ToUtf16(selection) : std::u16string();
  SDL_free(selection);
  if (text.empty() || !OpenClipboard(hwnd)) return 0;
  EmptyClipboard();
  auto* block = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
  if (block) {
    std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
    block[text.size()] = 0;
    SetClipboardData(CF_UNICODETEXT, block);
  }
  CloseClipboard();
#endif
  return 0;
}

void MakeDesktopProgram() {
  if (gDesktopProgram) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DesktopProgramProc;
  wc.lpszClassName = u"SorviDesktopProgram";
  RegisterClassW(&wc);
  gDesktopProgram = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr);
  if (gDesktopProgram) MarkForeignWindow(gDesktopProgram);
}

void DesktopFocusChanged(bool ours) {
  if (!gDesktopProgram || !IsWindow(gDesktopProgram)) return;
  HWND active = GetActiveWindow();
  if (!ours) {
    if (active == gDesktopProgram) return;
    gOursBeforeDesktop = active;
    ActivateWindow(gDesktopProgram, WA_ACTIVE);
  } else if (active == gDesktopProgram && gOursBeforeDesktop && IsWindow(gOursBeforeDesktop)) {
    ActivateWindow(gOursBeforeDesktop, WA_ACTIVE);
  }
}

// Our window in front of the desktop's other windows with the keyboard
// focus. Without a window manager to honour the raise's request for the
// focus, the focus is set directly.
void TakeDesktopFocus() {
  if (SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(gSdl.window);
  SDL_RaiseWindow(gSdl.window);
  SDL_SetWindowInputFocus(gSdl.window);
}

// A press of the stylus on a window of ours while another program has the
// desktop's focus takes that focus, as a window manager's click does:
// otherwise the program would take its own window for the one in front
// (one the press activates, or one it opens from a menu bar that activates
// nothing) while the keys went on to the other program, and the desktop,
// with no focus to take away from us, would never say when the user turns
// to yet another program. A press on the window already active, one of
// ours (the pop-up definition shown over another program), leaves that
// program its focus.
void PenDown(int x, int y) {
  const HWND before = GetActiveWindow();
  const HWND pressed = PenTargetWindow(x, y);
  const HWND top = pressed ? GetAncestor(pressed, GA_ROOT) : nullptr;
  InputPen(0, x, y);
  if (top && top != before && !IsForeignWindow(top) && !(SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_INPUT_FOCUS))
    TakeDesktopFocus();
}

// The close button of our window (`how` 0, a person asked) or a quit
// without anybody asking (kCloseUnattended: SDL turns SIGINT and SIGTERM
// into its quit event).
void CloseMainWindow(WPARAM how) {
  HWND target = nullptr;
  {
    Lock lk(S().mutex);
    for (HWND h : S().topLevels)
      if (Window* w = Find(h); w && !w->foreign && !w->owner) target = h;
  }
  if (target) PostMessageW(target, WM_CLOSE, how, 0);
  else PostQuitMessage(0);
}

}  // namespace

void SdlStop();

bool SdlStart(std::string* reason) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Only the desktops the environment names are tried (SDL_VIDEODRIVER,
  // when set, still wins): a probe of one that is not there fills stderr
  // with its library's complaints.
  std::string drivers;
  if (const char* x = std::getenv("DISPLAY"); x && *x) drivers = "x11";
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
    drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) {
    *reason = "there is no desktop to show it on";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *reason = drivers == "x11"       ? "no X server answers there"
              : drivers == "wayland" ? "no Wayland compositor answers there"
                                     : "neither an X server nor a Wayland compositor answers there";
    return false;
  }
  // Without a desktop SDL goes on with a driver that shows nothing
  // ("offscreen"): a window nobody sees is no start.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    *reason = std::string("no X server or Wayland compositor answers there (SDL offers only its \"") +
              (driver ? driver : "") + "\" video driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  ScreenProfile p = GetScreenProfile();
  gSdl.width = p.width;
  gSdl.height = p.height;
  SDL_DisplayMode mode;
  double scale = 1;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    double fit = std::min(mode.w * 0.9 / p.width, mode.h * 0.9 / p.height);
    scale = fit >= 1 ? std::floor(fit) : fit;
  }
  gSdl.scale = scale;
  int ww = static_cast<int>(std::lround(p.width * scale)), wh = static_cast<int>(std::lround(p.height * scale));
  gSdl.window = SDL_CreateWindow("Sorvi", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!gSdl.window) {
    *reason = std::string("SDL could not make its window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  gSdl.windowWidth = ww;
  gSdl.windowHeight = wh;
  SDL_SetWindowMinimumSize(gSdl.window, WindowLength(std::min(kMinScreenWidth, p.width)),
                           WindowLength(std::min(kMinScreenHeight, p.height)));
  gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
  if (!gSdl.renderer) gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (gSdl.renderer)
    gSdl.texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
  if (!gSdl.renderer || !gSdl.texture) {
    *reason = std::string("SDL could not draw into its window: ") + SDL_GetError();
    SdlStop();
    return false;
  }
  SDL_StartTextInput();
  SetClipboardBridge(&kBridge);
  // Until a window of ours comes up, the program that started us is in front.
  MakeDesktopProgram();
  if (gDesktopProgram) ActivateWindow(gDesktopProgram, WA_ACTIVE);
  return true;
}

void SdlStop() {
  SetClipboardBridge(nullptr);
  if (gSdl.texture) SDL_DestroyTexture(gSdl.texture);
  if (gSdl.renderer) SDL_DestroyRenderer(gSdl.renderer);
  if (gSdl.window) SDL_DestroyWindow(gSdl.window);
  gSdl = Sdl{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlScale() { return std::max(1, static_cast<int>(gSdl.scale)); }

void SdlRequestRaise() { gRaise.store(true); }

void SdlPoll() {
  if (!gSdl.window) return;
  if (gRaise.exchange(false)) TakeDesktopFocus();
  SDL_Event e;
  // SDL follows the close of its last window with a quit event: that quit
  // is the same close, not a signal.
  bool closedByPerson = false;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (!closedByPerson) CloseMainWindow(kCloseUnattended);
        closedByPerson = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          POINT p = DevicePoint(e.button.x, e.button.y);
          gSdl.penDown = true;
          PenDown(p.x, p.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (gSdl.penDown) {
          POINT p = DevicePoint(e.motion.x, e.motion.y);
          InputPen(1, p.x, p.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && gSdl.penDown) {
          POINT p = DevicePoint(e.button.x, e.button.y);
          gSdl.penDown = false;
          InputPen(2, p.x, p.y);
        }
        break;
      case SDL_MOUSEWHEEL: {
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        POINT p = DevicePoint(mx, my);
        InputWheel(p.x, p.y, notches);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        UINT vk = VirtualKey(e.key.keysym.sym);
        if (vk) InputKey(vk, e.type == SDL_KEYDOWN);
        break;
      }
      case SDL_TEXTINPUT: {
        std::u16string text = Utf8ToUtf16(e.text.text);
        for (char16_t c : text) InputChar(c);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) WindowResized(e.window.data1, e.window.data2);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          MarkScreenDirty();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) DesktopFocusChanged(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) DesktopFocusChanged(true);
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          closedByPerson = true;
          CloseMainWindow(0);
        }
        break;
      default: break;
    }
  }
}

namespace {
// Draws the device screen into the renderer (not yet presented), each
// device pixel as scale x scale window pixels from the top-left corner,
// never stretched to the window: pen positions map back the same way. A
// screen the program set to another size gets a window of that size.
bool Render() {
  Surface* screen = ComposeScreen();
  if (!screen) return false;
  if (screen->width != gSdl.width || screen->height != gSdl.height) {
    SDL_Texture* texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             screen->width, screen->height);
    if (!texture) {
      DestroySurface(screen);
      return false;
    }
    SDL_DestroyTexture(gSdl.texture);
    gSdl.texture = texture;
    gSdl.width = screen->width;
    gSdl.height = screen->height;
    if (WindowLength(gSdl.width) != gSdl.windowWidth || WindowLength(gSdl.height) != gSdl.windowHeight)
      SetWindowSize(gSdl.width, gSdl.height);
  }
  SDL_UpdateTexture(gSdl.texture, nullptr, screen->pixels, screen->stride);
  SDL_Rect target{0, 0, WindowLength(screen->width), WindowLength(screen->height)};
  DestroySurface(screen);
  SDL_RenderClear(gSdl.renderer);
  SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, &target);
  return true;
}
}  // namespace

namespace {
bool PaintedLocked(Window* w) {
  if (!(w->style & WS_VISIBLE)) return true;
  if (w->needsPaint) return false;
  for (HWND k : w->children)
    if (Window* c = Find(k); c && !PaintedLocked(c)) return false;
  return true;
}
// The first frame is worth showing once a window of ours is on the screen
// and every shown window has painted: a window not yet painted is black.
bool FirstFrameReady() {
  Lock lk(S().mutex);
  bool any = false;
  for (HWND h : S().topLevels) {
    Window* w = Find(h);
    if (!w || w->foreign || !(w->style & WS_VISIBLE)) continue;
    if (!PaintedLocked(w)) return false;
    any = true;
  }
  return any;
}
}  // namespace

void SdlPresent() {
  if (!gSdl.window) return;
  if (!gSdl.shown && !FirstFrameReady()) return;  // the screen stays marked for the frame that is
  if (!TakeScreenDirty() || !Render()) return;
  if (!gSdl.shown) {
    // Mapped with the frame already drawn: the picture follows within a
    // millisecond, and the map's expose draws it again.
    gSdl.shown = true;
    SDL_ShowWindow(gSdl.window);
  }
  SDL_RenderPresent(gSdl.renderer);
}

void SdlPresentFirstFrame() {
  if (!gSdl.shown) SdlPresent();
}

bool SdlSaveScreenPng(const char* path) {
  if (!gSdl.window || !Render()) return false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(gSdl.renderer, &w, &h);
  Surface* shot = CreateSurface(w, h);
  bool ok = shot && SDL_RenderReadPixels(gSdl.renderer, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels, shot->stride) == 0;
  SDL_RenderPresent(gSdl.renderer);
  if (ok) {
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = SurfaceRow(shot, y);
      for (int x = 0; x < w; ++x) row[x] &= 0x00FFFFFFu;
    }
    ok = SaveSurfacePng(shot, nullptr, path) != 0;
  }
  if (shot) DestroySurface(shot);
  return ok;
}

}  // namespace wm
