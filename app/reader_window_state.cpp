#include "app/reader_window_state.h"

#include "platform/dialog.h"
#include "platform/window.h"

ReaderStateBlock ReaderState = {};

ReaderDocument* ReaderDoc() { return ReaderState.document; }

HWND ReaderChild(int id) { return ReaderState.window ? GetDlgItem(ReaderState.window, id) : nullptr; }

HWND PopupChild(int id) { return ReaderState.popup ? GetDlgItem(ReaderState.popup, id) : nullptr; }

const ReaderSettings* ReaderRequest() {
  return ReaderState.document ? GetReaderRequest(ReaderState.document) : &ReaderState.settings;
}

HWND ReaderOwner() { return ReaderState.window ? ReaderState.window : ReaderState.startDialog; }
