// The reader window (dialog 1540): a modeless full-screen dialog over the
// reader's document, its children made at run time. While it exists it is
// AppReaderWindow, so that the message loop hands it the navigation keys of
// its controls and bringing the program forward brings it. One at a time.
// UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The window over the document ReaderState holds, owned by `parent`; null
// (and the document closed) when it cannot be made. Full screen when the
// menu bars are hidden (ShouldHideMenuBars).
HWND ShowReaderWindow(HWND parent);
// The reader on a text handed over (the main window's definition, the
// clipboard's text): with the reader open, only brings it forward;
// otherwise a copy of the text (`bytes` long, a trailing U+0000 left out)
// becomes the document "Memory" over the saved settings.
void OpenReaderOnText(HWND parent, const WCHAR* text, uint32_t bytes);
// The open reader window comes to the front; false when there is none.
bool BringReaderForward();
// As its OK: the document and source closed, full screen left, the window
// destroyed.
void CloseReaderWindow();

INT_PTR ReaderWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
