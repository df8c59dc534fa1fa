// Search as you type on the main window: the input field's text, after the
// search delay, handed to the lookup session. The session's notices come
// back through OnEngineUpdate (app/main_notify.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// At most this many characters of a query are searched (the session keeps
// no more).
inline constexpr int kSearchTextMax = 40;

// Searches the input field's text, or `text` when given, after the delay of
// the search-delay preference unless `immediate`. An empty text clears the
// query unless `searchEvenIfEmpty`. Full-width ASCII is searched as ASCII.
void StartSearch(HWND field, const WCHAR* text, bool searchEvenIfEmpty, bool immediate);
