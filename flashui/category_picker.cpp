#include "flashui/category_picker.h"

#include "flash/categories.h"
#include "flashui/category_tree.h"
#include "flashui/store_failure.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/treeview.h"
#include "platform/window.h"
#include "resources/category_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr int kTree = 3251, kAllOn = 3252, kAllOff = 3253;
constexpr char16_t kCaption[] = u"Categories";

// The request of the opener while the picker runs.
PickerRequest* Request = nullptr;
// The picker's own copy of the tree rows, taken before it opens, and its
// last size.
CategoryTreeRow* Rows = nullptr;
int32_t RowCount = 0;
RECT LastRect{};
// The input set, taken from the opener while the picker runs: handed back
// unchanged when the picker ends unanswered (the program's close), freed
// when Done or a close of the picker's own gives the checks instead.
PickerSet Taken = {};

void FreeSet(PickerSet& set) {
  if (set.ids) LocalFree(set.ids);
  if (set.text) LocalFree(set.text);
  set = PickerSet{};
}

// The whole set from `from` to `to` (freed first), `from` left empty.
void MoveSet(PickerSet& to, PickerSet& from) {
  FreeSet(to);
  to = from;
  from = PickerSet{};
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  PickerSet& set = Request->set;
  if (Request->usesText) MarkCategoriesFromIdText(Rows, RowCount, set.text, false);
  else
    MarkCategoriesFromIds(Rows, RowCount, set.ids, set.idCount, false);
  MoveSet(Taken, set);
  HWND tree = GetDlgItem(dialog, kTree);
  FillCategoryTree(tree, Rows, RowCount, true, !Request->showPseudo);
  RevealCheckedCategories(tree, Rows, RowCount, Request->independentChecks);
  GetClientRect(dialog, &LastRect);
  LayoutCategoryTreePage(dialog, kCategoryTreePicker);
}

// Done, or the picker's own close (there is no cancel): the checks become
// the result.
void Answer(HWND dialog, INT_PTR result) {
  if (Rows) {
    ReadTreeChecks(GetDlgItem(dialog, kTree), Rows, RowCount);
    PickerSet& set = Request->set;
    FreeSet(set);
    FreeSet(Taken);
    if (Request->usesText) set.text = JoinMarkedCategoryIds(nullptr, Rows, RowCount);
    else
      set.ids = CollectMarkedCategoryIds(Rows, RowCount, &set.idCount);
    LocalFree(Rows);
    Rows = nullptr;
    RowCount = 0;
  }
  EndDialog(dialog, result);
}

// Ended unanswered, the opener gets its own set back: no check of a
// picker nobody answered reaches it.
void End() {
  if (Taken.ids || Taken.text) MoveSet(Request->set, Taken);
}

}  // namespace

INT_PTR CategoryPickerDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) Answer(dialog, 1);
      else if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kAllOn || LOWORD(wParam) == kAllOff))
        SetAllTreeChecks(GetDlgItem(dialog, kTree), Rows, RowCount, LOWORD(wParam) == kAllOn);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == kTree && !Request->independentChecks) PostCategoryCheckToggle(dialog, header);
      return FALSE;
    }
    case kToggleCategoryMessage:
      ToggleCategoryCheck(GetDlgItem(dialog, kTree), Rows, RowCount, reinterpret_cast<HTREEITEM>(lParam));
      return TRUE;
    case WM_SIZE: {
      RECT r{};
      GetClientRect(dialog, &r);
      if (r.right != LastRect.right || r.bottom != LastRect.bottom) {
        LastRect = r;
        LayoutCategoryTreePage(dialog, kCategoryTreePicker);
      }
      return TRUE;
    }
    case WM_CLOSE: Answer(dialog, 16); return TRUE;
    case WM_DESTROY: End(); return FALSE;
    default: return FALSE;
  }
}

INT_PTR OpenCategoryPicker(HWND owner, PickerRequest* request) {
  if (!request || !AppStore() || !ReadBeforeScreen(owner, kCaption, kCategoriesUnreadText)) return 0;
  // The rows before the dialog: a picker without them would show no
  // categories and hand back none.
  RowCount = 0;
  Rows = GetCategoryTreeRows(AppStore(), &RowCount, 1);
  if (!Rows) {
    SayStoreFailure(owner, kCategoriesUnreadText, kCaption, MB_OK | MB_ICONERROR | MB_TOPMOST);
    return 0;
  }
  Request = request;
  const INT_PTR result =
      DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kCategoryPickerDialogId), owner, CategoryPickerDlgProc, 0);
  // Not shown (the program's close kept it shut, or it could not be made):
  // the rows go unused and the set stays the opener's.
  if (Rows) LocalFree(Rows);
  Rows = nullptr;
  RowCount = 0;
  Request = nullptr;
  return result;
}

bool PickCategoryIds(HWND owner, int32_t** ids, int32_t* count) {
  PickerRequest request{{*ids, *count, nullptr}, false, false, true};
  const INT_PTR result = OpenCategoryPicker(owner, &request);
  *ids = request.set.ids;
  *count = request.set.idCount;
  return result > 0;
}
