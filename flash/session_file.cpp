/*
 * Saves a running flashcard session to an app stream file and rebuilds it from there. The file is
 * a six-word head, then the session record, written and read by the same Codec walk so both
 * directions share one layout, then a run of chunks that each start with their byte size, type,
 * role and index and carry the card list, order, weight ring, forced dictionary slots, pools and
 * field sequence. Resume accepts this build's record size or an older, shorter one, reads chunks
 * until the end of the file, checks every index against the lists read, and requires the session's
 * score table to exist in the store. Tick marks are stored as elapsed times and rebased on the
 * current ticks when the session is read back.
 */
#include "flash/session_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/sql_properties.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "engine/stream_file.h"
#include "flash/chunked_array.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

namespace {

// The head: version, head-plus-record byte size, database id, then the ticks since the session
// started, since the card was shown, and since the answer was shown (0 when it was not).
constexpr uint32_t kHeadWords = 6;
constexpr uint32_t kHeadBytes = kHeadWords * 4;
// Every chunk starts with four words: byte size, type, role, index. An array head adds count,
// chunk count, width, per-chunk, max chunks and a weights flag (ten words in all); an int or byte
// list head adds count and capacity (six).
constexpr uint32_t kChunkHeadWords = 4;
constexpr uint32_t kArrayHeadWords = 10;
constexpr uint32_t kListHeadWords = 6;
// Bounds a damaged file cannot exceed: the largest lists a session makes.
constexpr uint32_t kMaxChunksLimit = 512;
// Per-chunk item limit for an array read back, and the capacity limit of an int or byte list read
// back.
constexpr uint32_t kPerChunkLimit = 4096;
constexpr uint32_t kIntChunkLimit = 1u << 20;
// One ring entry is stored as three words: card, weight, chunk.
constexpr uint32_t kRingEntryWords = 3;

// Appends v low byte first, so 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Writes or reads the record, one field after another, every number as
// little-endian words; the same walk serves both directions so the layout
// cannot drift between them.
struct Codec {
  // Selects the direction: writing appends to out; reading takes words from in[pos..size).
  bool writing;
  std::vector<uint8_t>* out = nullptr;
  const uint8_t* in = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // Set once a read would run past size and never cleared; the caller checks it after the whole
  // walk.
  bool failed = false;

  // On a failed read v keeps its value, so a zeroed session keeps zeros.
  void U32(uint32_t& v) {
    if (writing) {
      PutU32(*out, v);
    } else if (pos + 4 <= size) {
      v = GetU32(in + pos);
      pos += 4;
    } else {
      failed = true;
    }
  }
  // Stored as its bit pattern, so -1 becomes 0xFFFFFFFF and reads back as -1.
  void I32(int32_t& v) {
    uint32_t u = static_cast<uint32_t>(v);
    U32(u);
    v = static_cast<int32_t>(u);
  }
  // Low word first: 0x100000002 is written as 2, then 1.
  void I64(int64_t& v) {
    uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(v)),
             hi = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    U32(lo);
    U32(hi);
    v = static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
  }
  // Same two words as I64, by way of the bit pattern.
  void U64(uint64_t& v) {
    int64_t s = static_cast<int64_t>(v);
    I64(s);
    v = static_cast<uint64_t>(s);
  }
  // A byte still takes a whole word; on reading only the low byte is kept.
  void U8(uint8_t& v) {
    uint32_t u = v;
    U32(u);
    v = static_cast<uint8_t>(u);
  }
  // Raw bytes, copied as they are and not padded to a word; the length must match sizeof on both
  // sides.
  void Bytes(uint8_t* p, size_t n) {
    if (writing) {
      out->insert(out->end(), p, p + n);
    } else if (pos + n <= size) {
      std::memcpy(p, in + pos, n);
      pos += n;
    } else {
      failed = true;
    }
  }
  // A block made only of int32 members, each encoded on its own.
  template <class T>
  void Ints(T& block) {
    static_assert(sizeof(T) % sizeof(int32_t) == 0);
    // Copied out to an array so each int32 member passes through I32 in either direction, then
    // copied back.
    int32_t v[sizeof(T) / sizeof(int32_t)];
    std::memcpy(v, &block, sizeof v);
    for (int32_t& x : v) I32(x);
    std::memcpy(&block, v, sizeof v);
  }
};

// The field order here is part of the file layout; history goes as raw bytes.
void WalkScore(Codec& c, CardScoreRecord& r) {
  c.I32(r.score);
  c.I32(r.difficulty);
  c.Bytes(r.history, sizeof r.history);
  c.I32(r.correct);
  c.I32(r.incorrect);
  c.I32(r.reviewed);
  c.I32(r.sinceLastChange);
  c.I32(r.firstReviewedTime);
  c.I32(r.lastReviewedTime);
  c.I32(r.scoreIncTime);
  c.I32(r.scoreDecTime);
  c.I32(r.priority);
  c.I32(r.poolMark);
}

// Each array is walked whole, whatever its count says.
void WalkFieldSet(Codec& c, SessionFieldSet& f) {
  for (uint32_t& v : f.shown) c.U32(v);
  c.I32(f.shownCount);
  for (uint32_t& v : f.asked) c.U32(v);
  c.I32(f.askedCount);
  for (uint32_t& v : f.display) c.U32(v);
  c.I32(f.displayCount);
  c.I32(f.scoreFrom);
  c.I32(f.scoreTo);
}

// Every field but the owner's pointers, the lists (chunks follow the
// record) and the tick marks (the head holds them as elapsed times).
void WalkRecord(Codec& c, FlashSession& s) {
  // This order is the record layout: reordering or inserting a field breaks every saved file. A
  // new field goes at the end behind a pos < size check, with a matching entry in
  // kOlderRecordShortfalls.
  c.I32(s.profile);
  c.I32(s.method);
  c.U64(s.totalWeight);
  c.I32(s.cardsToAsk);
  c.I32(s.dueToAsk);
  c.I32(s.dueCount);
  c.U8(s.unlimited);
  c.U8(s.noRepeat);
  c.U8(s.allowInvalid);
  c.I32(s.forceDictsMode);
  c.I32(s.questionIndex);
  c.I32(s.nextPosition);
  c.I32(s.currentCard);
  c.I32(s.currentChunk);
  c.I32(s.currentFieldSet);
  c.U32(s.dictRef.slot);
  c.I32(s.dictRef.entry);
  c.U32(s.savedDictRef.slot);
  c.I32(s.savedDictRef.entry);
  c.I32(s.correctAnswers);
  c.I32(s.incorrectAnswers);
  c.I64(s.scoreSum);
  c.I64(s.difficultySum);
  c.I32(s.browsePosition);
  for (CardScoreRecord& r : s.undo) WalkScore(c, r);
  c.Bytes(s.undone, sizeof s.undone);
  c.I32(s.undoCount);
  for (SessionFieldSet& f : s.fieldSets) WalkFieldSet(c, f);
  c.I32(s.fieldSetCount);
  c.I32(s.fieldChoice);
  c.I32(s.numChoices);
  for (int32_t& v : s.choiceIds) c.I32(v);
  for (int32_t& v : s.poolCursor) c.I32(v);
  c.I32(s.choiceCount);
  c.U32(s.comparedField);
  c.I32(s.correctChoice);
  c.I32(s.chosenIndex);
  c.Bytes(s.marks, sizeof s.marks);
  c.I32(s.markCount);
  c.I32(s.replaysUsed);
  c.I32(s.state);
  c.I32(s.savedState);
  c.I32(s.language);
  c.I32(s.testType);
  c.I32(s.learnedCount);
  c.I32(s.learnedMode);
  c.I32(s.maxReplays);
  c.U8(s.answerOverridden);
  c.U8(s.cardLeaving);
  c.I32(s.ignoreTones);
  c.I32(s.requireFilled);
  c.I32(s.repeatIncorrect);
  c.I32(s.repeatIncorrectLoop);
  c.I32(s.repeatIncorrectShuffle);
  c.U8(s.retestPass);
  c.U8(s.retestAnnounced);
  c.U8(s.dueNoticeGiven);
  c.I32(s.savePromptType);
  c.I32(s.revealSeparately);
  c.I32(s.scoreImmediately);
  c.I32(s.drawBoxHeight);
  c.U32(s.startTime);
  c.U32(s.referenceTime);
  c.Bytes(s.randomState, sizeof s.randomState);
  c.Ints(s.scoring);
  c.Ints(s.display);
  // The words added since, in the order they came: a record saved before
  // one of them existed ends there, and reads with it clear (the answer not
  // scored, no answer entry).
  if (c.writing || c.pos < c.size) c.U8(s.answerScored);
  if (c.writing || c.pos < c.size)
    for (WCHAR& unit : s.answerEntry) {
      uint32_t v = unit;
      c.U32(v);
      unit = static_cast<WCHAR>(v);
    }
  // Terminated whatever the file held, so the entry is always a terminated string.
  s.answerEntry[kAnswerEntryUnits - 1] = 0;
  // Before the question of the due cards' end had a word of its own, a
  // live session without a card past them was taken to be under it.
  if (c.writing || c.pos < c.size) c.U8(s.dueQuestionUp);
  else
    s.dueQuestionUp = s.method == kSelectRepetitionSpaced && s.dueNoticeGiven && !s.retestPass && s.currentCard < 0 &&
                      s.state != kSessionBrowsing && s.nextPosition > 0;
  // What each answer added to the statistics, for Undo. A record saved
  // before they were kept takes them from the undo rows, every answer
  // counted, as Undo then took them.
  if (c.writing || c.pos < c.size) {
    for (SessionAnswerTally& t : s.undoTallies) {
      c.I32(t.score);
      c.I32(t.difficulty);
      c.U8(t.counted);
    }
  } else {
    // Each undo row gives one tally, its score capped at kScoreCeiling and counted as 1.
    for (int32_t i = 0; i < s.undoCount && i < kSessionUndoMax; ++i)
      s.undoTallies[i] = SessionAnswerTally{std::min(s.undo[i].score, kScoreCeiling), s.undo[i].difficulty, 1};
  }
}

// The record sizes of the builds before each added word, as the lengths
// they lack: a session saved before an update still resumes.
constexpr uint32_t kAnswerEntryBytes = kAnswerEntryUnits * 4;
// Three words per undo slot: score, difficulty and the counted flag.
constexpr uint32_t kTallyBytes = kSessionUndoMax * 3 * 4;
// The three older layouts, newest first: without the due-question word and the tallies; without
// the answer entry as well; without the answer-scored word as well. Each value is that build's
// record size subtracted from this build's.
constexpr uint32_t kOlderRecordShortfalls[] = {4 + kTallyBytes, kAnswerEntryBytes + 4 + kTallyBytes,
                                               kAnswerEntryBytes + 8 + kTallyBytes};

// An answer still being entered goes with the card: the owner is asked for
// its entry as it stands. An owner with none to give (no window any more)
// leaves the entry kept before.
void TakeEntryBeingMade(FlashSession& s) {
  // Only while a question or a second choice is up is there an entry being made.
  if (!s.onText || (s.state != kSessionQuestion && s.state != kSessionSecondChoice)) return;
  WCHAR typed[kAnswerEntryUnits] = {}, entry[kAnswerEntryUnits] = {};
  s.onText(typed, entry, s.userData);
  // An empty entry from the owner keeps the one already held.
  if (!entry[0]) return;
  std::memcpy(s.answerEntry, entry, sizeof s.answerEntry);
  s.answerEntry[kAnswerEntryUnits - 1] = 0;
}

// The store's file id, which ties a saved session to the store it came from; 0 without a store,
// its properties, or that property.
uint32_t DatabaseId(FlashcardStore* store) {
  if (!store || !store->properties || kFpFileId >= store->properties->count) return 0;
  return static_cast<uint32_t>(store->properties->entries[kFpFileId].value);
}

// Whether the session's score table is in the store; a store that could
// not be read (another program holds it, or it is damaged) says neither.
enum class ScoreTable { kFound, kMissing, kUnread };
// Asks sqlite_master for the table under the engine lock: a row means found, done without a row
// means missing, and a failed prepare or any other step result means unread.
ScoreTable FindScoreTable(FlashcardStore* store, int32_t scorefile) {
  char table[kFlashScoresTableMax];
  FlashScoresTableName(scorefile, table);
  EngineLockGuard lock;
  SqlText text;
  SqlTextBegin(store->database, &text);
  SqlTextAppend(&text, "SELECT 1 FROM sqlite_master WHERE type == 'table' AND name == ");
  SqlTextAppendLiteral(&text, table);
  sqlite3_stmt* s = SqlTextPrepare(store->database, &text);
  if (!s) return ScoreTable::kUnread;
  const int step = SqlStep(s);
  SqlFinalize(s);
  return step == SQLITE_ROW ? ScoreTable::kFound : step == SQLITE_DONE ? ScoreTable::kMissing : ScoreTable::kUnread;
}

// 0 on success; the file position must advance by exactly the byte count, so a short write also
// fails.
int WriteWords(AppStreamFile* file, const std::vector<uint8_t>& bytes) {
  const uint32_t before = TellAppStreamFile(file);
  if (!bytes.empty() && WriteAppStreamFile(bytes.data(), 1, bytes.size(), file) != 0) return 1;
  return TellAppStreamFile(file) - before == bytes.size() ? 0 : 1;
}

// Reads the chunk's head words (common and type-specific); false when they
// cannot be read or the type differs.
bool ReadHead(AppStreamFile* file, uint32_t type, uint32_t words, uint32_t* head) {
  // Sized for the largest head, the array's ten words; words never exceeds it.
  uint8_t raw[kArrayHeadWords * 4];
  if (ReadAppStreamFile(raw, 4, words, file) != 0) return false;
  for (uint32_t i = 0; i < words; ++i) head[i] = GetU32(raw + 4 * i);
  return head[1] == type;
}

// A count of 0 reads nothing and succeeds.
bool ReadWords(AppStreamFile* file, uint32_t* out, uint32_t count) {
  std::vector<uint8_t> raw(static_cast<size_t>(count) * 4);
  if (count && ReadAppStreamFile(raw.data(), 4, count, file) != 0) return false;
  for (uint32_t i = 0; i < count; ++i) out[i] = GetU32(raw.data() + 4 * i);
  return true;
}

// Frees every list the session owns, but not the session itself.
void FreeLists(FlashSession* s) {
  FreeChunkedArray(s->cards);
  for (ChunkedArray* pool : s->lengthPools) FreeChunkedArray(pool);
  FreeChunkedArray(s->longPool);
  FreeChunkedArray(s->choicePool);
  if (s->ring) LocalFree(s->ring);
  if (s->order) LocalFree(s->order);
  if (s->fieldSequence) LocalFree(s->fieldSequence);
  if (s->forceDictSlots) LocalFree(s->forceDictSlots);
}

bool InRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// Answers may outnumber the cards a session asks (a re-test pass asks
// fewer, a pending answer is counted again after each resume), so the two
// answer counts and the replays are bounded by half the 32-bit range: their
// sum, and whatever a session can still add to them, stay within it.
constexpr int64_t kSessionCountMax = INT32_MAX / 2;
// The sums of scores and difficulties each take one 32-bit value per
// answer; this far below the 64-bit range no session brings them near it.
constexpr int64_t kSessionSumMax = int64_t{1} << 62;

// Every index the record holds against the lists read.
bool RecordIsSound(const FlashSession& s) {
  // Without the cards and the order nothing can be checked.
  if (!s.cards || !s.order) return false;
  // Each state and cursor against its range or the list it points into. The max keeps
  // questionIndex -1 valid when cardsToAsk is 0, where the upper bound would otherwise be -1 and
  // -1 would still pass only by chance.
  bool ok = InRange(s.state, kSessionBrowsing, kSessionAfterIncorrect) &&
            InRange(s.savedState, kSessionBrowsing, kSessionAfterIncorrect) &&
            InRange(s.testType, kTestReviewOnly, kTestTonePractice) && InRange(s.method, kSelectRandom, kSelectFixed) &&
            InRange(s.fieldSetCount, 0, kFieldSetMax) && InRange(s.currentFieldSet, -1, s.fieldSetCount - 1) &&
            InRange(s.fieldChoice, kFieldChoiceRotate, kFieldChoiceByScore) &&
            InRange(s.undoCount, 0, kSessionUndoMax) && InRange(s.markCount, 0, static_cast<int64_t>(sizeof s.marks)) &&
            InRange(s.choiceCount, 0, kChoiceMax) && InRange(s.numChoices, 0, kChoiceMax) &&
            InRange(s.browsePosition, -1, s.orderCount - 1) && s.cardsToAsk >= 0 &&
            InRange(s.questionIndex, -1, std::max(s.cardsToAsk - 1, -1)) &&
            InRange(s.correctAnswers, 0, kSessionCountMax) && InRange(s.incorrectAnswers, 0, kSessionCountMax) &&
            InRange(s.replaysUsed, 0, kSessionCountMax) && InRange(s.scoreSum, -kSessionSumMax, kSessionSumMax) &&
            InRange(s.difficultySum, -kSessionSumMax, kSessionSumMax) && InRange(s.nextPosition, 0, s.cards->count) &&
            InRange(s.dueCount, 0, s.cards->count) &&
            InRange(s.currentChunk, -1, s.cards->chunkCount - 1) && InRange(s.orderCount, 0, s.orderCapacity) &&
            InRange(s.orderCapacity, 1, kSessionOrderCapacity) && InRange(s.ringCount, 0, s.ringCapacity) &&
            InRange(s.ringCapacity, 0, 8);
  // Each field set's counts must fit its arrays: at most 4 shown, 3 asked, 5 displayed.
  for (int32_t i = 0; ok && i < s.fieldSetCount; ++i) {
    const SessionFieldSet& f = s.fieldSets[i];
    ok = InRange(f.shownCount, 0, 4) && InRange(f.askedCount, 0, 3) && InRange(f.displayCount, 0, 5);
  }
  // Frequency selection walks the weight sums and a second word per card.
  if (ok && s.method == kSelectFrequency) ok = s.cards->weightSums != nullptr && s.cards->width >= 2;
  // Browsing needs a position in the order.
  if (ok && s.state == kSessionBrowsing) ok = s.browsePosition >= 0;
  return ok;
}

}  // namespace

// The record length, measured once by walking a zeroed session in write mode; every field is
// written when writing, so the length does not depend on its values. 0 when the allocation fails.
uint32_t SavedSessionRecordSize() {
  static const uint32_t size = [] {
    std::vector<uint8_t> bytes;
    Codec c{true, &bytes};
    FlashSession* s = static_cast<FlashSession*>(LocalAlloc(LPTR, sizeof(FlashSession)));
    if (!s) return 0u;
    std::memset(s, 0, sizeof *s);
    WalkRecord(c, *s);
    LocalFree(s);
    return static_cast<uint32_t>(bytes.size());
  }();
  return size;
}

// Head, then each chunk's count, then chunkCount + 1 weight sums when weighted, then each chunk's
// count * width words. Two chunks holding 300 one-word items without weights give (2 + 300 + 10) *
// 4 = 1248 bytes. A null list writes nothing and returns 0.
int WriteChunkedArrayChunk(AppStreamFile* file, const ChunkedArray* a, uint32_t role, uint32_t index) {
  if (!a) return 0;
  const bool weights = a->weightSums != nullptr;
  const uint32_t chunks = static_cast<uint32_t>(a->chunkCount);
  const uint32_t size =
      (chunks + static_cast<uint32_t>(a->count) * a->width + kArrayHeadWords) * 4 + (weights ? (chunks + 1) * 4 : 0);
  std::vector<uint8_t> bytes;
  for (uint32_t v : std::initializer_list<uint32_t>{
           size, kChunkArray, role, index, static_cast<uint32_t>(a->count), chunks, static_cast<uint32_t>(a->width),
           static_cast<uint32_t>(a->perChunk), static_cast<uint32_t>(a->maxChunks), weights ? 1u : 0u})
    PutU32(bytes, v);
  for (uint32_t c = 0; c < chunks; ++c) PutU32(bytes, static_cast<uint32_t>(a->chunkCounts[c]));
  if (weights)
    for (uint32_t c = 0; c <= chunks; ++c) PutU32(bytes, a->weightSums[c]);
  for (uint32_t c = 0; c < chunks; ++c)
    for (int32_t i = 0; i < a->chunkCounts[c] * a->width; ++i) PutU32(bytes, a->chunks[c][i]);
  return WriteWords(file, bytes);
}

// Byte size (count + 6) * 4; capacity is stored so the reader allocates the same room.
int WriteIntChunk(AppStreamFile* file, const uint32_t* values, uint32_t count, uint32_t capacity, uint32_t role,
                  uint32_t index) {
  if (!values) return 0;
  std::vector<uint8_t> bytes;
  for (uint32_t v :
       std::initializer_list<uint32_t>{(count + kListHeadWords) * 4, kChunkInts, role, index, count, capacity})
    PutU32(bytes, v);
  for (uint32_t i = 0; i < count; ++i) PutU32(bytes, values[i]);
  return WriteWords(file, bytes);
}

// The byte size is count + 24, which need not be a whole number of words.
int WriteByteChunk(AppStreamFile* file, const uint8_t* values, uint32_t count, uint32_t capacity, uint32_t role,
                   uint32_t index) {
  if (!values) return 0;
  std::vector<uint8_t> bytes;
  for (uint32_t v :
       std::initializer_list<uint32_t>{count + kListHeadWords * 4, kChunkBytes, role, index, count, capacity})
    PutU32(bytes, v);
  bytes.insert(bytes.end(), values, values + count);
  return WriteWords(file, bytes);
}

// Reads the four common head words and seeks back, so the chunk's own reader starts at its head;
// the seek's result is returned.
int PeekChunkHead(AppStreamFile* file, uint32_t head[4]) {
  const uint32_t at = TellAppStreamFile(file);
  uint8_t raw[16];
  if (ReadAppStreamFile(raw, 4, kChunkHeadWords, file) != 0) return 1;
  for (uint32_t i = 0; i < kChunkHeadWords; ++i) head[i] = GetU32(raw + 4 * i);
  return SeekAppStreamFile(file, at);
}

// A damaged head, or any read or allocation failure, gives nullptr with nothing left allocated.
ChunkedArray* ReadChunkedArrayChunk(AppStreamFile* file, uint32_t* role, uint32_t* index) {
  uint32_t h[kArrayHeadWords];
  if (!ReadHead(file, kChunkArray, kArrayHeadWords, h)) return nullptr;
  const uint32_t size = h[0], count = h[4], chunks = h[5], width = h[6], perChunk = h[7], maxChunks = h[8],
                 weights = h[9];
  if (role) *role = h[2];
  if (index) *index = h[3];
  // Bounds a damaged file cannot exceed, and no more items than the chunks hold.
  if (width < 1 || width > 2 || weights > 1 || perChunk < 1 || perChunk > kPerChunkLimit ||
      maxChunks > kMaxChunksLimit || chunks < 1 || chunks > maxChunks || count > chunks * perChunk)
    return nullptr;
  // Worked in 64 bits so large damaged counts cannot wrap into a match.
  const uint64_t expected =
      (uint64_t{chunks} + uint64_t{count} * width + kArrayHeadWords) * 4 + (weights ? (uint64_t{chunks} + 1) * 4 : 0);
  if (size != expected) return nullptr;
  std::vector<uint32_t> counts(chunks), sums(weights ? chunks + 1 : 0);
  if (!ReadWords(file, counts.data(), chunks) || (weights && !ReadWords(file, sums.data(), chunks + 1))) return nullptr;
  uint64_t total = 0;
  for (uint32_t c = 0; c < chunks; ++c) {
    if (counts[c] > perChunk) return nullptr;
    // Without weights every chunk but the last is full: the list's index
    // arithmetic depends on it.
    if (!weights && c + 1 < chunks && counts[c] != perChunk) return nullptr;
    total += counts[c];
  }
  if (total != count) return nullptr;
  // The first chunk comes with the list; later chunks are allocated here.
  ChunkedArray* a = CreateChunkedArray(static_cast<int32_t>(width), static_cast<int32_t>(perChunk),
                                       static_cast<int32_t>(maxChunks), static_cast<int>(weights));
  if (!a) return nullptr;
  for (uint32_t c = 0; c < chunks; ++c) {
    if (c > 0) {
      a->chunks[c] = static_cast<uint32_t*>(MemAlloc(static_cast<size_t>(perChunk) * width * sizeof(uint32_t)));
      // The count includes the new chunk before its check, so a failure frees every chunk
      // allocated so far.
      a->chunkCount = static_cast<int32_t>(c + 1);
      if (!a->chunks[c]) {
        FreeChunkedArray(a);
        return nullptr;
      }
    }
    a->chunkCounts[c] = static_cast<int32_t>(counts[c]);
    if (!ReadWords(file, a->chunks[c], counts[c] * width)) {
      FreeChunkedArray(a);
      return nullptr;
    }
  }
  if (weights)
    for (uint32_t c = 0; c <= chunks; ++c) a->weightSums[c] = sums[c];
  a->count = static_cast<int32_t>(count);
  return a;
}

// Allocates capacity words (at least one) and reads count of them; the caller frees the result
// with LocalFree.
uint32_t* ReadIntChunk(AppStreamFile* file, uint32_t* count, uint32_t* capacity, uint32_t* role, uint32_t* index) {
  uint32_t h[kListHeadWords];
  if (!ReadHead(file, kChunkInts, kListHeadWords, h)) return nullptr;
  // count must fit the capacity, the capacity the limit, and the size must be exactly (count + 6)
  // * 4.
  if (h[4] > h[5] || h[5] > kIntChunkLimit || h[0] != (h[4] + kListHeadWords) * 4) return nullptr;
  auto* values = static_cast<uint32_t*>(LocalAlloc(LPTR, (h[5] ? h[5] : 1) * sizeof(uint32_t)));
  if (!values || !ReadWords(file, values, h[4])) {
    if (values) LocalFree(values);
    return nullptr;
  }
  if (count) *count = h[4];
  if (capacity) *capacity = h[5];
  if (role) *role = h[2];
  if (index) *index = h[3];
  return values;
}

uint8_t* ReadByteChunk(AppStreamFile* file, uint32_t* count, uint32_t* capacity, uint32_t* role, uint32_t* index) {
  uint32_t h[kListHeadWords];
  if (!ReadHead(file, kChunkBytes, kListHeadWords, h)) return nullptr;
  // Same checks as the int list, with a size of count + 24 bytes.
  if (h[4] > h[5] || h[5] > kIntChunkLimit || h[0] != h[4] + kListHeadWords * 4) return nullptr;
  auto* values = static_cast<uint8_t*>(LocalAlloc(LPTR, h[5] ? h[5] : 1));
  if (!values || (h[4] && ReadAppStreamFile(values, 1, h[4], file) != 0)) {
    if (values) LocalFree(values);
    return nullptr;
  }
  if (count) *count = h[4];
  if (capacity) *capacity = h[5];
  if (role) *role = h[2];
  if (index) *index = h[3];
  return values;
}

// 1 without a store, when the file cannot be opened, or when any write fails; a failed write
// deletes the partly written file.
int SaveFlashSession(FlashSession* session) {
  if (!session || !session->store) return 1;
  FlashSession& s = *session;
  TakeEntryBeingMade(s);
  std::vector<uint8_t> bytes;
  const uint32_t now = GetTicks();
  // Elapsed ticks are unsigned differences, which stay right across a wrap of the tick counter; no
  // answer shown stays 0.
  for (uint32_t v : std::initializer_list<uint32_t>{kSavedSessionVersion, kHeadBytes + SavedSessionRecordSize(),
                                                    DatabaseId(s.store), now - s.startTicks, now - s.shownTicks,
                                                    s.answerTicks ? now - s.answerTicks : 0u})
    PutU32(bytes, v);
  Codec c{true, &bytes};
  WalkRecord(c, s);
  AppStreamFile* file = OpenAppStreamFile(kStreamSavedFlashSession, 1, 0);
  if (!file) return 1;
  int failed = SeekAppStreamFile(file, 0) | WriteWords(file, bytes);
  failed |= WriteChunkedArrayChunk(file, s.cards, kRoleCards, 0);
  failed |= WriteIntChunk(file, s.order, static_cast<uint32_t>(s.orderCount), static_cast<uint32_t>(s.orderCapacity),
                          kRoleOrder, 0);
  if (s.ring) {
    // Oldest entry first; the ring starts over at 0 when read back.
    std::vector<uint32_t> ring;
    // Oldest first: with capacity 4, oldest 3 and count 2, slots 3 then 0 are written.
    for (int32_t k = 0; k < s.ringCount; ++k) {
      const WeightRingEntry& e = s.ring[(s.ringOldest + k) % s.ringCapacity];
      ring.insert(ring.end(), {static_cast<uint32_t>(e.card), e.weight, static_cast<uint32_t>(e.chunk)});
    }
    // Not counted in the chunk; it keeps data() usable when the ring is empty.
    ring.push_back(0);  // a valid pointer for an empty ring
    failed |= WriteIntChunk(file, ring.data(), kRingEntryWords * static_cast<uint32_t>(s.ringCount),
                            kRingEntryWords * static_cast<uint32_t>(s.ringCapacity), kRoleRing, 0);
  }
  // The 16-bit slots are widened to words.
  if (s.forceDictSlots && s.forceDictCount > 0) {
    std::vector<uint32_t> slots(s.forceDictSlots, s.forceDictSlots + s.forceDictCount);
    failed |= WriteIntChunk(file, slots.data(), static_cast<uint32_t>(slots.size()),
                            static_cast<uint32_t>(slots.size()), kRoleDictSlots, 0);
  }
  // The four length pools, told apart by index 0-3.
  for (uint32_t i = 0; i < 4; ++i) failed |= WriteChunkedArrayChunk(file, s.lengthPools[i], kRoleLengthPool, i);
  failed |= WriteChunkedArrayChunk(file, s.longPool, kRoleLongPool, 0);
  failed |= WriteChunkedArrayChunk(file, s.choicePool, kRoleChoicePool, 0);
  failed |= WriteByteChunk(file, s.fieldSequence, static_cast<uint32_t>(s.fieldSequenceLength),
                           static_cast<uint32_t>(s.fieldSequenceLength), kRoleFieldSequence, 0);
  CloseAppStreamFile(file);
  if (failed) {
    DeleteAppStreamFile(kStreamSavedFlashSession);
    return 1;
  }
  return 0;
}

// nullptr when there is no usable file. The file is deleted except when the store could not be
// read.
FlashSession* ResumeFlashSession(FlashcardStore* store, SessionEventCallback onEvent, SessionTextCallback onText,
                                 void* userData) {
  if (!store || !store->database) return nullptr;
  AppStreamFile* file = OpenAppStreamFile(kStreamSavedFlashSession, 0, 1);
  if (!file) return nullptr;
  // The record as this build writes it, or as an earlier build did.
  const uint32_t fullSize = SavedSessionRecordSize();
  // Room for the longest record; an older, shorter one uses only its front.
  std::vector<uint8_t> block(kHeadBytes + fullSize);
  FlashSession* s = nullptr;
  bool ok = ReadAppStreamFile(block.data(), 1, kHeadBytes, file) == 0;
  uint32_t head[kHeadWords] = {};
  for (uint32_t i = 0; ok && i < kHeadWords; ++i) head[i] = GetU32(block.data() + 4 * i);
  bool knownSize = head[1] == kHeadBytes + fullSize;
  // With this build's record size F, head[1] may be 24 + F or 24 + F minus any listed shortfall.
  for (uint32_t shortfall : kOlderRecordShortfalls) knownSize = knownSize || head[1] == kHeadBytes + fullSize - shortfall;
  ok = ok && head[0] == kSavedSessionVersion && knownSize && head[2] == DatabaseId(store);
  const uint32_t recordSize = ok ? head[1] - kHeadBytes : 0;
  ok = ok && ReadAppStreamFile(block.data() + kHeadBytes, 1, recordSize, file) == 0;
  if (ok) {
    s = static_cast<FlashSession*>(LocalAlloc(LPTR, sizeof(FlashSession)));
    ok = s != nullptr;
  }
  if (ok) {
    std::memset(s, 0, sizeof *s);
    Codec c{false};
    c.in = block.data() + kHeadBytes;
    c.size = recordSize;
    WalkRecord(c, *s);
    ok = !c.failed;
  }
  bool readAny = false;
  // Reads chunks until the end of the file; the first damaged one stops the read and fails it.
  while (ok) {
    if (IsAppStreamFileAtEnd(file)) break;
    uint32_t chunk[4];
    const uint32_t start = TellAppStreamFile(file);
    // A size below the sixteen head bytes could not carry the chunk past its head.
    if (PeekChunkHead(file, chunk) != 0 || chunk[0] < kChunkHeadWords * 4) {
      ok = false;
      break;
    }
    uint32_t role = 0, index = 0, count = 0, capacity = 0;
    const uint32_t type = chunk[1];
    if (type == kChunkArray && (chunk[2] == kRoleCards || chunk[2] == kRoleLengthPool || chunk[2] == kRoleLongPool ||
                                chunk[2] == kRoleChoicePool)) {
      ChunkedArray* a = ReadChunkedArrayChunk(file, &role, &index);
      // Cards, long pool or choice pool by role; otherwise a length pool, whose index must be
      // below 4.
      ChunkedArray** slot = role == kRoleCards        ? &s->cards
                            : role == kRoleLongPool   ? &s->longPool
                            : role == kRoleChoicePool ? &s->choicePool
                            : index < 4               ? &s->lengthPools[index]
                                                      : nullptr;
      // A list given twice, or a pool index out of range, is damage.
      if (!a || !slot || *slot) {
        FreeChunkedArray(a);
        ok = false;
        break;
      }
      *slot = a;
    } else if (type == kChunkInts && (chunk[2] == kRoleOrder || chunk[2] == kRoleRing || chunk[2] == kRoleDictSlots)) {
      uint32_t* values = ReadIntChunk(file, &count, &capacity, &role, &index);
      if (!values) {
        ok = false;
        break;
      }
      // Only the first order list counts, with a capacity of 1 to kSessionOrderCapacity.
      if (role == kRoleOrder && !s->order && capacity >= 1 && capacity <= kSessionOrderCapacity) {
        s->order = values;
        s->orderCount = static_cast<int32_t>(count);
        s->orderCapacity = static_cast<int32_t>(capacity);
      } else if (role == kRoleRing && !s->ring && count % kRingEntryWords == 0 && capacity % kRingEntryWords == 0 &&
                 capacity >= kRingEntryWords && capacity <= 8 * kRingEntryWords) {
        s->ringCapacity = static_cast<int32_t>(capacity / kRingEntryWords);
        s->ringCount = static_cast<int32_t>(count / kRingEntryWords);
        s->ring = static_cast<WeightRingEntry*>(LocalAlloc(LPTR, s->ringCapacity * sizeof(WeightRingEntry)));
        for (int32_t k = 0; s->ring && k < s->ringCount; ++k)
          s->ring[k] = WeightRingEntry{static_cast<int32_t>(values[3 * k]), values[3 * k + 1],
                                       static_cast<int32_t>(values[3 * k + 2])};
        ok = s->ring != nullptr;
        LocalFree(values);
      } else if (role == kRoleDictSlots && !s->forceDictSlots && count > 0 && count <= 0xFFFF) {
        s->forceDictSlots = static_cast<uint16_t*>(LocalAlloc(LPTR, count * sizeof(uint16_t)));
        for (uint32_t i = 0; s->forceDictSlots && i < count; ++i)
          s->forceDictSlots[i] = static_cast<uint16_t>(values[i]);
        s->forceDictCount = static_cast<int32_t>(count);
        ok = s->forceDictSlots != nullptr;
        LocalFree(values);
      } else {
        LocalFree(values);
        ok = false;
      }
    } else if (type == kChunkBytes && chunk[2] == kRoleFieldSequence && !s->fieldSequence) {
      // A missing or failed chunk leaves fieldSequence null and fails the read.
      s->fieldSequence = ReadByteChunk(file, &count, &capacity, &role, &index);
      s->fieldSequenceLength = static_cast<int32_t>(count);
      ok = s->fieldSequence != nullptr;
    }
    // Any other chunk is passed over; every chunk ends where its size says.
    const uint64_t end = uint64_t{start} + chunk[0];
    // Every chunk, read or passed over, is left through start plus its size, so unknown kinds and
    // unread trailing words are skipped.
    if (ok && (end > 0xFFFFFFFFull || SeekAppStreamFile(file, static_cast<uint32_t>(end)) != 0)) ok = false;
    // A record followed by no chunk at all is rejected.
    readAny = true;
  }
  // The record must pass its index checks and name a positive score file.
  ok = ok && readAny && RecordIsSound(*s) && s->scoring.scorefile > 0;
  const ScoreTable scores = ok ? FindScoreTable(store, s->scoring.scorefile) : ScoreTable::kMissing;
  CloseAppStreamFile(file);
  // A store that could not be read says nothing against the file: it stays
  // for a resume once the store can be read.
  if (scores != ScoreTable::kUnread) DeleteAppStreamFile(kStreamSavedFlashSession);
  if (!ok || scores != ScoreTable::kFound) {
    if (s) {
      FreeLists(s);
      LocalFree(s);
    }
    return nullptr;
  }
  // The owner's pointers are never saved; they come from this call.
  s->store = store;
  s->onEvent = onEvent;
  s->onText = onText;
  s->userData = userData;
  s->ringOldest = 0;
  const uint32_t now = GetTicks();
  // Rebased so the same time appears to have passed as when the session was saved.
  s->startTicks = now - head[3];
  s->shownTicks = now - head[4];
  // 0 is "the answer was not shown yet", not a tick mark.
  s->answerTicks = head[5] ? std::max(now - head[5], 1u) : 0;
  s->resumed = 1;
  return s;
}

// 1 when the file opens; its contents are not checked.
int HasSavedFlashSession() {
  AppStreamFile* file = OpenAppStreamFile(kStreamSavedFlashSession, 0, 1);
  if (!file) return 0;
  CloseAppStreamFile(file);
  return 1;
}

void DeleteSavedFlashSession() { DeleteAppStreamFile(kStreamSavedFlashSession); }
