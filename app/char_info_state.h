// The character information sheet's state, at the bottom of its modules:
// the character and the flag its opener sets, what the pages found and made
// for it (the reference entry, the listed detail fields, the compounds'
// lists, the character's stroke data, the word "Go to word" chose), the
// decisions the pages act on as pure functions (the detail slots, the page
// to open on, the progress and code labels, the compounds page's
// placement), and what every page does alike. The control ids are the
// templates' (resources/char_info_dialogs.h). UI thread only; one sheet at
// a time.
#pragma once

#include <cstdint>

#include "app/input_sheet_state.h"
#include "platform/types.h"
#include "resources/char_info_dialogs.h"

struct SearchResultList;

// The character shown; set by the opener before OpenCharInfoSheet.
extern WCHAR CharInfoChar;
// 1 when the compounds page offers "Go to word" (the sheet was opened over
// the main window, which that changes); set by the opener.
extern uint8_t CharInfoGoToFlag;

// The pages in tab order; the page in front is kept in kPrefCharInfoPage.
enum CharInfoPage : int { kDetailsPage = 0, kStrokeOrderPage = 1, kCompoundsPage = 2 };
inline constexpr int kCharInfoPages = 3;
inline constexpr int kDetailSlots = 3;
inline constexpr uint16_t kNoReferenceSlot = 65535;
// Detail levels: the normal fields, and the rare ones too.
inline constexpr int32_t kDetailLevelNormal = 2;
inline constexpr int32_t kDetailLevelRare = 5;
// Font size of the pages' text fields.
inline constexpr uint16_t kInfoFieldSize = 14;

// What the pages found and made; cleared when the sheet opens. Blocks are
// LocalAlloc'd and freed by the page that made them.
struct CharInfoState {
  // The character's entry in the character reference: its slot (65535
  // none) and entry (-1 when the character is not in it).
  uint16_t referenceSlot;
  int32_t referenceEntry;
  // The details page: the reference fields listed on the current level,
  // in field order, and the list position each slot shows (-1 none).
  uint32_t* fields;
  uint32_t fieldCount;
  int32_t slotPositions[kDetailSlots];
  // The compounds page: words starting with the character, and the other
  // words that end with it.
  SearchResultList* starting;
  SearchResultList* ending;
  // The stroke page: the character's stroke data as loaded into the box,
  // which a restart loads again (16-bit values).
  uint16_t* strokes;
  uint32_t strokeValues;
  // "Go to word": the entry the main window shows once the sheet is closed.
  uint8_t goTo;
  uint16_t goToSlot;
  uint32_t goToEntry;
};
extern CharInfoState CharInfo;

// Whether the reference holds the character.
bool HasReferenceEntry();
// Finds the character's entry in the character reference (once per sheet).
void FindReferenceEntry();

// ---- Decisions ----
// The list position each detail slot shows: the position of its stored
// field when that field is listed, else its own number while the list is
// that long, else -1 (an empty slot).
void DecideDetailSlots(const uint32_t* listed, uint32_t count, const int32_t stored[kDetailSlots],
                       int32_t positions[kDetailSlots]);
// The page the sheet opens on for a stored page number: 0, 1, or 2 for
// anything else.
int CharInfoStartPage(int32_t stored);
// "shown/total" from the stroke box's counts (shown in the high half, the
// total in the low half); while playing, the stroke being drawn (shown + 1).
void FormatStrokeProgress(uint32_t counts, bool playing, WCHAR out[16]);
// The character's code as 8 upper-case hexadecimal digits.
void FormatCharCode(WCHAR character, WCHAR out[9]);

// The compounds page in 96-dpi units: the labels and lists stacked from
// (2, 2), each list half of the height left above the bottom row, which
// holds the dictionary button at x 2 and the two 81-wide buttons spread
// over the rest.
struct CompoundsPagePlace {
  UnitRect startLabel, startList, otherLabel, otherList, dictButton, popupWord, goToWord;
};
CompoundsPagePlace PlaceCompoundsPage(int width, int height);

// ---- What every page does alike ----
// The sheet's notices: shown (the page is kept as the one in front), left,
// take the focus; true when the message was one of those, with the dialog
// result in *result.
bool HandleCharInfoPageNotice(HWND page, int index, UINT msg, LPARAM lParam, INT_PTR* result);
// A read-only text field of the page in the application's font, size 14.
void SetUpInfoField(HWND page, int id);
