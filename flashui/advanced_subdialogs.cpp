/*
 * Runs the two dialogs opened from the Advanced Settings pages: one to choose and order
 * dictionaries, and one for the scoring parameters. The Dicts dialog sets two check boxes from the
 * force-dictionaries mode and builds an edit of the stored dictionary order in DictsEdit. The move
 * buttons change that edit, and both list boxes are refilled from it after each move. Saving
 * writes the mode and the chosen order as pairs of numbers, then frees the edit. The Parameters
 * dialog loads and saves its controls through ParametersBindings. Both dialogs end through
 * FullScreenDone, and WM_DESTROY frees any edit still open, so an end that did not save discards
 * it.
 */
#include "flashui/advanced_subdialogs.h"

#include <cstdint>

#include "engine/dict_order.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flashui/advanced_bindings.h"
#include "flashui/setting_binders.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "resources/advanced_settings_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {


// The order being edited while Dicts is open.
DictSelection* DictsEdit = nullptr;

// Operations of MoveDictSelectionItem.
enum : int { kMoveUp = 0, kMoveDown = 1, kMoveToChosen = 2, kMoveToOthers = 3 };
// IDs of the chosen and other list boxes. FillDictsLists passes others 0 for the first and 1 for
// the second, matching the edit's two lists.
constexpr int kChosenList = 3592, kOthersList = 3593;

// The stored order as the selection's pairs; null for none.
DictIdPair* StoredOrder(uint32_t* count) {
  *count = 0;
  ProfileSettingValue v{0, nullptr};
  // No store, a failed read or no text all return null with count 0.
  if (!AppStore() || GetProfileSetting(AppStore(), kProForcedictsorder, &v) != 0 || !v.text) return nullptr;
  uint32_t groups = 0;
  // Parsed in groups of two. The loop reads values[2*i] and values[2*i+1] for each of the groups
  // counted.
  int32_t* values = ParseIntList(v.text, 2, 0, &groups);
  // The setting's text is released once parsed, whatever the parse gives.
  LocalFree(const_cast<WCHAR*>(v.text));
  if (!values) return nullptr;
  // Room for at least one pair is allocated, so an empty list still returns a block. If the
  // allocation fails, the loop is skipped and null returns with count 0.
  auto* pairs = static_cast<DictIdPair*>(LocalAlloc(LPTR, (groups ? groups : 1) * sizeof(DictIdPair)));
  for (uint32_t i = 0; pairs && i < groups; ++i)
    pairs[i] = {static_cast<uint32_t>(values[2 * i]), static_cast<uint32_t>(values[2 * i + 1])};
  LocalFree(values);
  if (pairs) *count = groups;
  return pairs;
}

void FillDictsList(HWND dialog, int listId, int others) {
  HWND list = GetDlgItem(dialog, listId);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // With no edit open, both lists are emptied and left empty.
  const int32_t count = !DictsEdit ? 0 : others ? DictsEdit->otherCount : DictsEdit->chosenCount;
  // Every item gets a row, so that rows and the edit's indexes agree.
  for (int32_t i = 0; i < count; ++i) {
    WCHAR name[kDictsNameUnits] = {};
    // A name that fails to load shows as an empty row instead of being skipped. The last unit is
    // always set to 0, so the text is terminated.
    if (GetDictSelectionName(DictsEdit, others, i, name, kDictsNameUnits) != 0) name[0] = 0;
    name[kDictsNameUnits - 1] = 0;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

void FillDictsLists(HWND dialog) {
  FillDictsList(dialog, kChosenList, 0);
  FillDictsList(dialog, kOthersList, 1);
}

void LoadDictsDialog(HWND dialog) {
  const int32_t mode = ProfileSettingNumber(kProForcedicts);
  SendDlgItemMessageW(dialog, 3598, BM_SETCHECK, CustomDefnsChecked(mode) ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessageW(dialog, 3599, BM_SETCHECK, FallbackChecked(mode) ? BST_CHECKED : BST_UNCHECKED, 0);
  // A nonzero stored language becomes 4096, the value kCardLanguageTable stores for its first row.
  // Otherwise it is 0.
  const uint32_t language = ProfileSettingNumber(kProLanguage) != 0 ? 4096 : 0;
  uint32_t count = 0;
  DictIdPair* pairs = StoredOrder(&count);
  DictsEdit = NewDictSelection(AppEngine(), language, pairs, count);
  if (pairs) LocalFree(pairs);
  FillDictsLists(dialog);
}

// Moves the selected item of the list the operation takes from; both
// lists refilled, that list selects where the edit says.
void MoveSelectedDict(HWND dialog, int op) {
  // Moving to chosen takes from the others list. Up, down and moving to others all work on the
  // chosen list.
  const int listId = op == kMoveToChosen ? kOthersList : kChosenList;
  const LRESULT at = SendDlgItemMessageW(dialog, listId, LB_GETCURSEL, 0, 0);
  // LB_ERR (-1) means nothing is selected, so there is nothing to move.
  if (at < 0 || !DictsEdit) return;
  int32_t index = static_cast<int32_t>(at);
  MoveDictSelectionItem(DictsEdit, op, &index);
  FillDictsLists(dialog);
  // Refilling clears the selection, so it is set again at the index the edit returned. A negative
  // index leaves the list unselected.
  if (index >= 0) SendDlgItemMessageW(dialog, listId, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void SaveDictsDialog(HWND dialog) {
  // The mode is written even when no edit is open.
  SetProfileSettingNumber(kProForcedicts,
                          ForceDictsMode(IsDlgItemChecked(dialog, 3598), IsDlgItemChecked(dialog, 3599)));
  if (!DictsEdit) return;
  int32_t count = 0;
  // Freeing the edit returns the chosen pairs. DictsEdit is nulled at once, so EndDictsDialog at
  // WM_DESTROY finds nothing left to free.
  DictIdPair* chosen = FreeDictSelection(DictsEdit, &count);
  DictsEdit = nullptr;
  auto* values = static_cast<int32_t*>(LocalAlloc(LPTR, (count > 0 ? count : 1) * 2 * sizeof(int32_t)));
  for (int32_t i = 0; values && chosen && i < count; ++i) {
    values[2 * i] = static_cast<int32_t>(chosen[i].creator);
    values[2 * i + 1] = static_cast<int32_t>(chosen[i].dictId);
  }
  // An empty choice stores an empty string. A nonempty one is stored only if allocating and
  // formatting succeeded; otherwise the previous stored order stays.
  WCHAR* text = values && count > 0 ? FormatIntList(values, static_cast<uint32_t>(count), 2, 0) : nullptr;
  const ProfileSettingValue v{0, text ? text : u""};
  if (AppStore() && (text || count == 0)) SetProfileSetting(AppStore(), kProForcedictsorder, &v);
  if (text) LocalFree(text);
  if (values) LocalFree(values);
  if (chosen) LocalFree(chosen);
}

// What both dialogs do alike; true when the message was handled. Done, or
// a close of the dialog's own (there is no cancel), saves what it shows;
// ended unanswered (the program's close) it saves nothing.
bool FullScreenDone(HWND dialog, UINT msg, WPARAM wParam, void (*save)(HWND)) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    save(dialog);
    EndDialog(dialog, 1);
    return true;
  }
  // Close and cancel also save, but end with 16 instead of OK's 1.
  if (msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
    save(dialog);
    EndDialog(dialog, 16);
    return true;
  }
  return false;
}

// Ended unanswered (the program's close): the order edited goes unsaved.
void EndDictsDialog() {
  if (!DictsEdit) return;
  int32_t count = 0;
  if (DictIdPair* dropped = FreeDictSelection(DictsEdit, &count)) LocalFree(dropped);
  DictsEdit = nullptr;
}

void SaveParametersDialog(HWND dialog) {
  const AdvancedPageBindings b = ParametersBindings();
  // A mask of ~0u counts every group as shown, so every parameter control is saved.
  SaveBoundControls(dialog, b.rows, b.count, ~0u);
}

}  // namespace

INT_PTR ChooseDictsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  // Runs first, so OK, cancel and close never reach the switch below.
  if (FullScreenDone(dialog, msg, wParam, SaveDictsDialog)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      LoadDictsDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      // Notifications other than clicks, such as list selection changes, are consumed without
      // action.
      if (HIWORD(wParam) != BN_CLICKED) return TRUE;
      switch (LOWORD(wParam)) {
        case 3594:
          MoveSelectedDict(dialog, kMoveToChosen);
          break;
        case 3595:
          MoveSelectedDict(dialog, kMoveToOthers);
          break;
        case 3596:
          MoveSelectedDict(dialog, kMoveUp);
          break;
        case 3597:
          MoveSelectedDict(dialog, kMoveDown);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_DESTROY:
      EndDictsDialog();
      // FALSE leaves the rest of the destroy handling to the dialog manager.
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ScoreParametersDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (FullScreenDone(dialog, msg, wParam, SaveParametersDialog)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG: {
      InitFullScreenDialog(dialog);
      const AdvancedPageBindings b = ParametersBindings();
      LoadBoundControls(dialog, b.rows, b.count);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Each dialog leaves its settings in the cache; the sheet that opened it
// writes them when it closes.
INT_PTR OpenChooseDicts(HWND owner) {
  // Returns 1 after OK and 16 after a close or cancel, the values FullScreenDone passes to
  // EndDialog.
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kChooseDictsDialogId), owner, ChooseDictsDlgProc, 0);
}

INT_PTR OpenScoreParameters(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kScoreParametersDialogId), owner, ScoreParametersDlgProc, 0);
}
