// The character information sheet's entry texts: the reference entry's
// fields, the whole entry and its headline fetched into the pages' fields,
// and the rows of the compounds' lists, each an entry fetch with the
// request its page asks for. A fetch that fails leaves its field or row
// empty. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SearchResultList;

// One field of the reference entry into `field` (empty without one).
void ShowReferenceField(HWND field, uint32_t fieldIndex);
// The whole reference entry with its field names, fields up to `level`.
void ShowReferenceDetails(HWND field, uint32_t level);
// The reference entry's character and reading.
void ShowReferenceHeadline(HWND field);
// The text of a compounds row into the list's buffer of `capacity` units:
// the entry on one line, in the character set of preference 91, in the
// second display form while preference 50 asks for it.
void FormatCompoundRow(const SearchResultList* list, uint32_t row, WCHAR* text, uint16_t capacity);
// The dictionary slot and entry of a row whose entry can be read; false
// for a row beyond the list or an entry that cannot be read.
bool ReadCompoundRow(const SearchResultList* list, uint32_t row, uint16_t* slot, uint32_t* entry);
