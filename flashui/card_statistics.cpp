#include "flashui/card_statistics.h"

#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/text_buffer.h"
#include "flash/card_info.h"
#include "flash/categories.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_fillers.h"
#include "flashui/store_failure.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint16_t kReportTextSize = 14;
// The category combo with "All" first.
constexpr int32_t kStatisticsChoices = 2;
constexpr char16_t kTitle[] = u"Statistics";

// The dialog's own state while it is open.
struct StatisticsState {
  // The report's read was refused: the pane says so in place, and a tap
  // on it reads again.
  bool unread = false;
};
StatisticsState Statistics;

void SayUnread(HWND dialog) {
  SayStoreFailure(dialog, kStatisticsUnreadText, kTitle, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// The report of the category. A read the store refused (another program's
// lock, a damaged file) shows no report but says so in place, and is for
// the caller to say: false then.
bool ShowReport(HWND dialog, int32_t category) {
  TextBuffer tb{};
  TextBufInit(&tb);
  const int failed = FormatCategoryStatistics(AppStore(), category, &tb);
  // Finishing terminates the text and unlocks the block.
  TextBufFinish(&tb);
  const bool refused = failed && StoreFileRefused();
  const void* locked = tb.handle && tb.length && !refused ? LockMemHandle(tb.handle) : nullptr;
  const WCHAR* text = static_cast<const WCHAR*>(locked);
  if (!text && failed && !refused)
    text = u"Cannot fetch statistics for this category. (this is most likely caused by it having too many cards or "
           u"subcategories for Sorvi to manage within its memory constraints)";
  if (refused) text = kPaneUnreadText;
  Statistics.unread = refused;
  SendDlgItemMessageW(dialog, kStatisticsReport, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
  InvalidateRect(GetDlgItem(dialog, kStatisticsReport), nullptr, TRUE);
  if (locked) UnlockMemHandle(tb.handle);
  if (tb.handle) FreeMemHandle(tb.handle);
  return !refused;
}

int32_t ChosenCategory(HWND dialog) {
  const auto index = SendDlgItemMessageW(dialog, kStatisticsCategory, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return -1;
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, kStatisticsCategory, CB_GETITEMDATA, index, 0));
}

void ReadAgain(HWND dialog) {
  if (!ShowReport(dialog, ChosenCategory(dialog))) SayUnread(dialog);
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  Statistics = StatisticsState{};
  int32_t category = AppPref(kPrefStatisticsCategory);
  // A category deleted since is forgotten.
  if (category <= 0 || !CategoryExists(AppStore(), category)) {
    category = -1;
    SetCardPref(kPrefStatisticsCategory, -1);
  }
  FillCategoryCombo(GetDlgItem(dialog, kStatisticsCategory), kStatisticsChoices, -1, category);
  SetUpCardField(dialog, kStatisticsReport, kReportTextSize, false, false);
  if (!ShowReport(dialog, category)) PostMessageW(dialog, SayFirstReadFailedMessage, 0, 0);
}

}  // namespace

INT_PTR CategoryStatisticsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kStatisticsCategory && HIWORD(wParam) == CBN_CLOSEUP) {
        const auto index = SendDlgItemMessageW(dialog, kStatisticsCategory, CB_GETCURSEL, 0, 0);
        if (index == CB_ERR) return TRUE;
        const auto category =
            static_cast<int32_t>(SendDlgItemMessageW(dialog, kStatisticsCategory, CB_GETITEMDATA, index, 0));
        if (!ShowReport(dialog, category)) SayUnread(dialog);
        SetCardPref(kPrefStatisticsCategory, category);
      } else if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
      }
      return TRUE;
    case WM_NOTIFY: {
      // A tap on the report that says it was not read reads it again.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == kStatisticsReport && header->code == kFieldPen && Statistics.unread &&
          !(reinterpret_cast<const FieldNotify*>(header)->payload.pen.flags & kFieldPenHeld))
        ReadAgain(dialog);
      return TRUE;
    }
    case SayFirstReadFailedMessage: SayUnread(dialog); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OpenCategoryStatistics(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kCardStatisticsDialogId), owner, CategoryStatisticsDlgProc, 0);
}
