// Shell commands for the tests that drive a real X server (xdotool,
// ImageMagick): whether a program is installed, and a command's output.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace shellcmd {

inline bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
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
