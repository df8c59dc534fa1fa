// The waits for another program's lock that statements on a handle begin,
// counted as events rather than timed. The test's handler takes the
// handle's own place on its connection until the handle closes (the
// counter must last while a lock may be met): it counts a wait as it
// begins and gives it up at once, marking the handle as the handle's own
// handler does once its wait is spent (SqlLockedByOtherProgram), so that a
// refusal runs on as it would after the whole wait.
#pragma once

#include <sqlite3.h>

#include <atomic>

#include "engine/sql_db.h"
#include "platform/threads.h"

class CountedWaits {
 public:
  explicit CountedWaits(SqlDb* db) : db_(db) { sqlite3_busy_handler(db->conn, &CountedWaits::Wait, this); }
  CountedWaits(const CountedWaits&) = delete;
  CountedWaits& operator=(const CountedWaits&) = delete;
  int count() const { return count_.load(); }
  void Reset() { count_ = 0; }

 private:
  static int Wait(void* self, int calls) {
    auto* waits = static_cast<CountedWaits*>(self);
    if (calls == 0) ++waits->count_;
    waits->db_->lockWaitGaveUp = 1;
    waits->db_->lockWaitThread = GetCurrentThreadId();
    return 0;
  }
  SqlDb* db_;
  std::atomic<int> count_{0};
};
