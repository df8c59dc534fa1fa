// The reader's small modal dialogs over its document: Jump To (1520), New
// Bookmark (1800) and Manage Bookmarks (1820). Each runs over the reader
// window; while one runs, a reader in full screen leaves it and takes it up
// again afterwards. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// What Jump To shows as the percentage of `position` in a document of
// `length`: position x 100 / length in 64 bits, 0 for an empty document.
uint32_t JumpPercentOf(uint32_t position, uint32_t length);

// The dialogs over the reader window; nothing without a document. Jump To
// posts its choice to the reader window (kReaderJumpMessage).
void OpenJumpToDialog();
void OpenNewBookmarkDialog();
void OpenManageBookmarksDialog();
