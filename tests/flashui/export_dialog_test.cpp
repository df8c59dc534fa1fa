// "Export" over the fixture's store: the scope rows with and without the
// Manage window's search result, the controls of each format, the files it
// writes (a UTF-16BE text with its mark, every card as XML), a stop that
// leaves whole blocks, a failed write, a cancelled save dialog, and the
// stored settings with the chosen categories.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "flash/categories.h"
#include "flash/exchange_export.h"
#include "flash/exchange_export_settings.h"
#include "flashui/batch_commands.h"
#include "flashui/card_screens_state.h"
#include "flashui/export_dialog.h"
#include "flashui/manage_cards.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/window.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "tests/flashui/transfer_fixture.h"
#include "tests/flashui/tree_probe.h"
#include "toolkit/ui_notice.h"

namespace {

using transferfix::Later;
using transferfix::TransferTest;

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

ExportSettingsRecord Settings(uint32_t format, const std::string& name) {
  ExportSettingsRecord s;
  InitExportSettings(&s);
  s.format = format;
  const std::u16string path = TransferTest::Document(name);
  path.copy(reinterpret_cast<char16_t*>(s.filePath), path.size());
  s.filePath[path.size()] = 0;
  return s;
}

// The progress line's texts as the worker sets them, on the UI thread.
std::function<void(const std::u16string&)> ProgressWatch;
WNDPROC ProgressProc = nullptr;
LRESULT WatchProgress(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && lParam && ProgressWatch) ProgressWatch(reinterpret_cast<const char16_t*>(lParam));
  return CallWindowProcW(ProgressProc, window, message, wParam, lParam);
}

class ExportDialogTest : public TransferTest {
 protected:
  void TearDown() override {
    ProgressWatch = nullptr;
    TransferTest::TearDown();
  }
  INT_PTR Run(std::function<void(HWND)> script) {
    const int hook = AutoHookDialog(kExportDialogId, [this, script](HWND d) {
      dialog_ = d;
      script(d);
    });
    const INT_PTR result = OpenExportDialog(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  // Starts the export into the document; the dialog ends with it.
  INT_PTR Export(const std::string& name) {
    return Run([name](HWND d) {
      AutoExpectFileDialog(Document(name), 0);
      Press(d, kExportStart);
    });
  }
  bool BackToExport() {
    HWND d = dialog_.load();
    return d && !TransferState.exportWorker.running && Text(d, kExportStart) == u"Export...";
  }
  std::atomic<HWND> dialog_{nullptr};
};

TEST_F(ExportDialogTest, WithoutASearchResultTheScopeOffersTwoRows) {
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(ComboCount(d, kExportScopeCombo), 2);
              EXPECT_EQ(ComboValue(d, kExportScopeCombo), static_cast<int32_t>(kExportScopeAll));
              EXPECT_FALSE(Shown(d, kExportChoose));
              Choose(d, kExportScopeCombo, kExportScopeCategories);
              EXPECT_TRUE(Shown(d, kExportChoose));
              Click(d, IDOK);
            }),
            1);
}

TEST_F(ExportDialogTest, TheManageWindowsResultIsOfferedAndChosen) {
  std::atomic<int> rows{0};
  std::atomic<int32_t> chosen{-1};
  const int manage = AutoHookDialog(kManageCardsDialogId, [&](HWND m) {
    const int batch = AutoHookDialog(kBatchCommandsDialogId, [&](HWND b) {
      const int hook = AutoHookDialog(kExportDialogId, [&](HWND d) {
        rows = ComboCount(d, kExportScopeCombo);
        chosen = ComboValue(d, kExportScopeCombo);
        AutoExpectFileDialog(Document("results.xml"), 0);
        Press(d, kExportStart);
      });
      Press(b, kBatchExport);
      AutoUnhookDialog(hook);
      Click(b, IDOK);
    });
    Press(m, kManageBatch);
    AutoUnhookDialog(batch);
    Click(m, IDOK);
  });
  OpenManageFlashcards(main_);
  AutoUnhookDialog(manage);
  EXPECT_EQ(rows.load(), 3);
  EXPECT_EQ(chosen.load(), static_cast<int32_t>(kExportScopeResults)) << "\"cards in results\"";
  EXPECT_EQ(Occurrences(ReadDocument("results.xml"), "<card "), 10u) << "the Manage window's ten cards";
}

TEST_F(ExportDialogTest, TextShowsItsSettingsAndHidesStatistics) {
  EXPECT_EQ(Run([](HWND d) {
              const int text[] = {kExportLanguageLabel, kExportLanguageCombo, kExportEncodingLabel,
                                  kExportEncodingCombo, kExportCharsetLabel,  kExportCharsetCombo};
              for (int id : text) EXPECT_FALSE(Shown(d, id)) << id;
              EXPECT_TRUE(Shown(d, kExportStatisticsCheck));
              Choose(d, kExportFormatCombo, kExportFormatText);
              for (int id : text) EXPECT_TRUE(Shown(d, id)) << id;
              EXPECT_FALSE(Shown(d, kExportStatisticsCheck));
              EXPECT_EQ(ComboCount(d, kExportEncodingCombo), 5);
              Choose(d, kExportFormatCombo, kExportFormatXml);
              EXPECT_TRUE(Shown(d, kExportStatisticsCheck));
              Click(d, IDOK);
            }),
            1);
}

TEST_F(ExportDialogTest, AUtf16BeTextStartsWithItsMark) {
  ExportSettingsRecord s = Settings(kExportFormatText, "be.txt");
  s.encoding = kExportUtf16Be;
  StoreExport(s);
  EXPECT_EQ(Export("be.txt"), kTransferDoneResult);
  const std::string bytes = ReadDocument("be.txt");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFE\xFF"));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\0\r\0\n", 4));
}

TEST_F(ExportDialogTest, AnXmlExportOfAllCardsHoldsEveryCard) {
  StoreExport(Settings(kExportFormatXml, "all.xml"));
  EXPECT_EQ(Export("all.xml"), kTransferDoneResult);
  EXPECT_EQ(Occurrences(ReadDocument("all.xml"), "<card "), static_cast<size_t>(CardCount()));
  EXPECT_EQ(TransferState.exportWorker.thread, nullptr);
}

// The engine hands over a block once the next card would not fit in it: a
// stop leaves the blocks handed over before it, each whole, so the file is
// the full export cut after a card.
TEST_F(ExportDialogTest, AStopLeavesWholeBlocks) {
  MakeManyCards(1500);
  StoreExport(Settings(kExportFormatXml, "full.xml"));
  ASSERT_EQ(Export("full.xml"), kTransferDoneResult);
  const std::string full = ReadDocument("full.xml");
  StoreExport(Settings(kExportFormatXml, "stopped.xml"));
  AutoExpectMessageBox(u"Are you sure you want to cancel this export?", u"Cancel Export", IDYES);
  bool stopped = false;
  ProgressWatch = [this, &stopped](const std::u16string& text) {
    if (stopped || text.rfind(u"300", 0) != 0) return;
    stopped = true;
    Press(dialog_, kExportStart);
  };
  {
    Later ok([this] { return BackToExport(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) {
                HWND progress = GetDlgItem(d, kExportProgress);
                ProgressProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(progress, GWLP_WNDPROC));
                SetWindowLongPtrW(progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProgress));
                AutoExpectFileDialog(Document("stopped.xml"), 0);
                Press(d, kExportStart);
                EXPECT_EQ(Text(d, kExportStart), u"Stop");
              }),
              1);
  }
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(AutoScriptFailures().empty());
  const std::string written = ReadDocument("stopped.xml");
  EXPECT_GE(written.size(), kExportBlockSize / 2) << "blocks were written before the stop";
  EXPECT_LT(written.size(), full.size() / 2) << "nothing after the stop";
  EXPECT_EQ(full.compare(0, written.size(), written), 0) << "the full export's start";
  EXPECT_TRUE(written.ends_with("</card>")) << "cut between cards";
}

TEST_F(ExportDialogTest, AFailedWriteLeavesTheDialogOpenWithoutAMessage) {
  StoreExport(Settings(kExportFormatXml, "full.xml"));
  {
    Later ok([this] { return BackToExport(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) {
                AutoExpectFileDialog(Document("full.xml"), 0);
                InjectFileError(FileCall::WriteFile, 1, ERROR_DISK_FULL);
                Press(d, kExportStart);
              }),
              1);
    EXPECT_TRUE(ok.acted()) << "\"Export...\" after the failure";
  }
  ClearFileErrorInjection();
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

// The fixture's data files carry GB-2312 but not Big5: a Big5 text export
// says why it failed and leaves the file it would have replaced as it was.
TEST_F(ExportDialogTest, ACodePageNoDataFileCarriesFailsBeforeTheFile) {
  WriteDocument("old.txt", "keep me");
  ExportSettingsRecord s = Settings(kExportFormatText, "old.txt");
  s.encoding = kExportBig5;
  StoreExport(s);
  AutoExpectMessageBox(u"old.txt already exists. Replace it?", u"Save As", IDYES);
  AutoExpectMessageBox(CodePageMissingText(kExportBig5, false), u"Export Failed", IDOK);
  {
    Later ok([this] { return AutoMessageBoxLog().size() == 2 && BackToExport(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Export("old.txt"), 1);
    EXPECT_TRUE(ok.acted()) << "\"Export...\" after the message";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(ReadDocument("old.txt"), "keep me");
}

TEST_F(ExportDialogTest, CancelInTheSaveDialogWritesNothing) {
  WriteDocument("old.xml", "keep me");
  StoreExport(Settings(kExportFormatXml, "old.xml"));
  EXPECT_EQ(Run([](HWND d) {
              AutoExpectFileDialog(u"", 0);
              Press(d, kExportStart);
              EXPECT_EQ(Text(d, kExportStart), u"Start...");
              EXPECT_EQ(TransferState.exportWorker.thread, nullptr);
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(ReadDocument("old.xml"), "keep me");
}

TEST_F(ExportDialogTest, StoredSettingsKeepTheChosenCategories) {
  ExportSettingsRecord s = Settings(kExportFormatText, "cats.txt");
  s.scope = kExportScopeCategories;
  s.encoding = kExportBig5;
  s.charset = kExportCharsetTrad;
  s.remap = 1;
  StoreExport(s, {cat_.a, cat_.d});
  const std::vector<uint8_t> before = Stored(kLastExportSettingsRecord);
  ASSERT_EQ(before.size(), kExportSettingsSize + 8);
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(ComboValue(d, kExportScopeCombo), static_cast<int32_t>(kExportScopeCategories));
              EXPECT_TRUE(Shown(d, kExportChoose));
              EXPECT_EQ(ComboValue(d, kExportCharsetCombo), static_cast<int32_t>(kExportCharsetTrad));
              EXPECT_EQ(IsDlgButtonChecked(d, kExportRemapCheck), static_cast<UINT>(BST_CHECKED));
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(Stored(kLastExportSettingsRecord), before);
}

// "Choose" opens the picker with the pseudo rows and the chosen categories
// checked; a tap takes a subtree; what is checked at the end is chosen.
TEST_F(ExportDialogTest, ChooseTakesTheCategoriesFromThePicker) {
  ExportSettingsRecord s = Settings(kExportFormatXml, "chosen.xml");
  s.scope = kExportScopeCategories;
  StoreExport(s, {cat_.d, cat_.b});
  std::vector<int32_t> listed, start, after;
  EXPECT_EQ(Run([&](HWND d) {
              const int hook = AutoHookDialog(kCategoryPickerDialogId, [&](HWND picker) {
                HWND tree = GetDlgItem(picker, 3251);
                listed = treeprobe::Ids(tree);
                start = treeprobe::CheckedIds(tree);
                EXPECT_TRUE(treeprobe::TapBox(tree, cat_.b)) << "B and C off";
                EXPECT_TRUE(treeprobe::TapBox(tree, cat_.a)) << "A, B and C on";
                after = treeprobe::CheckedIds(tree);
                PostMessageW(picker, WM_CLOSE, 0, 0);
              });
              Press(d, kExportChoose);
              AutoUnhookDialog(hook);
              Click(d, IDOK);
            }),
            1);
  EXPECT_NE(std::find(listed.begin(), listed.end(), kCategoryUncategorized), listed.end()) << "the pseudo rows";
  EXPECT_EQ(start, (std::vector<int32_t>{cat_.b, cat_.d}));
  const std::vector<uint8_t> stored = Stored(kLastExportSettingsRecord);
  std::vector<int32_t> ids(StoredCategoryCount(static_cast<uint32_t>(stored.size())));
  ReadStoredCategoryIds(stored.data(), static_cast<uint32_t>(stored.size()), ids.data());
  EXPECT_EQ(ids, after);
  EXPECT_NE(std::find(ids.begin(), ids.end(), cat_.a), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), cat_.c), ids.end()) << "the tap took the subtree";
}

TEST_F(ExportDialogTest, AStoredRecordOf100BytesGivesTheDefaults) {
  StoreBytes(kLastExportSettingsRecord, std::vector<uint8_t>(100, 0x5A));
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(ComboValue(d, kExportFormatCombo), static_cast<int32_t>(kExportFormatXml));
              EXPECT_EQ(ComboValue(d, kExportScopeCombo), static_cast<int32_t>(kExportScopeAll));
              Click(d, IDOK);
            }),
            1);
  ExportSettingsRecord defaults;
  InitExportSettings(&defaults);
  std::vector<uint8_t> expected(kExportSettingsSize);
  EncodeExportSettings(&defaults, expected.data());
  EXPECT_EQ(Stored(kLastExportSettingsRecord), expected);
}

}  // namespace
