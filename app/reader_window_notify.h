// The reader window's dispatch: the document's notices (its
// ReaderNotifyProc) and every notification of the window's children, each
// ending in a small handler over the modules below. UI thread only.
#pragma once

#include "app/reader_document.h"
#include "platform/types.h"

struct NMHDR;

// The document's notices, applied in the order of their flags: sections,
// the popup, the word, the page, the definition, the percentage, the
// result buttons, and a card's result (a duplicate answered 1 or 2 files
// the card again as command 13 or 14).
void OnReaderUpdate(ReaderDocument* document, const ReaderUpdate* update);

// Every WM_NOTIFY of the reader window's children. Always 1.
LRESULT HandleReaderNotify(HWND window, const NMHDR* header);
