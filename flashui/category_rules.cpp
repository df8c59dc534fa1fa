/*
 * Turns the category screens' choices into pure decisions with no window or store access:
 * Organize's button visibility and pixel layout from the two panes' categories and the client
 * size, Manage's pending labels and refusal texts, the name of a new or copied category, and the
 * split dialog's proposed size and refusals. Each function takes all it needs as arguments, so
 * callers may evaluate them in any order and as often as they like.
 */
#include "flashui/category_rules.h"

#include <algorithm>

#include "flash/categories.h"
#include "flashui/profile_dialogs.h"

namespace {

// A split makes at most this many categories.
constexpr int64_t kMaxSplitParts = 200;
// The smallest split size, and also the size proposed for fewer than 3 cards.
constexpr int64_t kMinSplitSize = 2;

}  // namespace

OrganizeButtons PlanOrganizeButtons(int32_t left, int32_t right) {
  const bool differ = left != right;
  return {differ && left != kCategoryUncategorized && right != kCategoryUncategorized, differ,
          left != kCategoryUncategorized};
}

int OtherPaneRow(int thisRow) { return thisRow == 0 ? 1 : 0; }

// Worked at scale 1 with width 300: margin 3, middle 51 and extra 24 leave free = 300 - 6 - 24 -
// 51 = 219. The left pane is 24 + 110 = 134 wide at x 3, the middle column starts at 137, and the
// right pane starts at 188 and is 109 wide, which leaves the same 3-pixel margin on the right. An
// odd free width gives its extra pixel to the left pane.
OrganizeLayout PlanOrganizeLayout(int width, int height, int (*scale)(int)) {
  OrganizeLayout l{};
  const int margin = scale(3), middle = scale(51), extra = scale(24);
  // The left pane is the working one: it gets the extra width.
  const int free = std::max(width - 2 * margin - extra - middle, 0);
  l.leftX = margin;
  l.leftWidth = extra + (free + 1) / 2;
  l.middleX = l.leftX + l.leftWidth;
  l.middleWidth = middle;
  l.rightX = l.middleX + middle;
  l.rightWidth = free / 2;
  l.comboY = margin;
  l.comboHeight = scale(135);
  l.listY = scale(3 + 19 + 3);
  l.listHeight = std::max(height - scale(12 + 23 + 19), 0);
  l.button = scale(21);
  l.bottomY = l.listY + l.listHeight + margin;
  return l;
}

CopyAllRow PlanCopyAllRow(const OrganizeLayout& l, int countText, int (*scale)(int)) {
  const int gap = scale(3), widest = scale(56);
  // std::clamp needs its low bound not above its high one, hence the min of the button side and
  // the widest width. With rightWidth 109, gap 3 and a 30-pixel count, 76 is clamped down to 56,
  // and the count starts 59 into the pane with 50 pixels.
  const int copyAll = std::clamp(l.rightWidth - gap - countText, std::min(l.button, widest), widest);
  return {copyAll, l.rightX + copyAll + gap, std::max(l.rightWidth - copyAll - gap, 0)};
}

PendingLabels PendingCategoryLabels(bool pending, bool group) {
  if (!pending) return {u"Move", u"Group"};
  return group ? PendingLabels{u"Move", u"Group *"} : PendingLabels{u"Move *", u"Group"};
}

MoveRefusal CategoryMoveRefusal(int result) {
  if (result == 10)
    return {u"Another category with the same name already exists in this location - please change the category "
            u"name before moving it.",
            u"Duplicate Category"};
  if (result == 9)
    return {u"Cannot create a category more than 3 levels deep, or which loops back onto itself.",
            u"Category Error"};
  return {nullptr, nullptr};
}

void MakeCategoryName(const WCHAR* source, uint32_t utcSeconds, WCHAR* out) {
  // A copy's name is cut so that name, "-" and the digits fit a category's
  // 39 units.
  ProposeCopyName(source ? source : u"New", utcSeconds, out);
}

// 7 cards propose 4. 2 cards propose 2, which SplitSizeRefusal then refuses because the size is
// not below the card count.
int64_t ProposedSplitSize(int64_t cards) { return cards < 3 ? kMinSplitSize : (cards + 1) / 2; }

const char16_t* SplitSizeRefusal(int64_t cards, int64_t size) {
  // The part count rounds up, and a non-positive size is kept out of the division. 1000 cards at
  // size 4 make 250 parts and are refused; 7 cards at size 4 make 2 parts.
  const int64_t parts = size > 0 ? (cards + size - 1) / size : 0;
  if (size < kMinSplitSize) return u"Sorry, the split size cannot be smaller than 2 cards.";
  if (parts > kMaxSplitParts) return u"Sorry, you cannot split a category into more than 200 parts.";
  if (size >= cards) return u"Sorry, you must split a category into at least 2 parts.";
  return nullptr;
}
