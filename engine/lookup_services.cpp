/*
 * Serves a dictionary viewer's lookups. It builds search requests from the preferences, picks a
 * homograph or a starred result out of a result list, and walks the per-language dictionary order
 * lists to count, pick or cycle dictionaries. It formats entry text into memory handles and
 * collects audio clips from an entry's characters and syllables. It also keeps a compounds
 * dictionary whose creator and id live in the preferences, which is found again or replaced on
 * each call, and fills card-edit records. The functions share no state beyond the engine and its
 * preferences.
 */
#include "engine/lookup_services.h"

#include <cstring>

#include "engine/audio_index.h"
#include "engine/builtin_tables.h"
#include "engine/chinese_units.h"
#include "engine/dict_engine.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/entry_fetch.h"
#include "engine/entry_formatter.h"
#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/search.h"
#include "engine/search_results.h"
#include "engine/string_utils.h"
#include "engine/text_buffer.h"
#include "engine/text_compare.h"

namespace {

// The fetch of the homograph and marked-result checks: the pronunciation
// fields, raw, without styles.
constexpr uint32_t kPronFetchOptions = kFetchRawSyllables | kFetchSecondFormFirst | kFetchClassMask;
// Capacity in WCHARs of each pronunciation buffer used by FetchPronText and the two result
// pickers.
constexpr uint32_t kPickFetchUnits = 40;
// PickHomographResult looks only at the first 64 results, however long the list is.
constexpr uint32_t kHomographScanLimit = 64;
// Capacity in WCHARs of each headword and syllable buffer in CollectEntryAudioClips.
constexpr uint32_t kAudioTextUnits = 40;

// Unit that PickHomographResult expects right after a result's homograph digits when it asks for
// the capitalised form.
constexpr WCHAR kCapitalMark = 0xE9F1;
constexpr WCHAR kEllipsis = 0x2026;

// The card commands and the duplicate modes they give.
constexpr uint32_t kCardCommandAddAnyway = 21;
// Command 21 maps to mode 3 and command 22 maps to mode 1; any other command takes its mode from
// kPrefCardMode.
constexpr uint32_t kCardCommandUseExisting = 22;
constexpr uint32_t kCardModeAddAnyway = 3;
constexpr uint32_t kCardModeUseExisting = 1;
constexpr uint32_t kCardModeAsk = 4;
// Category argument that keeps the card without a category instead of falling back to the default
// category.
constexpr int32_t kCardNoneCategory = -3;

bool IsFieldMark(WCHAR u) { return u >= kMarkField && u <= kMarkFieldLast; }
// Fetch return codes in this range mean the entry gave no text.
bool IsNoText(int rc) { return rc >= kFetchNoTextFirst && rc <= kFetchNoTextLast; }
bool IsOpenParen(WCHAR u) { return u == u'(' || u == 0xFF08; }
bool IsCloseParen(WCHAR u) { return u == u')' || u == 0xFF09; }

// Value of a superscript digit, or -1.
int SuperscriptValue(WCHAR c) {
  // Units from 0x2070 to 0x2079 map by their offset, and the three Latin-1 superscripts map to 1,
  // 2 and 3; any other unit, including the terminator, ends a digit run.
  if (c >= 0x2070 && c <= 0x2079) return c - 0x2070;
  if (c == 0x00B9) return 1;
  if (c == 0x00B2) return 2;
  if (c == 0x00B3) return 3;
  return -1;
}

// The table mark a dictionary of the cycle must carry for a language.
bool HasLanguageMark(const DictOrderRecord* r, uint32_t language) {
  // Chinese needs has1120 and English needs has1130, so a record never qualifies for any other
  // language.
  if (language == kLanguageChinese) return r->has1120 != 0;
  if (language == kLanguageEnglish) return r->has1130 != 0;
  return false;
}

// Index of the first non-null order list for the language, or -1 when no list has it.
int ListOfLanguage(DictEngine* engine, uint32_t language) {
  for (uint32_t l = 0; l < engine->orderListCount; ++l)
    if (engine->orderLists[l] && engine->orderLists[l]->language == language) return static_cast<int>(l);
  return -1;
}

// The pronunciation text of a result's entry in a 40-unit buffer; false
// when the fetch found no text.
bool FetchPronText(DictEngine* engine, uint16_t slot, uint32_t entry, WCHAR* out) {
  // The buffer has no handle, so the text goes straight into out, up to 40 units.
  TextBuffer tb{out, kPickFetchUnits, nullptr, 0};
  EntryFetchRequest request{};
  request.slot = slot;
  request.entry = entry;
  request.options = kPronFetchOptions;
  // All styles are suppressed and only class 0x2 is fetched, which is the class FetchEntryPart
  // also uses for pronunciation.
  request.suppressStyles = 0xFFFFFFFFu;
  request.classMask = 0x2;
  // out starts empty, so a failed fetch leaves no stale units behind.
  out[0] = 0;
  return !IsNoText(FetchDictEntryText(engine, &request, &tb));
}

// Appends a built-in message (without its terminator).
int AppendMessage(TextBuffer* tb, uint32_t n) {
  // Returns 1 when the message does not exist, and otherwise the append's code; the message handle
  // is unlocked and freed either way.
  MemHandle* m = GetMessageText(static_cast<int>(n));
  if (!m) return 1;
  const auto* text = static_cast<const WCHAR*>(LockMemHandle(m));
  int rc = TextBufAppendWide(tb, text, 0);
  UnlockMemHandle(m);
  FreeTableHandle(m);
  return rc;
}

// Syllable units lie below the tone units 0xE9F3 to 0xE9F7, so the two tests in the syllable scan
// never both match one unit.
bool IsSyllableUnit(WCHAR u) { return u >= 0xE000 && u <= 0xE9EF; }

// Stores the creator and id rather than the slot, so GetCompoundsDict finds the dictionary again
// through FindDictSlot.
void SetCompoundsDict(DictEngine* engine, uint16_t slot) {
  SetPref(engine, kPrefCompoundsCreator, static_cast<int32_t>(GetDictCreator(engine, slot)));
  SetPref(engine, kPrefCompoundsDictId, GetDictId(engine, slot));
}

}  // namespace

// ---- search ----

void BuildLookupSearchRequest(DictEngine* engine, const WCHAR* text, uint32_t language, uint16_t slot,
                              uint32_t options, SearchRequest* request) {
  // Zeroing first leaves every field this function does not set at 0.
  std::memset(request, 0, sizeof *request);
  const bool exact = options & kLookupExact;
  const bool reader = options & kLookupReaderList;
  const bool anyStart = options & kLookupAnyLanguageStart;
  request->query = text;
  // An exact lookup that may start in any language searches in the language of the dictionary in
  // slot, not in the caller's language.
  request->language =
      static_cast<uint16_t>(anyStart && exact ? GetDictLanguage(engine, slot) : language);
  request->currentSlot = slot;
  request->anyLanguageStart = anyStart ? 1 : 0;
  const int32_t sort = GetPref(engine, kPrefSortMode);
  // Only sort modes 1 and 2 pass through; any other value, such as 5, becomes 0.
  request->sortMode = (sort == 1 || sort == 2) ? static_cast<uint32_t>(sort) : 0;
  request->wholeSyllables = static_cast<uint8_t>(GetPref(engine, kPrefWholeSyllables));
  request->keepPartial = 1;
  request->wholeKey = 1;
  const int32_t exactLength = GetPref(engine, kPrefExactLength);
  request->exactLength = exactLength != 0 ? 1 : 0;
  // kPrefExactLength 0 turns both flags off and 1 sets only exactLength; any other value, such as
  // 2, sets both exactLength and strictExact.
  request->strictExact = (exactLength != 0 && exactLength != 1) ? 1 : 0;
  request->partialIsExact = static_cast<uint8_t>(GetPref(engine, kPrefPartialIsExact));
  // Searches only the current dictionary when asked to, or when a plain search (neither exact nor
  // reader) meets a scope preference of 2.
  request->currentOnly =
      ((options & kLookupCurrentOnly) || (!exact && !reader && GetPref(engine, kPrefSearchScope) == 2)) ? 1 : 0;
  // The reader option selects exactly one of the two lists.
  request->searchListOnly = reader ? 0 : 1;
  request->readerListOnly = reader ? 1 : 0;
  // Exact reader lookups and repeats fix the kind mode; every other lookup takes it from the low
  // byte of kPrefKindMode, where 1 and 2 give the two both-kinds modes and any other value gives
  // by-language.
  if (exact && reader) {
    request->kindMode = anyStart ? kKindModeByLanguage : kKindModeEnglishFirst;
  } else if (options & kLookupRepeat) {
    request->kindMode = kKindModeByLanguage;
  } else {
    switch (GetPref(engine, kPrefKindMode) & 0xFF) {
      case 1:
        request->kindMode = kKindModeBoth;
        break;
      case 2:
        request->kindMode = kKindModeBothNoPinyinTest;
        break;
      default:
        request->kindMode = kKindModeByLanguage;
        break;
    }
  }
  request->allLanguagesFirst = (options & kLookupAllLanguagesFirst) ? 1 : 0;
}

SearchResultList* RunLookupSearch(DictEngine* engine, const WCHAR* text, uint32_t language, uint16_t slot,
                                  uint32_t options) {
  // A null engine gives no list and builds no request.
  if (!engine) return nullptr;
  SearchRequest request;
  BuildLookupSearchRequest(engine, text, language, slot, options, &request);
  return Search(engine, &request);
}

// Returns the count of leading superscript digits and puts their decimal value in number, cut to
// 16 bits. For "²³A" it returns 2 and sets number 23 and capitalised 1; null text gives 0 for all
// three.
uint32_t ReadHomographMark(const WCHAR* text, uint16_t* number, uint8_t* capitalised) {
  uint32_t n = 0, value = 0;
  if (text) {
    for (int v; (v = SuperscriptValue(text[n])) >= 0; ++n) value = value * 10 + static_cast<uint32_t>(v);
  }
  if (number) *number = static_cast<uint16_t>(value);
  if (capitalised) *capitalised = (text && text[n] >= u'A' && text[n] <= u'Z') ? 1 : 0;
  return n;
}

// A number of 0 matches any homograph number, but the capital form must always agree. The result
// is 0 for a match at the first item, for no match and for a failed item read alike, so the first
// result is the fallback.
uint32_t PickHomographResult(DictEngine* engine, const SearchResultList* list, uint16_t number, uint8_t capitalised) {
  const uint32_t count = GetResultListCount(list);
  const uint32_t limit = count < kHomographScanLimit ? count : kHomographScanLimit;
  for (uint32_t i = 0; i < limit; ++i) {
    SearchResultItem item;
    if (GetResultListItem(engine, list, i, &item) != 0) return 0;
    WCHAR text[kPickFetchUnits];
    if (!FetchPronText(engine, static_cast<uint16_t>(item.first & kResultSlotMask), item.entry, text)) continue;
    uint16_t found = 0;
    const uint32_t digits = ReadHomographMark(text, &found, nullptr);
    // The capital test here uses kCapitalMark, which is why ReadHomographMark's A to Z test is not
    // requested.
    const bool capital = text[digits] == kCapitalMark;
    if ((number == 0 || found == number) && capital == (capitalised != 0)) return i;
  }
  return 0;
}

// Only the leading run of results from the built-in dictionary with kMarkedResultDictId is
// examined; the first result from any other dictionary ends the scan. Among results whose word
// length equals bestMatch, it returns the first whose pronunciation text ends in '*', or 0 when
// none does.
uint32_t PickMarkedResult(DictEngine* engine, const SearchResultList* list) {
  const uint32_t count = GetResultListCount(list);
  const int32_t wholeSyllables = GetPref(engine, kPrefWholeSyllables);
  const bool byRank = GetPref(engine, kPrefSortMode) == 2;
  WCHAR first[kPickFetchUnits] = {};
  bool haveFirst = false;
  for (uint32_t i = 0; i < count; ++i) {
    SearchResultItem item;
    if (GetResultListItem(engine, list, i, &item) != 0) break;
    const auto slot = static_cast<uint16_t>(item.first & kResultSlotMask);
    if (GetDictKind(engine, slot) != kDictKindBuiltIn ||
        static_cast<uint32_t>(GetDictId(engine, slot)) != kMarkedResultDictId)
      break;
    const uint32_t length = GetEntryWordLength(engine, slot, item.entry);
    // With rank sorting, a longer word means no later result has the best length, so the scan
    // stops; otherwise that result is skipped.
    if (length != list->bestMatch) {
      if (byRank && length > list->bestMatch) break;
      continue;
    }
    WCHAR text[kPickFetchUnits];
    if (!FetchPronText(engine, slot, item.entry, text)) continue;
    // Without whole-syllable matching, every candidate must share the first candidate's
    // pronunciation, and the first one that differs ends the scan.
    if (wholeSyllables == 0) {
      if (!haveFirst) {
        WideStrCopyN(first, text, kPickFetchUnits);
        haveFirst = true;
      } else if (!EntryTextsMatch(first, text)) {
        break;
      }
    }
    const uint32_t n = WideStrLen(text);
    if (n > 0 && text[n - 1] == u'*') return i;
  }
  return 0;
}

// ---- dictionary cycle ----

DictOrderSaved* FindDictOrderPosition(DictEngine* engine, uint16_t slot) {
  // Returns null for a null engine or a slot with no order record.
  if (!engine) return nullptr;
  DictOrderRecord* r = FindDictOrderRecord(engine, slot);
  return r ? &r->saved : nullptr;
}

// With pick 0 it returns how many records qualify; with pick set it returns the slot of the
// qualifying record with 0-based index n, or kNoDictSlot. A record qualifies only when it has a
// slot and the menu option, and, outside a list taken whole, the table mark of the language.
uint32_t CountCycleDictionaries(DictEngine* engine, uint32_t language, int fullText, int allLists, int pick,
                                uint32_t n) {
  // The empty answer is kNoDictSlot when picking and 0 when counting.
  const uint32_t none = pick ? kNoDictSlot : 0;
  if (!engine || engine->orderListCount == 0) return none;
  const int own = ListOfLanguage(engine, language);
  uint32_t seen = 0;
  auto visit = [&](const DictOrderList* list, bool everyItem, uint32_t* slot) {
    for (uint32_t i = 0; list && i < list->count; ++i) {
      const DictOrderRecord* r = &list->items[i];
      if (r->slot == kOrderNoSlot || !(r->saved.options & kDictOptionMenu)) continue;
      if (!everyItem && !HasLanguageMark(r, language)) continue;
      if (pick && seen == n) {
        *slot = r->slot;
        return true;
      }
      ++seen;
    }
    return false;
  };
  uint32_t slot = kNoDictSlot;
  // Plain mode looks only at the language's own list and takes every menu record in it.
  if (!fullText && !allLists) {
    if (own < 0) return none;
    if (visit(engine->orderLists[own], true, &slot)) return slot;
    return pick ? kNoDictSlot : seen;
  }
  // allLists starts at the language's own list and takes it whole, then needs the mark in the
  // rest; fullText alone starts at list 0 and needs the mark everywhere. With 3 lists and own list
  // 1, the order is 1, 2, 0. When the language has no list, allLists takes list 0 whole.
  const uint32_t start = allLists && own >= 0 ? static_cast<uint32_t>(own) : 0;
  for (uint32_t k = 0; k < engine->orderListCount; ++k) {
    const DictOrderList* list = engine->orderLists[(start + k) % engine->orderListCount];
    if (visit(list, allLists && k == 0, &slot)) return slot;
  }
  return pick ? kNoDictSlot : seen;
}

// A non-negative n picks the nth dictionary through CountCycleDictionaries; only the full-text and
// all-lists-too options reach it there. A negative n returns the next qualifying dictionary after
// current, or kNoDictSlot.
uint16_t FindNextDictionary(DictEngine* engine, uint32_t language, uint16_t current, int32_t n, uint32_t options) {
  if (!engine) return kNoDictSlot;
  if (n >= 0)
    return static_cast<uint16_t>(CountCycleDictionaries(engine, language, (options & kCycleFullText) ? 1 : 0,
                                                        (options & kCycleAllListsToo) ? 1 : 0, 1,
                                                        static_cast<uint32_t>(n)));
  const uint32_t listCount = engine->orderListCount;
  if (listCount == 0) return kNoDictSlot;

  // Where the walk starts: just after the current dictionary's item.
  uint32_t startList = 0;
  // The first list that holds current wins; when current is kNoDictSlot or in no list, the walk
  // starts at the first item of the language's own list, or of list 0.
  int32_t currentItem = -1;
  for (uint32_t l = 0; l < listCount && currentItem < 0; ++l) {
    const DictOrderList* list = engine->orderLists[l];
    for (uint32_t i = 0; list && i < list->count; ++i) {
      if (current != kNoDictSlot && list->items[i].slot == current) {
        startList = l;
        currentItem = static_cast<int32_t>(i);
        break;
      }
    }
  }
  if (currentItem < 0) {
    const int own = ListOfLanguage(engine, language);
    startList = own >= 0 ? static_cast<uint32_t>(own) : 0;
  }

  // A record qualifies with a slot other than current and the toolbar option, plus the reader
  // option, not being a character dictionary and the language mark when the matching cycle options
  // ask for them.
  auto qualifies = [&](const DictOrderRecord* r) {
    if (r->slot == kOrderNoSlot || r->slot == current) return false;
    if (!(r->saved.options & kDictOptionToolbar)) return false;
    if ((options & kCycleReaderList) && !(r->saved.options & kDictOptionReader)) return false;
    if ((options & kCycleSkipCharacterDicts) &&
        (GetDictFlags(engine, static_cast<uint16_t>(r->slot)) & kDictFlagCharDict))
      return false;
    if ((options & kCycleFullText) && !HasLanguageMark(r, language)) return false;
    return true;
  };
  // Items [from, to) of a list; the first that qualifies.
  auto walk = [&](uint32_t l, uint32_t from, uint32_t to, uint16_t* slot) {
    const DictOrderList* list = engine->orderLists[l];
    if (!list) return false;
    // Clipping to count lets callers pass UINT32_MAX for the rest of a list.
    if (to > list->count) to = list->count;
    for (uint32_t i = from; i < to; ++i) {
      if (qualifies(&list->items[i])) {
        *slot = static_cast<uint16_t>(list->items[i].slot);
        return true;
      }
    }
    return false;
  };

  const bool every = options & (kCycleFullText | kCycleAllLists | kCycleAllListsToo);
  // The walk wraps: first the items after current, then the items before it.
  const uint32_t after = currentItem >= 0 ? static_cast<uint32_t>(currentItem) + 1 : 0;
  const uint32_t before = currentItem >= 0 ? static_cast<uint32_t>(currentItem) : 0;
  uint16_t slot = kNoDictSlot;
  // Without these options the cycle stays in the start list.
  if (!every) {
    if (walk(startList, after, UINT32_MAX, &slot)) return slot;
    if (walk(startList, 0, before, &slot)) return slot;
    return kNoDictSlot;
  }
  // There are listCount + 1 steps, so the start list is visited twice: from after current at step
  // 0, and up to current at the last step. With 2 lists, start list 1 and current at item 3, the
  // order is list 1 from item 4, all of list 0, then list 1 items 0 to 2. With no current item,
  // both bounds are 0, so the last step is empty.
  for (uint32_t k = 0; k <= listCount; ++k) {
    const uint32_t l = (startList + k) % listCount;
    const uint32_t from = k == 0 ? after : 0;
    const uint32_t to = k == listCount ? before : UINT32_MAX;
    if (walk(l, from, to, &slot)) return slot;
  }
  return kNoDictSlot;
}

// ---- entry text ----

int LoadBuiltinMessage(uint32_t n, MemHandle* handle) {
  // Copies the message, terminator included, into handle, growing the handle only when it is too
  // small; returns 1 for a null handle, a missing message or a failed resize.
  if (!handle) return 1;
  MemHandle* m = GetMessageText(static_cast<int>(n));
  if (!m) return 1;
  const auto* text = static_cast<const WCHAR*>(LockMemHandle(m));
  // For a three-unit message this is (3 + 1) * sizeof(WCHAR) bytes.
  const uint32_t bytes = (WideStrLen(text) + 1) * sizeof(WCHAR);
  int rc = 0;
  if (GetMemHandleSize(handle) < bytes && ResizeMemHandle(handle, bytes) != 0) {
    rc = 1;
  } else {
    std::memcpy(LockMemHandle(handle), text, bytes);
    UnlockMemHandle(handle);
  }
  UnlockMemHandle(m);
  FreeTableHandle(m);
  return rc;
}

void BuildEntryTextRequest(DictEngine* engine, uint16_t slot, uint32_t entry, uint32_t flags,
                           EntryFetchRequest* request) {
  std::memset(request, 0, sizeof *request);
  request->slot = slot;
  request->entry = entry;
  request->syllableFormat = GetCharsetModeCode(engine);
  // Flag 0x2 asks for a single line and rules out enlarging; otherwise a Chinese dictionary is
  // enlarged only when the enlarged size exceeds the normal size, for example 24 against 16.
  // kPrefEnlargeWithOwnSize chooses which preference holds the normal size.
  if (flags & 0x2) {
    request->options |= kFetchOneLine;
  } else if (GetDictLanguage(engine, slot) == kLanguageChinese) {
    const int32_t enlarged = GetPref(engine, kPrefEnlargedSize);
    const int32_t normal = GetPref(engine, GetPref(engine, kPrefEnlargeWithOwnSize) ? kPrefChineseOwnSize
                                                                                      : kPrefChineseSize);
    if (enlarged > normal) {
      request->enlargedSize = static_cast<uint32_t>(enlarged);
      request->options |= kFetchEnlargeChinese;
    }
  }
  if (GetPref(engine, kPrefToneColors)) request->options |= kFetchToneColors;

  // The early return means the second-form options, class 47, the dictionary name and the bracket
  // styles never apply to character dictionaries.
  if (GetDictFlags(engine, slot) & kDictFlagCharDict) {
    // Headword and readings first; the main reading is fetched after them.
    request->options |= kFetchClassMask;
    request->classMask = 0x3;
    return;
  }
  // Second-form mode is on when exactly one of the flags 0x1000000 and 0x8 is set.
  const bool secondMode = ((flags & 0x1000000) != 0) != ((flags & 0x8) != 0);
  if (secondMode) request->options |= kFetchHiddenReplacesLast | kFetchMapCharVariants | kFetchSecondFormFirst;
  if (flags & 0x1) {
    request->classMask = 47;
    request->options |= kFetchDropHomographDigits | kFetchClassMask;
  }
  if (GetPref(engine, kPrefDictNameAfter)) request->options |= kFetchDictNameAfter;
  // Bracket preference values 1 to 4 set the bracket with or without the dash and enlarging; any
  // other value adds nothing.
  switch (GetPref(engine, kPrefOtherFormBracket)) {
    case 1:
      request->options |= kFetchOtherFormBracket | kFetchBracketDashMain;
      break;
    case 2:
      request->options |= kFetchOtherFormBracket;
      break;
    case 3:
      request->options |= kFetchOtherFormBracket | kFetchBracketDashMain | kFetchEnlargeBeforeBracket;
      break;
    case 4:
      request->options |= kFetchOtherFormBracket | kFetchEnlargeBeforeBracket;
      break;
    default:
      break;
  }
}

namespace {

// FormatEntryText; a headSize other than 0 enlarges the entry's short
// Chinese text to it in place of the dictionary's own size.
int FormatEntry(DictEngine* engine, MemHandle* handle, uint16_t slot, uint32_t entry, uint32_t message,
                uint32_t flags, uint32_t headSize) {
  // Every path returns 0, and a null handle does nothing.
  if (!handle) return 0;
  // An entry of all ones is not fetched: the given message loads instead, or the entry-deleted
  // message when message is 0.
  if (entry == 0xFFFFFFFFu) {
    LoadBuiltinMessage(message ? message : kMessageEntryDeleted, handle);
    return 0;
  }
  EntryFetchRequest request;
  BuildEntryTextRequest(engine, slot, entry, flags, &request);
  // headSize has no effect on one-line requests.
  if (headSize != 0 && !(request.options & kFetchOneLine)) {
    request.enlargedSize = headSize;
    request.options |= kFetchEnlargeChinese;
  }
  TextBuffer tb{};
  tb.handle = handle;
  if (!(GetDictFlags(engine, slot) & kDictFlagCharDict)) {
    // A missing entry replaces the text with the entry-deleted message.
    if (FetchDictEntryText(engine, &request, &tb) == kFetchNoEntry) LoadBuiltinMessage(kMessageEntryDeleted, handle);
    return 0;
  }

  // A character dictionary: headword and readings, a space, then the main
  // reading, or the "no definition" message when it has none.
  MemHandle* part = NewMemHandle(64);
  if (!part) return 0;
  TextBuffer head{};
  head.handle = part;
  FetchDictEntryText(engine, &request, &head);
  TextBufInit(&tb);
  const auto* headText = static_cast<const WCHAR*>(LockMemHandle(part));
  TextBufAppendWide(&tb, headText, head.length);
  UnlockMemHandle(part);
  TextBufAppendChar(&tb, u' ');

  // Class 0x8 is the main reading. The dictionary name is added here because BuildEntryTextRequest
  // returned before adding it for character dictionaries.
  request.classMask = 0x8;
  if (GetPref(engine, kPrefDictNameAfter)) request.options |= kFetchDictNameAfter;
  TextBuffer reading{};
  reading.handle = part;
  FetchDictEntryText(engine, &request, &reading);
  // A reading shorter than two units counts as none.
  if (reading.length < 2) {
    AppendMessage(&tb, kMessageNoDefinition);
  } else {
    const auto* readingText = static_cast<const WCHAR*>(LockMemHandle(part));
    TextBufAppendWide(&tb, readingText, reading.length);
    UnlockMemHandle(part);
  }
  FreeMemHandle(part);
  TextBufFinish(&tb);
  return 0;
}

}  // namespace

// A headSize of 0 keeps the dictionary's own sizes.
int FormatEntryText(DictEngine* engine, MemHandle* handle, uint16_t slot, uint32_t entry, uint32_t message,
                    uint32_t flags) {
  return FormatEntry(engine, handle, slot, entry, message, flags, 0);
}

// Passes no message, so an all-ones entry gives the entry-deleted message.
int FormatEntryTextAtHeadSize(DictEngine* engine, MemHandle* handle, uint16_t slot, uint32_t entry, uint32_t flags,
                              uint32_t headSize) {
  return FormatEntry(engine, handle, slot, entry, 0, flags, headSize);
}

// Returns 1 without a usable buffer. A pronunciation request to a non-Chinese dictionary gives an
// empty string and 0; otherwise the fetch's own code comes back.
int FetchEntryPart(DictEngine* engine, uint16_t slot, uint32_t entry, WCHAR* buffer, uint32_t size, int pronunciation,
                   int rawSyllables) {
  if (!buffer || size == 0) return 1;
  buffer[0] = 0;
  if (pronunciation && GetDictLanguage(engine, slot) != kLanguageChinese) return 0;
  EntryFetchRequest request{};
  request.slot = slot;
  request.entry = entry;
  request.options = kFetchOneLine | kFetchClassMask;
  request.suppressStyles = 0xFFFFFFFFu;
  if (pronunciation) {
    request.syllableFormat = 4098;
    request.classMask = 0x2;
    if (rawSyllables) request.options |= kFetchRawSyllables;
  } else {
    request.classMask = 0x1;
    // A nonzero display-mode preference puts the second form first in the headword.
    if (GetPref(engine, kPrefDisplayMode)) request.options |= kFetchHiddenReplacesLast | kFetchSecondFormFirst;
  }
  TextBuffer tb{buffer, size, nullptr, 0};
  return FetchDictEntryText(engine, &request, &tb);
}

// ---- audio ----

int CollectEntryAudioClips(DictEngine* engine, int fileSet, uint16_t slot, uint32_t entry, MemHandle* const* clips,
                           uint32_t* sizes, uint16_t* kind) {
  // A file set without a syllable index group ends here with kAudioNoGroup.
  const uint16_t group = FindSyllableIndexGroup(engine, fileSet);
  if (group == kNoSyllableIndexGroup) return kAudioNoGroup;

  // The headword's characters outside parentheses.
  WCHAR text[kAudioTextUnits];
  WCHAR characters[kAudioTextUnits] = {};
  FetchEntryPart(engine, slot, entry, text, kAudioTextUnits, 0, 0);
  // A leading field mark is skipped and the next one ends the scan. Parenthesised text is dropped,
  // with nesting counted and unmatched closers ignored, so "中(国)文" keeps 中文. The n + 1 test keeps
  // the last unit as a terminator.
  uint32_t p = IsFieldMark(text[0]) ? 1 : 0, n = 0, depth = 0;
  for (; text[p] && !IsFieldMark(text[p]); ++p) {
    const WCHAR u = text[p];
    if (IsOpenParen(u)) {
      ++depth;
    } else if (IsCloseParen(u)) {
      if (depth) --depth;
    } else if (depth == 0 && (IsChineseUnit(u) || u == kEllipsis) && n + 1 < kAudioTextUnits) {
      characters[n++] = u;
    }
  }

  // The syllables, with the tones that the entry sets for them.
  EntryFetchRequest request{};
  request.slot = slot;
  request.entry = entry;
  request.options = kFetchRawSyllables | kFetchClassMask;
  request.classMask = 0x2;
  TextBuffer tb{text, kAudioTextUnits, nullptr, 0};
  // The second fetch reuses text, so it is cleared first.
  text[0] = 0;
  FetchDictEntryText(engine, &request, &tb);
  WCHAR syllables[kAudioTextUnits] = {};
  uint8_t tones[kAudioTextUnits] = {};
  bool marked = false;
  p = IsFieldMark(text[0]) ? 1 : 0;
  n = 0;
  depth = 0;
  for (; text[p] && !IsFieldMark(text[p]); ++p) {
    const WCHAR u = text[p];
    if (IsOpenParen(u)) {
      ++depth;
    } else if (IsCloseParen(u)) {
      if (depth) --depth;
    } else if (depth == 0 && u >= 0xE9F3 && u <= 0xE9F7) {
      if (n < kAudioTextUnits) tones[n] = static_cast<uint8_t>(u - 0xE9F3);
      marked = true;
    } else if (depth == 0 && (IsSyllableUnit(u) || u == kEllipsis) && n + 1 < kAudioTextUnits) {
      syllables[n++] = u;
    }
  }

  // The tone array is passed only when at least one tone unit was seen.
  if (kind) *kind = GetSyllableIndexGroupKind(engine, group);
  return LookupSyllableRecord(engine, group, syllables, characters, marked ? tones : nullptr, clips, sizes,
                              GetPref(engine, kPrefWholeWordAudio));
}

// Preference 1 forces set 0 and preference 2 forces set 1; any other value flips the flag, so 0
// gives 1 and any other value gives 0.
int UseAltAudioFileSet(DictEngine* engine, int flag) {
  switch (GetPref(engine, kPrefAudioFileSet)) {
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return flag == 0 ? 1 : 0;
  }
}

// Preference 3 gives 1 and preference 4 gives 0; any other value keeps defaultValue.
int ApplyAudioFileSetPref(DictEngine* engine, int defaultValue) {
  switch (GetPref(engine, kPrefAudioFileSet)) {
    case 3:
      return 1;
    case 4:
      return 0;
    default:
      return defaultValue;
  }
}

int CollectEntryAudioAlternating(DictEngine* engine, uint8_t* audioSet, uint16_t slot, uint32_t entry,
                                 MemHandle* const* clips, uint32_t* sizes, uint16_t* kind) {
  // The chosen set is written back before the lookup, so with the default preference the next call
  // starts on the other set.
  const int set = UseAltAudioFileSet(engine, audioSet ? *audioSet : 0);
  if (audioSet) *audioSet = static_cast<uint8_t>(set);
  const int rc = CollectEntryAudioClips(engine, set, slot, entry, clips, sizes, kind);
  // Any miss sends the player to the other set: the audio index reports a
  // missing record as 28674, not only as "no group".
  if (rc == kClipFound) return rc;
  // The other set's result is returned, whether it finds a clip or not.
  return CollectEntryAudioClips(engine, set ? 0 : 1, slot, entry, clips, sizes, kind);
}

// ---- buttons ----

int GetDictDisplayInfo(DictEngine* engine, uint16_t slot, LookupButtonInfo* info) {
  // Always returns 0; a null info is left alone.
  if (!info) return 0;
  std::memset(info, 0, sizeof *info);
  info->code = 14;
  info->reserved = -1;
  if (const DictOrderSaved* saved = FindDictOrderPosition(engine, slot)) {
    // A saved order record gives three icon units and the colours; otherwise the dictionary's own
    // icon text and colour are used, with a text colour of all ones.
    for (uint32_t i = 0; i < 3; ++i) info->iconText[i] = saved->iconText[i];
    info->iconText[3] = 0;
    info->iconFillColor = saved->iconFillColor;
    info->iconTextColor = saved->iconTextColor;
  } else {
    GetDictIconText(engine, slot, info->iconText, kDictIconBufferUnits);
    info->iconFillColor = GetDictIconColor(engine, slot);
    info->iconTextColor = 0xFFFFFFFFu;
  }
  return 0;
}

// ---- compounds ----

uint16_t GetCompoundsDict(DictEngine* engine) {
  // The stored dictionary is kept only if it resolves to a valid Chinese slot. Otherwise the first
  // reader-list, non-character dictionary in the Chinese cycle is chosen and stored, or
  // kNoDictSlot is returned with the preferences unchanged.
  if (!engine) return kNoDictSlot;
  const uint16_t slot = FindDictSlot(engine, static_cast<uint32_t>(GetPref(engine, kPrefCompoundsCreator)),
                                     static_cast<uint32_t>(GetPref(engine, kPrefCompoundsDictId)));
  if (slot != kNoDictSlot && slot < GetDictCount(engine) && GetDictLanguage(engine, slot) == kLanguageChinese)
    return slot;
  const uint16_t next =
      FindNextDictionary(engine, kLanguageChinese, kNoDictSlot, -1, kCycleReaderList | kCycleSkipCharacterDicts);
  if (next != kNoDictSlot) SetCompoundsDict(engine, next);
  return next;
}

// Returns 1 only when a different dictionary was stored.
int SwitchCompoundsDict(DictEngine* engine) {
  const uint16_t current = GetCompoundsDict(engine);
  const uint16_t next =
      FindNextDictionary(engine, kLanguageChinese, current, -1, kCycleReaderList | kCycleSkipCharacterDicts);
  if (next == kNoDictSlot || next == current) return 0;
  SetCompoundsDict(engine, next);
  return 1;
}

int GetCompoundsDictInfo(DictEngine* engine, LookupButtonInfo* info) {
  if (!info) return 0;
  const uint16_t slot = GetCompoundsDict(engine);
  // No compounds dictionary zeroes info and returns 0.
  if (slot == kNoDictSlot) {
    std::memset(info, 0, sizeof *info);
    return 0;
  }
  return GetDictDisplayInfo(engine, slot, info);
}

SearchResultList* SearchCompoundsDict(DictEngine* engine, const WCHAR* query, uint32_t flags) {
  const uint16_t slot = GetCompoundsDict(engine);
  if (slot == kNoDictSlot) return nullptr;
  SearchRequest request;
  // Flag 0x1 lets the search go beyond the compounds dictionary; without it only that dictionary
  // is searched.
  BuildLookupSearchRequest(engine, query, kLanguageChinese, slot, (flags & 0x1) ? 0u : uint32_t{kLookupCurrentOnly},
                           &request);
  // Only the words the whole pattern matches: a query that finds nothing
  // is not retried shorter (a user dictionary would give the rows of its
  // first character, or of none, which do not hold the character). What
  // the whole pattern found is kept even when a dictionary calls it
  // partial, as the table scan does for a trailing wildcard.
  request.keepPartial = 0;
  request.partialIsExact = 1;
  SearchResultList* list = Search(engine, &request);
  // A wider search adopts the first result's dictionary as the new compounds dictionary.
  if ((flags & 0x1) && GetResultListCount(list) > 0) {
    const auto found = static_cast<uint16_t>(list->items[0].first & kResultSlotMask);
    if (found != slot) SetCompoundsDict(engine, found);
  }
  return list;
}

SearchResultList* FindCompoundsStartingWith(DictEngine* engine, WCHAR character, uint32_t flags) {
  // The character followed by the any-wildcard preference finds words that start with it.
  const WCHAR query[3] = {character, static_cast<WCHAR>(GetPref(engine, kPrefAnyWildcard)), 0};
  return SearchCompoundsDict(engine, query, flags);
}

SearchResultList* FindCompoundsEndingWith(DictEngine* engine, WCHAR character, uint32_t flags) {
  // A single wildcard, then the any wildcard, then the character finds words of at least two units
  // that end with it.
  const WCHAR query[4] = {static_cast<WCHAR>(GetPref(engine, kPrefSingleWildcard)),
                          static_cast<WCHAR>(GetPref(engine, kPrefAnyWildcard)), character, 0};
  return SearchCompoundsDict(engine, query, flags);
}

void FillLookupCardRecord(DictEngine* engine, uint16_t slot, uint32_t entry, uint32_t command, int32_t argument,
                          CardEditRecord* record, int32_t* category) {
  // The record is zeroed first; only the scorefile, linked flag, slot, entry, duplicate mode and
  // category are set.
  std::memset(record, 0, sizeof *record);
  record->scorefile = -1;
  record->linked = 1;
  record->dictSlot = slot;
  record->entry = entry;
  record->duplicateMode = command == kCardCommandAddAnyway     ? kCardModeAddAnyway
                          : command == kCardCommandUseExisting ? kCardModeUseExisting
                                                               : static_cast<uint32_t>(GetPref(engine, kPrefCardMode));
  *category = argument;
  // A negative argument other than kCardNoneCategory takes the default-category preference, and
  // only a non-negative result is attached. The record points at *category, so that variable must
  // outlive any use of the record.
  if (*category < 0 && *category != kCardNoneCategory) *category = GetPref(engine, kPrefDefaultCategory);
  if (*category >= 0) {
    record->categories = category;
    record->categoryCount = 1;
  }
}

// A card of -1 is failure; the ask mode is reported before the filed state of an existing card.
int LookupCardResult(int32_t card, const CardEditRecord* record) {
  if (card == -1) return kCardResultFailed;
  if (!record->usedExisting) return kCardResultAdded;
  if (record->duplicateMode == kCardModeAsk) return kCardResultAsk;
  if (record->filed) return kCardResultExistedFiled;
  return kCardResultExisted;
}
