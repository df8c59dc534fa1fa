// "Import" over the fixture's store and a real file: whole files of every
// size, a character across a block boundary, the encodings, the filters,
// the three questions and their answers, undo, a missing file, the stored
// settings with their dictionary rows, and the dialog closed while its
// worker runs or asks (the worker ends first; nothing is left open).
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/search_results.h"
#include "engine/sql_db.h"
#include "flash/categories.h"
#include "flash/exchange_import.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "flashui/import_dialog.h"
#include "flashui/transfer_questions.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/backend.h"
#include "platform/engine_lock.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/transfer_fixture.h"
#include "tests/support/damaged_page.h"
#include "tests/support/freeze_watch.h"
#include "tests/support/other_program_lock.h"
#include "tests/support/refused_column_reads.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_notice.h"

namespace {

using transferfix::Later;
using transferfix::TransferTest;

constexpr char16_t kCancelImport[] = u"Are you sure you want to cancel this import?";

// Runs on the UI thread with each text the import thread gives the progress
// line, while that thread waits for it to be taken.
std::function<void(const std::u16string&)> OnProgressText;
WNDPROC ProgressProc = nullptr;
LRESULT WatchProgress(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcW(ProgressProc, window, message, wParam, lParam);
  if (message == WM_SETTEXT && lParam && OnProgressText) OnProgressText(reinterpret_cast<const char16_t*>(lParam));
  return result;
}
void WatchProgressOf(HWND dialog) {
  HWND progress = GetDlgItem(dialog, kImportProgress);
  ProgressProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(progress, GWLP_WNDPROC));
  SetWindowLongPtrW(progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProgress));
}

// `count` lines "c<i> TAB p TAB d<i> x...", the last padded so the file
// holds exactly `bytes` bytes.
std::string LinesOfExactly(uint32_t bytes, int* count) {
  std::string text;
  int n = 0;
  for (;; ++n) {
    const std::string line =
        "c" + std::to_string(n) + "\tp\td" + std::to_string(n) + " " + std::string(100, 'x') + "\n";
    if (text.size() + line.size() > bytes) break;
    text += line;
  }
  text.insert(text.size() - 1, bytes - text.size(), 'x');
  *count = n;
  return text;
}

std::string XmlCards(int count, const std::string& between = "") {
  std::string cards;
  for (int i = 0; i < count; ++i) {
    cards += "<card language=\"chinese\"><entry><headword charset=\"sc\">x" + std::to_string(i) +
             "</headword><defn>card " + std::to_string(i) + "</defn></entry></card>";
    if (i == 2) cards += between;
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash formatversion=\"2\"><cards>" + cards +
         "</cards></sorviflash>";
}

class ImportDialogTest : public TransferTest {
 protected:
  // Opens the dialog, runs `script` once it stands (before its loop).
  INT_PTR Run(std::function<void(HWND)> script) {
    const int hook = AutoHookDialog(kImportDialogId, [this, script](HWND d) {
      dialog_ = d;
      script(d);
    });
    const INT_PTR result = OpenImportDialog(main_);
    AutoUnhookDialog(hook);
    return result;
  }
  // The dialog opened, Undo tapped, the dialog left.
  void TapUndo() {
    EXPECT_EQ(Run([](HWND d) {
                Press(d, kImportUndo);
                Click(d, IDOK);
              }),
              1);
  }
  // Undo tapped and its `question` answered Yes: the undo is said done.
  void UndoSaidDone(const std::u16string& question) {
    AutoExpectMessageBox(question, u"Undo Import?", IDYES);
    AutoExpectMessageBox(u"Import undo completed successfully.", u"Undo Succeeded", IDOK);
    TapUndo();
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
  // Starts the import at once; the dialog ends with it.
  INT_PTR RunImport() {
    return Run([](HWND d) { Press(d, kImportStart); });
  }
  // Whether the worker has ended and the dialog shows "Start" again.
  bool BackToStart() {
    HWND d = dialog_.load();
    return d && !TransferState.importWorker.running && Text(d, kImportStart) == u"Start";
  }
  // The import worker has gone and left nothing open behind it.
  void ExpectWorkerGoneAndStoreFree() {
    EXPECT_EQ(TransferState.importWorker.thread, nullptr);
    EXPECT_EQ(TransferState.importWorker.running.load(), 0);
    EXPECT_EQ(TransferState.importContext.load(), nullptr);
    EXPECT_EQ(TransferState.importDialog.load(), nullptr);
    EXPECT_EQ(SqlTransactionDepth(store()->database), 0u);
    EXPECT_GT(CreateCategory(store(), u"After", -1, kCategoryRoot, -1), 0) << "the UI thread writes again";
  }
  // A text import of `lines` that asks about ambiguous cards, its
  // encoding accepted.
  void AskingImport(const std::string& lines) {
    WriteDocument("ask.txt", lines);
    ImportSettingsRecord s = TextImport("ask.txt");
    s.ambiguous = kAmbiguousPrompt;
    StoreImport(s);
    AcceptEncoding();
  }
  std::string JournalMode() {
    EngineLockGuard lock;
    sqlite3_stmt* s = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(store()->database->conn, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return mode;
  }
  // Another program's read of the store, held from Hold() until Release().
  struct Reader {
    explicit Reader(const std::string& path) {
      EXPECT_EQ(sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~Reader() { sqlite3_close(conn); }
    void Hold() {
      EXPECT_EQ(sqlite3_exec(conn, "BEGIN; SELECT count(*) FROM sorvi_flash_cards;", nullptr, nullptr, nullptr),
                SQLITE_OK);
    }
    void Release() { EXPECT_EQ(sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }
    sqlite3* conn = nullptr;
  };
  std::string StorePath() const { return (tree_.root().path() / "My Documents" / "Sorvi Flashcards.kvb").string(); }
  // Runs the import to its end. A message box the import shows (answered
  // here when no script answers it) is followed by closing the dialog once
  // it offers "Start" again, so that a failed run ends the test instead of
  // leaving it waiting.
  INT_PTR RunImportAnsweringFailures() {
    std::atomic<bool> finished{false};
    const size_t shown = AutoMessageBoxLog().size();
    INT_PTR result = 0;
    {
      Later answer(
          [&finished, shown] {
            return finished.load() || AutoWaitForMessageBox(0) != nullptr || AutoMessageBoxLog().size() > shown;
          },
          [this, &finished] {
            if (HWND box = finished ? nullptr : AutoWaitForMessageBox(0)) AutoAnswerMessageBox(box, IDOK);
            for (int i = 0; i < 10000 && !finished && !BackToStart(); ++i)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!finished) Click(dialog_, IDOK);
          });
      result = RunImport();
      finished = true;
    }
    return result;
  }
  std::atomic<HWND> dialog_{nullptr};
};

TEST_F(ImportDialogTest, AFileOfExactlyTwoReadsIsImportedWhole) {
  int lines = 0;
  const std::string text = LinesOfExactly(2 * kImportReadSize, &lines);
  ASSERT_EQ(text.size(), 2 * kImportReadSize);
  WriteDocument("whole.txt", text);
  StoreImport(TextImport("whole.txt"));
  AcceptEncoding();
  const int32_t before = CardCount();
  EXPECT_EQ(RunImport(), kTransferDoneResult);
  EXPECT_EQ(CardCount(), before + lines);
  int32_t start = 0, end = 0, cards = 0;
  ASSERT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 0);
  EXPECT_EQ(cards, lines) << "the log row covers the last card";
  EXPECT_GE(end, start);
  const std::string last = "c" + std::to_string(lines - 1);
  const std::vector<std::u16string> words = Headwords();
  EXPECT_NE(std::find(words.begin(), words.end(), std::u16string(last.begin(), last.end())), words.end());
  ExpectWorkerGoneAndStoreFree();
}

TEST_F(ImportDialogTest, ACharacterAcrossTheEndOfAReadArrivesWhole) {
  std::string first = "filler\t\t";
  first += std::string(kImportReadSize - 1 - first.size() - 1, 'x') + "\n";
  ASSERT_EQ(first.size(), kImportReadSize - 1);
  // 中 (E4 B8 AD) takes the read's last byte and the next read's first two.
  WriteDocument("split.txt", first + "\xE4\xB8\xAD\xE9\x97\xB4\tzhong1 jian1\tbetween\n");
  StoreImport(TextImport("split.txt"));
  AcceptEncoding();
  EXPECT_EQ(RunImport(), kTransferDoneResult);
  const std::vector<std::u16string> words = Headwords();
  EXPECT_NE(std::find(words.begin(), words.end(), u"中间"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), u"filler"), words.end());
}

TEST_F(ImportDialogTest, Gb2312AndUtf16BeFiles) {
  std::string utf16be = "\xFE\xFF";
  for (char16_t c : std::u16string(u"人\tren2\tperson\r\n")) {
    utf16be += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c & 0xFF);
  }
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t encoding;
    std::u16string headword;
  } cases[] = {
      {"gb.txt", "\xD6\xD0\xCE\xC4\tZhong1 wen2\tChinese language\r\n", kImportGb2312, u"中文"},
      // The mark decides, whatever encoding was chosen.
      {"be.txt", utf16be, kImportGb2312, u"人"},
  };
  AcceptEncoding();
  for (const Case& c : cases) {
    WriteDocument(c.name, c.bytes);
    StoreImport(TextImport(c.name, c.encoding));
    const int32_t before = CardCount();
    EXPECT_EQ(RunImport(), kTransferDoneResult) << c.name;
    EXPECT_EQ(CardCount(), before + 1) << c.name;
    const std::vector<std::u16string> words = Headwords();
    EXPECT_NE(std::find(words.begin(), words.end(), c.headword), words.end()) << c.name;
  }
}

TEST_F(ImportDialogTest, TheTextFilterChoosesTextAndShowsItsControls) {
  WriteDocument("cards.txt", "a\tb\tc\n");
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_FALSE(Shown(d, kImportLanguage)) << "an XML file has no language or encoding";
              EXPECT_FALSE(Shown(d, kImportEncoding));
              AutoExpectFileDialog(Document("cards.txt"), 2);
              Press(d, kImportChoose);
              EXPECT_TRUE(Shown(d, kImportLanguage));
              EXPECT_TRUE(Shown(d, kImportLanguageLabel));
              EXPECT_TRUE(Shown(d, kImportEncoding));
              EXPECT_TRUE(Shown(d, kImportEncodingLabel));
              EXPECT_EQ(Text(d, kImportFileName), u"cards.txt");
              Choose(d, kImportLanguage, kImportEnglishChinese);
              Click(d, IDOK);
            }),
            1);
  ImportSettingsRecord s{};
  ImportDictRow rows[kImportDictRowMax];
  const std::vector<uint8_t> bytes = Stored(kLastImportSettingsRecord);
  ASSERT_EQ(DecodeImportSettings(bytes.data(), static_cast<uint32_t>(bytes.size()), &s, rows, kImportDictRowMax), 0);
  EXPECT_EQ(s.format, kImportFormatText);
  EXPECT_EQ(s.language, kImportEnglishChinese);
  EXPECT_EQ(std::u16string(s.filePath), Document("cards.txt"));
}

TEST_F(ImportDialogTest, DontPromptAgainWithSkipCardSkipsEveryLaterAmbiguity) {
  // 好 and 行 alone each match two entries; 人 one.
  AskingImport("\xE5\xA5\xBD\n\xE8\xA1\x8C\n\xE4\xBA\xBA\tren2\n");
  std::atomic<int> asked{0};
  On(kAmbiguousCardDialogId, [&asked](HWND q) {
    ++asked;
    EXPECT_NE(Text(q, kAmbiguousCardText).find(u"好"), std::u16string::npos);
    EXPECT_EQ(Text(q, kAmbiguousCardCounter), u"1/2");
    EXPECT_FALSE(Shown(q, kAmbiguousCardPrevious));
    EXPECT_TRUE(Shown(q, kAmbiguousCardNext));
    CheckDlgButton(q, kAmbiguousCardDontAsk, BST_CHECKED);
    Click(q, kAmbiguousCardSkip);
  });
  const int32_t before = CardCount();
  EXPECT_EQ(RunImport(), kTransferDoneResult);
  EXPECT_EQ(asked.load(), 1) << "the second ambiguity is skipped without a question";
  EXPECT_EQ(CardCount(), before + 1) << "only 人 is added";
}

TEST_F(ImportDialogTest, AmbiguousCardAnswers) {
  SearchResultList* entries = NewResultList(2);
  ASSERT_NE(entries, nullptr);
  AddResultListItem(entries, 0, EntryRow(u"好"));
  AddResultListItem(entries, 0, EntryRow(u"好人"));
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR answer;
  } cases[] = {
      {"select", [](HWND q) { Click(q, kAmbiguousCardSelect); }, 0},
      {"next, select",
       [](HWND q) {
         NMHDR tap{GetDlgItem(q, kAmbiguousCardNext), kAmbiguousCardNext, kTapholdTapCode};
         SendMessageW(q, WM_NOTIFY, kAmbiguousCardNext, reinterpret_cast<LPARAM>(&tap));
         EXPECT_EQ(Text(q, kAmbiguousCardCounter), u"2/2");
         EXPECT_TRUE(Shown(q, kAmbiguousCardPrevious));
         EXPECT_FALSE(Shown(q, kAmbiguousCardNext));
         Click(q, kAmbiguousCardSelect);
       },
       1},
      {"select, don't ask",
       [](HWND q) {
         CheckDlgButton(q, kAmbiguousCardDontAsk, BST_CHECKED);
         Click(q, kAmbiguousCardSelect);
       },
       kAnswerUseFirstAll},
      {"skip", [](HWND q) { Click(q, kAmbiguousCardSkip); }, kAnswerSkipCard},
      {"skip, don't ask",
       [](HWND q) {
         CheckDlgButton(q, kAmbiguousCardDontAsk, BST_CHECKED);
         Click(q, kAmbiguousCardSkip);
       },
       kAnswerSkipAll},
      {"stop, yes",
       [](HWND q) {
         AutoExpectMessageBox(kCancelImport, u"Cancel Import", IDYES);
         Click(q, kAmbiguousCardStop);
       },
       kAnswerCancel},
      {"stop, no, done",
       [](HWND q) {
         AutoExpectMessageBox(kCancelImport, u"Cancel Import", IDNO);
         Click(q, kAmbiguousCardStop);
         Click(q, IDOK);
       },
       0},
      {"closed", [](HWND q) { PostMessageW(q, WM_CLOSE, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    const int hook = AutoHookDialog(kAmbiguousCardDialogId, c.act);
    EXPECT_EQ(AskAmbiguousCard(nullptr, main_, u"好 ", entries, 2), c.answer) << c.name;
    AutoUnhookDialog(hook);
  }
  FreeResultList(entries);
}

TEST_F(ImportDialogTest, DuplicateCardAnswers) {
  struct Case {
    int button;
    bool dontAsk;
    INT_PTR answer;
  } cases[] = {
      {kDuplicateCardSkip, false, 0},    {kDuplicateCardSkip, true, 4},  {kDuplicateCardReplace, false, 2},
      {kDuplicateCardReplace, true, 5},  {kDuplicateCardAllow, false, 3}, {kDuplicateCardAllow, true, 6},
      {kDuplicateCardStop, false, 7},    {IDOK, false, 3},
  };
  for (const Case& c : cases) {
    const int hook = AutoHookDialog(kDuplicateCardDialogId, [&c](HWND q) {
      EXPECT_EQ(Text(q, kDuplicateCardImported), u"好 hao3 good ");
      EXPECT_EQ(Text(q, kDuplicateCardExisting), u"好 hao3 good, well");
      if (c.dontAsk) CheckDlgButton(q, kDuplicateCardDontAsk, BST_CHECKED);
      if (c.button == kDuplicateCardStop) AutoExpectMessageBox(kCancelImport, u"Cancel Import", IDYES);
      Click(q, c.button);
    });
    EXPECT_EQ(AskDuplicateCard(nullptr, main_, u"好 hao3 good ", u"好 hao3 good, well"), c.answer) << c.button;
    AutoUnhookDialog(hook);
  }
}

TEST_F(ImportDialogTest, EncodingCheckNoWritesNothing) {
  WriteDocument("no.txt", "a\tb\tc\nd\te\tf\n");
  StoreImport(TextImport("no.txt"));
  On(kEncodingCheckDialogId, [](HWND q) {
    EXPECT_NE(Text(q, kEncodingCheckSample).find(u"a  b  c"), std::u16string::npos) << "columns set apart";
    Click(q, kEncodingCheckNo);
  });
  const int32_t before = CardCount();
  {
    Later ok([this] { return BackToStart() && TransferState.importWorker.thread == nullptr; },
             [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) { Press(d, kImportStart); }), 1);
  }
  EXPECT_EQ(CardCount(), before);
  int32_t start = 0, end = 0, cards = 0;
  EXPECT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 1) << "no log row";
  ExpectWorkerGoneAndStoreFree();
}

TEST_F(ImportDialogTest, UndoWithoutAnImport) {
  AutoExpectMessageBox(u"No previous import sessions were found to undo.", u"Cannot Undo", IDOK);
  TapUndo();
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ImportDialogTest, UndoTakesTheLastImportBack) {
  WriteDocument("three.txt", "u1\tp\td\nu2\tp\td\nu3\tp\td\n");
  StoreImport(TextImport("three.txt"));
  AcceptEncoding();
  const int32_t before = CardCount();
  ASSERT_EQ(RunImport(), kTransferDoneResult);
  ASSERT_EQ(CardCount(), before + 3);
  int32_t start = 0, end = 0, cards = 0;
  ASSERT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 0);
  WCHAR when[kSecondsTextSize] = {};
  FormatSecondsAsText(UtcToLocalSeconds(static_cast<uint32_t>(end)), when, true, true);
  const std::u16string question =
      u"Undo import of 3 cards which was completed at " + std::u16string(reinterpret_cast<char16_t*>(when)) + u"?";
  UndoSaidDone(question);
  EXPECT_EQ(CardCount(), before);
  EXPECT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 1);
}

// Undo while the store cannot be read: another program holds the file
// past the wait as Undo is tapped or while its question is up, a page of
// the cards is zeroed while the question is up, or the undo's read of the
// import's cards is refused. A log that could not be read was taken for no
// import ("No previous import sessions"), and a list of the import's cards
// that could not be read for none: the import's record went and the undo
// was said done with its cards still there. Each now says the failure
// once, changes nothing and keeps the record; once the file is let go,
// the undo works.
TEST_F(ImportDialogTest, AnUndoThatCannotReadTheStoreSaysSoAndKeepsTheImport) {
  WriteDocument("three.txt", "u1\tp\td\nu2\tp\td\nu3\tp\td\n");
  const int32_t before = CardCount();
  enum class When { kAtTheTap, kAtTheQuestion };
  enum class Refusal { kHeld, kCardIdsUnread, kDamaged };
  const struct {
    const char* what;
    When when;
    Refusal refusal;
  } cases[] = {
      {"held as Undo is tapped", When::kAtTheTap, Refusal::kHeld},
      {"held while the question is up", When::kAtTheQuestion, Refusal::kHeld},
      {"the cards' ids refused to the undo", When::kAtTheQuestion, Refusal::kCardIdsUnread},
      {"the cards' page zeroed while the question is up", When::kAtTheQuestion, Refusal::kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoResetDialogScripts();
    AcceptEncoding();
    StoreImport(TextImport("three.txt"));
    ASSERT_EQ(RunImport(), kTransferDoneResult);
    ASSERT_EQ(CardCount(), before + 3);
    int32_t start = 0, end = 0, cards = 0;
    ASSERT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 0);
    const std::u16string question = UndoQuestionText(cards, static_cast<uint32_t>(end), u"cards");
    const std::u16string cause = c.refusal == Refusal::kHeld
                                     ? u"Sorry, the flashcard file is in use by another program. The import"
                                 : c.refusal == Refusal::kDamaged ? StoreDamagedText() + u" The import"
                                                                  : u"Sorry, the import";
    AutoResetDialogScripts();
    std::shared_ptr<void> refused;
    const auto refuse = [&] {
      switch (c.refusal) {
        case Refusal::kHeld:
          refused = std::make_shared<flashfix::HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE");
          break;
        case Refusal::kCardIdsUnread:
          refused = std::make_shared<RefusedColumnReads>(store()->database->conn, kFlashCardsTable, "id");
          break;
        case Refusal::kDamaged:
          EXPECT_TRUE(ZeroTablePage(StorePath(), kFlashCardsTable));
          break;
      }
    };
    if (c.when == When::kAtTheTap) refuse();
    else
      AutoExpectMessageBox(question, u"Undo Import?", IDYES);
    AutoExpectMessageBox(cause + u" could not be undone.", u"Cannot Undo", IDOK);
    bool asked = false;
    const int hook = AutoHookDialog(-1, [&](HWND) {
      if (c.when == When::kAtTheQuestion && !asked) refuse();
      asked = true;
    });
    TapUndo();
    AutoUnhookDialog(hook);
    refused.reset();
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.when == When::kAtTheQuestion ? 2u : 1u) << "said once";
    EXPECT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 0) << "the import's record kept";
    if (c.refusal == Refusal::kDamaged) break;
    EXPECT_EQ(CardCount(), before + 3);
    // Let go, the same undo goes through.
    AutoResetDialogScripts();
    UndoSaidDone(question);
    EXPECT_EQ(CardCount(), before);
  }
}

TEST_F(ImportDialogTest, AMissingFileSaysSoAndOffersStartAgain) {
  StoreImport(TextImport("absent.txt"));
  AutoExpectMessageBox(u"Sorry, the file could not be opened.", u"Import Failed", IDOK);
  {
    Later ok([this] { return !AutoMessageBoxLog().empty() && BackToStart(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) { Press(d, kImportStart); }), 1);
    EXPECT_TRUE(ok.acted()) << "\"Start\" again after the message";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  ExpectWorkerGoneAndStoreFree();
}

// The fixture's data files carry GB-2312 but not Big5: a Big5 file fails
// with the message that says why, imports nothing and offers "Start" again.
TEST_F(ImportDialogTest, ACodePageNoDataFileCarriesFailsAndSaysSo) {
  WriteDocument("big5.txt", "\xA4\xA4\tzhong1\tmiddle\r\n");
  StoreImport(TextImport("big5.txt", kImportBig5));
  const int32_t before = CardCount();
  AutoExpectMessageBox(CodePageMissingText(kImportBig5, true), u"Import Failed", IDOK);
  {
    Later ok([this] { return !AutoMessageBoxLog().empty() && BackToStart(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) { Press(d, kImportStart); }), 1);
    EXPECT_TRUE(ok.acted()) << "\"Start\" again after the message";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(CardCount(), before);
  int32_t start = 0, end = 0, cards = 0;
  EXPECT_EQ(ReadFlashImportRecord(store(), &start, &end, &cards), 1) << "nothing logged";
  ExpectWorkerGoneAndStoreFree();
}

TEST_F(ImportDialogTest, StoredSettingsWithTwoDictionaryRowsReloadEqual) {
  ASSERT_GE(GetDictCount(engine()), 2);
  const std::vector<ImportDictRow> rows = {{GetDictCreator(engine(), 1), static_cast<uint32_t>(GetDictId(engine(), 1))},
                                           {GetDictCreator(engine(), 0), static_cast<uint32_t>(GetDictId(engine(), 0))}};
  ImportSettingsRecord s = TextImport("x.txt", kImportBig5);
  s.missing = kMissingSkip;
  s.ambiguous = kAmbiguousPrompt;
  s.duplicates = 2;
  s.unsafeMode = 1;
  s.definitionSource = kDefnPreferDicts;
  s.language = kImportEnglishChinese;
  StoreImport(s, rows);
  const std::vector<uint8_t> before = Stored(kLastImportSettingsRecord);
  ASSERT_EQ(before.size(), kImportSettingsSize + 2 * kImportDictRowSize);
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(ComboValue(d, kImportMissing), static_cast<int32_t>(kMissingSkip));
              EXPECT_EQ(ComboValue(d, kImportAmbiguous), static_cast<int32_t>(kAmbiguousPrompt));
              EXPECT_EQ(ComboValue(d, kImportDuplicates), 2);
              EXPECT_EQ(ComboValue(d, kImportEncoding), static_cast<int32_t>(kImportBig5));
              EXPECT_EQ(IsDlgButtonChecked(d, kImportUnsafe), static_cast<UINT>(BST_CHECKED));
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(Stored(kLastImportSettingsRecord), before);
}

TEST_F(ImportDialogTest, AStoredRecordOf100BytesGivesTheDefaults) {
  StoreBytes(kLastImportSettingsRecord, std::vector<uint8_t>(100, 0xAB));
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(ComboValue(d, kImportDuplicates), 1) << "merge categories";
              EXPECT_EQ(ComboValue(d, kImportAmbiguous), static_cast<int32_t>(kAmbiguousUseFirst));
              EXPECT_FALSE(Shown(d, kImportEncoding)) << "an XML file";
              Click(d, IDOK);
            }),
            1);
  ImportSettingsRecord defaults;
  InitImportSettings(&defaults);
  std::vector<uint8_t> expected(kImportSettingsSize);
  EncodeImportSettings(&defaults, expected.data());
  EXPECT_EQ(Stored(kLastImportSettingsRecord), expected);
}

TEST_F(ImportDialogTest, DictOrderEditsTheSearchOrder) {
  std::u16string second;
  EXPECT_EQ(Run([&second](HWND d) {
              const int hook = AutoHookDialog(kDictOrderDialogId, [&second](HWND o) {
                // No rows yet: every dictionary of the language is chosen.
                ASSERT_EQ(SendDlgItemMessageW(o, kOrderChosen, LB_GETCOUNT, 0, 0), 2);
                EXPECT_EQ(SendDlgItemMessageW(o, kOrderAvailable, LB_GETCOUNT, 0, 0), 0);
                WCHAR name[40] = {};
                SendDlgItemMessageW(o, kOrderChosen, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
                second = name;
                SendDlgItemMessageW(o, kOrderChosen, LB_SETCURSEL, 1, 0);
                Press(o, kOrderUp);
                EXPECT_EQ(SendDlgItemMessageW(o, kOrderChosen, LB_GETCURSEL, 0, 0), 0) << "the moved one stays chosen";
                SendDlgItemMessageW(o, kOrderChosen, LB_SETCURSEL, 1, 0);
                Press(o, kOrderRemove);
                EXPECT_EQ(SendDlgItemMessageW(o, kOrderChosen, LB_GETCOUNT, 0, 0), 1);
                EXPECT_EQ(SendDlgItemMessageW(o, kOrderAvailable, LB_GETCOUNT, 0, 0), 1);
                Choose(o, kOrderDefinitionSource, kDefnDictsOnly);
                CheckDlgButton(o, kOrderStoreDefinitions, BST_CHECKED);
                Click(o, IDOK);
              });
              Press(d, kImportDicts);
              AutoUnhookDialog(hook);
              Click(d, IDOK);
            }),
            1);
  ImportSettingsRecord s{};
  ImportDictRow rows[kImportDictRowMax];
  const std::vector<uint8_t> bytes = Stored(kLastImportSettingsRecord);
  ASSERT_EQ(DecodeImportSettings(bytes.data(), static_cast<uint32_t>(bytes.size()), &s, rows, kImportDictRowMax), 0);
  ASSERT_EQ(s.dictRowCount, 1u);
  EXPECT_EQ(rows[0].dictId, second == u"Extra" ? transferfix::kExtraDictId : 1u) << "the one moved up stays";
  EXPECT_EQ(s.definitionSource, kDefnDictsOnly);
  EXPECT_EQ(s.storeDefinitions, 1u);
}

// ---- The dialog closed under its worker ----

TEST_F(ImportDialogTest, OkWhileAQuestionWaitsEndsTheWorkerFirst) {
  AskingImport("\xE4\xBA\xBA\tren2\n\xE5\xA5\xBD\n\xE8\xA1\x8C\n");
  std::atomic<int> asked{0};
  On(kAmbiguousCardDialogId, [&asked](HWND) {
    // Not answered: OK of the import dialog ends the question.
    ++asked;
    Click(TransferState.importDialog.load(), IDOK);
  });
  EXPECT_EQ(RunImport(), 1);
  EXPECT_EQ(asked.load(), 1);
  ExpectWorkerGoneAndStoreFree();
}

// The owner destroyed while the worker asks: the dialog goes with it, and
// only once the worker has ended.
constexpr UINT kDestroyOwnerMessage = WM_APP + 40;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDestroyOwnerMessage) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ImportDialogTest, TheOwnerDestroyedWhileAQuestionWaitsEndsTheWorkerFirst) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = u"ImportOwnerForTest";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"ImportOwnerForTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  AskingImport("\xE5\xA5\xBD\n");
  std::atomic<int> asked{0};
  On(kAmbiguousCardDialogId, [&asked, owner](HWND) {
    ++asked;
    PostMessageW(owner, kDestroyOwnerMessage, 0, 0);
  });
  const int hook = AutoHookDialog(kImportDialogId, [](HWND d) { Press(d, kImportStart); });
  OpenImportDialog(owner);
  AutoUnhookDialog(hook);
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_EQ(asked.load(), 1);
  ExpectWorkerGoneAndStoreFree();
  UnregisterClassW(u"ImportOwnerForTest", nullptr);
}

TEST_F(ImportDialogTest, CloseDuringALongXmlImportEndsTheWorkerFirst) {
  WriteDocument("long.xml", XmlCards(3000));
  ImportSettingsRecord s = XmlImport("long.xml");
  s.definitionSource = kDefnFileOnly;
  StoreImport(s);
  // Closed as soon as the line counts cards: the close is the next message
  // the dialog takes, while thousands of cards are still to come.
  std::atomic<bool> closed{false};
  OnProgressText = [this, &closed](const std::u16string& text) {
    if (closed || text.empty() || text[0] < u'1' || text[0] > u'9') return;
    closed = true;
    PostMessageW(dialog_, WM_CLOSE, 0, 0);
  };
  const INT_PTR result = Run([](HWND d) {
    WatchProgressOf(d);
    Press(d, kImportStart);
  });
  OnProgressText = nullptr;
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(result, 16) << "closed before the import ended";
  ExpectWorkerGoneAndStoreFree();
  EXPECT_LT(CardCount(), 10 + 3000);
}

// ---- The screen composed while the worker asks ----

// A window of the UI thread that composes the screen when asked, as the
// desktop window does between messages: without the engine lock, every
// window copied under the window manager's and the GDI locks and the task
// bar's title drawn with the label font. wParam 1 saves it as a PNG (as a
// screenshot does).
constexpr UINT kComposeMessage = WM_APP + 41;
std::string ComposedPng;
std::atomic<int> ComposedDuringQuestion{0};
LRESULT ComposerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kComposeMessage) return DefWindowProcW(window, message, wParam, lParam);
  const bool asking = TransferState.importWorker.question.load() != nullptr;
  EngineLockReleaser free;
  if (wParam) {
    EXPECT_TRUE(SaveScreenPng(ComposedPng.c_str()));
  } else {
    Surface* screen = ComposeScreen();
    EXPECT_NE(screen, nullptr);
    DestroySurface(screen);
  }
  ComposedDuringQuestion += asking;
  return 1;
}

// The freeze it was: the main thread composing the screen held the window
// manager's and the GDI locks and waited for the label font's, while the
// import worker drawing its question's text held the font's and waited for
// the GDI lock. The three questions (Encoding Check, Duplicate Card with
// Duplicate Entries: Prompt, the ambiguous card) run on the real worker,
// round after round, each answered only once the screen has been composed
// twice while it is up; a freeze ends the run with a failure.
TEST_F(ImportDialogTest, QuestionsAskedWhileTheScreenIsComposedNeverFreeze) {
  constexpr int kRounds = 3;
  constexpr int kSameLines = 12;
  std::string lines = "\xE5\xA5\xBD\n";  // 好 alone: two entries
  for (int i = 0; i < kSameLines; ++i) lines += "\xE4\xBA\xBA\tren2\tperson\n";  // 人, again and again
  WriteDocument("same.txt", lines);
  ImportSettingsRecord s = TextImport("same.txt");
  s.ambiguous = kAmbiguousPrompt;
  s.duplicates = kDuplicatePrompt;
  StoreImport(s);

  WNDCLASSW wc{};
  wc.lpfnWndProc = ComposerProc;
  wc.lpszClassName = u"ComposerForTest";
  RegisterClassW(&wc);
  HWND composer = CreateWindowExW(0, u"ComposerForTest", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(composer, nullptr);
  ComposedPng = (tree_.root().path() / "screen.png").string();
  ComposedDuringQuestion = 0;

  // Each question waits, on the worker, for the answer its kind is given.
  std::atomic<HWND> waiting{nullptr};
  std::atomic<int> answer{0};
  std::atomic<int> asked[3] = {};  // encoding, duplicate, ambiguous; counted on the worker
  auto ask = [&](int kind, int button) {
    return [&, kind, button](HWND q) {
      ++asked[kind];
      answer = button;
      waiting = q;
    };
  };
  On(kEncodingCheckDialogId, ask(0, kEncodingCheckYes));
  On(kDuplicateCardDialogId, ask(1, kDuplicateCardAllow));
  On(kAmbiguousCardDialogId, ask(2, kAmbiguousCardSelect));

  std::atomic<bool> stop{false};
  std::atomic<bool> stopped{false};
  std::thread composing([&] {
    int composed = 0;
    int overQuestion = 0;  // composes begun with the waiting question up
    while (!stop) {
      HWND q = waiting.load();
      SendMessageW(composer, kComposeMessage, composed++ % 16 == 0, 0);
      if (!q || ++overQuestion < 2) continue;
      overQuestion = 0;
      waiting = nullptr;
      Click(q, answer);
    }
    stopped = true;
  });
  const int32_t before = CardCount();
  {
    FreezeWatch watch("the import's questions while the screen is composed", 240);
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(RunImport(), kTransferDoneResult) << "round " << round;
  }
  // Its last send is handled here.
  stop = true;
  while (!stopped) PumpPendingMessages();
  composing.join();
  DestroyWindow(composer);
  UnregisterClassW(u"ComposerForTest", nullptr);

  EXPECT_EQ(asked[0], kRounds) << "one Encoding Check a round";
  EXPECT_EQ(asked[1], kRounds * (kSameLines + 1) - 1) << "every 人 after the first, and 好 (a card already) each round";
  EXPECT_EQ(asked[2], kRounds) << "好 each round";
  EXPECT_EQ(CardCount() - before, kRounds * (kSameLines + 1)) << "every line allowed";
  EXPECT_GE(ComposedDuringQuestion.load(), 2 * (asked[0] + asked[1] + asked[2]));
  EXPECT_TRUE(std::filesystem::exists(ComposedPng));
  ExpectWorkerGoneAndStoreFree();
}

// Another program reads the store while an import commits (a backup, a
// look with another tool): the commits wait for its read to end, and the
// import completes.
TEST_F(ImportDialogTest, AnImportWhileAnotherProgramReadsTheStoreCompletes) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "r" + std::to_string(i) + "\tp\tread " + std::to_string(i) + "\n";
  WriteDocument("read.txt", text);
  ImportSettingsRecord xml = XmlImport("read.xml");
  xml.definitionSource = kDefnFileOnly;
  WriteDocument("read.xml", XmlCards(300));
  struct Case {
    const char* name;
    ImportSettingsRecord settings;
  } cases[] = {{"text", TextImport("read.txt")}, {"XML", xml}};
  AcceptEncoding();
  for (const Case& c : cases) {
    StoreImport(c.settings);
    Reader reader(StorePath());
    reader.Hold();
    // Ends its read once the import's commit waits for it.
    OnLockWait release(store()->database, [&reader] { reader.Release(); });
    const int32_t before = CardCount();
    EXPECT_EQ(RunImportAnsweringFailures(), kTransferDoneResult) << c.name;
    EXPECT_EQ(release.waitsBegun(), 1) << c.name << ": the commit waited";
    EXPECT_EQ(CardCount(), before + 300) << c.name;
    EXPECT_TRUE(AutoMessageBoxLog().empty()) << c.name;
  }
  ExpectWorkerGoneAndStoreFree();
}

// A store another program keeps busy past the wait (short here): the
// import says so, with the line it stopped at, and the lines before it are
// in the store.
TEST_F(ImportDialogTest, AStoreHeldPastTheWaitSaysSoAndTheLineReached) {
  std::string text;
  for (int i = 1; i <= 260; ++i)
    text += i == 250 ? std::string("\xE5\xA5\xBD\n") : "h" + std::to_string(i) + "\tp\td\n";
  AskingImport(text);  // line 250 (好 alone) is asked about
  // The file is one read: its chunks are lines 1 to 200 and 201 to the end.
  ASSERT_LT(text.size(), kImportReadSize);
  AutoExpectMessageBox(ImportFailureText(kImportStoreBusy, kImportFormatText, 201), u"Import Failed", IDOK);
  Reader reader(StorePath());
  sqlite3_busy_timeout(store()->database->conn, 50);
  // The question comes with the import's thread waiting and its chunk
  // open: the read begins there, and the chunk's commit meets it.
  On(kAmbiguousCardDialogId, [&reader](HWND q) {
    reader.Hold();
    Click(q, kAmbiguousCardSkip);
  });
  const int32_t before = CardCount();
  EXPECT_EQ(RunImportAnsweringFailures(), 1) << "the dialog stays for another start";
  reader.Release();
  sqlite3_busy_timeout(store()->database->conn, kSqlBusyTimeoutMs);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(CardCount() - before, 200) << "the lines before the one named are in the store";
  ExpectWorkerGoneAndStoreFree();
}

// Another program takes the flashcard file for writing while the Encoding
// Check is up. Let go while the import waits for it once Yes is tapped, it
// is waited for and every line imported, without a word; kept past the
// wait (short here), the import says the file is in use and that nothing
// was imported.
TEST_F(ImportDialogTest, AWriteLockTakenDuringTheEncodingCheckIsWaitedForOrNamed) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "e" + std::to_string(i) + "\tp\tlocked " + std::to_string(i) + "\n";
  WriteDocument("locked.txt", text);
  struct Case {
    int waitMs;
    bool done;  // the lock is let go once waited for
  } cases[] = {
      {kSqlBusyTimeoutMs, true},
      {100, false},
  };
  const Case* now = nullptr;
  std::unique_ptr<OtherProgramLock> other;
  On(kEncodingCheckDialogId, [&](HWND question) {
    other = std::make_unique<OtherProgramLock>(StorePath(), "BEGIN IMMEDIATE", now->done ? store()->database : nullptr);
    EXPECT_TRUE(other->held());
    Click(question, kEncodingCheckYes);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.done ? "let go once waited for" : "kept");
    now = &c;
    StoreImport(TextImport("locked.txt"));
    SqlSetBusyWait(store()->database, c.waitMs);
    if (!c.done)
      AutoExpectMessageBox(ImportFailureText(kImportStoreBusy, kImportFormatText, 1), u"Import Failed", IDOK);
    const size_t boxes = AutoMessageBoxLog().size();
    const int32_t before = CardCount();
    EXPECT_EQ(RunImportAnsweringFailures(), c.done ? kTransferDoneResult : 1);
    ASSERT_NE(other, nullptr) << "the question was asked";
    if (c.done) {
      EXPECT_EQ(other->waitsBegun(), 1) << "the import waited";
    }
    other.reset();
    SqlSetBusyWait(store()->database, kSqlBusyTimeoutMs);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size() - boxes, c.done ? 0u : 1u);
    EXPECT_EQ(CardCount() - before, c.done ? 300 : 0);
  }
  ExpectWorkerGoneAndStoreFree();
}

TEST_F(ImportDialogTest, AnUnsafeImportStoppedBetweenBlocksLeavesTheStoreAsItWas) {
  // Three cards, then blocks without a card, then three more. The progress
  // line shows "3" while the blocks without a card are read: "Stop" is
  // pressed then, while the import thread waits for the line to take it.
  WriteDocument("unsafe.xml", XmlCards(6, "<!--" + std::string(2000000, 'z') + "-->"));
  ImportSettingsRecord s = XmlImport("unsafe.xml");
  s.unsafeMode = 1;
  s.definitionSource = kDefnFileOnly;
  StoreImport(s);
  AutoExpectMessageBox(kCancelImport, u"Cancel Import", IDYES);
  std::atomic<bool> stopped{false};
  OnProgressText = [this, &stopped](const std::u16string& text) {
    if (text != u"3" || stopped) return;
    stopped = true;
    Press(dialog_, kImportStart);
  };
  {
    Later ok([this, &stopped] { return stopped && BackToStart(); }, [this] { Click(dialog_, IDOK); });
    EXPECT_EQ(Run([](HWND d) {
                WatchProgressOf(d);
                Press(d, kImportStart);
              }),
              1);
  }
  OnProgressText = nullptr;
  EXPECT_TRUE(stopped.load());
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(JournalMode(), "delete");
  ExpectWorkerGoneAndStoreFree();
}

}  // namespace
