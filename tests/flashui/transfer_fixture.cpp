// The transfer tests' fixture (tests/flashui/transfer_fixture.h); the data
// file is written here, apart from the headers that clash with the data-file
// writer's markup names.
#include "tests/flashui/transfer_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "flash/card_rows.h"
#include "flash/card_search.h"
#include "flash/chunked_array.h"
#include "flash/exchange_import.h"
#include "flash/query_image.h"
#include "flash/settings_image.h"
#include "flash/store.h"
#include "platform/controls.h"
#include "platform/engine_lock.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "tools/databuild/code_page_tables.h"

namespace transferfix {

// A failed step only records a test failure; the function still goes on and returns whatever bytes
// then holds, and each step's error text is added to its failure message.
databuild::ByteVec ExtraDictionary() {
  databuild::DataFileSpec file;
  file.shortName = u"Extra";
  // 行 gets two rows with different readings, so the dictionary has two entries under that one
  // headword.
  const std::vector<searchfix::CedictRow> rows = {
      searchfix::Row(u"好", u"好", "hao4", {u"to be fond of"}),
      searchfix::Row(u"行", u"行", "xing2", {u"to walk"}),
      searchfix::Row(u"行", u"行", "hang2", {u"row", u"line"}),
  };
  databuild::DictionarySpec dict = searchfix::ChineseDict(rows, kExtraDictId, u"Extra");
  dict.info.iconText = u"EX";
  std::string error;
  EXPECT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
  // GB-2312 text needs the code page, which the data files carry.
  EXPECT_EQ(databuild::AddCodePageTables(databuild::kCodePageGb2312, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

// acted_ is declared before thread_, so it is already false when the thread starts and can write
// it. The lambda captures this, so the object must not move while the thread runs.
Later::Later(std::function<bool()> ready, std::function<void()> act, int seconds)
    : thread_([this, ready = std::move(ready), act = std::move(act), seconds] {
        // The deadline runs from when the thread starts, on the steady clock, so changes to the
        // wall clock do not shorten or stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!ready()) {
          // On timeout act is never called and acted() stays false, which the test can check.
          if (std::chrono::steady_clock::now() > deadline) return;
          // Polls every millisecond, about 60000 times over the 60-second default.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        act();
        // Set only after act returns, so acted() being true means act has finished.
        acted_ = true;
      }) {}

// Blocks until act has finished or the wait has timed out, so a Later going out of scope can hold
// up the test for up to its full wait.
Later::~Later() {
  if (thread_.joinable()) thread_.join();
}

void TransferTest::BeforeStart() {
  flashfix::FlashWindowTest::BeforeStart();
  // Found after "words.pdb": the fixture's dictionary stays in slot 0.
  tree_.Write("Program Files/Sorvi/words2.pdb", ExtraDictionary());
}

// The dialog hooks are removed before the base fixture's teardown runs, and the list is emptied so
// none is unhooked twice.
void TransferTest::TearDown() {
  for (int hook : hooks_) AutoUnhookDialog(hook);
  hooks_.clear();
  flashfix::FlashWindowTest::TearDown();
}

// Hooks pile up. One template can have several, and each is removed only in TearDown.
void TransferTest::On(int templateId, std::function<void(HWND)> hook) {
  hooks_.push_back(AutoHookDialog(templateId, std::move(hook)));
}

void TransferTest::AcceptEncoding() {
  // The Yes is posted, not sent, so the hook returns before the dialog handles the answer.
  On(kEncodingCheckDialogId, [](HWND question) { Click(question, kEncodingCheckYes); });
}

void TransferTest::WriteDocument(const std::string& name, const std::string& bytes) {
  tree_.WriteText("My Documents/" + name, bytes);
}

// Read in binary so the bytes come back unchanged. A missing file yields an empty string, the same
// as an empty file; DocumentExists tells the two apart.
std::string TransferTest::ReadDocument(const std::string& name) const {
  std::ifstream in(tree_.root().path() / "My Documents" / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TransferTest::DocumentExists(const std::string& name) const {
  return std::filesystem::exists(tree_.root().path() / "My Documents" / name);
}

// Each byte of the name is widened on its own, so only ASCII names come out right. For example,
// "cards.txt" gives u"\\My Documents\\cards.txt", the device-style path the settings carry.
std::u16string TransferTest::Document(const std::string& name) {
  return u"\\My Documents\\" + std::u16string(name.begin(), name.end());
}

// Starts from InitImportSettings' defaults and changes only the format, the encoding and the path.
// copy writes no terminator, so one is set by hand right after the copied characters.
ImportSettingsRecord TransferTest::TextImport(const std::string& name, uint32_t encoding) {
  ImportSettingsRecord s;
  InitImportSettings(&s);
  s.format = kImportFormatText;
  s.encoding = encoding;
  const std::u16string path = Document(name);
  path.copy(reinterpret_cast<char16_t*>(s.filePath), path.size());
  s.filePath[path.size()] = 0;
  return s;
}

// Uses TextImport's UTF-8 default, which is left in place, and changes only the format.
ImportSettingsRecord TransferTest::XmlImport(const std::string& name) {
  ImportSettingsRecord s = TextImport(name);
  s.format = kImportFormatXml;
  return s;
}

// The handle is freed right after the save.
void TransferTest::StoreBytes(const RegistryRecordName& record, const std::vector<uint8_t>& bytes) {
  MemHandle* h = NewMemHandleFromCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
  SaveRegistryRecord(record, h);
  FreeMemHandle(h);
}

// The image is the settings block followed by one row block per row. With 2 rows it is
// kImportSettingsSize + 2 * kImportDictRowSize bytes. The count and the row pointer are set on a
// copy, so the caller's record is unchanged, and the pointer is used only while encoding.
void TransferTest::StoreImport(const ImportSettingsRecord& settings, const std::vector<ImportDictRow>& rows) {
  ImportSettingsRecord s = settings;
  s.dictRowCount = static_cast<uint32_t>(rows.size());
  s.run.rows = rows.data();
  std::vector<uint8_t> bytes(kImportSettingsSize + rows.size() * kImportDictRowSize);
  EncodeImportSettings(&s, bytes.data());
  EncodeImportDictRows(&s, bytes.data() + kImportSettingsSize);
  StoreBytes(kLastImportSettingsRecord, bytes);
}

// Category ids follow the settings block as 4-byte words. A negative id is stored as its unsigned
// bit pattern, as the rules test reads -3 back.
void TransferTest::StoreExport(const ExportSettingsRecord& settings, const std::vector<int32_t>& categories) {
  std::vector<uint8_t> bytes(kExportSettingsSize + 4 * categories.size());
  EncodeExportSettings(&settings, bytes.data());
  for (size_t i = 0; i < categories.size(); ++i)
    PutImageWord(bytes.data() + kExportSettingsSize + 4 * i, static_cast<uint32_t>(categories[i]));
  StoreBytes(kLastExportSettingsRecord, bytes);
}

// Returns an empty vector when no record loads, which cannot be told from an empty record. The
// bytes are copied out so the handle can be freed.
std::vector<uint8_t> TransferTest::Stored(const RegistryRecordName& record) {
  HKEY key = nullptr;
  EXPECT_EQ(OpenAppRegistryKey(&key), ERROR_SUCCESS);
  MemHandle* h = LoadRegistryRecord(key, record.name, record.versionName, record.version, 0);
  RegCloseKey(key);
  std::vector<uint8_t> bytes;
  if (!h) return bytes;
  const auto* p = static_cast<const uint8_t*>(LockMemHandle(h));
  bytes.assign(p, p + GetMemHandleSize(h));
  UnlockMemHandle(h);
  FreeMemHandle(h);
  return bytes;
}

// The engine lock is held for the whole query. The result is -1 when the statement does not
// prepare or yields no row; otherwise it is column 0 of the first row.
int64_t TransferTest::CountRows(const std::string& sql) {
  EngineLockGuard lock;
  sqlite3_stmt* s = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(store()->database->conn, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

// Narrowed to int32_t; a failed count stays -1.
int32_t TransferTest::CardCount() { return static_cast<int32_t>(CountRows("SELECT count(*) FROM sorvi_flash_cards")); }

// One handle is reused for every card's text. Cards whose headword cannot be read (a nonzero
// result) are skipped, so the list can be shorter than CardCount().
std::vector<std::u16string> TransferTest::Headwords() {
  std::vector<std::u16string> out;
  MemHandle* h = NewMemHandle(2);
  EngineLockGuard lock;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(store()->database->conn, "SELECT id FROM sorvi_flash_cards", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      if (GetCardStoredText(store(), sqlite3_column_int(s, 0), kCardFieldHeadword, h) == 0)
        out.emplace_back(static_cast<const char16_t*>(h->data));
  sqlite3_finalize(s);
  FreeMemHandle(h);
  return out;
}

// For count 2 the text is "w0\tword number 0\nw1\tword number 1\n", given in a single
// ImportDataBlock call. The ASSERTs return from this function on failure, not from the test.
void TransferTest::MakeManyCards(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + "\tword number " + std::to_string(i) + "\n";
  ImportSettingsRecord s;
  InitImportSettings(&s);
  s.format = kImportFormatText;
  s.language = kImportEnglishChinese;
  s.duplicates = 3;  // allow: no look-up of each
  s.definitionSource = kDefnFileOnly;
  FlashImport* im = CreateFlashImport(engine(), &s, kImportDefaultLineLimit);
  ASSERT_NE(im, nullptr);
  auto length = static_cast<uint32_t>(text.size());
  ASSERT_EQ(ImportDataBlock(im, reinterpret_cast<const uint8_t*>(text.data()), &length, 1), 0);
}

// At most 255 characters are read; longer text is cut off.
std::u16string TransferTest::Text(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 256);
  return text;
}

bool TransferTest::Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }

void TransferTest::Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void TransferTest::Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Items are matched by their item data, not their text or position. CBN_CLOSEUP is then sent so
// the dialog reacts as it does when the list closes. If no item matches, the selection is left as
// it was and the test fails.
void TransferTest::Choose(HWND dialog, int id, int32_t value) {
  HWND combo = GetDlgItem(dialog, id);
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == value) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
      return;
    }
  ADD_FAILURE() << "no item " << value << " in combo " << id;
}

int TransferTest::ComboCount(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
}

// -1 when nothing is selected, the same value an item whose data is -1 would give.
int32_t TransferTest::ComboValue(HWND dialog, int id) {
  const auto at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? -1 : static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, at, 0));
}

}  // namespace transferfix
