#include "app/reader_layout.h"

#include <algorithm>

#include "app/reader_options.h"
#include "app/reader_page.h"
#include "app/reader_window_actions.h"
#include "app/reader_window_state.h"
#include "app/tool_buttons.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_resizer.h"
#include "toolkit/control_taphold.h"
#include "toolkit/pane_windows.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

namespace {

constexpr uint16_t kSectionFontSize = 14;
constexpr int kSectionListHeight = 112;  // at 96 dpi
constexpr int kPercentChars = 12;
constexpr int kSectionNameChars = 64;

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<intptr_t>(id)); }

int32_t Factor() {
  return AppContextPointer && AppContextPointer->dpiFactor ? AppContextPointer->dpiFactor : 3;
}

HWND Child(HWND parent, const WCHAR* className, int id, DWORD style, void* params) {
  return CreateWindowExW(0, className, u"", WS_CHILD | style, 0, 0, 0, 0, parent, IdOf(id), AppInstance, params);
}

// `fixed`: no scroll bar of its own (the page is turned by the reader).
HWND Field(HWND parent, int id, uint16_t size, bool singleLine, DWORD style, bool fixed = false) {
  FieldCreateParams p{};
  p.fontSlot = ReaderRequest()->fontSlot;
  p.fontSize = size;
  p.singleLine = singleLine ? 1 : 0;
  p.fixed = fixed ? 1 : 0;
  return Child(parent, kFieldClassName, id, style, &p);
}

HWND Button(HWND parent, int id, int image) {
  TapholdButtonInfo info{};
  info.imageList = ToolButtonImages;
  info.imageIndex = image;
  return Child(parent, kTapholdClassName, id, 0, &info);
}

// The pass hides every child first: what it does not show stays hidden.
void HideAll(HWND window, bool) { HideChildWindows(window); }

void RunPass(HWND window, const PaneRect& client) {
  uint8_t record[kReaderSettingsBytes];
  EncodeReaderSettings(*ReaderRequest(), record);
  ReaderState.sink = LayoutSink{PlaceDlgItemScaled, MoveDlgItemScaled, SetDlgItemShown, HideAll, window,
                                kReaderWindowControls};
  LayoutReaderWindow(AppEngine(), &ReaderState.sink, record, client);
}

uint16_t DefinitionSize(const ReaderSettings* request) { return request->definitionFontSize; }

void SetFonts(HWND window, const ReaderSettings* request) {
  const uint16_t slot = request->fontSlot;
  SendDlgItemMessageW(window, kReaderTextField, kFieldSetFont, slot, request->documentFontSize);
  const uint16_t word = static_cast<uint16_t>(DefinitionSize(request) * (request->magnify ? 2 : 1));
  SendDlgItemMessageW(window, kReaderWordField, kFieldSetFont, slot, word);
  SendDlgItemMessageW(window, kReaderDefinitionField, kFieldSetFont, slot, DefinitionSize(request));
  for (int level = 0; level < static_cast<int>(kReaderSectionLevels); ++level)
    SendDlgItemMessageW(window, kReaderSectionField + level, kFieldSetFont, slot, kSectionFontSize);
}

void SetText(HWND control, const WCHAR* text) {
  if (control) SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

void CreateReaderChildren(HWND window) {
  const ReaderSettings* request = ReaderRequest();
  for (int level = 0; level < static_cast<int>(kReaderSectionLevels); ++level)
    Field(window, kReaderSectionField + level, kSectionFontSize, true, WS_BORDER);
  Field(window, kReaderTextField, request->documentFontSize, false, 0, true);
  Button(window, kReaderPageUpButton, kToolImageUp);
  Button(window, kReaderPageDownButton, kToolImageDown);
  Child(window, kResizerClassName, kReaderPaneSplitter, 0, nullptr);
  Child(window, u"STATIC", kReaderTitleLabel, SS_LEFTNOWORDWRAP | SS_NOPREFIX, nullptr);
  Child(window, u"STATIC", kReaderPercentLabel, SS_RIGHT | SS_NOTIFY, nullptr);
  for (int id : {kReaderDictButton, kReaderPlayButton, kReaderCardButton, kReaderBookmarkButton, kReaderCloseButton,
                 kReaderPreviousCharButton, kReaderNextCharButton, kReaderShrinkButton, kReaderExtendButton,
                 kReaderPreviousResultButton, kReaderNextResultButton})
    Button(window, id, -1);
  Field(window, kReaderWordField, DefinitionSize(request), true, WS_BORDER);
  Field(window, kReaderDefinitionField, DefinitionSize(request), false, WS_VSCROLL | WS_BORDER);
  SetReaderButtonImages(window);
}

void LayoutReaderChildren(HWND window) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc || !window) return;
  CloseSectionList();
  RECT client{};
  GetClientRect(window, &client);
  const int32_t factor = Factor();
  const PaneRect units{0, 0, (client.right - client.left) / factor, (client.bottom - client.top) / factor};
  // A stored pane height the window has no room for is brought inside the
  // splitter's range before the controls are placed.
  const uint16_t pane = ClampReaderPaneHeight(*ReaderRequest(), units.width, units.height);
  if (pane != ReaderRequest()->definitionPaneHeight) {
    SetReaderDefinitionHeight(doc, pane);
    ReaderState.settings.definitionPaneHeight = pane;
  }
  RunPass(window, units);
  uint16_t top = 0, bottom = 0;
  GetReaderSplitterLimits(AppEngine(), &top, &bottom);
  SendDlgItemMessageW(window, kReaderPaneSplitter, kResizerSetLimits, static_cast<WPARAM>(top * factor),
                      static_cast<LPARAM>(bottom * factor));

  const ReaderSettings* request = ReaderRequest();
  SetFonts(window, request);
  RECT text{};
  GetClientRect(GetDlgItem(window, kReaderTextField), &text);
  SetReaderTextWidth(doc, static_cast<uint32_t>(std::max<LONG>(0, text.right - text.left)));
  SetText(GetDlgItem(window, kReaderTitleLabel), doc->title);
  RefreshReaderPercent();
  RefreshReaderSections();
  RefreshReaderResultButtons();
  RefreshReaderPageButtons();
  InvalidateRect(window, nullptr, TRUE);
}

void RefreshReaderPercent() {
  ReaderDocument* doc = ReaderDoc();
  HWND label = ReaderChild(kReaderPercentLabel);
  if (!doc || !label) return;
  WCHAR percent[kPercentChars] = {};
  FormatReaderPercent(doc, percent);
  SetText(label, percent);
}

void RefreshReaderSections() {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  const ReaderSettings* request = GetReaderRequest(doc);
  for (uint32_t level = 0; level < kReaderSectionLevels; ++level) {
    HWND field = ReaderChild(kReaderSectionField + static_cast<int>(level));
    if (!field) continue;
    WCHAR name[kSectionNameChars] = {};
    if (request->hasSections && level < request->sectionLevels)
      GetReaderSectionName(doc, level, GetReaderCurrentSection(doc, level), name, kSectionNameChars);
    SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(name));
  }
}

void RefreshReaderResultButtons() {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  RefreshReaderDictButtons();
  const bool previous = HasPreviousResult(doc) != 0, next = HasNextResult(doc) != 0;
  if (ReaderState.window) {
    ShowDlgItem(ReaderState.window, kReaderPreviousResultButton, previous);
    ShowDlgItem(ReaderState.window, kReaderNextResultButton, next);
  }
  if (ReaderState.popup) {
    ShowDlgItem(ReaderState.popup, kPopupPreviousResult, previous);
    ShowDlgItem(ReaderState.popup, kPopupNextResult, next);
  }
}

void ToggleSectionList(int level) {
  const bool same = ReaderState.openSectionLevel == level;
  CloseSectionList();
  ReaderDocument* doc = ReaderDoc();
  HWND window = ReaderState.window;
  HWND field = ReaderChild(kReaderSectionField + level);
  if (same || !doc || !field) return;
  RECT rect{};
  GetWindowRect(field, &rect);
  POINT corner{rect.left, rect.bottom};
  ScreenToClient(window, &corner);
  ListCreateParams list{};
  list.itemCount = GetReaderSectionCount(doc, static_cast<uint32_t>(level));
  list.fontSlot = GetReaderRequest(doc)->fontSlot;
  list.fontSize = kSectionFontSize;
  list.border = 1;
  HWND open = CreateWindowExW(0, kListClassName, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, corner.x,
                              corner.y, rect.right - rect.left, ScaleByDpi(kSectionListHeight), window,
                              IdOf(kReaderSectionList), AppInstance, &list);
  if (!open) return;
  // A new child starts below its siblings: the list drops over them.
  SetWindowPos(open, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const uint32_t current = GetReaderCurrentSection(doc, static_cast<uint32_t>(level));
  SendMessageW(open, kListSetInfo, 2, static_cast<LPARAM>(current));
  SendMessageW(open, kListShowSelection, 0, 0);
  ReaderState.openSectionLevel = level;
}

void CloseSectionList() {
  if (HWND open = ReaderChild(kReaderSectionList)) DestroyWindow(open);
  ReaderState.openSectionLevel = -1;
}

void ChooseSection(uint32_t row) {
  const int level = ReaderState.openSectionLevel;
  CloseSectionList();
  ReaderDocument* doc = ReaderDoc();
  if (doc && level >= 0) GoToSection(doc, static_cast<uint32_t>(level), row);
}

void SectionRowText(const ListItemTextRequest* request) {
  ReaderDocument* doc = ReaderDoc();
  if (!request || !request->text || !request->capacity) return;
  request->text[0] = 0;
  if (!doc || ReaderState.openSectionLevel < 0) return;
  GetReaderSectionName(doc, static_cast<uint32_t>(ReaderState.openSectionLevel), request->index, request->text,
                       request->capacity);
}
