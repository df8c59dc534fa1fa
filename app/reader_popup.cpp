#include "app/reader_popup.h"

#include <algorithm>

#include "app/field_gestures.h"
#include "app/reader_window_actions.h"
#include "app/reader_window_state.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_scale.h"

namespace {

// At 96 dpi.
constexpr int kMargin = 2;
constexpr int kButtonSide = 24;
constexpr int kDoneWidth = 50;

void Place(HWND dialog, int id, int x, int y, int w, int h) {
  if (HWND item = GetDlgItem(dialog, id))
    SetWindowPos(item, nullptr, x, y, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Over the lower half of the reader window, above its bottom bar: the word
// between its two pairs of buttons on top, the definition, and the button
// row below.
void LayoutPopup(HWND dialog) {
  RECT owner{}, bar{};
  GetWindowRect(ReaderState.window, &owner);
  const int bottom = GetWindowRect(ReaderChild(kReaderPercentLabel), &bar) ? bar.top : owner.bottom;
  const int height = (bottom - owner.top) / 2;
  SetWindowPos(dialog, nullptr, owner.left, bottom - height, owner.right - owner.left, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(dialog, &client);
  const int w = client.right, h = client.bottom;
  const int m = ScaleByDpi(kMargin), b = ScaleByDpi(kButtonSide);
  Place(dialog, kPopupPreviousChar, m, m, b, b);
  Place(dialog, kPopupNextChar, 2 * m + b, m, b, b);
  Place(dialog, kPopupWordField, 3 * m + 2 * b, m, w - 6 * m - 4 * b, b);
  Place(dialog, kPopupShrink, w - 2 * m - 2 * b, m, b, b);
  Place(dialog, kPopupExtend, w - m - b, m, b, b);
  Place(dialog, kPopupDefinitionField, m, 2 * m + b, w - 2 * m, h - 4 * m - 2 * b);
  const int y = h - m - b;
  int x = m;
  for (int id : {kPopupDictButton, kPopupPlayButton, kPopupCardButton, kPopupPreviousResult, kPopupNextResult}) {
    Place(dialog, id, x, y, b, b);
    x += b + m;
  }
  Place(dialog, kPopupDone, w - m - ScaleByDpi(kDoneWidth), y, ScaleByDpi(kDoneWidth), b);
}

void OnInit(HWND dialog) {
  ReaderState.popup = dialog;
  ReaderState.popupOpen = 1;
  // The template's fields take the reader's font, and the word one line.
  const ReaderSettings* request = ReaderRequest();
  for (int id : {kPopupWordField, kPopupDefinitionField}) {
    FieldCreateParams p{};
    p.fontSlot = request->fontSlot;
    p.fontSize = request->definitionFontSize;
    p.singleLine = id == kPopupWordField ? 1 : 0;
    SendDlgItemMessageW(dialog, id, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&p));
  }
  SetReaderButtonImages(dialog);
  LayoutPopup(dialog);
  // The keys come to the popup itself, not to one of its controls.
  SetFocus(dialog);
}

void OnNotify(HWND dialog, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  switch (header->code) {
    case kTapholdTapCode:
      RunReaderButton(id);
      break;
    case kTapholdHoldCode:
      ShowReaderHoldMenu(dialog, header->hwndFrom, id);
      break;
    case kFieldPen: {
      const auto* field = reinterpret_cast<const FieldNotify*>(header);
      if (id == kPopupDefinitionField) {
        HandleTextTapHold(field);
      } else if (id == kPopupWordField && ReaderDoc() && !(field->payload.pen.flags & kFieldPenHeld)) {
        ReaderTapLookup(ReaderDoc(), static_cast<int32_t>(field->payload.pen.start),
                        static_cast<int32_t>(field->payload.pen.end), 1);
      }
      break;
    }
    default:
      break;
  }
}

bool OnKey(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      CloseReaderPopup();
      return true;
    case VK_LEFT:
      RunReaderCommand(kReaderPreviousChar, -1);
      return true;
    case VK_RIGHT:
      RunReaderCommand(kReaderNextChar, -1);
      return true;
    case VK_UP:
    case VK_DOWN:
      SendMessageW(PopupChild(kPopupDefinitionField), key == VK_UP ? kFieldPageUp : kFieldPageDown, 0, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace

INT_PTR ReaderPopupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return FALSE;
    case WM_NOTIFY:
      OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case WM_KEYDOWN:
      return OnKey(wParam) ? TRUE : FALSE;
    case WM_GETDLGCODE:
      // The popup holds the focus and reads its keys itself (OnKey).
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTALLKEYS);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
        case kPopupDone:
          CloseReaderPopup();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      CloseReaderPopup();
      return TRUE;
    case WM_DESTROY:
      if (ReaderState.popup == dialog) {
        ReaderState.popup = nullptr;
        ReaderState.popupOpen = 0;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

HWND OpenReaderPopup() {
  if (ReaderState.popup) return ReaderState.popup;
  if (!ReaderState.window) return nullptr;
  HWND popup = CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(kReaderPopupDialog), ReaderState.window,
                                  ReaderPopupDlgProc, 0);
  if (popup) ShowWindow(popup, SW_SHOW);
  return popup;
}

void CloseReaderPopup() {
  HWND popup = ReaderState.popup;
  if (!popup) return;
  ReaderState.popup = nullptr;
  ReaderState.popupOpen = 0;
  DestroyWindow(popup);
  // The keys go back to the reader window.
  if (ReaderState.window) SetFocus(ReaderState.window);
}
