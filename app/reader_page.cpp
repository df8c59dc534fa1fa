#include "app/reader_page.h"

#include "app/reader_window_state.h"
#include "platform/message.h"
#include "platform/window.h"
#include "toolkit/control_field.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint32_t kPageNotice = kReaderUpdateText | kReaderUpdateSelection | kReaderUpdateKeepVisible;

HWND Field() { return ReaderChild(kReaderTextField); }

int32_t FieldValue(UINT msg, WPARAM wParam = 0) {
  return static_cast<int32_t>(SendMessageW(Field(), msg, wParam, 0));
}

// The first char the field shows becomes the reading position; the page
// scrolled, so the field stays where it is unless the window moves.
void TakeFieldPosition() {
  MoveReaderWindow(ReaderDoc(), FieldValue(kFieldTopOffset), 1, 1, 1, nullptr);
}

// Pages toward a selection the page does not show; true when it paged.
bool PageTowardSelection(int32_t start) {
  bool paged = false;
  // Each page moves the first shown char, so these end at either end of
  // the text.
  while (start < FieldValue(kFieldTopOffset) && SendMessageW(Field(), kFieldPage, kFieldPageBack, 0)) paged = true;
  while (start > FieldValue(kFieldLastVisibleUnit) && SendMessageW(Field(), kFieldMoreBelow, 0, 0) &&
         SendMessageW(Field(), kFieldPage, 0, 0))
    paged = true;
  return paged;
}

// At the document's end the page ends with the text: a page that shows the
// last line fills from above, a line at a time while the end stays in
// view. True when the page moved.
bool FillToTextEnd(const ReaderDocument* doc) {
  if (!ReaderWindowHoldsEnd(doc) || SendMessageW(Field(), kFieldMoreBelow, 0, 0)) return false;
  bool moved = false;
  while (SendMessageW(Field(), kFieldPage, kFieldPageBack | kFieldPageLine, 0)) {
    moved = true;
    if (SendMessageW(Field(), kFieldMoreBelow, 0, 0)) {
      SendMessageW(Field(), kFieldPage, kFieldPageLine, 0);
      break;
    }
  }
  return moved;
}

}  // namespace

void ShowReaderPage(uint32_t flags) {
  ReaderDocument* doc = ReaderDoc();
  HWND field = Field();
  if (!doc || !field || !(flags & kPageNotice)) return;
  int32_t position = 0, start = 0, end = 0;
  const WCHAR* text = GetReaderText(doc, &position, &start, &end);
  SendMessageW(field, kFieldSetTextAt, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
  // The moves below report back here; those reports only show the text.
  if (!ReaderState.updating) {
    ReaderState.updating = 1;
    // Only a new selection in the same text pages toward it: the page a
    // move asked for stands, wherever an older selection lies.
    const bool newSelection = (flags & kReaderUpdateSelection) && !(flags & kReaderUpdateText);
    bool moved = newSelection && end > start && PageTowardSelection(start);
    if (flags & kReaderUpdateKeepVisible) {
      moved = SendMessageW(field, kFieldPage, kFieldPageBack | kFieldPageAlign, 0) != 0 || moved;
      moved = FillToTextEnd(doc) || moved;
    }
    if (moved) TakeFieldPosition();
    ReaderState.updating = 0;
    // A move may have refilled the document's window.
    GetReaderText(doc, &position, &start, &end);
  }
  // An empty selection rests at the top of the page: the field would
  // scroll to show a caret that lies before the text it lays out.
  if (end <= start) start = end = FieldValue(kFieldTopOffset);
  SendMessageW(field, kFieldSetSelection, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  RefreshReaderPageButtons();
}

bool ReaderPageScroll(bool upward, bool lineStep) {
  HWND field = Field();
  if (!ReaderDoc() || !field) return false;
  if (!upward && !SendMessageW(field, kFieldMoreBelow, 0, 0)) return false;
  const uint32_t flags = (upward ? kFieldPageBack : 0) | (lineStep ? kFieldPageLine : 0);
  if (!SendMessageW(field, kFieldPage, flags, 0)) return false;
  TakeFieldPosition();
  RefreshReaderPageButtons();
  return true;
}

void RefreshReaderPageButtons() {
  ReaderDocument* doc = ReaderDoc();
  if (!doc || !ReaderState.window) return;
  const ReaderSettings* request = GetReaderRequest(doc);
  if (request->hardwarePageScroll && request->pageScrollOnly) return;
  ShowDlgItem(ReaderState.window, kReaderPageUpButton, CanPageBack(doc) != 0);
  ShowDlgItem(ReaderState.window, kReaderPageDownButton,
              CanPageForward(doc) && SendMessageW(Field(), kFieldMoreBelow, 0, 0));
}

void ReaderNavigationKey(WPARAM key, bool keyUp) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc || !Field()) return;
  int op = 0;
  switch (key) {
    case VK_RETURN:
      op = kReaderKeyEnter;
      break;
    case VK_LEFT:
      op = kReaderKeyLeft;
      break;
    case VK_UP:
      op = kReaderKeyUp;
      break;
    case VK_RIGHT:
      op = kReaderKeyRight;
      break;
    case VK_DOWN:
      op = kReaderKeyDown;
      break;
    default:
      return;
  }
  const bool vertical = op == kReaderKeyUp || op == kReaderKeyDown;
  const bool up = op == kReaderKeyUp;
  if (ReaderKeyTurnsPage(doc, op)) {
    if (!keyUp) ReaderPageScroll(up, false);
    return;
  }
  int32_t cursor = 0;
  if (vertical && !keyUp) {
    cursor = FieldValue(kFieldLineUpDown, up ? 1 : 0);
    if (cursor < 0 && ReaderPageScroll(up, true)) cursor = FieldValue(kFieldLineUpDown, up ? 1 : 0);
    if (cursor < 0) cursor = FieldValue(up ? kFieldTopOffset : kFieldLastVisibleUnit);
  }
  const int32_t visible = FieldValue(kFieldLastVisibleUnit) - FieldValue(kFieldTopOffset);
  ReaderCursorKey(doc, op, keyUp ? 1 : 0, cursor, visible);
}
