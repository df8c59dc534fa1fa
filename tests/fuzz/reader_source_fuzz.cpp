// Feeds arbitrary bytes to the reader's two parsers of outside input: as a
// text file in GB-2312 or Big5 (the first byte chooses), converted into a
// UTF-16 file 4,096 bytes at a time over code pages built from iconv; and
// as the saved record "LastReaderSettings". The conversion must end, write
// whole UTF-16 units (exactly what it reports) and never read or write out
// of bounds; a record must load as the checks promise (a terminated path,
// font sizes of the list's range) and load again the same once saved.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/reader_options.h"
#include "app/reader_source.h"
#include "engine/db_file.h"
#include "engine/dict_engine.h"
#include "platform/files.h"
#include "resources/resources.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/databuild/code_page_tables.h"

namespace {

const char16_t kPages[] = u"\\pages.pdb";
const char16_t kInput[] = u"\\in.txt";
const char16_t kOutput[] = u"\\out.tmp";

DictEngine* g_engine = nullptr;

void Fail(const char* what) {
  std::fprintf(stderr, "reader source: %s\n", what);
  std::abort();
}

void CheckConversion(uint32_t encoding) {
  HANDLE in = CreateFileW(kInput, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(kOutput, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) Fail("the files cannot be opened");
  uint32_t written = 0;
  const int result = ConvertReaderText(g_engine, encoding, in, out, &written);
  if (result == 0 && (written % 2 || GetFileSize(out, nullptr) != written)) Fail("the output is not what was reported");
  CloseHandle(in);
  CloseHandle(out);
}

void CheckRecord(const uint8_t* data, size_t size) {
  ReaderSettings s{};
  DecodeReaderSettings(data, static_cast<uint32_t>(size), 5, &s);
  if (s.path[kReaderPathUnits - 1] != 0) Fail("an unterminated path");
  for (uint16_t font : {s.documentFontSize, s.definitionFontSize})
    if (font < 10 || font > 72) Fail("a font size outside the list");
  uint8_t bytes[kReaderSettingsBytes];
  EncodeReaderSettings(s, bytes);
  ReaderSettings again{};
  DecodeReaderSettings(bytes, kReaderSettingsBytes, 5, &again);
  uint8_t twice[kReaderSettingsBytes];
  EncodeReaderSettings(again, twice);
  if (std::memcmp(bytes, twice, kReaderSettingsBytes) != 0) Fail("a saved record loads otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = fuzz::UsePrivateDeviceRoot();
  RegisterSorviResources();
  databuild::DataFileSpec spec;
  spec.shortName = u"Pages";
  std::string error;
  databuild::ByteVec bytes;
  if (databuild::AddCodePageTables(databuild::kCodePageGb2312, &spec, &error) != 0 ||
      databuild::AddCodePageTables(databuild::kCodePageBig5, &spec, &error) != 0 ||
      databuild::BuildDataFile(spec, &bytes, nullptr, &error) != 0 ||
      !fuzz::WriteBytes(root + "/pages.pdb", bytes.data(), bytes.size()))
    Fail(error.c_str());
  HANDLE h = CreateFileW(kPages, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  int kind = 0;
  DbFile* file = h == INVALID_HANDLE_VALUE ? nullptr : OpenDbFile(h, kPages, &kind);
  EngineParams params{};
  params.noFonts = 1;
  params.noFlashcards = 1;
  params.scaleNumerator = 3;
  params.scaleDenominator = 3;
  g_engine = file ? CreateEngine(&file, 1, &params) : nullptr;
  if (!g_engine) Fail("no engine over the code pages");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!fuzz::WriteBytes(fuzz::UsePrivateDeviceRoot() + "/in.txt", data + 1, size - 1)) return 0;
  CheckConversion(data[0] & 1 ? kReaderBig5 : kReaderGb2312);
  CheckRecord(data + 1, size - 1);
  return 0;
}
