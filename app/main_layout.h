// The main window's children and their layout: the controls made at
// creation with their image lists and menu bar, and the pass that places
// them through the pane layout and brings the tool bar, the input section
// and the fonts up to date. UI thread only.
#pragma once

#include <cstdint>

#include "platform/imagelist.h"
#include "platform/types.h"

void CreateMainWindowChildren(HWND window);
// fromSize: a WM_SIZE that leaves the client rectangle as it was does
// nothing.
void LayoutMainWindow(HWND window, bool fromSize);
// The input field's button and history mode from preferences 171 and 156.
void UpdateInputFieldMode();
