// Feeds arbitrary bytes to the transfer screens' stored settings as the
// registry would hand them: the first byte chooses "LastImportSettings"
// (the 604-byte record and its dictionary rows) or "LastExportSettings"
// (the 1096-byte record and the chosen categories). What is read must hold
// values of its enumerations, a terminated path and rows within bounds, and
// must read back the same once written again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flash/exchange_export_settings.h"
#include "flash/exchange_import_settings.h"
#include "flash/settings_image.h"
#include "flashui/transfer_rules.h"

namespace {

void Import(const uint8_t* data, uint32_t size) {
  ImportSettingsRecord s;
  ImportDictRow rows[kImportDictRowMax];
  DecodeImportSettings(data, size, &s, rows, kImportDictRowMax);
  if (!AreImportSettingsValid(&s) || s.dictRowCount > kImportDictRowMax) std::abort();
  if (s.filePath[kImportPathMax - 1] != 0) std::abort();
  if (size >= kImportSettingsSize && s.dictRowCount > (size - kImportSettingsSize) / kImportDictRowSize) std::abort();
  std::vector<uint8_t> image(kImportSettingsSize + s.dictRowCount * kImportDictRowSize);
  EncodeImportSettings(&s, image.data());
  EncodeImportDictRows(&s, image.data() + kImportSettingsSize);
  ImportSettingsRecord back;
  ImportDictRow again[kImportDictRowMax];
  if (DecodeImportSettings(image.data(), static_cast<uint32_t>(image.size()), &back, again, kImportDictRowMax) != 0)
    std::abort();
  std::vector<uint8_t> second(image.size());
  EncodeImportSettings(&back, second.data());
  EncodeImportDictRows(&back, second.data() + kImportSettingsSize);
  if (image != second) std::abort();
}

void Export(const uint8_t* data, uint32_t size) {
  ExportSettingsRecord s;
  DecodeExportSettings(data, size, &s);
  if (!AreExportSettingsValid(&s) || s.filePath[kExportTextMax - 1] || s.documentName[kExportTextMax - 1]) std::abort();
  const uint32_t count = StoredCategoryCount(size);
  if (kExportSettingsSize + 4 * count > size && count) std::abort();
  std::vector<int32_t> ids(count);
  ReadStoredCategoryIds(data, size, ids.data());
  std::vector<uint8_t> image(kExportSettingsSize + 4 * count);
  EncodeExportSettings(&s, image.data());
  for (uint32_t i = 0; i < count; ++i) PutImageWord(image.data() + kExportSettingsSize + 4 * i, static_cast<uint32_t>(ids[i]));
  ExportSettingsRecord back;
  if (DecodeExportSettings(image.data(), static_cast<uint32_t>(image.size()), &back) != 0) std::abort();
  std::vector<int32_t> again(StoredCategoryCount(static_cast<uint32_t>(image.size())));
  ReadStoredCategoryIds(image.data(), static_cast<uint32_t>(image.size()), again.data());
  std::vector<uint8_t> second(image.size());
  EncodeExportSettings(&back, second.data());
  if (std::memcmp(image.data(), second.data(), kExportSettingsSize) != 0 || again != ids) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto rest = static_cast<uint32_t>(size - 1);
  if (data[0] & 1) Export(data + 1, rest);
  else
    Import(data + 1, rest);
  return 0;
}
