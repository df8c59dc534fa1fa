// Another program's lock on an SQLite file, as a backup tool or the sqlite3
// shell takes it: a connection of its own, on a thread of its own, begins
// with `begin` ("BEGIN EXCLUSIVE" keeps readers and writers out, "BEGIN
// IMMEDIATE" only writers), holds the lock until released, then rolls
// back. The constructor returns once the lock is held (or could not be
// taken: held() says which).
//
// "Waited for" is ordered by an event, not by a hold timed against the
// handle's wait, which a loaded machine stretches (the holder wakes late):
// the other program lets go as soon as a statement on the handle has
// begun to wait for it (OnLockWait), and the handle then waits as it
// always does.
#pragma once

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/sql_db.h"

// Runs `letGo` on the waiting thread as each statement on `db` begins to
// wait for another program's lock, then passes the wait on to the handle's
// own handler (SqlWaitForOtherProgram), which it stands in for until it
// ends. `letGo` must not use `db`: SQLite holds its connection meanwhile.
class OnLockWait {
 public:
  OnLockWait(SqlDb* db, std::function<void()> letGo) : db_(db), letGo_(std::move(letGo)) {
    sqlite3_busy_handler(db_->conn, &OnLockWait::Wait, this);
  }
  ~OnLockWait() { sqlite3_busy_handler(db_->conn, SqlWaitForOtherProgram, db_); }
  OnLockWait(const OnLockWait&) = delete;
  OnLockWait& operator=(const OnLockWait&) = delete;
  // The waits begun on the handle (each a statement's).
  int waitsBegun() const { return waitsBegun_.load(); }

 private:
  static int Wait(void* self, int calls) {
    auto* on = static_cast<OnLockWait*>(self);
    if (calls == 0) {
      ++on->waitsBegun_;
      on->letGo_();
    }
    return SqlWaitForOtherProgram(on->db_, calls);
  }
  SqlDb* db_;
  std::function<void()> letGo_;
  std::atomic<int> waitsBegun_{0};
};

class OtherProgramLock {
 public:
  // With `letGoOnWait`, lets go once a statement on that handle waits.
  OtherProgramLock(const std::string& hostPath, const char* begin, SqlDb* letGoOnWait = nullptr)
      : thread_([this, hostPath, begin] { Run(hostPath, begin); }) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return started_; });
    }
    if (letGoOnWait) onWait_ = std::make_unique<OnLockWait>(letGoOnWait, [this] { Release(); });
  }
  ~OtherProgramLock() {
    onWait_.reset();
    Release();
  }
  OtherProgramLock(const OtherProgramLock&) = delete;
  OtherProgramLock& operator=(const OtherProgramLock&) = delete;

  bool held() const { return held_; }
  // Waits for this lock begun on the handle given (each a statement's).
  int waitsBegun() const { return onWait_ ? onWait_->waitsBegun() : 0; }
  // Lets go now (when still holding) and waits until the lock is gone.
  // From any thread: the handler lets go on the thread that waits.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    std::lock_guard<std::mutex> joining(joinMutex_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(const std::string& path, const char* begin) {
    sqlite3* conn = nullptr;
    const bool opened = sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const bool held = opened && sqlite3_exec(conn, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = held;
    started_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    lock.unlock();
    if (held) sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(conn);
  }
  std::mutex mutex_;
  std::mutex joinMutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  bool held_ = false;
  std::unique_ptr<OnLockWait> onWait_;
  std::thread thread_;  // last: started once the rest stands
};

// The locks a change meets in the tests of every writer, each with the wait
// the writer is given: one let go once the writer waits for it, with the
// program's own wait (`fullWaitMs`), the change goes through (`done`); one
// kept past a shortened wait, the change fails as busy. Each as a
// reader-excluding and a writer-only lock.
struct OtherProgramLockCase {
  const char* begin;
  int waitMs;
  bool done;  // the lock is let go once waited for
};

inline std::array<OtherProgramLockCase, 4> OtherProgramLockCases(int fullWaitMs) {
  return {{
      {"BEGIN IMMEDIATE", fullWaitMs, true},
      {"BEGIN EXCLUSIVE", fullWaitMs, true},
      {"BEGIN IMMEDIATE", 100, false},
      {"BEGIN EXCLUSIVE", 100, false},
  }};
}
