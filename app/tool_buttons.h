// The tap-and-hold tool buttons (toolkit/control_taphold.h) the screens
// share: the large tool image list they draw from, making one, its image,
// a dictionary's name as its label, and its hold menu. UI thread only.
#pragma once

#include <cstdint>

#include "platform/imagelist.h"
#include "platform/menu.h"
#include "platform/types.h"

struct LookupButtonInfo;

// The large tool image list (resources/tool_images.h) every screen's tool
// buttons show: made with the main window's children, destroyed with the
// window; null without it.
extern HIMAGELIST ToolButtonImages;

// A SorviTapholdClass button ScaleByDpi(24) square, showing `image` of
// `images` (-1 none); bordered adds WS_BORDER. Null when it cannot be made.
HWND CreateToolButton(HWND parent, int id, HIMAGELIST images, int image, bool bordered);
// A tool button's image in the large list and whether it offers a hold
// menu. Nothing for null.
void SetButtonImage(HWND button, int image, bool hold);
// A dictionary's three-letter name in its colours on a tap-and-hold button,
// with or without its hold; the pop-up definition's dictionary button too.
void SetDictButtonLabel(HWND button, const LookupButtonInfo& dict, bool hold);

// ---- Hold menus ----
// The most values a hold menu's items carry.
inline constexpr int kHoldMenuMaxValues = 64;
// A button's hold menu: items numbered from kMenuFirstItemId. Choosing
// item i runs the button's action with values[i] when the items carry
// values (-1 past the last), else with i.
struct HoldMenuItems {
  HMENU menu;
  HWND owner;  // the button's window: what a menu cannot read is said over it
  bool carriesValues;
  int valueCount;
  int32_t values[kHoldMenuMaxValues];
};
// The argument the action runs with after item `index` was chosen.
int HoldMenuArgument(const HoldMenuItems& items, int index);
// Tracks a button's hold menu at the button's rectangle for `owner` and
// destroys it: the index of the item chosen, -1 when none was (or the menu
// was empty).
int TrackHoldMenu(HWND owner, HWND button, HMENU menu);
