/*
 * Shows the Card Info property sheet for CardInfoCardId. One page holds the card's text and
 * categories, with Edit and Edit Categories buttons. The other holds statistics for a chosen
 * scorefile, with the priority combo, the pool buttons and Reset. Every change that gets saved
 * sets a bit in CardInfoChanges, which ShowCardInfoForCard hands back to its caller. Each page
 * records itself in a preference when activated, so the sheet reopens on the page last viewed.
 * OpenNewCardEditor runs the editor for a new card and then opens this sheet on it.
 */
#include "flashui/card_info.h"

#include <algorithm>

#include "app/combo_fillers.h"
#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/text_buffer.h"
#include "flash/card_assignments.h"
#include "flash/card_content.h"
#include "flash/card_info.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/profile_settings.h"
#include "flash/session_queries.h"
#include "flashui/card_edit.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_screens.h"
#include "flashui/store_failure.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"


namespace {

constexpr uint16_t kInfoTextSize = 14;
constexpr uint32_t kStatUnits = 64;
constexpr uint32_t kCardTextBytes = 1024;
constexpr UINT kSaveFailedBox = MB_OK | MB_ICONERROR | MB_TOPMOST;

// Codes of ApplyCardPriorityCode; the sheet's combo offers the first five.
const OptionTable kPriorityCodeTable[] = {
    {"1 (very high)", 2, 1}, {"2 (high)", 1, 1},         {"3 (normal)", 0, 1},
    {"4 (low)", 3, 1},       {"5 (very low)", 4, 1},     {"force add pool", 5, 0},
    {"unset add pool", 7, 0}, {"force exclude", 6, 0},   {"unset exclude", 8, 0},
};
// The codes the four pool buttons send through ApplyCode. They match the pool entries of the table
// above.
constexpr int32_t kCodeForceAdd = 5, kCodeExclude = 6, kCodeUnsetAdd = 7, kCodeUnsetExclude = 8;

// Hands CardEditsAllowed three facts: whether a session is running, the no-resume-offer preference
// and whether that session is over. The answer decides whether Edit and Reset Statistics are
// shown.
bool EditsAllowed() {
  FlashSession* session = CurrentFlashSession;
  return CardEditsAllowed(session != nullptr, AppPref(kPrefNoResumeOffer) != 0,
                          session && IsSessionOver(session) != 0);
}

// A null text is shown as empty. The invalidate makes the field repaint its new text.
void SetFieldText(HWND page, int id, const WCHAR* text) {
  SendDlgItemMessageW(page, id, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
  InvalidateRect(GetDlgItem(page, id), nullptr, TRUE);
}

// A text of the card the store would not give is said, and the field
// keeps what it showed: never an empty card or no categories for one unread.
void SayCardUnread(HWND page) { SayStoreFailure(page, kCardUnreadText, u"Card Info", kSaveFailedBox); }

// While a flash session runs, the text comes from the session's current card, not from
// CardInfoCardId's display text. The session's result is folded to 0 or 1. If the handle cannot be
// allocated, or cannot be locked after a good read, the field silently keeps its old text.
void FillCardText(HWND page) {
  MemHandle* text = NewMemHandle(kCardTextBytes);
  if (!text) return;
  const int result = CurrentFlashSession ? PrepareCurrentCardContent(CurrentFlashSession, text, 1) == 0 ? 0 : 1
                                         : GetCardDisplayText(AppStore(), CardInfoCardId, text);
  if (const void* locked = result == 0 ? LockMemHandle(text) : nullptr) {
    SetFieldText(page, kCardTextField, static_cast<const WCHAR*>(locked));
    UnlockMemHandle(text);
  } else if (result != 0) {
    SayCardUnread(page);
  }
  FreeMemHandle(text);
}

// The category names are collected into a TextBuffer and must be finished before locking. The
// handle is freed whether or not the read worked.
void FillCategories(HWND page) {
  TextBuffer tb{};
  TextBufInit(&tb);
  const bool read = FormatCardCategories(AppStore(), CardInfoCardId, &tb) == 0;
  // Finishing terminates the text and unlocks the block.
  TextBufFinish(&tb);
  const void* text = read && tb.handle ? LockMemHandle(tb.handle) : nullptr;
  if (text) SetFieldText(page, kCardCategoriesField, static_cast<const WCHAR*>(text));
  else if (!read)
    SayCardUnread(page);
  if (text) UnlockMemHandle(tb.handle);
  if (tb.handle) FreeMemHandle(tb.handle);
}

// Does nothing without a registered picker, or while the store refuses changes.
void EditCategories(HWND page) {
  if (!FlashScreens.pickCardCategories || RefuseStoreChange(page)) return;
  FlashcardStore* store = AppStore();
  int32_t* old = nullptr;
  int32_t oldCount = 0;
  // Unread, the picker would start from no categories and Done would take
  // the card out of every one it is in.
  if (GetCardCategoryIds(store, CardInfoCardId, &old, &oldCount) != 0) {
    SayStoreFailure(page, kCategoriesUnreadText, u"Card Info", kSaveFailedBox);
    return;
  }
  // The old ids are sorted, and chosen starts as a copy of that sorted list. The buffer has one
  // extra slot, so a card in no categories still gets a non-empty block (4 bytes).
  std::sort(old, old + oldCount);
  auto* chosen = static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * (oldCount + 1)));
  if (!chosen) {
    LocalFree(old);
    return;
  }
  std::copy(old, old + oldCount, chosen);
  int32_t count = oldCount;
  // The picker gets pointers to the buffer and the count, so it may replace the buffer. Any
  // replacement must come from LocalAlloc, because chosen is freed with LocalFree below.
  if (FlashScreens.pickCardCategories(page, &chosen, &count)) {
    // All or nothing: a refused change leaves the categories the page
    // shows again below.
    if (UpdateCardCategories(store, CardInfoCardId, old, static_cast<uint32_t>(oldCount), chosen,
                             static_cast<uint32_t>(count)) == 0)
      CardInfoChanges |= kCardChangedCategories;
    else
      SayStoreFailure(page, u"Sorry, the card's categories could not be changed.", u"Save Failed", kSaveFailedBox);
  }
  LocalFree(old);
  LocalFree(chosen);
  FillCategories(page);
}

void OnTextPageHold(HWND page, const NMHDR* header) {
  if (header->code != kFieldPen) return;
  const auto* pen = reinterpret_cast<const FieldNotify*>(header);
  if (pen->payload.pen.flags & kFieldPenHeld) ShowEditContextMenu(page, pen);
}

// The Edit button is shown only when edits are allowed. The categories are shown as the store
// holds them whenever the page opens or a category edit ends.
INT_PTR CardTextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpCardField(page, kCardTextField, kInfoTextSize, false, false);
      SetUpCardField(page, kCardCategoriesField, kInfoTextSize, false, false);
      ShowDlgItem(page, kCardEditButton, EditsAllowed());
      FillCardText(page);
      FillCategories(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return TRUE;
      if (LOWORD(wParam) == kCardEditButton) {
        // The editor is given this card (no new-card category) and is owned by the sheet window,
        // the page's parent.
        EditCardId = CardInfoCardId;
        NewCardCategory = -1;
        // An editor that did not open, or was left, changed nothing.
        const INT_PTR edited = OpenEditCardDialog(GetParent(page));
        if (edited != kEditDone && edited != kEditToUser) return TRUE;
        FillCardText(page);
        CardInfoChanges |= kCardChangedTexts;
      } else if (LOWORD(wParam) == kCardEditCategories) {
        EditCategories(page);
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return TRUE;
      // Records page 0 so that the next sheet opens on it.
      if (header->code == PSN_SETACTIVE) SetCardPref(kPrefCardInfoStatsPage, 0);
      else
        OnTextPageHold(page, header);
      return TRUE;
    }
    default: return FALSE;
  }
}

// Returns the selected item's data, or -1 when nothing is selected.
int32_t ChosenScorefile(HWND page) {
  const auto index = SendDlgItemMessageW(page, kCardScorefile, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return -1;
  return static_cast<int32_t>(SendDlgItemMessageW(page, kCardScorefile, CB_GETITEMDATA, index, 0));
}

// Each row formats one info item for the chosen scorefile. The text starts zeroed, so an item that
// writes nothing clears its label.
void ShowStatistics(HWND page) {
  struct Row {
    int id;
    uint32_t item;
  };
  static constexpr Row kRows[] = {{kCardCreated, kInfoCreated},    {kCardReviewed, kInfoLastReviewed},
                                  {kCardScore, kInfoScore},            {kCardRecord, kInfoCorrectIncorrectReviewed},
                                  {kCardHistory, kInfoHistory},        {kCardDifficulty, kInfoDifficulty}};
  const int32_t scorefile = ChosenScorefile(page);
  for (const Row& row : kRows) {
    WCHAR text[kStatUnits] = {};
    FormatCardInfo(AppStore(), scorefile, CardInfoCardId, row.item, text, kStatUnits);
    SetDlgItemTextW(page, row.id, text);
  }
}

// PlanPoolButtons picks which of the four pool buttons to show. It works from whether the card is
// new in the chosen scorefile and from its force-pool state.
void ShowPoolButtons(HWND page) {
  const int32_t scorefile = ChosenScorefile(page);
  const PoolButtons b = PlanPoolButtons(IsCardNewInScorefile(AppStore(), scorefile, CardInfoCardId) != 0,
                                        GetCardForcePool(AppStore(), scorefile, CardInfoCardId));
  ShowDlgItem(page, kCardExclude, b.exclude);
  ShowDlgItem(page, kCardDontExclude, b.dontExclude);
  ShowDlgItem(page, kCardForceAdd, b.forceAdd);
  ShowDlgItem(page, kCardDontForceAdd, b.dontForceAdd);
}

// False (the page as it was) when the store refused.
bool ApplyCode(HWND page, int32_t code) {
  if (RefuseStoreChange(page)) return false;
  if (ApplyCardPriorityCode(AppStore(), ChosenScorefile(page), CardInfoCardId, code) != 0) {
    SayStoreFailure(page, u"Sorry, the change could not be saved.", u"Save Failed", kSaveFailedBox);
    return false;
  }
  CardInfoChanges |= kCardChangedStatistics;
  return true;
}

// Refills the priority combo with the stored priority selected. This undoes the user's pick after
// a refused change.
void SelectStoredPriority(HWND page) {
  FillComboFromOptionTable(page, kCardPriority, GetCardPriority(AppStore(), ChosenScorefile(page), CardInfoCardId),
                           kPriorityCodeTable, 9, 1);
}

void OnStatsCommand(HWND page, int id, int code) {
  if (code == CBN_CLOSEUP && id == kCardScorefile) {
    ShowStatistics(page);
    ShowPoolButtons(page);
  } else if (code == CBN_CLOSEUP && id == kCardPriority) {
    const auto index = SendDlgItemMessageW(page, kCardPriority, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR &&
        !ApplyCode(page, static_cast<int32_t>(SendDlgItemMessageW(page, kCardPriority, CB_GETITEMDATA, index, 0))))
      SelectStoredPriority(page);
  } else if (code == BN_CLICKED) {
    const int32_t pool = id == kCardExclude       ? kCodeExclude
                         : id == kCardDontExclude ? kCodeUnsetExclude
                         : id == kCardForceAdd    ? kCodeForceAdd
                         : id == kCardDontForceAdd ? kCodeUnsetAdd
                                                    : -1;
    // The pool buttons are refreshed whether or not the code was applied.
    if (pool >= 0) {
      ApplyCode(page, pool);
      ShowPoolButtons(page);
    } else if (id == kCardResetStats) {
      const int answer = MessageBoxW(page, u"Delete all statistics for this card under the selected scorefile?",
                                     u"Reset Statistics?", MB_YESNO | MB_ICONEXCLAMATION);
      if (answer != IDYES || RefuseStoreChange(page)) return;
      if (ResetCardScore(AppStore(), ChosenScorefile(page), CardInfoCardId) != 0)
        SayStoreFailure(page, u"Sorry, the statistics could not be reset.", u"Save Failed", kSaveFailedBox);
      else
        CardInfoChanges |= kCardChangedStatistics;
      // What the store holds either way.
      ShowStatistics(page);
      ShowPoolButtons(page);
    }
  }
}

// Opens on the profile's scorefile, with the card's priority in that scorefile selected. Reset
// Statistics is shown only when edits are allowed.
INT_PTR CardStatsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ShowDlgItem(page, kCardResetStats, EditsAllowed());
      FlashcardStore* store = AppStore();
      const int32_t scorefile = GetProfileScorefileId(store);
      FillScorefileCombo(GetDlgItem(page, kCardScorefile), scorefile, false);
      FillComboFromOptionTable(page, kCardPriority, GetCardPriority(store, scorefile, CardInfoCardId),
                               kPriorityCodeTable, 9, 1);
      ShowStatistics(page);
      ShowPoolButtons(page);
      return TRUE;
    }
    case WM_COMMAND: OnStatsCommand(page, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Records page 1 so that the next sheet opens on it.
      if (header && header->code == PSN_SETACTIVE) SetCardPref(kPrefCardInfoStatsPage, 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

// Clears the change bits, then reads the card first. If it cannot be read, this returns 0 and the
// sheet does not open.
INT_PTR OpenCardInfoSheet(HWND owner) {
  CardInfoChanges = 0;
  if (!ReadCardBeforeScreen(owner, CardInfoCardId, u"Card Info", kCardUnreadText)) return 0;
  const int templates[2] = {kCardTextPageId, kCardStatsPageId};
  const DLGPROC procs[2] = {CardTextPageProc, CardStatsPageProc};
  return RunPageSheet(owner, u"Card Info", templates, procs, 2, AppPref(kPrefCardInfoStatsPage) ? 1 : 0,
                      InputSheetCallback);
}

// Returns the change bits, which are 0 when the sheet did not open or nothing was changed.
uint32_t ShowCardInfoForCard(HWND owner, int32_t card) {
  CardInfoCardId = card;
  OpenCardInfoSheet(owner);
  return CardInfoChanges;
}

// Card Info opens only after Done with a saved card. A Done that had nothing to save (a blank
// headword and definition) leaves EditCardId at -1, so no sheet opens.
INT_PTR OpenNewCardEditor(HWND owner, HWND infoOwner) {
  EditCardId = -1;
  const INT_PTR result = OpenEditCardDialog(owner);
  if (result == kEditDone && EditCardId != -1) {
    CardInfoCardId = EditCardId;
    OpenCardInfoSheet(infoOwner ? infoOwner : owner);
  }
  return result;
}
