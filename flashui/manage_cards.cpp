/*
 * Runs the Manage Flashcards dialog: a store search whose result, a ChunkedArray of card ids owned
 * by ManageCards, feeds a list that asks for each row's text by message. The query lives in
 * ManageCards.query, loaded from and stored to the registry. The quick row edits its first
 * condition, and Settings or Configure open the full search editor. Changing a condition marks the
 * search pending, which replaces the list with a query-less search and blinks Search orange until
 * it runs. The card buttons act on the selected card and then drop it, step past it, or search
 * again. A read failure leaves no list, no count and the search pending.
 */
#include "flashui/manage_cards.h"

#include <cstring>

#include "app/app_registry.h"
#include "app/app_seams.h"
#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/card_info.h"
#include "flash/card_search.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_settings.h"
#include "flash/query_image.h"
#include "flashui/card_info.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_screens.h"
#include "flashui/query_rows.h"
#include "flashui/search_for.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_scale.h"


namespace {

constexpr uint16_t kQuickTextSize = 14;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr char16_t kTitle[] = u"Manage Flashcards";
// The category combo: "All" (-2) first, then the categories.
constexpr int32_t kManageCategoryChoices = 3;
constexpr int kWideMinimum = 296;
// The count of cards found, right-aligned under the list's right edge: six
// digits of the dialog font (about seven units each) with a unit to spare;
// a result list holds at most 65,536 cards, so no count is cut. Batch ends
// two units before it.
constexpr int kCountWidth = 43;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
FlashQueryRecord& Query() { return ManageCards.query; }

// A failed read leaves results null, which counts as zero cards.
int32_t ResultCount() { return ManageCards.results ? ManageCards.results->count : 0; }

uint32_t ListInfo(HWND dialog, WPARAM which) {
  return static_cast<uint32_t>(SendDlgItemMessageW(dialog, kManageList, kListGetInfo, which, 0));
}

// Clamps the selection and top row into 0..count-1 before handing them to the list. For example,
// after the last of 5 cards is dropped, selection 4 with count 4 becomes 3. With no cards the
// selection is kListNone.
void RefreshCardList(HWND dialog, int32_t selection, int32_t top) {
  const int32_t count = ResultCount();
  const int32_t last = count > 0 ? count - 1 : 0;
  selection = selection < 0 ? 0 : selection > last ? last : selection;
  top = top < 0 ? 0 : top > last ? last : top;
  HWND list = Item(dialog, kManageList);
  // Info slot 1 is the row count, 2 the selection and 3 the top row; ListInfo reads back from the
  // same slots.
  SendMessageW(list, kListSetInfo, 1, count);
  SendMessageW(list, kListSetInfo, 2, count > 0 ? selection : static_cast<LPARAM>(kListNone));
  SendMessageW(list, kListSetInfo, 3, top);
  SendMessageW(list, kListShowSelection, 0, 0);
  InvalidateRect(list, nullptr, TRUE);
  WCHAR number[16];
  // No count of cards that could not be read.
  std::string digits = ManageCards.results ? std::to_string(count) : std::string();
  // Widens the ASCII digits one unit at a time, including the terminating null through the <=
  // bound. Any int32 count, sign included, fits the 16 units.
  for (size_t i = 0; i <= digits.size(); ++i) number[i] = static_cast<WCHAR>(digits.c_str()[i]);
  SetDlgItemTextW(dialog, kManageCount, number);
}

void ReplaceResults(ChunkedArray* results) {
  // A batch command works on its own copy of the list it started on, so
  // the list can go while the command runs.
  FreeChunkedArray(ManageCards.results);
  // ManageCards owns the array from here; it is freed on the next replace or at End.
  ManageCards.results = results;
}

// Pending shows "*Search", fills the list from a search with no query, and starts the blink timer.
// Clearing kills the timer and repaints the button without its orange.
void SetSearchPending(HWND dialog, bool pending) {
  ManageCards.pending = pending ? 1 : 0;
  SetDlgItemTextW(dialog, kManageSearch, pending ? u"*Search" : u"Search");
  if (!pending) {
    KillTimer(dialog, kSearchBlinkTimer);
    ManageCards.blinkOn = 0;
    InvalidateRect(Item(dialog, kManageSearch), nullptr, TRUE);
    return;
  }
  ReplaceResults(SearchCards(AppStore(), nullptr));
  RefreshCardList(dialog, 0, 0);
  SetTimer(dialog, kSearchBlinkTimer, kSearchBlinkPeriod, nullptr);
}

// The kind combo's last entry is the advanced choice; with 6 entries, index 5 is advanced. No
// selection (CB_ERR) counts as advanced too.
bool QuickKindIsAdvanced(HWND dialog) {
  const auto index = SendDlgItemMessageW(dialog, kManageQuickKind, CB_GETCURSEL, 0, 0);
  const auto count = SendDlgItemMessageW(dialog, kManageQuickKind, CB_GETCOUNT, 0, 0);
  return index == CB_ERR || index == count - 1;
}

// When the query fits the quick row, its first condition is loaded into the row. Otherwise the
// row's fields are hidden and loaded from an empty condition, and Configure shows only in the
// narrow layout, since the wide layout hides it.
void ShowQuickOrAdvancedRow(HWND dialog) {
  const FlashQueryRecord& q = Query();
  ShowDlgItem(dialog, kManageSearch, true);
  if (QuickRowShowsQuery(&q, QuickRowOffers(q.conditions[0].kind))) {
    ShowDlgItem(dialog, kManageConfigure, false);
    LoadCriteriaRows(dialog, &q, 0, &QuickCriteriaRow, 1);
    return;
  }
  for (int id = kManageQuickOperator; id <= kManageQuickInput; ++id) ShowDlgItem(dialog, id, false);
  ShowDlgItem(dialog, kManageConfigure, !ManageCards.wide);
  FlashQueryCondition advanced{};
  LoadCriteriaRow(dialog, QuickCriteriaRow, advanced);
}

// The query's cards into the list. When they could not be read the list
// shows nothing, no count, and the search pending, to be run again: false.
bool FindCards(HWND dialog, const FlashQueryRecord* query) {
  ReplaceResults(SearchCards(AppStore(), query));
  if (ManageCards.results) return true;
  SetSearchPending(dialog, true);
  // The query-less search that SetSearchPending just placed is dropped again, so a failure always
  // leaves the list empty.
  ReplaceResults(nullptr);
  RefreshCardList(dialog, 0, 0);
  return false;
}

void SayCardsUnread(HWND dialog) { SayStoreFailure(dialog, kCardsUnreadText, kTitle, kErrorBox); }

void RunSearch(HWND dialog) {
  const bool found = FindCards(dialog, &Query());
  // The row is redrawn whether or not the search read, so it always matches the query that was
  // asked for.
  ShowQuickOrAdvancedRow(dialog);
  if (!found) {
    SayCardsUnread(dialog);
    return;
  }
  // On success the list is refreshed from the top, and only then is pending cleared, which stops
  // the blink.
  RefreshCardList(dialog, 0, 0);
  SetSearchPending(dialog, false);
}

// The Search button: the quick row makes the query one condition.
void SearchTapped(HWND dialog) {
  if (!QuickKindIsAdvanced(dialog)) SaveCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
  RunSearch(dialog);
}

// Runs on every WM_SIZE and once from Start; an unchanged client size returns at once. The narrow
// layout lifts the bottom row by 23 scaled units so Settings and Batch fit under it. The wide
// layout puts Settings at the top and Batch and the count beside the category combo.
void Layout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int width = client.right, height = client.bottom;
  if (width == ManageCards.lastWidth && height == ManageCards.lastHeight) return;
  ManageCards.lastWidth = width;
  ManageCards.lastHeight = height;
  ManageCards.wide = IsWideManageLayout(width, height, ScaleByDpi(kWideMinimum)) ? 1 : 0;
  const int lift = ManageCards.wide ? 0 : ScaleByDpi(23);
  const auto place = [&](int id, int x, int y, int w, int h) {
    SetWindowPos(Item(dialog, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const auto move = [&](int id, int x, int y) {
    SetWindowPos(Item(dialog, id), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // A control's current top-left in client coordinates, so the x positions set in the template are
  // kept where only y moves.
  const auto origin = [&](int id) {
    RECT r{};
    GetWindowRect(Item(dialog, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return p;
  };
  const POINT list = origin(kManageList);
  // The list spans from its own origin to 4 units short of the right edge, above the bottom
  // buttons. At 100% scale, a 320-wide client with the list at x 4 gives a list 312 wide.
  place(kManageList, list.x, list.y, width - ScaleByDpi(4) - list.x, height - ScaleByDpi(26) - lift - list.y);
  for (int id : {kManageAddToCategory, kManageRemoveFromCategory, kManageDeleteCard, kManageCardInfo, kManageNewCard})
    move(id, origin(id).x, height - ScaleByDpi(25) - lift);
  const int comboY = height - ScaleByDpi(24) - lift;
  move(kManageCategory, origin(kManageCategory).x, comboY);
  if (ManageCards.wide) {
    // Batch starts left of Settings, in the room after the card buttons,
    // so that the count beside it keeps its width and Batch its text.
    place(kManageSettings, ScaleByDpi(238), ScaleByDpi(4), width - ScaleByDpi(243), ScaleByDpi(19));
    place(kManageBatch, ScaleByDpi(226), comboY, width - ScaleByDpi(275), ScaleByDpi(19));
    place(kManageCount, width - ScaleByDpi(4 + kCountWidth), comboY + ScaleByDpi(3), ScaleByDpi(kCountWidth),
          ScaleByDpi(12));
    ShowDlgItem(dialog, kManageConfigure, false);
  } else {
    place(kManageSettings, ScaleByDpi(4), height - ScaleByDpi(23), ScaleByDpi(90), ScaleByDpi(19));
    place(kManageBatch, width - ScaleByDpi(139), height - ScaleByDpi(23), ScaleByDpi(90), ScaleByDpi(19));
    place(kManageCount, width - ScaleByDpi(4 + kCountWidth), height - ScaleByDpi(20), ScaleByDpi(kCountWidth),
          ScaleByDpi(12));
  }
  InvalidateRect(dialog, nullptr, TRUE);
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  // Resets every field, so nothing of a previous visit carries over except what the registry and
  // preferences hold.
  ManageCards = ManageCardsRecord{};
  AppManageCardsWindow = dialog;
  ManageCards.orange = CreateSolidBrush(RGB(kSearchBlinkRed, kSearchBlinkGreen, kSearchBlinkBlue));
  SetUpCardField(dialog, kManageQuickText, kQuickTextSize, true, true);
  SetCardToolImage(dialog, kManageQuickInput,
                   AppPref(kPrefLatinIcons) ? kToolImageInputSheet : kToolImageInputSheetHan);
  SetCardToolImage(dialog, kManageNewCard, kToolImageAddCard);
  SetCardToolImage(dialog, kManageCardInfo, kToolImageInfo);
  SetCardToolImage(dialog, kManageDeleteCard, kToolImageClear);
  SetCardToolImage(dialog, kManageAddToCategory, kToolImageFolderPlus);
  SetCardToolImage(dialog, kManageRemoveFromCategory, kToolImageFolderMinus);
  FillCategoryCombo(Item(dialog, kManageCategory), kManageCategoryChoices, -1, AppPref(kPrefManageCategory));
  const int32_t size = AppPref(kPrefListOwnSizeOn) ? AppPref(kPrefListOwnSize) : AppPref(kPrefListFontSize);
  SendDlgItemMessageW(dialog, kManageList, kListSetFont, AppContextPointer ? AppContextPointer->fontId : 0, size);
  SendDlgItemMessageW(dialog, kManageList, kListSetFocusOnTap, 1, 0);
  LoadLastFlashQuery();
  // The scorefile always comes from the current profile, replacing whatever the stored query had.
  Query().scorefile = GetProfileScorefileId(AppStore());
  // A query that does not search at once starts pending. A first read failure is posted rather
  // than said here, so its box appears once the dialog is up.
  if (!SearchesAtOnce(&Query())) SetSearchPending(dialog, true);
  else if (FindCards(dialog, &Query()))
    SetSearchPending(dialog, false);
  else
    PostMessageW(dialog, SayFirstReadFailedMessage, 0, 0);
  // With wide cleared here and lastWidth zeroed by the reset, Layout works out the layout from
  // scratch.
  ManageCards.wide = 0;
  Layout(dialog);
  ShowQuickOrAdvancedRow(dialog);
  RefreshCardList(dialog, 0, 0);
  SetFocus(Item(dialog, kManageList));
}

void End(HWND dialog) {
  KillTimer(dialog, kSearchBlinkTimer);
  if (ManageCards.orange) DeleteObject(ManageCards.orange);
  ManageCards.orange = nullptr;
  // The quick row is saved only when the query is a single quick-row condition and the combo is
  // not on advanced, so an advanced query is stored as the search editor left it.
  if (Query().count == 1 && QuickRowOffers(Query().conditions[0].kind) && !QuickKindIsAdvanced(dialog))
    SaveCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
  const int32_t category = SelectedItemData(dialog, kManageCategory);
  SetCardPref(kPrefManageCategory, category);
  StoreLastFlashQuery();
  // Frees the result list; no results outlive the dialog.
  ReplaceResults(nullptr);
  AppManageCardsWindow = nullptr;
}

// ---- The quick row ----
void QuickKindChanged(HWND dialog) {
  if (QuickKindIsAdvanced(dialog)) {
    OpenSearchFor(dialog);
    return;
  }
  FlashQueryCondition& c = Query().conditions[0];
  const FlashQueryCondition old = c;
  SaveCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
  if (c.kind != old.kind) SetSearchPending(dialog, true);
  c.value = ValueForKindChange(old.kind, c.kind, c.value, static_cast<int32_t>(GetSecondsAgo(kAgoDays, 1, true)));
  ShowDlgItem(dialog, kManageConfigure, false);
  ShowDlgItem(dialog, kManageSearch, true);
  LoadCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
}

void QuickOperatorChanged(HWND dialog) {
  // Compared before the save, so pending is set only when the operator really changed.
  if (SelectedItemData(dialog, kManageQuickOperator) != Query().conditions[0].op) SetSearchPending(dialog, true);
  SaveCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
  LoadCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
}

void QuickValueChanged(HWND dialog) {
  // The value is read when Search is tapped.
  if (SelectedItemData(dialog, kManageQuickValue) != Query().conditions[0].value) SetSearchPending(dialog, true);
}

void OpenSettings(HWND dialog) {
  if (!QuickKindIsAdvanced(dialog)) SaveCriteriaRows(dialog, &Query(), 0, &QuickCriteriaRow, 1);
  OpenSearchFor(dialog);
}

// ---- The card buttons ----
int32_t SelectedCard(HWND dialog, int32_t* selection) {
  const uint32_t s = ListInfo(dialog, 2);
  *selection = s == kListNone ? -1 : static_cast<int32_t>(s);
  if (*selection < 0 || *selection >= ResultCount()) return -1;
  return GetChunkedArrayItem(ManageCards.results, *selection);
}

// Removes the row from the results only, not from the store. The top row is kept so the list does
// not jump, and RefreshCardList clamps the selection when the last row went.
void DropSelected(HWND dialog, int32_t selection) {
  const auto top = static_cast<int32_t>(ListInfo(dialog, 3));
  DeleteChunkedArrayItem(ManageCards.results, selection);
  RefreshCardList(dialog, selection, top);
}

void DeleteSelected(HWND dialog) {
  int32_t selection = -1;
  const int32_t card = SelectedCard(dialog, &selection);
  if (card < 0) return;
  // The question is skipped when the preference is off.
  if (AppPref(kPrefAskBeforeCardDelete)) {
    const int answer = MessageBoxW(dialog, u"Are you sure you want to permanently delete this card?", u"Delete Card?",
                                   MB_YESNO | MB_ICONEXCLAMATION);
    if (answer != IDYES) return;
  }
  // Checked after the question, so a refused change stops before DeleteCard.
  if (RefuseStoreChange(dialog)) return;
  if (DeleteCard(AppStore(), card) != 0) {
    SayStoreFailure(dialog, u"Sorry, the card could not be deleted.", u"Delete Failed", kErrorBox);
    return;
  }
  DropSelected(dialog, selection);
}

void ShowInfo(HWND dialog) {
  int32_t selection = -1;
  const int32_t card = SelectedCard(dialog, &selection);
  if (card < 0) return;
  // The sheet takes its card from CardInfoCardId and leaves its changes in CardInfoChanges once it
  // closes.
  CardInfoCardId = card;
  OpenCardInfoSheet(dialog);
  const uint32_t changes = CardInfoChanges;
  if (!changes) return;
  FlashcardStore* store = AppStore();
  const FlashQueryRecord& q = Query();
  // A change that may move the card in or out of the results, given the joins the query needs,
  // runs the search again. The card is then reselected where it now is, or at its old row if it
  // left. A text or statistics change only repaints.
  if (CardChangeNeedsSearch(changes, QueryNeedsScoreJoin(store, &q), QueryNeedsCategoryJoin(store, &q),
                            QueryNeedsTextColumns(store, &q))) {
    const auto top = static_cast<int32_t>(ListInfo(dialog, 3));
    if (!FindCards(dialog, &q)) {
      SayCardsUnread(dialog);
      return;
    }
    const int32_t found = ManageCards.results ? FindChunkedArrayItem(ManageCards.results, static_cast<uint32_t>(card)) : -1;
    RefreshCardList(dialog, found >= 0 ? found : selection, top);
  } else if (changes & (kCardChangedTexts | kCardChangedStatistics)) {
    InvalidateRect(Item(dialog, kManageList), nullptr, TRUE);
  }
}

// Files the selected card into or out of the category chosen in the combo. "All" (kCategoryRoot)
// can only remove every category, and only after a question. Another category adds or removes just
// this card.
void FileSelected(HWND dialog, bool removing) {
  int32_t selection = -1;
  const int32_t card = SelectedCard(dialog, &selection);
  if (card < 0) return;
  const int32_t category = SelectedItemData(dialog, kManageCategory);
  FlashcardStore* store = AppStore();
  if (RefuseStoreChange(dialog)) return;
  if (category == kCategoryRoot) {
    if (!removing) {
      MessageBoxW(dialog, u"Sorry, the \"All\" option can only be used to remove all categories from a card.",
                  u"Add Cats", kErrorBox);
      return;
    }
    const int answer = MessageBoxW(dialog, u"Remove all category assignments from this card?", u"Remove Cats?",
                                   MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST);
    if (answer != IDYES) return;
    if (RemoveCardFromAllCategories(store, card) != 0) {
      SayStoreFailure(dialog, u"Sorry, the card's categories could not be removed.", u"Remove Cats", kErrorBox);
      return;
    }
  } else if (category >= 0) {
    // A refused change leaves the card as it was, and the selection with
    // it; a card already filed where it was added is as asked.
    if (removing && RemoveCardsFromCategory(store, &card, 1, 1, category) != 0) {
      SayStoreFailure(dialog, u"Sorry, the card could not be removed from the category.", u"Remove Cats", kErrorBox);
      return;
    }
    if (!removing && AddCardsToCategory(store, &card, 1, 1, category) != 0 &&
        !IsFiledAfterRefusal(store, card, category)) {
      SayStoreFailure(dialog, u"Sorry, the card could not be added to the category.", u"Add Cats", kErrorBox);
      return;
    }
  }
  // When the change takes the card out of what the query matches, the card is dropped from the
  // list. Otherwise the selection steps to the next card and scrolls one row if it would fall
  // below the visible rows. For example, with top 10 and 8 rows shown, selection 17 moves to 18
  // and top becomes 11.
  if (CardLeavesCategoryResult(&Query(), category, removing)) {
    DropSelected(dialog, selection);
    return;
  }
  const int32_t count = ResultCount();
  // The last card stays selected.
  if (selection >= count - 1) return;
  const auto top = static_cast<int32_t>(ListInfo(dialog, 3));
  const auto rows = static_cast<int32_t>(ListInfo(dialog, 4));
  const int32_t next = selection + 1;
  RefreshCardList(dialog, next, next >= top + rows ? top + 1 : top);
}

void NewCard(HWND dialog) {
  NewCardCategory = -1;
  OpenNewCardEditor(dialog, AppManageCardsWindow);
}

// ---- Notifications ----
void OnTap(HWND dialog, int id) {
  switch (id) {
    case kManageNewCard: NewCard(dialog); break;
    case kManageDeleteCard: DeleteSelected(dialog); break;
    case kManageCardInfo: ShowInfo(dialog); break;
    case kManageAddToCategory: FileSelected(dialog, false); break;
    case kManageRemoveFromCategory: FileSelected(dialog, true); break;
    case kManageQuickInput:
      OpenInputSheet(dialog, Item(dialog, kManageQuickText));
      break;
    default: break;
  }
}

// Tool-image taps act as button clicks, a date change in the quick row marks the search pending,
// and a held pen in a field opens the edit menu.
void OnNotify(HWND dialog, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  if (header->code == kTapholdTapCode) {
    OnTap(dialog, id);
  } else if (header->code == DTN_DATETIMECHANGE && id == kManageQuickDate) {
    SetSearchPending(dialog, true);
  } else if (header->code == kFieldPen) {
    const auto* pen = reinterpret_cast<const FieldNotify*>(header);
    if (pen->payload.pen.flags & kFieldPenHeld) ShowEditContextMenu(dialog, pen);
  }
}

void OnCommand(HWND dialog, int id, int code) {
  // The combos act on close-up, not on each selection change.
  if (code == CBN_CLOSEUP) {
    if (id == kManageQuickKind) QuickKindChanged(dialog);
    else if (id == kManageQuickOperator)
      QuickOperatorChanged(dialog);
    else if (id == kManageQuickValue)
      QuickValueChanged(dialog);
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK: EndDialog(dialog, 1); break;
    case kManageSearch: SearchTapped(dialog); break;
    case kManageConfigure: case kManageSettings: OpenSettings(dialog); break;
    case kManageBatch:
      // Batch gets the current results, which may be null; nothing happens while the entry is
      // unset.
      if (FlashScreens.openBatchCommands) FlashScreens.openBatchCommands(dialog, ManageCards.results);
      break;
    default: break;
  }
}

// The list's row texts: the display fields of the query. A row that cannot
// be read is no card to show: the list is let go once it is drawn
// (RowsUnreadMessage), and no row is read meanwhile (one wait for another
// program's lock).
void AnswerRowText(HWND dialog, ListItemTextRequest* request) {
  // Requests past the results, and any that come after a failed row, are left unanswered.
  if (!request || request->index >= static_cast<uint32_t>(ResultCount()) || ManageCards.rowsUnread) return;
  const int32_t card = GetChunkedArrayItem(ManageCards.results, static_cast<int32_t>(request->index));
  const FlashQueryRecord& q = Query();
  // With no display fields configured, the headword is shown.
  const uint32_t first = q.displayCount > 0 ? static_cast<uint32_t>(q.displayFirst) : kInfoHeadword;
  bool read = FormatCardInfo(AppStore(), q.scorefile, card, first, request->text, request->capacity) == 0;
  // The second column is filled only when the list asks for it and the query has two display
  // fields.
  if (read && request->second && q.displayCount == 2)
    read = FormatCardInfo(AppStore(), q.scorefile, card, static_cast<uint32_t>(q.displaySecond), request->second,
                          request->capacity) == 0;
  if (read) return;
  ManageCards.rowsUnread = 1;
  PostMessageW(dialog, RowsUnreadMessage, 0, 0);
}

// The rows the list could not read: nothing listed and no count, as after
// a search that could not read, the search pending; said once.
void LetGoUnreadRows(HWND dialog) {
  if (!ManageCards.rowsUnread) return;
  ManageCards.rowsUnread = 0;
  SetSearchPending(dialog, true);
  ReplaceResults(nullptr);
  RefreshCardList(dialog, 0, 0);
  // The list is repainted empty before the message box appears over it.
  UpdateWindow(dialog);
  SayCardsUnread(dialog);
}

}  // namespace

void LoadLastFlashQuery() {
  HKEY key = nullptr;
  MemHandle* record = nullptr;
  if (OpenAppRegistryKey(&key) == ERROR_SUCCESS) {
    record = LoadRegistryRecord(key, kLastFlashQueryRecord);
    RegCloseKey(key);
  }
  const void* bytes = record ? LockMemHandle(record) : nullptr;
  // When there is no key, no record, or a failed lock, the decoder is given null and size 0.
  DecodeFlashQuery(static_cast<const uint8_t*>(bytes), record ? GetMemHandleSize(record) : 0, &ManageCards.query);
  if (bytes) UnlockMemHandle(record);
  if (record) FreeMemHandle(record);
}

void StoreLastFlashQuery() {
  // A fixed kFlashQuerySize block. If allocation or locking fails, the stored query stays as it
  // was.
  MemHandle* record = NewMemHandle(kFlashQuerySize);
  if (!record) return;
  if (void* bytes = LockMemHandle(record)) {
    EncodeFlashQuery(&ManageCards.query, static_cast<uint8_t*>(bytes));
    UnlockMemHandle(record);
    SaveRegistryRecord(kLastFlashQueryRecord, record);
  }
  FreeMemHandle(record);
}

INT_PTR ManageFlashcardsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // FALSE because Start sets the focus on the list itself.
    case WM_INITDIALOG: Start(dialog); return FALSE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY:
      if (lParam) OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case kListItemTextMessage:
      AnswerRowText(dialog, reinterpret_cast<ListItemTextRequest*>(lParam));
      return TRUE;
    case RowsUnreadMessage:
      LetGoUnreadRows(dialog);
      return TRUE;
    case RunCardSearchMessage: RunSearch(dialog); return TRUE;
    case SayFirstReadFailedMessage: SayCardsUnread(dialog); return TRUE;
    case WM_TIMER:
      // Each tick flips blinkOn and repaints Search; WM_CTLCOLORBTN then paints it orange on the
      // "on" ticks.
      if (wParam == kSearchBlinkTimer && ManageCards.pending) {
        ManageCards.blinkOn ^= 1;
        InvalidateRect(Item(dialog, kManageSearch), nullptr, TRUE);
        UpdateWindow(Item(dialog, kManageSearch));
      }
      return TRUE;
    case WM_CTLCOLORBTN:
      // The brush is returned only for the Search button while it blinks on; every other button
      // keeps its default colours.
      if (ManageCards.pending && ManageCards.blinkOn && reinterpret_cast<HWND>(lParam) == Item(dialog, kManageSearch)) {
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(kSearchBlinkRed, kSearchBlinkGreen, kSearchBlinkBlue));
        return reinterpret_cast<INT_PTR>(ManageCards.orange);
      }
      return FALSE;
    case WM_SIZE: Layout(dialog); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    case WM_DESTROY: End(dialog); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OpenManageFlashcards(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kManageCardsDialogId), owner, ManageFlashcardsDlgProc, 0);
}
