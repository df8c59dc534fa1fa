#include "flashui/option_combo.h"

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

constexpr int kOptionTextUnits = 80;

bool Passes(const OptionTable& row, uint32_t mask) { return mask == 0 || (row.flags & mask) != 0; }

}  // namespace

int32_t FillComboFromOptionTable(HWND dialog, int comboId, int32_t value, const OptionTable* table, int rows,
                                 uint32_t mask) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo) return -1;
  ShowWindow(combo, SW_SHOW);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int added = 0, chosen = -1;
  int32_t chosenValue = -1;
  for (int i = 0; table && i < rows; ++i) {
    if (!Passes(table[i], mask)) continue;
    WCHAR text[kOptionTextUnits + 1] = {};
    const char* name = table[i].name ? table[i].name : "";
    for (int k = 0; k < kOptionTextUnits && name[k]; ++k) text[k] = static_cast<unsigned char>(name[k]);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at < 0) continue;
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), table[i].value);
    // The first row added stands until a row holding the value comes.
    const bool match = table[i].value == value && (chosen < 0 || chosenValue != value);
    if (added == 0 || match) {
      chosen = static_cast<int>(at);
      chosenValue = table[i].value;
    }
    ++added;
  }
  if (added == 0) {
    ShowWindow(combo, SW_HIDE);
    return -1;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  return chosenValue;
}
