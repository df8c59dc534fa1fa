// The pop-up definition's state, at the bottom of its modules: the record
// that lives while the dialog is open (what ShowPopupDefinition was asked
// for, the dialog and its lookup) and the small accessors the modules of
// the pop-up share. The control ids are the templates' (resources/
// popup_dialogs.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "resources/popup_dialogs.h"

struct LinkLookup;
struct MemHandle;
struct SearchResultList;

// The longest text the input line searches.
inline constexpr uint32_t kPopupLineMax = 40;
// "No search option": the lookup's own dictionary.
inline constexpr uint16_t kPopupNoSearchOption = 65535;

// What the pop-up was asked to show and what it made for it. Cleared when
// ShowPopupDefinition starts; the dialog's creation fills the lookup and its
// destruction takes it down with the query.
struct PopupDefinitionState {
  WCHAR* query;           // the text with tone marks as digits; owned, null once freed
  uint8_t openInMain;     // button 6609 takes the query to the main window
  uint8_t plainMode;      // no input line; the search is an exact link search
  uint16_t searchOption;  // the dictionary that search starts in, 65535 none
  // ShowPopupDefinitionForResults: the caller's list, handed to the lookup
  // (which copies it) when the dialog is made, then cleared.
  const SearchResultList* results;
  uint32_t startIndex;
  uint8_t inputLine;  // made from 6620
  LinkLookup* lookup;
  HWND dialog;
  MemHandle* text;  // the definition's formatted text
  // The pop-up is setting the input line itself: its change notice must
  // not search (the pop-up searches when it wants to).
  uint8_t settingLine;
};
extern PopupDefinitionState PopupDefinition;

// ---- Accessors ----
// A control of the open pop-up; null when it has none.
HWND PopupItem(int id);
