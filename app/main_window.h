// The main search screen's window procedure, on top of its modules: it
// starts and ends the application, activates (keys, full screen, the
// launcher's lookup and the clipboard), takes keys and timers, and hands
// every notification to the dispatcher (app/main_notify.h), every command
// to the action table (app/main_actions.h) and the launcher's messages to
// the system-wide lookup (app/app_seams.h). The window's state and ids are
// in app/main_state.h, its children and layout in app/main_layout.h. UI
// thread only.
#pragma once

#include <cstdint>

#include "app/main_layout.h"
#include "app/main_state.h"
#include "platform/types.h"

struct DictEngine;

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
