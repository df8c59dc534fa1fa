// The test window's action table: every session command its buttons carry
// (the action row and the answer buttons), one row each with its image in
// the shared tool image list (Latin, display-mode and plain pictures) and
// its hold menu. Everything that draws an action or opens its menu reads
// the row. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The pure form of the image choice: `latinIcons` is preference 170,
// `displayMode` preference 50, `inCategory` whether the shown card is in
// the category button's category (action 23 only). 0 for an action without
// a picture.
int TestActionImageFor(int32_t action, bool latinIcons, bool displayMode, bool inCategory);
// The image of the action now: the preferences and the session as they
// stand.
int GetActionImageIndex(int32_t action);

// Hold menus of the action row.
enum TestHoldMenu : int { kTestHoldNone = 0, kTestHoldCategory, kTestHoldAudio, kTestHoldScore };
TestHoldMenu TestActionHoldMenu(int32_t action);

// The hold menu of an action-row button at its screen rectangle: the
// category menu (the card's categories checked, command 23 with the chosen
// one, -1 past the list), the volumes "1"-"10" (command 24 with 0-9) or the
// score changes (command 26 with 0-7; "Reset Stats" asks first). Nothing
// for an action without one; a dismissed menu sends nothing. False when the
// window went away with the command.
bool ShowActionHoldMenu(HWND window, HWND button, int32_t action);

// The items of the score menu after the default change's label, ids
// kMenuFirstItemId + 1 onwards.
inline constexpr int kScoreMenuItems = 8;
