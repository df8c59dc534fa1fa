// platform-demo: draws a few primitives, echoes the stylus as ink and keys
// as coloured blocks, and prints every input event on stdout.
//
//   platform-demo [--single-instance]
//
// $SORVI_DEMO_SCRIPT runs steps one after another (150 ms apart), each
// "down X Y", "move X Y", "up X Y", "key NAME", "text UTF8", "shot PATH",
// "dialog" (opens a modeless dialog with each standard control; its
// notifications are printed as "dialog ID CODE"), "msgbox" or "quit",
// separated by ';'. "platform-demo --dialog" opens the dialog at start. Coordinates are device screen pixels. Under SDL
// the steps go in as SDL events (the same road as a real mouse and
// keyboard); headless they go through the test automation.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/ipc.h"
#include "platform/msgbox.h"
#include "platform/tab_control.h"
#include "platform/ui.h"

namespace {

// DemoProc has no case for this message, so when a second start posts it with wParam 1 it falls
// through to the WM_USER-and-above branch and is printed as a "message" line.
constexpr UINT kBringForward = 0x8306;
// Checked in WM_TIMER so that only this timer advances the script.
constexpr UINT_PTR kScriptTimer = 1;
// The class name and title are the pair FindWindowW looks up in single-instance mode, so changing
// either one stops a second start from finding the first.
const WCHAR* const kClassName = u"SorviDemoClass";
const WCHAR* const kTitle = u"Platform Demo";

// Shared state that the window procedure, painting and script runner all read and change.
struct Demo {
  // Each inner vector is one stroke from pen down to pen up. It is created holding the down point,
  // so it is never empty.
  std::vector<std::vector<POINT>> strokes;
  // One colour per block. AddKey keeps at most 60, which is three rows of 20.
  std::vector<COLORREF> keys;
  std::vector<std::string> script;
  // Index of the next script step to run.
  size_t step = 0;
  // Move and up events are ignored unless a down started a stroke.
  bool penDown = false;
};
Demo gDemo;

// The format attribute lets the compiler check the arguments against the format string.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  // Each event ends on its own line and is flushed at once, so a process reading stdout sees it
  // without buffering delay.
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void DrawStroke(HDC dc, const std::vector<POINT>& s) {
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  // The old pen is selected back before the new one is deleted, since a GDI object should not be
  // deleted while it is selected into a DC.
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, s.data(), static_cast<int>(s.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawKeys(HDC dc) {
  for (size_t i = 0; i < gDemo.keys.size(); ++i) {
    // Blocks are 18 px squares on a 22 px grid of 20 columns. For example, i=23 gives x=20+3*22=86
    // and y=180+1*22=202.
    int x = 20 + static_cast<int>(i % 20) * 22;
    int y = 180 + static_cast<int>(i / 20) * 22;
    RECT r{x, y, x + 18, y + 18};
    HBRUSH b = CreateSolidBrush(gDemo.keys[i]);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
}

// Paints the fixed scene first, then the key blocks, then the ink strokes last, so ink lies on top
// of everything.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT blue{20, 20, 120, 80};
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &blue, b);
  DeleteObject(b);
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0xCC, 0xCC, 0xCC));
  HGDIOBJ oldPen = SelectObject(dc, dash);
  // Makes the dash gaps keep what is beneath them instead of filling with the background colour.
  SetBkMode(dc, TRANSPARENT);
  POINT line[2] = {{140, 30}, {440, 30}};
  Polyline(dc, line, 2);
  SelectObject(dc, oldPen);
  DeleteObject(dash);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  POINT triangle[3] = {{320, 40}, {380, 100}, {260, 100}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  RECT frame{20, 120, 460, 160};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT | BF_MONO);
  RECT inverted{30, 130, 130, 150};
  InvertRect(dc, &inverted);
  DrawKeys(dc);
  for (const auto& s : gDemo.strokes) DrawStroke(dc, s);
  EndPaint(hwnd, &ps);
}

void AddKey(COLORREF c, HWND hwnd) {
  // Once 60 blocks exist, the oldest is dropped so the grid never grows past three rows.
  if (gDemo.keys.size() >= 60) gDemo.keys.erase(gDemo.keys.begin());
  gDemo.keys.push_back(c);
  // The whole window is repainted without erasing the background first.
  InvalidateRect(hwnd, nullptr, FALSE);
}

// ---- Dialog with each standard control ----

const DialogItemTemplate kControls[] = {
    {10, WC_STATICW, u"Static text, wrapped over two lines when it is long enough", WS_VISIBLE, 0, 4, 4, 110, 18},
    {11, WC_STATICW, u"Tap me (SS_NOTIFY)", WS_VISIBLE | SS_NOTIFY | SS_RIGHT, 0, 116, 4, 40, 18},
    {12, WC_BUTTONW, u"Push", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 26, 48, 14},
    {13, WC_BUTTONW, u"Coloured", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 56, 26, 48, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 108, 26, 48, 14},
    {14, WC_BUTTONW, u"Options", WS_VISIBLE | BS_GROUPBOX, 0, 4, 44, 152, 40},
    {15, WC_BUTTONW, u"Check box", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 54, 64, 12},
    {16, WC_BUTTONW, u"Radio A", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 84, 54, 64, 12},
    {17, WC_BUTTONW, u"Radio B", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 84, 68, 64, 12},
    {18, WC_EDITW, u"Edit me", WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 88, 152, 12},
    {19, WC_EDITW, u"Multi-line\r\nedit", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0, 4, 104, 74, 30},
    {20, WC_LISTBOXW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 82, 104, 74, 30},
    {21, WC_COMBOBOXW, u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 4, 138, 152, 60},
    {22, WC_TABCONTROLW, u"", WS_VISIBLE | TCS_BOTTOM, 0, 4, 156, 152, 14},
};
// Sized 160 by 174 dialog units. The item count comes from the array size, so adding a control
// needs no other change.
const DialogTemplate kControlsDialog{9000, u"Controls", WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_CENTER, 0, 0, 0, 160,
                                     174, kControls, static_cast<int>(sizeof(kControls) / sizeof(kControls[0]))};
// Non-null only while the dialog exists. OpenDialog and the message loop test it, and WM_DESTROY
// clears it.
HWND gDialog = nullptr;
// Created on first use and reused for every later colour request.
HBRUSH gOrange = nullptr;

INT_PTR ControlsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The list box (20) and the combo box (21) both get the same five strings.
      for (const char16_t* t : {u"apple", u"banana", u"cherry", u"damson", u"elder"}) {
        SendDlgItemMessageW(hwnd, 20, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        SendDlgItemMessageW(hwnd, 21, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      }
      // Selects index 1, which is "banana".
      SendDlgItemMessageW(hwnd, 21, CB_SETCURSEL, 1, 0);
      // Checks Radio A (16) within the group that spans IDs 16 to 17.
      CheckRadioButton(hwnd, 16, 17, 16);
      for (const char16_t* t : {u"Cards", u"Display", u"Tests"}) {
        // TCIF_TEXT marks the text as the only field that counts.
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(t)), 0, -1, 0};
        // An index past the item count appends, so the tabs end up as Cards, Display, Tests.
        SendDlgItemMessageW(hwnd, 22, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
      }
      SendDlgItemMessageW(hwnd, 22, TCM_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_CTLCOLORBTN:
      // Only the "Coloured" button (13) gets the orange brush. Returning FALSE leaves every other
      // button with its default colours.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == 13) {
        if (!gOrange) gOrange = CreateSolidBrush(RGB(255, 102, 0));
        return reinterpret_cast<INT_PTR>(gOrange);
      }
      return FALSE;
    case WM_COMMAND:
      // Prints the control ID and notification code. Clicking Push prints "dialog 12 0", since
      // BN_CLICKED is 0.
      Print("dialog %d %d", LOWORD(wParam), HIWORD(wParam));
      // The dialog is modeless, so it is closed with DestroyWindow rather than EndDialog.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(hwnd);
      return TRUE;
    case WM_NOTIFY:
      Print("dialog %d %d", static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->idFrom),
            static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
      return TRUE;
    case WM_DESTROY:
      // Clearing this lets a later "dialog" step open it again and stops the loop from routing
      // messages to a dead window.
      gDialog = nullptr;
      return TRUE;
  }
  return FALSE;
}

void OpenDialog(HWND owner) {
  // Only one dialog at a time. A repeated "dialog" step prints nothing.
  if (gDialog) return;
  gDialog = CreateDialogIndirectParamW(nullptr, &kControlsDialog, owner, &ControlsProc, 0);
  Print("dialog %s", gDialog ? "open" : "failed");
}

// ---- Script ----

SDL_Keycode KeyFromName(const std::string& name) {
  if (name == "enter") return SDLK_RETURN;
  if (name == "up") return SDLK_UP;
  if (name == "down") return SDLK_DOWN;
  if (name == "left") return SDLK_LEFT;
  if (name == "right") return SDLK_RIGHT;
  if (name == "backspace") return SDLK_BACKSPACE;
  // A single lowercase letter maps to itself, because SDL letter keycodes are their lowercase
  // characters. Any other name gives SDLK_UNKNOWN.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<SDL_Keycode>(name[0]);
  return SDLK_UNKNOWN;
}

UINT VkFromKeycode(SDL_Keycode k) {
  // Letter virtual-key codes are the uppercase characters, so 'q' gives 0x51. Unknown keys give 0.
  if (k >= 'a' && k <= 'z') return static_cast<UINT>(k - 'a' + 'A');
  switch (k) {
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_BACKSPACE: return VK_BACK;
    default: return 0;
  }
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  // Script coordinates are multiplied by the backend scale. With scale 2, "down 10 20" becomes an
  // SDL button event at 20,40.
  int scale = GetBackendScale();
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x * scale;
    e.motion.y = y * scale;
    // The left button is marked as held, so the motion reads as a drag.
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x * scale;
    e.button.y = y * scale;
  }
  SDL_PushEvent(&e);
}

// Parses one step. Unknown verbs do nothing, and missing coordinates leave x and y at 0.
void RunStep(HWND hwnd, const std::string& step) {
  std::istringstream in(step);
  std::string verb;
  in >> verb;
  bool sdl = GetBackendKind() == BACKEND_SDL;
  if (verb == "down" || verb == "move" || verb == "up") {
    int x = 0, y = 0;
    in >> x >> y;
    if (sdl) {
      // Pushing SDL events makes the step follow the same path as real hardware input.
      PushMouse(verb == "down" ? SDL_MOUSEBUTTONDOWN : verb == "move" ? SDL_MOUSEMOTION : SDL_MOUSEBUTTONUP, x, y);
    } else if (verb == "down") {
      AutoPenDown(x, y);
    } else if (verb == "move") {
      AutoPenMove(x, y);
    } else {
      AutoPenUp(x, y);
    }
  } else if (verb == "key") {
    std::string name;
    in >> name;
    SDL_Keycode k = KeyFromName(name);
    if (sdl) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = k;
      SDL_PushEvent(&e);
      // The same event is reused, with only type and state changed, so the up event carries the
      // same key as the down.
      e.type = SDL_KEYUP;
      e.key.state = SDL_RELEASED;
      SDL_PushEvent(&e);
    } else {
      AutoKeyPress(VkFromKeycode(k));
    }
  } else if (verb == "text") {
    std::string text;
    // Skips the leading spaces and keeps the rest of the line, so "text hello world" types "hello
    // world".
    std::getline(in >> std::ws, text);
    if (sdl) {
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      // SDL_strlcpy truncates to the fixed text buffer and always terminates it.
      SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
      SDL_PushEvent(&e);
    } else {
      AutoTypeText(Utf8ToUtf16(text));
    }
  } else if (verb == "shot") {
    std::string path;
    in >> path;
    // Flushes any pending paint so the screenshot shows the current ink and blocks.
    UpdateWindow(hwnd);
    Print("shot %s %s", path.c_str(), SaveScreenPng(path.c_str()) ? "ok" : "failed");
  } else if (verb == "dialog") {
    OpenDialog(hwnd);
  } else if (verb == "msgbox") {
    // Prints the ID of the button that closed the box.
    Print("msgbox %d", MessageBoxW(hwnd, u"A message box with two buttons.", u"Demo", MB_OKCANCEL | MB_ICONINFORMATION));
  } else if (verb == "quit") {
    // WM_CLOSE goes to DefWindowProcW, which destroys the window, and WM_DESTROY then ends the
    // loop.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The casts to SHORT keep coordinates negative when the pointer is captured left of or above the
  // window.
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS, a quick second press arrives as a double click. Handling it here makes
    // every press start a stroke.
    case WM_LBUTTONDBLCLK:
      Print("pen down %d %d", x, y);
      // Capture keeps move and up events arriving even when the pointer leaves the window.
      SetCapture(hwnd);
      gDemo.penDown = true;
      gDemo.strokes.push_back({POINT{x, y}});
      {
        HDC dc = GetDC(hwnd);
        DrawStroke(dc, gDemo.strokes.back());
        ReleaseDC(hwnd, dc);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!gDemo.penDown) return 0;
      Print("pen move %d %d", x, y);
      gDemo.strokes.back().push_back(POINT{x, y});
      {
        HDC dc = GetDC(hwnd);
        auto& s = gDemo.strokes.back();
        // Draws only the newest segment, made of the last two points. WM_PAINT redraws whole
        // strokes.
        DrawStroke(dc, std::vector<POINT>(s.end() - 2, s.end()));
        ReleaseDC(hwnd, dc);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!gDemo.penDown) return 0;
      Print("pen up %d %d", x, y);
      gDemo.penDown = false;
      ReleaseCapture();
      return 0;
    case WM_KEYDOWN:
      Print("key down 0x%02X", static_cast<unsigned>(wParam));
      // The green channel comes from the key code. 'A' (65) gives 65*37=2405, and 2405&0xFF=101,
      // so the block is RGB(0,101,128).
      AddKey(RGB(0, (wParam * 37) & 0xFF, 128), hwnd);
      return 0;
    case WM_KEYUP:
      Print("key up 0x%02X", static_cast<unsigned>(wParam));
      return 0;
    case WM_CHAR:
      Print("char U+%04X", static_cast<unsigned>(wParam));
      // Every character adds the same green block, so a typed letter usually adds two blocks, one
      // for the key and one for the char.
      AddKey(RGB(0, 160, 0), hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kScriptTimer) {
        // One step runs per 150 ms tick. The tick after the last step kills the timer.
        if (gDemo.step < gDemo.script.size()) RunStep(hwnd, gDemo.script[gDemo.step++]);
        else KillTimer(hwnd, kScriptTimer);
      }
      return 0;
    case WM_DESTROY:
      Print("closing");
      PostQuitMessage(0);
      return 0;
    default:
      // Messages at or above WM_USER, including the ones posted from outside, are printed and
      // consumed.
      if (msg >= WM_USER) {
        Print("message 0x%04X %lu %ld", msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Splits on ';', drops leading spaces and skips empty steps while keeping trailing spaces. For
// example, " down 1 2 ;; up 1 2" yields "down 1 2 " and "up 1 2".
std::vector<std::string> SplitScript(const char* text) {
  std::vector<std::string> steps;
  std::string step;
  for (const char* p = text; *p; ++p) {
    if (*p == ';') {
      if (!step.empty()) steps.push_back(step);
      step.clear();
    } else if (!(step.empty() && *p == ' ')) {
      step += *p;
    }
  }
  if (!step.empty()) steps.push_back(step);
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  // Only argv[1] is read, so the two flags cannot be combined.
  bool single = argc > 1 && std::string(argv[1]) == "--single-instance";
  bool dialog = argc > 1 && std::string(argv[1]) == "--dialog";
  // Must succeed before any window call below.
  if (!InitUiThread()) return 1;
  if (single) {
    // The second of two starts finds the first and hands over.
    if (HWND other = FindWindowW(kClassName, kTitle)) {
      Print("secondary");
      // Exiting with code 3 lets the caller tell a handed-over start apart from an error (1) or a
      // normal run (0).
      PostMessageW(other, kBringForward, 1, 0);
      return 3;
    }
  }
  // What a second start (or the tests) may post to the window from outside.
  for (UINT msg : {kBringForward, UINT{0x8310}, UINT{WM_CLOSE}}) AcceptRemoteMessage(msg);
  WNDCLASSW wc{};
  // Needed for WM_LBUTTONDBLCLK to be sent at all.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &DemoProc;
  // The Win32 convention: a system colour index plus one stands for its brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, kClassName, kTitle, WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  // Printed once the window exists, so a reader of stdout can wait for this line before sending
  // input.
  Print("ready %s", GetBackendKind() == BACKEND_SDL ? "sdl" : "headless");
  if (const char* script = std::getenv("SORVI_DEMO_SCRIPT")) {
    gDemo.script = SplitScript(script);
    // The first step runs 150 ms after the window is created.
    SetTimer(hwnd, kScriptTimer, 150, nullptr);
  }
  if (dialog) OpenDialog(hwnd);
  MSG m;
  // The loop ends on WM_QUIT (0) or on an error (-1).
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    // Sends the dialog's messages through IsDialogMessageW so Tab and Enter work among its
    // controls.
    if (gDialog && IsDialogMessageW(gDialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Called only after the message loop has ended.
  StopBackend();
  return 0;
}
