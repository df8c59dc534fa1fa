// The document reader's dialog templates: the start dialog (1500), Jump To
// (1520), the reader window (1540, whose children are made at run time),
// New Bookmark (1800), Manage Bookmarks (1820) and the popup definition
// (1840). The control ids are the reader's (app/reader_window_state.h);
// positions are dialog units, and the reader lays out again what it moves.
#pragma once

// Registers the six; calling it again is harmless.
void RegisterReaderDialogs();
