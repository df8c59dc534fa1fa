#include "app/reader_window_notify.h"

#include "app/field_gestures.h"
#include "app/reader_layout.h"
#include "app/reader_page.h"
#include "app/reader_popup.h"
#include "app/reader_window_actions.h"
#include "app/reader_window_state.h"
#include "app/store_held.h"
#include "app/text_gesture.h"
#include "engine/entry_fetch.h"
#include "engine/mem_handle.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_resizer.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_notice.h"

namespace {

constexpr uint32_t kDefinitionFirstBytes = 128;
constexpr uint32_t kPageFlags = kReaderUpdateText | kReaderUpdateSelection | kReaderUpdateKeepVisible;

// The word and definition fields: the popup's while it is open.
HWND WordField() { return ReaderState.popup ? PopupChild(kPopupWordField) : ReaderChild(kReaderWordField); }
HWND DefinitionField() {
  return ReaderState.popup ? PopupChild(kPopupDefinitionField) : ReaderChild(kReaderDefinitionField);
}

void OnWord(ReaderDocument* doc) {
  HWND field = WordField();
  if (!field) return;
  uint32_t start = 0, end = 0;
  const WCHAR* word = GetReaderWord(doc, &start, &end);
  SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(word));
  SendMessageW(field, kFieldSetSelection, start, end);
}

void OnDefinition(ReaderDocument* doc) {
  // The popup shows it when it opens; the window's own field is not used
  // while the popup option is on.
  if (GetReaderRequest(doc)->popupDefinition && !ReaderState.popup) return;
  HWND field = DefinitionField();
  if (!field) return;
  if (!ReaderState.definition) {
    ReaderState.definition = NewMemHandle(kDefinitionFirstBytes);
    if (!ReaderState.definition) return;
  } else if (ReaderState.definitionLocked) {
    UnlockMemHandle(ReaderState.definition);
    ReaderState.definitionLocked = nullptr;
  }
  const int code = FormatReaderDefinition(doc, ReaderState.definition);
  const bool empty = code == 1 || (code >= kFetchNoTextFirst && code <= kFetchNoTextLast);
  ReaderState.definitionLocked = static_cast<const WCHAR*>(LockMemHandle(ReaderState.definition));
  static const WCHAR kNothing[1] = {0};
  const WCHAR* text = empty || !ReaderState.definitionLocked ? kNothing : ReaderState.definitionLocked;
  SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}

void OnCardResult(const ReaderUpdate* update) {
  HWND owner = ReaderState.popup ? ReaderState.popup : ReaderState.window;
  if (update->cardCode == kCardResultNoWord) {
    MessageBoxW(owner, u"Sorry, no word is selected - tap a word in the text first, then add it as a flashcard.",
                u"No Word Selected", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND);
    return;
  }
  const int answer = ReportCardResult(owner, update->cardCode, update->category);
  if (update->cardCode == kCardResultAsk && (answer == 1 || answer == 2))
    RunReaderCommand(answer == 1 ? kReaderAddCardAlways : kReaderAddCardReuse, update->category);
}

// A tap on the text or the word: the char under the pen (one back on the
// right half of the char before it), or the range the pen dragged.
void OnTextTap(const FieldNotify* n, bool wordField) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  const auto& pen = n->payload.pen;
  int32_t p = static_cast<int32_t>(pen.start), e = static_cast<int32_t>(pen.end);
  if (e <= p) {
    p = static_cast<int32_t>(GestureCharPosition(pen.start, pen.flags));
    e = p;
  }
  ReaderTapLookup(doc, p, e, wordField ? 1 : 0);
}

void OnPaneMoved(HWND window, const ControlNotify* n) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  const int32_t factor = AppContextPointer && AppContextPointer->dpiFactor ? AppContextPointer->dpiFactor : 3;
  RECT client{};
  GetClientRect(window, &client);
  const int32_t height = (client.bottom - client.top - static_cast<int32_t>(n->payload.resizer.position)) / factor;
  const uint16_t pane = static_cast<uint16_t>(height > 0 ? height : 0);
  SetReaderDefinitionHeight(doc, pane);
  ReaderState.settings.definitionPaneHeight = pane;
  LayoutReaderChildren(window);
}

bool IsSectionField(int id) {
  return id >= kReaderSectionField && id < kReaderSectionField + static_cast<int>(kReaderSectionLevels);
}

}  // namespace

void OnReaderUpdate(ReaderDocument* doc, const ReaderUpdate* update) {
  if (!doc || !update || doc != ReaderDoc()) return;
  const uint32_t flags = update->flags;
  if (flags & kReaderUpdateSections) RefreshReaderSections();
  if ((flags & kReaderUpdatePopup) && GetReaderRequest(doc)->popupDefinition && !ReaderState.popup)
    OpenReaderPopup();
  if (flags & kReaderUpdateWord) OnWord(doc);
  if (flags & kPageFlags) ShowReaderPage(flags);
  if (flags & kReaderUpdateDefinition) OnDefinition(doc);
  if (flags & kReaderUpdatePercentage) RefreshReaderPercent();
  if (flags & kReaderUpdateResultButtons) RefreshReaderResultButtons();
  if (flags & kReaderUpdateCardResult) OnCardResult(update);
}

LRESULT HandleReaderNotify(HWND window, const NMHDR* header) {
  if (!header) return 1;
  const int id = static_cast<int>(header->idFrom);
  const auto* field = reinterpret_cast<const FieldNotify*>(header);
  const auto* control = reinterpret_cast<const ControlNotify*>(header);
  switch (header->code) {
    case kFieldPen:
      if (id == kReaderTextField || id == kReaderWordField) OnTextTap(field, id == kReaderWordField);
      else if (id == kReaderDefinitionField)
        HandleTextTapHold(field);
      else if (IsSectionField(id))
        ToggleSectionList(id - kReaderSectionField);
      break;
    case kFieldButton:
      if (IsSectionField(id)) ToggleSectionList(id - kReaderSectionField);
      break;
    case kTapholdTapCode:
      if (id == kReaderPageUpButton || id == kReaderPageDownButton) ReaderPageScroll(id == kReaderPageUpButton, false);
      else
        RunReaderButton(id);
      break;
    case kTapholdHoldCode:
      ShowReaderHoldMenu(window, header->hwndFrom, id);
      break;
    case kResizerMovedCode:
      if (id == kReaderPaneSplitter) OnPaneMoved(window, control);
      break;
    case kListChooseCode:
    case kListActivateCode:
      if (id == kReaderSectionList) ChooseSection(control->payload.index);
      break;
    default:
      break;
  }
  return 1;
}
