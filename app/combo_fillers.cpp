#include "app/combo_fillers.h"

#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "engine/utf8.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint32_t kShortNameChars = 40;

bool Passes(const OptionTable& row, uint32_t mask) { return mask == 0 || (row.flags & mask) != 0; }

// The item's index, or -1 when the combo refused it.
LRESULT AddItem(HWND combo, const WCHAR* text, LPARAM data) {
  const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
  return index;
}

bool Listed(DictEngine* engine, uint16_t slot, uint32_t flags) {
  const uint32_t language = GetDictLanguage(engine, slot);
  if ((flags & kDictComboChinese) && language != kLanguageChinese) return false;
  if ((flags & kDictComboEnglish) && language != kLanguageEnglish) return false;
  if ((flags & kDictComboWritable) &&
      (!IsDictSlotOpen(engine, slot) || (GetUserDictEditLock(engine, slot) & 0xFF) != 0))
    return false;
  return true;
}

}  // namespace

int32_t FillComboFromOptionTable(HWND dialog, int comboId, int32_t value, const OptionTable* table, uint32_t rows,
                                 uint32_t mask) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo) return -1;
  ShowDlgItem(dialog, comboId, true);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  LRESULT chosen = -1, first = -1;
  int32_t chosenValue = -1, firstValue = -1;
  for (uint32_t i = 0; table && i < rows; ++i) {
    if (!Passes(table[i], mask)) continue;
    WCHAR text[kOptionTextChars + 1] = {};
    uint32_t limit = 0;
    Utf8ToWide(table[i].name ? table[i].name : "", text, kOptionTextChars + 1, &limit, nullptr);
    const LRESULT index = AddItem(combo, text, table[i].value);
    if (index < 0) continue;
    if (first < 0) {
      first = index;
      firstValue = table[i].value;
    }
    if (chosen < 0 && table[i].value == value) {
      chosen = index;
      chosenValue = value;
    }
  }
  if (first < 0) {
    ShowDlgItem(dialog, comboId, false);
    return -1;
  }
  if (chosen < 0) {
    chosen = first;
    chosenValue = firstValue;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  return chosenValue;
}

bool OptionTableHasValue(const OptionTable* table, uint32_t rows, int32_t value, uint32_t mask) {
  for (uint32_t i = 0; table && i < rows; ++i)
    if (Passes(table[i], mask) && table[i].value == value) return true;
  return false;
}

int FillDictionaryCombo(HWND combo, uint16_t selected, uint32_t flags) {
  if (!combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  DictEngine* engine = AppEngine();
  int added = 0;
  LRESULT chosen = -1;
  if (flags & kDictComboNone) {
    const LRESULT index = AddItem(combo, u"None", kNoDictionaryItem);
    if (index >= 0) ++added;
    if (selected == kNoDictionaryItem) chosen = index;
  }
  const uint16_t count = engine ? GetDictCount(engine) : 0;
  for (uint16_t slot = 0; slot < count; ++slot) {
    if (!Listed(engine, slot, flags)) continue;
    WCHAR name[kShortNameChars + 1] = {};
    GetDictShortName(engine, slot, name, kShortNameChars + 1);
    const LRESULT index = AddItem(combo, name, slot);
    if (index < 0) continue;
    ++added;
    if (slot == selected) chosen = index;
  }
  if ((flags & kDictComboRebuild) && !(flags & kDictComboNone) && AddItem(combo, u"Rebuild", kNoDictionaryItem) >= 0)
    ++added;
  if (added > 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen >= 0 ? chosen : 0), 0);
  else if (flags & kDictComboHideEmpty)
    ShowWindow(combo, SW_HIDE);
  return added;
}

void FillLanguageCombo(HWND combo, uint32_t language) {
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const LRESULT chinese = AddItem(combo, u"Chinese", kLanguageChinese);
  const LRESULT english = AddItem(combo, u"English", kLanguageEnglish);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(language == kLanguageChinese ? chinese : english), 0);
}
