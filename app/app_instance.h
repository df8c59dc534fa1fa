// The program's entry and its single-instance rule, the main window class
// and the message loop with its key re-routing. UI thread only.
//
// Command line: only two exact, case-sensitive values mean anything: "ia"
// (look up the text selected in the program in front, sent by the
// launcher) and "kl" (close the running copy). Anything else is an
// ordinary start. A second start never runs: it posts the running copy
// WM_CLOSE ("kl", wParam kCloseUnattended), kAppLookupSelection ("ia") or
// kAppActivate (anything else), with lParam 0, and ends. A copy still
// starting (its start-up box up inside WM_CREATE) takes the close as well;
// the other two it drops until its start-up is done. "kl" that reaches no
// copy says so on stderr and WinMain returns 1.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_seams.h"
#include "platform/message.h"
#include "platform/types.h"

// Resources: the window title and the main window's class.
inline constexpr UINT kAppTitleString = 1;
inline constexpr UINT kAppClassString = 2;
inline constexpr int kAppResourceTextMax = 100;
inline constexpr int kAppIconId = 100;

// The module handle kept by InitInstance.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
// What the process does after InitInstance.
enum InstanceStart : int {
  kInstanceEnds = 0,          // end with status 0 (another copy was told, or the start cannot go on)
  kInstanceRuns = 1,          // run the message loop
  kInstanceNothingClosed = 2  // "kl" reached no running copy: end with status 1
};
// An InstanceStart.
int InitInstance(HINSTANCE instance, int showCommand, const WCHAR* commandLine);
ATOM RegisterMainWindowClass(HINSTANCE instance, const WCHAR* className);

// Before dispatch: a navigation key (arrows, Enter; also behind the input
// method's VK_PROCESSKEY) goes to the open pop-up list, else to the screen
// that owns the control's id; a tap outside the open pop-up list becomes
// the list's close message instead.
void RerouteLoopMessage(MSG* msg);
// GetMessageW, RerouteLoopMessage, TranslateMessage, DispatchMessageW until
// WM_QUIT; its wParam.
int RunAppMessageLoop();

// The arguments after the program's name joined by single spaces, UTF-8 to
// UTF-16; nothing trimmed or case-folded.
std::u16string AppCommandLine(int argc, char** argv);
