// Zuzezur Avizod, the system-wide lookup: the text selected in another
// program, taken through the clipboard (GrabForegroundSelection), shown in
// the pop-up definition over that program, which keeps the foreground. The
// launcher (lauvo) or a second start wakes it (0x8310, 0x8306), and so do
// the activation after it and the tray icon that stands for it while the
// program runs. The main window reaches it through AppSeams (FillAppSeams
// fills the three entries). UI thread only.
#pragma once

#include "platform/shell.h"
#include "platform/types.h"

// The tray notification: its id and the program's fixed class identifier
// c1245d20-68ca-4523-8213-05376a38f90a.
inline constexpr DWORD kZuzezurAvizodNotificationId = 0x8400;
inline constexpr CLSID kZuzezurAvizodClsid = {
    0xc1245d20, 0x68ca, 0x4523, {0x82, 0x13, 0x05, 0x37, 0x6a, 0x38, 0xf9, 0x0a}};
inline constexpr WCHAR kZuzezurAvizodTitle[] = u"Sorvi Zuzezur Avizod";
inline constexpr WCHAR kZuzezurAvizodHtml[] =
    u"<html><body>Sorvi is not currently running - please relaunch it to continue using Zuzezur Avizod.</body></html>";

// `window` (the foreground window when null) belongs to another program:
// the tray icon is taken away, the selection of `copyTarget` (the
// foreground keyboard target when null) is taken, and its pop-up definition
// shown over `window` (1), offering "open in main window" only while no
// box holds the main window; without a selection, a call not made from an
// activation marks the main window's next activation (0x8308) and brings it
// forward (1), one from an activation does nothing (0); the icon comes back.
// `window` is the main window: not from an activation, the pop-up of the
// definition's selection (action 23; 1); from one, nothing (0). 1 when
// something was shown or brought forward; 0 while a pop-up definition is
// open.
int ZuzezurAvizodLookup(int fromActivation, HWND window, HWND copyTarget);

// The tray icon, only while preference 219 is set and the system is version
// 5 or later: any earlier one is removed, then the notification is added
// with the main window as its sink. It carries no icon: the tray draws its
// title's first letter.
void AddZuzezurAvizodNotification();
// Removes it (nothing when it is not there).
void RemoveZuzezurAvizodNotification();
