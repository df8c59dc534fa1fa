#include "flashui/organize_cards.h"

#include <string>

#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "flash/card_assignments.h"
#include "flash/card_batch.h"
#include "flash/card_info.h"
#include "flash/card_search.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flashui/card_info.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_rules.h"
#include "flashui/flash_fillers.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_text.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/category_dialogs.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

HWND OrganizeWindow = nullptr;
OrganizePane OrganizePanes[2] = {{-1, nullptr}, {-1, nullptr}};

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr char16_t kTitle[] = u"Organize Flashcards";
// The combos: the categories, then "Uncategorized".
constexpr int32_t kOrganizeChoices = 5;

struct SideIds {
  int combo, list, count;
};
constexpr SideIds kSides[2] = {{kOrganizeLeftCombo, kOrganizeLeftList, kOrganizeLeftCount},
                               {kOrganizeRightCombo, kOrganizeRightList, kOrganizeRightCount}};

// The dialog's own state while it is open (its panes are OrganizePanes).
struct OrganizeState {
  int lastWidth = 0, lastHeight = 0;
  SHACTIVATEINFO activateInfo{};
  // While the dialog starts: a pane that cannot be read is said once it
  // shows, and the other pane is not read then (one wait for another
  // program's lock, one box).
  bool starting = false;
  bool startUnread = false;
  // A pane a row of which could not be read as it was drawn: no row of it
  // is read until it is let go (RowsUnreadMessage).
  bool rowsUnread[2] = {false, false};
  // A box saying a pane could not be read is up: a pane let go meanwhile
  // is not said again.
  bool saying = false;
};
OrganizeState Organize;

OrganizePane& Pane(int side) { return OrganizePanes[side]; }
int Other(int side) { return side == kOrganizeLeft ? kOrganizeRight : kOrganizeLeft; }
int32_t CountOf(int side) { return Pane(side).cards ? Pane(side).cards->count : 0; }
HWND List(HWND dialog, int side) { return GetDlgItem(dialog, kSides[side].list); }
// A pane of a category whose cards could not be read: it shows one row
// saying so in place of its cards, and reads them again when tapped.
bool Unread(int side) { return !Pane(side).cards && Pane(side).category != -1 && AppStore(); }

uint32_t ListInfo(HWND dialog, int side, WPARAM which) {
  return static_cast<uint32_t>(SendMessageW(List(dialog, side), kListGetInfo, which, 0));
}

// The side's selected card and its place; -1 when none.
int32_t SelectedCard(HWND dialog, int side, int32_t* selection) {
  const uint32_t s = ListInfo(dialog, side, 2);
  *selection = s == kListNone ? -1 : static_cast<int32_t>(s);
  if (*selection < 0 || *selection >= CountOf(side)) return -1;
  return GetChunkedArrayItem(Pane(side).cards, *selection);
}

int32_t Find(int side, int32_t card) {
  return Pane(side).cards ? FindChunkedArrayItem(Pane(side).cards, static_cast<uint32_t>(card)) : -1;
}

void SetList(HWND dialog, int side, int32_t selection, int32_t top) {
  const int32_t count = CountOf(side);
  HWND list = List(dialog, side);
  SendMessageW(list, kListSetInfo, 1, Unread(side) ? 1 : count);
  SendMessageW(list, kListSetInfo, 2, count > 0 && selection >= 0 ? selection : static_cast<LPARAM>(kListNone));
  SendMessageW(list, kListSetInfo, 3, top < 0 ? 0 : top);
  InvalidateRect(list, nullptr, TRUE);
}

void ShowButtons(HWND dialog) {
  const OrganizeButtons b = PlanOrganizeButtons(Pane(kOrganizeLeft).category, Pane(kOrganizeRight).category);
  for (int id : {kOrganizeCopyToLeft, kOrganizeCopyToRight}) ShowDlgItem(dialog, id, b.copy);
  for (int id : {kOrganizeMoveToLeft, kOrganizeMoveToRight}) ShowDlgItem(dialog, id, b.move);
  for (int id : {kOrganizeUp, kOrganizeDown, kOrganizeCopyAll, kOrganizeRemoveCard}) ShowDlgItem(dialog, id, b.leftOnly);
}

void DropRow(HWND dialog, int side, int32_t row) {
  if (row < 0 || !Pane(side).cards) return;
  DeleteChunkedArrayItem(Pane(side).cards, row);
  RefreshOrganizePane(dialog, side, false, false, false, 0);
}

// Reloads the side and selects `card` (the last item when it is not
// there), keeping `top` when it is not negative.
void ReloadSelecting(HWND dialog, int side, int32_t card, int32_t top) {
  LoadOrganizePane(dialog, side, Pane(side).category, true);
  const int32_t at = Find(side, card);
  SetList(dialog, side, at >= 0 ? at : CountOf(side) - 1, top >= 0 ? top : 0);
  if (top < 0) SendMessageW(List(dialog, side), kListShowSelection, 0, 0);
}

// ---- Choosing the categories ----

int32_t ComboChoice(HWND dialog, int side, int row) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, kSides[side].combo, CB_GETITEMDATA, row, 0));
}

// `side` now shows what the other one shows: the other takes its row 1
// when `side` is on row 0, else its row 0 (when the combo has that row).
void KeepPanesApart(HWND dialog, int side, bool force) {
  if (Pane(kOrganizeLeft).category != Pane(kOrganizeRight).category) return;
  const auto row = static_cast<int>(SendDlgItemMessageW(dialog, kSides[side].combo, CB_GETCURSEL, 0, 0));
  const int other = Other(side);
  const int target = OtherPaneRow(row < 0 ? 0 : row);
  if (SendDlgItemMessageW(dialog, kSides[other].combo, CB_SETCURSEL, target, 0) == CB_ERR) return;
  LoadOrganizePane(dialog, other, ComboChoice(dialog, other, target), force);
}

void CategoryChosen(HWND dialog, int side) {
  const LRESULT row = SendDlgItemMessageW(dialog, kSides[side].combo, CB_GETCURSEL, 0, 0);
  if (row == CB_ERR) return;
  LoadOrganizePane(dialog, side, ComboChoice(dialog, side, static_cast<int>(row)), false);
  KeepPanesApart(dialog, side, false);
}

// ---- Copy, move, order ----

void Transfer(HWND dialog, int from, bool move) {
  const int to = Other(from);
  if (Pane(from).category == Pane(to).category) return;
  int32_t row = -1;
  const int32_t card = SelectedCard(dialog, from, &row);
  if (card < 0 || RefuseStoreChange(dialog)) return;
  FlashcardStore* store = AppStore();
  const int32_t destination = Pane(to).category;
  if (AssignCardToCategory(store, card, destination, Pane(to).cards) != 0) {
    // Only a card the destination already holds was refused for that.
    const bool filed = destination != kCategoryUncategorized && IsFiledAfterRefusal(store, card, destination);
    MessageBoxW(dialog,
                filed ? u"Sorry, the card could not be copied / moved because it's already been added to the "
                        u"destination category."
                      : StoreFailureText(u"Sorry, the card could not be copied / moved.").c_str(),
                u"Can't Copy", kErrorBox);
    return;
  }
  if (move) {
    if (Pane(from).category != kCategoryUncategorized &&
        RemoveCardsFromCategory(store, &card, 1, 1, Pane(from).category) != 0) {
      // The copy stands: the card is in both categories now, and both
      // panes show it so.
      SayStoreFailure(dialog, u"Sorry, the card was copied but could not be removed from its category.", u"Can't Move",
                      kErrorBox);
      RefreshOrganizePane(dialog, from, false, false, false, 0);
      RefreshOrganizePane(dialog, to, false, false, true, 0);
      return;
    }
    DropRow(dialog, from, row);
  } else {
    RefreshOrganizePane(dialog, from, false, false, false, 1);
  }
  RefreshOrganizePane(dialog, to, false, false, true, 0);
}

void Reorder(HWND dialog, bool up) {
  OrganizePane& left = Pane(kOrganizeLeft);
  if (left.category == kCategoryUncategorized || !left.cards) return;
  int32_t row = -1;
  if (SelectedCard(dialog, kOrganizeLeft, &row) < 0) return;
  if ((up ? row < 1 : row >= left.cards->count - 1) || RefuseStoreChange(dialog)) return;
  const int32_t first = up ? row - 1 : row;
  // A refused write is rolled back and leaves the pane as it was, which is
  // what the store holds.
  if (MoveCardInCategoryOrder(AppStore(), left.cards, first, first + 1) != 0) {
    SayStoreFailure(dialog, u"Sorry, the card could not be moved up / down.", u"Can't Move", kErrorBox);
    return;
  }
  RefreshOrganizePane(dialog, kOrganizeLeft, false, false, false, up ? -1 : 1);
}

// ---- The card buttons ----

void NewCard(HWND dialog) {
  NewCardCategory = Pane(kOrganizeLeft).category;
  OpenNewCardEditor(dialog, dialog);
  LoadOrganizePane(dialog, kOrganizeLeft, Pane(kOrganizeLeft).category, true);
  RefreshOrganizePane(dialog, kOrganizeLeft, false, false, true, 0);
}

void ShowInfo(HWND dialog) {
  int32_t row = -1;
  const int32_t card = SelectedCard(dialog, kOrganizeLeft, &row);
  if (card < 0) return;
  // The sheet reads what it shows before it opens; refused, it changed
  // nothing.
  CardInfoCardId = card;
  OpenCardInfoSheet(dialog);
  const uint32_t changes = CardInfoChanges;
  FlashcardStore* store = AppStore();
  if (changes & kCardChangedCategories) {
    const auto leftTop = static_cast<int32_t>(ListInfo(dialog, kOrganizeLeft, 3));
    if (IsCardInCategory(store, card, Pane(kOrganizeLeft).category)) ReloadSelecting(dialog, kOrganizeLeft, card, leftTop);
    else
      DropRow(dialog, kOrganizeLeft, row);
    const int32_t listed = Find(kOrganizeRight, card);
    const bool in = IsCardInCategory(store, card, Pane(kOrganizeRight).category) != 0;
    if (!in && listed >= 0) {
      DropRow(dialog, kOrganizeRight, listed);
    } else if (in && listed < 0) {
      ReloadSelecting(dialog, kOrganizeRight, card, -1);
    } else if (in) {
      int32_t before = -1;
      const int32_t selected = SelectedCard(dialog, kOrganizeRight, &before);
      const auto top = static_cast<int32_t>(ListInfo(dialog, kOrganizeRight, 3));
      ReloadSelecting(dialog, kOrganizeRight, selected, top);
    }
  }
  if (changes & (kCardChangedTexts | kCardChangedCategories)) {
    InvalidateRect(List(dialog, kOrganizeLeft), nullptr, TRUE);
    if (Find(kOrganizeRight, card) >= 0) InvalidateRect(List(dialog, kOrganizeRight), nullptr, TRUE);
  }
}

void DeleteSelected(HWND dialog) {
  int32_t row = -1;
  const int32_t card = SelectedCard(dialog, kOrganizeLeft, &row);
  if (card < 0) return;
  if (AppPref(kPrefAskBeforeCardDelete) &&
      MessageBoxW(dialog,
                  u"Are you sure you want to permanently delete this card? This will remove it from all categories, "
                  u"not just this one - tap on the \"Remove Card\" button (just to the right of the delete button) to "
                  u"remove it only from this category.",
                  u"Delete Card?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  if (RefuseStoreChange(dialog)) return;
  if (DeleteCard(AppStore(), card) != 0) {
    SayStoreFailure(dialog, u"Sorry, the card could not be deleted.", u"Delete Failed", kErrorBox);
    return;
  }
  DropRow(dialog, kOrganizeLeft, row);
  DropRow(dialog, kOrganizeRight, Find(kOrganizeRight, card));
}

void RemoveSelected(HWND dialog) {
  const int32_t left = Pane(kOrganizeLeft).category;
  if (left == kCategoryUncategorized) return;
  int32_t row = -1;
  const int32_t card = SelectedCard(dialog, kOrganizeLeft, &row);
  if (card < 0 || RefuseStoreChange(dialog)) return;
  FlashcardStore* store = AppStore();
  if (RemoveCardsFromCategory(store, &card, 1, 1, left) != 0) {
    SayStoreFailure(dialog, u"Sorry, the card could not be removed from this category.", u"Can't Remove", kErrorBox);
    return;
  }
  DropRow(dialog, kOrganizeLeft, row);
  if (Pane(kOrganizeRight).category != kCategoryUncategorized || !Pane(kOrganizeRight).cards) return;
  int32_t* ids = nullptr;
  int32_t count = 0;
  if (GetCardCategoryIds(store, card, &ids, &count) != 0) return;
  if (ids) LocalFree(ids);
  // Its last category gone: the uncategorized cards hold it now.
  if (count == 0 && Find(kOrganizeRight, card) < 0 &&
      AppendChunkedArray(Pane(kOrganizeRight).cards, static_cast<uint32_t>(card), 0) == 0)
    RefreshOrganizePane(dialog, kOrganizeRight, false, false, true, 0);
}

void CopyAll(HWND dialog) {
  const int32_t left = Pane(kOrganizeLeft).category;
  // Without a right list the batch would take every card.
  if (left == kCategoryUncategorized || !Pane(kOrganizeRight).cards) return;
  if (MessageBoxW(dialog, u"Are you sure you want to copy all cards from the right category to the left category?",
                  u"Copy Cards?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  if (RefuseStoreChange(dialog)) return;
  // The pane's records are {card, assignment}; the batch reads the card of
  // each record by the list's width.
  // A failed part is said; the panes then show what the store holds.
  uint32_t uncopied = 0;
  if (AddCardListToCategory(AppStore(), Pane(kOrganizeRight).cards, left, nullptr, nullptr, &uncopied) != 0 ||
      uncopied > 0)
    SayStoreFailure(dialog, u"Sorry, not every card could be copied.", u"Can't Copy", kErrorBox);
  LoadOrganizePane(dialog, kOrganizeLeft, left, true);
  RefreshOrganizePane(dialog, kOrganizeLeft, false, false, true, 0);
  if (Pane(kOrganizeRight).category == kCategoryUncategorized)
    LoadOrganizePane(dialog, kOrganizeRight, kCategoryUncategorized, true);
}

// ---- Layout, start and end ----

// "Copy All" and the right pane's count, for the count shown: the count
// whole, whatever its digits.
void PlaceCopyAllRow(HWND dialog) {
  const OrganizeLayout l = PlanOrganizeLayout(Organize.lastWidth, Organize.lastHeight, ScaleByDpi);
  WCHAR count[24] = {};
  GetDlgItemTextW(dialog, kOrganizeRightCount, count, 24);
  const CopyAllRow row = PlanCopyAllRow(l, DialogTextWidth(count, -1), ScaleByDpi);
  const int text = ScaleByDpi(13);
  constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(GetDlgItem(dialog, kOrganizeCopyAll), nullptr, l.rightX, l.bottomY, row.copyAllWidth, l.button, kFlags);
  SetWindowPos(GetDlgItem(dialog, kOrganizeRightCount), nullptr, row.countX, l.bottomY + (l.button - text) / 2,
               row.countWidth, text, kFlags);
}

void Layout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  if (client.right == Organize.lastWidth && client.bottom == Organize.lastHeight) return;
  Organize.lastWidth = client.right;
  Organize.lastHeight = client.bottom;
  const OrganizeLayout l = PlanOrganizeLayout(client.right, client.bottom, ScaleByDpi);
  const auto place = [&](int id, int x, int y, int w, int h) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const int gap = ScaleByDpi(3), b = l.button, text = ScaleByDpi(13);
  place(kOrganizeLeftCombo, l.leftX, l.comboY, l.leftWidth, l.comboHeight);
  place(kOrganizeRightCombo, l.rightX, l.comboY, l.rightWidth, l.comboHeight);
  place(kOrganizeLeftList, l.leftX, l.listY, l.leftWidth, l.listHeight);
  place(kOrganizeRightList, l.rightX, l.listY, l.rightWidth, l.listHeight);
  // The middle column: "Copy:" and its arrows, "Move:" and its arrows, the
  // order buttons.
  const int first = l.middleX + gap, second = first + b + gap;
  int y = l.listY;
  place(kOrganizeCopyLabel, first, y, l.middleWidth - 2 * gap, text);
  y += text + ScaleByDpi(1);
  place(kOrganizeCopyToLeft, first, y, b, b);
  place(kOrganizeCopyToRight, second, y, b, b);
  y += b + ScaleByDpi(8);
  place(kOrganizeMoveLabel, first, y, l.middleWidth - 2 * gap, text);
  y += text + ScaleByDpi(1);
  place(kOrganizeMoveToLeft, first, y, b, b);
  place(kOrganizeMoveToRight, second, y, b, b);
  y += b + ScaleByDpi(16);
  place(kOrganizeUp, first, y, b, b);
  place(kOrganizeDown, second, y, b, b);
  // The bottom row: the card buttons over the left pane, its count, "Copy
  // All" under the right pane and its count.
  const int pitch = l.leftWidth / 4;
  const int buttons[4] = {kOrganizeNewCard, kOrganizeCardInfo, kOrganizeDeleteCard, kOrganizeRemoveCard};
  for (int i = 0; i < 4; ++i) place(buttons[i], l.leftX + i * pitch, l.bottomY, b, b);
  place(kOrganizeLeftCount, l.middleX + gap, l.bottomY + (b - text) / 2, l.middleWidth - 2 * gap, text);
  PlaceCopyAllRow(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  Organize = OrganizeState{};
  Organize.starting = true;
  OrganizeWindow = dialog;
  Organize.activateInfo.cbSize = SHACTIVATEINFO_DEVICE_SIZE;
  OrganizePanes[0] = OrganizePanes[1] = OrganizePane{-1, nullptr};
  const int32_t left = FillCategoryCombo(GetDlgItem(dialog, kOrganizeLeftCombo), kOrganizeChoices, -1,
                                         AppPref(kPrefManageCategory));
  int32_t right = FillCategoryCombo(GetDlgItem(dialog, kOrganizeRightCombo), kOrganizeChoices, -1,
                                    AppPref(kPrefOrganizeRightCategory));
  if (left == right) {
    const auto row = static_cast<int>(SendDlgItemMessageW(dialog, kOrganizeRightCombo, CB_GETCURSEL, 0, 0));
    const int target = OtherPaneRow(row < 0 ? 0 : row);
    if (SendDlgItemMessageW(dialog, kOrganizeRightCombo, CB_SETCURSEL, target, 0) != CB_ERR)
      right = ComboChoice(dialog, kOrganizeRight, target);
  }
  const int32_t size = AppPref(kPrefListOwnSizeOn) ? AppPref(kPrefListOwnSize) : AppPref(kPrefListFontSize);
  for (const SideIds& side : kSides)
    SendDlgItemMessageW(dialog, side.list, kListSetFont, AppContextPointer ? AppContextPointer->fontId : 0, size);
  LoadOrganizePane(dialog, kOrganizeLeft, left, true);
  LoadOrganizePane(dialog, kOrganizeRight, right, true);
  Organize.starting = false;
  if (Organize.startUnread) PostMessageW(dialog, SayFirstReadFailedMessage, 0, 0);
  SendDlgItemMessageW(dialog, kOrganizeLeftList, kListSetFocusOnTap, 1, 0);
  const struct {
    int id, image;
  } images[] = {{kOrganizeNewCard, kToolImageAddCard},
                {kOrganizeCardInfo, kToolImageInfo},
                {kOrganizeDeleteCard, kToolImageClear},
                {kOrganizeRemoveCard, kToolImageFolderMinus},
                {kOrganizeCopyToLeft, kToolImageLeft},
                {kOrganizeCopyToRight, kToolImageRight},
                {kOrganizeMoveToLeft, kToolImageLeft},
                {kOrganizeMoveToRight, kToolImageRight},
                {kOrganizeUp, kToolImageUp},
                {kOrganizeDown, kToolImageDown}};
  for (const auto& i : images) SetCardToolImage(dialog, i.id, i.image);
  Organize.lastWidth = Organize.lastHeight = 0;
  Layout(dialog);
  SetFocus(List(dialog, kOrganizeLeft));
}

void End() {
  SetCardPref(kPrefManageCategory, Pane(kOrganizeLeft).category);
  SetCardPref(kPrefOrganizeRightCategory, Pane(kOrganizeRight).category);
  OrganizeWindow = nullptr;
  for (OrganizePane& pane : OrganizePanes) {
    FreeChunkedArray(pane.cards);
    pane = OrganizePane{-1, nullptr};
  }
}

void OnTap(HWND dialog, int id) {
  switch (id) {
    case kOrganizeNewCard: NewCard(dialog); break;
    case kOrganizeCardInfo: ShowInfo(dialog); break;
    case kOrganizeDeleteCard: DeleteSelected(dialog); break;
    case kOrganizeRemoveCard: RemoveSelected(dialog); break;
    case kOrganizeCopyToLeft: Transfer(dialog, kOrganizeRight, false); break;
    case kOrganizeCopyToRight: Transfer(dialog, kOrganizeLeft, false); break;
    case kOrganizeMoveToLeft: Transfer(dialog, kOrganizeRight, true); break;
    case kOrganizeMoveToRight: Transfer(dialog, kOrganizeLeft, true); break;
    case kOrganizeUp: Reorder(dialog, true); break;
    case kOrganizeDown: Reorder(dialog, false); break;
    default: break;
  }
}

void OnCommand(HWND dialog, int id, int code) {
  if (code == CBN_CLOSEUP) {
    if (id == kOrganizeLeftCombo) CategoryChosen(dialog, kOrganizeLeft);
    else if (id == kOrganizeRightCombo)
      CategoryChosen(dialog, kOrganizeRight);
    return;
  }
  if (id == IDOK) EndDialog(dialog, 1);
  else if (id == kOrganizeCopyAll && code == BN_CLICKED)
    CopyAll(dialog);
}

int SideOf(UINT_PTR listId) { return listId == kOrganizeRightList ? kOrganizeRight : kOrganizeLeft; }

// Each row: the whole card; of a pane not read, what it says in place. A
// row that cannot be read is no card to show: its pane is let go once it
// is drawn (RowsUnreadMessage), and no row of it is read meanwhile (one
// wait for another program's lock).
void AnswerRowText(HWND dialog, ListItemTextRequest* request) {
  if (!request) return;
  if (request->second) request->second[0] = 0;
  const int side = SideOf(request->controlId);
  if (Unread(side)) {
    if (request->index == 0) WideStrCopyN(request->text, kPaneUnreadText, request->capacity);
    return;
  }
  if (request->index >= static_cast<uint32_t>(CountOf(side)) || Organize.rowsUnread[side]) return;
  const int32_t card = GetChunkedArrayItem(Pane(side).cards, static_cast<int32_t>(request->index));
  if (FormatCardInfo(AppStore(), -1, card, kInfoFullCard, request->text, request->capacity) == 0) return;
  Organize.rowsUnread[side] = true;
  PostMessageW(dialog, RowsUnreadMessage, 0, 0);
}

// The panes whose rows could not be read: no rows and no count, as a pane
// whose cards could not be read; said once.
void LetGoUnreadRows(HWND dialog) {
  bool letGo = false;
  for (int side : {kOrganizeLeft, kOrganizeRight}) {
    if (!Organize.rowsUnread[side]) continue;
    Organize.rowsUnread[side] = false;
    FreeChunkedArray(Pane(side).cards);
    Pane(side).cards = nullptr;
    RefreshOrganizePane(dialog, side, true, true, false, 0);
    letGo = true;
  }
  if (!letGo || Organize.saying) return;
  Organize.saying = true;
  UpdateWindow(dialog);
  SayStoreFailure(dialog, kCardsUnreadText, kTitle, kErrorBox);
  Organize.saying = false;
}

// A tap on a pane that says it was not read reads it again.
void PaneTapped(HWND dialog, int side) {
  if (Unread(side)) LoadOrganizePane(dialog, side, Pane(side).category, true);
}

}  // namespace

void LoadOrganizePane(HWND dialog, int side, int32_t category, bool force) {
  OrganizePane& pane = Pane(side);
  bool unread = false;
  // A pane whose cards could not be read reads them again.
  if (force || pane.category != category || !pane.cards) {
    FreeChunkedArray(pane.cards);
    Organize.rowsUnread[side] = false;
    // The category is the pane's even unread: it is the learner's choice,
    // kept when the dialog ends.
    pane.cards =
        AppStore() && !(Organize.starting && Organize.startUnread) ? ListCategoryCards(AppStore(), category) : nullptr;
    pane.category = category;
    unread = !pane.cards && AppStore();
  }
  ShowButtons(dialog);
  RefreshOrganizePane(dialog, side, true, true, false, 0);
  if (!unread) return;
  if (Organize.starting) {
    Organize.startUnread = true;
    return;
  }
  // Said over the pane as it now is (no rows, no count).
  UpdateWindow(dialog);
  SayStoreFailure(dialog, kCardsUnreadText, kTitle, kErrorBox);
}

void RefreshOrganizePane(HWND dialog, int side, bool resetTop, bool resetSelection, bool selectLast, int step) {
  const int32_t count = CountOf(side);
  const uint32_t current = ListInfo(dialog, side, 2);
  int32_t selection = selectLast       ? count - 1
                      : resetSelection ? 0
                      : current == kListNone ? 0
                                             : static_cast<int32_t>(current) + step;
  if (selection >= count) selection = count - 1;
  if (selection < 0) selection = count > 0 ? 0 : -1;
  const auto top = resetTop ? 0 : static_cast<int32_t>(ListInfo(dialog, side, 3));
  SetList(dialog, side, selection, top);
  if (!resetTop) SendMessageW(List(dialog, side), kListShowSelection, 0, 0);
  WCHAR number[24] = {};
  // No count of cards not read.
  if (Pane(side).cards) WideFromInt(number, count);
  SetDlgItemTextW(dialog, kSides[side].count, number);
  if (side == kOrganizeRight && Organize.lastWidth > 0) {
    PlaceCopyAllRow(dialog);
    InvalidateRect(dialog, nullptr, TRUE);
  }
  InvalidateRect(GetDlgItem(dialog, kSides[side].count), nullptr, TRUE);
}

INT_PTR OrganizeFlashcardsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: Start(dialog); return FALSE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == kTapholdTapCode) OnTap(dialog, static_cast<int>(header->idFrom));
      else if (header && header->code == kListChooseCode)
        PaneTapped(dialog, SideOf(header->idFrom));
      return TRUE;
    }
    case kListItemTextMessage:
      AnswerRowText(dialog, reinterpret_cast<ListItemTextRequest*>(lParam));
      return TRUE;
    case RowsUnreadMessage:
      LetGoUnreadRows(dialog);
      return TRUE;
    case SayFirstReadFailedMessage: SayStoreFailure(dialog, kCardsUnreadText, kTitle, kErrorBox); return TRUE;
    case WM_SIZE: Layout(dialog); return TRUE;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(dialog, wParam, lParam, &Organize.activateInfo);
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    case WM_DESTROY: End(); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OpenOrganizeFlashcards(HWND owner) {
  // One at a time: the panes are the file's.
  if (OrganizeWindow && IsWindow(OrganizeWindow)) {
    SetForegroundWindow(OrganizeWindow);
    return 0;
  }
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kOrganizeDialogId), owner, OrganizeFlashcardsDlgProc, 0);
}

void ShowOrganizeFlashcards(HWND owner) { OpenOrganizeFlashcards(owner); }
