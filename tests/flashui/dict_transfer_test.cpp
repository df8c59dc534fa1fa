// The user-dictionary transfer over a user dictionary made for the test,
// opened through the shell's table of screens: the controls of each mode,
// an import of a text file (its file dialog offering text alone) and its
// undo, an export of the entries, and "Exit" or closing while the worker
// runs (the worker ends first).
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "app/app_seams.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/user_dict.h"
#include "flashui/dict_transfer.h"
#include "flashui/transfer_state.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/window.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/transfer_fixture.h"

namespace {

using transferfix::TransferTest;

constexpr char16_t kCancelImport[] = u"Are you sure you want to cancel this import?";
// The file dialog's filter combo.
constexpr int kFileDialogFilters = 1002;

class DictTransferTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Mine"), 0);
    for (uint16_t item = 0; item < GetDictListLength(engine(), 0); ++item) {
      uint32_t creator = 0, id = 0;
      if (GetDictListItemIds(engine(), 0, item, &creator, &id) != 0) continue;
      item_ = item;
      slot_ = FindDictSlot(engine(), creator, id);
    }
    ASSERT_GE(item_, 0) << "the user dictionary is an item of the Chinese list";
  }
  // The dialog through the table of screens; `script` once it stands.
  void Run(int mode, std::function<void(HWND)> script) {
    ASSERT_NE(AppSeams.openUserDictTransfer, nullptr);
    const int hook = AutoHookDialog(kUserDictTransferDialogId, [this, script](HWND d) {
      dialog_ = d;
      script(d);
    });
    AppSeams.openUserDictTransfer(main_, 0, item_, mode);
    AutoUnhookDialog(hook);
    EXPECT_EQ(TransferState.transferDialog.load(), nullptr);
  }
  uint32_t Entries() { return GetDictEntryCount(engine(), slot_); }
  // Undo tapped and its `question` answered Yes: the undo is said done.
  void UndoSaidDone(const std::u16string& question) {
    AutoExpectMessageBox(question, u"Undo Import?", IDYES);
    AutoExpectMessageBox(u"Import undo completed successfully.", u"Undo Succeeded", IDOK);
    Run(0, [](HWND d) {
      Press(d, kTransferUndo);
      Click(d, kTransferExit);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
  void ExpectWorkersGone() {
    for (TransferWorker* w : {&TransferState.importWorker, &TransferState.exportWorker}) {
      EXPECT_EQ(w->thread, nullptr);
      EXPECT_EQ(w->running.load(), 0);
    }
  }

  int item_ = -1;
  uint16_t slot_ = 0;
  std::atomic<HWND> dialog_{nullptr};
};

TEST_F(DictTransferTest, EachModeShowsItsControls) {
  struct Case {
    int mode;
    std::vector<int> shown, hidden;
  } cases[] = {
      {0,
       {kTransferImportTitle, kTransferImport, kTransferUndo, kTransferUnsafe, kTransferEncoding},
       {kTransferExportTitle, kTransferExport}},
      {1,
       {kTransferExportTitle, kTransferExport, kTransferEncoding},
       {kTransferImportTitle, kTransferImport, kTransferUndo, kTransferUnsafe}},
  };
  for (const Case& c : cases) {
    Run(c.mode, [&c](HWND d) {
      for (int id : c.shown) EXPECT_TRUE(Shown(d, id)) << c.mode << " " << id;
      for (int id : c.hidden) EXPECT_FALSE(Shown(d, id)) << c.mode << " " << id;
      EXPECT_EQ(ComboCount(d, kTransferEncoding), 5);
      EXPECT_EQ(ComboValue(d, kTransferEncoding), static_cast<int32_t>(kImportUtf8));
      EXPECT_EQ(IsDlgButtonChecked(d, kTransferUnsafe), static_cast<UINT>(BST_UNCHECKED));
      Click(d, kTransferExit);
    });
  }
}

TEST_F(DictTransferTest, ImportAddsTheEntriesAndUndoTakesThemBack) {
  WriteDocument("entries.txt", "\xE7\x8C\xAB\tmao1\tcat\n\xE7\x8B\x97\tgou3\tdog\n\xE9\xB8\x9F\tniao3\tbird\n");
  AcceptEncoding();
  std::atomic<int> filters{0};
  On(-2, [&filters](HWND files) {
    filters = static_cast<int>(SendDlgItemMessageW(files, kFileDialogFilters, CB_GETCOUNT, 0, 0));
  });
  ASSERT_EQ(Entries(), 0u);
  Run(0, [](HWND d) {
    AutoExpectFileDialog(Document("entries.txt"), 0);
    Press(d, kTransferImport);
  });
  EXPECT_EQ(filters.load(), 1) << "text files alone";
  EXPECT_EQ(Entries(), 3u);
  ExpectWorkersGone();

  uint32_t start = 0, end = 0, count = 0;
  ASSERT_EQ(GetDictListItemImportRange(engine(), 0, static_cast<uint32_t>(item_), &start, &end, &count), 0);
  WCHAR when[kSecondsTextSize] = {};
  FormatSecondsAsText(UtcToLocalSeconds(end), when, true, true);
  UndoSaidDone(u"Undo import of 3 entries which was completed at " + std::u16string(reinterpret_cast<char16_t*>(when)) +
               u"?");
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(DictTransferTest, UndoWithoutAnImport) {
  AutoExpectMessageBox(u"No previous import sessions were found to undo.", u"Cannot Undo", IDOK);
  Run(0, [](HWND d) {
    Press(d, kTransferUndo);
    Click(d, kTransferExit);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// An undo the user dictionary refuses says why: another program holding
// the file past the wait is named, as the user can end it; a file that
// takes no change keeps the plain sentence. Held so that even the import's
// record cannot be read, the undo said there was no import to undo; it
// now names the file held without asking first. The entries stay either
// way, and once the file is free the undo takes them back.
TEST_F(DictTransferTest, AnUndoTheFileRefusesIsToldByItsCause) {
  WriteDocument("entries.txt", "\xE7\x8C\xAB\tmao1\tcat\n\xE7\x8B\x97\tgou3\tdog\n");
  AcceptEncoding();
  Run(0, [](HWND d) {
    AutoExpectFileDialog(Document("entries.txt"), 0);
    Press(d, kTransferImport);
  });
  ASSERT_EQ(Entries(), 2u);
  uint32_t start = 0, end = 0, count = 0;
  ASSERT_EQ(GetDictListItemImportRange(engine(), 0, static_cast<uint32_t>(item_), &start, &end, &count), 0);
  WCHAR when[kSecondsTextSize] = {};
  FormatSecondsAsText(UtcToLocalSeconds(end), when, true, true);
  const std::u16string question = u"Undo import of 2 entries which was completed at " +
                                  std::u16string(reinterpret_cast<char16_t*>(when)) + u"?";
  SqlDb* db = engine()->slots[slot_]->db;
  constexpr char16_t kHeld[] =
      u"Sorry, the user dictionary is in use by another program. The import could not be undone.";
  struct Case {
    const char* held;  // the other program's lock; null: the file takes no change
    bool asked;
    const char16_t* text;
  } cases[] = {
      {"BEGIN IMMEDIATE", true, kHeld},
      {"BEGIN EXCLUSIVE", false, kHeld},
      {nullptr, true, u"Sorry, the import could not be undone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held ? c.held : "refused");
    AutoResetDialogScripts();
    if (c.asked) AutoExpectMessageBox(question, u"Undo Import?", IDYES);
    AutoExpectMessageBox(c.text, u"Cannot Undo", IDOK);
    {
      std::optional<flashfix::HeldByAnotherProgram> held;
      std::optional<flashfix::RefusedWrites> refused;
      if (c.held) held.emplace(db, c.held);
      else
        refused.emplace(db);
      Run(0, [](HWND d) {
        Press(d, kTransferUndo);
        Click(d, kTransferExit);
      });
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.asked ? 2u : 1u);
    EXPECT_EQ(Entries(), 2u);
  }
  AutoResetDialogScripts();
  UndoSaidDone(question);
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(DictTransferTest, ExportWritesTheEntriesAsText) {
  WriteDocument("in.txt", "\xE7\x8C\xAB\tmao1\tcat\n\xE7\x8B\x97\tgou3\tdog\n");
  AcceptEncoding();
  Run(0, [](HWND d) {
    AutoExpectFileDialog(Document("in.txt"), 0);
    Press(d, kTransferImport);
  });
  ASSERT_EQ(Entries(), 2u);
  Run(1, [](HWND d) {
    AutoExpectFileDialog(Document("out.txt"), 0);
    Press(d, kTransferExport);
  });
  const std::string text = ReadDocument("out.txt");
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with its mark";
  EXPECT_NE(text.find("\xE7\x8C\xAB\tmao1\tcat\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\xE7\x8B\x97\tgou3\tdog\r\n"), std::string::npos) << "definitions included";
  ExpectWorkersGone();
}

TEST_F(DictTransferTest, ACancelledFileDialogDoesNothing) {
  Run(1, [](HWND d) {
    AutoExpectFileDialog(u"", 0);
    Press(d, kTransferExport);
    EXPECT_EQ(Text(d, kTransferExport), u"Export...");
    EXPECT_EQ(TransferState.exportWorker.thread, nullptr);
    Click(d, kTransferExit);
  });
}

// "Exit" (after its question) and WM_CLOSE while the import asks its
// encoding question: the dialog goes only after the worker has ended.
TEST_F(DictTransferTest, LeavingWhileTheImportRunsEndsTheWorkerFirst) {
  WriteDocument("slow.txt", "\xE7\x8C\xAB\tmao1\tcat\n");
  struct Case {
    const char* name;
    std::function<void(HWND)> leave;
  } cases[] = {
      {"exit",
       [](HWND d) {
         AutoExpectMessageBox(kCancelImport, u"Cancel Import", IDYES);
         Click(d, kTransferExit);
       }},
      {"closed", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    std::atomic<int> asked{0};
    const int hook = AutoHookDialog(kEncodingCheckDialogId, [this, &c, &asked](HWND) {
      // Not answered: leaving the dialog ends the question.
      ++asked;
      c.leave(dialog_.load());
    });
    Run(0, [](HWND d) {
      AutoExpectFileDialog(Document("slow.txt"), 0);
      Press(d, kTransferImport);
      EXPECT_EQ(Text(d, kTransferImport), u"Stop");
    });
    AutoUnhookDialog(hook);
    EXPECT_EQ(asked.load(), 1) << c.name;
    EXPECT_EQ(Entries(), 0u) << c.name;
    ExpectWorkersGone();
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.name;
  }
}

}  // namespace
