// The category screens' decisions as pure functions: which of Organize's
// buttons show for the two panes' categories, the row the other pane takes
// when both would show one category, Organize's layout, the labels of a
// pending Move or Group, the message of a refused move, the name of a new
// or duplicated category, and the split dialog's size rules.
#pragma once

#include <cstdint>

#include "platform/types.h"

// ---- Organize Flashcards ----
struct OrganizeButtons {
  bool copy;      // 3739, 3740: neither side "Uncategorized", and they differ
  bool move;      // 3742, 3743: the sides differ
  bool leftOnly;  // 3744, 3745 (order), 3741 "Copy All", 3738 "Remove": the left side is a category
};
OrganizeButtons PlanOrganizeButtons(int32_t left, int32_t right);
// Both panes would show one category: the other combo takes its row 1 when
// this one is on row 0, else its row 0.
int OtherPaneRow(int thisRow);

// Organize's places in pixels for a client area of width x height; every
// length is a 96-dpi length through `scale` (ScaleByDpi).
struct OrganizeLayout {
  int leftX, leftWidth, rightX, rightWidth;
  int comboY, comboHeight;  // the drop-down height
  int listY, listHeight;
  int middleX, middleWidth;  // the column between the lists
  int button;                // a tool button's side
  int bottomY;               // the row under the lists
};
OrganizeLayout PlanOrganizeLayout(int width, int height, int (*scale)(int));
// The row under the right list: "Copy All", then the pane's count. The
// count is shown whole: it takes the width its digits need (`countText`),
// and "Copy All" the rest of the pane, at most its own width and at least
// a square button (its label then ends in "...").
struct CopyAllRow {
  int copyAllWidth;
  int countX, countWidth;
};
CopyAllRow PlanCopyAllRow(const OrganizeLayout& layout, int countText, int (*scale)(int));

// ---- Manage Categories ----
struct PendingLabels {
  const char16_t* move;   // 4065
  const char16_t* group;  // 4066
};
// "Move *" or "Group *" marks the pending operation.
PendingLabels PendingCategoryLabels(bool pending, bool group);
// The message of a refused Move or Group (ReparentCategory,
// MoveCategoryAfter): 10 a name clash, 9 the depth or loop rule; null for
// any other result (nothing is shown).
struct MoveRefusal {
  const char16_t* text;
  const char16_t* caption;
};
MoveRefusal CategoryMoveRefusal(int result);
// "New-" or the source's name cut to 30 characters and "-", then the time
// as 8 uppercase hexadecimal digits: 39 units at most. `out` holds 40.
void MakeCategoryName(const WCHAR* source, uint32_t utcSeconds, WCHAR* out);

// ---- Split Category ----
// The size first proposed for `cards` cards: half (rounded up), at least 2.
int64_t ProposedSplitSize(int64_t cards);
// The refusal of a size, in the order they are checked; null when the
// split may run.
const char16_t* SplitSizeRefusal(int64_t cards, int64_t size);
