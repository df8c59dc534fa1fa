// "Manage Categories" (4060): the category tree in view 4070 with new,
// duplicate, in-place rename, delete, move after and group under another
// category (pending until the next category is tapped), up and down among
// siblings, split into parts ("Split Category", 4165) and merge of the
// subcategories, and the default category of new cards (preference 83).
// The store enforces every rule; the dialogs show its refusals. Both end
// with 1 for Done, 16 for WM_CLOSE and -1 for Cancel. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Manage Categories (4060) and Split Category (4165).
enum : int {
  kCategoriesNew = 4061,
  kCategoriesDelete = 4062,
  kCategoriesDefault = 4064,
  kCategoriesMove = 4065,
  kCategoriesGroup = 4066,
  kCategoriesDuplicate = 4067,
  kCategoriesSplit = 4068,
  kCategoriesMerge = 4069,
  kCategoriesUp = 4071,
  kCategoriesDown = 4072,
  kCategoriesTree = 4070,
  kCategoriesMoveLabel = 4073,
  kSplitCount = 4166,
  kSplitSize = 4167,
  kSplitCancel = 4168,
  kSplitDone = 4169,
};
// Characters of a category name the label editor takes.
inline constexpr int kCategoryNameChars = 39;

// The dialog while it is open, else null.
extern HWND CategoriesWindow;
// The category a pending Move or Group takes (-1 none), and whether it is a
// Group.
extern int32_t PendingCategoryOp;
extern uint8_t PendingCategoryGroup;
// The category Split Category splits (-1 none) and the cards it counted.
extern int32_t SplitCategoryId;
extern int64_t SplitCategoryCards;

// Runs Manage Categories modally over `owner`: its end value.
INT_PTR OpenManageCategories(HWND owner);
// The hub's entry (FlashHubScreens::manageCategories).
void ShowManageCategories(HWND owner);
INT_PTR ManageCategoriesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR SplitCategoryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Brings the tree up to the store's categories, keeping the items of
// unchanged rows and every expanded branch, and selects `select` (-1:
// none) when it is in the tree.
void RefreshCategoryTree(HWND dialog, int32_t select);
// The labels of Move and Group for the pending operation.
void ShowPendingCategoryOp(HWND dialog, bool pending, bool group);
