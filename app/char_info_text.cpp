#include "app/char_info_text.h"

#include "app/char_info_state.h"
#include "engine/dict_engine.h"
#include "engine/entry_fetch.h"
#include "engine/entry_formatter.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/search_results.h"
#include "engine/text_buffer.h"
#include "platform/message.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

namespace {

// The reference entry's classes shown beside the stroke order: the
// character and its main reading.
constexpr uint32_t kHeadlineClasses = 0x3;
// The compounds rows in the second display form.
constexpr uint32_t kSecondFormOptions = kFetchSecondFormFirst | kFetchHiddenReplacesLast | kFetchMapCharVariants;

EntryFetchRequest ReferenceRequest(uint32_t options) {
  EntryFetchRequest request{};
  request.slot = CharInfo.referenceSlot;
  request.entry = static_cast<uint32_t>(CharInfo.referenceEntry);
  request.options = options;
  request.syllableFormat = GetCharsetModeCode(AppEngine());
  return request;
}

// Fetches into a growable buffer and sets the text (empty when the fetch
// fails or there is no reference entry).
void ShowFetched(HWND field, const EntryFetchRequest* request) {
  if (!field) return;
  DictEngine* engine = AppEngine();
  TextBuffer tb{};
  TextBufInit(&tb);
  const int result = engine && request && tb.data ? FetchDictEntryText(engine, request, &tb) : 1;
  TextBufFinish(&tb);
  const void* text =
      tb.handle && (result == 0 || result == kFetchSecondaryMissing) ? LockMemHandle(tb.handle) : nullptr;
  SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
  if (text) UnlockMemHandle(tb.handle);
  FreeMemHandle(tb.handle);
}

}  // namespace

void ShowReferenceField(HWND field, uint32_t fieldIndex) {
  EntryFetchRequest request = ReferenceRequest(kFetchOneField);
  request.fieldIndex = fieldIndex;
  ShowFetched(field, HasReferenceEntry() ? &request : nullptr);
}

void ShowReferenceDetails(HWND field, uint32_t level) {
  EntryFetchRequest request = ReferenceRequest(kFetchFieldNames | kFetchLevelLimit);
  request.levelLimit = level;
  ShowFetched(field, HasReferenceEntry() ? &request : nullptr);
}

void ShowReferenceHeadline(HWND field) {
  EntryFetchRequest request = ReferenceRequest(kFetchClassMask);
  request.classMask = kHeadlineClasses;
  ShowFetched(field, HasReferenceEntry() ? &request : nullptr);
}

void FormatCompoundRow(const SearchResultList* list, uint32_t row, WCHAR* text, uint16_t capacity) {
  if (!text || capacity == 0) return;
  text[0] = 0;
  DictEngine* engine = AppEngine();
  SearchResultItem item{};
  if (!engine || GetResultListItem(engine, list, row, &item) != 0) return;
  EntryFetchRequest request{};
  request.slot = item.first & kResultSlotMask;
  request.entry = item.entry;
  request.options = kFetchOneLine;
  if (AppPref(kPrefDisplayMode)) request.options |= kSecondFormOptions;
  request.syllableFormat = GetCharsetModeCode(engine);
  TextBuffer tb{};
  tb.data = text;
  tb.capacity = capacity;
  TextBufInit(&tb);
  FetchDictEntryText(engine, &request, &tb);
  TextBufFinish(&tb);
}

bool ReadCompoundRow(const SearchResultList* list, uint32_t row, uint16_t* slot, uint32_t* entry) {
  DictEngine* engine = AppEngine();
  SearchResultItem item{};
  if (!engine || GetResultListItem(engine, list, row, &item) != 0) return false;
  // The headword alone tells whether the entry can be read.
  WCHAR headword[64];
  EntryFetchRequest request{};
  request.slot = item.first & kResultSlotMask;
  request.entry = item.entry;
  request.options = kFetchOneLine | kFetchClassMask;
  request.classMask = 0x1;
  TextBuffer tb{};
  tb.data = headword;
  tb.capacity = 64;
  TextBufInit(&tb);
  const int result = FetchDictEntryText(engine, &request, &tb);
  TextBufFinish(&tb);
  if (result != 0 && result != kFetchSecondaryMissing) return false;
  *slot = static_cast<uint16_t>(request.slot);
  *entry = item.entry;
  return true;
}
