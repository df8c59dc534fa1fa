// The reader's page: the document's window text in the text field (1205)
// from the reading position, paging through the field, the page buttons
// (1206, 1207) and the navigation keys. The field lays the text out; the
// document learns the first char the field shows as its reading position.
// UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The text field after a notice of the document (the text, selection and
// keep-visible flags of a ReaderUpdate): the window text with the reading
// position marked, paged toward a new selection outside the page (not one
// a move of the window kept), re-laid on its line with keep-visible (at
// the document's end filled so that the page ends with the text), the
// selection set, the page buttons refreshed.
void ShowReaderPage(uint32_t flags);
// Pages the text field up or down a page (or a line); the first char it
// then shows becomes the reading position. A page down needs more text
// below the field's page. True when the page moved.
bool ReaderPageScroll(bool upward, bool lineStep);
// 1206 shows when the document can page back, 1207 when it can page
// forward and the field has more below; both are left alone with the
// hardware page scroll and its "(only)".
void RefreshReaderPageButtons();
// An arrow key or Enter, down or up, from the reader window.
void ReaderNavigationKey(WPARAM key, bool keyUp);
