// The waits for another program's lock that statements on a handle give
// up, counted as events rather than timed: the handle's own count
// (SqlLockWaitsGivenUp) since the counter was made or last Reset. The
// handle waits for no lock while the counter lives: each wait begins and
// is given up at once, so every wait begun is counted, and a refusal runs
// on as it would after the whole wait (SqlLockedByOtherProgram set). The
// wait the handle had comes back when the counter goes, which must be
// before the handle closes.
#pragma once

#include <cstdint>

#include "engine/sql_db.h"

class CountedWaits {
 public:
  explicit CountedWaits(SqlDb* db) : db_(db), wait_(db->busyWaitMs) {
    SqlSetBusyWait(db_, 0);
    Reset();
  }
  ~CountedWaits() { SqlSetBusyWait(db_, wait_); }
  CountedWaits(const CountedWaits&) = delete;
  CountedWaits& operator=(const CountedWaits&) = delete;
  int count() const { return static_cast<int>(SqlLockWaitsGivenUp(db_) - base_); }
  void Reset() { base_ = SqlLockWaitsGivenUp(db_); }

 private:
  SqlDb* db_;
  int wait_;  // the handle's wait when the counter was made
  uint32_t base_ = 0;
};
