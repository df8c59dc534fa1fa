// The device's application keys (VK_APP1..VK_APP6) that a window claims
// from the shell while it is in front: the main window and the flashcard
// test. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct DictEngine;

// Claims the application keys of preference array `listId` for `window`,
// first giving back those `saved` marks.
void RegisterAppKeys(DictEngine* engine, HWND window, int32_t listId, uint8_t saved[6]);
// Gives back the keys `saved` marks and clears the marks.
void UnregisterAppKeys(uint8_t saved[6]);
