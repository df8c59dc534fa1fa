// The flashcard import as the Import window runs it: from a press of
// "Start" to the dialog's end after the import thread has reported "Done".
// The program starts headless, as on a device (InitInstance), over a
// device root of the benchmark's own with a dictionary written from the
// CC-CEDICT excerpt of the tests; the files are imported into its store in
// the window's default safe mode, each once, in this order:
//   - 20,000 text lines, Chinese-English in UTF-8, each a new card with its
//     definition, under a category line ("// Book/Lesson n") every 100 lines;
//   - 20,000 other text lines of the same kind through the engine alone:
//     the import functions fed the file in blocks of the window's read size,
//     on the program's store, without the window (what the window adds);
//   - 20,000 XML cards, new as well, each with a category assignment;
//   - the first text file again, through the window and through the engine
//     alone: every line merges into the card it made.
// Each prints its seconds, the processor seconds of the whole program
// (both threads) and the cards in the store after it.
//
// Usage: bench_flash_import. It runs in a device root of its own under
// /tmp, removed at the end.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_instance.h"
#include "app/app_registry.h"
#include "app/app_screens.h"
#include "app/app_seams.h"
#include "app/app_startup.h"
#include "bench/device_program.h"
#include "bench/excerpt_dictionary.h"
#include "bench/flash_bench_store.h"
#include "bench/window_timing.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "flash/exchange_import.h"
#include "flash/exchange_import_settings.h"
#include "flash/store.h"
#include "flashui/flash_seams.h"
#include "flashui/import_dialog.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/window.h"
#include "resources/transfer_dialogs.h"
#include "toolkit/app_context.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 20000;
constexpr int kLinesPerCategory = 100;

// A headword of two ideographs that no other number gives, in UTF-8.
std::string Headword(int n) {
  std::string out;
  for (const int unit : {0x4E00 + n % 4000, 0x4E00 + n / 4000}) {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

// The cards of headwords first .. first + kCards - 1.
std::string TextFile(int first) {
  std::string text;
  for (int i = 0; i < kCards; ++i) {
    if (i % kLinesPerCategory == 0) text += "// Book/Lesson " + std::to_string(i / kLinesPerCategory) + "\n";
    text += Headword(first + i) + "\tci2 yu3\tword number " + std::to_string(i) + " of the text file\n";
  }
  return text;
}

// As the export writes it: one line, every card with its assignment.
std::string XmlFile() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash formatversion=\"2\"><cards>";
  for (int i = 0; i < kCards; ++i)
    xml += "<card language=\"chinese\"><entry><headword charset=\"sc\">" + Headword(kCards + i) +
           "</headword><pron type=\"hypy\" tones=\"numbers\">ci2 yu3</pron><defn>word number " + std::to_string(i) +
           " of the XML file</defn></entry><catassign category=\"Book/Unit " + std::to_string(i / kLinesPerCategory) +
           "\"/></card>";
  return xml + "</cards></sorviflash>";
}

void StoreImportSettings(const char16_t* path, uint32_t format) {
  ImportSettingsRecord s;
  InitImportSettings(&s);
  s.format = format;
  s.encoding = kImportUtf8;
  s.language = kImportChineseEnglish;
  const std::u16string p = path;
  p.copy(reinterpret_cast<char16_t*>(s.filePath), p.size());
  s.filePath[p.size()] = 0;
  std::vector<uint8_t> bytes(kImportSettingsSize);
  EncodeImportSettings(&s, bytes.data());
  MemHandle* h = NewMemHandleFromCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  SaveRegistryRecord(kLastImportSettingsRecord, h);
  FreeMemHandle(h);
}

int64_t StoredCards() {
  EngineLockGuard lock;
  sqlite3_stmt* q = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(AppContextPointer->flashcardStore->database->conn, "SELECT count(*) FROM sorvi_flash_cards",
                         -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    n = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  return n;
}

struct Run {
  double seconds = -1;
  double cpu = 0;
  int64_t cards = 0;
};

// The import of the stored settings' file through the window: "Start"
// pressed, the Encoding Check answered Yes; the dialog ends itself after a
// finished import (anything else is a failed run).
Run TimeWindowImport() {
  Run run;
  Clock::time_point start;
  std::clock_t cpuStart = 0;
  const int hook = AutoHookDialog(kImportDialogId, [&](HWND dialog) {
    start = Clock::now();
    cpuStart = std::clock();
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kImportStart, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kImportStart)));
  });
  const int yes = AutoHookDialog(kEncodingCheckDialogId, [](HWND question) {
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(kEncodingCheckYes, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(question, kEncodingCheckYes)));
  });
  const INT_PTR result = OpenImportDialog(AppMainWindow);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  AutoUnhookDialog(yes);
  AutoUnhookDialog(hook);
  bench::PumpUntilQuiet();
  run.cards = StoredCards();
  if (result == kTransferDoneResult) run.seconds = seconds;
  return run;
}

// The same import without the window: the file read in blocks of the
// import thread's size, each with the carry, straight into the engine.
Run TimeEngineImport(const fs::path& file, uint32_t format) {
  Run run;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ImportSettingsRecord s;
  InitImportSettings(&s);
  s.format = format;
  s.encoding = kImportUtf8;
  s.language = kImportChineseEnglish;
  const auto start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  FlashImport* im = CreateFlashImport(AppContextPointer->engine, &s, kImportDefaultLineLimit);
  const int rc = bench::ImportInBlocks(im, bytes, kImportReadSize);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  run.cards = StoredCards();
  if (rc == 0) run.seconds = seconds;
  return run;
}

}  // namespace

int main() {
  char dataPattern[] = "/tmp/bench-flash-import-data-XXXXXX";
  if (!mkdtemp(dataPattern)) return 1;
  const fs::path data = dataPattern;
  if (!bench::WriteExcerptDictionary(data / "dict.pdb", FLASH_IMPORT_FIXTURE_TSV)) {
    std::fprintf(stderr, "bench_flash_import: the dictionary could not be written\n");
    fs::remove_all(data);
    return 1;
  }
  FillAppSeams(&AppSeams);
  FillFlashcardSeams(&AppSeams);
  const fs::path root = bench::StartProgramOverDeviceData(data, "flash-import");
  if (root.empty() || !AppContextPointer || !AppContextPointer->flashcardStore) {
    std::fprintf(stderr, "bench_flash_import: the program did not start\n");
    fs::remove_all(data);
    return 1;
  }
  bench::PumpUntilQuiet();
  struct Case {
    const char* name;
    bool window;  // through the Import window, else the engine alone
    const char* file;
    const char16_t* path;
    uint32_t format;
    int64_t added;  // cards the store gains
  } cases[] = {
      {"window: 20,000 text lines, new", true, "import.txt", u"\\My Documents\\import.txt", kImportFormatText, kCards},
      {"engine: 20,000 text lines, new", false, "other.txt", nullptr, kImportFormatText, kCards},
      {"window: 20,000 XML cards, new", true, "import.xml", u"\\My Documents\\import.xml", kImportFormatXml, kCards},
      {"window: the text again, merged", true, "import.txt", u"\\My Documents\\import.txt", kImportFormatText, 0},
      {"engine: the text again, merged", false, "import.txt", nullptr, kImportFormatText, 0},
  };
  {
    std::ofstream(root / "My Documents" / "import.txt", std::ios::binary) << TextFile(0);
    std::ofstream(root / "My Documents" / "other.txt", std::ios::binary) << TextFile(2 * kCards);
    std::ofstream(root / "My Documents" / "import.xml", std::ios::binary) << XmlFile();
  }
  std::printf(
      "Import, safe mode, in blocks of %u bytes: through the Import window (\"Start\" to the dialog's end, "
      "headless) and through the engine alone\n",
      kImportReadSize);
  int status = 0;
  int64_t cards = StoredCards();
  for (const Case& c : cases) {
    if (c.window) StoreImportSettings(c.path, c.format);
    const Run run = c.window ? TimeWindowImport() : TimeEngineImport(root / "My Documents" / c.file, c.format);
    const bool ok = run.seconds >= 0 && run.cards == cards + c.added;
    cards = run.cards;
    if (!ok) status = 1;
    std::printf("  %-34s %7.2f s  %6.2f s processor  %lld cards stored%s\n", c.name, run.seconds, run.cpu,
                static_cast<long long>(run.cards), ok ? "" : "  (FAILED)");
  }
  bench::StopProgram(root);
  fs::remove_all(data);
  return status;
}
