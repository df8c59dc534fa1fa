// What the benchmarks that time a window share: letting its messages run
// out after a step, and the percentiles of the times taken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/message.h"

namespace bench {

// Handles pending messages until none is left (64 rounds at most, so a
// window that keeps posting to itself cannot hold the run).
inline void PumpUntilQuiet() {
  for (int round = 0; round < 64 && PumpPendingMessages() > 0; ++round) {
  }
}

// The p-th quantile (0 to 1) of the times, the nearest rank; 0 with none.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace bench
