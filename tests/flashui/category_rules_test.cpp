// The category screens' decisions, as tables: Organize's buttons and the
// other pane's row, its layout arithmetic, the labels and messages of
// Move and Group, the names of new and duplicated categories, and the
// split sizes.
#include <gtest/gtest.h>

#include <string>

#include "flash/categories.h"
#include "flashui/category_rules.h"

namespace {

TEST(CategoryRules, OrganizeButtonsFollowTheTwoCategories) {
  constexpr int32_t U = kCategoryUncategorized;
  struct Case {
    int32_t left, right;
    bool copy, move, leftOnly;
  } const cases[] = {
      {5, 6, true, true, true},     // two categories
      {5, 5, false, false, true},   // the same one
      {U, 6, false, true, false},   // uncategorized on the left
      {5, U, false, true, true},    // uncategorized on the right: a move files the card nowhere
      {U, U, false, false, false},  // both
  };
  for (const Case& c : cases) {
    const OrganizeButtons b = PlanOrganizeButtons(c.left, c.right);
    EXPECT_EQ(b.copy, c.copy) << c.left << " " << c.right;
    EXPECT_EQ(b.move, c.move) << c.left << " " << c.right;
    EXPECT_EQ(b.leftOnly, c.leftOnly) << c.left << " " << c.right;
  }
  EXPECT_EQ(OtherPaneRow(0), 1);
  EXPECT_EQ(OtherPaneRow(1), 0);
  EXPECT_EQ(OtherPaneRow(4), 0);
}

TEST(CategoryRules, OrganizeLayoutSplitsTheFreeWidth) {
  struct Case {
    int width, height;
    int (*scale)(int);
    int leftWidth, rightX, rightWidth, listY, listHeight;
  } const cases[] = {
      // 480 x 640 at 192 dpi: free = 480 - 2 * 6 - 48 - 102 = 318.
      {480, 640, [](int v) { return 2 * v; }, 48 + 159, 6 + 207 + 102, 159, 50, 640 - 108},
      // 240 x 320 at 96 dpi: free = 240 - 81 = 159, the odd unit to the left.
      {240, 320, [](int v) { return v; }, 24 + 80, 3 + 104 + 51, 79, 25, 320 - 54},
  };
  for (const Case& c : cases) {
    const OrganizeLayout l = PlanOrganizeLayout(c.width, c.height, c.scale);
    EXPECT_EQ(l.leftX, c.scale(3));
    EXPECT_EQ(l.leftWidth, c.leftWidth);
    EXPECT_EQ(l.rightX, c.rightX);
    EXPECT_EQ(l.rightWidth, c.rightWidth);
    EXPECT_EQ(l.rightX + l.rightWidth, c.width - c.scale(3)) << "the margins match";
    EXPECT_EQ(l.middleX, l.leftX + l.leftWidth);
    EXPECT_EQ(l.comboY, c.scale(3));
    EXPECT_EQ(l.comboHeight, c.scale(135));
    EXPECT_EQ(l.listY, c.listY);
    EXPECT_EQ(l.listHeight, c.listHeight);
  }
}

// The count under the right list is shown whole: "Copy All" gives it the
// room its digits need, from its own width down to a square button.
TEST(CategoryRules, TheRightCountTakesTheRoomItsDigitsNeed) {
  const auto twice = [](int v) { return 2 * v; };
  struct Case {
    int width, countText;
    int copyAll, countWidth;
  } const cases[] = {
      {480, 40, 112, 41},  // a narrow count in portrait: "Copy All" its own width, the count the rest
      {480, 43, 110, 43},  // three digits: "Copy All" narrower
      {480, 72, 81, 72},   // five digits
      {480, 400, 42, 111}, // wider than the pane: "Copy All" a square button
      {640, 72, 112, 121}, // landscape: room for both
  };
  for (const Case& c : cases) {
    const OrganizeLayout l = PlanOrganizeLayout(c.width, c.width == 480 ? 640 : 480, twice);
    const CopyAllRow row = PlanCopyAllRow(l, c.countText, twice);
    EXPECT_EQ(row.copyAllWidth, c.copyAll) << c.width << " " << c.countText;
    EXPECT_EQ(row.countWidth, c.countWidth) << c.width << " " << c.countText;
    EXPECT_EQ(row.countX, l.rightX + row.copyAllWidth + 6);
    EXPECT_EQ(row.countX + row.countWidth, l.rightX + l.rightWidth) << "the count ends with the pane";
  }
}

TEST(CategoryRules, PendingLabelsAndRefusals) {
  struct Case {
    bool pending, group;
    const char16_t *move, *groupLabel;
  } const cases[] = {
      {false, false, u"Move", u"Group"},
      {false, true, u"Move", u"Group"},
      {true, false, u"Move *", u"Group"},
      {true, true, u"Move", u"Group *"},
  };
  for (const Case& c : cases) {
    const PendingLabels l = PendingCategoryLabels(c.pending, c.group);
    EXPECT_EQ(std::u16string(l.move), c.move);
    EXPECT_EQ(std::u16string(l.group), c.groupLabel);
  }
  EXPECT_EQ(std::u16string(CategoryMoveRefusal(10).caption), u"Duplicate Category");
  EXPECT_EQ(std::u16string(CategoryMoveRefusal(9).caption), u"Category Error");
  EXPECT_EQ(std::u16string(CategoryMoveRefusal(9).text),
            u"Cannot create a category more than 3 levels deep, or which loops back onto itself.");
  for (int other : {0, 1, 65535}) EXPECT_EQ(CategoryMoveRefusal(other).text, nullptr);
}

TEST(CategoryRules, NewAndDuplicateNamesFitACategory) {
  struct Case {
    const char16_t* source;
    const char16_t* name;
  } const cases[] = {
      {nullptr, u"New-0000ABCD"},
      {u"Verbs", u"Verbs-0000ABCD"},
      // 35 characters: the first 30 are kept, 39 in all.
      {u"abcdefghijklmnopqrstuvwxyz012345678", u"abcdefghijklmnopqrstuvwxyz0123-0000ABCD"},
  };
  for (const Case& c : cases) {
    WCHAR out[kCategoryNameMax] = {};
    MakeCategoryName(c.source, 0xABCD, out);
    EXPECT_EQ(std::u16string(out), c.name);
    EXPECT_LT(std::u16string(out).size(), kCategoryNameMax);
  }
}

TEST(CategoryRules, SplitSizes) {
  constexpr char16_t kTooSmall[] = u"Sorry, the split size cannot be smaller than 2 cards.";
  constexpr char16_t kTooMany[] = u"Sorry, you cannot split a category into more than 200 parts.";
  constexpr char16_t kTooFew[] = u"Sorry, you must split a category into at least 2 parts.";
  struct Case {
    int64_t cards, proposed, size;
    const char16_t* refusal;
  } const cases[] = {
      {3, 2, 2, nullptr},       {2, 2, 2, kTooFew},       {1000, 500, 4, kTooMany}, {1000, 500, 1, kTooSmall},
      {10, 5, 3, nullptr},      {0, 2, 2, kTooFew},       {1, 2, 0, kTooSmall},     {1000, 500, 5, nullptr},
      {401, 201, 2, kTooMany},  {400, 200, 2, nullptr},   {7, 4, 7, kTooFew},       {7, 4, -3, kTooSmall},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProposedSplitSize(c.cards), c.proposed) << c.cards;
    const char16_t* got = SplitSizeRefusal(c.cards, c.size);
    if (c.refusal) {
      ASSERT_NE(got, nullptr) << c.cards << " by " << c.size;
      EXPECT_EQ(std::u16string(got), c.refusal) << c.cards << " by " << c.size;
    } else {
      EXPECT_EQ(got, nullptr) << c.cards << " by " << c.size;
    }
  }
}

}  // namespace
