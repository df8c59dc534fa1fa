// "Batch Commands" over the fixture's store: every command with its
// question by scope and what it does to the cards, No ending each, the two
// questions of "Delete All", amounts Score refuses, the unit combo, Set
// priority without a scorefile, the "Rebuild" row, the status line, a
// command or Done while a command runs, Done's search again, and the
// command's own copy of the cards outliving the dialog, the search and the
// program's end. A command over thousands of cards waits for the UI thread
// while the test's code runs (the engine lock, the status line it sends),
// so it is still running at each step that needs it.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_startup.h"
#include "engine/sql_db.h"
#include "flash/card_entries.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_file.h"
#include "flash/store.h"
#include "flashui/batch_commands.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_hub.h"
#include "flashui/manage_cards.h"
#include "flashui/new_session_sheet.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/propsheet.h"
#include "platform/window.h"
#include "platform/threads.h"
#include "resources/card_dialogs.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/transfer_fixture.h"

namespace {

using transferfix::TransferTest;

constexpr char16_t kBusy[] = u"Cannot execute a command until the previous command finishes.";

// The status line's texts as the worker sets them, on the UI thread.
std::vector<std::u16string> StatusTexts;
WNDPROC StatusProc = nullptr;
LRESULT WatchStatus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && lParam) StatusTexts.emplace_back(reinterpret_cast<const char16_t*>(lParam));
  return CallWindowProcW(StatusProc, window, message, wParam, lParam);
}

class BatchCommandsTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    StatusTexts.clear();
  }
  void TearDown() override {
    FreeChunkedArray(list_);
    list_ = nullptr;
    TransferTest::TearDown();
  }
  // The dialog over `cards` (a list made here; null: a failed search).
  INT_PTR Run(std::vector<int32_t> cards, std::function<void(HWND)> script, bool withList = true) {
    FreeChunkedArray(list_);
    list_ = nullptr;
    if (withList) {
      list_ = CreateChunkedArray(1, 128, 8, 0);
      for (int32_t card : cards) AppendChunkedArray(list_, static_cast<uint32_t>(card), 0);
    }
    const int hook = AutoHookDialog(kBatchCommandsDialogId, script);
    const INT_PTR result = ShowBatchCommands(nullptr, list_);
    AutoUnhookDialog(hook);
    return result;
  }
  // The command answered Yes, run to its end.
  static void RunToEnd(HWND dialog, int button) {
    Press(dialog, button);
    JoinTransferWorker(&TransferState.batchWorker);
    EXPECT_EQ(Text(dialog, kBatchStatus), u"Done") << button;
  }
  bool InCategory(int32_t card, int32_t category) { return IsCardInCategory(store(), card, category) == 1; }
  int64_t Assigned(int32_t category) {
    return CountRows("SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(category));
  }
  ChunkedArray* list_ = nullptr;
};

// Each command with the search-result scope over two cards: its question,
// caption and what it did to them; the same command answered No changes
// nothing and starts no thread.
TEST_F(BatchCommandsTest, EachCommandAsksThenRunsOverTheSearchResult) {
  struct Case {
    const char* name;
    int button;
    std::function<void(HWND)> setUp;
    std::function<void()> before;
    std::function<bool()> done;  // true once the command's effect shows
  } cases[] = {
      {"add", kBatchAdd, [this](HWND b) { Choose(b, kBatchCategory, cat_.d); }, [] {},
       [this] { return InCategory(cards_.ni, cat_.d) && !InCategory(cards_.zhong, cat_.d); }},
      {"remove", kBatchRemove, [this](HWND b) { Choose(b, kBatchCategory, cat_.a); }, [] {},
       [this] { return !InCategory(cards_.ni, cat_.a) && InCategory(cards_.nihao, cat_.d); }},
      {"score", kBatchScore,
       [](HWND b) {
         Choose(b, kBatchScoreOperation, 1);
         Choose(b, kBatchUnit, 1);
         SetDlgItemTextW(b, kBatchAmount, u"50");
       },
       [] {}, [this] { return ScoreRow(cards_.hao).score == 450; }},
      {"reset difficulty", kBatchResetDifficulty, [](HWND) {},
       [this] {
         CardScoreRecord r = ScoreRow(cards_.hao);
         r.difficulty = 40;
         ASSERT_EQ(WriteCardScore(store(), scorefile(), cards_.hao, &r), 0);
       },
       [this] { return ScoreRow(cards_.hao).difficulty == 100; }},
      {"remove all cats", kBatchRemoveAllCategories, [](HWND) {}, [] {},
       [this] { return !InCategory(cards_.nihao, cat_.a) && !InCategory(cards_.nihao, cat_.d); }},
      {"reset all stats", kBatchResetStatistics, [](HWND) {}, [] {},
       [this] {
         CardScoreRecord r{};
         return ReadCardScore(store(), scorefile(), cards_.hao, &r, 1) == 1;
       }},
      {"custom to user dict", kBatchCustomToUser, [](HWND) {}, [] {},
       [this] { return IsCardLinkedToUserDict(store(), cards_.shui) == 1; }},
      {"set priority", kBatchSetPriority, [](HWND b) { Choose(b, kBatchPriority, 2); }, [] {},
       [this] { return ScoreRow(cards_.hao).priority != 0; }},
  };
  for (const Case& c : cases) {
    const BatchCommand* command = FindBatchCommand(c.button);
    ASSERT_NE(command, nullptr);
    c.before();
    for (const int answer : {IDNO, IDYES}) {
      Run({cards_.hao, cards_.ni, cards_.nihao, cards_.shui}, [&](HWND b) {
        c.setUp(b);
        EXPECT_EQ(GetBatchScope(b), kBatchScopeResults);
        AutoExpectMessageBox(command->resultText, command->caption, answer);
        if (answer == IDNO) {
          Press(b, c.button);
          EXPECT_EQ(TransferState.batchWorker.thread, nullptr) << c.name << ": No starts nothing";
          EXPECT_FALSE(c.done()) << c.name;
        } else {
          RunToEnd(b, c.button);
          EXPECT_TRUE(c.done()) << c.name;
        }
        Click(b, IDOK);
      });
    }
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.name;
    AutoResetDialogScripts();
  }
}

TEST_F(BatchCommandsTest, TheAllScopeAsksAboutAllAndTakesEveryCard) {
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  Run({}, [&](HWND b) {
    Choose(b, kBatchScope, kBatchScopeAll);
    Choose(b, kBatchCategory, cat_.d);
    AutoExpectMessageBox(add->allText, add->caption, IDYES);
    RunToEnd(b, kBatchAdd);
    Click(b, IDOK);
  });
  EXPECT_EQ(Assigned(cat_.d), CardCount());
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(BatchCommandsTest, DeleteAllNeedsTwoYes) {
  const BatchCommand* del = FindBatchCommand(kBatchDeleteAll);
  const int32_t before = CardCount();
  Run({cards_.ni, cards_.apple}, [&](HWND b) {
    AutoExpectMessageBox(del->resultText, u"Delete All", IDYES);
    AutoExpectMessageBox(DeleteAllSecondQuestion(false), u"Delete All", IDNO);
    Press(b, kBatchDeleteAll);
    EXPECT_EQ(TransferState.batchWorker.thread, nullptr);
    Click(b, IDOK);
  });
  EXPECT_EQ(CardCount(), before) << "No at the second question deletes nothing";
  Run({cards_.ni, cards_.apple}, [&](HWND b) {
    AutoExpectMessageBox(del->resultText, u"Delete All", IDYES);
    AutoExpectMessageBox(DeleteAllSecondQuestion(false), u"Delete All", IDYES);
    RunToEnd(b, kBatchDeleteAll);
    Click(b, IDOK);
  });
  EXPECT_EQ(CardCount(), before - 2);
  EXPECT_FALSE(CardExists(cards_.ni));
  EXPECT_TRUE(CardExists(cards_.hao));
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(BatchCommandsTest, DeleteAllOfTheSearchResultWithoutOneDeletesNothing) {
  const int32_t before = CardCount();
  Run(
      {},
      [](HWND b) {
        EXPECT_EQ(GetBatchScope(b), kBatchScopeResults);
        Press(b, kBatchDeleteAll);  // no question: there is nothing to ask about
        EXPECT_EQ(TransferState.batchWorker.thread, nullptr);
        Click(b, IDOK);
      },
      false);
  EXPECT_EQ(CardCount(), before);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(BatchCommandsTest, ScoreRefusesAmountsOutOfRangeAfterTheQuestion) {
  const BatchCommand* score = FindBatchCommand(kBatchScore);
  for (const char16_t* amount : {u"0", u"", u"204800", u"999999"}) {
    Run({cards_.hao}, [&](HWND b) {
      SetDlgItemTextW(b, kBatchAmount, amount);
      AutoExpectMessageBox(score->resultText, score->caption, IDYES);
      Press(b, kBatchScore);
      EXPECT_EQ(TransferState.batchWorker.thread, nullptr);
      Click(b, IDOK);
    });
    EXPECT_EQ(ScoreRow(cards_.hao).score, 300);
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(BatchCommandsTest, TheStartingStateAndTheUnitCombo) {
  Run({cards_.hao}, [](HWND b) {
    EXPECT_EQ(Text(b, kBatchAmount), u"100");
    EXPECT_EQ(ComboValue(b, kBatchScope), kBatchScopeResults);
    EXPECT_EQ(ComboValue(b, kBatchScoreOperation), 0);
    EXPECT_EQ(ComboValue(b, kBatchPriority), 0) << "3 (normal)";
    EXPECT_EQ(ComboValue(b, kBatchCategory), -1) << "no category chosen";
    EXPECT_EQ(ComboValue(b, kBatchDictionary), -1) << "no dictionary chosen";
    EXPECT_TRUE(Shown(b, kBatchPointsLabel));
    EXPECT_FALSE(Shown(b, kBatchUnit));
    for (int32_t choice : {1, 2}) {
      Choose(b, kBatchScoreOperation, choice);
      EXPECT_TRUE(Shown(b, kBatchUnit)) << choice;
      EXPECT_FALSE(Shown(b, kBatchPointsLabel)) << choice;
    }
    for (int32_t choice : {0, 3, 4}) {
      Choose(b, kBatchScoreOperation, choice);
      EXPECT_FALSE(Shown(b, kBatchUnit)) << choice;
      EXPECT_TRUE(Shown(b, kBatchPointsLabel)) << choice;
    }
    Press(b, kBatchAdd);  // no category chosen: nothing asked
    Press(b, kBatchRemap);
    Click(b, IDOK);
  });
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(BatchCommandsTest, SetPriorityWithoutAScorefileStartsNothing) {
  Set(kProScorefile, -1);
  ASSERT_EQ(scorefile(), -1);
  const BatchCommand* priority = FindBatchCommand(kBatchSetPriority);
  Run({cards_.hao}, [&](HWND b) {
    AutoExpectMessageBox(priority->resultText, priority->caption, IDYES);
    Press(b, kBatchSetPriority);
    EXPECT_EQ(TransferState.batchWorker.thread, nullptr);
    Click(b, IDOK);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(BatchCommandsTest, TheRebuildRowRebuildsCardsFromTheirEntries) {
  {
    EngineLockGuard lock;
    ASSERT_EQ(sqlite3_exec(store()->database->conn,
                           ("UPDATE sorvi_flash_cards SET hw = 'XX' WHERE id = " + std::to_string(cards_.ni)).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const BatchCommand& rebuild = RebuildCommand();
  Run({cards_.ni}, [&](HWND b) {
    Choose(b, kBatchDictionary, static_cast<int32_t>(kNoDictionaryItem));
    AutoExpectMessageBox(rebuild.resultText, u"Rebuild Cards", IDYES);
    RunToEnd(b, kBatchRemap);
    Click(b, IDOK);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  const std::vector<std::u16string> words = Headwords();
  EXPECT_EQ(std::count(words.begin(), words.end(), u"XX"), 0) << "the card took its entry's headword again";
}

// A store that refuses writes (a full disk, a read-only file): no command
// ends with "Done"; each says how many cards it could not change (a card
// that needed no change apart), or, as one statement over every card, that
// nothing was saved; and the store is as it was.
TEST_F(BatchCommandsTest, AStoreThatRefusesWritesIsSaidAndNotDone) {
  const std::string rows =
      "SELECT (SELECT count(*) FROM sorvi_flash_cards) * 1000000 + (SELECT count(*) FROM "
      "sorvi_flash_categoryassigns) * 1000 + (SELECT sum(score) % 1000 FROM sorvi_flash_scores_" +
      std::to_string(scorefile()) + ")";
  const int64_t before = CountRows(rows);
  struct Case {
    const char* name;
    int button;
    int32_t scope;
    std::function<void(HWND)> setUp;
    std::u16string said;
  } cases[] = {
      {"remove all cats", kBatchRemoveAllCategories, kBatchScopeResults, [](HWND) {},
       u"Sorry, 4 cards could not be changed."},
      // 你好 and 水 are filed in D already: they needed no change.
      {"add", kBatchAdd, kBatchScopeResults, [this](HWND b) { Choose(b, kBatchCategory, cat_.d); },
       u"Sorry, 2 cards could not be changed."},
      {"score", kBatchScore, kBatchScopeResults, [](HWND) {}, u"Sorry, 4 cards could not be changed."},
      {"delete all", kBatchDeleteAll, kBatchScopeResults, [](HWND) {}, u"Sorry, 4 cards could not be changed."},
      {"reset all stats, all cards", kBatchResetStatistics, kBatchScopeAll, [](HWND) {},
       u"Sorry, nothing could be saved; the cards are as they were."},
  };
  for (const Case& c : cases) {
    const BatchCommand* command = FindBatchCommand(c.button);
    ASSERT_NE(command, nullptr);
    flashfix::RefusedWrites refused(store());
    Run({cards_.hao, cards_.ni, cards_.nihao, cards_.shui}, [&](HWND b) {
      Choose(b, kBatchScope, c.scope);
      c.setUp(b);
      const bool all = c.scope == kBatchScopeAll;
      AutoExpectMessageBox(all ? command->allText : command->resultText, command->caption, IDYES);
      if (c.button == kBatchDeleteAll) AutoExpectMessageBox(DeleteAllSecondQuestion(all), command->caption, IDYES);
      AutoExpectMessageBox(c.said, command->caption, IDOK);
      Press(b, c.button);
      JoinTransferWorker(&TransferState.batchWorker);
      EXPECT_EQ(Text(b, kBatchStatus), u"") << c.name << ": not \"Done\"";
      Click(b, IDOK);
    });
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.name;
    AutoResetDialogScripts();
  }
  EXPECT_EQ(CountRows(rows), before);
}

// Another program holding the file: let go while the command waits for
// it, it is waited for and the command ends "Done"; past the wait (short
// here) the command says the file is in use by another program, with the
// cards not changed.
TEST_F(BatchCommandsTest, AnotherProgramsLockIsWaitedForOrNamed) {
  const BatchCommand* command = FindBatchCommand(kBatchResetDifficulty);
  ASSERT_NE(command, nullptr);
  struct Case {
    int waitMs;
    const char16_t* said;  // null: let go once waited for, "Done"
  } cases[] = {
      {kSqlBusyTimeoutMs, nullptr},
      {100, u"Sorry, the flashcard file is in use by another program. 4 cards could not be changed."},
  };
  const std::string path = StoreHostPath();
  ASSERT_FALSE(path.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said ? "kept" : "let go once waited for");
    AutoResetDialogScripts();
    SqlSetBusyWait(store()->database, c.waitMs);
    Run({cards_.hao, cards_.ni, cards_.nihao, cards_.shui}, [&](HWND b) {
      AutoExpectMessageBox(command->resultText, command->caption, IDYES);
      if (c.said) AutoExpectMessageBox(c.said, command->caption, IDOK);
      OtherProgramLock other(path, "BEGIN IMMEDIATE", c.said ? nullptr : store()->database);
      ASSERT_TRUE(other.held());
      Press(b, kBatchResetDifficulty);
      JoinTransferWorker(&TransferState.batchWorker);
      if (!c.said) {
        EXPECT_EQ(other.waitsBegun(), 1) << "the command waited";
      }
      EXPECT_EQ(Text(b, kBatchStatus), c.said ? u"" : u"Done");
      Click(b, IDOK);
    });
    SqlSetBusyWait(store()->database, kSqlBusyTimeoutMs);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.said ? 2u : 1u);
  }
}

// While a command over thousands of cards runs: another command asks and
// is refused, Done is refused, the status line counts up from "Wait" and
// ends with "Done".
TEST_F(BatchCommandsTest, WhileACommandRuns) {
  MakeManyCards(5000);
  const BatchCommand* priority = FindBatchCommand(kBatchSetPriority);
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  Run({}, [&](HWND b) {
    HWND status = GetDlgItem(b, kBatchStatus);
    StatusProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(status, GWLP_WNDPROC));
    SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchStatus));
    Choose(b, kBatchScope, kBatchScopeAll);
    AutoExpectMessageBox(priority->allText, priority->caption, IDYES);
    Press(b, kBatchSetPriority);
    ASSERT_TRUE(BatchCommandRunning());
    Choose(b, kBatchCategory, cat_.d);
    AutoExpectMessageBox(add->allText, add->caption, IDYES);
    AutoExpectMessageBox(kBusy, u"SorviFlash", IDOK);
    Press(b, kBatchAdd);
    AutoExpectMessageBox(u"Cannot exit until the current command finishes processing.", u"SorviFlash", IDOK);
    Press(b, IDOK);
    EXPECT_TRUE(IsWindow(b)) << "Done waits for the command";
    JoinTransferWorker(&TransferState.batchWorker);
    Click(b, IDOK);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  ASSERT_GE(StatusTexts.size(), 3u);
  EXPECT_EQ(StatusTexts.front(), u"Wait") << "priorities count from 0";
  EXPECT_EQ(StatusTexts[1], u"1");
  EXPECT_EQ(StatusTexts.back(), u"Done");
  EXPECT_EQ(Assigned(cat_.d), 3) << "the refused command added nothing";
}

// Done after Add does not search again; after Delete All it does.
TEST_F(BatchCommandsTest, DoneSearchesAgainOnlyAfterACommandThatChangesCards) {
  struct Case {
    int button;
    bool searched;
  } cases[] = {{kBatchAdd, false}, {kBatchDeleteAll, true}};
  for (const Case& c : cases) {
    const BatchCommand* command = FindBatchCommand(c.button);
    bool searched = false;
    const int manage = AutoHookDialog(kManageCardsDialogId, [&](HWND m) {
      const int batch = AutoHookDialog(kBatchCommandsDialogId, [&](HWND b) {
        Choose(b, kBatchCategory, cat_.d);
        AutoExpectMessageBox(command->resultText, command->caption, IDYES);
        if (c.button == kBatchDeleteAll) AutoExpectMessageBox(DeleteAllSecondQuestion(false), u"Delete All", IDYES);
        RunToEnd(b, c.button);
        Click(b, IDOK);
      });
      const ChunkedArray* before = ManageCards.results;
      Press(m, kManageBatch);
      AutoUnhookDialog(batch);
      searched = ManageCards.results != before;
      if (c.searched) {
        EXPECT_EQ(Text(m, kManageCount), u"0");
      }
      Click(m, IDOK);
    });
    OpenManageFlashcards(main_);
    AutoUnhookDialog(manage);
    EXPECT_EQ(searched, c.searched) << c.button;
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
}

// The dialog closed while the command runs, then a new search that frees
// the list it was started on: the command goes on over its own copy.
TEST_F(BatchCommandsTest, ClosedWhileACommandRunsThenANewSearch) {
  MakeManyCards(5000);
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  const int manage = AutoHookDialog(kManageCardsDialogId, [&](HWND m) {
    const int batch = AutoHookDialog(kBatchCommandsDialogId, [&](HWND b) {
      Choose(b, kBatchCategory, cat_.d);
      AutoExpectMessageBox(add->resultText, add->caption, IDYES);
      Press(b, kBatchAdd);
      EXPECT_TRUE(BatchCommandRunning());
      SendMessageW(b, WM_CLOSE, 0, 0);
    });
    Press(m, kManageBatch);
    AutoUnhookDialog(batch);
    EXPECT_EQ(BatchDialogWindow.load(), nullptr);
    Press(m, kManageSearch);
    Click(m, IDOK);
  });
  EXPECT_EQ(OpenManageFlashcards(main_), 1);
  AutoUnhookDialog(manage);
  JoinTransferWorker(&TransferState.batchWorker);
  EXPECT_EQ(Assigned(cat_.d), CardCount()) << "every card of the first result";
}

TEST_F(BatchCommandsTest, StartSessionWhileACommandRunsStartsNothing) {
  MakeManyCards(5000);
  Profile(kTestReviewOnly, {cat_.a});
  // Written, as the sheets leave them: a change still in memory would be
  // refused (and the message shown) again when the sheet closes.
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  Run({}, [&](HWND b) {
    Choose(b, kBatchScope, kBatchScopeAll);
    Choose(b, kBatchCategory, cat_.d);
    AutoExpectMessageBox(add->allText, add->caption, IDYES);
    Press(b, kBatchAdd);
    AutoExpectMessageBox(kBusy, u"SorviFlash", IDOK);
    const int sheet = AutoHookDialog(-3, [](HWND s) {
      AutoSetPropertySheetPage(s, 0);
      Press(AutoGetPropertySheetPage(s, 0), 3104);
      if (IsWindow(s)) PostMessageW(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    OpenNewSessionSheet(b, 0);
    AutoUnhookDialog(sheet);
    EXPECT_EQ(AppTestWindow, nullptr) << "no session built";
    JoinTransferWorker(&TransferState.batchWorker);
    Click(b, IDOK);
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Yes to the saved-session prompt while a command runs: nothing starts and
// the session stays saved. The command is one that runs until the test
// lets it end (the batch worker's thread, waiting), so that it surely
// still runs when the prompt is answered, however fast a real one would be.
TEST_F(BatchCommandsTest, AResumeWhileACommandRunsStartsNothing) {
  Profile(kTestSelfScored, {cat_.d});
  WordLength(2, 2);
  Set(kProSavesessionprompttype, 2);
  FlashSession* session = Build();
  ASSERT_NE(session, nullptr);
  ProcessSessionCommand(session, kCmdStart, -1);
  ASSERT_EQ(SaveFlashSession(session), 0);
  FreeFlashSession(session);
  HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(letGo, nullptr);
  TransferState.batchWorker.thread = CreateThread(
      nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
      letGo, 0, &TransferState.batchWorker.threadId);
  ASSERT_NE(TransferState.batchWorker.thread, nullptr);
  ASSERT_TRUE(BatchCommandRunning());
  AutoExpectMessageBox(u"Would you like to resume (Yes) or delete (No) the previously-saved flashcard session?",
                       u"Saved Session", IDYES);
  AutoExpectMessageBox(kBusy, u"SorviFlash", IDOK);
  OpenFlashcards();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_TRUE(HasSavedFlashSession()) << "still saved";
  SetEvent(letGo);
  JoinTransferWorker(&TransferState.batchWorker);
  CloseHandle(letGo);
  EXPECT_TRUE(AutoScriptFailures().empty());
  DeleteSavedFlashSession();
}

// The main window closed while a command runs: the program ends once the
// command has ended, with every card done.
TEST_F(BatchCommandsTest, ClosingTheProgramWaitsForTheCommand) {
  MakeManyCards(5000);
  const int32_t cards = CardCount();
  const int32_t category = cat_.d;
  const BatchCommand* add = FindBatchCommand(kBatchAdd);
  Run({}, [&](HWND b) {
    Choose(b, kBatchScope, kBatchScopeAll);
    Choose(b, kBatchCategory, category);
    AutoExpectMessageBox(add->allText, add->caption, IDYES);
    Press(b, kBatchAdd);
    EXPECT_TRUE(BatchCommandRunning());
    SendMessageW(b, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(BatchCommandRunning() || TransferState.batchWorker.thread != nullptr);
  DestroyWindow(main_);
  ShutdownApplication();
  EXPECT_EQ(TransferState.batchWorker.thread, nullptr) << "waited for";
  sqlite3* db = nullptr;
  const std::string path = (tree_.root().path() / "My Documents" / "Sorvi Flashcards.kvb").string();
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  const std::string sql = "SELECT count(*) FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(category);
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), cards) << "the command ran to its end";
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace
