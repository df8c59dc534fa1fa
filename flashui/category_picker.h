// The category picker "Categories" (3250): a check-box tree of the
// categories that hands a set of them back to its opener. The opener
// passes one request (the set and how it is shown) to OpenCategoryPicker
// and takes the result from the same request. There is no cancel: Done and
// closing the picker return the current checks. Ended unanswered (the
// program's close), it hands the input set back as it came. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// A set of categories in one of two forms.
struct PickerSet {
  int32_t* ids;  // ascending, with idCount
  int32_t idCount;
  WCHAR* text;  // decimal ids each followed by "," (the form of the profile's category settings)
};
// What an opener asks of the picker.
struct PickerRequest {
  // In: the categories checked at the start (each without its
  // subcategories), handed over (LocalAlloc blocks the picker frees; null
  // for none). Out: the checked categories, new blocks the opener frees
  // (null when none is checked).
  PickerSet set;
  // The set comes from and goes back to `set.text`; else `set.ids`.
  bool usesText;
  // The pseudo categories (negative ids: "Uncategorized") are listed.
  bool showPseudo;
  // Each box stands alone and every checked category is scrolled into
  // view; else a tap on a box checks or unchecks its subtree (and unchecks
  // its ancestors), and only the checked categories whose parent is
  // unchecked are scrolled into view.
  bool independentChecks;
};

// Runs the picker modally over `owner` on `request`: 1 Done, 16 closed.
// The categories are read first (ReadBeforeScreen): when they cannot be, or
// the dialog cannot be made (-1), or the program's close ends it unanswered
// or keeps it from opening (0), the input set is left in place as the
// result; a read that failed is said once over `owner`.
INT_PTR OpenCategoryPicker(HWND owner, PickerRequest* request);
INT_PTR CategoryPickerDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Card Info's "Edit Cats" (FlashScreens.pickCardCategories): the ids (a
// LocalAlloc block of *count, handed over) in, the checked ids out (a new
// block, null for none), categories only, each box on its own. True when
// the picker was answered; false leaves the ids given.
bool PickCategoryIds(HWND owner, int32_t** ids, int32_t* count);
