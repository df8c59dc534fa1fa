// Manage Flashcards over 60,000 cards: the time from a tap on "Search" to
// the first page of the result list drawn, headless, with the default
// query (all cards) and display fields (headword and pron). The program
// starts as on a device (InitInstance) over a device root of the
// benchmark's own whose "Program Files\Sorvi" links to the device folder's
// files; the cards are written into its store straight through SQL.
// Each run is the search, the list's count and row texts asked for the
// shown rows, and every paint it caused. Median and 95th percentile.
//
// Usage: bench_manage_cards [device root]; default $SORVI_ROOT, else
// ~/.local/share/sorvi/device.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_instance.h"
#include "app/app_screens.h"
#include "app/app_seams.h"
#include "app/app_startup.h"
#include "bench/device_program.h"
#include "bench/flash_bench_store.h"
#include "bench/window_timing.h"
#include "engine/sql_db.h"
#include "toolkit/app_context.h"
#include "flash/store.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_seams.h"
#include "flashui/manage_cards.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

using bench::Percentile;
using bench::PumpUntilQuiet;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 60000;
constexpr int kRuns = 20;

// The cards straight into the running program's store: English custom
// cards, every third one scored.
bool WriteCards() {
  sqlite3* c = AppContextPointer->flashcardStore->database->conn;
  bool ok = bench::ExecSql(c, "BEGIN;");
  for (int i = 1; ok && i <= kCards; ++i) {
    const char first = static_cast<char>('a' + i % 26);
    std::string sql =
        "INSERT INTO sorvi_flash_cards (id, lang, hw, pron, dictcreator, dictid, dictentry, wordlength, created, "
        "modified) VALUES (" +
        std::to_string(i) + ", 0, '" + first + "word" + std::to_string(i) + "', NULL, -1, -1, -1, 0, 0, 0);";
    if (i % 3 == 0)
      sql += "INSERT INTO sorvi_flash_scores_1 (card, score, difficulty, history) VALUES (" + std::to_string(i) + ", " +
             std::to_string(10 + i % 200) + ", 100, '5');";
    ok = bench::ExecSql(c, sql);
  }
  return ok && bench::ExecSql(c, "COMMIT;");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = bench::DeviceDataFolder(argc > 1 ? argv[1] : "", {});
  if (data.empty() || !fs::is_directory(data)) {
    std::fprintf(stderr, "bench_manage_cards: no device data (make data)\n");
    return 1;
  }
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 12;
  start.wDay = 10;
  InstallVirtualClock(&start, 1000);
  FillAppSeams(&AppSeams);
  FillFlashcardSeams(&AppSeams);
  const fs::path root = bench::StartProgramOverDeviceData(data, "manage-cards");
  if (root.empty()) return 1;
  int status = 1;
  if (AppContextPointer && AppContextPointer->flashcardStore && WriteCards()) {
    PumpUntilQuiet();
    std::vector<double> times;
    std::u16string count;
    const int hook = AutoHookDialog(kManageCardsDialogId, [&](HWND dialog) {
      PumpUntilQuiet();
      HWND search = GetDlgItem(dialog, kManageSearch);
      for (int run = 0; run < kRuns; ++run) {
        const auto t0 = Clock::now();
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kManageSearch, BN_CLICKED), reinterpret_cast<LPARAM>(search));
        PumpUntilQuiet();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      count = AutoGetWindowText(GetDlgItem(dialog, kManageCount));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    OpenManageFlashcards(AppMainWindow);
    AutoUnhookDialog(hook);
    std::printf("Manage Flashcards, a tap on \"Search\" to the first page of the list drawn (%d cards, all cards, "
                "headword and pron shown, headless)\n",
                kCards);
    std::printf("  tap -> list drawn: median %.1f ms, 95th percentile %.1f ms, max %.1f ms over %zu runs\n",
                Percentile(times, 0.5), Percentile(times, 0.95), Percentile(times, 1.0), times.size());
    std::printf("  cards listed: %s\n", std::string(count.begin(), count.end()).c_str());
    status = count == u"60000" ? 0 : 1;
  }
  bench::StopProgram(root);
  return status;
}
