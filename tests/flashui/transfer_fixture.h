// The transfer screens over the flashcard fixture (flash_window_fixture.h)
// and a second dictionary, "Extra", in which 好 and 行 have more entries,
// so that a card of those headwords alone is ambiguous. Files are written
// into and read from "My Documents" of the test's device root; dialogs are
// driven through hooks on their own thread (the question dialogs on the
// worker's), and a helper thread acts once the UI shows what it waits for.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_registry.h"
#include "flash/exchange_export_settings.h"
#include "flash/exchange_import_settings.h"
#include "flashui/transfer_state.h"
#include "tests/flashui/flash_window_fixture.h"

namespace transferfix {

// 好 hao4 and 行 xing2 / hang2, as a data file (dictionary id 2) that also
// carries the GB-2312 code page.
databuild::ByteVec ExtraDictionary();
inline constexpr uint32_t kExtraDictId = 2;

// Runs `act` on a thread of its own once `ready` holds (polled in real
// time, at most `seconds`); joined by the destructor. Both may talk to the
// UI thread's windows (sent messages), which keep being handled while the
// UI thread runs a modal loop or waits.
class Later {
 public:
  Later(std::function<bool()> ready, std::function<void()> act, int seconds = 60);
  ~Later();
  bool acted() const { return acted_; }

 private:
  std::atomic<bool> acted_{false};
  std::thread thread_;
};

class TransferTest : public flashfix::FlashWindowTest {
 protected:
  void BeforeStart() override;
  void TearDown() override;

  // A hook for every dialog of the template until the test ends.
  void On(int templateId, std::function<void(HWND)> hook);
  // Answers every Encoding Check with its Yes.
  void AcceptEncoding();

  // ---- Files in "My Documents" ----
  void WriteDocument(const std::string& name, const std::string& bytes);
  std::string ReadDocument(const std::string& name) const;
  bool DocumentExists(const std::string& name) const;

 public:
  static std::u16string Document(const std::string& name);

 protected:

  // ---- Stored settings ----
  // A text import of the document (Chinese-English, UTF-8 unless told).
  static ImportSettingsRecord TextImport(const std::string& name, uint32_t encoding = kImportUtf8);
  static ImportSettingsRecord XmlImport(const std::string& name);
  void StoreImport(const ImportSettingsRecord& settings, const std::vector<ImportDictRow>& rows = {});
  void StoreExport(const ExportSettingsRecord& settings, const std::vector<int32_t>& categories = {});
  std::vector<uint8_t> Stored(const RegistryRecordName& record);
  void StoreBytes(const RegistryRecordName& record, const std::vector<uint8_t>& bytes);

  // ---- The store ----
  int32_t CardCount();
  std::vector<std::u16string> Headwords();
  // `count` English cards "w<i>", made through the import engine.
  void MakeManyCards(int count);
  int64_t CountRows(const std::string& sql);

  // ---- Controls ----
  static std::u16string Text(HWND dialog, int id);
  static bool Shown(HWND dialog, int id);
  static void Press(HWND dialog, int id);  // sent: done when it returns
  static void Click(HWND dialog, int id);  // posted
  static void Choose(HWND dialog, int id, int32_t value);
  static int ComboCount(HWND dialog, int id);
  static int32_t ComboValue(HWND dialog, int id);

  std::vector<int> hooks_;
};

}  // namespace transferfix
