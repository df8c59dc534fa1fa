#include "app/reader_start_dialog.h"

#include <iterator>

#include "app/reader_doc_table.h"
#include "app/reader_options.h"
#include "app/reader_source.h"
#include "app/reader_window.h"
#include "app/reader_window_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr const WCHAR kTextFilter[] = u"Text\0*.TXT\0";
constexpr uint32_t kDocumentTitleUnits = 34;  // 33 and a terminator
constexpr int kNumberUnits = 8;

LRESULT Item(HWND dialog, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(dialog, id, msg, wParam, lParam);
}

// A combo of rows {name, value}, the row of `value` selected (else the
// first).
void FillCombo(HWND dialog, int id, const ReaderOption* rows, size_t count, int32_t value) {
  Item(dialog, id, CB_RESETCONTENT);
  LRESULT chosen = 0;
  for (size_t i = 0; i < count; ++i) {
    const LRESULT at = Item(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].name));
    Item(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].value);
    if (rows[i].value == value) chosen = at;
  }
  Item(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(chosen));
}

void FillFontCombo(HWND dialog, int id, int32_t size) {
  Item(dialog, id, CB_RESETCONTENT);
  LRESULT chosen = -1;
  for (int32_t value : kReaderFontSizes) {
    WCHAR text[kNumberUnits] = {};
    int n = 0;
    for (int32_t v = value, d = 1; d <= v; d *= 10) ++n;
    for (int32_t v = value, i = n - 1; i >= 0; --i, v /= 10) text[i] = static_cast<WCHAR>(u'0' + v % 10);
    const LRESULT at = Item(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    Item(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
    if (value == size) chosen = at;
  }
  Item(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(chosen < 0 ? 0 : chosen));
}

int32_t SelectedValue(HWND dialog, int id, int32_t fallback) {
  const LRESULT at = Item(dialog, id, CB_GETCURSEL);
  return at < 0 ? fallback : static_cast<int32_t>(Item(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at)));
}

void FillDocuments(HWND dialog, const ReaderSettings& s) {
  Item(dialog, kStartDocumentList, LB_RESETCONTENT);
  DictEngine* engine = AppEngine();
  const uint32_t count = engine ? GetDocumentCount(engine) : 0;
  LRESULT chosen = count ? 0 : -1;
  for (uint32_t i = 0; i < count; ++i) {
    WCHAR title[kDocumentTitleUnits] = {};
    GetDocumentTitle(engine, i, title, kDocumentTitleUnits);
    Item(dialog, kStartDocumentList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
    uint32_t first = 0, second = 0;
    if (GetDocumentIds(engine, i, &first, &second) == 0 && first == s.firstId && second == s.secondId)
      chosen = static_cast<LRESULT>(i);
  }
  if (chosen >= 0) Item(dialog, kStartDocumentList, LB_SETCURSEL, static_cast<WPARAM>(chosen));
}

void Fill(HWND dialog) {
  const ReaderSettings& s = ReaderState.settings;
  FillCombo(dialog, kStartSourceCombo, kReaderSourceOptions, std::size(kReaderSourceOptions),
            static_cast<int32_t>(s.source));
  const bool database = s.source == kReaderSourceDatabase;
  const bool file = s.source == kReaderSourceTextFile;
  FillDocuments(dialog, s);
  ShowDlgItem(dialog, kStartDocumentList, database);
  SetDlgItemTextW(dialog, kStartFileName, ReaderFileName(s.path));
  FillCombo(dialog, kStartEncodingCombo, kReaderEncodingOptions, std::size(kReaderEncodingOptions),
            static_cast<int32_t>(s.encoding));
  for (int id : {kStartChooseFile, kStartFileName, kStartEncodingLabel, kStartEncodingCombo})
    ShowDlgItem(dialog, id, file);
  CheckDlgButton(dialog, kStartHighlight, s.showHighlight ? BST_CHECKED : 0);
  CheckDlgButton(dialog, kStartMagnify, s.magnify ? BST_CHECKED : 0);
  CheckDlgButton(dialog, kStartPopup, s.popupDefinition ? BST_CHECKED : 0);
  CheckDlgButton(dialog, kStartPageScroll, s.hardwarePageScroll ? BST_CHECKED : 0);
  CheckDlgButton(dialog, kStartPageScrollOnly, s.pageScrollOnly ? BST_CHECKED : 0);
  ShowDlgItem(dialog, kStartHighlight, !s.popupDefinition);
  ShowDlgItem(dialog, kStartMagnify, !s.popupDefinition);
  FillFontCombo(dialog, kStartDocFontCombo, s.documentFontSize);
  FillFontCombo(dialog, kStartDefnFontCombo, s.definitionFontSize);
}

void ReadControls(HWND dialog) {
  ReaderSettings& s = ReaderState.settings;
  if (s.source == kReaderSourceDatabase) {
    const LRESULT at = Item(dialog, kStartDocumentList, LB_GETCURSEL);
    uint32_t first = kReaderNoDocumentId, second = 0;
    if (at < 0 || GetDocumentIds(AppEngine(), static_cast<uint32_t>(at), &first, &second) != 0) {
      first = kReaderNoDocumentId;
      second = 0;
    }
    s.firstId = first;
    s.secondId = second;
  }
  if (s.source == kReaderSourceTextFile)
    s.encoding = static_cast<uint32_t>(SelectedValue(dialog, kStartEncodingCombo, kReaderUtf8));
  else
    s.encoding = kReaderUtf16Le;
  s.showHighlight = IsDlgButtonChecked(dialog, kStartHighlight) == BST_CHECKED;
  s.magnify = IsDlgButtonChecked(dialog, kStartMagnify) == BST_CHECKED;
  s.popupDefinition = IsDlgButtonChecked(dialog, kStartPopup) == BST_CHECKED;
  s.hardwarePageScroll = IsDlgButtonChecked(dialog, kStartPageScroll) == BST_CHECKED;
  s.pageScrollOnly = IsDlgButtonChecked(dialog, kStartPageScrollOnly) == BST_CHECKED;
  s.documentFontSize = static_cast<uint16_t>(SelectedValue(dialog, kStartDocFontCombo, s.documentFontSize));
  s.definitionFontSize = static_cast<uint16_t>(SelectedValue(dialog, kStartDefnFontCombo, s.definitionFontSize));
}

void OnSourceChosen(HWND dialog) {
  ReadControls(dialog);
  ReaderState.settings.source = static_cast<uint32_t>(
      SelectedValue(dialog, kStartSourceCombo, static_cast<int32_t>(ReaderState.settings.source)));
  Fill(dialog);
}

void OnChooseFile(HWND dialog) {
  WCHAR path[kReaderPathUnits] = {};
  const ReaderSettings& s = ReaderState.settings;
  for (uint32_t i = 0; i + 1 < kReaderPathUnits && s.path[i]; ++i) path[i] = s.path[i];
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = kTextFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kReaderPathUnits;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return;
  ReadControls(dialog);
  ReaderSettings& out = ReaderState.settings;
  for (uint32_t i = 0; i < kReaderPathUnits; ++i) out.path[i] = path[i];
  out.path[kReaderPathUnits - 1] = 0;
  Fill(dialog);
}

void OnStart(HWND dialog) {
  // One reader at a time: its state is the file's.
  if (BringReaderForward()) return;
  ReadControls(dialog);
  if (OpenReaderSource(dialog, &ReaderState.settings) != 0) return;
  ShowReaderWindow(dialog);
}

}  // namespace

INT_PTR ReaderStartDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      ReaderState.startDialog = dialog;
      InitFullScreenDialog(dialog);
      LoadReaderSettings();
      Fill(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kStartSourceCombo:
          if (HIWORD(wParam) == CBN_CLOSEUP) OnSourceChosen(dialog);
          return TRUE;
        case kStartPopup:
          if (HIWORD(wParam) == BN_CLICKED) {
            ReadControls(dialog);
            Fill(dialog);
          }
          return TRUE;
        case kStartChooseFile:
          OnChooseFile(dialog);
          return TRUE;
        case kStartStart:
          OnStart(dialog);
          return TRUE;
        case kStartCancel:
        case IDOK:
        case IDCANCEL:
          ReadControls(dialog);
          EndDialog(dialog, LOWORD(wParam) == kStartCancel ? IDCANCEL : IDOK);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      SaveReaderSettings();
      if (ReaderState.startDialog == dialog) ReaderState.startDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void OpenReaderStartDialog(HWND parent) {
  if (BringReaderForward()) return;
  if (ReaderState.startDialog) {
    SetForegroundWindow(ReaderState.startDialog);
    return;
  }
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kReaderStartDialog), parent, ReaderStartDlgProc, 0);
}
