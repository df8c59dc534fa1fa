// Shell commands for the tests that drive a real X server (xdotool,
// ImageMagick): whether a program is installed, and a command's output.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace shellcmd {

inline bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// xdotool's words that move the pointer to `at` ("x y" on the screen) and
// wait until it is there. Its wait for a move to where the pointer already
// is ends only after some 15 s, so a move to the same place as the last one
// goes without it; a test program's X server is its own, and nothing else
// moves its pointer.
inline std::string PointerTo(const std::string& at) {
  static std::mutex guard;
  static std::string last;
  std::lock_guard<std::mutex> lock(guard);
  const bool there = at == last;
  last = at;
  return (there ? "mousemove " : "mousemove --sync ") + at;
}

// A shell command's standard output.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The first visible X window whose name matches `pattern` (a regular
// expression), or "" when none shows within `seconds`. Each look is a new
// xdotool search: one ends with an X error when a window it is reading goes
// away meanwhile (another program's starting or closing), which --sync
// would not survive.
inline std::string VisibleWindowNamed(const std::string& pattern, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::string out = Capture("timeout 10 xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null");
    out = out.substr(0, out.find('\n'));
    if (!out.empty() || std::chrono::steady_clock::now() >= end) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace shellcmd
