// The device screen profile and the metrics derived from it.
#include "platform/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/errors.h"
#include "platform/lock_order.h"

namespace {

lock_order::Mutex<lock_order::Rank::kScreen> gMutex;
bool gLoaded = false;
// Stays 480 by 640 at 192 dpi unless SORVI_SCREEN parses on the first Current call. gLoaded makes
// that read happen once, and SetScreenProfile sets it so the environment no longer overrides an
// explicit profile.
ScreenProfile gProfile{480, 640, 192, 0};

// Uses the smaller side, so 240 by 320 gets 96 and 480 by 640 gets 192.
int DefaultDpi(int width, int height) { return std::min(width, height) <= 320 ? 96 : 192; }

ScreenProfile Current() {
  std::lock_guard lk(gMutex);
  if (!gLoaded) {
    gLoaded = true;
    ScreenProfile p;
    const char* env = std::getenv("SORVI_SCREEN");
    // An empty or unparsable value is ignored silently and the default profile stays.
    if (env && *env && ParseScreenProfile(env, &p)) gProfile = p;
  }
  return gProfile;
}

}  // namespace

// Accepts "WxH" with an optional "@dpi" and nothing after it. %n records how far each scan got, so
// "480x800@240" gives 480, 800 and 240, and "480x800x" fails on the trailing character.
BOOL ParseScreenProfile(const char* text, ScreenProfile* profile) {
  if (!text || !profile) return FALSE;
  int w = 0, h = 0, dpi = 0, used = 0;
  if (std::sscanf(text, "%dx%d%n", &w, &h, &used) != 2) return FALSE;
  const char* rest = text + used;
  if (*rest == '@') {
    int used2 = 0;
    if (std::sscanf(rest + 1, "%d%n", &dpi, &used2) != 1) return FALSE;
    rest += 1 + used2;
  }
  if (*rest != 0 || w < kMinScreenSide || h < kMinScreenSide || w > kMaxScreenSide || h > kMaxScreenSide) return FALSE;
  // A missing or zero dpi takes the default before the range check, so "320x240@0" gets 96.
  if (dpi == 0) dpi = DefaultDpi(w, h);
  if (dpi < 48 || dpi > 960) return FALSE;
  *profile = ScreenProfile{w, h, dpi, 0};
  return TRUE;
}

ScreenProfile GetScreenProfile() { return Current(); }

void SetScreenProfile(int width, int height, int dpi, int dpiY) {
  std::lock_guard lk(gMutex);
  gLoaded = true;
  // No range checks here, and a dpiY of 0 later means "same as dpi".
  gProfile = ScreenProfile{width, height, dpi ? dpi : DefaultDpi(width, height), dpiY};
}

// Truncates: 26 at 192 dpi gives 52, and at 120 dpi 26 times 120 over 96 is 32.5, so 32.
int ScaleToScreenDpi(int length96) { return length96 * Current().dpi / 96; }

int GetTaskBarHeight() { return ScaleToScreenDpi(26); }
int GetMenuBarHeight() { return ScaleToScreenDpi(26); }

int GetSystemMetrics(int index) {
  ScreenProfile p = Current();
  switch (index) {
    case SM_CXSCREEN: return p.width;
    case SM_CYSCREEN: return p.height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return ScaleToScreenDpi(13);
    case SM_CYCAPTION:
    case SM_CYMENU: return ScaleToScreenDpi(26);
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return ScaleToScreenDpi(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return ScaleToScreenDpi(16);
    case SM_CXFULLSCREEN: return p.width;
    // 480 by 640 at 192 dpi gives 640 minus 52 minus 52, which is 536.
    case SM_CYFULLSCREEN: return p.height - GetTaskBarHeight() - GetMenuBarHeight();
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return ScaleToScreenDpi(8);
    case SM_DEBUG: return 0;
    default: return 0;
  }
}

// Only SPI_GETWORKAREA with a non-null RECT is served.
BOOL SystemParametersInfoW(UINT action, UINT, LPVOID data, UINT) {
  if (action != SPI_GETWORKAREA || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScreenProfile p = Current();
  *static_cast<RECT*>(data) = RECT{0, GetTaskBarHeight(), p.width, p.height - GetMenuBarHeight()};
  return TRUE;
}

int GetDeviceCaps(HDC, int index) {
  ScreenProfile p = Current();
  switch (index) {
    case HORZRES: return p.width;
    case VERTRES: return p.height;
    case LOGPIXELSX: return p.dpi;
    case LOGPIXELSY: return p.dpiY ? p.dpiY : p.dpi;
    // Width in millimetres, truncated: 480 pixels at 192 dpi gives 480 times 254 over 1920, which
    // is 63.
    case HORZSIZE: return p.width * 254 / (p.dpi * 10);
    case VERTSIZE: return p.height * 254 / ((p.dpiY ? p.dpiY : p.dpi) * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }
