/*
 * Runs the Manage Categories window: a tree of the store's categories with buttons to make,
 * duplicate, delete, split, merge and reorder them, plus Move and Group, which wait for a tap on a
 * target category. Each RefreshCategoryTree reads the rows again, keeps expanded branches,
 * reselects a category and replaces the rows kept in TreeRows. A pending Move or Group lives in
 * PendingCategoryOp and PendingCategoryGroup until a pen selection or a tap on the selected row
 * completes it; any other change cancels it. The split dialog runs nested and reads
 * SplitCategoryId, which is set only while it is open. Renames and moves are flushed to the store
 * when the window is destroyed.
 */
#include "flashui/manage_categories.h"

#include <algorithm>
#include <string>

#include "engine/engine_time.h"
#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_rules.h"
#include "flashui/category_tree.h"
#include "flashui/flash_fillers.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/treeview.h"
#include "platform/window.h"
#include "resources/category_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

// The open window, set in Start and cleared in End; SplitDone refreshes the tree through it.
HWND CategoriesWindow = nullptr;
// The category waiting for a Move or Group target, -1 when none; PendingCategoryGroup is 1 for
// Group and 0 for Move.
int32_t PendingCategoryOp = -1;
uint8_t PendingCategoryGroup = 0;
// The category being split, set only while SplitSelected's modal dialog runs; SplitCategoryCards
// holds its card count, with 0 standing in for a failed count.
int32_t SplitCategoryId = -1;
int64_t SplitCategoryCards = 0;

namespace {

// The split dialog keeps its template size.
constexpr DWORD kSmallDialogFlags = SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
// "Default:" offers "Uncategorized", then the categories.
constexpr int32_t kDefaultChoices = 4;
// The split size is read from at most this many characters.
constexpr int kSplitSizeChars = 19;

// The tree's rows (the view's own copy) and the last size laid out.
CategoryTreeRow* TreeRows = nullptr;
// The number of entries in TreeRows, 0 whenever TreeRows is null.
int32_t TreeRowCount = 0;
// Start resets both to 0, so its first Layout always runs.
int LastWidth = 0, LastHeight = 0;
// The tap that ended a pending operation starts no label edit.
bool TapEndedPendingOp = false;

HWND Tree(HWND dialog) { return GetDlgItem(dialog, kCategoriesTree); }

// Wraps TVM_GETNEXTITEM; with TVGN_CARET and a null item it gives the current selection.
HTREEITEM NextItem(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// The category id is kept in each tree item's lParam; a null item or a failed read gives -1.
int32_t IdOfItem(HWND tree, HTREEITEM item) {
  if (!item) return -1;
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = item;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return -1;
  return static_cast<int32_t>(it.lParam);
}

// The selected category, -1 when none.
int32_t Selected(HWND dialog) {
  HWND tree = Tree(dialog);
  return IdOfItem(tree, NextItem(tree, TVGN_CARET, nullptr));
}

// On a store error the name comes back empty rather than failing; length is the buffer size going
// in.
std::u16string NameOf(int32_t id) {
  WCHAR name[kCategoryNameMax] = {};
  uint32_t length = kCategoryNameMax;
  if (GetCategoryDisplayName(AppStore(), id, name, &length) != 0) name[0] = 0;
  return reinterpret_cast<const char16_t*>(name);
}

// "Merge" for a category with subcategories, "Split" otherwise (and with
// nothing selected).
void ShowMergeOrSplit(HWND dialog) {
  HWND tree = Tree(dialog);
  HTREEITEM item = NextItem(tree, TVGN_CARET, nullptr);
  // Only a first child item in the tree is checked, so a selected leaf offers Split.
  const bool parent = item && NextItem(tree, TVGN_CHILD, item);
  ShowDlgItem(dialog, kCategoriesMerge, parent);
  ShowDlgItem(dialog, kCategoriesSplit, !parent);
}

// Updates both globals and the Move and Group labels together, so the buttons always show the
// current state.
void SetPending(HWND dialog, int32_t category, bool group) {
  PendingCategoryOp = category;
  PendingCategoryGroup = group ? 1 : 0;
  ShowPendingCategoryOp(dialog, category != -1, group);
}
void CancelPending(HWND dialog) { SetPending(dialog, -1, false); }

void FillDefaultCombo(HWND dialog) {
  FillCategoryCombo(GetDlgItem(dialog, kCategoriesDefault), kDefaultChoices, -1, AppPref(kPrefDefaultCategory));
}

// Move or Group completed on the category `target` the user tapped. A tap
// on the pending category itself only ends the operation.
void CompletePending(HWND dialog, int32_t target) {
  // Read before CancelPending, because it clears both globals.
  const int32_t pending = PendingCategoryOp;
  const bool group = PendingCategoryGroup != 0;
  CancelPending(dialog);
  if (pending < 0 || target < 0 || target == pending) return;
  if (RefuseStoreChange(dialog)) return;
  // Group puts pending under target as its child; Move places it after target.
  const int result = group ? ReparentCategory(AppStore(), pending, target) : MoveCategoryAfter(AppStore(), pending, target);
  if (result == 0) {
    RefreshCategoryTree(dialog, pending);
    return;
  }
  // A nonzero result is turned into a message; a refusal with no text is dropped silently.
  const MoveRefusal refusal = CategoryMoveRefusal(result);
  if (refusal.text) MessageBoxW(dialog, refusal.text, refusal.caption, kErrorBox);
}

void OnPendingButton(HWND dialog, bool group) {
  // Pressing the same button again cancels. Pressing the other button restarts the operation on
  // the current selection with the other kind.
  if (PendingCategoryOp != -1 && (PendingCategoryGroup != 0) == group) {
    CancelPending(dialog);
    return;
  }
  const int32_t s = Selected(dialog);
  if (s != -1) SetPending(dialog, s, group);
}

// New (a top-level category, or a sibling after the selection) and
// Duplicate (the selection's name with the time); the new label opens for
// editing.
void MakeCategory(HWND dialog, bool duplicate) {
  CancelPending(dialog);
  if (RefuseStoreChange(dialog)) return;
  const int32_t s = Selected(dialog);
  WCHAR name[kCategoryNameMax] = {};
  // Kept in a named string so that c_str stays valid through MakeCategoryName; a Duplicate with
  // nothing selected gets a plain new name.
  const std::u16string source = duplicate && s != -1 ? NameOf(s) : std::u16string();
  MakeCategoryName(duplicate && s != -1 ? source.c_str() : nullptr, GetUtcSeconds(), name);
  // With no selection the category goes under kCategoryRoot; otherwise it is placed after s.
  const int32_t made = s == -1 ? CreateCategory(AppStore(), name, -1, kCategoryRoot, -1)
                               : CreateCategory(AppStore(), name, -1, -1, s);
  if (made < 0) {
    SayStoreFailure(dialog, u"Sorry, the category could not be made.", u"Save Failed", kErrorBox);
    return;
  }
  RefreshCategoryTree(dialog, made);
  // Opening the label edit goes through TVN_BEGINLABELEDITW, which sets the name length limit.
  if (HTREEITEM item = FindCategoryTreeItem(TreeRows, TreeRowCount, made)) {
    SetFocus(Tree(dialog));
    SendMessageW(Tree(dialog), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
  }
}

// Whether `ancestor` is `id` or one of its parents.
bool IsSelfOrAncestor(int32_t ancestor, int32_t id) {
  // At most kCategoryMaxLevel + 1 steps, so a parent chain that loops still ends. A negative
  // parent ends the walk at the root.
  for (int step = 0; id >= 0 && step <= kCategoryMaxLevel; ++step, id = GetCategoryParent(AppStore(), id))
    if (id == ancestor) return true;
  return false;
}

void DeleteSelected(HWND dialog) {
  const int32_t s = Selected(dialog);
  if (s == -1) return;
  CancelPending(dialog);
  const std::u16string question = u"Are you sure you want to permanently delete the category \"" + NameOf(s) +
                                  u"\" (and all subcategories grouped under it)? This will not delete any flashcards.";
  if (MessageBoxW(dialog, question.c_str(), u"Delete Category?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  if (RefuseStoreChange(dialog)) return;
  // The next visible category outside the deleted branch, else the one
  // before it.
  HWND tree = Tree(dialog);
  HTREEITEM item = FindCategoryTreeItem(TreeRows, TreeRowCount, s);
  HTREEITEM after = nullptr;
  // Climbs from the item through its parents and takes the first next sibling found. For example,
  // deleting B, the last child of A, with C after A, gives C.
  for (HTREEITEM up = item; up && !after; up = NextItem(tree, TVGN_PARENT, up)) after = NextItem(tree, TVGN_NEXT, up);
  // With no later sibling at any level, the row just above is used instead.
  if (!after) after = NextItem(tree, TVGN_PREVIOUSVISIBLE, item);
  const int32_t next = IdOfItem(tree, after);
  // A default inside the branch goes with it.
  const bool wasDefault = IsSelfOrAncestor(s, AppPref(kPrefDefaultCategory));
  if (DeleteCategory(AppStore(), s) != 0) {
    SayStoreFailure(dialog, u"Sorry, the category could not be deleted.", u"Save Failed", kErrorBox);
    return;
  }
  RefreshCategoryTree(dialog, next);
  if (wasDefault) {
    // The default falls back to Uncategorized, and the combo is refilled so it shows this.
    SetCardPref(kPrefDefaultCategory, kCategoryUncategorized);
    FillDefaultCombo(dialog);
  }
}

void SplitSelected(HWND dialog) {
  CancelPending(dialog);
  const int32_t s = Selected(dialog);
  if (s == -1) return;
  const int32_t depth = GetCategoryDepth(AppStore(), s);
  // A tree not read is no category too deep.
  if (depth == kFlashUnread) {
    SayStoreFailure(dialog, kCategoriesUnreadText, u"Split Category", kErrorBox);
    return;
  }
  // Splitting makes categories one level below s, so s must be shallower than kCategoryMaxLevel. A
  // negative depth is treated as a loop.
  if (depth < 0 || depth >= kCategoryMaxLevel) {
    MessageBoxW(dialog, u"Cannot create a category more than 3 levels deep, or which loops back onto itself.",
                u"Category Error", kErrorBox);
    return;
  }
  if (RefuseStoreChange(dialog)) return;
  // StartSplit and SplitDone read this while the modal dialog runs; it is reset afterward whether
  // the split was done or cancelled.
  SplitCategoryId = s;
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kSplitCategoryDialogId), dialog, SplitCategoryDlgProc, 0);
  SplitCategoryId = -1;
}

void MergeSelected(HWND dialog) {
  CancelPending(dialog);
  const int32_t s = Selected(dialog);
  if (s == -1) return;
  if (MessageBoxW(dialog, u"Merge all child categories (and their cards) into this parent category?",
                  u"Merge Categories?", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return;
  if (RefuseStoreChange(dialog)) return;
  // The tree is refreshed only on success, keeping the parent selected.
  if (MergeSubcategories(AppStore(), s) == 0) RefreshCategoryTree(dialog, s);
}

void MoveSelected(HWND dialog, bool up) {
  CancelPending(dialog);
  const int32_t s = Selected(dialog);
  if (s == -1 || RefuseStoreChange(dialog)) return;
  // The store takes 1 for up and 0 for down; a refused move leaves the tree as it is.
  if (MoveCategoryUpDown(AppStore(), s, up ? 1 : 0) == 0) RefreshCategoryTree(dialog, s);
}

void Layout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int w = client.right, h = client.bottom;
  // Controls are moved only when the client size really changes.
  if (w == LastWidth && h == LastHeight) return;
  LastWidth = w;
  LastHeight = h;
  HWND tree = Tree(dialog);
  RECT r{};
  // The tree keeps its template position, converted from screen to dialog coordinates. It is sized
  // to leave 4+95 scaled pixels on the right and 28+4 at the bottom.
  GetWindowRect(tree, &r);
  POINT at{r.left, r.top};
  ScreenToClient(dialog, &at);
  MoveWindow(tree, at.x, at.y, w - ScaleByDpi(4) - ScaleByDpi(95), h - ScaleByDpi(28) - ScaleByDpi(4), TRUE);
  // Puts a control at scaled x and y pixels above the bottom edge, keeping its size.
  const auto move = [&](int id, int x, int y) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, ScaleByDpi(x), h - ScaleByDpi(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  move(kCategoriesMoveLabel, 95, 22);
  move(kCategoriesUp, 132, 24);
  move(kCategoriesDown, 183, 24);
  InvalidateRect(dialog, nullptr, TRUE);
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  // Set before the first refresh, so that SplitDone can reach the window.
  CategoriesWindow = dialog;
  TapEndedPendingOp = false;
  RefreshCategoryTree(dialog, -1);
  FillDefaultCombo(dialog);
  CancelPending(dialog);
  SplitCategoryId = -1;
  // Nothing is selected yet, so Split shows, as ShowMergeOrSplit would show it.
  ShowDlgItem(dialog, kCategoriesMerge, false);
  ShowDlgItem(dialog, kCategoriesSplit, true);
  LastWidth = LastHeight = 0;
  Layout(dialog);
}

// Renames, moves and groupings are written as the window closes. A store
// that refuses them is said, and the categories are read again from it, so
// that no screen shows what was not saved.
void End(HWND dialog) {
  if (AppStore() && FlushDirtyCategories(AppStore(), 0) != 0) {
    UnloadCategories(AppStore());
    // The owner is told because this window is being destroyed.
    SayStoreFailure(GetWindow(dialog, GW_OWNER), u"Sorry, the changes to the categories could not be saved.",
                    u"Save Failed", kErrorBox);
  }
  // Cleared, so that the next RefreshCategoryTree does not free these rows a second time.
  if (TreeRows) LocalFree(TreeRows);
  TreeRows = nullptr;
  TreeRowCount = 0;
  PendingCategoryOp = -1;
  CategoriesWindow = nullptr;
}

void OnCommand(HWND dialog, int id, int code) {
  // Any command cancels the guard set by a completing tap.
  TapEndedPendingOp = false;
  if (id == kCategoriesDefault) {
    // The list is refilled on each drop-down so that new or renamed categories appear. On close-up
    // the chosen item's data becomes the default; with no selection (CB_ERR) the default is left
    // unchanged.
    if (code == CBN_DROPDOWN) {
      FillDefaultCombo(dialog);
    } else if (code == CBN_CLOSEUP) {
      const LRESULT at = SendDlgItemMessageW(dialog, kCategoriesDefault, CB_GETCURSEL, 0, 0);
      if (at != CB_ERR)
        SetCardPref(kPrefDefaultCategory,
                    static_cast<int32_t>(SendDlgItemMessageW(dialog, kCategoriesDefault, CB_GETITEMDATA, at, 0)));
    }
    return;
  }
  if (id == IDOK) {
    EndDialog(dialog, 1);
    return;
  }
  // Every other button acts only on a click.
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCategoriesGroup: OnPendingButton(dialog, true); break;
    case kCategoriesMove: OnPendingButton(dialog, false); break;
    case kCategoriesNew: MakeCategory(dialog, false); break;
    case kCategoriesDuplicate: MakeCategory(dialog, true); break;
    case kCategoriesDelete: DeleteSelected(dialog); break;
    case kCategoriesSplit: SplitSelected(dialog); break;
    case kCategoriesMerge: MergeSelected(dialog); break;
    case kCategoriesUp: MoveSelected(dialog, true); break;
    case kCategoriesDown: MoveSelected(dialog, false); break;
    default: break;
  }
}

// A tap on the selected category: the tree tells no selection change, so
// the tap itself completes a pending operation.
void OnTreeClick(HWND dialog, const NMHDR* header) {
  TapEndedPendingOp = false;
  if (PendingCategoryOp == -1) return;
  // GetMessagePos gives screen coordinates; the SHORT casts keep negative positions signed.
  const DWORD pos = GetMessagePos();
  TVHITTESTINFO hit{};
  hit.pt = {static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  ScreenToClient(header->hwndFrom, &hit.pt);
  SendMessageW(header->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Only a tap on the row itself that is already selected counts; taps on other rows arrive as
  // TVN_SELCHANGEDW.
  if (!hit.hItem || !(hit.flags & TVHT_ONITEM) || hit.hItem != NextItem(header->hwndFrom, TVGN_CARET, nullptr)) return;
  // Set before completing, so that the label edit the tree may start for this tap is refused.
  TapEndedPendingOp = true;
  CompletePending(dialog, IdOfItem(header->hwndFrom, hit.hItem));
}

// The end of an in-place rename: TRUE keeps the new text on the item.
bool EndRename(HWND dialog, const NMTVDISPINFOW* info) {
  // A null text means the edit was cancelled; returning false keeps the old label.
  if (!info->item.pszText) return false;
  CancelPending(dialog);
  const WCHAR* text = info->item.pszText;
  // Empty or blank names are refused, and the old label stays.
  if (!text[0] || IsBlankText(text)) return false;
  const auto id = static_cast<int32_t>(info->item.lParam);
  // The name it has already: nothing to change (the store would take it
  // for a sibling's).
  if (NameOf(id) == reinterpret_cast<const char16_t*>(text)) return true;
  // Refused: the label keeps its old text.
  if (RefuseStoreChange(dialog)) return false;
  const int result = RenameCategory(AppStore(), id, text);
  // 10 is the store's answer for a duplicate sibling name; other failures just keep the old label,
  // with no message.
  if (result == 10)
    MessageBoxW(dialog,
                u"Another category already exists with this same name and parent - please choose a different name.",
                u"Duplicate Category", kErrorBox);
  return result == 0;
}

LRESULT OnTreeNotify(HWND dialog, const NMHDR* header) {
  switch (header->code) {
    case TVN_SELCHANGEDW: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
      TapEndedPendingOp = false;
      // By the pen the new category is the target; any other change only
      // cancels.
      if (PendingCategoryOp != -1) {
        // A keyboard selection change only cancels, so arrowing through the tree cannot move a
        // category by accident.
        if (change->action == TVC_BYMOUSE) CompletePending(dialog, static_cast<int32_t>(change->itemNew.lParam));
        else
          CancelPending(dialog);
      }
      ShowMergeOrSplit(dialog);
      return 0;
    }
    case NM_CLICK: OnTreeClick(dialog, header); return 0;
    // A key clears the guard, so that a label edit started from the keyboard is not blocked.
    case TVN_KEYDOWN: TapEndedPendingOp = false; return 0;
    case TVN_BEGINLABELEDITW: {
      // Returning TRUE refuses the edit that the completing tap would otherwise start.
      if (TapEndedPendingOp) {
        TapEndedPendingOp = false;
        return TRUE;
      }
      HWND edit = reinterpret_cast<HWND>(SendMessageW(header->hwndFrom, TVM_GETEDITCONTROL, 0, 0));
      if (edit) SendMessageW(edit, EM_LIMITTEXT, kCategoryNameChars, 0);
      return FALSE;
    }
    case TVN_ENDLABELEDITW: return EndRename(dialog, reinterpret_cast<const NMTVDISPINFOW*>(header)) ? TRUE : FALSE;
    default: return 0;
  }
}

// ---- Split Category ----

void StartSplit(HWND dialog) {
  // SHInitDialog with kSmallDialogFlags lowers the input panel and gives an empty menu bar.
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, kSmallDialogFlags};
  SHInitDialog(&init);
  SplitCategoryCards = CountCategoryCards(AppStore(), SplitCategoryId);
  if (SplitCategoryCards < 0) SplitCategoryCards = 0;
  WCHAR number[24] = {};
  // Both numbers are clamped to INT32_MAX for display, since WideFromInt takes an int32_t.
  WideFromInt(number, static_cast<int32_t>(std::min<int64_t>(SplitCategoryCards, INT32_MAX)));
  SetDlgItemTextW(dialog, kSplitCount, number);
  WideFromInt(number, static_cast<int32_t>(std::min<int64_t>(ProposedSplitSize(SplitCategoryCards), INT32_MAX)));
  SendDlgItemMessageW(dialog, kSplitSize, EM_LIMITTEXT, kSplitSizeChars, 0);
  SetDlgItemTextW(dialog, kSplitSize, number);
  // The proposed size is fully selected, so typing replaces it.
  SendDlgItemMessageW(dialog, kSplitSize, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, kSplitSize));
}

void SplitDone(HWND dialog) {
  WCHAR text[kSplitSizeChars + 1] = {};
  // Reads at most kSplitSizeChars characters, matching the edit limit set in StartSplit.
  GetDlgItemTextW(dialog, kSplitSize, text, kSplitSizeChars + 1);
  const int32_t size = WideToInt(text);
  // A refusal leaves the dialog open so the size can be corrected.
  if (const char16_t* refusal = SplitSizeRefusal(SplitCategoryCards, size)) {
    MessageBoxW(dialog, refusal, u"Split Category", kErrorBox);
    return;
  }
  // A null result means the split failed: nothing is refreshed, but the dialog still closes. A
  // non-null array is freed here.
  if (int32_t* parts = SplitCategory(AppStore(), SplitCategoryId, size)) {
    LocalFree(parts);
    if (CategoriesWindow) RefreshCategoryTree(CategoriesWindow, SplitCategoryId);
  }
  SplitCategoryId = -1;
  // Done and Cancel both return -1.
  EndDialog(dialog, -1);
}

}  // namespace

// Without a store, or when the rows cannot be read, the tree is left as it is. Expanded ids are
// taken before the update and applied to the new rows. The old rows are passed to
// UpdateCategoryTree and only then freed and replaced. A select of -1 keeps the tree's own
// selection.
void RefreshCategoryTree(HWND dialog, int32_t select) {
  int32_t count = 0;
  CategoryTreeRow* rows = AppStore() ? GetCategoryTreeRows(AppStore(), &count, 1) : nullptr;
  if (!rows) return;
  HWND tree = Tree(dialog);
  int32_t expandedCount = 0;
  int32_t* expanded = GetExpandedTreeIds(tree, &expandedCount);
  UpdateCategoryTree(tree, rows, count, TreeRows, TreeRowCount, false, true);
  ExpandTreeItemsById(tree, rows, count, expanded, expandedCount);
  if (expanded) LocalFree(expanded);
  if (TreeRows) LocalFree(TreeRows);
  TreeRows = rows;
  TreeRowCount = count;
  if (select != -1)
    if (HTREEITEM item = FindCategoryTreeItem(rows, count, select))
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  ShowMergeOrSplit(dialog);
}

void ShowPendingCategoryOp(HWND dialog, bool pending, bool group) {
  const PendingLabels labels = PendingCategoryLabels(pending, group);
  SetDlgItemTextW(dialog, kCategoriesMove, labels.move);
  SetDlgItemTextW(dialog, kCategoriesGroup, labels.group);
}

INT_PTR ManageCategoriesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications from controls other than the tree get default handling.
      if (!header || header->idFrom != kCategoriesTree) return FALSE;
      // A dialog procedure returns a notification's result through DWLP_MSGRESULT, so that value
      // is what the tree reads.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, OnTreeNotify(dialog, header));
      return TRUE;
    }
    case WM_SIZE: Layout(dialog); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    // Destruction comes on every exit path, so End always flushes and frees.
    case WM_DESTROY: End(dialog); return FALSE;
    default: return FALSE;
  }
}

INT_PTR SplitCategoryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    // FALSE because StartSplit has already put focus on the size field.
    case WM_INITDIALOG: StartSplit(dialog); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kSplitDone || LOWORD(wParam) == IDOK) SplitDone(dialog);
      else if (LOWORD(wParam) == kSplitCancel || LOWORD(wParam) == IDCANCEL)
        EndDialog(dialog, -1);
      return TRUE;
    // Closing the split window returns 16, the same code the main window uses for a close.
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    default: return FALSE;
  }
}

// Returns 1 for Done and 16 for closed.
INT_PTR OpenManageCategories(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kManageCategoriesDialogId), owner, ManageCategoriesDlgProc, 0);
}

// The dialog's result is discarded.
void ShowManageCategories(HWND owner) { OpenManageCategories(owner); }
