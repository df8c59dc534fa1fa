// The option tables' combo filler, kept here only until the application's
// own module of option tables lands; then that one serves and this one
// goes. Same names and contract.
//
// An option table is a static array of rows {8-bit name, value, flags}; a
// combo box carries each row's value as its item data. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct OptionTable {
  const char* name;
  int32_t value;
  uint32_t flags;
};

// Shows and empties the combo `comboId` of `dialog`, adds the text of each
// row whose flags share a bit with `mask` (every row for a mask of 0; at
// most 80 units) with its value as item data, and selects the first row
// holding `value`, else the first row added. The selected value; -1, with
// the combo hidden, when no row passes.
int32_t FillComboFromOptionTable(HWND dialog, int comboId, int32_t value, const OptionTable* table, int rows,
                                 uint32_t mask);
