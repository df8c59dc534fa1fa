// What a step read, counted rather than timed: the bytes this process has
// taken through read() and its kin so far (/proc/self/io "rchar"; reading
// that file adds a few hundred bytes of its own). A step that ignores a
// huge or endless file reads next to nothing of it, however busy the
// machine is.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}
