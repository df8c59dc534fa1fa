// The program's close while one of a test session's boxes is up: `sorvi kl`
// or a signal (nobody there to answer), and the desktop's close button (a
// person, asked "Save Session?" once). The box ends unanswered (its answer
// never runs), the session is saved or not by its save setting, the program
// ends, nothing of the session's end stays set, and a new start can close
// a new session.
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/app_instance.h"
#include "app/app_startup.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "flashui/flash_hub.h"
#include "platform/automation.h"
#include "platform/close_request.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

constexpr char16_t kSaveQuestion[] = u"Would you like to save this flashcard session to resume later?";

class CloseUnderABoxTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The boxes are this test's to answer, not the fixture's stand-in.
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
  }
  void TearDown() override {
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
    FlashWindowTest::TearDown();
  }


  // Self-scored: reveal, then right (8) or wrong (9).
  void Answer(bool right) {
    TapButton(1152);
    TapButton(right ? 1150 : 1151);
  }
  // The slot of the action row that runs `action`.
  int Slot(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // A self-scored session over `categories`, the save question asked.
  void Asking(std::vector<int32_t> categories) {
    Profile(kTestSelfScored, categories);
    Set(kProSavesessionprompttype, 0);
  }
};

struct BoxCase {
  const char* name;
  int templateId;                // -1 a message box, -3 a property sheet
  bool sessionRuns;              // a session is there to save when the close comes
  bool savedBefore;              // a saved session was there before
  std::function<void()> setUp;  // the session, before the box
  std::function<void()> raise;  // what puts the box up
};

struct CloseCase {
  const char* name;
  WPARAM how;
  int answer;  // to "Save Session?" when a person closed the program
};

TEST_F(CloseUnderABoxTest, EveryBoxEndsUnansweredAndTheSessionIsKeptBySetting) {
  int32_t deleted = -1;
  const std::vector<BoxCase> boxes = {
      {"Save Session? (the close action)", -1, true, false,
       [&] {
         Asking({cat_.a});
         ASSERT_NE(Open(), nullptr);
         Answer(true);
       },
       [&] { TapButton(Slot(kCmdEnd)); }},
      {"Delete Card?", -1, true, false,
       [&] {
         Asking({cat_.a});
         Set(kProButtondelete, 1);
         SetPref(kPrefAskBeforeCardDelete, 1);
         ASSERT_NE(Open(), nullptr);
         deleted = session()->currentCard;
       },
       [&] { TapButton(Slot(kCmdDeleteCard)); }},
      {"the re-test", -1, true, false,
       [&] {
         Asking({cat_.c});  // 中, 中国人
         Set(kProCardrepeatincorrect, 1);
         ASSERT_NE(Open(), nullptr);
         Answer(false);
       },
       [&] { Answer(false); }},
      {"no more due cards", -1, true, false,
       [&] {
         Reviewed(cards_.zhong, 100, 10);        // due
         Reviewed(cards_.zhongguoren, 9000, 0);  // not due
         ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
         Asking({cat_.c});
         Set(kProCardselection, kSelectRepetitionSpaced);
         ASSERT_NE(Open(), nullptr);
       },
       [&] { Answer(true); }},
      {"Results Not Saved", -1, true, false,
       [&] {
         Asking({cat_.a});
         ASSERT_NE(Open(), nullptr);
         ASSERT_EQ(sqlite3_exec(store()->database->conn, "PRAGMA query_only = ON", nullptr, nullptr, nullptr),
                   SQLITE_OK);
       },
       [&] { Answer(true); }},
      {"Card Info", -3, true, false,
       [&] {
         Asking({cat_.a});
         ASSERT_NE(Open(), nullptr);
       },
       [&] { TapButton(Slot(kCmdCardInfo)); }},
      {"Session Statistics", -1, false, false,
       [&] {
         Asking({cat_.c});
         Set(kProShowstats, 1);
         ASSERT_NE(Open(), nullptr);
         Answer(true);
       },
       [&] { Answer(true); }},
      {"Saved Session (the resume question)", -1, false, true,
       [&] {
         Asking({cat_.a});
         Set(kProSavesessionprompttype, 1);
         ASSERT_NE(Open(), nullptr);
         Answer(true);
         TapButton(Slot(kCmdEnd));
         ASSERT_NE(HasSavedFlashSession(), 0);
         // A session resumed by mistake would be asked about.
         Set(kProSavesessionprompttype, 0);
         SetPref(kPrefNoResumeOffer, 0);
       },
       [&] { OpenFlashcards(); }},
  };
  const CloseCase closes[] = {
      {"sorvi kl", kCloseUnattended, 0},
      {"the close button, Yes", 0, IDYES},
      {"the close button, No", 0, IDNO},
  };
  for (const BoxCase& box : boxes) {
    for (const CloseCase& close : closes) {
      const std::string what = std::string(box.name) + " × " + close.name;
      SCOPED_TRACE(what);
      DeleteSavedFlashSession();
      SetPref(kPrefAskBeforeCardDelete, 0);
      AutoResetDialogScripts();
      ASSERT_NO_FATAL_FAILURE(box.setUp());
      // The first dialog up is the box: the close comes while it is, and
      // nobody answers it. A "Save Session?" after it is the program's
      // question; anything else should not open.
      int shown = 0, asked = 0;
      std::vector<std::u16string> others;
      auto onShown = [&](HWND dialog) {
        if (++shown == 1) {
          PostMessageW(main_, WM_CLOSE, close.how, 0);
          return;
        }
        const std::u16string caption = AutoGetWindowText(dialog);
        int answer = close.answer;
        if (caption == u"Save Session?") {
          ++asked;
        } else {
          others.push_back(caption);
          answer = GetDlgItem(dialog, IDCANCEL) ? IDCANCEL : GetDlgItem(dialog, IDNO) ? IDNO : IDOK;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      };
      const int boxHook = AutoHookDialog(-1, onShown);
      const int sheetHook = AutoHookDialog(-3, onShown);
      box.raise();
      Pump();
      AutoUnhookDialog(boxHook);
      AutoUnhookDialog(sheetHook);
      if (store()) sqlite3_exec(store()->database->conn, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);

      EXPECT_GE(shown, 1) << "the box came up";
      EXPECT_FALSE(IsWindow(main_)) << "the program ended";
      EXPECT_EQ(AppTestWindow, nullptr);
      EXPECT_EQ(CurrentFlashSession, nullptr);
      EXPECT_EQ(asked, close.how != kCloseUnattended && box.sessionRuns ? 1 : 0) << "asked once, only a person";
      EXPECT_TRUE(others.empty()) << "nothing else opened after the close";
      const bool saved = box.savedBefore || (box.sessionRuns && close.answer != IDNO);
      EXPECT_EQ(HasSavedFlashSession() != 0, saved);
      const TestSessionEnd& end = CurrentTestSessionEnd();
      EXPECT_EQ(end.askedBy, kTestEndNobody);
      EXPECT_EQ(end.asking + end.ending + end.saveFailureTold, 0) << "nothing stays set";
      EXPECT_EQ(end.commandDepth, 0);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
      if (deleted >= 0) {
        EXPECT_TRUE(CardExists(deleted)) << "the box's Yes never ran";
      }
      deleted = -1;

      // A following start is clean: a new session closes with nobody there
      // and is kept.
      DeleteSavedFlashSession();
      Asking({cat_.a});
      ASSERT_NE(Open(), nullptr);
      Answer(true);
      SendMessageW(main_, WM_CLOSE, kCloseUnattended, 0);
      Pump();
      EXPECT_FALSE(IsWindow(main_)) << "the next session's close ends the program";
      EXPECT_NE(HasSavedFlashSession(), 0);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
    }
  }
}

}  // namespace
