// The pop-up definition's buttons, in one table: each button's images (and
// the one without Chinese characters, preference 170), what a tap runs, and
// its hold menu with what a choice runs. The runs act on the pop-up's own
// lookup and refresh the dialog themselves. Screens built on their own (the
// input sheet, the category lists) are reached through AppSeams and are
// left out while unset. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "app/tool_buttons.h"

struct PopupButtonRow {
  int id;
  int image;       // -1: a label or an image the refresh gives
  int latinImage;  // with preference 170
  void (*tap)();
  void (*holdMenu)(HoldMenuItems* items);  // null: no hold
  void (*choose)(int argument);            // the hold menu's choice
};
// The row of a button; null for other ids.
const PopupButtonRow* FindPopupButton(int id);

// Every button of the open dialog its image and hold; 6609 shown only for
// a pop-up that may open the main window.
void SetPopupButtonImages();
// A button's tap; nothing for other ids.
void RunPopupButton(int id);
// A button's hold menu into `items->menu`; nothing for a button without.
void BuildPopupHoldMenu(int id, HoldMenuItems* items);
// The hold menu's choice with its argument (HoldMenuArgument).
void ChoosePopupHoldItem(int id, int argument);

// Stops what plays; when nothing was playing, plays the current entry's
// clips (at most 8) or shows the audio error the fetch gave.
void PlayPopupAudio();
// Adds the current entry to the flashcards in `category` (-1 the default
// one) and tells the user; a duplicate is answered as the user chooses: a
// new card (reported again) or the existing one filed.
void AddPopupCard(int32_t category);
// Searches the input line's text (at most 40 characters; nothing when it
// is empty) and gives the line the focus back.
void SearchPopupLine();
// A link tapped in the definition: its text, tone marks as digits and
// without trailing blanks, into the input line, which then searches it.
void TakePopupLink(const WCHAR* link);
