// Another program's lock on an SQLite file, as a backup tool or the sqlite3
// shell takes it: a connection of its own, on a thread of its own, begins
// with `begin` ("BEGIN EXCLUSIVE" keeps readers and writers out, "BEGIN
// IMMEDIATE" only writers), holds the lock until released, then rolls
// back. The constructor returns once the lock is held (or could not be
// taken: held() says which).
//
// Given a handle (`letGoOnWait`), the program lets go as soon as a
// statement on that handle has begun to wait for it, and the handle then
// waits as it always does: "waited for" is ordered by that event, not by a
// hold timed against the handle's wait, which a loaded machine stretches
// (the holder wakes late). The test's handler stands in for the handle's
// own until the lock is gone (SqlWaitForOtherProgram).
#pragma once

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/sql_db.h"

class OtherProgramLock {
 public:
  OtherProgramLock(const std::string& hostPath, const char* begin, SqlDb* letGoOnWait = nullptr)
      : waiter_(letGoOnWait), thread_([this, hostPath, begin] { Run(hostPath, begin); }) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return started_; });
    }
    if (waiter_) sqlite3_busy_handler(waiter_->conn, &OtherProgramLock::LetGoOnWait, this);
  }
  ~OtherProgramLock() {
    if (waiter_) sqlite3_busy_handler(waiter_->conn, SqlWaitForOtherProgram, waiter_);
    Release();
  }
  OtherProgramLock(const OtherProgramLock&) = delete;
  OtherProgramLock& operator=(const OtherProgramLock&) = delete;

  bool held() const { return held_; }
  // Waits for this lock begun on the handle given (each a statement's).
  int waitsBegun() const { return waitsBegun_.load(); }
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
  // The handle's busy handler while the lock lives: a wait's first call
  // lets go (the retry that follows finds the file free), then the
  // handle's own wait goes on.
  static int LetGoOnWait(void* self, int calls) {
    auto* other = static_cast<OtherProgramLock*>(self);
    if (calls == 0) {
      ++other->waitsBegun_;
      other->Release();
    }
    return SqlWaitForOtherProgram(other->waiter_, calls);
  }

  SqlDb* waiter_;
  std::mutex mutex_;
  std::mutex joinMutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  bool held_ = false;
  std::atomic<int> waitsBegun_{0};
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
