// Another program's lock on an SQLite file, as a backup tool or the sqlite3
// shell takes it: a connection of its own, on a thread of its own, begins
// with `begin` ("BEGIN EXCLUSIVE" keeps readers and writers out, "BEGIN
// IMMEDIATE" only writers), holds the lock for `hold` or until released,
// then rolls back. The constructor returns once the lock is held (or
// could not be taken: held() says which).
#pragma once

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class OtherProgramLock {
 public:
  static constexpr std::chrono::milliseconds kUntilReleased{-1};

  OtherProgramLock(const std::string& hostPath, const char* begin, std::chrono::milliseconds hold = kUntilReleased)
      : thread_([this, hostPath, begin, hold] { Run(hostPath, begin, hold); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~OtherProgramLock() { Release(); }
  OtherProgramLock(const OtherProgramLock&) = delete;
  OtherProgramLock& operator=(const OtherProgramLock&) = delete;

  bool held() const { return held_; }
  // Lets go now (when still holding) and waits until the lock is gone.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(const std::string& path, const char* begin, std::chrono::milliseconds hold) {
    sqlite3* conn = nullptr;
    const bool opened = sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const bool held = opened && sqlite3_exec(conn, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = held;
    started_ = true;
    changed_.notify_all();
    if (hold < std::chrono::milliseconds::zero()) changed_.wait(lock, [this] { return released_; });
    else
      changed_.wait_for(lock, hold, [this] { return released_; });
    lock.unlock();
    if (held) sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(conn);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  bool held_ = false;
  std::thread thread_;
};

// The locks a change meets in the tests of every writer, each with the wait
// the writer is given: one let go within the program's own wait (`fullWaitMs`),
// the change goes through (`done`); one kept past a shortened wait, the
// change fails as busy. Each as a reader-excluding and a writer-only lock.
struct OtherProgramLockCase {
  const char* begin;
  std::chrono::milliseconds hold;
  int waitMs;
  bool done;
};

inline std::array<OtherProgramLockCase, 4> OtherProgramLockCases(int fullWaitMs) {
  using std::chrono::milliseconds;
  return {{
      {"BEGIN IMMEDIATE", milliseconds(500), fullWaitMs, true},
      {"BEGIN EXCLUSIVE", milliseconds(500), fullWaitMs, true},
      {"BEGIN IMMEDIATE", OtherProgramLock::kUntilReleased, 100, false},
      {"BEGIN EXCLUSIVE", OtherProgramLock::kUntilReleased, 100, false},
  }};
}
