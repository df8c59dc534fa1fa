// Shell commands for the tests that drive a real X server (xdotool,
// ImageMagick): whether a program is installed, and a command's output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace shellcmd
