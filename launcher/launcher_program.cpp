#include "launcher/launcher_program.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "launcher/launcher_resources.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/shell_folders.h"
#include "platform/window.h"

int LauncherWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WCHAR title[kLauncherStringMax] = {};
  WCHAR className[kLauncherStringMax] = {};
  LoadStringW(instance, kLauncherTitleString, title, kLauncherStringMax);
  LoadStringW(instance, kLauncherClassString, className, kLauncherStringMax);
  HWND running = FindWindowW(className, title);
  // The search holds the start lock until this process publishes the window
  // it looked for, which it never does: a program it starts would wait for
  // it in its own search.
  ReleaseStartLock();
  if (running) {
    PostMessageW(running, kLauncherLookupMessage, 0, 0);
    return 0;
  }
  WCHAR folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE)) return 0;
  const std::u16string program = std::u16string(folder) + kLauncherProgramPath;
  // The device may write into the command line it is given.
  WCHAR commandLine[std::size(kLauncherCommandLine)];
  std::copy(std::begin(kLauncherCommandLine), std::end(kLauncherCommandLine), commandLine);
  CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
  return 0;
}
