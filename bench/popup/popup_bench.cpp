// The pop-up definition's wait: from the call of ShowPopupDefinition to the
// end of its first paint, definition included, over 200 headwords spread
// evenly through the device dictionary, median and 95th percentile. The
// program runs headless over the device data (bench/device_program.h); its
// windows draw into their surfaces as they would on a screen.
//
// Usage: bench_popup [--device ROOT].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/popup_definition.h"
#include "bench/device_program.h"
#include "engine/dict_set.h"
#include "engine/lookup_services.h"
#include "engine/lookup_session.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/paint.h"
#include "resources/popup_dialogs.h"
#include "toolkit/app_context.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kWords = 200;

// The end of the pop-up's first paint: a modal dialog paints itself and its
// controls when it is shown, before its loop starts, and the automation
// hook runs right after that.
Clock::time_point g_painted;
bool g_paintSeen = false;

// Headwords at evenly spaced positions of the main dictionary.
std::vector<std::u16string> SpreadHeadwords(DictEngine* engine, uint16_t slot) {
  std::vector<std::u16string> words;
  const uint32_t count = GetDictEntryCount(engine, slot);
  for (int i = 0; i < kWords && count > 0; ++i) {
    const int32_t entry = GetDictEntryAtPosition(engine, slot, static_cast<int32_t>(uint64_t{count} * i / kWords));
    if (entry < 0) continue;
    WCHAR text[41] = {};
    if (FetchEntryPart(engine, slot, static_cast<uint32_t>(entry), text, 41, 0, 0) == 0 && text[0])
      words.emplace_back(reinterpret_cast<const char16_t*>(text));
  }
  return words;
}

int Run(const fs::path& data) {
  const fs::path root = bench::StartProgramOverDeviceData(data, "popup");
  if (root.empty()) return 1;
  AppContext* app = AppContextPointer;
  const std::vector<std::u16string> words = SpreadHeadwords(app->engine, LookupGetCurrentDict(app->lookupSession));
  const int hook = AutoHookDialog(kPopupDialog, [](HWND dialog) {
    g_painted = Clock::now();
    g_paintSeen = !GetUpdateRect(GetDlgItem(dialog, kPopupDefinitionField), nullptr, FALSE);
    EndDialog(dialog, IDCANCEL);
  });
  std::vector<double> ms;
  for (const std::u16string& word : words) {
    g_paintSeen = false;
    const Clock::time_point start = Clock::now();
    ShowPopupDefinition(AppMainWindow, reinterpret_cast<const WCHAR*>(word.c_str()), 0, 0, -1);
    if (!g_paintSeen) {
      std::fprintf(stderr, "the pop-up's definition was not painted when it was shown\n");
      ms.clear();
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(g_painted - start).count());
  }
  AutoUnhookDialog(hook);
  int result = 1;
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    std::printf("device data %s: %zu headwords\n", data.c_str(), ms.size());
    std::printf("ShowPopupDefinition -> first paint: median %.2f ms, p95 %.2f ms, max %.2f ms\n", ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
    result = 0;
  }
  bench::StopProgram(root);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) device = argv[++i];
  const fs::path data = bench::DeviceDataFolder(device, {"s2cedict.pdb"});
  if (data.empty()) {
    std::printf("no device data (make data, or --device ROOT): the pop-up not measured\n");
    return 0;
  }
  return Run(data);
}
