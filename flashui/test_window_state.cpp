#include "flashui/test_window_state.h"

#include "app/app_seams.h"
#include "engine/preferences.h"
#include "flash/session_commands.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

TestWindowRecord TestWindow = {};
FlashSession* CurrentFlashSession = nullptr;
HWND FlashHubWindow = nullptr;
uint8_t TestWindowOpenedFromMain = 0;
void (*ShowHubOverMainWindow)(HWND mainWindow) = nullptr;
uint32_t (*ShowCardInfoSheet)(HWND owner, int32_t card) = nullptr;

HWND TestItem(int id) { return TestWindow.window ? GetDlgItem(TestWindow.window, id) : nullptr; }

void RepaintTestItem(int id, bool erase) {
  HWND item = TestItem(id);
  if (!item) return;
  InvalidateRect(item, nullptr, erase ? TRUE : FALSE);
  // A paint the window still owes goes first: painted later, its
  // background would cover the child.
  UpdateWindow(TestWindow.window);
  UpdateWindow(item);
}

namespace {

bool StillOpen(HWND window) { return window && AppTestWindow == window && IsWindow(window); }

}  // namespace

bool SendTestCommand(int32_t command, int32_t argument, int* result) {
  HWND window = TestWindow.window;
  FlashSession* session = CurrentFlashSession;
  if (!session) return StillOpen(window);
  const int r = ProcessSessionCommand(session, command, argument);
  if (result) *result = r;
  return StillOpen(window);
}

bool SendTestKeyAction(int32_t action) {
  HWND window = TestWindow.window;
  FlashSession* session = CurrentFlashSession;
  if (session) HandleSessionKeyAction(session, action);
  return StillOpen(window);
}
