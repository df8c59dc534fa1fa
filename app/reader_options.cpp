#include "app/reader_options.h"

#include <algorithm>
#include <cstring>

#include "app/app_registry.h"
#include "app/reader_window_state.h"
#include "engine/mem_handle.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "toolkit/app_context.h"
#include "toolkit/pane_windows.h"

namespace {

// Offsets of the record's fields.
enum : uint32_t {
  kOffSource = 0,
  kOffFirstId = 4,
  kOffSecondId = 8,
  kOffPath = 12,
  kOffEncoding = 524,
  kOffDocumentFont = 528,
  kOffDefinitionFont = 530,
  kOffFontSlot = 532,
  kOffHighlight = 536,
  kOffMagnify = 537,
  kOffPopup = 538,
  kOffPageScrollOnly = 540,
  kOffPageScroll = 541,
  kOffPaneHeight = 542,
  kOffSections = 548,
  kOffHasSections = 560,
  kOffSectionLevels = 562,
};

constexpr int32_t kSmallestFont = 10;
constexpr int32_t kLargestFont = 72;

uint16_t Get16(const uint8_t* b, uint32_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t Get32(const uint8_t* b, uint32_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
void Put16(uint8_t* b, uint32_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t FontOr(uint16_t size, uint16_t fallback) {
  return size >= kSmallestFont && size <= kLargestFont ? size : fallback;
}

void Nothing(HWND, int, const uint16_t*) {}
void NothingMoved(HWND, int, uint16_t, uint16_t) {}
void NothingShown(HWND, int, bool) {}

}  // namespace

void DefaultReaderSettings(ReaderSettings* s, uint16_t fontSlot) {
  *s = ReaderSettings{};
  s->source = kReaderSourceTextFile;
  s->firstId = kReaderNoDocumentId;
  for (uint32_t i = 0; kReaderDefaultPath[i]; ++i) s->path[i] = kReaderDefaultPath[i];
  s->encoding = kReaderUtf8;
  s->documentFontSize = kReaderDefaultDocumentFont;
  s->definitionFontSize = kReaderDefaultDefinitionFont;
  s->fontSlot = fontSlot;
  s->hardwarePageScroll = 1;
  s->definitionPaneHeight = kReaderDefaultPaneHeight;
}

void DecodeReaderSettings(const uint8_t* b, uint32_t size, uint16_t fontSlot, ReaderSettings* s) {
  DefaultReaderSettings(s, fontSlot);
  if (!b || size != kReaderSettingsBytes) return;
  s->source = Get32(b, kOffSource);
  s->firstId = Get32(b, kOffFirstId);
  s->secondId = Get32(b, kOffSecondId);
  for (uint32_t i = 0; i < kReaderPathUnits; ++i) s->path[i] = Get16(b, kOffPath + 2 * i);
  s->path[kReaderPathUnits - 1] = 0;
  s->encoding = Get32(b, kOffEncoding);
  s->documentFontSize = FontOr(Get16(b, kOffDocumentFont), kReaderDefaultDocumentFont);
  s->definitionFontSize = FontOr(Get16(b, kOffDefinitionFont), kReaderDefaultDefinitionFont);
  s->fontSlot = Get16(b, kOffFontSlot);
  s->showHighlight = b[kOffHighlight];
  s->magnify = b[kOffMagnify];
  s->popupDefinition = b[kOffPopup];
  s->pageScrollOnly = b[kOffPageScrollOnly];
  s->hardwarePageScroll = b[kOffPageScroll];
  s->definitionPaneHeight = Get16(b, kOffPaneHeight);
  for (uint32_t i = 0; i < kReaderSectionLevels; ++i) s->currentSection[i] = Get32(b, kOffSections + 4 * i);
  s->hasSections = Get16(b, kOffHasSections);
  s->sectionLevels = Get16(b, kOffSectionLevels);
}

void EncodeReaderSettings(const ReaderSettings& s, uint8_t b[kReaderSettingsBytes]) {
  std::memset(b, 0, kReaderSettingsBytes);
  Put32(b, kOffSource, s.source);
  Put32(b, kOffFirstId, s.firstId);
  Put32(b, kOffSecondId, s.secondId);
  for (uint32_t i = 0; i < kReaderPathUnits; ++i) Put16(b, kOffPath + 2 * i, s.path[i]);
  Put32(b, kOffEncoding, s.encoding);
  Put16(b, kOffDocumentFont, s.documentFontSize);
  Put16(b, kOffDefinitionFont, s.definitionFontSize);
  Put16(b, kOffFontSlot, s.fontSlot);
  b[kOffHighlight] = s.showHighlight;
  b[kOffMagnify] = s.magnify;
  b[kOffPopup] = s.popupDefinition;
  b[kOffPageScrollOnly] = s.pageScrollOnly;
  b[kOffPageScroll] = s.hardwarePageScroll;
  Put16(b, kOffPaneHeight, s.definitionPaneHeight);
  for (uint32_t i = 0; i < kReaderSectionLevels; ++i) Put32(b, kOffSections + 4 * i, s.currentSection[i]);
  Put16(b, kOffHasSections, s.hasSections);
  Put16(b, kOffSectionLevels, s.sectionLevels);
}

uint16_t ClampReaderPaneHeight(const ReaderSettings& settings, int32_t widthUnits, int32_t heightUnits) {
  // The splitter's range comes from a layout pass that places nothing.
  uint8_t record[kReaderSettingsBytes];
  EncodeReaderSettings(settings, record);
  const uint16_t none[kReaderControlCount] = {};
  const LayoutSink sink{Nothing, NothingMoved, NothingShown, nullptr, nullptr, none};
  LayoutReaderWindow(nullptr, &sink, record, PaneRect{0, 0, widthUnits, heightUnits});
  uint16_t top = 0, bottom = 0;
  GetReaderSplitterLimits(nullptr, &top, &bottom);
  // The pane reaches from the splitter to the window's lower edge.
  const int32_t lowest = heightUnits - bottom, highest = heightUnits - top;
  if (highest < lowest) return settings.definitionPaneHeight;
  return static_cast<uint16_t>(std::clamp<int32_t>(settings.definitionPaneHeight, lowest, highest));
}

void LoadReaderSettings() {
  const uint16_t fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  MemHandle* record = nullptr;
  HKEY key = nullptr;
  if (OpenAppRegistryKey(&key) == ERROR_SUCCESS) {
    record = LoadRegistryRecord(key, kLastReaderSettingsRecord);
    RegCloseKey(key);
  }
  if (record) {
    DecodeReaderSettings(static_cast<const uint8_t*>(LockMemHandle(record)), GetMemHandleSize(record), fontSlot,
                         &ReaderState.settings);
    UnlockMemHandle(record);
    FreeMemHandle(record);
  } else {
    DefaultReaderSettings(&ReaderState.settings, fontSlot);
  }
  const int32_t factor = AppContextPointer && AppContextPointer->dpiFactor ? AppContextPointer->dpiFactor : 3;
  ReaderState.settings.definitionPaneHeight = ClampReaderPaneHeight(
      ReaderState.settings, GetSystemMetrics(SM_CXSCREEN) / factor, GetSystemMetrics(SM_CYSCREEN) / factor);
}

void SaveReaderSettings() {
  uint8_t bytes[kReaderSettingsBytes];
  EncodeReaderSettings(ReaderState.settings, bytes);
  MemHandle* record = NewMemHandleFromCopy(bytes, kReaderSettingsBytes);
  if (!record) return;
  SaveRegistryRecord(kLastReaderSettingsRecord, record);
  FreeMemHandle(record);
}
