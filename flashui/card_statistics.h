// The "Statistics" dialog (3750): the statistics report of one category
// (with its subcategories), or of every card for a negative id; the chosen
// category is kept in preference 47.
#pragma once

#include "platform/types.h"

INT_PTR CategoryStatisticsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally: 1 Done, 16 closed.
INT_PTR OpenCategoryStatistics(HWND owner);
