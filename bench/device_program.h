// What the benchmarks over the device data share: the folder of the data
// ("Program Files\Sorvi" of --device ROOT, else $SORVI_ROOT, else
// ~/.local/share/sorvi/device), and the program started headless over a
// device root of the benchmark's own whose "Program Files\Sorvi" links to
// that folder's files, so nothing the run writes reaches the user's data.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/app_instance.h"
#include "app/app_startup.h"
#include "platform/device_paths.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace bench {

// The data folder when it holds every one of `files`; empty otherwise.
inline std::filesystem::path DeviceDataFolder(const std::string& given, std::initializer_list<const char*> files) {
  std::string root = given;
  if (root.empty() && std::getenv("SORVI_ROOT")) root = std::getenv("SORVI_ROOT");
  if (root.empty() && std::getenv("HOME")) root = std::string(std::getenv("HOME")) + "/.local/share/sorvi/device";
  const std::filesystem::path data = std::filesystem::path(root) / "Program Files" / "Sorvi";
  for (const char* file : files)
    if (!std::filesystem::is_regular_file(data / file)) return {};
  return data;
}

// Starts the program over a root of /tmp/sorvi-bench-<tag>-XXXXXX linked to
// `data`; its windows are made but never shown on a screen. The root, or
// empty when the program did not start (the root is then gone again).
inline std::filesystem::path StartProgramOverDeviceData(const std::filesystem::path& data, const std::string& tag) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / ("sorvi-bench-" + tag + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path root = pattern;
  fs::create_directories(root / "Program Files" / "Sorvi");
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file())
      fs::create_symlink(entry.path(), root / "Program Files" / "Sorvi" / entry.path().filename());
  SetDeviceRoot(root.c_str());
  setenv("SORVI_BACKEND", "headless", 1);
  InitUiThread();
  RegisterSorviResources();
  if (InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u"")) {
    PumpPendingMessages();
    return root;
  }
  SetDeviceRoot(nullptr);
  fs::remove_all(root);
  return {};
}

// Closes the main window, lets the loop end, shuts the program down and
// removes the root.
inline void StopProgram(const std::filesystem::path& root) {
  DestroyWindow(AppMainWindow);
  RunAppMessageLoop();
  ShutdownApplication();
  SetDeviceRoot(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace bench
