// The dialog templates of the category screens: the category picker
// "Categories" (3250), "Organize Flashcards" (3728), "Manage Categories"
// (4060) and "Split Category" (4165). Positions are dialog units; the
// picker, Organize and Manage Categories lay out again what they move.
#pragma once

inline constexpr int kCategoryPickerDialogId = 3250;
inline constexpr int kOrganizeDialogId = 3728;
inline constexpr int kManageCategoriesDialogId = 4060;
inline constexpr int kSplitCategoryDialogId = 4165;

// Registers the four; calling it again is harmless.
void RegisterCategoryDialogs();
