// "Organize Flashcards" (3728): two categories side by side, each with its
// cards in category order. Single cards are copied or moved between them,
// the left (working) pane's cards are reordered, made, shown, deleted and
// taken out of its category, and "Copy All" files every card of the right
// category in the left one. Both panes always show different categories
// while there are two to show. Ends with 1 for Done and 16 for WM_CLOSE.
// UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct ChunkedArray;

enum : int {
  kOrganizeLeftCombo = 3729,
  kOrganizeRightCombo = 3730,
  kOrganizeLeftList = 3731,
  kOrganizeRightList = 3732,
  kOrganizeCopyLabel = 3733,
  kOrganizeMoveLabel = 3734,
  kOrganizeNewCard = 3735,
  kOrganizeCardInfo = 3736,
  kOrganizeDeleteCard = 3737,
  kOrganizeRemoveCard = 3738,
  kOrganizeCopyToLeft = 3739,
  kOrganizeCopyToRight = 3740,
  kOrganizeCopyAll = 3741,
  kOrganizeMoveToLeft = 3742,
  kOrganizeMoveToRight = 3743,
  kOrganizeUp = 3744,
  kOrganizeDown = 3745,
  kOrganizeLeftCount = 3747,
  kOrganizeRightCount = 3748,
};

enum OrganizeSide : int { kOrganizeLeft = 0, kOrganizeRight = 1 };
// A pane: its category (-3 the uncategorized cards, -1 none) and its cards
// ({card, assignment id} records in category order; one word per card for
// -3), null when they could not be read, or a row of them could not be
// drawn: the failure is said once, and the pane shows no count and one row
// that says so in place of its cards (kPaneUnreadText), whose tap reads
// them again.
struct OrganizePane {
  int32_t category;
  ChunkedArray* cards;
};
// The dialog while it is open, else null; its two panes.
extern HWND OrganizeWindow;
extern OrganizePane OrganizePanes[2];

// Runs the dialog modally over `owner`: its end value. One already open is
// brought to the front instead (0).
INT_PTR OpenOrganizeFlashcards(HWND owner);
// The hub's entry (FlashHubScreens::organizeFlashcards).
void ShowOrganizeFlashcards(HWND owner);
INT_PTR OrganizeFlashcardsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Loads the side's cards of `category` unless it shows them already and
// `force` is false (cards that could not be read are read again); shows the copy and move buttons the two categories
// allow, and the list from its top. Cards that cannot be read are said
// over the dialog (once the dialog shows, while it starts).
void LoadOrganizePane(HWND dialog, int side, int32_t category, bool force);
// The list's count, then its selection: the last item (selectLast), else
// the first (resetSelection), else the current one moved by `step`; the
// top: the first item (resetTop), else kept with the selection scrolled
// into view. Repaints the list and its count.
void RefreshOrganizePane(HWND dialog, int side, bool resetTop, bool resetSelection, bool selectLast, int step);
