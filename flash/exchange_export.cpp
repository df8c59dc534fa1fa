/*
 * Exports flashcards, or the entries of one user dictionary, as XML or as one text line per item,
 * through the caller's write and progress callbacks. ExportFlashcards checks the settings, builds
 * an ExportContext and reads the categories and score files. It then writes the XML head or a byte
 * order mark and lets RunExport pick the item source from the target and scope. Each item is
 * formatted by WriteCardRecord into the UTF-16 text buffer. ItemDone then encodes it into the byte
 * block, which is handed to the write callback whenever the next item would not fit, and reports
 * progress. The engine lock is held while the store or engine is read and while text is encoded,
 * and is released between items and while blocks are handed over.
 */
#include "flash/exchange_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dict_engine.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/mem_handle.h"
#include "engine/search.h"
#include "engine/search_results.h"
#include "engine/sql_query.h"
#include "engine/system_services.h"
#include "engine/text_buffer.h"
#include "engine/text_encoding.h"
#include "engine/user_dict.h"
#include "flash/card_entries.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/card_search.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/exchange_xml.h"
#include "flash/flash_sql.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

namespace {

// A category path as written: three names of 39 units and their joins.
constexpr uint32_t kPathMax = 400;
// Slack behind the block for the terminator EncodeWideText always writes.
constexpr uint32_t kBlockSlack = 2;
// Stripped from headword, alternate headword and pronunciation in text lines and before a headword
// search; handed to WriteXmlTextElement with those same three fields.
constexpr uint16_t kAt = u'@';

// One card row or user-dictionary entry, as WriteCardRecord writes it.
struct ExportItem {
  // True for a user-dictionary row, which has no id, references, categories or scores and never
  // gets a dictionary definition.
  bool isEntry = false;
  // The card's id; stays -1 for user-dictionary entries.
  int32_t id = -1;
  uint32_t language = 0;
  std::u16string hw, althw, pron, defn, altRefs;
  // -1 for entries and where the card's column is NULL; CardRefs and WriteXmlDictRefs skip
  // references holding -1.
  int32_t creator = -1, dictId = -1, entryKey = -1;
  int32_t created = 0, modified = 0;
};

// One (creator, dictionary id, entry) triple, either the card's own reference or a group of three
// integers from its altdictrefs text.
struct DictRef {
  int32_t creator, dictId, entry;
};

// The state of one export, made by ExportFlashcards and freed by FreeExportContext on every path
// once it exists.
struct ExportContext {
  DictEngine* engine = nullptr;
  FlashcardStore* store = nullptr;
  // Working copy: ExportFlashcards may replace its language with the user dictionary's without
  // touching the caller's record.
  ExportSettingsRecord settings{};         // the copy the export works from
  // Passed unchanged as the first argument of the write and progress callbacks.
  ExportSettingsRecord* caller = nullptr;  // handed to the callbacks
  // Set by FindDictSlot, only for a user-dictionary export.
  uint16_t userDictSlot = 65535;
  // kExportAnyLanguage for XML and for user dictionaries; otherwise the settings' language, and
  // rows of another language are skipped.
  uint32_t languageFilter = kExportAnyLanguage;
  // Chooses between a TAB and a blank in front of the definition in text lines.
  uint32_t layoutLanguage = kExportChineseEnglish;
  uint32_t encoding = kExportUtf8;
  // Holds kExportBlockSize + kBlockSlack bytes; fill counts the encoded bytes waiting to be handed
  // over.
  uint8_t* block = nullptr;
  uint32_t fill = 0;
  // Dictionary slots from the engine's order lists, each once, searched by headword when remap is
  // set.
  std::vector<uint32_t> remapSlots;
  // Items that passed the language filter, counted before they are formatted; this is the progress
  // callback's first number.
  uint32_t written = 0;
  // The current item's text as UTF-16 until FlushExportBuffer encodes it.
  TextBuffer text{};
};

std::u16string WithoutAt(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != kAt) out.push_back(c);
  return out;
}

// An empty string appends nothing and counts as success.
int Append(ExportContext* c, const std::u16string& s) {
  return s.empty() ? 0 : TextBufAppendWide(&c->text, s.c_str(), static_cast<uint32_t>(s.size()));
}
int AppendAscii(ExportContext* c, const char* s) {
  return TextBufAppendUtf8(&c->text, s, static_cast<uint32_t>(std::strlen(s)));
}

// A zero length or a missing callback counts as success, so an empty last block never reaches the
// caller.
int Write(ExportContext* c, const uint8_t* bytes, uint32_t length) {
  if (length == 0 || !c->settings.run.write) return 0;
  return c->settings.run.write(c->caller, bytes, length);
}

// Encodes the text buffer into the block (or, when it alone fills a
// block, into an allocation of its own), handing the full block over
// first. The text buffer is emptied. The write callback's result, or 1
// when the text cannot be encoded.
int FlushExportBuffer(ExportContext* c) {
  const uint32_t units = c->text.length;
  if (units == 0) return 0;
  // Emptied up front, so the text is never encoded twice, even when a write below fails.
  c->text.length = 0;
  const WCHAR* text = c->text.data;
  // The code pages are read from the engine's data files: encoding holds
  // the engine lock, handing blocks over does not.
  uint32_t size = 0;
  {
    EngineLockGuard lock;
    // Encoded size in bytes, asked for first so the code can decide whether the current block can
    // take it.
    size = GetEncodedTextSize(c->engine, c->encoding, text, units);
  }
  // Hands over the block before it would overflow. For example, with fill = kExportBlockSize - 10
  // and size = 10 the sum reaches the block size, so the block goes out first. After this, fill +
  // size stays below the block size. The 64-bit sum cannot wrap.
  if (c->fill + static_cast<uint64_t>(size) >= kExportBlockSize) {
    const int rc = Write(c, c->block, c->fill);
    c->fill = 0;
    // fill is reset before the result is checked, so a refused block is dropped rather than sent
    // again.
    if (rc != 0) return rc;
  }
  uint32_t done = 0;
  // Text that fills a block by itself is encoded into its own buffer and written directly, after
  // the block handed over above.
  if (size >= kExportBlockSize) {
    auto* temp = static_cast<uint8_t*>(MemAlloc(size + kBlockSlack));
    if (!temp) return 1;
    int rc = 0;
    {
      EngineLockGuard lock;
      // The input length is given in bytes: two per UTF-16 unit. done receives the bytes produced.
      rc = EncodeWideText(c->engine, c->encoding, text, reinterpret_cast<char*>(temp), size + kBlockSlack, units * 2,
                          &done);
    }
    // Written only when encoding succeeded; the buffer is freed either way.
    if (rc == 0) rc = Write(c, temp, done);
    LocalFree(temp);
    return rc;
  }
  // This guard lasts to the return, so the lock covers encoding into the block.
  EngineLockGuard lock;
  // The room given includes the slack, so the terminator written after the text still falls inside
  // the allocation. Only done bytes count as filled.
  if (EncodeWideText(c->engine, c->encoding, text, reinterpret_cast<char*>(c->block + c->fill),
                     kExportBlockSize + kBlockSlack - c->fill, units * 2, &done) != 0)
    return 1;
  c->fill += done;
  return 0;
}

// Copies raw bytes into the block without encoding them; called only by WriteByteOrderMark, while
// fill is still 0.
void AppendBytes(ExportContext* c, const uint8_t* bytes, uint32_t n) {
  std::memcpy(c->block + c->fill, bytes, n);
  c->fill += n;
}

// Also frees a context left incomplete by an early exit: the text handle and block are released
// only when set.
void FreeExportContext(ExportContext* c) {
  // The buffer is finished before its handle is freed.
  if (c->text.handle) {
    TextBufFinish(&c->text);
    FreeMemHandle(c->text.handle);
  }
  if (c->block) LocalFree(c->block);
  // The category array stays loaded: between items the lock is free and
  // the user may have edited categories, which unloading would drop.
  delete c;
}

// --- What one card holds besides its row --------------------------------

// The card's own reference, then those of its altdictrefs text, 32 at most.
std::vector<DictRef> CardRefs(const ExportItem& item) {
  // The card's own reference counts only when its creator is known and its dictionary id is
  // neither 0 nor -1.
  std::vector<DictRef> refs;
  if (item.creator != -1 && item.dictId != 0 && item.dictId != -1)
    refs.push_back({item.creator, item.dictId, item.entryKey});
  uint32_t groups = 0;
  // The text is read as groups of three integers, and groups receives their number. Entries are
  // added until the list holds kDictRefMax references, the card's own included.
  if (int32_t* list = ParseIntList(W(item.altRefs), 3, 0, &groups)) {
    for (uint32_t i = 0; i < groups && refs.size() < kDictRefMax; ++i)
      refs.push_back({list[3 * i], list[3 * i + 1], list[3 * i + 2]});
    LocalFree(list);
  }
  if (refs.size() > kDictRefMax) refs.resize(kDictRefMax);
  return refs;
}

// Step 2 of writing a card: a definition from the dictionaries, first
// through the card's references, then (remap) by a headword search.
std::u16string DictionaryDefinition(ExportContext* c, const ExportItem& item) {
  DictEngine* engine = c->engine;
  const uint16_t dictCount = GetDictCount(engine);
  for (const DictRef& r : CardRefs(item)) {
    const uint16_t slot = FindDictSlot(engine, static_cast<uint32_t>(r.creator), static_cast<uint32_t>(r.dictId));
    // A reference to a dictionary that is not installed yields no slot below the count and is
    // skipped.
    if (slot >= dictCount) continue;
    // The stored entry is mapped to the dictionary's current entry id; a negative result skips the
    // reference.
    const int32_t entry = MapDictEntryId(engine, slot, r.entry);
    if (entry < 0) continue;
    std::u16string defn = TakeText(GetEntryDefinitionText(c->store, slot, static_cast<uint32_t>(entry)));
    // The first non-empty definition wins; later references are not read.
    if (!defn.empty()) return defn;
  }
  // Without remap, or without any order-list slots, a card whose references gave nothing keeps an
  // empty definition.
  if (!c->settings.remap || c->remapSlots.empty()) return {};
  const std::u16string hw = WithoutAt(item.hw), althw = WithoutAt(item.althw), pron = WithoutAt(item.pron);
  SearchResultList* list =
      FindEntriesByHeadword(engine, c->remapSlots.data(), static_cast<uint32_t>(c->remapSlots.size()), W(hw), W(althw),
                            W(pron), item.language, 65535, 0, 1, 1, 0);
  std::u16string defn;
  if (list && list->count > 0) {
    // Only the search's first match is used.
    const uint16_t slot = static_cast<uint16_t>(list->items[0].first & 0xFFF);
    int32_t entry = static_cast<int32_t>(list->items[0].entry);
    // An entry found in a user dictionary is mapped like a stored reference; other kinds are used
    // as found.
    if (GetDictKind(engine, slot) == kDictKindUser) entry = MapDictEntryId(engine, slot, entry);
    if (entry >= 0) defn = TakeText(GetEntryDefinitionText(c->store, slot, static_cast<uint32_t>(entry)));
  }
  FreeResultList(list);
  return defn;
}

// --- XML ------------------------------------------------------------------

XmlAttrValue Int(uint32_t index, int32_t value) { return {index, nullptr, nullptr, value}; }
// Each builder fills exactly one kind of value: an integer in Int, UTF-8 text here, wide text in
// Wide.
XmlAttrValue Utf8(uint32_t index, const char* text) { return {index, text, nullptr, 0}; }
XmlAttrValue Wide(uint32_t index, const WCHAR* text) { return {index, nullptr, text, 0}; }

// Writes one empty element per reference that has no -1 part. The creator attribute is left out
// when it is 0, so an element has two or three attributes. Failures are OR-ed: one failed element
// does not stop the rest.
int WriteXmlDictRefs(ExportContext* c, const ExportItem& item) {
  int rc = 0;
  for (const DictRef& r : CardRefs(item)) {
    if (r.creator == -1 || r.dictId == -1 || r.entry == -1) continue;
    char id[kXmlDictIdTextSize];
    FormatXmlDictId(r.dictId, id);
    XmlAttrValue v[3];
    uint32_t n = 0;
    if (r.creator != 0) v[n++] = Int(kXmlDictRefCreator, r.creator);
    v[n++] = Utf8(kXmlDictRefId, id);
    v[n++] = Int(kXmlDictRefEntry, r.entry);
    rc |= WriteXmlElement(&c->text, kXmlEmptyTag, kXmlDictRef, v, n);
  }
  return rc;
}

// 1 when the card's categories cannot be read; 0 with nothing written when it has none (a null
// list). A category whose path cannot be built is skipped.
int WriteXmlCatAssigns(ExportContext* c, int32_t card) {
  int32_t* ids = nullptr;
  int32_t count = 0;
  if (GetCardCategoryIds(c->store, card, &ids, &count) != 0) return 1;
  if (!ids) return 0;
  int rc = 0;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR path[kPathMax] = {};
    if (GetCategoryPath(c->store, ids[i], path, kPathMax) != 0) continue;
    const XmlAttrValue v = Wide(kXmlCatAssignCategory, path);
    rc |= WriteXmlElement(&c->text, kXmlEmptyTag, kXmlCatAssign, &v, 1);
  }
  LocalFree(ids);
  return rc;
}

// A score-file count of kFlashUnread makes the result 1 and, being negative, runs the loop zero
// times. A score file without a readable score for the card, or without a readable name, is
// skipped.
int WriteXmlScores(ExportContext* c, int32_t card) {
  const int32_t n = GetScorefileCount(c->store);
  int rc = n == kFlashUnread ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t scorefile = GetScorefileIdByIndex(c->store, i);
    CardScoreRecord s;
    if (ReadCardScore(c->store, scorefile, card, &s, 1) != 0) continue;
    WCHAR name[kFlashNameMax] = {};
    uint32_t length = kFlashNameMax;
    if (GetScorefileName(c->store, scorefile, name, &length) != 0) continue;
    char history[kScoreHistoryMax + 1] = {};
    // History stops at its first 0, and each value becomes one digit capped at 9. For example, {3,
    // 12, 1, 0} gives "391".
    for (uint32_t h = 0; h < kScoreHistoryMax && s.history[h]; ++h)
      history[h] = static_cast<char>('0' + (s.history[h] > 9 ? 9 : s.history[h]));
    XmlAttrValue v[12] = {
        Wide(kXmlScoreFile, name),
        Int(kXmlScoreScore, s.score),
        Int(kXmlScoreDifficulty, s.difficulty),
        Utf8(kXmlScoreHistory, history),
        Int(kXmlScoreCorrect, s.correct),
        Int(kXmlScoreIncorrect, s.incorrect),
        Int(kXmlScoreReviewed, s.reviewed),
        Int(kXmlScoreSinceLast, s.sinceLastChange),
        Int(kXmlScoreFirstReviewed, s.firstReviewedTime),
        Int(kXmlScoreLastReviewed, s.lastReviewedTime),
    };
    // Ten attributes are always written; priority and force-pool are added only for the values
    // their name functions accept, up to twelve.
    uint32_t count = 10;
    if (s.priority >= kPriorityHigh && s.priority <= kPriorityVeryLow)
      v[count++] = Utf8(kXmlScorePriority, XmlPriorityName(s.priority));
    if (s.poolMark == kPoolForceAdd || s.poolMark == kPoolExclude)
      v[count++] = Utf8(kXmlScoreForcePool, XmlForcePoolName(s.poolMark));
    rc |= WriteXmlElement(&c->text, kXmlEmptyTag, kXmlScoreInfo, v, count);
  }
  return rc;
}

// Returns 0 or 1. The card element carries only the language unless dates are asked for. A
// user-dictionary entry gets no references, categories or scores.
int WriteXmlCard(ExportContext* c, const ExportItem& item) {
  TextBuffer* tb = &c->text;
  XmlAttrValue card[3] = {Utf8(kXmlCardLanguage, XmlLanguageName(item.language)), Int(kXmlCardCreated, item.created),
                          Int(kXmlCardModified, item.modified)};
  int rc = WriteXmlElement(tb, kXmlStartTag, kXmlCard, card, c->settings.dates ? 3 : 1);
  rc |= WriteXmlElement(tb, kXmlStartTag, kXmlEntry, nullptr, 0);
  const XmlAttrValue sc = Utf8(kXmlHeadwordCharset, "sc");
  const XmlAttrValue tc = Utf8(kXmlHeadwordCharset, "tc");
  // The simplified headword carries a charset attribute only when a traditional one follows; the
  // traditional one always carries it.
  if (!item.hw.empty()) rc |= WriteXmlTextElement(tb, kXmlHeadword, &sc, item.althw.empty() ? 0 : 1, W(item.hw), kAt);
  if (!item.althw.empty()) rc |= WriteXmlTextElement(tb, kXmlHeadword, &tc, 1, W(item.althw), kAt);
  if (!item.pron.empty()) {
    const XmlAttrValue pron[2] = {Utf8(kXmlPronType, "hypy"), Utf8(kXmlPronTones, "numbers")};
    rc |= WriteXmlTextElement(tb, kXmlPron, pron, 2, W(item.pron), kAt);
  }
  if (!item.defn.empty()) rc |= WriteXmlTextElement(tb, kXmlDefn, nullptr, 0, W(item.defn), 0);
  rc |= WriteXmlElement(tb, kXmlEndTag, kXmlEntry, nullptr, 0);
  if (!item.isEntry) {
    rc |= WriteXmlDictRefs(c, item);
    rc |= WriteXmlCatAssigns(c, item.id);
    if (c->settings.statistics) rc |= WriteXmlScores(c, item.id);
  }
  rc |= WriteXmlElement(tb, kXmlEndTag, kXmlCard, nullptr, 0);
  return rc ? 1 : 0;
}

// --- Text -----------------------------------------------------------------

int WriteTextLine(ExportContext* c, const ExportItem& item) {
  const std::u16string hw = WithoutAt(item.hw), althw = WithoutAt(item.althw), pron = WithoutAt(item.pron);
  std::u16string line;
  switch (c->settings.charset) {
    case kExportCharsetSimp:
      line = hw.empty() ? althw : hw;
      break;
    case kExportCharsetTrad:
      line = althw.empty() ? hw : althw;
      break;
    default:
      if (hw.empty()) line = althw;
      else
        line = althw.empty() ? hw : hw + u"[" + althw + u"]";
  }
  std::u16string defn;
  // TABs are dropped and CR or LF become blanks, so a definition cannot add fields or lines.
  for (char16_t ch : item.defn) {
    if (ch == u'\t') continue;
    defn.push_back(ch == u'\r' || ch == u'\n' ? u' ' : ch);
  }
  // A TAB ends the headword whenever anything follows it: without it a
  // pronunciation would run into the headword and read back as part of it.
  if (!pron.empty() || !defn.empty()) line.push_back(u'\t');
  line += pron;
  if (c->layoutLanguage == kExportChineseEnglish) {
    if (!defn.empty()) line.push_back(u'\t');
  } else if (!pron.empty() && !defn.empty()) {
    line.push_back(u' ');
  }
  line += defn;
  line += u"\r\n";
  return Append(c, line);
}

// --- Items ----------------------------------------------------------------

std::u16string Column16(sqlite3_stmt* row, int column) { return Str(SqlColumnText16(row, column)); }

// The places in a user-dictionary row as SelectUserDictEntriesForExport
// selects it.
enum : int {
  // Column indexes in the order SelectUserDictEntriesForExport returns them.
  kEntryRowWord,
  kEntryRowAltWord,
  kEntryRowPron,
  kEntryRowDefn,
  kEntryRowCreated,
  kEntryRowModified,
  kEntryRowLanguage,
};

// Writes one card row (the 13 columns of the cards table in table order,
// so that a column's index is its place) or, with entryFlag, one
// user-dictionary row. 0 also when the language filter leaves it out; 1
// when it could not be written.
int WriteCardRecord(ExportContext* c, sqlite3_stmt* row, int entryFlag) {
  ExportItem item;
  item.isEntry = entryFlag != 0;
  if (entryFlag) {
    item.hw = Column16(row, kEntryRowWord);
    item.althw = Column16(row, kEntryRowAltWord);
    item.pron = Column16(row, kEntryRowPron);
    item.defn = Column16(row, kEntryRowDefn);
    item.created = SqlColumnInt(row, kEntryRowCreated);
    item.modified = SqlColumnInt(row, kEntryRowModified);
    item.language = static_cast<uint32_t>(SqlColumnInt(row, kEntryRowLanguage));
  } else {
    item.id = SqlColumnInt(row, kCardId);
    item.language = static_cast<uint32_t>(SqlColumnInt(row, kCardLang));
    item.hw = Column16(row, kCardHw);
    item.althw = Column16(row, kCardAltHw);
    item.pron = Column16(row, kCardPron);
    item.defn = Column16(row, kCardDefn);
    item.creator = SqlColumnIsNull(row, kCardDictCreator) ? -1 : SqlColumnInt(row, kCardDictCreator);
    item.dictId = SqlColumnIsNull(row, kCardDictId) ? -1 : SqlColumnInt(row, kCardDictId);
    item.entryKey = SqlColumnIsNull(row, kCardDictEntry) ? -1 : SqlColumnInt(row, kCardDictEntry);
    item.altRefs = Column16(row, kCardAltDictRefs);
    item.created = SqlColumnInt(row, kCardCreated);
    item.modified = SqlColumnInt(row, kCardModified);
  }
  // A row left out by the language filter returns 0 without being counted or written.
  if (c->languageFilter != kExportAnyLanguage && item.language != c->languageFilter) return 0;
  // The card's own definition is kept only with cardDefinitions. An empty one is then filled from
  // the dictionaries if dictDefinitions is set, for cards only.
  if (!c->settings.cardDefinitions) item.defn.clear();
  if (item.defn.empty() && c->settings.dictDefinitions && !entryFlag) item.defn = DictionaryDefinition(c, item);
  ++c->written;
  return c->settings.format == kExportFormatXml ? WriteXmlCard(c, item) : WriteTextLine(c, item);
}

// Selects every card column in index order, sorted by id: all cards, or with card only the row of
// that id. Null when preparing fails.
sqlite3_stmt* SelectCards(ExportContext* c, const int32_t* card) {
  SqlTerm select[kCardColumnCount] = {};
  for (uint32_t i = 0; i < kCardColumnCount; ++i) select[i].column = static_cast<int16_t>(i);
  const SqlTerm where = card ? FlashIntTerm(kCardId, *card) : SqlTerm{};
  SqlTerm order{};
  order.column = kCardId;
  SqlQuery q = FlashSelect(kCardRows, &where, card ? 1 : 0, select, kCardColumnCount);
  q.order = &order;
  q.orderCount = 1;
  return SqlPrepareSelect(c->store->database, &q);
}

// kExportCardVanished when the card no longer exists.
int WriteCardById(ExportContext* c, int32_t card) {
  // The lock covers the select, the step, the formatting and the finalize.
  EngineLockGuard lock;
  sqlite3_stmt* row = SelectCards(c, &card);
  if (!row) return 1;
  const int step = SqlStep(row);
  // kExportCardVanished when no row comes back, so a card deleted after it was listed is skipped;
  // 1 on a step error.
  int rc = kExportCardVanished;
  if (step == SQLITE_ROW) rc = WriteCardRecord(c, row, 0);
  else if (step != SQLITE_DONE)
    rc = 1;
  SqlFinalize(row);
  return rc;
}

// After each item: flush, then report.
int ItemDone(ExportContext* c, uint32_t total) {
  const int rc = FlushExportBuffer(c);
  if (rc != 0) return rc;
  if (c->settings.run.progress) c->settings.run.progress(c->caller, c->written, total);
  return 0;
}

// A null list writes nothing. A vanished card is skipped without a progress report; any other
// failure ends the list.
int WriteCardList(ExportContext* c, const ChunkedArray* list, uint32_t total) {
  if (!list) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const int rc = WriteCardById(c, GetChunkedArrayItem(list, i));
    if (rc == kExportCardVanished) continue;
    if (rc != 0) return rc;
    if (const int done = ItemDone(c, total); done != 0) return done;
  }
  return 0;
}

// Steps a statement positioned on its first row (or not yet stepped when
// `stepFirst`), writing each row with the progress out of `total` (0:
// unknown). 0 when the rows ended.
int WriteRows(ExportContext* c, sqlite3_stmt* rows, int entryFlag, bool stepFirst, uint32_t total) {
  // The lock is held for each row's step and formatting and released for ItemDone, so blocks are
  // handed over without it. With stepFirst false the statement must already be on its first row.
  int step = SQLITE_ROW;
  for (bool first = true;; first = false) {
    {
      EngineLockGuard lock;
      if (!first || stepFirst) step = SqlStep(rows);
      if (step != SQLITE_ROW) break;
      if (WriteCardRecord(c, rows, entryFlag) != 0) return 1;
    }
    if (const int rc = ItemDone(c, total); rc != 0) return rc;
  }
  // The loop ended on something other than SQLITE_DONE: a step error, so 1.
  return step == SQLITE_DONE ? 0 : 1;
}

// The cards an export of every card writes (those of the language asked
// for): the total its progress counts up to; 0 when they cannot be counted.
uint32_t CountCardsToWrite(ExportContext* c) {
  // The language term is used only when filtering; otherwise every row of the cards table is
  // counted.
  const bool filtered = c->languageFilter != kExportAnyLanguage;
  const SqlTerm where = FlashIntTerm(kCardLang, static_cast<int32_t>(c->languageFilter));
  const SqlQuery q = FlashSelect(kCardRows, &where, 1, nullptr, 0);
  EngineLockGuard lock;
  const int64_t n = SqlCount(c->store->database, kFlashCardsTable, filtered ? &q : nullptr);
  // Errors, an empty table and counts beyond 32 bits all give 0, which means an unknown total.
  return n > 0 && n <= UINT32_MAX ? static_cast<uint32_t>(n) : 0;
}

// The ids of the cards of the export's language, ascending; false when
// they cannot be read.
bool CardsOfLanguage(ExportContext* c, std::vector<int32_t>* ids) {
  const SqlTerm where = FlashIntTerm(kCardLang, static_cast<int32_t>(c->languageFilter));
  EngineLockGuard lock;
  sqlite3_stmt* rows = QueryCardsWhere(c->store, &where, 1);
  if (!rows) return false;
  int step;
  while ((step = SqlStep(rows)) == SQLITE_ROW) ids->push_back(SqlColumnInt(rows, kQueriedCardId));
  SqlFinalize(rows);
  // Sorted so that WriteByCategory can use binary_search.
  std::sort(ids->begin(), ids->end());
  return step == SQLITE_DONE;
}

// The statement is prepared and finalized under the lock; WriteRows takes the lock itself for each
// row.
int WriteAllCards(ExportContext* c) {
  const uint32_t total = CountCardsToWrite(c);
  sqlite3_stmt* rows = nullptr;
  {
    EngineLockGuard lock;
    rows = SelectCards(c, nullptr);
  }
  if (!rows) return 1;
  const int rc = WriteRows(c, rows, 0, true, total);
  EngineLockGuard lock;
  SqlFinalize(rows);
  return rc;
}

// Every category below parent, depth first, in the order of the tree.
void AppendTree(FlashcardStore* store, int32_t parent, int depth, std::vector<int32_t>* out) {
  // The depth limit ends the recursion after three levels, even on a damaged parent chain.
  if (depth > kCategoryMaxLevel) return;
  // Called with null out-pointers to get only the child count.
  const int32_t n = GetChildRange(store, parent, nullptr, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t id = GetChildCategory(store, parent, i);
    // Non-positive answers, such as -1 or kFlashUnread, are skipped.
    if (id <= 0) continue;
    out->push_back(id);
    AppendTree(store, id, depth + 1, out);
  }
}

std::vector<int32_t> CategoryTree(ExportContext* c) {
  std::vector<int32_t> ids;
  // Held for the whole walk, so the tree is read in one go.
  EngineLockGuard lock;
  AppendTree(c->store, kCategoryRoot, 0, &ids);
  return ids;
}

// Text grouped by category. Without chosen it covers Uncategorized and then the whole tree. With
// chosen it covers the expanded choice, with Uncategorized first if it was among them; every other
// pseudo id is dropped.
int WriteByCategory(ExportContext* c, bool chosen) {
  std::vector<int32_t> ids;
  if (!chosen) {
    ids.push_back(kCategoryUncategorized);
    const std::vector<int32_t> tree = CategoryTree(c);
    ids.insert(ids.end(), tree.begin(), tree.end());
  } else {
    uint32_t n = 0;
    int32_t* expanded = nullptr;
    {
      EngineLockGuard lock;
      expanded = ExpandCategoryIds(c->store, c->settings.run.categoryIds, c->settings.run.categoryCount, &n);
    }
    if (!expanded) return 1;
    bool uncategorized = false;
    for (uint32_t i = 0; i < n; ++i) uncategorized = uncategorized || expanded[i] == kCategoryUncategorized;
    if (uncategorized) ids.push_back(kCategoryUncategorized);
    for (uint32_t i = 0; i < n; ++i)
      if (expanded[i] > 0) ids.push_back(expanded[i]);
    LocalFree(expanded);
  }
  // Every category's cards first: a card is written once under each of its
  // categories, and the progress counts up to all of these.
  struct Group {
    int32_t id;
    ChunkedArray* cards;
    // The category path; not read for Uncategorized, which is written without a heading.
    WCHAR path[kPathMax];
  };
  std::vector<Group> groups;
  // Cards of another language are left out as they come: they are not
  // counted.
  std::vector<int32_t> ofLanguage;
  const bool filtered = c->languageFilter != kExportAnyLanguage;
  // When the language's card ids cannot be read, the total stays 0: unknown.
  const bool countable = !filtered || CardsOfLanguage(c, &ofLanguage);
  uint32_t total = 0;
  int rc = 0;
  for (const int32_t id : ids) {
    Group g{id, nullptr, {}};
    bool pathOk = true;
    {
      EngineLockGuard lock;
      g.cards = ListCategoryCards(c->store, id);
      if (id != kCategoryUncategorized) pathOk = GetCategoryPath(c->store, id, g.path, kPathMax) == 0;
    }
    // A category whose cards cannot be listed ends the export with 1.
    if (!g.cards) {
      rc = 1;
      break;
    }
    // Only groups with cards and a readable path are kept; the others are freed at once.
    if (g.cards->count > 0 && pathOk) {
      // A card is counted once for each group it appears in. For example, a card in two categories
      // counts 2, matching how often it is written.
      for (int32_t i = 0; i < g.cards->count && countable; ++i)
        if (!filtered || std::binary_search(ofLanguage.begin(), ofLanguage.end(),
                                            static_cast<int32_t>(GetChunkedArrayItem(g.cards, i))))
          ++total;
      groups.push_back(g);
    } else {
      FreeChunkedArray(g.cards);
    }
  }
  for (const Group& g : groups) {
    if (rc != 0) break;
    if (g.id != kCategoryUncategorized) {
      // The "// path" heading is flushed as an item of its own; it is neither counted nor
      // reported.
      rc = AppendAscii(c, "// ");
      rc |= TextBufAppendWide(&c->text, g.path, 0);
      rc |= AppendAscii(c, "\r\n");
      rc = rc ? 1 : FlushExportBuffer(c);
    }
    if (rc == 0) rc = WriteCardList(c, g.cards, total);
  }
  // Every kept group is freed, including those left unwritten after a failure.
  for (const Group& g : groups) FreeChunkedArray(g.cards);
  return rc;
}

int WriteUserDictEntries(ExportContext* c) {
  sqlite3_stmt* rows = nullptr;
  {
    EngineLockGuard lock;
    rows = SelectUserDictEntriesForExport(c->engine, c->userDictSlot);
  }
  // A null statement means no entries and is reported as success.
  if (!rows) return 0;  // no entries
  int32_t total = 0;
  {
    EngineLockGuard lock;
    total = GetUserDictEntryCount(c->engine, c->userDictSlot);
  }
  // The statement comes back already on its first row, so stepFirst is false. A count of zero or
  // less gives an unknown total.
  const int rc = WriteRows(c, rows, 1, false, total > 0 ? static_cast<uint32_t>(total) : 0);
  EngineLockGuard lock;
  SqlFinalize(rows);
  return rc;
}

// --- Set-up ---------------------------------------------------------------

void CollectRemapSlots(ExportContext* c) {
  // Slots are collected in order-list order; slots at or beyond the dictionary count are skipped,
  // and duplicates are kept once.
  const uint16_t count = GetDictCount(c->engine);
  for (DictOrderList* list : c->engine->orderLists) {
    if (!list) continue;
    for (uint16_t i = 0; i < list->count; ++i) {
      const uint32_t slot = list->items[i].slot;
      if (slot >= count) continue;
      bool seen = false;
      for (uint32_t s : c->remapSlots) seen = seen || s == slot;
      if (!seen) c->remapSlots.push_back(slot);
    }
  }
}

int WriteXmlHead(ExportContext* c) {
  int rc = AppendAscii(c, kXmlDeclaration);
  WCHAR platform[kPlatformNameSize] = {};
  GetPlatformName(platform);
  XmlAttrValue root[5];
  uint32_t n = 0;
  root[n++] = Int(kXmlRootFormatVersion, kXmlFormatVersion);
  // The name attribute is left out when documentName is empty.
  if (c->settings.documentName[0]) root[n++] = Wide(kXmlRootName, c->settings.documentName);
  root[n++] = Utf8(kXmlRootGenerator, kExportGenerator);
  root[n++] = Wide(kXmlRootPlatform, platform);
  root[n++] = Int(kXmlRootCreated, FlashNow());
  rc |= WriteXmlElement(&c->text, kXmlStartTag, kXmlSorviFlash, root, n);
  // Only an export of every card lists the whole category tree, empty categories included. A
  // category whose path cannot be read is left out of that list.
  if (c->settings.target == kExportTargetCards && c->settings.scope == kExportScopeAll) {
    rc |= WriteXmlElement(&c->text, kXmlStartTag, kXmlCategories, nullptr, 0);
    for (const int32_t id : CategoryTree(c)) {
      WCHAR path[kPathMax] = {};
      {
        EngineLockGuard lock;
        if (GetCategoryPath(c->store, id, path, kPathMax) != 0) continue;
      }
      const XmlAttrValue v = Wide(kXmlCategoryName, path);
      rc |= WriteXmlElement(&c->text, kXmlEmptyTag, kXmlCategory, &v, 1);
    }
    rc |= WriteXmlElement(&c->text, kXmlEndTag, kXmlCategories, nullptr, 0);
  }
  // The cards element stays open; ExportFlashcards closes it after a successful run.
  rc |= WriteXmlElement(&c->text, kXmlStartTag, kXmlCards, nullptr, 0);
  return rc ? 1 : FlushExportBuffer(c);
}

void WriteByteOrderMark(ExportContext* c) {
  static constexpr uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
  static constexpr uint8_t kLe[] = {0xFF, 0xFE};
  static constexpr uint8_t kBe[] = {0xFE, 0xFF};
  // GB2312 and Big5 get no mark. The bytes enter the block raw and go out with the first block
  // handed over.
  if (c->encoding == kExportUtf8) AppendBytes(c, kUtf8, 3);
  else if (c->encoding == kExportUtf16Le)
    AppendBytes(c, kLe, 2);
  else if (c->encoding == kExportUtf16Be)
    AppendBytes(c, kBe, 2);
}

int RunExport(ExportContext* c) {
  const ExportSettingsRecord& s = c->settings;
  const bool xml = s.format == kExportFormatXml;
  int rc = 0;
  // A user-dictionary target ignores the scope.
  if (s.target == kExportTargetUserDict) return WriteUserDictEntries(c);
  const ExportRunTime& run = s.run;
  const bool chosen = s.scope == kExportScopeCategories;
  if (s.scope == kExportScopeResults) {
    // The result list's count is the progress total; a null list writes nothing.
    rc = WriteCardList(c, run.resultCards, run.resultCards ? static_cast<uint32_t>(run.resultCards->count) : 0);
  } else if (chosen && (xml || !s.categories)) {
    // The chosen categories' cards, each once.
    if (!run.categoryIds || run.categoryCount == 0) return 0;
    ChunkedArray* list = nullptr;
    {
      EngineLockGuard lock;
      list = ListCardsOfCategories(c->store, run.categoryIds, run.categoryCount, 1);
    }
    // Failing to list the chosen categories' cards ends with 1.
    if (!list) return 1;
    rc = WriteCardList(c, list, static_cast<uint32_t>(list->count));
    FreeChunkedArray(list);
  } else if (!xml) {
    // An empty choice writes nothing and counts as success, like the branch above.
    if (chosen && (!run.categoryIds || run.categoryCount == 0)) return 0;
    rc = WriteByCategory(c, chosen);
  } else if (!chosen) {
    rc = WriteAllCards(c);
  }
  return rc;
}

}  // namespace

// Only a text export in GB2312 or Big5 can lack its code page. XML is always UTF-8, and other
// encodings are not checked here.
int CheckExportEncoding(DictEngine* engine, const ExportSettingsRecord* settings) {
  // Only the code pages can be missing; other values are the export's own
  // refusal.
  if (!settings || settings->format == kExportFormatXml ||
      (settings->encoding != kExportGb2312 && settings->encoding != kExportBig5))
    return 0;
  EngineLockGuard lock;
  return IsTextEncodingAvailable(engine, settings->encoding, 0) ? 0 : kExportNoCodePage;
}

int ExportFlashcards(DictEngine* engine, ExportSettingsRecord* settings) {
  // Refusals return before any allocation and before the caller's callbacks run.
  if (!engine || !settings || !AreExportSettingsValid(settings)) return 1;
  if (CheckExportEncoding(engine, settings) != 0) return kExportNoCodePage;
  auto* c = new ExportContext;
  c->engine = engine;
  c->caller = settings;
  c->settings = *settings;
  ExportSettingsRecord& s = c->settings;
  {
    EngineLockGuard lock;
    c->store = GetFlashcardStore(engine);
    if (s.target == kExportTargetUserDict) {
      // The slot must hold a user dictionary. Its language replaces the layout language only when
      // it is one of the two layouts.
      c->userDictSlot = FindDictSlot(engine, s.dictCreator, s.dictId);
      if (!GetUserDictSlot(engine, c->userDictSlot)) {
        FreeExportContext(c);
        return 1;
      }
      const uint32_t language = GetDictLanguage(engine, c->userDictSlot);
      if (language == kExportChineseEnglish || language == kExportEnglishChinese) s.language = language;
    } else {
      if (!c->store || !c->store->database) {
        FreeExportContext(c);
        return 1;
      }
      // Order-list slots are read under the same lock as the store.
      if (s.remap) CollectRemapSlots(c);
      // Read on purpose before the cards: a tree or a list not read would
      // leave the cards' categories and scores out of the file unsaid.
      if (LoadCategories(c->store) != 0 || !LoadFlashList(c->store, kFlashListScorefiles)->loaded) {
        FreeExportContext(c);
        return 1;
      }
    }
  }
  // Both buffers are checked together, and either missing one ends the export with 1.
  c->block = static_cast<uint8_t*>(MemAlloc(kExportBlockSize + kBlockSlack));
  TextBufInit(&c->text);
  if (!c->block || !c->text.handle) {
    FreeExportContext(c);
    return 1;
  }
  const bool xml = s.format == kExportFormatXml;
  c->layoutLanguage = s.language;
  // XML ignores the language filter and the encoding of the settings.
  if (xml) {
    c->languageFilter = kExportAnyLanguage;
    c->encoding = kExportUtf8;
  } else {
    // The entries of one user dictionary share its language.
    c->languageFilter = s.target == kExportTargetUserDict ? kExportAnyLanguage : s.language;
    c->encoding = s.encoding;
  }
  int rc = 0;
  if (xml) {
    rc = WriteXmlHead(c);
  } else {
    WriteByteOrderMark(c);
  }
  if (rc == 0) rc = RunExport(c);
  // After a failed run, the closing tags are not written.
  if (rc == 0 && xml) {
    rc = WriteXmlElement(&c->text, kXmlEndTag, kXmlCards, nullptr, 0);
    rc |= WriteXmlElement(&c->text, kXmlEndTag, kXmlSorviFlash, nullptr, 0);
    rc = rc ? 1 : FlushExportBuffer(c);
  }
  // The last block's write counts like every other: a full disk at the
  // very end must not be reported as a finished export.
  if (rc == 0) rc = Write(c, c->block, c->fill);
  FreeExportContext(c);
  return rc;
}
