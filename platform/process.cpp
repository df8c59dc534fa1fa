#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_paths.h"
#include "platform/errors.h"

extern char** environ;

namespace {

// The arguments of a command line: split at every space, so that joining
// them with single spaces gives the line back.
std::vector<std::string> SplitArguments(LPCWSTR commandLine) {
  std::vector<std::string> arguments;
  const std::u16string line = commandLine ? commandLine : u"";
  if (line.empty()) return arguments;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(u' ', start);
    arguments.push_back(Utf16ToUtf8(std::u16string_view(line).substr(start, space - start)));
    if (space == std::u16string::npos) break;
    start = space + 1;
  }
  return arguments;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD creationFlags, void* environment, LPCWSTR currentDirectory, STARTUPINFOW*,
                    PROCESS_INFORMATION* processInformation) {
  if (processInformation) *processInformation = PROCESS_INFORMATION{};
  if (!applicationName || environment || currentDirectory || creationFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  if (!DevicePathToHostPath(applicationName, &host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<std::string> arguments = SplitArguments(commandLine);
  arguments.insert(arguments.begin(), host);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed) {
    SetLastError(failed == EACCES || failed == ENOEXEC ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The device has no zombies: the child is reaped whenever it ends.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  if (processInformation) processInformation->dwProcessId = static_cast<DWORD>(pid);
  return TRUE;
}
