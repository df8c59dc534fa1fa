/*
 * Keeps a byte window of a document, read from the engine's database or through a caller's read
 * callback, decoded into UTF-16 text for the reader to lay out. It maps between absolute document
 * bytes, window bytes and text characters. The percent, offset, start, bookmark and section jumps
 * all go through MoveReaderWindow, which refills the window (Refill, ReadSource, RebuildText),
 * places the reading position (SetPosition) and reports what changed through the notify callback.
 * Lookups search CJK runs of the text and keep the result list plus the current dictionary slot
 * and entry, which the definition, icon, audio, card and dictionary-cycling calls then read.
 * Bookmarks are one array whose slot 0 is the last reading position and whose later slots are the
 * user's named bookmarks; they are loaded on open and saved on close.
 */
#include "app/reader_document.h"

#include <algorithm>
#include <cstring>

#include "app/reader_doc_table.h"
#include "engine/chinese_units.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/entry_fetch.h"
#include "engine/lookup_services.h"
#include "engine/preferences.h"
#include "engine/search.h"
#include "engine/search_results.h"
#include "engine/utf8.h"
#include "platform/heap.h"

namespace {

// Margins of the window: a target within 1,024 bytes of an edge that has
// more text behind it refills; a near refill shifts half the window.
constexpr int32_t kMargin = 1024;
// How far before the window start a target may fall and still shift back, and how far past the end
// it may fall and still shift forward.
constexpr int32_t kNear = 2048;
// The step of a near refill, and how far a full refill starts before its target.
constexpr int32_t kHalf = 4096;
// The window's capacity in bytes; a forward shift only happens once the window holds this many.
constexpr int32_t kWindow = static_cast<int32_t>(kReaderWindowBytes);

// OpenReaderDocument leaves the encoding as UTF-8, UTF-16 BE or UTF-16 LE, so both UTF-16 orders
// take the two-bytes-per-unit paths.
bool IsUtf16(const ReaderDocument* d) { return d->encoding != kReaderUtf8; }

// ---- UTF-8, one set of rules for decoding and for positions ----

// The character at p (n bytes readable) under the engine's document rules:
// its byte length and its UTF-16 units. With `atEnd` clear, a sequence cut
// by the end of the bytes is 0 bytes: it is decoded once the bytes behind
// it are read.
uint32_t Utf8Char(const uint8_t* p, uint32_t n, bool atEnd, WCHAR out[2], uint32_t* units) {
  // All position walks pass atEnd as true over bytes RebuildText already decoded, so they measure
  // each character exactly as the decoding did.
  return Utf8DecodeChar(reinterpret_cast<const char*>(p), n, out, units, kUtf8WellFormed | (atEnd ? kUtf8AtEnd : 0));
}

// ---- positions: window-relative bytes (from the window start) <-> chars ----

// Byte of char index `c` (a low surrogate counts as its pair's start).
int32_t CharToByte(const ReaderDocument* d, int32_t c) {
  // Indexes past the text clamp to its end, which gives the byte just past the last decoded
  // character.
  c = std::clamp(c, 0, d->textLength);
  // In UTF-16 a char index is a unit index. An index on the low half of a pair moves back one:
  // text[4] = 0xDC00 after text[3] = 0xD83D gives c = 3 and byte 6.
  if (IsUtf16(d)) {
    if (c > 0 && c < d->textLength && d->text[c] >= 0xDC00 && d->text[c] <= 0xDFFF && d->text[c - 1] >= 0xD800 &&
        d->text[c - 1] <= 0xDBFF)
      --c;
    return 2 * c;
  }
  // UTF-8: walk the decoded characters, adding their UTF-16 units, until the next one would pass
  // c. An index inside a surrogate pair therefore lands on the pair's first byte. For bytes 61 C3
  // A9, c = 1 gives 1 and c = 2 gives 3, plus skippedBytes.
  const uint8_t* p = d->raw + d->skippedBytes;
  int32_t at = 0, units = 0;
  while (at < d->decodedBytes) {
    WCHAR out[2];
    uint32_t u = 0;
    const uint32_t len = Utf8Char(p + at, static_cast<uint32_t>(d->decodedBytes - at), true, out, &u);
    if (units + static_cast<int32_t>(u) > c) break;
    units += static_cast<int32_t>(u);
    at += static_cast<int32_t>(len);
  }
  return d->skippedBytes + at;
}

// Char index of the character holding window byte b.
int32_t ByteToChar(const ReaderDocument* d, int32_t b) {
  // Two bytes per unit; an odd byte maps to the unit that holds it.
  if (IsUtf16(d)) return std::clamp(b / 2, 0, d->textLength);
  const uint8_t* p = d->raw + d->skippedBytes;
  // Relative to the first decoded byte. A byte among the skipped continuation bytes makes this
  // negative, so the walk stops at once and gives char 0.
  const int32_t target = b - d->skippedBytes;
  int32_t at = 0, units = 0;
  while (at < d->decodedBytes) {
    WCHAR out[2];
    uint32_t u = 0;
    const uint32_t len = Utf8Char(p + at, static_cast<uint32_t>(d->decodedBytes - at), true, out, &u);
    // Stop at the character whose bytes contain the target. For bytes 61 C3 A9 62, b = 2 gives 1,
    // the 'é'.
    if (at + static_cast<int32_t>(len) > target) break;
    units += static_cast<int32_t>(u);
    at += static_cast<int32_t>(len);
  }
  return units;
}

// A window char index as an absolute document byte. Valid only until the next refill moves
// windowStart.
uint32_t Absolute(const ReaderDocument* d, int32_t charIndex) {
  return static_cast<uint32_t>(d->windowStart + CharToByte(d, charIndex));
}

// Nothing is sent without a callback or with no flags; cardCode and category only matter for
// kReaderUpdateCardResult.
void Notify(ReaderDocument* d, uint32_t flags, int32_t cardCode = 0, int32_t category = 0) {
  if (!d->notifyProc || !flags) return;
  ReaderUpdate u{flags, cardCode, category};
  d->notifyProc(d, &u);
}

// ---- the window ----

uint32_t ReadSource(ReaderDocument* d, uint8_t* to, uint32_t from, uint32_t count) {
  // A zero count never reaches the source; the back shift asks for zero bytes when the window
  // already starts at 0.
  if (!count) return 0;
  if (d->sourceKind == kReaderSourceKindDatabase) {
    // A failed block ends the copy: the window keeps what was read.
    uint32_t copied = 0;
    ReadDocumentText(d->engine, d->documentIndex, from, count, to, &copied);
    return copied;
  }
  // With no read callback the window stays empty. A callback's count is capped so it can never
  // claim more than was asked.
  const uint32_t got = d->readProc ? d->readProc(d->readContext, to, from, count) : 0;
  return std::min(got, count);
}

void RebuildText(ReaderDocument* d) {
  // Rebuilds the text and the UTF-8 bookkeeping from raw after every change of the window.
  const int32_t n = d->windowBytes;
  if (d->encoding == kReaderUtf16Le) {
    // For LE, text is the same buffer as raw (see OpenReaderDocument), so only the length changes.
    d->textLength = n / 2;  // in place; an odd last byte is no character
  } else if (d->encoding == kReaderUtf16Be) {
    d->textLength = n / 2;
    // Big-endian: high byte first, copied into the separate text buffer.
    for (int32_t i = 0; i < d->textLength; ++i) d->text[i] = static_cast<WCHAR>(d->raw[2 * i] << 8 | d->raw[2 * i + 1]);
  } else {
    // A window may begin inside a UTF-8 character. At most four leading continuation bytes are
    // passed over and counted in skippedBytes.
    int32_t skip = 0;
    while (skip < 4 && skip < n && (d->raw[skip] & 0xC0) == 0x80) ++skip;
    d->skippedBytes = skip;
    // Only a window that reaches the document's end may decode a sequence cut by its last byte.
    // Elsewhere the cut bytes wait for the next refill.
    const bool atEnd = static_cast<uint32_t>(d->windowStart + n) >= d->documentLength;
    int32_t at = skip, units = 0;
    while (at < n) {
      WCHAR out[2];
      uint32_t u = 0;
      const uint32_t len = Utf8Char(d->raw + at, static_cast<uint32_t>(n - at), atEnd, out, &u);
      // A zero length is a sequence cut by the window's end: decoding stops, and those bytes stay
      // out of decodedBytes.
      if (!len) break;
      for (uint32_t k = 0; k < u; ++k) d->text[units++] = out[k];
      at += static_cast<int32_t>(len);
    }
    // decodedBytes counts from the first byte after the skipped ones. Every UTF-8 position walk is
    // bounded by it.
    d->decodedBytes = at - skip;
    d->textLength = units;
  }
  if (d->encoding != kReaderUtf8) {
    // UTF-16 windows never skip bytes, and all paired bytes count as decoded.
    d->skippedBytes = 0;
    d->decodedBytes = 2 * d->textLength;
  }
  // The allocations in OpenReaderDocument leave one unit beyond the largest text for this
  // terminator.
  d->text[d->textLength] = 0;
}

void Refill(ReaderDocument* d, int64_t target) {
  // The tests in 64 bits: an end near the largest length plus a margin
  // would pass the 32-bit offsets.
  const int32_t start = d->windowStart;
  const int32_t end = start + d->windowBytes;
  // Lengths are capped at kReaderMaxDocumentBytes on open, and that cap is what this cast relies
  // on.
  const int32_t length = static_cast<int32_t>(d->documentLength);
  const bool inLowMargin = target >= start && target < int64_t{start} + kMargin;
  // Also a target up to kNear bytes before a window that starts at least kNear in. Example: start
  // 8,192 and target 7,000 differ by 1,192, so the window shifts back.
  const bool justBefore = start >= kNear && target < start && start - target < kNear;
  // An empty window never shifts; it takes the full read below.
  if (d->windowBytes > 0 && (inLowMargin || justBefore)) {
    // Back by half a window: the front half moves up, the new front is read.
    const int32_t newStart = std::max(0, start - kHalf);
    // Near the document start the shift is smaller: a start of 3,000 gives newStart 0 and a shift
    // of 3,000.
    const int32_t shift = start - newStart;
    // Only as much of the old window as fits behind the new front is kept.
    const int32_t kept = std::min(d->windowBytes, kWindow - shift);
    std::memmove(d->raw + shift, d->raw, static_cast<size_t>(kept));
    const uint32_t got = ReadSource(d, d->raw, static_cast<uint32_t>(newStart), static_cast<uint32_t>(shift));
    // A short read leaves zeros in the gap, and these still count in windowBytes.
    if (got < static_cast<uint32_t>(shift)) std::memset(d->raw + got, 0, static_cast<size_t>(shift) - got);
    d->windowStart = newStart;
    d->windowBytes = shift + kept;
  } else if (d->windowBytes == kWindow && end < length && target >= end - kMargin && target < int64_t{end} + kNear) {
    // Forward by half a window.
    std::memmove(d->raw, d->raw + kHalf, kHalf);
    // The new back half is read from the old end, no further than the document's end.
    const int32_t want = std::min(kHalf, length - end);
    const uint32_t got = ReadSource(d, d->raw + kHalf, static_cast<uint32_t>(end), static_cast<uint32_t>(want));
    d->windowStart = start + kHalf;
    d->windowBytes = kHalf + static_cast<int32_t>(got);
  } else {
    // Otherwise a fresh window is read: the target is rounded down to 1,024 and the start goes
    // back by kHalf. Target 100,000 gives 99,328 − 4,096 = 95,232; target 3,000 gives a negative
    // start, clamped to 0.
    int32_t newStart = static_cast<int32_t>(target / kMargin * kMargin) - kHalf;
    if (newStart <= 0) newStart = 0;
    // Near the document's end this reads fewer bytes than the window can hold, and nothing past
    // the end.
    const int32_t want = std::min(kWindow, std::max(0, length - newStart));
    const uint32_t got = ReadSource(d, d->raw, static_cast<uint32_t>(newStart), static_cast<uint32_t>(want));
    d->windowStart = newStart;
    d->windowBytes = static_cast<int32_t>(got);
  }
  RebuildText(d);
}

void SetPosition(ReaderDocument* d, int64_t target) {
  // target is absolute. It is clamped into the window, so a target outside it lands on the nearest
  // edge.
  const int32_t rel = static_cast<int32_t>(std::clamp<int64_t>(target - d->windowStart, 0, d->windowBytes));
  if (IsUtf16(d)) {
    // Char then back to byte snaps the position to the start of its unit or pair.
    d->positionChar = ByteToChar(d, rel);
    d->positionByte = CharToByte(d, d->positionChar);
    return;
  }
  // One walk for both: the character holding the byte, and where it starts.
  const uint8_t* p = d->raw + d->skippedBytes;
  // positionByte is counted from the first decoded byte, and GetReaderAbsolutePosition adds
  // skippedBytes back.
  const int32_t want = rel - d->skippedBytes;
  int32_t at = 0, units = 0;
  while (at < d->decodedBytes) {
    WCHAR out[2];
    uint32_t u = 0;
    const uint32_t len = Utf8Char(p + at, static_cast<uint32_t>(d->decodedBytes - at), true, out, &u);
    if (at + static_cast<int32_t>(len) > want) break;
    units += static_cast<int32_t>(u);
    at += static_cast<int32_t>(len);
  }
  // Both outputs come from the same stop, so positionChar and positionByte always name the same
  // character.
  d->positionChar = units;
  d->positionByte = at;
}

void FreeResults(ReaderDocument* d) {
  // Drops the current list; the current slot and entry stay as they were.
  FreeResultList(d->results);
  d->results = nullptr;
  d->resultIndex = 0;
}

void SetCurrentFromResult(ReaderDocument* d, uint32_t index) {
  SearchResultItem item{};
  // A failed fetch changes nothing: the previous index, slot and entry stand.
  if (GetResultListItem(d->engine, d->results, index, &item) != 0) return;
  d->resultIndex = static_cast<uint16_t>(index);
  // The slot is the masked low part of the item's first field.
  d->currentSlot = item.first & kResultSlotMask;
  d->currentEntry = item.entry;
}

// The chars of the window from `from` that form a CJK run, at most `maximum`.
uint32_t CopyRun(const ReaderDocument* d, int32_t from, int32_t maximum, WCHAR* run) {
  uint32_t n = 0;
  // Stops at the first non-CJK unit, at the text's end, or at maximum units; run needs maximum + 1
  // units.
  while (static_cast<int32_t>(n) < maximum && from + static_cast<int32_t>(n) < d->textLength &&
         IsChineseUnit(d->text[from + n])) {
    run[n] = d->text[from + n];
    ++n;
  }
  run[n] = 0;
  return n;
}

void CopyWord(ReaderDocument* d, int32_t from) {
  uint32_t n = 0;
  // Copies any characters, not only CJK, up to kReaderMaxLookup units. The word field shows this
  // text, and wordStart and wordEnd index into it.
  for (; n < kReaderMaxLookup && from + static_cast<int32_t>(n) < d->textLength; ++n) d->word[n] = d->text[from + n];
  d->word[n] = 0;
}

// Nearest CJK char from `from` in direction `step` (inclusive), or -1.
int32_t NearestCjk(const ReaderDocument* d, int32_t from, int32_t step) {
  for (int32_t i = from; i >= 0 && i < d->textLength; i += step)
    if (IsChineseUnit(d->text[i])) return i;
  return -1;
}

// Everything a successful lookup changes: selection, definition, popup, word field and result
// buttons.
constexpr uint32_t kLookupNotice = kReaderUpdateSelection | kReaderUpdateDefinition | kReaderUpdatePopup |
                                   kReaderUpdateWord | kReaderUpdateResultButtons;

int LookupAndNotify(ReaderDocument* d, int32_t p, int32_t maximum, int32_t minimum) {
  // A failed lookup sends nothing and leaves the previous selection and results as they were.
  if (LookupWordAt(d, p, maximum, minimum) != 0) return 1;
  Notify(d, kLookupNotice);
  return 0;
}

int AddCard(ReaderDocument* d, int command, int32_t category) {
  // Category −1 means "not chosen": the default-category preference is used, and −3 if that is
  // unset as well.
  if (category == -1) category = GetPref(d->engine, kPrefDefaultCategory);
  if (category == -1) category = -3;  // no category: the uncategorised cards
  const uint16_t slot = static_cast<uint16_t>(d->currentSlot);
  int32_t code = 0;
  // Always and Reuse choose their duplicate mode directly; any other command uses the card-mode
  // preference.
  const uint32_t mode = command == kReaderAddCardAlways  ? 3
                        : command == kReaderAddCardReuse ? 1
                                                         : static_cast<uint32_t>(GetPref(d->engine, kPrefCardMode));
  // Each failure path sets a nonzero code, and only a nonzero code is reported to the window. A
  // saved card with reporting turned off returns 0 and sends no notice.
  if (slot == kNoDictSlot) {
    code = kCardResultNoWord;
  } else if (GetDictFlags(d->engine, slot) & 0x100) {
    code = kCardResultDictCannot;
  } else {
    CardEditRecord record{};
    // No score row: a zero would name scorefile 0, which the store lacks,
    // and the save would fail.
    record.scorefile = -1;
    // Points at the local category, which only has to outlive the save call.
    record.categories = &category;
    record.categoryCount = 1;
    record.linked = 1;
    record.duplicateMode = mode;
    record.dictSlot = slot;
    record.entry = d->currentEntry;
    // A negative card number is a failed save.
    const int32_t card = HostSaveCard(d->engine, &record, -1);
    if (card < 0) {
      code = kCardResultFailed;
    } else if (GetPref(d->engine, kPrefReportCards)) {
      code = LookupCardResult(card, &record);
    }
  }
  if (code) Notify(d, kReaderUpdateCardResult, code, category);
  return code;
}

}  // namespace

// ---- creation and end ----

ReaderDocument* OpenReaderDocument(DictEngine* engine, const ReaderSettings* request, const WCHAR* title,
                                   ReaderNotifyProc notify, ReaderReadProc read, void* readContext,
                                   const WCHAR* keyName, uint32_t documentLength, uint32_t fileTime) {
  // LPTR memory is zero-filled, so every field not set below starts at 0, including the selection,
  // positions, window and result list.
  if (!engine || !request) return nullptr;
  auto* d = static_cast<ReaderDocument*>(LocalAlloc(LPTR, sizeof(ReaderDocument)));
  if (!d) return nullptr;
  d->engine = engine;
  d->request = *request;
  d->notifyProc = notify;
  d->readProc = read;
  d->readContext = readContext;
  d->currentSlot = kNoDictSlot;  // until a lookup finds something
  // No entry yet; it pairs with kNoDictSlot above.
  d->currentEntry = 0xFFFFFFFFu;
  // The position store is opened once per engine, by the first document that finds it missing.
  if (!engine->readerPositionStore) OpenReaderPositionStore(engine);
  // Database documents are always read as UTF-16 LE, whatever encoding the request names.
  d->encoding = request->source == kReaderSourceDatabase ? static_cast<int32_t>(kReaderUtf16Le)
                                                         : static_cast<int32_t>(request->encoding);
  // Any unknown encoding is read as UTF-16 LE.
  if (d->encoding != kReaderUtf8 && d->encoding != kReaderUtf16Be) d->encoding = kReaderUtf16Le;
  d->rawCapacity = kWindow;
  // UTF-8 gives at most one UTF-16 unit per byte, so text gets kWindow + 1 units; raw gets one
  // spare byte.
  if (d->encoding == kReaderUtf8) {
    d->raw = static_cast<uint8_t*>(LocalAlloc(LPTR, kWindow + 1));
    d->text = static_cast<WCHAR*>(LocalAlloc(LPTR, 2 * (kWindow + 1)));
    // converts marks text as a separate block that CloseReaderDocument frees on its own.
    d->converts = 1;
    d->textCapacity = kWindow;
  } else if (d->encoding == kReaderUtf16Be) {
    d->raw = static_cast<uint8_t*>(LocalAlloc(LPTR, 2 * (kWindow + 1)));
    d->text = static_cast<WCHAR*>(LocalAlloc(LPTR, 2 * (kWindow + 1)));
    d->converts = 1;
    d->textCapacity = kWindow / 2;
  } else {
    // LE text is read in place: text aliases raw and converts stays 0, so only raw is freed on
    // close.
    d->raw = static_cast<uint8_t*>(LocalAlloc(LPTR, 2 * (kWindow + 1)));
    d->text = reinterpret_cast<WCHAR*>(d->raw);
    d->textCapacity = kWindow / 2;
  }
  // Every failure after allocation goes through CloseReaderDocument. With bookmarks null there, it
  // neither saves a position for a half-opened document nor frees a list.
  auto fail = [&] {
    d->bookmarks = nullptr;
    CloseReaderDocument(d);
    return nullptr;
  };
  if (!d->raw || !d->text) return fail();
  if (request->source == kReaderSourceDatabase) {
    const uint16_t index = FindDocumentByIds(engine, request->firstId, request->secondId);
    uint32_t blockSize = 0;
    // Fails for an unknown document, a failed layout query, a zero block size or a document longer
    // than the reader can address.
    if (index == kNoDocument || GetDocumentLayout(engine, index, &d->documentLength, &blockSize, &d->fileTime) != 0 ||
        blockSize == 0 || d->documentLength > kReaderMaxDocumentBytes)
      return fail();
    d->sourceKind = kReaderSourceKindDatabase;
    d->documentIndex = index;
    GetDocumentTitle(engine, index, d->title, kReaderTitleChars + 1);
    d->request.hasSections = DocumentHasSections(engine, index) ? 1 : 0;
    d->request.sectionLevels = static_cast<uint16_t>(GetDocumentSectionLevels(engine, index));
    // A document with no section levels is treated as having no sections, whatever
    // DocumentHasSections said.
    if (!d->request.sectionLevels) d->request.hasSections = 0;
    d->key.kind = kKeyDatabaseDocument;
    d->key.firstId = request->firstId;
    d->key.secondId = request->secondId;
  } else {
    // Callback documents give their length up front, and the same limit applies.
    if (documentLength > kReaderMaxDocumentBytes) return fail();
    d->sourceKind = kReaderSourceKindCallback;
    // The title is cut to kReaderTitleChars; the zero-filled allocation terminates it.
    for (uint32_t i = 0; title && i < kReaderTitleChars && title[i]; ++i) d->title[i] = title[i];
    d->documentLength = documentLength;
    d->fileTime = fileTime;
    d->key.kind = request->source == kReaderSourceMemory ? kKeyMemoryText : kKeyTextFile;
  }
  // The key name is cut to one unit less than its buffer and stays terminated.
  for (uint32_t i = 0; keyName && i + 1 < kDocumentKeyNameChars && keyName[i]; ++i) d->key.name[i] = keyName[i];
  // Returns the number of slots in use; the array and its capacity come back through the pointers.
  d->bookmarksInUse = LoadDocumentBookmarks(engine, &d->key, &d->bookmarks, &d->bookmarkCapacity);
  // Without a bookmark array the document does not open.
  if (!d->bookmarks) return fail();
  return d;
}

int SaveReaderBookmarks(ReaderDocument* d) {
  if (!d || !d->bookmarks) return 0;
  // Slot 0 always takes the current reading position with an empty name. This is how a document
  // reopens where it was left.
  d->bookmarks[0].position = GetReaderAbsolutePosition(d);
  std::memset(d->bookmarks[0].name, 0, sizeof d->bookmarks[0].name);
  // Even a document with no bookmarks saves slot 0.
  d->bookmarksInUse = std::max(d->bookmarksInUse, 1);
  // Returns the store's result, or 0 when there is nothing to save.
  return SaveDocumentBookmarks(d->engine, &d->key, d->bookmarks, d->bookmarksInUse);
}

void CloseReaderDocument(ReaderDocument* d) {
  if (!d) return;
  if (d->bookmarks) {
    // Nobody is left to tell of a failure here: a bookmark the user made
    // was written when it was made (SaveReaderBookmarks).
    SaveReaderBookmarks(d);
    LocalFree(d->bookmarks);
  }
  // For UTF-16 LE, text points into raw and is released with it.
  if (d->converts && d->text) LocalFree(d->text);
  if (d->raw) LocalFree(d->raw);
  // Only database documents hold engine cursors for their index.
  if (d->sourceKind == kReaderSourceKindDatabase) ResetDocumentCursors(d->engine, d->documentIndex);
  FreeResultList(d->results);
  LocalFree(d);
}

// ---- getters ----

const ReaderSettings* GetReaderRequest(const ReaderDocument* d) { return &d->request; }

const WCHAR* GetReaderText(const ReaderDocument* d, int32_t* positionChar, int32_t* selectionStart,
                           int32_t* selectionEnd) {
  // Each output pointer may be null. The text pointer stays valid only until the next refill
  // rewrites the window.
  if (positionChar) *positionChar = d->positionChar;
  if (selectionStart) *selectionStart = d->selectionStart;
  if (selectionEnd) *selectionEnd = d->selectionEnd;
  return d->text;
}

const WCHAR* GetReaderWord(const ReaderDocument* d, uint32_t* wordStart, uint32_t* wordEnd) {
  static const WCHAR kEmpty[1] = {0};
  // With both highlight and popup off, the word field is empty: an empty string with a 0..0 range.
  if (!d->request.showHighlight && !d->request.popupDefinition) {
    if (wordStart) *wordStart = 0;
    if (wordEnd) *wordEnd = 0;
    return kEmpty;
  }
  if (wordStart) *wordStart = d->wordStart;
  if (wordEnd) *wordEnd = d->wordEnd;
  return d->word;
}

// True anywhere past the document's first byte, whether earlier text is in the window or behind
// it.
int CanPageBack(const ReaderDocument* d) { return d->positionByte > 0 || d->windowStart > 0 ? 1 : 0; }
int CanPageForward(const ReaderDocument* d) { return GetReaderAbsolutePosition(d) < d->documentLength ? 1 : 0; }
int ReaderWindowHoldsEnd(const ReaderDocument* d) {
  // True when the window holds the document's last byte, even if the position is far from it.
  return static_cast<uint32_t>(d->windowStart) + static_cast<uint32_t>(d->windowBytes) >= d->documentLength ? 1 : 0;
}
int HasPreviousResult(const ReaderDocument* d) { return d->results && d->resultIndex > 0 ? 1 : 0; }
int HasNextResult(const ReaderDocument* d) {
  // True while the current result is not the last in the list.
  return d->results && d->resultIndex + 1u < GetResultListCount(d->results) ? 1 : 0;
}

uint32_t GetReaderAbsolutePosition(const ReaderDocument* d) {
  // Example: window at 8,192, two skipped bytes, positionByte 10 gives byte 8,204.
  return static_cast<uint32_t>(d->windowStart + d->skippedBytes + d->positionByte);
}

void GetReaderJumpRange(const ReaderDocument* d, uint32_t* position, uint32_t* length) {
  // UTF-16 positions are given in units, matching how GoToPercentOrOffset reads a typed offset.
  const uint32_t unit = IsUtf16(d) ? 2 : 1;
  *position = GetReaderAbsolutePosition(d) / unit;
  *length = d->documentLength / unit;
}

void FormatPercentText(uint32_t position, uint32_t length, WCHAR* out) {
  // Three formulas, each within 32 bits for its lengths; the coarser two can
  // pass 100 % at the last byte, so p stops at 100.00.
  uint32_t p = 0;
  // p is in hundredths of a percent: 1,234 of 5,000 gives 2,468, shown as "24.68%".
  if (length == 0) p = 0;
  else if (length < 214748)
    p = static_cast<uint32_t>(uint64_t{position} * 10000 / length);
  else if (length < 21474836)
    p = static_cast<uint32_t>(uint64_t{position} * 100 / (length / 100));
  else
    p = position / (length / 10000);
  // Coarse case: at length 21,474,837 the divisor is 2,147, so 21,474,836 / 2,147 gives 10,002,
  // held at 10,000.
  p = std::min(p, 10000u);
  char buf[16];
  const int whole = static_cast<int>(p / 100), part = static_cast<int>(p % 100);
  int n = 0;
  // Leading zeros are left out, so the text runs from "0.00%" to "100.00%"; out needs room for
  // eight units.
  if (whole >= 100) buf[n++] = static_cast<char>('0' + whole / 100);
  if (whole >= 10) buf[n++] = static_cast<char>('0' + whole / 10 % 10);
  buf[n++] = static_cast<char>('0' + whole % 10);
  buf[n++] = '.';
  buf[n++] = static_cast<char>('0' + part / 10);
  buf[n++] = static_cast<char>('0' + part % 10);
  buf[n++] = '%';
  for (int i = 0; i < n; ++i) out[i] = static_cast<WCHAR>(buf[i]);
  out[n] = 0;
}

void FormatReaderPercent(const ReaderDocument* d, WCHAR* out) {
  FormatPercentText(GetReaderAbsolutePosition(d), d->documentLength, out);
}

int FormatReaderDefinition(ReaderDocument* d, MemHandle* handle) {
  // Returns 1 when no lookup has found an entry yet.
  if (d->currentSlot == kNoDictSlot) return 1;
  // The display-mode preference picks one of two format flag sets.
  const uint32_t flags = GetPref(d->engine, kPrefDisplayMode) ? 0x1000002u : 2u;
  return FormatEntryText(d->engine, handle, static_cast<uint16_t>(d->currentSlot), d->currentEntry, 0, flags);
}

void GetReaderDictIcon(ReaderDocument* d, WCHAR out[4], uint32_t* color) {
  // With no current slot the icon is empty and the color 0.
  out[0] = 0;
  if (color) *color = 0;
  if (d->currentSlot == kNoDictSlot) return;
  GetDictIconText(d->engine, static_cast<uint16_t>(d->currentSlot), out, kDictIconBufferUnits);
  if (color) *color = GetDictIconColor(d->engine, static_cast<uint16_t>(d->currentSlot));
}

void SetReaderTextWidth(ReaderDocument* d, uint32_t width) { d->textWidth = width; }
void SetReaderDefinitionHeight(ReaderDocument* d, uint16_t height) { d->request.definitionPaneHeight = height; }

// ---- movement ----

int MoveReaderWindow(ReaderDocument* d, int64_t target, int charIndex, int scroll, int keepSelection, int* moved) {
  if (moved) *moved = 0;
  int64_t selStart = -1, selEnd = -1;
  // The selection is saved as absolute bytes first, because a refill moves the window under its
  // char indexes.
  if (keepSelection && d->selectionEnd > d->selectionStart) {
    selStart = Absolute(d, d->selectionStart);
    selEnd = Absolute(d, d->selectionEnd);
  }
  const int64_t length = d->documentLength;
  // With charIndex set, target is a char index of the current window, clamped to its text and made
  // absolute before any refill.
  if (charIndex)
    target = Absolute(d, static_cast<int32_t>(std::clamp<int64_t>(target, 0, std::max(0, d->textLength - 1))));
  // Clamped to the last byte; an empty document gives 0.
  target = std::clamp<int64_t>(target, 0, std::max<int64_t>(0, length - 1));

  const int64_t start = d->windowStart, end = start + d->windowBytes;
  // The window stays while the target is more than kMargin inside both edges. An edge at the
  // document's start or end, or an empty window, needs no margin.
  const int64_t low = start == 0 ? start : start + kMargin;
  // Example: for window [8,192, 8,192 + W) in a longer document, a target of 8,500 is below 9,216
  // and refills.
  const int64_t high = (end >= length || d->windowBytes == 0) ? end : end - kMargin;
  bool refilled = false;
  if (!(target >= low && target < high)) {
    Refill(d, target);
    refilled = true;
  }
  SetPosition(d, target);
  uint32_t flags = kReaderUpdateSections | kReaderUpdatePercentage;
  if (refilled) {
    // The saved selection returns only if its start is in the new window; its end is clamped to
    // the window and the text. Any other selection is cleared.
    if (selStart >= d->windowStart && selStart < d->windowStart + d->windowBytes) {
      d->selectionStart = ByteToChar(d, static_cast<int32_t>(selStart - d->windowStart));
      d->selectionEnd =
          std::min(d->textLength,
                   ByteToChar(d, static_cast<int32_t>(std::min<int64_t>(selEnd - d->windowStart, d->windowBytes))));
    } else {
      d->selectionStart = d->selectionEnd = 0;
    }
    // Only a refill reports new text and selection, and sets *moved.
    flags |= kReaderUpdateText | kReaderUpdateSelection;
    if (moved) *moved = 1;
  }
  // A scroll keeps its page unless the reading position itself reached the
  // document's last character: a window that merely holds the end (every
  // short text) is no reason to re-lay the page.
  const bool atEnd =
      static_cast<int64_t>(d->windowStart) + d->windowBytes >= length && d->positionChar + 1 >= d->textLength;
  if (!scroll || atEnd) flags |= kReaderUpdateKeepVisible;
  Notify(d, flags);
  // Always returns 0; the target is clamped rather than refused.
  return 0;
}

int GoToPercentOrOffset(ReaderDocument* d, uint64_t value, int percent) {
  const uint64_t length = d->documentLength;
  // Capped at 32 bits before scaling.
  value = std::min<uint64_t>(value, UINT32_MAX);  // a typed number, never more
  uint64_t bytes;
  // Small lengths multiply first to keep precision, large ones divide first: 50 % of 50,000,000 is
  // 500,000 × 50 = 25,000,000.
  if (percent) bytes = length < 21474836 ? length * value / 100 : length / 100 * value;
  else
    bytes = value * (IsUtf16(d) ? 2 : 1);
  // 100 % or any offset past the end lands on the last byte.
  if (length && bytes >= length) bytes = length - 1;
  return MoveReaderWindow(d, static_cast<int64_t>(std::min<uint64_t>(bytes, UINT32_MAX)), 0, 0, 0, nullptr);
}

int GoToStartPosition(ReaderDocument* d) {
  // A loaded slot 0 resumes the last reading position. Otherwise the document opens at its start,
  // as a scroll.
  if (d->bookmarksInUse > 0) return MoveReaderWindow(d, d->bookmarks[0].position, 0, 0, 0, nullptr);
  return MoveReaderWindow(d, 0, 0, 1, 0, nullptr);
}

// ---- bookmarks ----

int32_t GetBookmarkCount(const ReaderDocument* d) { return std::max(0, d->bookmarksInUse - 1); }

int GetBookmarkName(const ReaderDocument* d, int32_t n, WCHAR* buffer, uint32_t size) {
  // The buffer is emptied first, so a refused index still leaves a terminated string.
  if (size) buffer[0] = 0;
  if (n < 0 || n >= GetBookmarkCount(d) || !size) return 1;
  uint32_t k = 0;
  // Named bookmark n is slot n + 1. The copy stops at the buffer, at the name's size or at its
  // end.
  for (const WCHAR* s = d->bookmarks[n + 1].name; k + 1 < size && k + 1 < kBookmarkNameChars && s[k]; ++k)
    buffer[k] = s[k];
  buffer[k] = 0;
  return 0;
}

int CanAddBookmark(const ReaderDocument* d) {
  // Slot 0 is counted as used even when absent, so there must be room for one slot beyond it.
  return d->bookmarks && std::max(d->bookmarksInUse, 1) < d->bookmarkCapacity ? 1 : 0;
}

int AddBookmark(ReaderDocument* d, const WCHAR* name) {
  if (!CanAddBookmark(d)) return 1;
  // A list without slot 0 first gets an empty one, so the new bookmark never takes the
  // reading-position slot.
  if (d->bookmarksInUse < 1) {
    std::memset(&d->bookmarks[0], 0, sizeof(Bookmark));  // slot 0: the last position
    d->bookmarksInUse = 1;
  }
  Bookmark& b = d->bookmarks[d->bookmarksInUse++];
  std::memset(&b, 0, sizeof b);
  // The name is cut to fit and stays terminated. The bookmark marks the current reading position.
  for (uint32_t i = 0; name && i + 1 < kBookmarkNameChars && name[i]; ++i) b.name[i] = name[i];
  b.position = GetReaderAbsolutePosition(d);
  return 0;
}

int DeleteBookmark(ReaderDocument* d, int32_t n) {
  if (n < 0 || n >= GetBookmarkCount(d)) return 1;
  // Moves the slots after n + 1 down one place. With four in use and n = 0, slots 2 and 3 move to
  // 1 and 2: 4 − 0 − 2 = 2 slots.
  std::memmove(&d->bookmarks[n + 1], &d->bookmarks[n + 2],
               sizeof(Bookmark) * static_cast<size_t>(d->bookmarksInUse - n - 2));
  --d->bookmarksInUse;
  // The freed last slot is zeroed.
  std::memset(&d->bookmarks[d->bookmarksInUse], 0, sizeof(Bookmark));
  return 0;
}

int SwapBookmarkDown(ReaderDocument* d, int32_t n) {
  // Exchanges named bookmarks n and n + 1; the last one cannot move down.
  if (n < 0 || n + 1 >= GetBookmarkCount(d)) return 1;
  std::swap(d->bookmarks[n + 1], d->bookmarks[n + 2]);
  return 0;
}

int GoToBookmark(ReaderDocument* d, int32_t n) {
  if (n < 0 || n >= GetBookmarkCount(d)) return 1;
  // Jumps as a plain move: no kept selection, not a scroll.
  return MoveReaderWindow(d, d->bookmarks[n + 1].position, 0, 0, 0, nullptr);
}

// ---- sections ----

namespace {

// The first row of the level's sections: level 0 from row 0, deeper ones
// from the current parent's first child.
bool SectionBase(ReaderDocument* d, uint32_t level, uint32_t* base, uint32_t* parent) {
  *base = 0;
  *parent = 0;
  // Only database documents have sections, and only for levels below sectionLevels.
  if (d->sourceKind != kReaderSourceKindDatabase || level >= d->request.sectionLevels) return false;
  if (level == 0) return true;
  *parent = d->request.currentSection[level - 1];
  uint32_t parentBase = 0, grand = 0;
  if (!SectionBase(d, level - 1, &parentBase, &grand)) return false;
  *parent += parentBase;
  uint32_t start = 0, none = 0;
  // The parent record's child field is the first row of this level's sections. Example:
  // currentSection[0] = 3 reads level-0 row 3, whose child field is level 1's base.
  return GetSectionRecord(d->engine, d->documentIndex, level - 1, *parent, nullptr, &none, &start, base) == 0;
}

}  // namespace

uint32_t GetReaderSectionCount(ReaderDocument* d, uint32_t level) {
  uint32_t base = 0, parent = 0;
  if (!SectionBase(d, level, &base, &parent)) return 0;
  // The count of sections under the current parent, or 0 where SectionBase fails.
  return GetSectionCount(d->engine, d->documentIndex, level, parent);
}

int GetReaderSectionName(ReaderDocument* d, uint32_t level, uint32_t n, WCHAR* buffer, uint32_t size) {
  if (size) buffer[0] = 0;
  uint32_t base = 0, parent = 0, start = 0, child = 0;
  // n counts from the level's base, so it must be below that level's count.
  if (!SectionBase(d, level, &base, &parent) || n >= GetReaderSectionCount(d, level)) return 1;
  return GetSectionRecord(d->engine, d->documentIndex, level, base + n, buffer, &size, &start, &child);
}

uint32_t GetReaderCurrentSection(const ReaderDocument* d, uint32_t level) {
  // Limited by the fixed array size, not by the document's section levels.
  return level < kReaderSectionLevels ? d->request.currentSection[level] : 0;
}

int GoToSection(ReaderDocument* d, uint32_t level, uint32_t n) {
  uint32_t base = 0, parent = 0, start = 0, child = 0, none = 0;
  if (!SectionBase(d, level, &base, &parent) || n >= GetReaderSectionCount(d, level)) return 1;
  if (GetSectionRecord(d->engine, d->documentIndex, level, base + n, nullptr, &none, &start, &child) != 0) return 1;
  // Stores n only; current sections of deeper levels keep their values.
  d->request.currentSection[level] = n;
  // Jumps to the byte the section record gives as its start.
  return MoveReaderWindow(d, start, 0, 0, 0, nullptr);
}

// ---- lookup ----

int LookupWordAt(ReaderDocument* d, int32_t p, int32_t maximum, int32_t minimum) {
  // p is a char index of the current window.
  if (p < 0 || p >= d->textLength) return 1;
  maximum = std::min<int32_t>(maximum, kReaderMaxLookup);
  WCHAR run[kReaderWordChars];
  const uint32_t n = CopyRun(d, p, maximum, run);
  // Fails when the run of CJK chars at p is empty or shorter than minimum.
  if (n == 0 || static_cast<int32_t>(n) < minimum) return 1;
  SearchRequest request{};
  request.query = run;
  request.language = static_cast<uint16_t>(kLanguageChinese);
  request.currentSlot = static_cast<uint16_t>(d->currentSlot);
  // A run is usually longer than its first word: the longest partial match
  // is the answer, not a failure.
  request.keepPartial = 1;
  SearchResultList* list = Search(d->engine, &request);
  // The best match is capped at the run's length. A match shorter than minimum also counts as a
  // failure.
  const uint32_t length = std::min(GetResultListBestMatch(list), n);
  if (!list || GetResultListCount(list) == 0 || length == 0 || static_cast<int32_t>(length) < minimum) {
    // A failed search frees its own list; the previous results and selection stay.
    FreeResultList(list);
    return 1;
  }
  FreeResults(d);
  d->results = list;
  d->selectionStart = p;
  d->selectionEnd = p + static_cast<int32_t>(length);
  // A short match after the reading position, preceded by a CJK char, shows that char in the word
  // field as context. Example: p = 10, match 2, CJK at 9 gives a word from 9 with range 1..3.
  if (p > d->positionChar && length < 4 && IsChineseUnit(d->text[p - 1])) {
    CopyWord(d, p - 1);
    d->wordStart = 1;
    d->wordEnd = length + 1;
  } else {
    CopyWord(d, p);
    d->wordStart = 0;
    d->wordEnd = length;
  }
  // With two or more results, PickResultByCharReading chooses the current one; otherwise the first
  // is used.
  const uint32_t pick = GetResultListCount(list) >= 2 ? PickResultByCharReading(d->engine, list, run) : 0;
  SetCurrentFromResult(d, pick);
  return 0;
}

int ReaderTapLookup(ReaderDocument* d, int32_t p, int32_t e, int inWordField) {
  // From the word field, p and e index d->word and are moved into the text by the selection's
  // offset from wordStart.
  if (inWordField) {
    const int32_t shift = d->selectionStart - static_cast<int32_t>(d->wordStart);
    p += shift;
    e += shift;
  }
  // A tap must land on a CJK char.
  if (p < 0 || p >= d->textLength || !IsChineseUnit(d->text[p])) return 1;
  int result = 1;
  // A plain tap first tries two to four chars at p, then at p − 1, then a single char at p.
  if (e <= p) {
    result = LookupWordAt(d, p, 4, 2);
    if (result != 0 && p > 0) result = LookupWordAt(d, p - 1, 4, 2);
    if (result != 0) result = LookupWordAt(d, p, 4, 1);
  } else {
    // A dragged range looks up at most its own length, with at least one char.
    result = LookupWordAt(d, p, e - p, 1);
  }
  // Only a found word is reported.
  if (result == 0) Notify(d, kLookupNotice);
  return result;
}

bool ReaderKeyTurnsPage(const ReaderDocument* d, int op) {
  // Up and Down turn the page only when hardware page scrolling is on.
  return (op == kReaderKeyUp || op == kReaderKeyDown) && d->request.hardwarePageScroll;
}

int ReaderCursorKey(ReaderDocument* d, int op, int keyUp, int32_t cursor, int32_t visible) {
  // Returns 1 for keys it leaves to the caller.
  if (d->textLength == 0) return 1;
  const int32_t last = d->textLength - 1;
  const bool vertical = op == kReaderKeyUp || op == kReaderKeyDown;
  // The page the key turned to stands, on its way down and up alike:
  // nothing selected moves or pulls the view back.
  if (ReaderKeyTurnsPage(d, op)) return 1;
  if (!keyUp) {
    if (vertical) {
      // On press, Up and Down select the char the caller passes as cursor.
      const int32_t c = std::clamp(cursor, 0, last);
      d->selectionStart = c;
      d->selectionEnd = c + 1;
      Notify(d, kReaderUpdateSelection);
      return 0;
    }
    if (op == kReaderKeyLeft || op == kReaderKeyRight) {
      int32_t c = d->selectionStart;
      const int32_t top = d->positionChar;
      // A selection outside the visible page [top, top + visible) restarts from the edge the key
      // moves away from.
      if (c < top || c >= top + visible) c = op == kReaderKeyRight ? top : top + visible;
      // Right past a selection of several chars jumps to its end; otherwise the selection moves
      // one char.
      if (op == kReaderKeyRight) c = d->selectionEnd - d->selectionStart > 1 ? d->selectionEnd : c + 1;
      else
        c -= 1;
      c = std::clamp(c, 0, last);
      d->selectionStart = c;
      d->selectionEnd = c + 1;
      Notify(d, kReaderUpdateSelection);
      return 0;
    }
    if (op == kReaderKeyEnter) {
      // In popup mode Enter's press only opens the popup, and its release shows the definition.
      if (d->request.popupDefinition) {
        Notify(d, kReaderUpdatePopup);
        return 0;
      }
      const int32_t length = d->selectionEnd - d->selectionStart;
      // Otherwise Enter's press looks up the selection's length, or four chars for a single char.
      return LookupAndNotify(d, d->selectionStart, length > 1 ? length : 4, 1);
    }
    return 1;
  }
  if (op == kReaderKeyEnter) {
    if (!d->request.popupDefinition) return 1;
    Notify(d, kReaderUpdateDefinition);
    return 0;
  }
  // On release, the arrow keys look up what the press selected. The search is inclusive, so a CJK
  // selection stays where it is.
  const int32_t step = op == kReaderKeyUp || op == kReaderKeyLeft ? -1 : 1;
  const int32_t c = NearestCjk(d, std::clamp(d->selectionStart, 0, last), step);
  if (c < 0) return 1;
  d->selectionStart = c;
  d->selectionEnd = c + 1;
  // With no word found, the moved selection is still reported.
  if (LookupAndNotify(d, c, 4, 1) != 0) Notify(d, kReaderUpdateSelection);
  return 0;
}

int RelookupInDictionary(ReaderDocument* d, uint16_t slot) {
  // Needs a matched range in the word field; the query is that range.
  if (d->wordEnd <= d->wordStart) return 1;
  WCHAR query[kReaderWordChars];
  uint32_t n = 0;
  for (uint32_t i = d->wordStart; i < d->wordEnd && n < kReaderMaxLookup && d->word[i]; ++i) query[n++] = d->word[i];
  query[n] = 0;
  SearchRequest request{};
  request.query = query;
  request.language = static_cast<uint16_t>(kLanguageChinese);
  // Only the one dictionary is searched.
  request.slots = &slot;
  request.slotCount = 1;
  request.currentSlot = slot;
  request.keepPartial = 1;
  SearchResultList* list = Search(d->engine, &request);
  // A failure keeps the current results and entry. Nothing is notified here; the caller reports
  // any change.
  if (!list || GetResultListCount(list) == 0) {
    FreeResultList(list);
    return 1;
  }
  FreeResults(d);
  d->results = list;
  SetCurrentFromResult(d, GetResultListCount(list) >= 2 ? PickResultByCharReading(d->engine, list, query) : 0);
  return 0;
}

int ReaderWordCommand(ReaderDocument* d, int command, int32_t category) {
  const int32_t start = d->selectionStart, length = d->selectionEnd - d->selectionStart;
  switch (command) {
    case kReaderPreviousChar: {
      // Both neighbors search from one char beyond the selection start, so the current char is
      // never found again.
      const int32_t c = NearestCjk(d, start - 1, -1);
      return c < 0 ? 1 : LookupAndNotify(d, c, 4, 1);
    }
    case kReaderNextChar: {
      const int32_t c = NearestCjk(d, start + 1, 1);
      return c < 0 ? 1 : LookupAndNotify(d, c, 4, 1);
    }
    case kReaderShrink: {
      // Shrinking asks for exactly one char fewer. A single char instead moves to the previous CJK
      // char.
      if (length > 1) return LookupAndNotify(d, start, length - 1, length - 1);
      const int32_t c = NearestCjk(d, start - 1, -1);
      return c < 0 ? 1 : LookupAndNotify(d, c, 1, 1);
    }
    case kReaderExtend: {
      // Extend tries one more char at the start, then the same plus the char before, then the next
      // CJK char after the selection.
      if (LookupAndNotify(d, start, length + 1, length + 1) == 0) return 0;
      if (start > 0 && LookupAndNotify(d, start - 1, length + 2, length + 1) == 0) return 0;
      const int32_t c = NearestCjk(d, d->selectionEnd, 1);
      return c < 0 ? 1 : LookupAndNotify(d, c, 4, 1);
    }
    case kReaderNextDictionary: {
      if (d->currentSlot == kNoDictSlot) return 1;
      const uint16_t oldSlot = static_cast<uint16_t>(d->currentSlot);
      const uint32_t oldEntry = d->currentEntry;
      const uint32_t language = GetDictLanguage(d->engine, oldSlot);
      // Dictionaries without the word are passed over, so the cycle comes
      // round to the first one again; each slot is tried at most once.
      uint16_t slot = oldSlot;
      bool found = false;
      // Bounded by the dictionary count. The cycle also stops on returning to the old slot or
      // getting no slot.
      for (uint32_t tried = 0; !found && tried < GetDictCount(d->engine); ++tried) {
        slot = FindNextDictionary(d->engine, language, slot, -1, kCycleReaderList);
        if (slot == kNoDictSlot || slot == oldSlot) break;
        found = RelookupInDictionary(d, slot) == 0;
      }
      if (!found) return 1;
      // Reports only when the relookup changed the current slot or entry.
      if (d->currentSlot != oldSlot || d->currentEntry != oldEntry)
        Notify(d, kReaderUpdateDefinition | kReaderUpdateResultButtons);
      return 0;
    }
    case kReaderPreviousResult:
    case kReaderNextResult: {
      const int32_t next = d->resultIndex + (command == kReaderNextResult ? 1 : -1);
      // Refuses with no list or an index outside it.
      if (!d->results || next < 0 || static_cast<uint32_t>(next) >= GetResultListCount(d->results)) return 1;
      SetCurrentFromResult(d, static_cast<uint32_t>(next));
      Notify(d, kReaderUpdateDefinition | kReaderUpdateResultButtons);
      return 0;
    }
    case kReaderAddCard:
    case kReaderAddCardAlways:
    case kReaderAddCardReuse:
      return AddCard(d, command, category);
    default:
      return 1;
  }
}

int CollectReaderAudioClips(ReaderDocument* d, MemHandle* const* clips, uint32_t* sizes, uint16_t* kind) {
  if (d->currentSlot == kNoDictSlot) return 1;
  // The audio-set choice is refreshed from the preference before each collection and kept for the
  // next.
  d->audioSetChoice = static_cast<uint32_t>(ApplyAudioFileSetPref(d->engine, static_cast<int>(d->audioSetChoice)));
  const uint16_t slot = static_cast<uint16_t>(d->currentSlot);
  int result = CollectEntryAudioClips(d->engine, static_cast<int>(d->audioSetChoice), slot, d->currentEntry, clips,
                                      sizes, kind);
  // When the chosen set has no group for the entry, the other set is tried: 0 becomes 1, anything
  // else becomes 0.
  if (result == kAudioNoGroup)
    result = CollectEntryAudioClips(d->engine, d->audioSetChoice ? 0 : 1, slot, d->currentEntry, clips, sizes, kind);
  return result;
}
