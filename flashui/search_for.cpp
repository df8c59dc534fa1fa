#include "flashui/search_for.h"

#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "engine/engine_time.h"
#include "engine/preferences.h"
#include "flash/card_search.h"
#include "flashui/card_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/query_rows.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint16_t kRowTextSize = 14;
constexpr int kRowCount = 3;

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  const int image = AppPref(kPrefLatinIcons) ? kToolImageInputSheet : kToolImageInputSheetHan;
  for (const CriteriaRowControls& row : SearchForRows) {
    SetUpCardField(dialog, row.text, kRowTextSize, true, true);
    SetCardToolImage(dialog, row.input, image);
  }
  ManageCards.dialogCopy = ManageCards.query;
  FlashQueryRecord& q = ManageCards.dialogCopy;
  LoadCriteriaRows(dialog, &q, 0, SearchForRows, kRowCount);
  FillComboFromOptionTable(dialog, kSearchSortKey, q.sortKey, ConditionKindTable, kConditionKindRows, kOfferSortKey);
  FillComboFromOptionTable(dialog, kSearchSortDirection, q.sortDescending, SortDirectionTable, 2, 0);
  FillComboFromOptionTable(dialog, kSearchDisplayFirst, q.displayCount >= 1 ? q.displayFirst : 0, ConditionKindTable,
                           kConditionKindRows, kOfferDisplay);
  FillComboFromOptionTable(dialog, kSearchDisplaySecond, q.displayCount >= 2 ? q.displaySecond : 0,
                           ConditionKindTable, kConditionKindRows, kOfferDisplay);
}

// A kind, operator or connector of a row changed.
void RowChanged(HWND dialog, int id) {
  FlashQueryRecord& q = ManageCards.dialogCopy;
  for (int i = 0; i < kRowCount; ++i) {
    const CriteriaRowControls& row = SearchForRows[i];
    if (id != row.kind && id != row.op && id != row.connector) continue;
    const int32_t oldKind = i < q.count ? q.conditions[i].kind : 0;
    SaveCriteriaRows(dialog, &q, 0, SearchForRows, kRowCount);
    FlashQueryCondition& c = q.conditions[i];
    if (id == row.kind)
      c.value = ValueForKindChange(oldKind, c.kind, c.value, static_cast<int32_t>(GetUtcSeconds()));
    LoadCriteriaRows(dialog, &q, 0, SearchForRows, kRowCount);
    return;
  }
}

void OpenInputFor(HWND dialog, int id) {
  for (const CriteriaRowControls& row : SearchForRows) {
    if (id != row.input) continue;
    OpenInputSheet(dialog, GetDlgItem(dialog, row.text));
    return;
  }
}

}  // namespace

void CommitSearchForDialog(HWND dialog) {
  FlashQueryRecord& q = ManageCards.dialogCopy;
  SaveCriteriaRows(dialog, &q, 0, SearchForRows, kRowCount);
  CommitDisplayFields(&q, SelectedItemData(dialog, kSearchDisplayFirst), SelectedItemData(dialog, kSearchDisplaySecond));
  ManageCards.query = q;
}

INT_PTR SearchForDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == CBN_CLOSEUP) {
        if (id == kSearchSortKey) ManageCards.dialogCopy.sortKey = SelectedItemData(dialog, id);
        else if (id == kSearchSortDirection)
          ManageCards.dialogCopy.sortDescending = SelectedItemData(dialog, id);
        else
          RowChanged(dialog, id);
      } else if (id == IDOK) {
        CommitSearchForDialog(dialog);
        HWND owner = GetWindow(dialog, GW_OWNER);
        if (owner) SendMessageW(owner, RunCardSearchMessage, 0, 0);
        EndDialog(dialog, 1);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == kTapholdTapCode) OpenInputFor(dialog, static_cast<int>(header->idFrom));
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OpenSearchFor(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kSearchForDialogId), owner, SearchForDlgProc, 0);
}
