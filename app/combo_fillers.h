// Filling combo boxes from the program's option tables and from the
// engine's dictionaries. A combo box carries each row's value (or the
// dictionary's slot) as its item data, so callers read the choice back with
// CB_GETITEMDATA. The fillers that read the flashcard store (scorefiles,
// categories, profile settings) sit with the flashcard screens. UI thread
// only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// One choice of an option table: its text (8-bit), its value and the flags
// a caller's mask picks rows by.
struct OptionTable {
  const char* name;
  int32_t value;
  uint32_t flags;
};

// Texts are cut to this many characters when they become items.
inline constexpr uint32_t kOptionTextChars = 80;
// Item data of the "None" and "Rebuild" rows of FillDictionaryCombo.
inline constexpr LPARAM kNoDictionaryItem = 65535;

// Flags of FillDictionaryCombo.
enum : uint32_t {
  kDictComboNone = 1,         // "None" first
  kDictComboRebuild = 2,      // "Rebuild" last (not with kDictComboNone)
  kDictComboChinese = 4,      // Chinese-English dictionaries only
  kDictComboEnglish = 8,      // English-Chinese dictionaries only
  kDictComboWritable = 16,    // open user dictionaries that are not locked
  kDictComboHideEmpty = 32,   // hide the combo when nothing was added
};

// Shows the combo, empties it and adds every row whose flags share a bit
// with `mask` (every row for mask 0), selecting the first row whose value
// is `value`, else the first row added. With no row added the combo is
// hidden and -1 returned; otherwise the selected item's value.
int32_t FillComboFromOptionTable(HWND dialog, int comboId, int32_t value, const OptionTable* table, uint32_t rows,
                                 uint32_t mask);
// Whether a row that passes `mask` has the value.
bool OptionTableHasValue(const OptionTable* table, uint32_t rows, int32_t value, uint32_t mask);

// The engine's dictionaries in slot order, filtered by `flags` (above), each
// by its short name; the one whose slot is `selected` is chosen (else the
// first item). Returns the number of items.
int FillDictionaryCombo(HWND combo, uint16_t selected, uint32_t flags);
// "Chinese" (4096) and "English" (0); Chinese is selected for 4096, English
// for anything else.
void FillLanguageCombo(HWND combo, uint32_t language);
