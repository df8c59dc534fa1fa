/*
 * Builds a flashcard test session from the current profile's settings and frees it again.
 * BuildFlashSession reads the selection settings and composes one SQL query over the cards table
 * left-joined to the profile's score table. It passes the prepared statement to
 * SelectSessionCards, which fills a chunked card list. It then sets the session's field sets,
 * forced dictionaries, scoring and display settings, and for multiple choice the choice pools
 * built by BuildChoicePools. FreeFlashSession releases every buffer and stamps the session times
 * on the profile that built the session.
 */
#include "flash/session.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "engine/system_services.h"
#include "flash/card_rows.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

namespace {

// The card list: 128 cards a chunk, at most 511 chunks in use.
constexpr int32_t kListPerChunk = kChunkedDefaultPerChunk;
constexpr int32_t kListMaxChunks = kChunkedDefaultMaxChunks;
// A positive card count keeps this many listed cards per asked card: the
// surplus replaces cards that prove unusable.
constexpr int32_t kListSurplusFactor = 3;
// The Frequency-adjust delay ring holds at most this many answered cards,
// and one per ten listed cards.
constexpr int32_t kRingMax = 8;
// Ring capacity is listed cards divided by this, clamped to 1..kRingMax: 45 listed cards give 4
// entries, 5 give 1 and 200 give 8.
constexpr int32_t kRingCardsPerEntry = 10;
// Floor applied to the profile's draw-box height in BuildFlashSession.
constexpr int32_t kDrawBoxHeightMin = 10;
// Engine capability of pronunciation audio (listening field sets).
constexpr int kCapabilityAudio = 4;
// Only the first three entries of the limit-categories list become query conditions.
constexpr int32_t kLimitCategoriesMax = 3;

// Show values 0-14 and ask values 1-7 of field sets.
constexpr uint32_t kShowSets[15][4] = {
    {kFieldHeadword},
    {kFieldPron},
    {kFieldDefinition},
    {kFieldSound},
    {kFieldHeadword, kFieldPron},
    {kFieldHeadword, kFieldDefinition},
    {kFieldHeadword, kFieldSound},
    {kFieldPron, kFieldDefinition},
    {kFieldPron, kFieldSound},
    {kFieldDefinition, kFieldSound},
    {kFieldHeadword, kFieldPron, kFieldDefinition},
    {kFieldHeadword, kFieldPron, kFieldSound},
    {kFieldHeadword, kFieldDefinition, kFieldSound},
    {kFieldPron, kFieldDefinition, kFieldSound},
    {kFieldHeadword, kFieldPron, kFieldDefinition, kFieldSound},
};
// Entry 0 is empty, so ask value 0, or any out-of-range ask value that MakeFieldSet resets to 0,
// asks no field.
constexpr uint32_t kAskSets[8][2] = {
    {},
    {kFieldHeadword},
    {kFieldPron},
    {kFieldTones},
    {kFieldDefinition},
    {kFieldHeadword, kFieldPron},
    {kFieldHeadword, kFieldDefinition},
    {kFieldPron, kFieldDefinition},
};
// Index into kAskSets of the entry holding only kFieldTones; tone practice always asks this,
// whatever the profile says.
constexpr int32_t kAskTones = 3;

// Per test type: the simple show and ask settings, and per direction
// (reading, writing, listening) the show and ask settings; 0 = none.
struct TestFieldIds {
  // Setting ids read when field selection is simple; an id of 0 means the type has no such setting
  // and the value read is 0.
  uint32_t simpleShow, simpleAsk;
  // Indexed by direction: 0 reading, 1 writing, 2 listening.
  uint32_t show[3], ask[3];
};
// Indexed by test type. Entry 4 is all zero, so its settings read as 0.
constexpr TestFieldIds kTestFields[6] = {
    {kProSimpleReviewshow, 0, {kProTypeReviewReadshow, kProTypeReviewWriteshow, kProTypeReviewListenshow}, {}},
    {kProSimpleSelfshow, 0, {kProTypeSelfReadshow, kProTypeSelfWriteshow, kProTypeSelfListenshow}, {}},
    {kProSimpleMultishow,
     kProSimpleMultiask,
     {kProTypeMultiReadshow, kProTypeMultiWriteshow, kProTypeMultiListenshow},
     {kProTypeMultiReadask, kProTypeMultiWriteask, kProTypeMultiListenask}},
    {kProSimpleFreeshow,
     kProSimpleFreeask,
     {kProTypeFreeReadshow, kProTypeFreeWriteshow, kProTypeFreeListenshow},
     {kProTypeFreeReadask, kProTypeFreeWriteask, kProTypeFreeListenask}},
    {},
    {kProSimpleTonesshow, 0, {kProTypeTonesReadshow, kProTypeTonesWriteshow, kProTypeTonesListenshow}, {}},
};

int32_t Setting(FlashcardStore* store, uint32_t id) { return GetSessionSettingInt(store, id); }

// Linear search over the first count entries only; entries beyond count are stale and must be
// ignored.
bool Contains(const uint32_t* fields, int32_t count, uint32_t field) {
  return std::find(fields, fields + count, field) != fields + count;
}

// Builds one field set from a show index and an ask index. Asked fields come first, and shown
// fields skip anything already asked. Display lists shown then asked, capped at five. Example for
// self-scored with show 0 and ask 0: asked starts empty, shown is {Headword}, the self-scored step
// adds Pron and Definition to asked, and display becomes {Headword, Pron, Definition}.
SessionFieldSet MakeFieldSet(int32_t testType, int32_t show, int32_t ask) {
  SessionFieldSet set{};
  // Out-of-range profile values fall back to index 0 instead of reading past the tables.
  if (show < 0 || show > 14) show = 0;
  if (ask < 0 || ask > 7) ask = 0;
  for (uint32_t f : kAskSets[ask])
    if (f) set.asked[set.askedCount++] = f;
  // Multiple-choice asks at most two fields (one set of choices each).
  if (testType == kTestMultipleChoice && set.askedCount > 2) set.askedCount = 2;
  for (uint32_t f : kShowSets[show])
    if (f && !Contains(set.asked, set.askedCount, f)) set.shown[set.shownCount++] = f;
  // A self-scored card must still have something to reveal: every core field neither shown nor
  // asked becomes asked, up to three asked fields.
  if (testType == kTestSelfScored) {
    for (uint32_t f : {kFieldHeadword, kFieldPron, kFieldDefinition})
      if (!Contains(set.shown, set.shownCount, f) && !Contains(set.asked, set.askedCount, f) && set.askedCount < 3)
        set.asked[set.askedCount++] = f;
  }
  // Display order is fixed: shown fields before asked ones.
  for (int32_t i = 0; i < set.shownCount; ++i) set.display[set.displayCount++] = set.shown[i];
  for (int32_t i = 0; i < set.askedCount && set.displayCount < 5; ++i) set.display[set.displayCount++] = set.asked[i];
  // Self-scored cards always display the definition when room is left.
  if (testType == kTestSelfScored && !Contains(set.display, set.displayCount, kFieldDefinition) && set.displayCount < 5)
    set.display[set.displayCount++] = kFieldDefinition;
  // The default band covers every score; ScoreBandFieldSets overwrites these two fields for its
  // bands.
  set.scoreFrom = 0;
  set.scoreTo = kScoreCeiling;
  return set;
}

// Produces exactly one field set and resets the count to 1. Tone practice asks tones, and types
// without a simple-ask setting ask nothing.
void SimpleFieldSet(FlashSession* s) {
  const TestFieldIds& ids = kTestFields[s->testType];
  const int32_t show = ids.simpleShow ? Setting(s->store, ids.simpleShow) : 0;
  const int32_t ask = s->testType == kTestTonePractice ? kAskTones
                      : ids.simpleAsk                  ? Setting(s->store, ids.simpleAsk)
                                                       : 0;
  s->fieldSets[0] = MakeFieldSet(s->testType, show, ask);
  s->fieldSetCount = 1;
}

// Appends one field set per direction enabled in the profile, so at most three, starting at the
// current fieldSetCount. SetUpTestFields zeroes that count first. Listening is skipped when the
// engine lacks audio. With no direction usable, the reading show and ask settings are used so that
// the session still has one set.
void DirectionFieldSets(FlashSession* s) {
  const TestFieldIds& ids = kTestFields[s->testType];
  const uint32_t flags[3] = {kProTypeFieldReading, kProTypeFieldWriting, kProTypeFieldListening};
  for (int d = 0; d < 3; ++d) {
    if (!Setting(s->store, flags[d])) continue;
    if (d == 2 && !QueryEngineCapability(s->store->engine, kCapabilityAudio, 0)) continue;
    const int32_t ask = s->testType == kTestTonePractice ? kAskTones : ids.ask[d] ? Setting(s->store, ids.ask[d]) : 0;
    s->fieldSets[s->fieldSetCount++] = MakeFieldSet(s->testType, Setting(s->store, ids.show[d]), ask);
  }
  if (s->fieldSetCount == 0) {
    const int32_t ask = s->testType == kTestTonePractice ? kAskTones : ids.ask[0] ? Setting(s->store, ids.ask[0]) : 0;
    s->fieldSets[s->fieldSetCount++] = MakeFieldSet(s->testType, Setting(s->store, ids.show[0]), ask);
  }
}

// 0 when the profile holds no bands for the test type.
int32_t ScoreBandFieldSets(FlashSession* s) {
  // The three arrays come from ReadScoreFilterSettings and are released with LocalFree below; asks
  // may be null, and then every band asks index 0.
  int32_t *starts = nullptr, *shows = nullptr, *asks = nullptr;
  int32_t n = ReadScoreFilterSettings(s->store, static_cast<uint32_t>(s->testType), &starts, &shows, &asks);
  // Caps the band count so fieldSets cannot overrun.
  n = std::min(n, kFieldSetMax);
  struct Band {
    int32_t start, show, ask;
  };
  std::vector<Band> bands;
  for (int32_t i = 0; i < n; ++i)
    bands.push_back({starts[i], shows[i], s->testType == kTestTonePractice ? kAskTones : asks ? asks[i] : 0});
  for (int32_t* p : {starts, shows, asks})
    if (p) LocalFree(p);
  // Stable, so bands with the same start keep their profile order.
  std::stable_sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.start < b.start; });
  for (size_t i = 0; i < bands.size(); ++i) {
    SessionFieldSet set = MakeFieldSet(s->testType, bands[i].show, bands[i].ask);
    set.scoreFrom = bands[i].start;
    // Each band ends where the next begins and the last runs to kScoreCeiling. Example: starts
    // 300, 0, 1000 sort to 0, 300, 1000, giving [0,300), [300,1000) and [1000, ceiling].
    set.scoreTo = i + 1 < bands.size() ? bands[i + 1].start : kScoreCeiling;
    s->fieldSets[s->fieldSetCount++] = set;
  }
  // Returns the total count, which is 0 when the profile holds no bands; SetUpTestFields then
  // falls back to the simple set.
  return s->fieldSetCount;
}

// Chosen categories: bit 29 keeps a category alone, the others bring
// their subcategories. -3 and -2 come back as flags.
bool ExpandSelection(FlashcardStore* store, const int32_t* ids, uint32_t count, std::vector<int32_t>* out,
                     bool* uncategorized, bool* all) {
  // alone collects ids taken as they are, expand collects ids whose subcategories come along; both
  // are masked down to the plain id.
  std::vector<int32_t> alone, expand;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = ids[i];
    // Negative ids other than the two pseudo ids are dropped.
    if (v == kCategoryUncategorized) *uncategorized = true;
    else if (v == kCategoryRoot)
      *all = true;
    else if (v < 0)
      continue;
    else if (static_cast<uint32_t>(v) & kCategoryAloneFlag)
      alone.push_back(static_cast<int32_t>(v & kCategoryIdMask));
    else
      expand.push_back(static_cast<int32_t>(v & kCategoryIdMask));
  }
  // A failed expansion fails the whole selection, so the caller never builds a query with a
  // partial category list.
  if (!expand.empty()) {
    uint32_t n = 0;
    int32_t* expanded = ExpandCategoryIds(store, expand.data(), static_cast<uint32_t>(expand.size()), &n);
    if (!expanded) return false;
    out->assign(expanded, expanded + n);
    LocalFree(expanded);
  }
  out->insert(out->end(), alone.begin(), alone.end());
  // Sorting and deduplicating removes ids that appear both alone and through an expanded parent.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return true;
}

// Appends a subquery that admits a card when any of its assignment rows names one of ids.
void AppendAssignedTo(SqlText* text, const std::vector<int32_t>& ids) {
  SqlTextAppend(text, "c.\"id\" IN (SELECT \"card\" FROM \"");
  SqlTextAppend(text, kFlashCategoryAssignsTable);
  SqlTextAppend(text, "\" WHERE ");
  SqlTerm term{};
  term.column = kAssignCat;
  term.op = kSqlOpIn;
  term.list = ids.data();
  term.listCount = static_cast<uint32_t>(ids.size());
  SqlAppendWhere(text, kFlashAssignColumns, &term, 1, nullptr);
  SqlTextAppend(text, ")");
}

// Admits cards with no assignment row at all.
void AppendUnassigned(SqlText* text) {
  SqlTextAppend(text, "c.\"id\" NOT IN (SELECT \"card\" FROM \"");
  SqlTextAppend(text, kFlashCategoryAssignsTable);
  SqlTextAppend(text, "\")");
}

// Always starts with " AND ", so the text must already end in a condition; ComposeQuery's "(1"
// prefix for score conditions gives it one.
void AppendIntCondition(SqlText* text, const SqlColumnDef* columns, uint32_t column, uint32_t op, int64_t value,
                        const char* qualifier) {
  SqlTextAppend(text, " AND ");
  SqlAppendColumnRef(text, columns, static_cast<int>(column), qualifier);
  static const char* const kOps[6] = {" == ", " != ", " > ", " >= ", " < ", " <= "};
  // kOps is indexed directly by the op code, so those codes must run equal, not-equal, greater,
  // greater-equal, less, less-equal; any code above kSqlOpLessEqual prints as equality.
  SqlTextAppend(text, kOps[op <= kSqlOpLessEqual ? op : 0]);
  SqlTextAppendInt(text, value);
}

// SQL operators of the reviewed filter's comparison codes 0-5 (=, !=, >,
// <, >=, <=).
constexpr uint32_t kReviewedOps[6] = {kSqlOpEqual, kSqlOpNotEqual,     kSqlOpGreater,
                                      kSqlOpLess,  kSqlOpGreaterEqual, kSqlOpLessEqual};

// The time-limit unit codes of the profile and the engine's units: 0-5
// count back from now, 19-21 from the start of the current period.
bool LimitTime(int32_t units, int32_t amount, uint32_t* out) {
  // A negative amount counts as zero.
  const uint32_t n = static_cast<uint32_t>(std::max(amount, 0));
  switch (units) {
    case 0:
      *out = GetSecondsAgo(kAgoSeconds, n, false);
      return true;
    case 1:
      *out = GetSecondsAgo(kAgoMinutes, n, false);
      return true;
    case 2:
      *out = GetSecondsAgo(kAgoHours, n, false);
      return true;
    case 3:
      *out = GetSecondsAgo(kAgoDays, n, false);
      return true;
    case 4:
      *out = GetSecondsAgo(kAgoWeeks, n, false);
      return true;
    case 5:
      *out = GetSecondsAgo(kAgoMonths, n, false);
      return true;
    case 19:
      *out = GetSecondsAgo(kAgoDays, n, true);
      return true;
    case 20:
      *out = GetSecondsAgo(kAgoWeeks, n, true);
      return true;
    case 21:
      *out = GetSecondsAgo(kAgoMonths, n, true);
      return true;
    // Any other unit code makes the caller skip a relative time condition.
    default:
      return false;
  }
}

struct QueryPlan {
  int32_t language;
  int32_t testType;
  int32_t scorefile;
  bool createdColumn;  // the unlearned limit's key column
  bool difficultyKey;  // Fixed sort field 2 selects the difficulty
};

// The condition on the card alias "c" that admits the cards of the
// session's language: Chinese cards, or all the others.
void AppendLanguageCondition(SqlText* text, int32_t language) {
  // The Chinese session admits only Chinese cards; any other language admits every non-Chinese
  // card.
  SqlTextAppend(text, language == kCardLanguageChinese ? "c.\"lang\" == " : "c.\"lang\" != ");
  SqlTextAppendInt(text, kCardLanguageChinese);
}

// The text of the session's card query; 0, or 1 when memory ran out.
int ComposeQuery(FlashcardStore* store, const QueryPlan& plan, SqlText* text) {
  // Each score file has its own scores table, named from its id.
  char scores[kFlashScoresTableMax];
  FlashScoresTableName(plan.scorefile, scores);
  SqlTextAppend(text, "SELECT c.\"id\"");
  if (plan.createdColumn) SqlTextAppend(text, ", c.\"created\"");
  SqlTextAppend(text, ", s.\"score\", ");
  SqlAppendColumnRef(text, kFlashScoreColumns, plan.difficultyKey ? kScoreDifficulty : kScoreLastReviewed, "s");
  SqlTextAppend(text, ", s.\"history\" FROM \"");
  SqlTextAppend(text, kFlashCardsTable);
  // The LEFT JOIN keeps cards with no score row; their s columns are NULL, which is how
  // never-reviewed cards are told apart below.
  SqlTextAppend(text, "\" AS c LEFT JOIN \"");
  SqlTextAppend(text, scores);
  SqlTextAppend(text, "\" AS s ON s.\"card\" = c.\"id\" WHERE ");
  AppendLanguageCondition(text, plan.language);

  // Score-table conditions and whether never-reviewed cards pass them.
  SqlText scored;
  // Score-table conditions collect in their own buffer so that they can be wrapped together with
  // the new-card test afterwards.
  SqlTextBegin(nullptr, &scored);
  bool newCardsPass = true;
  if (Setting(store, kProLimittime)) {
    const int32_t mode = Setting(store, kProLimittimemode), compare = Setting(store, kProLimittimecompare);
    uint32_t limit = static_cast<uint32_t>(Setting(store, kProLimittimetime));
    // Compare codes 0 and 1 use the stored time as an absolute timestamp; codes 2 and 3 convert it
    // as an amount of the chosen units before now.
    bool known = compare == 0 || compare == 1 ||
                 LimitTime(Setting(store, kProLimittimeunits), Setting(store, kProLimittimetime), &limit);
    // Codes 1 and 2 keep times at or after the limit, codes 0 and 3 times at or before it.
    const uint32_t op = compare == 1 || compare == 2 ? kSqlOpGreaterEqual : kSqlOpLessEqual;
    if (known && compare >= 0 && compare <= 3) {
      // Modes 0 and 3 test the card's created or modified time, modes 1 and 2 the first or last
      // review in the score table.
      if (mode == 0 || mode == 3)
        AppendIntCondition(text, kFlashCardColumns, mode == 0 ? kCardCreated : kCardModified, op, limit, "c");
      else if (mode == 1 || mode == 2) {
        AppendIntCondition(&scored, kFlashScoreColumns, mode == 1 ? kScoreFirstReviewed : kScoreLastReviewed, op, limit,
                           "s");
        // A never-reviewed card has no review time; it still passes only with code 3, "at or
        // before N units ago".
        if (compare != 3) newCardsPass = false;
      }
    }
  }
  if (Setting(store, kProLimitscore)) {
    const int32_t from = Setting(store, kProLimitscorestart), to = Setting(store, kProLimitscoreend);
    AppendIntCondition(&scored, kFlashScoreColumns, kScoreScore, kSqlOpGreaterEqual, from, "s");
    AppendIntCondition(&scored, kFlashScoreColumns, kScoreScore, kSqlOpLessEqual, to, "s");
    // A never-reviewed card counts as scoring kNewCardScore, so a range that leaves that score out
    // also drops new cards.
    if (from > kNewCardScore || to < kNewCardScore) newCardsPass = false;
  }
  if (Setting(store, kProLimitreviewed)) {
    const int32_t type = Setting(store, kProLimitreviewedtype), compare = Setting(store, kProLimitreviewedcompare),
                  count = Setting(store, kProLimitreviewedcount);
    // Only reviewed-filter types 8, 9 and 10 map to a score column; other types set no condition.
    const int column = type == 8    ? static_cast<int>(kScoreReviewed)
                       : type == 9  ? static_cast<int>(kScoreCorrect)
                       : type == 10 ? static_cast<int>(kScoreIncorrect)
                                    : -1;
    if (column >= 0 && compare >= 0 && compare <= 5) {
      AppendIntCondition(&scored, kFlashScoreColumns, static_cast<uint32_t>(column), kReviewedOps[compare], count, "s");
      if (!ReviewedFilterAdmitsNewCards(compare, count)) newCardsPass = false;
    }
  }
  if (Setting(store, kProLimitrow)) {
    const int32_t type = Setting(store, kProLimitrowtype);
    // Streak types 1 and 2 drop never-reviewed cards; the streak itself is not in the query but
    // goes to selection through the rowLimit parameters.
    if (type == 1 || type == 2) newCardsPass = false;
  }
  // Example: new cards pass and score conditions exist, giving ` AND (s."card" IS NULL OR (1 AND
  // s."score" >= 100))`. With no score conditions but new cards excluded, it gives ` AND (s."card"
  // IS NOT NULL AND (1))`, which keeps only reviewed cards.
  if (scored.length > 0 || !newCardsPass) {
    SqlTextAppend(text, newCardsPass ? " AND (s.\"card\" IS NULL OR (1" : " AND (s.\"card\" IS NOT NULL AND (1");
    SqlTextAppend(text, scored.data ? scored.data : "");
    SqlTextAppend(text, "))");
  }
  // Read before SqlTextEnd releases the buffer.
  const bool scoredFailed = scored.failed != 0;
  SqlTextEnd(nullptr, &scored);
  if (scoredFailed) return 1;

  // Word length: Stroke Order asks one character, typed and tone answers
  // on Chinese cards at most four syllables; the profile narrows further.
  int64_t low = INT32_MIN, high = INT32_MAX;
  if (plan.testType == kTestStrokeOrder) low = high = 1;
  else if ((plan.testType == kTestFreeAnswer || plan.testType == kTestTonePractice) &&
           plan.language == kCardLanguageChinese)
    low = 1, high = 4;
  // The profile's range is intersected with the test type's one; a low above high leaves no card.
  if (Setting(store, kProLimitlength)) {
    low = std::max<int64_t>(low, Setting(store, kProLimitlengthstart));
    high = std::min<int64_t>(high, Setting(store, kProLimitlengthend));
  }
  // The sentinels mean unbounded, and then no condition is written.
  if (low != INT32_MIN) AppendIntCondition(text, kFlashCardColumns, kCardWordLength, kSqlOpGreaterEqual, low, "c");
  if (high != INT32_MAX) AppendIntCondition(text, kFlashCardColumns, kCardWordLength, kSqlOpLessEqual, high, "c");

  // Categories: an absent list sets no condition; a present one, even an
  // empty one, admits exactly its categories.
  ProfileSettingValue v{};
  if (GetProfileSetting(store, kProCategories, &v) == 0) {
    uint32_t count = 0;
    int32_t* ids = ParseIntList(v.text, 1, 0, &count);
    if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    SqlTextAppend(text, " AND ");
    // A null list is passed with count 0.
    const int rc = AppendCategorySelection(text, store, ids, count);
    if (ids) LocalFree(ids);
    if (rc != 0) return 1;
  }
  v = ProfileSettingValue{};
  // Each listed category adds its own AND or AND NOT group, so they narrow one after another.
  if (GetProfileSetting(store, kProLimitcategories, &v) == 0 && v.text) {
    uint32_t count = 0;
    int32_t* ids = ParseIntList(v.text, 1, 1, &count);
    LocalFree(const_cast<WCHAR*>(v.text));
    for (uint32_t i = 0; ids && i < count && i < kLimitCategoriesMax; ++i) {
      const uint32_t raw = static_cast<uint32_t>(ids[i]);
      // A category is excluded when it is listed but not checked; any other entry requires it.
      const bool exclude = (raw & kIntListFlagListed) != 0 && (raw & kIntListFlagChecked) == 0;
      // The low 30 bits hold the id; pseudo ids come back negative.
      int32_t id = static_cast<int32_t>(raw << 2) >> 2;
      SqlTextAppend(text, exclude ? " AND NOT (" : " AND (");
      const int rc = AppendCategorySelection(text, store, &id, 1);
      SqlTextAppend(text, ")");
      if (rc != 0) {
        LocalFree(ids);
        return 1;
      }
    }
    if (ids) LocalFree(ids);
  }
  // Also reports out-of-memory in the main text.
  return text->failed ? 1 : 0;
}

// Day type 1 returns the next day boundary: today's start plus dayStart seconds, moved a day on
// once passed. With dayStart 14400, at 10:00 the result is tomorrow 04:00 and at 02:00 today's
// 04:00. Any other day type returns now.
uint32_t ReferenceTime(int32_t dayType, int32_t dayStart) {
  const int64_t now = GetUtcSeconds();
  if (dayType != 1) return static_cast<uint32_t>(now);
  int64_t boundary = static_cast<int64_t>(GetSecondsAgo(kAgoDays, 0, true)) + dayStart;
  if (now >= boundary) boundary += 86400;
  return static_cast<uint32_t>(boundary);
}

// The profile lists dictionaries as integer pairs that FindDictSlot resolves to engine slots;
// pairs that resolve to none are dropped. If LocalAlloc fails, no slots are kept.
void ReadForcedDictionaries(FlashSession* s) {
  s->forceDictsMode = Setting(s->store, kProForcedicts);
  if (s->forceDictsMode == 0) return;
  ProfileSettingValue v{};
  uint32_t count = 0;
  int32_t* pairs = nullptr;
  if (GetProfileSetting(s->store, kProForcedictsorder, &v) == 0 && v.text) {
    pairs = ParseIntList(v.text, 2, 0, &count);
    LocalFree(const_cast<WCHAR*>(v.text));
  }
  if (pairs && count) {
    s->forceDictSlots = static_cast<uint16_t*>(LocalAlloc(LPTR, count * sizeof(uint16_t)));
    for (uint32_t i = 0; s->forceDictSlots && i < count; ++i) {
      const uint16_t slot =
          FindDictSlot(s->store->engine, static_cast<uint32_t>(pairs[2 * i]), static_cast<uint32_t>(pairs[2 * i + 1]));
      if (slot != kSessionDictSlotNone) s->forceDictSlots[s->forceDictCount++] = slot;
    }
  }
  if (pairs) LocalFree(pairs);
  // Mode 1 with no usable slot turns forcing off.
  if (s->forceDictCount == 0 && s->forceDictsMode == 1) s->forceDictsMode = 0;
}

}  // namespace

// The score file comes from its own lookup. A missing setting reads as -1 for the category button
// id and the card count, which callers treat as unset, and as 0 for any other setting.
int32_t GetSessionSettingInt(FlashcardStore* store, uint32_t id) {
  if (id == kProScorefile) return GetProfileScorefileId(store);
  ProfileSettingValue v{};
  if (GetProfileSetting(store, id, &v) != 0) return id == kProButtonwhichcat || id == kProCardcount ? -1 : 0;
  if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
  return v.value;
}

// Whether cards with no score row pass the reviewed-count filter. For a positive count, codes 1, 3
// and 5 admit them; for zero, all codes except 1 and 2; for a negative count, none.
int ReviewedFilterAdmitsNewCards(int32_t compare, int32_t count) {
  if (count > 0) return compare == 1 || compare == 3 || compare == 5;
  if (count == 0) return compare != 1 && compare != 2;
  return 0;
}

// Appends one parenthesised condition; returns 1 only when category expansion fails. The root
// pseudo id makes it "1", which admits every card.
int AppendCategorySelection(SqlText* text, FlashcardStore* store, const int32_t* ids, uint32_t count) {
  std::vector<int32_t> chosen;
  bool uncategorized = false, all = false;
  if (!ExpandSelection(store, ids, ids ? count : 0, &chosen, &uncategorized, &all)) return 1;
  if (all) {
    SqlTextAppend(text, "1");
    return 0;
  }
  // A card may sit in several categories: it is admitted when one of its
  // assignments is chosen, whatever its other ones.
  SqlTextAppend(text, "(");
  AppendAssignedTo(text, chosen);
  if (uncategorized) {
    SqlTextAppend(text, " OR ");
    AppendUnassigned(text);
  }
  SqlTextAppend(text, ")");
  return 0;
}

// Rebuilds the field sets from scratch. An invalid test type becomes self-scored. Stroke order
// gets one fixed set. The field-selection setting picks direction sets (1), score bands (2,
// falling back to the simple set when there are none) or the simple set. Only score bands choose
// sets by score; otherwise sets rotate.
void SetUpTestFields(FlashSession* s) {
  s->fieldSetCount = 0;
  s->fieldChoice = kFieldChoiceRotate;
  if (s->testType < 0 || s->testType > kTestTonePractice) s->testType = kTestSelfScored;
  if (s->testType == kTestStrokeOrder) {
    s->fieldSets[0] = MakeFieldSet(s->testType, 0, 0);
    s->fieldSetCount = 1;
    return;
  }
  switch (Setting(s->store, kProFieldselection)) {
    case 1:
      DirectionFieldSets(s);
      break;
    case 2:
      if (ScoreBandFieldSets(s) > 0) s->fieldChoice = kFieldChoiceByScore;
      else
        SimpleFieldSet(s);
      break;
    default:
      SimpleFieldSet(s);
      break;
  }
}

// Example with starts 0, 300 and 1000: score 500 fails 1000 at i=2 and passes 300 at i=1, giving
// 1; score -5 falls through to 0. With no session or no sets it returns 0.
int32_t FindFieldSetForScore(const FlashSession* s, int32_t score) {
  if (!s || s->fieldSetCount <= 0) return 0;
  // Bands cover [first start, 204800]; a score below the first start takes
  // the first band, one at or beyond the last start the last band.
  for (int32_t i = s->fieldSetCount - 1; i > 0; --i)
    if (score >= s->fieldSets[i].scoreFrom) return i;
  return 0;
}

// Resets every field first, so settings not read here stay zero.
void LoadDisplaySettings(DisplaySettings* d, FlashcardStore* store) {
  if (!d) return;
  *d = DisplaySettings{};
  d->topField1 = Setting(store, kProTopfield1);
  d->topField2 = Setting(store, kProTopfield2);
  d->definitionSize = Setting(store, kProDefnsize);
  d->headwordSize = Setting(store, kProHeadsize);
  d->definitionParts = Setting(store, kProDefnparts);
  d->buttonBack = Setting(store, kProButtonback);
  d->buttonUndo = Setting(store, kProButtonundo);
  d->buttonInfo = Setting(store, kProButtoninfo);
  d->buttonDelete = Setting(store, kProButtondelete);
  d->buttonRemoveSession = Setting(store, kProButtonremovesession);
  d->buttonScore = Setting(store, kProButtonscore);
  d->buttonScoreChange = Setting(store, kProButtonscorechange);
  d->buttonScoreTarget = Setting(store, kProButtonscoretarget);
  d->buttonScoreType = Setting(store, kProButtonscoretype);
  d->buttonCategory = Setting(store, kProButtoncat);
  d->buttonCategoryId = Setting(store, kProButtonwhichcat);
  // The unset id reads as -1, which fails the first test without a lookup; only a CategoryExists
  // result of 1 counts.
  d->buttonCategoryExists = d->buttonCategoryId >= 0 && CategoryExists(store, d->buttonCategoryId) == 1 ? 1 : 0;
  d->reverseAnswerButtons = Setting(store, kProReverseanswerbtnorder);
  d->alwaysOne1 = 1;
  d->alwaysZero = 0;
  d->alwaysOne2 = 1;
  const int32_t audio = store ? GetPref(store->engine, kPrefAudioFileSet) : 0;
  // Audio preference values outside 1-4 become 0; without a store it is 0 too.
  d->audioMode = audio >= 1 && audio <= 4 ? audio : 0;
  d->audioAll = Setting(store, kProAudioall);
  d->audioAutoReveal = Setting(store, kProAudioautoreveal);
  d->audioNoAutoShow = Setting(store, kProAudionoautoshow);
  d->showDrawBox = Setting(store, kProShowdrawbox);
  d->forceCharset = Setting(store, kProForcecharset);
  d->charset = Setting(store, kProCharset);
  d->showStats = Setting(store, kProShowstats);
  d->noKeyboard = Setting(store, kProNokeyboard);
  d->dictHeads = Setting(store, kProDictheads);
}

// On any failure it returns null with *status left at 1; *status becomes 0 only when a session is
// returned.
FlashSession* BuildFlashSession(FlashcardStore* store, SessionEventCallback onEvent, SessionTextCallback onText,
                                void* userData, int32_t* status) {
  if (status) *status = 1;
  if (!store || !store->database) return nullptr;
  // Profile settings and categories must be loaded before any Setting call below reads them.
  if (LoadCurrentProfileSettings(store) != 0 || LoadCategories(store) != 0) return nullptr;
  auto* s = static_cast<FlashSession*>(LocalAlloc(LPTR, sizeof(FlashSession)));
  if (!s) return nullptr;
  // The memory is zeroed, so every field not set below starts at 0 or null, and FreeFlashSession
  // can run on a half-built session.
  std::memset(s, 0, sizeof *s);
  ClearRecord72(s->randomState);
  s->store = store;
  s->onEvent = onEvent;
  s->onText = onText;
  s->userData = userData;
  s->profile = GetCurrentProfileId(store);

  // Settings of the selection.
  s->language = Setting(store, kProLanguage) == 0 ? 0 : static_cast<int32_t>(kCardLanguageChinese);
  s->method = Setting(store, kProCardselection);
  if (s->method < kSelectRandom || s->method > kSelectFixed) s->method = kSelectRandom;
  s->noRepeat = Setting(store, kProSelectionnorepeat) != 0;
  s->testType = Setting(store, kProType);
  if (s->testType < kTestReviewOnly || s->testType > kTestTonePractice) s->testType = kTestSelfScored;
  SelectionParameters p{};
  p.method = s->method;
  if (s->method == kSelectFixed) {
    p.fixedSortField = Setting(store, kProFixedcardsortfield);
    p.fixedSortOrder = Setting(store, kProFixedcardsortorder);
  } else if (s->method == kSelectRandom) {
    p.ratioOn = Setting(store, kProUnlearnedratio);
    // The ratio amount is clamped to 0..10000 before selection sees it.
    p.ratioAmount = std::clamp(Setting(store, kProUnlearnedratioamount), 0, 10000);
  } else if (s->method == kSelectRepetitionSpaced) {
    p.randomDue = Setting(store, kProRandomrepspaced);
    p.randomNotDue = Setting(store, kProRandomrepspacednotdue);
  }
  p.limitUnlearned = Setting(store, kProLimitunlearned) != 0;
  // Fixed order sorted by field 1 or 2 ignores the unlearned limit.
  if (s->method == kSelectFixed && (p.fixedSortField == 1 || p.fixedSortField == 2)) p.limitUnlearned = 0;
  p.limitUnlearnedMax = Setting(store, kProLimitunlearnedmaxcards);
  p.limitUnlearnedPriority = Setting(store, kProLimitunlearnedcardspriority);
  s->learnedCount = p.learnedCount = Setting(store, kProLearnedselcount);
  s->learnedMode = p.learnedMode = Setting(store, kProLearnedselmode);
  int32_t cardCount = Setting(store, kProCardcount);
  // Unset or nonpositive counts become -1, except -2, which is kept.
  if (cardCount <= 0 && cardCount != -2) cardCount = -1;
  // Spaced repetition always lists every selected card; points per day at or below the floor are
  // set to the floor.
  if (s->method == kSelectRepetitionSpaced) {
    p.pointsPerDay = Setting(store, kProCardpointsday);
    if (p.pointsPerDay < kPointsPerDayFloor + 1) p.pointsPerDay = kPointsPerDayFloor;
    p.dayType = Setting(store, kProCarddaytype);
    cardCount = -1;
  }
  // Frequency with no count never repeats a card and switches to -2, which is never unlimited.
  if (s->method == kSelectFrequency && cardCount == -1) {
    s->noRepeat = 1;
    cardCount = -2;
  }
  p.cardCount = cardCount;
  p.rowLimitOn = Setting(store, kProLimitrow) != 0;
  if (p.rowLimitOn) {
    const int32_t type = Setting(store, kProLimitrowtype);
    // The streak length is capped at kRowLimitMax; an out-of-range type turns the limit off below.
    p.rowLimitAmount = std::min(Setting(store, kProLimitrowamount), kRowLimitMax);
    p.rowLimitCorrect = type == 1 || type == 3;
    p.rowLimitExclude = type == 3 || type == 4;
    // Only types 1-4 name a streak.
    if (type < 1 || type > 4) p.rowLimitOn = 0;
  }
  // Computed for every method, not only spaced repetition.
  s->referenceTime = ReferenceTime(Setting(store, kProCarddaytype), Setting(store, kProCarddaystarttime));
  p.referenceTime = static_cast<int32_t>(s->referenceTime);

  // The query and the card list.
  const QueryPlan plan{s->language, s->testType, GetProfileScorefileId(store), p.limitUnlearned != 0,
                       s->method == kSelectFixed && p.fixedSortField == 2};
  s->cards = CreateChunkedArray(2, kListPerChunk, kListMaxChunks, 1);
  int selected = 1;
  if (s->cards) {
    // The engine lock is held while the query is composed and the cards are selected, and it is
    // released at the end of the block.
    EngineLockGuard lock;
    SqlText text;
    SqlTextBegin(store->database, &text);
    if (ComposeQuery(store, plan, &text) == 0) {
      sqlite3_stmt* statement = SqlTextPrepare(store->database, &text);
      // selected stays 1 if the list, the query text or the statement could not be made.
      if (statement) selected = SelectSessionCards(statement, s->cards, &p, sizeof p, s->randomState);
    } else {
      SqlTextEnd(store->database, &text);
    }
  }
  if (selected != 0) {
    s->profile = -1;  // nothing ran: no session times to stamp
    FreeFlashSession(s);
    return nullptr;
  }

  const int32_t listed = s->cards->count;
  if (s->method == kSelectFrequency) {
    // The weight sum at index chunkCount is the total over the whole list.
    s->totalWeight = s->cards->weightSums[s->cards->chunkCount];
  } else if (cardCount > 0 && listed > int64_t{kListSurplusFactor} * cardCount) {
    // In 64 bits: the stored count may be near the top of its range; the
    // product is then beyond the list, which stays whole.
    TruncateChunkedArray(s->cards, kListSurplusFactor * cardCount);
  }
  if (cardCount > 0) {
    // Example: 20 asked cards with 12 listed ask 12 when repeats are off; with repeats on they ask
    // 20, reusing cards.
    s->cardsToAsk = s->noRepeat && s->cards->count < cardCount ? s->cards->count : cardCount;
  } else {
    // With -1 or -2 the whole list is asked, and only -1 marks the session unlimited.
    s->cardsToAsk = s->cards->count;
    s->unlimited = cardCount == -1;
  }
  // The list's mark gives how many listed cards are due.
  if (s->method == kSelectRepetitionSpaced) s->dueToAsk = s->dueCount = s->cards->mark;

  // Remaining options.
  if (s->testType != kTestReviewOnly) {
    // Review-only sessions keep the zeroed repeat-incorrect options.
    s->repeatIncorrect = Setting(store, kProCardrepeatincorrect);
    s->repeatIncorrectLoop = Setting(store, kProCardrepeatincorrectloop);
    s->repeatIncorrectShuffle = Setting(store, kProCardrepeatincorrectshuffle);
  }
  s->savePromptType = Setting(store, kProSavesessionprompttype);
  s->scoreImmediately = Setting(store, kProScoreimmediately);
  s->maxReplays = Setting(store, kProMaxreplays);
  s->requireFilled = Setting(store, kProRequirefilled);
  if (s->testType == kTestFreeAnswer) s->ignoreTones = Setting(store, kProIgnoretones);
  s->revealSeparately = Setting(store, kProRevealseparately);
  if (s->testType == kTestReviewOnly || s->testType == kTestSelfScored)
    s->allowInvalid = Setting(store, kProAllowinvalid) != 0;
  s->drawBoxHeight = std::max(Setting(store, kProDrawboxheight), kDrawBoxHeightMin);
  if (s->testType == kTestMultipleChoice) s->numChoices = std::clamp(Setting(store, kProNumchoices), 1, kChoiceMax);
  // If the allocation fails, the capacity stays 0, so nothing is ever stored in the order buffer.
  s->order = static_cast<uint32_t*>(LocalAlloc(LPTR, kSessionOrderCapacity * sizeof(uint32_t)));
  s->orderCapacity = s->order ? kSessionOrderCapacity : 0;
  // -1 marks that no question, card, chunk, field set or browse position is current yet.
  s->questionIndex = -1;
  s->currentCard = -1;
  s->currentChunk = -1;
  s->currentFieldSet = -1;
  s->browsePosition = -1;
  s->dictRef = s->savedDictRef = SessionDictRef{kSessionDictSlotNone, -1};
  s->state = kSessionBrowsing;
  SetUpTestFields(s);
  if (s->method == kSelectFrequency) {
    // One ring entry per ten listed cards, between 1 and kRingMax; a failed allocation leaves
    // capacity 0.
    s->ringCapacity = std::max(1, std::min(kRingMax, listed / kRingCardsPerEntry));
    s->ring = static_cast<WeightRingEntry*>(LocalAlloc(LPTR, s->ringCapacity * sizeof(WeightRingEntry)));
    if (!s->ring) s->ringCapacity = 0;
  }
  ReadForcedDictionaries(s);
  LoadScoringSettings(&s->scoring, store);
  LoadDisplaySettings(&s->display, store);
  // Choices from pools the store could not fill would be no choices of its
  // cards: no session then, as for a card list it could not read.
  if (s->testType == kTestMultipleChoice && BuildChoicePools(s) != 0) {
    s->profile = -1;
    FreeFlashSession(s);
    return nullptr;
  }
  // Stamped last, so the times FreeFlashSession records cover only a session that was fully built.
  s->startTicks = GetTicks();
  s->startTime = GetUtcSeconds();
  if (status) *status = 0;
  return s;
}

// Releases everything the session owns; LocalFree is called only on pointers that are not null.
void FreeFlashSession(FlashSession* s) {
  if (!s) return;
  FreeChunkedArray(s->cards);
  for (ChunkedArray* pool : s->lengthPools) FreeChunkedArray(pool);
  FreeChunkedArray(s->longPool);
  FreeChunkedArray(s->choicePool);
  if (s->ring) LocalFree(s->ring);
  if (s->order) LocalFree(s->order);
  if (s->fieldSequence) LocalFree(s->fieldSequence);
  if (s->forceDictSlots) LocalFree(s->forceDictSlots);
  // The building profile, not whichever is current now: the user may have
  // switched profiles while the session ran.
  if (s->store && s->profile > 0)
    SetProfileSessionTimes(s->store, s->profile, static_cast<int32_t>(s->startTime),
                           static_cast<int32_t>(GetUtcSeconds()));
  LocalFree(s);
}

// While browsing at a valid position, the card comes from the order buffer with its flag bits
// masked off; otherwise currentCard, which is -1 before any card.
int32_t GetSessionCurrentCardId(const FlashSession* s) {
  if (!s) return -1;
  if (s->state == kSessionBrowsing && s->browsePosition >= 0 && s->browsePosition < s->orderCount)
    return static_cast<int32_t>(s->order[s->browsePosition] & kOrderCardMask);
  return s->currentCard;
}

// Only ever sets the flag; nothing here clears it.
void HoldOffSessionReadsWhenHeld(FlashSession* s) {
  if (s && s->store && SqlLockedByOtherProgram(s->store->database)) s->readsHeldOff = 1;
}

// Can be called again: every pool is freed and recreated before filling. Returns 1 on any failure,
// otherwise the result of FillLengthPools.
int BuildChoicePools(FlashSession* s) {
  if (!s || !s->store || !s->store->database) return 1;
  for (ChunkedArray*& pool : s->lengthPools) {
    FreeChunkedArray(pool);
    pool = CreateChunkedArray(1, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  }
  FreeChunkedArray(s->longPool);
  FreeChunkedArray(s->choicePool);
  s->longPool = CreateChunkedArray(1, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  s->choicePool = CreateChunkedArray(1, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  if (!s->longPool || !s->choicePool || !s->lengthPools[0] || !s->lengthPools[1] || !s->lengthPools[2] ||
      !s->lengthPools[3])
    return 1;
  FlashcardStore* store = s->store;
  const int32_t from = GetSessionSettingInt(store, kProChoicesfrom);
  EngineLockGuard lock;
  SqlText text;
  SqlTextBegin(store->database, &text);
  SqlTextAppend(&text, "SELECT c.\"id\", c.\"wordlength\" FROM \"");
  SqlTextAppend(&text, kFlashCardsTable);
  SqlTextAppend(&text, "\" AS c WHERE ");
  AppendLanguageCondition(&text, s->language);
  int rc = 0;
  // Choices-from 1 takes the session's categories, 2 the custom choice categories; any other value
  // leaves every card of the language eligible.
  if (from == 1 || from == 2) {
    ProfileSettingValue v{};
    if (GetProfileSetting(store, from == 1 ? kProCategories : kProChoicescustomcats, &v) == 0) {
      uint32_t count = 0;
      int32_t* ids = ParseIntList(v.text, 1, 0, &count);
      SqlTextAppend(&text, " AND ");
      rc = AppendCategorySelection(&text, store, ids, count);
      if (ids) LocalFree(ids);
      if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    }
  }
  // The unprepared text is released before returning on a failed category expansion.
  if (rc != 0) {
    SqlTextEnd(store->database, &text);
    return 1;
  }
  sqlite3_stmt* statement = SqlTextPrepare(store->database, &text);
  if (!statement) return 1;
  return FillLengthPools(statement, s->lengthPools, s->longPool, s->choicePool, s->randomState);
}
