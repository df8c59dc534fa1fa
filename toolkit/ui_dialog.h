// The dialog side of the windows the application shares: the layout sink's
// callbacks for dialogs (positions in layout units, one unit being one
// resolution factor of pixels), showing and hiding dialog controls and child
// windows, full-screen dialogs with their menu bar, and modals that a
// full-screen window leaves full screen for.
//
// UI thread only. Nothing here keeps state beyond the menu bar's window
// property; a missing control or bar makes the call do nothing.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/ui.h"

// The property on a full-screen dialog's menu bar that remembers its height
// in pixels when it was made, so that the bar can be put back after it was
// shrunk to nothing.
inline constexpr const WCHAR* kOldMenuHeightProperty = u"SorviOldMenuHeightProp";
// The control id that HideChildWindowsExceptInput leaves shown: the main
// window's input field.
inline constexpr int kMainInputFieldId = 1002;

// ---- The layout sink's callbacks for dialogs ----
// The rectangle is {x, y, width, height} in layout units; each value times
// the resolution factor, truncated to 16 bits, is the pixel value. The
// z-order is never changed.
void PlaceDlgItemScaled(HWND dialog, int id, const uint16_t rect[4]);
// The control's size is kept.
void MoveDlgItemScaled(HWND dialog, int id, uint16_t x, uint16_t y);
// SW_SHOW or SW_HIDE.
void SetDlgItemShown(HWND dialog, int id, bool show);

// ---- Dialog controls and child windows ----
// SW_SHOWNA (shown without activation) or SW_HIDE.
void ShowDlgItem(HWND dialog, int id, bool show);
// The control's whole text as a new string (LocalAlloc; the caller frees
// it); null when the heap is exhausted.
WCHAR* GetDlgItemTextAlloc(HWND dialog, int controlId);
// Hides every direct child of the window.
void HideChildWindows(HWND window);
// Hides every visible direct child except the input field (id 1002).
void HideChildWindowsExceptInput(HWND window);

// ---- Full-screen dialogs and their menu bar ----
// The shell's set-up of a full-screen dialog (0x2D): Done button,
// full-screen size, input panel lowered, empty menu bar.
inline constexpr DWORD kFullScreenDialogFlags =
    SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
// The shell's dialog initialisation with kFullScreenDialogFlags.
void InitFullScreenDialog(HWND dialog);
// Sizes the dialog to the whole screen without a menu bar (the shell's
// dialog initialisation with flags 0x14), gives it an empty bar, as every
// full-screen dialog has, and remembers the bar's height in its property.
// (Menu resource 102 is the main window's "Dict / Edit / Modules" bar, whose
// commands mean nothing to a dialog.) The bar, or null when the shell
// refused it (a dead dialog).
HWND CreateFullScreenMenuBar(HWND dialog);
// Full: the shell hides task bar, input-panel button and start icon (0x2A),
// the bar shrinks to nothing and the dialog covers the screen. Not full: the
// three come back (0x15), the bar returns to the screen's bottom at its
// remembered height and the dialog fills the work area above it.
void SetFullScreenMode(HWND dialog, bool full);
// Full: the bar moves to (-1, -1) at 0 x 0. Not full: (0, screen height - h),
// screen width x h with h its remembered height. Neither activates it nor
// changes the z-order.
void PlaceMenuBar(HWND menuBar, bool full);
// Full: (0, 0) at the screen's size. Not full: the work area, its bottom
// kept clear of the menu bar's remembered height. Not repainted.
void SizeWindowForMode(HWND window, bool full);
// True when the dialog's menu bar has a height of 0 or less (none: false).
bool IsMenuBarHidden(HWND dialog);
// True unless preference 229 is 1.
bool ShouldHideMenuBars();

// ---- Modals over a full-screen window ----
// Runs `show` (a modal or a sheet) with `window` out of full screen while it
// runs, when hideMenuBars holds and the window's menu bar is shrunk away;
// full screen comes back afterwards unless the window is gone. What `show`
// returns.
template <typename F>
auto RunOutsideFullScreen(HWND window, bool hideMenuBars, F show) {
  const bool leave = hideMenuBars && window && IsMenuBarHidden(window);
  if (leave) SetFullScreenMode(window, false);
  struct Back {
    HWND window;
    bool leave;
    ~Back() {
      if (leave && IsWindow(window)) SetFullScreenMode(window, true);
    }
  } back{window, leave};
  return show();
}
// Dialog `templateId` of the application's resources, modal over `owner`,
// which leaves full screen while it runs (when menu bars hide): the
// dialog's result.
INT_PTR RunModalOutsideFullScreen(HWND owner, int templateId, DLGPROC proc);
