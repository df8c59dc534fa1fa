#include "flashui/test_window_state.h"

#include "app/app_seams.h"
#include "engine/preferences.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

TestWindowRecord TestWindow = {};
FlashSession* CurrentFlashSession = nullptr;
HWND FlashHubWindow = nullptr;
uint8_t TestWindowOpenedFromMain = 0;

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
