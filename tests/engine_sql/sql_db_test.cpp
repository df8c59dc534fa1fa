#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/sql_properties.h"
#include "engine/system_services.h"
#include "platform/engine_lock.h"
#include "tests/engine_sql/sql_fixture.h"
#include "tests/support/damaged_page.h"
#include "tests/support/other_program_lock.h"

namespace {

// A second connection straight to the file, as another program would.
struct OtherConnection {
  explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &conn); }
  ~OtherConnection() { sqlite3_close(conn); }
  int Exec(const char* sql) { return sqlite3_exec(conn, sql, nullptr, nullptr, nullptr); }
  std::string Text(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* s = sqlite3_column_text(stmt, 0);
      out = s ? reinterpret_cast<const char*>(s) : "NULL";
    }
    sqlite3_finalize(stmt);
    return out;
  }
  sqlite3* conn = nullptr;
};

// Everything in the test table as one text.
constexpr char kSnapshot[] =
    "SELECT count(*) || '|' || ifnull(group_concat(id || ':' || ifnull(name, '-') || ':' || n, ','), '') "
    "FROM (SELECT * FROM items ORDER BY id)";

int InsertItem(SqlDb* db, int id, const char* name) {
  SqlTerm terms[3] = {IntTerm(kId, 0, id), TextTerm(kName, 0, name), IntTerm(kN, 0, id)};
  return SqlInsert(db, "items", kItems, terms, 3, nullptr, 0);
}

TEST_F(SqlTest, OpenMapsTheDevicePath) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  EXPECT_STREQ(db->path, kTestDbPath);
  EXPECT_TRUE(std::filesystem::exists(HostPath()));
  // Names match case-insensitively: the same file.
  SqlDb* again = SqlOpen("\\my documents\\TEST.KVB");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SqlTableExists(again, "items", 0), 1);
  EXPECT_EQ(again->writeStamp, GetFileWriteStamp(kTestDbPath));
  EXPECT_NE(again->writeStamp, 0u);
  EXPECT_EQ(again->scratchCapacity, kSqlScratchStart);
  SqlClose(again);

  EXPECT_EQ(SqlOpen("\\No Such Folder\\x.kvb"), nullptr);
  EXPECT_EQ(SqlOpen(nullptr), nullptr);
  const std::string tooLong = "\\My Documents\\" + std::string(600, 'a');
  EXPECT_EQ(SqlOpen(tooLong.c_str()), nullptr);
  SqlClose(nullptr);
}

TEST_F(SqlTest, NestedTransactionsRollBackAsAWhole) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  OtherConnection other(HostPath());

  // An inner BEGIN/COMMIT (a property save inside an import, say) must not
  // end the outer transaction: the outer ROLLBACK undoes both.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "outer"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlTransactionDepth(db), 2u);
  ASSERT_EQ(InsertItem(db, 2, "inner"), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_EQ(SqlTransactionDepth(db), 1u);
  EXPECT_EQ(other.Text(kSnapshot), "0|");  // nothing written to the file yet
  EXPECT_EQ(SqlRollback(db), SQLITE_OK);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
  EXPECT_EQ(other.Text(kSnapshot), "0|");

  // Both levels committed: both rows in the file.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "outer"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 2, "inner"), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_EQ(other.Text(kSnapshot), "2|1:outer:1,2:inner:2");

  // An inner level rolled back: the outer commit rolls everything back
  // and says so.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 3, "before"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 4, "failed"), SQLITE_OK);
  EXPECT_EQ(SqlRollback(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 5, "after"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_ABORT);  // a later inner level learns it will not last
  EXPECT_EQ(SqlCommit(db), SQLITE_ABORT);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
  EXPECT_EQ(other.Text(kSnapshot), "2|1:outer:1,2:inner:2");

  // The next transaction starts clean.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 6, "next"), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_EQ(other.Text(kSnapshot), "3|1:outer:1,2:inner:2,6:next:6");

  EXPECT_EQ(SqlCommit(db), SQLITE_ERROR);
  EXPECT_EQ(SqlRollback(db), SQLITE_ERROR);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
}

TEST_F(SqlTest, FailedCommitIsReportedAndLeavesTheFileAsBefore) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "kept"), SQLITE_OK);
  OtherConnection reader(HostPath());
  // The reader holds its shared lock until its transaction ends, so the
  // writer cannot take the exclusive lock it needs to commit: once the
  // wait for it is over (short here), the commit fails.
  sqlite3_busy_timeout(db->conn, 20);
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM items;"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 2, "lost"), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_BUSY);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
  EXPECT_TRUE(sqlite3_get_autocommit(db->conn));  // not left holding the write lock
  ASSERT_EQ(reader.Exec("COMMIT"), SQLITE_OK);
  EXPECT_EQ(reader.Text(kSnapshot), "1|1:kept:1");
  // The caller's rollback after the failure does no harm.
  EXPECT_EQ(SqlRollback(db), SQLITE_ERROR);
  EXPECT_EQ(InsertItem(db, 3, "later"), SQLITE_OK);
  EXPECT_EQ(reader.Text(kSnapshot), "2|1:kept:1,3:later:3");
}

// Another program's read that ends within the busy timeout only delays a
// commit, on every handle SqlOpen makes.
TEST_F(SqlTest, ACommitWaitsForAnotherProgramsReadToEnd) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  SqlDb* again = SqlOpen(kTestDbPath);
  ASSERT_NE(again, nullptr);
  OtherConnection reader(HostPath());
  for (SqlDb* writer : {db, again}) {
    ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM items;"), SQLITE_OK);
    ASSERT_EQ(SqlBegin(writer), SQLITE_OK);
    ASSERT_EQ(InsertItem(writer, writer == db ? 1 : 2, "waited"), SQLITE_OK);
    // The read ends once the commit waits for it.
    OnLockWait ends(writer, [&reader] { reader.Exec("COMMIT"); });
    EXPECT_EQ(SqlCommit(writer), SQLITE_OK);
    EXPECT_EQ(ends.waitsBegun(), 1) << "the commit waited";
  }
  SqlClose(again);
  EXPECT_EQ(reader.Text(kSnapshot), "2|1:waited:1,2:waited:2");
}

// Every change waits for another program's lock at its BEGIN: one that
// reads first and writes later no longer meets a write lock at its first
// change, where SQLite fails at once. A lock kept past the wait fails the
// BEGIN with SQLITE_BUSY, which the handle remembers as another program's
// until the next change begins.
TEST_F(SqlTest, AChangeWaitsForAnotherProgramsLockAtItsBegin) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "first"), SQLITE_OK);
  int id = 2;
  for (const OtherProgramLockCase& c : OtherProgramLockCases(kSqlBusyTimeoutMs)) {
    SCOPED_TRACE(::testing::Message() << c.begin << (c.done ? ", let go once waited for" : ", kept"));
    SqlSetBusyWait(db, c.waitMs);
    OtherProgramLock other(HostPath(), c.begin, c.done ? db : nullptr);
    ASSERT_TRUE(other.held());
    const uint32_t waitsBefore = SqlLockWaitsGivenUp(db);
    const int begun = SqlBegin(db);
    EXPECT_EQ(begun, c.done ? SQLITE_OK : SQLITE_BUSY);
    if (c.done) {
      EXPECT_EQ(other.waitsBegun(), 1) << "the BEGIN waited";
    }
    EXPECT_EQ(SqlLockedByOtherProgram(db), c.done ? 0 : 1);
    // A wait the lock ended in time is not one given up.
    EXPECT_EQ(SqlLockWaitsGivenUp(db) - waitsBefore, c.done ? 0u : 1u);
    if (begun == SQLITE_OK) {
      // A read, then the change: the change does not fail for the lock.
      EXPECT_GE(CountItems({}), 1);
      EXPECT_EQ(InsertItem(db, id++, "after the wait"), SQLITE_OK);
      EXPECT_EQ(SqlCommit(db), SQLITE_OK);
    } else {
      EXPECT_EQ(SqlTransactionDepth(db), 0u);
    }
    other.Release();
    // The next change begins afresh.
    ASSERT_EQ(SqlBegin(db), SQLITE_OK);
    EXPECT_EQ(SqlLockedByOtherProgram(db), 0);
    ASSERT_EQ(SqlRollback(db), SQLITE_OK);
  }
  EXPECT_EQ(CountItems({}), 3);
  SqlSetBusyWait(db, kSqlBusyTimeoutMs);
}

// The wait lasts the handle's time, in steps, and gives up after it: a
// read of a file another program holds exclusively fails after one wait
// (counted, not timed: a loaded machine stretches every step), and says
// so; a change refused because another thread's transaction is open is
// not another program's and waits for nothing.
TEST_F(SqlTest, TheWaitForAnotherProgramLastsItsTimeAndIsRemembered) {
  MakeItems();
  for (int waitMs : {60, 400}) {
    SCOPED_TRACE(waitMs);
    SqlSetBusyWait(db, waitMs);
    ASSERT_EQ(SqlBegin(db), SQLITE_OK);  // starts afresh
    ASSERT_EQ(SqlRollback(db), SQLITE_OK);
    OtherProgramLock other(HostPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    const uint32_t waitsBefore = SqlLockWaitsGivenUp(db);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CountItems({}), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(waitMs));
    EXPECT_EQ(SqlLockWaitsGivenUp(db) - waitsBefore, 1u) << "one wait, given up";
    EXPECT_EQ(SqlLockedByOtherProgram(db), 1);
  }
  SqlSetBusyWait(db, kSqlBusyTimeoutMs);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlLockedByOtherProgram(db), 0);
  const uint32_t waitsBefore = SqlLockWaitsGivenUp(db);
  std::thread([this] {
    EXPECT_EQ(SqlBegin(db), SQLITE_BUSY);  // this thread's transaction is open
    EXPECT_EQ(SqlLockedByOtherProgram(db), 0);
  }).join();
  EXPECT_EQ(SqlLockWaitsGivenUp(db), waitsBefore);
  ASSERT_EQ(SqlCommit(db), SQLITE_OK);
}

// What follows a wait given up for another program's lock. A change run on
// its own, outside a transaction, starts afresh as a transaction does, and
// a read or a change that then fails for a cause of its own (here a file
// that takes no change, a table that is not there) is not said to have met
// that lock. What leaves the failure to be told keeps it: a read that goes
// through (a list read again before the failure is told, the work of a
// rollback), a pragma run as it is (the journal set back after an import),
// and another thread's failure, which that thread tells.
TEST_F(SqlTest, AStatementRunOnItsOwnStartsAfresh) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  struct Case {
    const char* what;
    std::function<void()> after;
    int held;
  } cases[] = {
      {"a change the file refuses",
       [&] {
         ASSERT_EQ(SqlExecRaw(db, "PRAGMA query_only = 1"), SQLITE_OK);
         EXPECT_NE(InsertItem(db, 2, "refused"), SQLITE_OK);
         ASSERT_EQ(SqlExecRaw(db, "PRAGMA query_only = 0"), SQLITE_OK);
       },
       0},
      {"a read that fails for a cause of its own", [&] { EXPECT_EQ(CountItemsIn("missing", {}), -1); }, 0},
      {"a change that is taken", [&] { EXPECT_EQ(InsertItem(db, 3, "taken"), SQLITE_OK); }, 0},
      {"a read that goes through", [&] { EXPECT_EQ(CountItems({}), 1); }, 1},
      {"a pragma run as it is", [&] { EXPECT_EQ(SqlExecRaw(db, "PRAGMA journal_mode = DELETE"), SQLITE_OK); }, 1},
      {"a read of another thread that fails for a cause of its own",
       [&] { std::thread([this] { EXPECT_EQ(CountItemsIn("missing", {}), -1); }).join(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SqlSetBusyWait(db, 50);
    {
      OtherProgramLock other(HostPath(), "BEGIN IMMEDIATE");
      ASSERT_TRUE(other.held());
      EXPECT_EQ(InsertItem(db, 1, "held") & 0xFF, SQLITE_BUSY);
      EXPECT_EQ(SqlLockedByOtherProgram(db), 1);
    }
    c.after();
    EXPECT_EQ(SqlLockedByOtherProgram(db), c.held);
    SqlSetBusyWait(db, kSqlBusyTimeoutMs);
  }
}

// A page of the file zeroed behind the program's back (a bad sector, another
// program's stray write): the reads that reach it fail, and the handle says
// from then on that the file is damaged, whichever way the read went (a
// statement stepped, a count). A sound file's handle says nothing, and a
// failure of another kind is not taken for damage.
TEST_F(SqlTest, AReadThatMeetsADamagedPageMarksTheHandle) {
  ASSERT_EQ(SqlExecRaw(db, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB, n INTEGER);"
                           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200) "
                           "INSERT INTO items (id, name, n) SELECT i, printf('%.300c', 'x'), i FROM k"),
            SQLITE_OK);
  EXPECT_EQ(SqlExecRaw(db, "SELECT nothing FROM nowhere"), SQLITE_ERROR);
  EXPECT_EQ(SqlFileDamaged(db), 0) << "a statement refused is no damage";
  SqlClose(db);
  // One handle has read the table before the damage, and keeps its pages.
  SqlDb* counted = SqlOpen(kTestDbPath);
  ASSERT_NE(counted, nullptr);
  SqlQuery all{};
  all.table = "items";
  all.columns = kItems;
  EXPECT_EQ(SqlCount(counted, "items", &all), 200);
  ASSERT_TRUE(ZeroTablePage(HostPath(), "items"));

  db = SqlOpen(kTestDbPath);
  ASSERT_NE(db, nullptr);
  SqlDb* sound = SqlOpen("\\My Documents\\sound.kvb");
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(SqlExecRaw(sound, "CREATE TABLE t (a)"), SQLITE_OK);
  EXPECT_EQ(SqlFileDamaged(db), 0) << "nothing has been read yet";

  SqlQuery q{};
  q.table = "items";
  q.columns = kItems;
  q.columnCount = 5;
  sqlite3_stmt* stmt = SqlPrepareSelect(db, &q);
  ASSERT_NE(stmt, nullptr);
  int rc;
  while ((rc = SqlStep(stmt)) == SQLITE_ROW) {
  }
  SqlFinalize(stmt);
  EXPECT_TRUE(SqlIsDamage(rc)) << rc;
  EXPECT_EQ(SqlFileDamaged(db), 1);
  EXPECT_EQ(SqlExecRaw(db, "SELECT 1"), SQLITE_OK);
  EXPECT_EQ(SqlFileDamaged(db), 1) << "damage stays said";

  EXPECT_EQ(SqlFileDamaged(counted), 0);
  EXPECT_EQ(SqlCount(counted, "items", &all), -1);
  EXPECT_EQ(SqlFileDamaged(counted), 1);
  EXPECT_EQ(SqlFileDamaged(sound), 0);
  SqlClose(counted);
  SqlClose(sound);
}

int StopAtOnce(void* calls) {
  ++*static_cast<int*>(calls);
  return 1;
}

TEST_F(SqlTest, FailureInTheMiddleOfAMultiRowChangeLeavesTheFileAsBefore) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  for (int id = 1; id <= 3000; ++id) ASSERT_EQ(InsertItem(db, id, "row"), SQLITE_OK);
  ASSERT_EQ(SqlCommit(db), SQLITE_OK);
  OtherConnection other(HostPath());
  const std::string before = other.Text(kSnapshot);

  // New rows, then a statement over every row killed part way.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 5000, "new"), SQLITE_OK);
  int calls = 0;
  SqlSetProgressHandler(db, StopAtOnce, &calls);
  const SqlTerm where = IntTerm(kId, kSqlOpGreater, 0);
  SqlTerm set = IntTerm(kN, 0, 1);
  set.increment = 1;
  EXPECT_EQ(SqlUpdate(db, "items", kItems, &where, 1, &set, 1), SQLITE_INTERRUPT);
  EXPECT_GT(calls, 0);
  SqlSetProgressHandler(db, nullptr, nullptr);
  EXPECT_EQ(SqlRollback(db), SQLITE_OK);
  EXPECT_EQ(other.Text(kSnapshot), before);

  // Without the handler the same statement runs through.
  EXPECT_EQ(SqlUpdate(db, "items", kItems, &where, 1, &set, 1), SQLITE_OK);
  EXPECT_EQ(other.Text("SELECT sum(n) FROM items"), std::to_string(3000 * 3001 / 2 + 3000));
}

// Records each run of a rollback action: its value, and the depth it ran at.
struct UndoLog {
  std::vector<int64_t> values;
  std::vector<uint32_t> depths;
};

void LogUndo(SqlDb* db, void* context, int64_t value) {
  auto* log = static_cast<UndoLog*>(context);
  log->values.push_back(value);
  log->depths.push_back(SqlTransactionDepth(db));
}

void OtherUndo(SqlDb* db, void* context, int64_t value) { LogUndo(db, context, value + 1000); }

TEST_F(SqlTest, RollbackActionsRunOnlyWhenTheOutermostLevelEndsWithoutItsChanges) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  UndoLog log;
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 1), SQLITE_MISUSE);  // no transaction

  // Registered in a savepoint that committed; the caller rolls back: the
  // action runs once, after the rollback, with the first value.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 1), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 2), SQLITE_OK);  // kept as first registered
  EXPECT_EQ(SqlOnRollback(db, OtherUndo, &log, 3), SQLITE_OK);
  ASSERT_EQ(SqlCommit(db), SQLITE_OK);
  EXPECT_TRUE(log.values.empty());
  ASSERT_EQ(SqlRollback(db), SQLITE_OK);
  EXPECT_EQ(log.values, (std::vector<int64_t>{1, 1003}));
  EXPECT_EQ(log.depths, (std::vector<uint32_t>{0, 0}));

  // A commit drops the actions: a later rollback does not run them.
  log = {};
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 4), SQLITE_OK);
  ASSERT_EQ(SqlCommit(db), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(SqlRollback(db), SQLITE_OK);
  EXPECT_TRUE(log.values.empty());

  // An inner level rolled back turns the outer commit into a rollback.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 5), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(SqlRollback(db), SQLITE_OK);
  EXPECT_TRUE(log.values.empty());  // not yet: the outer level is still open
  EXPECT_EQ(SqlCommit(db), SQLITE_ABORT);
  EXPECT_EQ(log.values, std::vector<int64_t>{5});

  // A failed COMMIT leaves the file as it was: the actions run.
  log = {};
  OtherConnection reader(HostPath());
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM items;"), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "lost"), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 6), SQLITE_OK);
  EXPECT_EQ(SqlCommit(db), SQLITE_BUSY);
  EXPECT_EQ(log.values, std::vector<int64_t>{6});
  ASSERT_EQ(reader.Exec("COMMIT"), SQLITE_OK);

  // The table of waiting actions is bounded.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  UndoLog logs[kSqlRollbackActionMax + 1];
  for (uint32_t i = 0; i < kSqlRollbackActionMax; ++i) EXPECT_EQ(SqlOnRollback(db, LogUndo, &logs[i], i), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &logs[kSqlRollbackActionMax], 0), SQLITE_FULL);
  ASSERT_EQ(SqlRollback(db), SQLITE_OK);
  for (uint32_t i = 0; i < kSqlRollbackActionMax; ++i) EXPECT_EQ(logs[i].values.size(), 1u);
  EXPECT_TRUE(logs[kSqlRollbackActionMax].values.empty());

  // Closing with a transaction open runs nothing.
  log = {};
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_EQ(SqlOnRollback(db, LogUndo, &log, 7), SQLITE_OK);
  SqlClose(db);
  db = SqlOpen(kTestDbPath);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(log.values.empty());
}

TEST_F(SqlTest, CloseRollsBackAnOpenTransaction) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  ASSERT_EQ(InsertItem(db, 1, "unsaved"), SQLITE_OK);
  SqlClose(db);
  db = SqlOpen(kTestDbPath);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(SqlCount(db, "items", nullptr), 0);
}

TEST_F(SqlTest, JournalModesVacuumAndHeapLimit) {
  OtherConnection unused(HostPath());
  auto pragma = [&](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db->conn, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  };
  EXPECT_EQ(pragma("PRAGMA cache_size"), "512");
  EXPECT_EQ(SqlSetFastJournal(db), SQLITE_OK);
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(pragma("PRAGMA synchronous"), "0");
  trace.clear();
  EXPECT_EQ(SqlSetSafeJournal(db), SQLITE_OK);
  EXPECT_EQ(trace, (std::vector<std::string>{"PRAGMA journal_mode = DELETE ", "PRAGMA synchronous = FULL"}));
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(pragma("PRAGMA synchronous"), "2");

  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  EXPECT_EQ(SqlVacuum(db), SQLITE_OK);
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  EXPECT_NE(SqlVacuum(db), SQLITE_OK);  // not inside a transaction
  EXPECT_EQ(SqlRollback(db), SQLITE_OK);

  const int64_t previous = SqlSetSoftHeapLimit(8 << 20);
  EXPECT_EQ(SqlSetSoftHeapLimit(previous), 8 << 20);
}

TEST_F(SqlTest, ProgressHandlerStopsALongStatement) {
  int calls = 0;
  SqlSetProgressHandler(db, StopAtOnce, &calls);
  const char* longRun =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) SELECT count(*) FROM c";
  EXPECT_EQ(SqlExecRaw(db, longRun), SQLITE_INTERRUPT);
  EXPECT_EQ(calls, 1);
  SqlSetProgressHandler(db, nullptr, nullptr);
  EXPECT_EQ(SqlExecRaw(db, longRun), SQLITE_OK);
  EXPECT_EQ(calls, 1);
}

// The import thread and the UI thread use one handle: statements composed
// on both at once must neither mix their texts nor lose rows, and the row id
// an insert reports is its own row's.
TEST_F(SqlTest, ThreadsShareOneHandle) {
  ASSERT_EQ(SqlCreateTable(db, "items", kItems, 5), SQLITE_OK);
  ASSERT_EQ(SqlExecRaw(db, "PRAGMA synchronous = OFF"), SQLITE_OK);
  constexpr int kRows = 400;
  auto textFor = [](int writer, int i) {
    return std::string(60 + i % 500, static_cast<char>('a' + i % 26)) + "'" + std::to_string(writer) + ":" +
           std::to_string(i);
  };
  std::atomic<int> writing{2};
  std::atomic<int> failures{0};
  auto nameOf = [&](int64_t id) {
    const SqlTerm where = IntTerm(kId, kSqlOpEqual, static_cast<int32_t>(id));
    const SqlTerm name = IntTerm(kName, 0, 0);
    SqlQuery q{};
    q.table = "items";
    q.columns = kItems;
    q.where = &where;
    q.whereCount = 1;
    q.select = &name;
    q.selectCount = 1;
    EngineLockGuard hold;  // a whole read is one step for the other threads
    sqlite3_stmt* stmt = SqlPrepareSelect(db, &q);
    std::string out = stmt && SqlIsRow(SqlStep(stmt)) ? SqlColumnText(stmt, 0) : "<none>";
    SqlFinalize(stmt);
    return out;
  };
  auto writer = [&](int w) {
    for (int i = 0; i < kRows; ++i) {
      const std::string s = textFor(w, i);
      SqlTerm terms[2] = {TextTerm(kName, 0, s.c_str()), IntTerm(kN, 0, w)};
      int64_t rowId = 0;
      if (SqlInsert(db, "items", kItems, terms, 2, &rowId, 0) != SQLITE_OK || nameOf(rowId) != s) ++failures;
    }
    --writing;
  };
  std::thread a(writer, 1);
  std::thread b(writer, 2);
  std::thread reader([&] {
    while (writing > 0) {
      const SqlTerm where = TextTerm(kName, kSqlOpContains, "'1:");
      SqlQuery q{};
      q.table = "items";
      q.columns = kItems;
      q.where = &where;
      q.whereCount = 1;
      if (SqlCount(db, "items", &q) < 0) ++failures;
    }
  });
  a.join();
  b.join();
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(SqlCount(db, "items", nullptr), 2 * kRows);
}

}  // namespace

// A worker's open transaction belongs to it: while it waits (with the engine
// lock released), another thread's begin, changes and ends are refused with
// SQLITE_BUSY and touch nothing; its reads go on.
TEST_F(SqlTest, TransactionOfAnotherThreadRefusesChangesHere) {
  MakeItems();
  std::atomic<int> stage{0};
  std::thread worker([&] {
    EXPECT_EQ(SqlBegin(db), SQLITE_OK);
    SqlTerm row[2] = {IntTerm(kId, 0, 100), IntTerm(kN, 0, 1)};
    EXPECT_EQ(SqlInsert(db, "items", kItems, row, 2, nullptr, 0), SQLITE_OK);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    EXPECT_EQ(SqlCommit(db), SQLITE_OK);
    stage = 3;
  });
  while (stage != 1) std::this_thread::yield();
  EXPECT_EQ(SqlTransactionOwnedElsewhere(db), 1);
  const SqlTerm where = IntTerm(kId, kSqlOpEqual, 1);
  SqlTerm set = IntTerm(kN, 0, 555);
  SqlTerm row[2] = {IntTerm(kId, 0, 200), IntTerm(kN, 0, 2)};
  EXPECT_EQ(SqlBegin(db), SQLITE_BUSY);
  EXPECT_EQ(SqlInsert(db, "items", kItems, row, 2, nullptr, 0), SQLITE_BUSY);
  EXPECT_EQ(SqlUpdate(db, "items", kItems, &where, 1, &set, 1), SQLITE_BUSY);
  EXPECT_EQ(SqlDelete(db, "items", kItems, &where, 1), SQLITE_BUSY);
  EXPECT_EQ(SqlExecRaw(db, "SELECT 1; DELETE FROM items"), SQLITE_BUSY);
  EXPECT_EQ(SqlCommit(db), SQLITE_BUSY);
  EXPECT_EQ(SqlRollback(db), SQLITE_BUSY);
  EXPECT_EQ(SqlExecRaw(db, "SELECT count(*) FROM items"), SQLITE_OK);  // reads go on
  EXPECT_EQ(CountItems({}), 21);  // the worker's row is visible on the shared connection
  stage = 2;
  while (stage != 3) std::this_thread::yield();
  worker.join();
  // After the worker's commit: its row stays, nothing of ours got in, and
  // this thread may change again.
  EXPECT_EQ(SqlTransactionOwnedElsewhere(db), 0);
  EXPECT_EQ(CountItems({IntTerm(kId, kSqlOpEqual, 100)}), 1);
  EXPECT_EQ(CountItems({IntTerm(kId, kSqlOpEqual, 200)}), 0);
  EXPECT_EQ(CountItems({IntTerm(kN, kSqlOpEqual, 555)}), 0);
  EXPECT_EQ(SqlInsert(db, "items", kItems, row, 2, nullptr, 0), SQLITE_OK);
}

// Every road from the builder to SQLite notes on the handle what SQLite said
// of the file: a statement stepped, a count, the aggregates, a table probed
// for rows, a property set loaded, a change composed, a statement run as it
// is, a check of the file. A file whose header is overwritten is said as
// soon as it is opened (the open's own settings cannot be compiled). A road
// that missed it would fail on damage without the file being said to be
// damaged.
TEST_F(SqlTest, EveryRoadOfTheBuilderNotesDamage) {
  ASSERT_EQ(SqlExecRaw(db,
                       "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB, n INTEGER);"
                       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200) "
                       "INSERT INTO items (id, name, n) SELECT i, printf('%.300c', 'x'), i FROM k"),
            SQLITE_OK);
  ASSERT_EQ(SqlCreatePropertyTable(db, "props"), SQLITE_OK);
  static const char* const kNames[] = {"Name"};
  SqlPropertyList* list = SqlNewPropertyList(1, kNames, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SqlSetPropertyText(list, 0, u"value"), 0);
  ASSERT_EQ(SqlSavePropertySet(db, "props", 0, list), SQLITE_OK);
  SqlClose(db);
  db = nullptr;
  const std::string sound = HostPath() + ".sound";
  std::filesystem::copy_file(HostPath(), sound);
  SqlQuery all{};
  all.table = "items";
  all.columns = kItems;
  all.columnCount = 5;
  auto zeroItems = [&] { return ZeroTablePage(HostPath(), "items"); };
  struct Road {
    const char* what;
    std::function<bool()> damage;
    std::function<void(SqlDb*)> run;
    bool atOpen = false;
  } roads[] = {
      {"a statement stepped", zeroItems,
       [&](SqlDb* d) {
         sqlite3_stmt* stmt = SqlPrepareSelect(d, &all);
         ASSERT_NE(stmt, nullptr);
         while (SqlStep(stmt) == SQLITE_ROW) {
         }
         SqlFinalize(stmt);
       }},
      {"a count", zeroItems, [&](SqlDb* d) { EXPECT_EQ(SqlCount(d, "items", &all), -1); }},
      {"the aggregates", zeroItems,
       [&](SqlDb* d) {
         const SqlTerm sum = IntTerm(kN, 0, 0);
         int64_t results[2] = {};
         EXPECT_EQ(SqlSelectAggregates(d, "items", kItems, nullptr, nullptr, 1, &sum, 1, nullptr, results), -1);
       }},
      {"a table probed for rows", zeroItems,
       [&](SqlDb* d) { EXPECT_EQ(SqlTableExists(d, "items", 1), kSqlProbeFailed); }},
      {"a property set loaded", [&] { return ZeroTablePage(HostPath(), "props"); },
       [&](SqlDb* d) { EXPECT_NE(SqlLoadPropertySet(d, "props", 0, list), SQLITE_OK); }},
      {"a change composed", zeroItems,
       [&](SqlDb* d) {
         const SqlTerm where = IntTerm(kId, kSqlOpEqual, 7);
         EXPECT_NE(SqlDelete(d, "items", kItems, &where, 1), SQLITE_OK);
       }},
      {"a statement run as it is", zeroItems,
       [&](SqlDb* d) { EXPECT_NE(SqlExecRaw(d, "UPDATE items SET n = n + 1"), SQLITE_OK); }},
      {"a check of the file", zeroItems, [&](SqlDb* d) { EXPECT_EQ(SqlCheckFile(d, 1), SQLITE_CORRUPT); }},
      {"the open of a file whose header is overwritten",
       [&] {
         std::fstream f(HostPath(), std::ios::binary | std::ios::in | std::ios::out);
         f.write("0123456789abcdef", 16);
         return static_cast<bool>(f);
       },
       [&](SqlDb* d) { EXPECT_EQ(SqlPrepareSelect(d, &all), nullptr); }, true},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    std::filesystem::copy_file(sound, HostPath(), std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(road.damage());
    SqlDb* d = SqlOpen(kTestDbPath);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SqlFileDamaged(d), road.atOpen ? 1 : 0);
    road.run(d);
    EXPECT_EQ(SqlFileDamaged(d), 1);
    SqlClose(d);
  }
  SqlFreePropertyList(list);
  db = SqlOpen(kTestDbPath);
}
