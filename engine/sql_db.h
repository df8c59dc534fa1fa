// The SQLite database handle of the statement builder. Every access to an
// SQLite database (user dictionaries, the flashcard database) goes through
// the builder: statements are composed as UTF-8 text with their values
// written as literals (engine/sql_text.h) and run here.
//
// Results are SQLite result codes (0 = SQLITE_OK) passed on unchanged.
//
// Threads: the import and the UI thread share one SqlDb. Every builder call
// holds the engine lock while it composes, runs and reads, so a statement
// is never composed in the scratch block by two threads at once. A caller
// that steps a statement over many calls holds the engine lock around the
// whole read, as workers do around every engine call.
//
// A transaction belongs to the thread that opened its outermost level. A
// worker keeps its transaction open while it waits on the UI thread (with
// the engine lock released); a change from another thread would then join
// that transaction and be rolled back with it. So while a transaction is
// open, SqlBegin, SqlCommit, SqlRollback and every changing statement
// (one SQLite does not report read-only) from another thread fail with
// SQLITE_BUSY without touching the database; reads go on. Callers pass the
// 5 on; one on the UI thread tells the user.
#pragma once

#include <cstdint>

struct MemHandle;
struct SqlDb;
struct sqlite3;
struct sqlite3_stmt;

inline constexpr uint32_t kSqlPathMax = 512;
// How long a statement waits for a lock another program holds on the file
// before it fails with SQLITE_BUSY. A reader elsewhere (a backup, a look at
// the file with another tool) holds its lock for the moment its read
// takes, and a COMMIT must wait for it to end: without a wait every commit
// that meets such a read fails. It is spent under the engine lock, so the
// screens wait as long: long enough for another program to read a whole
// store, short enough that a file held for good is reported while the user
// still waits for it.
inline constexpr int kSqlBusyTimeoutMs = 2000;
// The steps of that wait (ms), the last repeated: short at first, as most
// locks another program takes are short reads.
inline constexpr int kSqlBusyWaitSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
// The scratch block starts with this capacity and is cut back to the
// larger one between statements.
inline constexpr uint32_t kSqlScratchStart = 63;
inline constexpr uint32_t kSqlScratchKeep = 512;

// Work that puts state kept in memory back in step with the file when the
// transaction that changed both ends without its changes (see
// SqlOnRollback).
using SqlRollbackFn = void (*)(SqlDb* db, void* context, int64_t value);
struct SqlRollbackAction {
  SqlRollbackFn undo;
  void* context;
  int64_t value;
};
inline constexpr uint32_t kSqlRollbackActionMax = 8;

struct SqlDb {
  sqlite3* conn;
  uint64_t writeStamp;  // the file's last-write time when opened (GetFileWriteStamp)
  char path[kSqlPathMax];  // the device path, UTF-8
  // The scratch block lent to one statement text at a time.
  MemHandle* scratch;
  uint32_t scratchCapacity;
  uint8_t scratchInUse;
  // Transaction nesting: 0 outside a transaction, 1 inside BEGIN, deeper
  // levels are savepoints.
  uint32_t transactionDepth;
  // An inner level was rolled back (or SQLite dropped the transaction):
  // the outermost commit rolls everything back instead.
  uint8_t transactionFailed;
  // Run when the outermost level ends rolled back; dropped when it commits.
  SqlRollbackAction rollbackActions[kSqlRollbackActionMax];
  uint32_t rollbackActionCount;
  // The thread that opened the outermost level; 0 outside a transaction.
  uint32_t ownerThread;
  // How long a statement waits for another program's lock (ms).
  int busyWaitMs;
  // A statement gave up waiting for another program's lock since the last
  // outermost SqlBegin (see SqlLockedByOtherProgram), and the thread that
  // ran it.
  uint8_t lockWaitGaveUp;
  uint32_t lockWaitThread;
  // Waits for another program's lock given up on the handle since it was
  // opened (SqlLockWaitsGivenUp).
  uint32_t lockWaitsGivenUp;
  // SQLite said the file is damaged on this handle (see SqlFileDamaged).
  uint8_t damageSeen;
};

// Opens (creating when missing) the database at a UTF-8 device path, which
// is mapped to the host path first, with a busy timeout of
// kSqlBusyTimeoutMs. Null when the path cannot be mapped or SQLite cannot
// open the file.
SqlDb* SqlOpen(const char* utf8Path);
// Closes the connection and frees the handle; an open transaction is
// rolled back. Null is ignored.
void SqlClose(SqlDb* db);

// Sets how long a statement waits for a lock another program holds before
// it fails with SQLITE_BUSY (kSqlBusyTimeoutMs when opened).
void SqlSetBusyWait(SqlDb* db, int milliseconds);
// 1 when a statement on the handle gave up waiting for a lock another
// program holds on the file, since the last outermost SqlBegin began, or,
// outside a transaction, since the last composed change began (each change
// starts afresh there, SqlStartAfresh): the failure a caller reports was
// that program's, and is the user's to end. It names the cause of the last
// failure met: a later statement that fails for a cause of its own (a read
// of a table that is not there, a file that takes no change, a statement
// stopped) ends it, as one that meets damage in the file does, whose
// failure is the file's (SqlFileDamaged); a read that succeeds leaves it,
// so that a list read again before the failure is told (the work of a
// rollback, a screen's reload) does not hide it. Only a statement of the
// thread that gave up ends it: another thread tells its own failure. Not
// set by a change refused because a transaction of another thread is open.
int SqlLockedByOtherProgram(const SqlDb* db);
// How many times a statement on the handle gave up waiting for another
// program's lock since the handle was opened; each took the handle's whole
// wait. For tests: a step that must wait once is checked by this count,
// not by the time it took on a machine whose load is unknown.
uint32_t SqlLockWaitsGivenUp(const SqlDb* db);
// The handle's busy handler, as SQLite calls it (`db` the handle, `calls`
// the times called in this wait so far): waits in the steps of
// kSqlBusyWaitSteps until the handle's wait is spent, then gives up and
// remembers it (1 waits on, 0 gives up). For tests: a handler of a test's
// that acts as a wait begins passes on to it, so that the wait is the
// handle's own.
int SqlWaitForOtherProgram(void* db, int calls);
// A composed change starts on its own (SqlTextExec): outside a
// transaction, a wait that this thread gave up before it says nothing of
// its failure and is forgotten. A statement run as it is keeps it (the
// pragmas that set the journal back after an import the lock refused).
void SqlStartAfresh(SqlDb* db);
// 1 when SQLite has said on this handle that the file is damaged: a
// statement met a damaged page (SQLITE_CORRUPT, SQLITE_NOTADB) or
// SqlCheckFile found damage. Damage does not heal while the file is open,
// so it stays said until the handle is closed: a read that failed on such
// a file failed for it, whatever else the caller did since.
int SqlFileDamaged(const SqlDb* db);

// Transactions nest: the outermost level is BEGIN IMMEDIATE/COMMIT/ROLLBACK,
// inner levels are savepoints. The outermost level takes the file's write
// lock as it begins: a transaction that read first would meet another
// program's write lock at its first change, where SQLite fails at once
// rather than wait (two waiting writers would deadlock), so every change
// waits for another program's lock at its BEGIN instead (a file that
// takes no change begins with a plain BEGIN). A failure anywhere rolls
// back the whole change: rolling back an inner level marks the transaction
// failed, and the outermost SqlCommit then rolls back and returns
// SQLITE_ABORT. A failed COMMIT (busy, read-only, I/O) is returned; the
// transaction stays open when SQLite kept it, and the caller rolls back.
// SqlCommit and SqlRollback outside a transaction return SQLITE_ERROR.
int SqlBegin(SqlDb* db);
int SqlCommit(SqlDb* db);
int SqlRollback(SqlDb* db);
uint32_t SqlTransactionDepth(const SqlDb* db);
// 1 when a transaction opened by another thread is open: changes from this
// thread are refused with SQLITE_BUSY.
int SqlTransactionOwnedElsewhere(const SqlDb* db);
// 1 when `utf8Sql` may not run on this thread now: a transaction of another
// thread is open and the text holds a statement that changes the database
// (or one SQLite cannot compile, which is never taken for a read).
int SqlChangeRefusedHere(SqlDb* db, const char* utf8Sql);
// Registers work to run once the open transaction has ended rolled back at
// its outermost level: an explicit rollback, a commit turned into a
// rollback by a failed inner level, a failed COMMIT, or a transaction that
// SQLite dropped. A change made in a savepoint inside a caller's
// transaction is undone in the file when the caller rolls back later; this
// lets the code that changed memory along with it follow. The work runs
// after the rollback, outside any transaction, in the order registered.
// A second registration of the same function and context in one
// transaction keeps the first (its value describes the state before the
// transaction). Nothing runs when the outermost level commits or when the
// database is closed. 0; SQLITE_MISUSE outside a transaction; SQLITE_FULL
// when kSqlRollbackActionMax different actions are waiting.
int SqlOnRollback(SqlDb* db, SqlRollbackFn undo, void* context, int64_t value);
int SqlVacuum(SqlDb* db);

// SQLite's own look at the file: with `wholeFile` every page is read and
// checked ("PRAGMA quick_check"), which takes time in proportion to the
// file; without, only that the file is a database whose schema reads.
// 0 when it holds; SQLITE_CORRUPT when the check found damage; else the
// failure of the statement (SQLITE_NOTADB for a file that is no database
// or whose first page is damaged, SQLITE_BUSY for one another program
// holds past the wait).
int SqlCheckFile(SqlDb* db, int wholeFile);
// 1 for a result that says the file is damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB, extended codes included), else 0.
int SqlIsDamage(int result);

// The journal file without syncing for long imports (a killed process
// loses the open transaction, never what was committed; a power cut may
// lose more), and back to the safe journal with full syncing. Each returns the result of its second
// pragma (or of the first when that failed).
int SqlSetFastJournal(SqlDb* db);
int SqlSetSafeJournal(SqlDb* db);

// Passes the limit to SQLite (process-wide); returns the previous limit.
int64_t SqlSetSoftHeapLimit(int64_t limit);

// Every statement of the builder runs through the three below, which note
// on the handle what SQLite says of the file as it runs (damage, see
// SqlFileDamaged, and a failure's cause, SqlLockedByOtherProgram): a
// statement that reached SQLite in any other way would fail on a damaged
// page without the file being said to be damaged.
//
// Runs one statement text as it is (no composition): the builder's composed
// changes, and statements it has no composer for (pragmas). SQLITE_BUSY
// when the text may not run on this thread now (SqlChangeRefusedHere).
int SqlExecRaw(SqlDb* db, const char* utf8Sql);
// Compiles one statement text; null when SQLite cannot (a damaged schema
// among the causes). The caller steps it with SqlStep and finalizes it.
sqlite3_stmt* SqlPrepareRaw(SqlDb* db, const char* utf8Sql);
// Steps a statement compiled on a handle of this module; SQLite's result.
// Holds the engine lock for the call.
int SqlStep(sqlite3_stmt* statement);

// Calls callback(argument) every 1024 virtual-machine steps; a non-zero
// result stops the running statement (SQLITE_INTERRUPT). Null callback
// removes the handler. The callback runs inside the statement, under the
// engine lock and SQLite's own connection lock: it must not run a message
// loop that lets go of the engine lock, or a thread waiting on the same
// connection would deadlock with it.
void SqlSetProgressHandler(SqlDb* db, int (*callback)(void*), void* argument);
