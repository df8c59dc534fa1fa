// Writes a seed corpus for fuzz_transfer_settings: the first import record
// with no rows and with two, the first export record with no category and
// with two, and a record cut short. Usage: fuzz_transfer_settings_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "flash/exchange_export_settings.h"
#include "flash/exchange_import_settings.h"
#include "flash/settings_image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The kind byte (0 import, 1 export), then the record.
bool WriteSeed(const std::string& dir, const char* name, uint8_t kind, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> seed{kind};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  return fuzz::WriteSeed(dir, name, seed.data(), seed.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  ImportSettingsRecord import;
  InitImportSettings(&import);
  std::vector<uint8_t> bytes(kImportSettingsSize);
  EncodeImportSettings(&import, bytes.data());
  bool ok = WriteSeed(dir, "import-default", 0, bytes);
  const ImportDictRow rows[2] = {{0x53524E56, 1}, {0x53524E56, 2}};
  import.run.rows = rows;
  import.dictRowCount = 2;
  import.format = kImportFormatText;
  bytes.assign(kImportSettingsSize + 2 * kImportDictRowSize, 0);
  EncodeImportSettings(&import, bytes.data());
  EncodeImportDictRows(&import, bytes.data() + kImportSettingsSize);
  ok = WriteSeed(dir, "import-two-rows", 0, bytes) && ok;
  bytes.resize(100);
  ok = WriteSeed(dir, "import-short", 0, bytes) && ok;
  ExportSettingsRecord exported;
  InitExportSettings(&exported);
  bytes.assign(kExportSettingsSize, 0);
  EncodeExportSettings(&exported, bytes.data());
  ok = WriteSeed(dir, "export-default", 1, bytes) && ok;
  exported.scope = kExportScopeCategories;
  bytes.assign(kExportSettingsSize + 8, 0);
  EncodeExportSettings(&exported, bytes.data());
  PutImageWord(bytes.data() + kExportSettingsSize, 3);
  PutImageWord(bytes.data() + kExportSettingsSize + 4, 7);
  ok = WriteSeed(dir, "export-two-categories", 1, bytes) && ok;
  return ok ? 0 : 1;
}
