// Windows of other processes of the same user. A process publishes each of
// its top-level windows (once WM_NCCREATE has named it, before its
// WM_CREATE runs) as a Unix datagram socket in a per-user runtime
// folder ($XDG_RUNTIME_DIR/sorvi-layer, else /tmp/sorvi-layer-<uid>), named
// by hashes of its class and title. FindWindowW connects to it (a stale
// socket is removed and counts as absent) and returns a proxy handle;
// PostMessageW on a proxy carries {msg, wParam, lParam} as integers (lParam
// must be 0 unless the message is WM_NULL, WM_CLOSE or WM_COMMAND), and the
// receiving process posts them to its window when the message number is one
// it accepts (AcceptRemoteMessage) and lParam is 0; anything else that
// arrives is dropped. A lock file, held from
// FindWindowW until this process publishes the window it searched for (or
// ReleaseStartLock), makes two simultaneous starts agree on one primary;
// other top-level windows published meanwhile leave it held. The wait for
// it is bounded (30 s): a start that hangs holding it delays the next start
// by that much, and no more.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window.h"

std::string GetIpcFolder();
// Tests: a private folder (created when missing); null goes back to the default.
void SetIpcFolder(const char* hostPath);
// Lets other processes post `msg` to this process's published windows. None
// is accepted until the program names it; the test hook forgets them all.
void AcceptRemoteMessage(UINT msg);
void ClearRemoteMessagesForTests();
// Publishing on/off for this process (on by default).
void SetIpcPublishing(BOOL enabled);
// Tests: publishing decided by the environment again, as before any
// SetIpcPublishing (off under the headless backend without an IPC folder).
void ResetIpcPublishingForTests();

// Where a window of that class and title is published (tests, tools).
std::string IpcSocketPath(LPCWSTR className, LPCWSTR windowName);
// Makes the socket path of a window of that class and title free for this
// process to publish it: what lies there and answers nobody is removed (a
// stale socket, a file, a FIFO, a link, an empty folder). FALSE when another
// process answers there, the path is too long for a socket address, or what
// is there cannot be removed (a folder with something in it); *hostPath
// (optional) gets the path for a message. TRUE when publishing is off.
BOOL ClearWindowAddress(LPCWSTR className, LPCWSTR windowName, std::string* hostPath);
// A window of another process; null when none answers.
HWND FindRemoteWindow(LPCWSTR className, LPCWSTR windowName);
BOOL IsRemoteWindow(HWND hwnd);
void ReleaseStartLock();
BOOL HoldsStartLock();
// Tests: the bound of that wait; a negative value restores it.
void SetStartLockWaitForTests(int milliseconds);
