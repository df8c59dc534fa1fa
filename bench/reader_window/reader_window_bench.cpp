// A tap on a word of the reader window to its definition shown, over the
// device data, headless and drawing included. The program starts as it does
// on a device (InitInstance) over a device root of the benchmark's own whose
// "Program Files\Sorvi" links to the device folder's files, and opens the
// reader on a Chinese text of about 20 KB in "My Documents". 200 taps go to
// the Chinese characters of the page in turn, the page turning when they are
// used up; the time measured is from the pen going down until the window's
// queue is quiet again: the field's pen report, the word looked up, the
// definition formatted and set, and every paint it caused. Median and 95th
// percentile.
//
// Usage: bench_reader_window [device root]; default $SORVI_ROOT, else
// ~/.local/share/sorvi/device.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_instance.h"
#include "app/app_screens.h"
#include "app/app_seams.h"
#include "app/app_startup.h"
#include "app/reader_options.h"
#include "app/reader_page.h"
#include "app/reader_source.h"
#include "app/reader_window.h"
#include "app/reader_window_state.h"
#include "bench/window_timing.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/device_paths.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"

namespace {

using bench::Percentile;
using bench::PumpUntilQuiet;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTaps = 200;

// Sentences of everyday Chinese, numbered paragraphs to about 20 KB.
std::string Story() {
  static const char* const kParagraphs[] = {
      "我的朋友住在北京。他每天早上七点起床，喝一杯茶，然后骑自行车去学校。",
      "今天天气很好，我们一起去公园散步。公园里有很多人，有的在跑步，有的在打太极拳。",
      "学习中文不太难，可是汉字很多。老师说每天写十个汉字，一年以后就能看报纸了。",
      "中国是一个很大的国家，历史很长。长城、故宫和西湖都是有名的地方。",
      "我妈妈做的饺子特别好吃。过年的时候，全家人坐在一起包饺子，说说笑笑，非常高兴。",
      "图书馆里很安静。学生们在看书，有的在写作业，有的在用电脑查资料。",
  };
  std::string text;
  for (int n = 0; text.size() < 20000; ++n)
    text += "第" + std::to_string(n + 1) + "段 " + kParagraphs[n % 6] + "\n";
  return text;
}

// Screen points in the left half of each Chinese char the page shows.
std::vector<POINT> ChinesePoints(HWND page) {
  std::vector<POINT> points;
  const FieldState* s = GetFieldState(page);
  if (!s) return points;
  for (uint16_t v = 0; v < s->visibleCount && s->topLine + v < s->lineCount; ++v) {
    const FieldLine& line = s->lines[s->topLine + v];
    for (uint16_t c = 0; c < line.length; ++c) {
      const WCHAR unit = s->text[line.start + c];
      if (unit < 0x4E00 || unit > 0x9FFF) continue;
      const ShortRect next = GetFieldCharRect(s, static_cast<uint16_t>(c + 1), v);
      const ShortRect here = GetFieldCharRect(s, c, v);
      POINT at{next.x - 2, here.y + here.height / 2};
      ClientToScreen(page, &at);
      points.push_back(at);
    }
  }
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device = argc > 1 ? argv[1] : "";
  if (device.empty() && std::getenv("SORVI_ROOT")) device = std::getenv("SORVI_ROOT");
  if (device.empty() && std::getenv("HOME")) device = std::string(std::getenv("HOME")) + "/.local/share/sorvi/device";
  const fs::path data = fs::path(device) / "Program Files" / "Sorvi";
  if (!fs::is_directory(data)) {
    std::fprintf(stderr, "bench_reader_window: no device data in %s (make data)\n", data.c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "sorvi-bench-reader-window-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "Program Files" / "Sorvi");
  fs::create_directories(root / "My Documents");
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file())
      fs::create_symlink(entry.path(), root / "Program Files" / "Sorvi" / entry.path().filename());
  const std::string story = Story();
  std::ofstream(root / "My Documents" / "story.txt", std::ios::binary) << story;

  setenv("SORVI_BACKEND", "headless", 1);
  SetDeviceRoot(root.c_str());
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 12;
  start.wDay = 10;
  InstallVirtualClock(&start, 1000);
  InitUiThread();
  RegisterSorviResources();
  FillAppSeams(&AppSeams);
  int status = 1;
  if (InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u"")) {
    PumpUntilQuiet();
    LoadReaderSettings();
    ReaderSettings& s = ReaderState.settings;
    const std::u16string path = u"\\My Documents\\story.txt";
    std::fill(std::begin(s.path), std::end(s.path), 0);
    path.copy(s.path, kReaderPathUnits - 1);
    s.source = kReaderSourceTextFile;
    s.encoding = kReaderUtf8;
    s.showHighlight = 1;
    if (OpenReaderSource(AppMainWindow, &s) == 0 && ShowReaderWindow(AppMainWindow)) {
      PumpUntilQuiet();
      HWND page = ReaderChild(kReaderTextField);
      HWND definition = ReaderChild(kReaderDefinitionField);
      std::vector<double> times;
      int shown = 0;
      std::vector<POINT> points = ChinesePoints(page);
      size_t next = 0;
      while (static_cast<int>(times.size()) < kTaps && !points.empty()) {
        if (next == points.size()) {
          if (!ReaderPageScroll(false, false)) break;
          PumpUntilQuiet();
          points = ChinesePoints(page);
          next = 0;
          continue;
        }
        // Apart from the tap before, so that no two make a double tap.
        AdvanceVirtualClock(1000);
        PumpUntilQuiet();
        SendMessageW(definition, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u""));
        PumpUntilQuiet();
        const POINT at = points[next++];
        const auto t0 = Clock::now();
        AutoTap(at.x, at.y);
        PumpUntilQuiet();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        shown += GetWindowTextLengthW(definition) > 0;
      }
      std::printf("Reader window, a tap on a word to its definition shown (%zu taps on %zu bytes of UTF-8, "
                  "headless, drawn)\n",
                  times.size(), story.size());
      std::printf("  pen down -> definition shown: median %.0f us, 95th percentile %.0f us, max %.0f us\n",
                  Percentile(times, 0.5), Percentile(times, 0.95), Percentile(times, 1.0));
      std::printf("  taps that showed a definition: %d of %zu\n", shown, times.size());
      status = static_cast<int>(times.size()) == kTaps ? 0 : 1;
      CloseReaderWindow();
    }
    DestroyWindow(AppMainWindow);
    RunAppMessageLoop();
    ShutdownApplication();
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}
