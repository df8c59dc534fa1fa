// Batch operations over card lists and over every card: the chunked
// transactions and progress, failed commits, the score operations, resets,
// deletion, categories, priorities, custom cards into user-dictionary
// entries, and a write from another thread while a chunk is open.
#include "flash/card_batch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "flash/card_assignments.h"
#include "flash/card_entries.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/card_search.h"
#include "flash/cards.h"
#include "session_fixture.h"
#include "tests/support/other_program_lock.h"

namespace {

// Records the positions the callback hears of.
struct Progress {
  std::vector<uint32_t> positions;
  std::vector<uint32_t> kinds;
};
// Every callback kind goes into kinds, but only kind 0 adds its count to positions. The tests
// compare positions against runs such as Positions(1, 5000), one entry per card reported.
uint32_t Heard(uint32_t kind, const void*, const void*, uint32_t count, uint32_t, void* data) {
  auto* p = static_cast<Progress*>(data);
  p->kinds.push_back(kind);
  if (kind == 0) p->positions.push_back(count);
  return 0;
}

// Counts commits; fails the one numbered failAt (0 never).
struct Commits {
  // Every commit on the connection is counted while the hook is set, including any the batch code
  // makes between chunks.
  int count = 0;
  // The number of the commit to refuse. For example, 2 lets the first commit through and refuses
  // the second; 0 refuses none.
  int failAt = 0;
};
// SQLite turns a commit into a rollback when the commit hook returns nonzero. So the commit
// numbered failAt is rolled back and every other one stands.
int OnCommit(void* data) {
  auto* c = static_cast<Commits*>(data);
  ++c->count;
  return c->failAt != 0 && c->count == c->failAt ? 1 : 0;
}

class BatchTest : public SessionTest {
 protected:
  // Frees the last list built by List before the base teardown. Clearing the pointer leaves no
  // freed address behind in the fixture.
  void TearDown() override {
    FreeChunkedArray(list);
    list = nullptr;
    SessionTest::TearDown();
  }
  // A search-result list (2048 ids per chunk) of cards first .. last.
  ChunkedArray* List(int32_t first, int32_t last) {
    // Each call frees the list from the previous call, so only the most recent pointer returned by
    // List may be used. In the case table below, each lambda's List call replaces the one before
    // it.
    FreeChunkedArray(list);
    list = CreateChunkedArray(1, kSearchPerChunk, kSearchMaxChunks, 0);
    EXPECT_NE(list, nullptr);
    for (int32_t card = first; card <= last; ++card) EXPECT_EQ(AppendChunkedArray(list, card, 0), 0);
    return list;
  }
  // std::stoll throws when the query's text is not a number, so Count only suits queries that
  // always return one, such as count(*).
  int64_t Count(const std::string& sql) { return std::stoll(Query(kDefaultKvb, sql)); }
  // The score table is named per scorefile; a scorefile id of 3 would give sorvi_flash_scores_3.
  std::string Scores() { return "sorvi_flash_scores_" + std::to_string(scorefile); }
  std::string ScoreOf(int32_t card, const char* column = "score") {
    return Query(kDefaultKvb,
                 std::string("SELECT ") + column + " FROM " + Scores() + " WHERE card = " + std::to_string(card));
  }
  // Writes the assignment straight to the table, without the batch code, so a test can set up
  // cards that are already filed.
  void Assign(int32_t card, int32_t category) {
    OnStore("INSERT INTO sorvi_flash_categoryassigns (card, cat) VALUES (" + std::to_string(card) + ", " +
            std::to_string(category) + ")");
  }
  // Both ends are inclusive: Positions(1, 3) gives {1, 2, 3} and Positions(0, 1) gives {0, 1}.
  static std::vector<uint32_t> Positions(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t p = first; p <= last; ++p) out.push_back(p);
    return out;
  }

  ChunkedArray* list = nullptr;
  Progress progress;
};

TEST_F(BatchTest, AddingFiveThousandCardsCommitsPerChunkAndReportsEveryCard) {
  Cards(1, 5000);
  const int32_t cat = Category(u"Cat");
  Commits commits;
  // The hook is set only around the batch call and cleared afterwards, so the fixture's own
  // queries are not counted.
  sqlite3_commit_hook(store->database->conn, OnCommit, &commits);
  EXPECT_EQ(AddCardListToCategory(store, List(1, 5000), cat, Heard, &progress, nullptr), 0);
  sqlite3_commit_hook(store->database->conn, nullptr, nullptr);
  // 5000 cards at 2048 per chunk gives chunks of 2048, 2048 and 904, each committed once.
  EXPECT_EQ(commits.count, 3);  // after 2048, after 4096, at the end
  EXPECT_EQ(progress.positions, Positions(1, 5000));
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(cat)), 5000);
}

TEST_F(BatchTest, AFailedCommitEndsTheCommandAndEarlierChunksStay) {
  Cards(1, 5000);
  const int32_t cat = Category(u"Cat");
  Commits commits;
  // The second chunk, cards 2049 to 4096, is rolled back. Only the first chunk's 2048 assignments
  // remain.
  commits.failAt = 2;
  sqlite3_commit_hook(store->database->conn, OnCommit, &commits);
  uint32_t unchanged = 0;
  const int rc = AddCardListToCategory(store, List(1, 5000), cat, Heard, &progress, &unchanged);
  sqlite3_commit_hook(store->database->conn, nullptr, nullptr);
  EXPECT_NE(rc, 0);  // not reported as done
  // 2952 = 2048 cards in the refused chunk + 904 in the chunk never reached.
  EXPECT_EQ(unchanged, 5000u - 2048u) << "the failed chunk's cards and those never reached";
  EXPECT_EQ(commits.count, 2);
  // Cards in the second chunk were still reported, because progress is heard before that chunk's
  // commit is refused.
  EXPECT_EQ(progress.positions, Positions(1, 4096));  // the third chunk never ran
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 2048);
  // The failure leaves no transaction open on the handle.
  EXPECT_EQ(SqlTransactionDepth(store->database), 0u);
}

TEST_F(BatchTest, AFailedBeginIsReturned) {
  Cards(1, 3);
  const int32_t cat = Category(u"Cat");
  // Another thread's transaction is open: this thread may not begin one.
  std::mutex m;
  std::condition_variable cv;
  bool open = false, done = false;
  // The other thread holds m only while it begins. Its cv.wait releases m, and it cannot roll back
  // until the main block has run the batch, set done and released m.
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(m);
    open = SqlBegin(store->database) == SQLITE_OK;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
    SqlRollback(store->database);
  });
  int rc = -1;
  uint32_t unchanged = 0;
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return open; });
    rc = AddCardListToCategory(store, List(1, 3), cat, Heard, &progress, &unchanged);
    done = true;
    cv.notify_all();
  }
  other.join();
  // The failed BEGIN comes before any card, so all 3 cards are counted as unchanged and no
  // progress is heard.
  EXPECT_EQ(rc, SQLITE_BUSY);
  EXPECT_EQ(unchanged, 3u);
  EXPECT_TRUE(progress.positions.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 0);
}

TEST_F(BatchTest, WithoutAListEveryCardIsTakenInIdOrder) {
  Cards(1, 3000);
  const int32_t cat = Category(u"Cat");
  Assign(7, cat);  // already filed: no failure
  Commits commits;
  sqlite3_commit_hook(store->database->conn, OnCommit, &commits);
  // Starting at 1 shows that the command itself writes the count, here 0.
  uint32_t unchanged = 1;
  EXPECT_EQ(AddCardListToCategory(store, nullptr, cat, Heard, &progress, &unchanged), 0);
  EXPECT_EQ(unchanged, 0u);
  sqlite3_commit_hook(store->database->conn, nullptr, nullptr);
  // 3000 cards make two chunks, 2048 and 952. Card 7's earlier assignment was made before the hook
  // was set.
  EXPECT_EQ(commits.count, 2);
  EXPECT_EQ(progress.positions, Positions(1, 3000));
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 3000);
}

// A store that refuses every write (a read-only or full file): each
// command counts every card whose change it could not make, a card that
// needed none apart, and leaves the store as it was; the forms of one
// statement over every card fail without a count.
TEST_F(BatchTest, AStoreThatRefusesWritesHasEveryCardCounted) {
  Cards(1, 3);
  const int32_t cat = Category(u"Cat");
  Assign(1, cat);
  Assign(2, Category(u"Other"));
  Score(1, 500, "6", now);
  // One text snapshot of card count, assignment count and every score row. It is compared after
  // all cases to show that none of them changed the store.
  const std::string rows =
      "SELECT (SELECT count(*) FROM sorvi_flash_cards) || '/' || (SELECT count(*) FROM sorvi_flash_categoryassigns) "
      "|| '/' || (SELECT group_concat(card || ':' || score || ':' || difficulty) FROM " +
      Scores() + ")";
  const std::string before = Query(kDefaultKvb, rows);
  struct Case {
    const char* name;
    std::function<int(uint32_t*)> run;
    bool fails;
    // The expected count of unchanged cards. It is 2 for add, because card 1 already had its
    // assignment and needed no change.
    uint32_t unchanged;
  } cases[] = {
      {"add (card 1 is filed already)",
       [&](uint32_t* u) { return AddCardListToCategory(store, List(1, 3), cat, nullptr, nullptr, u); }, false, 2},
      {"remove", [&](uint32_t* u) { return RemoveCardListFromCategory(store, List(1, 3), cat, nullptr, nullptr, u); },
       false, 3},
      {"remove all",
       [&](uint32_t* u) { return RemoveCardListFromAllCategories(store, List(1, 3), nullptr, nullptr, u); }, false, 3},
      {"priority",
       [&](uint32_t* u) { return ApplyCardPriorityCodeToList(store, List(1, 3), -1, 2, nullptr, nullptr, u); }, false,
       3},
      {"reset statistics",
       [&](uint32_t* u) { return ResetCardScoresOfList(store, List(1, 3), -1, nullptr, nullptr, u); }, false, 3},
      {"score: the first refusal ends it",
       [&](uint32_t* u) {
         return ApplyBatchScoreOperation(store, List(1, 3), -1, kBatchScoreAdd, 5, nullptr, nullptr, u);
       },
       true, 3},
      {"delete: the chunk's commit fails",
       [&](uint32_t* u) { return DeleteCards(store, List(1, 3), nullptr, nullptr, u); }, true, 3},
      {"remove all, every card",
       [&](uint32_t* u) { return RemoveCardListFromAllCategories(store, nullptr, nullptr, nullptr, u); }, true, 0},
      {"delete, every card", [&](uint32_t* u) { return DeleteCards(store, nullptr, nullptr, nullptr, u); }, true, 0},
  };
  // With query_only on, SQLite refuses every write statement, which gives the refusing store for
  // all cases.
  OnStore("PRAGMA query_only = 1");
  for (const Case& c : cases) {
    // 99 is not one of the expected counts. The every-card cases expect 0, so each command must
    // write the count even when it fails.
    uint32_t unchanged = 99;
    const int rc = c.run(&unchanged);
    EXPECT_EQ(rc != 0, c.fails) << c.name << ": " << rc;
    EXPECT_EQ(unchanged, c.unchanged) << c.name;
    // Each case, failing or not, must leave no transaction open.
    EXPECT_EQ(SqlTransactionDepth(store->database), 0u) << c.name;
  }
  OnStore("PRAGMA query_only = 0");
  EXPECT_EQ(Query(kDefaultKvb, rows), before);
}

// Another program at the file while a command runs over 300 cards. A lock
// let go while the command waits for it is waited for at the first chunk
// and every card takes the change; one kept past the wait (short here) fails the command at its
// BEGIN with every card counted, and the store's handle says the lock was
// another program's.
TEST_F(BatchTest, AnotherProgramsLockIsWaitedForOrNamedAsSuch) {
  Cards(1, 300);
  // A recursive CTE gives cards 1 to 300 a score row each with difficulty 100.
  OnStore("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO " + Scores() +
          " (card, score, difficulty) SELECT i, 500, 100 FROM n");
  for (const OtherProgramLockCase& c : OtherProgramLockCases(kSqlBusyTimeoutMs)) {
    SCOPED_TRACE(::testing::Message() << c.begin << (c.done ? ", let go once waited for" : ", kept"));
    // Each case first sets every difficulty to 50. Afterwards, the count of rows back at 100 shows
    // whether the reset ran: 300 if it did, 0 if not.
    OnStore("UPDATE " + Scores() + " SET difficulty = 50");
    // The case's wait replaces the store's busy wait. It is put back after the lock's scope ends,
    // before the checks.
    SqlSetBusyWait(store->database, c.waitMs);
    uint32_t unchanged = 99;
    int rc = -1, waits = -1;
    {
      // The store's handle is passed only in the cases whose lock is let go. Otherwise nullptr is
      // passed.
      OtherProgramLock other(HostOf(kDefaultKvb), c.begin, c.done ? store->database : nullptr);
      ASSERT_TRUE(other.held());
      rc = ApplyBatchScoreOperation(store, List(1, 300), scorefile, kBatchScoreResetDifficulty, 0, nullptr, nullptr,
                                    &unchanged);
      // Read while the lock object is still alive. Only the let-go cases check it, expecting
      // exactly one wait.
      waits = other.waitsBegun();
    }
    SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
    EXPECT_EQ(rc, c.done ? SQLITE_OK : SQLITE_BUSY);
    if (c.done) {
      EXPECT_EQ(waits, 1) << "waited for at the first chunk";
    }
    EXPECT_EQ(unchanged, c.done ? 0u : 300u);
    EXPECT_EQ(SqlLockedByOtherProgram(store->database), c.done ? 0 : 1);
    EXPECT_EQ(Count("SELECT count(*) FROM " + Scores() + " WHERE difficulty = 100"), c.done ? 300 : 0);
  }
}

// One card refused among others: it alone is counted, the others change.
TEST_F(BatchTest, OneRefusedCardIsCountedAndTheOthersChange) {
  Cards(1, 3);
  const int32_t cat = Category(u"Cat");
  for (int32_t card = 1; card <= 3; ++card) Assign(card, cat);
  // RAISE(ABORT) undoes only the statement that hit card 2. The deletes for cards 1 and 3 stand,
  // and the command returns 0 with 1 card counted.
  OnStore(
      "CREATE TEMP TRIGGER refuse BEFORE DELETE ON sorvi_flash_categoryassigns WHEN old.card = 2 BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  uint32_t unchanged = 0;
  EXPECT_EQ(RemoveCardListFromAllCategories(store, List(1, 3), Heard, &progress, &unchanged), 0);
  // Dropped at once so that no later delete in the fixture is refused.
  OnStore("DROP TRIGGER temp.refuse");
  EXPECT_EQ(unchanged, 1u);
  EXPECT_EQ(progress.positions, Positions(1, 3));
  EXPECT_EQ(Query(kDefaultKvb, "SELECT group_concat(card) FROM sorvi_flash_categoryassigns"), "2");
}

TEST_F(BatchTest, ScoreOperations) {
  Cards(1, 1);
  struct Case {
    int32_t operation, amount;
    // 0 means no score row is inserted for the case, so the card starts as a new card.
    int32_t score;  // the stored score before; 0: no row
    uint32_t random;
    int32_t expected;
    const char* why;
  };
  // Worked examples. Subtract 200 from 150 gives -50, raised to 10. A random value of 0x80000000
  // is 0.5 of the 32-bit range, so floor(101 x 0.5) = 50 is added to 300, giving 350. Add 50 with
  // no row gives 150, so the new-card record starts at 100. 204800 plus 2000000000 percent would
  // overflow and is held at INT_MAX.
  const Case cases[] = {
      {kBatchScoreSet, 250, 900, 0, 250, "set"},
      {kBatchScoreAdd, 50, 300, 0, 350, "add points"},
      {kBatchScoreAdd, -50, 300, 0, 350, "the amount counts as its absolute value"},
      {kBatchScoreAddPercent, 50, 300, 0, 450, "add percent"},
      {kBatchScoreSubtractPercent, 50, 300, 0, 150, "subtract percent"},
      {kBatchScoreSubtract, 200, 150, 0, 10, "a score below 10 is raised to 10"},
      {kBatchScoreAddRandom, 100, 300, 0x80000000u, 350, "R = floor(101 x 0.5)"},
      {kBatchScoreSubtractRandom, 100, 300, 0x80000000u, 250, "the same, taken away"},
      {kBatchScoreAddRandom, 100, 300, 0xFFFFFFFFu, 400, "at most A"},
      {kBatchScoreAddRandom, 100, 300, 0, 300, "at least 0"},
      {kBatchScoreAdd, 50, 0, 0, 150, "a card without a row starts from the new-card record"},
      {kBatchScoreAddPercent, 2000000000, 204800, 0, INT_MAX, "held to the stored range, no wrap"},
      {kBatchScoreAdd, INT_MAX, INT_MAX - 5, 0, INT_MAX, "points too"},
      {kBatchScoreSubtract, INT_MIN, 1000, 0, 10, "the absolute value of the lowest amount"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty score table, so an earlier case's row cannot carry over.
    OnStore("DELETE FROM " + Scores());
    if (c.score)
      OnStore("INSERT INTO " + Scores() +
              " (card, score, difficulty, history, correct, incorrect, reviewed, sincelastchange, firstreviewedtime, "
              "lastreviewedtime, scoreinctime, scoredectime) VALUES (1, " +
              std::to_string(c.score) + ", 300, '6', 1, 0, 1, 0, 5, 6, 7, 8)");
    // The case's random value is handed in before the call and taken away afterwards, so later
    // calls do not get it.
    ScriptRandomForTests(&c.random, 1);
    EXPECT_EQ(ApplyBatchScoreOperation(store, List(1, 1), scorefile, c.operation, c.amount, nullptr, nullptr, nullptr),
              0)
        << c.why;
    ScriptRandomForTests(nullptr, 0);
    EXPECT_EQ(ScoreOf(1), std::to_string(c.expected)) << c.why;
  }
  // Set clears both change times; the rest of the row stays.
  OnStore("UPDATE " + Scores() + " SET scoreinctime = 7, scoredectime = 8");
  // Set is checked again after the change times were made nonzero, to show that it writes both
  // times back as 0.
  EXPECT_EQ(ApplyBatchScoreOperation(store, List(1, 1), scorefile, kBatchScoreSet, 250, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ScoreOf(1, "scoreinctime || '/' || scoredectime || '/' || difficulty || '/' || history"), "0/0/300/6");
  // Difficulty reset ignores the amount and keeps the score.
  EXPECT_EQ(
      ApplyBatchScoreOperation(store, List(1, 1), scorefile, kBatchScoreResetDifficulty, 5, nullptr, nullptr, nullptr),
      0);
  // Reset gives difficulty 100 whatever the amount is, here 5. The score of 250 from the Set above
  // stays.
  EXPECT_EQ(ScoreOf(1, "difficulty || '/' || score"), "100/250");
  // Code 8 is not accepted and the call returns 1.
  EXPECT_EQ(ApplyBatchScoreOperation(store, List(1, 1), scorefile, 8, 5, nullptr, nullptr, nullptr), 1);
}

TEST_F(BatchTest, AScoreRecordThatCannotBeWrittenEndsTheCommand) {
  Cards(1, 3);
  // Only the score-row insert for card 2 is refused. Card 1 has no row, so it is inserted and
  // committed first.
  OnStore("CREATE TEMP TRIGGER refuse BEFORE INSERT ON " + Scores() +
          " WHEN NEW.card = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(ApplyBatchScoreOperation(store, List(1, 3), scorefile, kBatchScoreAdd, 5, Heard, &progress, nullptr), 0);
  EXPECT_EQ(progress.positions, Positions(1, 1));
  // There was no row, so the new-card record's 100 plus 5 gives 105.
  EXPECT_EQ(ScoreOf(1), "105");  // done before the failure: committed
  // Card 3 is never reached. Unlike a refused delete in the remove-all test, a refused score write
  // ends the whole command.
  EXPECT_EQ(ScoreOf(3), "<none>");
}

TEST_F(BatchTest, ResetStatisticsWithAndWithoutAList) {
  Cards(1, 4);
  for (int32_t card = 1; card <= 4; ++card) Score(card, 500, "66", now, 2);
  // Positions count within the list: cards 2 and 3 are reported as 1 and 2.
  EXPECT_EQ(ResetCardScoresOfList(store, List(2, 3), scorefile, Heard, &progress, nullptr), 0);
  EXPECT_EQ(progress.positions, Positions(1, 2));
  EXPECT_EQ(Count("SELECT count(*) FROM " + Scores()), 2);
  // Without a list, every row of the score table goes, and every card then reads as new again.
  EXPECT_EQ(ResetCardScoresOfList(store, nullptr, -1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM " + Scores()), 0);
  for (int32_t card = 1; card <= 4; ++card) EXPECT_EQ(IsCardNewInScorefile(store, scorefile, card), 1);
}

TEST_F(BatchTest, DeletingEveryCardKeepsProfilesScorefilesAndCategories) {
  Cards(1, 3);
  const int32_t cat = Category(u"Cat");
  Assign(1, cat);
  Score(1, 500, "6", now);
  const std::string lists =
      "SELECT (SELECT count(*) FROM sorvi_flash_profiles) || '/' || "
      "(SELECT count(*) FROM sorvi_flash_scorefiles) || '/' || "
      "(SELECT count(*) FROM sorvi_flash_categories)";
  // Counts of profiles, scorefiles and categories, which deleting every card must leave as they
  // were.
  const std::string before = Query(kDefaultKvb, lists);
  EXPECT_EQ(DeleteCards(store, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_cards"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM " + Scores()), 0);
  EXPECT_EQ(Query(kDefaultKvb, lists), before);
}

TEST_F(BatchTest, AFailureInTheMiddleOfDeletingEveryCardChangesNothing) {
  Cards(1, 3);
  const int32_t cat = Category(u"Cat");
  Assign(1, cat);
  Score(1, 500, "6", now);
  // The scores go first, then the assignments: fail there.
  OnStore(
      "CREATE TEMP TRIGGER refuse BEFORE DELETE ON sorvi_flash_categoryassigns BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  EXPECT_NE(DeleteCards(store, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM " + Scores()), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_cards"), 3);
  EXPECT_EQ(SqlTransactionDepth(store->database), 0u);
}

TEST_F(BatchTest, DeletingAListTakesTheCardsWithTheirRows) {
  Cards(1, 4);
  const int32_t cat = Category(u"Cat");
  for (int32_t card = 1; card <= 4; ++card) {
    Assign(card, cat);
    Score(card, 500, "6", now);
  }
  EXPECT_EQ(DeleteCards(store, List(2, 3), Heard, &progress, nullptr), 0);
  // As with resets, the reported positions count from 1 within the list, not by card id.
  EXPECT_EQ(progress.positions, Positions(1, 2));
  EXPECT_EQ(Query(kDefaultKvb, "SELECT group_concat(id) FROM sorvi_flash_cards"), "1,4");
  EXPECT_EQ(Query(kDefaultKvb, "SELECT group_concat(card) FROM sorvi_flash_categoryassigns"), "1,4");
  EXPECT_EQ(Query(kDefaultKvb, "SELECT group_concat(card) FROM " + Scores()), "1,4");
}

TEST_F(BatchTest, RemovingFromCategories) {
  Cards(1, 4);
  const int32_t a = Category(u"A");
  const int32_t b = Category(u"B");
  for (int32_t card = 1; card <= 4; ++card) {
    Assign(card, a);
    Assign(card, b);
  }
  // Setting every card's modified to 0 makes a new stamp visible, and shows which cards were left
  // unstamped.
  OnStore("UPDATE sorvi_flash_cards SET modified = 0");
  // From one category, a list.
  EXPECT_EQ(RemoveCardListFromCategory(store, List(1, 2), a, Heard, &progress, nullptr), 0);
  EXPECT_EQ(progress.positions, Positions(1, 2));
  EXPECT_EQ(
      Query(kDefaultKvb, "SELECT group_concat(card) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(a)),
      "3,4");
  // From all categories: the cards are stamped.
  OnStore("UPDATE sorvi_flash_cards SET modified = 0");
  EXPECT_EQ(RemoveCardListFromAllCategories(store, List(3, 3), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns WHERE card = 3"), 0);
  EXPECT_EQ(Query(kDefaultKvb, "SELECT modified FROM sorvi_flash_cards WHERE id = 3"), std::to_string(now));
  EXPECT_EQ(Query(kDefaultKvb, "SELECT modified FROM sorvi_flash_cards WHERE id = 4"), "0");
  // Without a list: one delete each.
  EXPECT_EQ(RemoveCardListFromCategory(store, nullptr, b, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(b)), 0);
  // Category b is now empty. Only card 4's assignment to a remains, because cards 1 and 2 left a
  // and card 3 left every category.
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 1);
  EXPECT_EQ(RemoveCardListFromAllCategories(store, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns"), 0);
}

TEST_F(BatchTest, PriorityCodesOverAListCountFromZero) {
  Cards(1, 3);
  Score(3, 500, "6", now);  // not in the list
  struct Case {
    int32_t code;
    int32_t priority, pool;
  };
  // Applied in turn to cards 1 and 2 (new cards get a row).
  const Case cases[] = {
      {kCodeVeryHigh, kPriorityVeryHigh, kPoolNone},
      {kCodeHigh, kPriorityHigh, kPoolNone},
      {kCodeLow, kPriorityLow, kPoolNone},
      {kCodeVeryLow, kPriorityVeryLow, kPoolNone},
      {kCodeNormal, kPriorityNormal, kPoolNone},
      {kCodeForceAdd, kPriorityNormal, kPoolForceAdd},
      {kCodeUnsetExclude, kPriorityNormal, kPoolForceAdd},
      {kCodeUnsetAdd, kPriorityNormal, kPoolNone},
      {kCodeForceExclude, kPriorityNormal, kPoolExclude},
      {kCodeUnsetAdd, kPriorityNormal, kPoolExclude},
      {kCodeUnsetExclude, kPriorityNormal, kPoolNone},
  };
  for (const Case& c : cases) {
    // The progress record is cleared so that each case's positions stand alone.
    progress = {};
    EXPECT_EQ(ApplyCardPriorityCodeToList(store, List(1, 2), -1, c.code, Heard, &progress, nullptr), 0);
    // Unlike the other batch commands, priority progress counts from 0.
    EXPECT_EQ(progress.positions, Positions(0, 1)) << c.code;
    for (int32_t card : {1, 2}) {
      EXPECT_EQ(GetCardPriority(store, scorefile, card), c.priority) << c.code;
      EXPECT_EQ(GetCardForcePool(store, scorefile, card), c.pool) << c.code;
    }
  }
  EXPECT_EQ(GetCardPriority(store, scorefile, 3), kPriorityNormal);
  // Card 3 is outside the list, so its row, including history, is left as it was.
  EXPECT_EQ(ScoreOf(3, "history"), "6");
}

TEST_F(BatchTest, CustomCardsBecomeEntriesOfAUserDictionaryMadeForThem) {
  // 65535 is the no-dictionary result. Before the conversion, no user dictionary exists for the
  // language.
  ASSERT_EQ(FindDictByLanguages(engine, kCardLanguageChinese, 65535), 65535);
  CardEditRecord r{};
  r.scorefile = -1;
  r.language = kCardLanguageChinese;
  r.headword = W(u"猫");
  r.pronunciation = W(u"mao1");
  r.definition = W(u"cat");
  r.duplicateMode = kDuplicateAllow;
  const int32_t card = SaveCard(store, &r, -1);
  ASSERT_GT(card, 0);
  EXPECT_EQ(ConvertCustomCardsToUserDict(store, nullptr, Heard, &progress, nullptr), 0);
  EXPECT_EQ(progress.positions, Positions(1, 1));
  const uint16_t slot = FindDictByLanguages(engine, kCardLanguageChinese, 65535);
  ASSERT_NE(slot, 65535);
  EXPECT_EQ(IsCardUnlinked(store, card), 0);
  EXPECT_EQ(IsCardLinkedToUserDict(store, card), 1);
  // The one custom card becomes the new dictionary's single entry.
  EXPECT_EQ(GetDictEntryCount(engine, slot), 1u);
}

// The UI thread's write while a worker's chunk is open.
struct Handshake {
  std::mutex m;
  std::condition_variable cv;
  bool batchWaiting = false;
  bool uiDone = false;
  // The progress count at which the worker blocks. It must fall inside an open chunk.
  uint32_t at = 0;
};
// Blocks only on a kind-0 report whose count equals at. It signals batchWaiting, then holds the
// batch until uiDone is set. Every other report returns 0 at once.
uint32_t WaitForTheUiThread(uint32_t kind, const void*, const void*, uint32_t count, uint32_t, void* data) {
  auto* h = static_cast<Handshake*>(data);
  if (kind != 0 || count != h->at) return 0;
  std::unique_lock<std::mutex> lock(h->m);
  h->batchWaiting = true;
  h->cv.notify_all();
  h->cv.wait(lock, [h] { return h->uiDone; });
  return 0;
}

TEST_F(BatchTest, AWriteFromAnotherThreadDuringABatchIsRefusedAsBusy) {
  Cards(1, 3000);
  const int32_t cat = Category(u"Cat");
  Handshake h;
  // 100 is inside the first chunk of 2048, so that chunk's transaction is open while the worker
  // waits.
  h.at = 100;  // inside the first chunk
  int batchResult = -1;
  // Built on this thread before the worker starts, so List is not called again while the worker
  // uses the list.
  ChunkedArray* cards = List(1, 3000);
  std::thread worker([&] { batchResult = AddCardListToCategory(store, cards, cat, WaitForTheUiThread, &h, nullptr); });
  int uiResult = -1;
  {
    std::unique_lock<std::mutex> lock(h.m);
    h.cv.wait(lock, [&h] { return h.batchWaiting; });
    // Card 1 is filed by now, in the open chunk: taking its assignments
    // away would join that chunk.
    uiResult = RemoveCardFromAllCategories(store, 1);
    h.uiDone = true;
    h.cv.notify_all();
  }
  worker.join();
  EXPECT_EQ(uiResult, SQLITE_BUSY);
  EXPECT_EQ(batchResult, 0);
  // The refused write did not disturb the batch. All 3000 assignments are there after the worker
  // ends.
  EXPECT_EQ(Count("SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(cat)), 3000);
}

}  // namespace
