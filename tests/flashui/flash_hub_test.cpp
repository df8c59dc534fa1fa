// The way into the flashcard system and the hub: the entry's answers to a
// saved session by preference 207, a test window already open, no store;
// the hub's profile choice, its refresh, its ends and the records its end
// saves; a resumed session that ends brings the hub back; a test window
// that cannot be made loses no session.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_registry.h"
#include "app/damaged_files.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/session_file.h"
#include "flashui/flash_hub.h"
#include "flashui/new_session_sheet.h"
#include "platform/errors.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"

namespace {

using flashfix::FlashWindowTest;

const std::u16string kResumeText =
    u"Would you like to resume (Yes) or delete (No) the previously-saved flashcard session?";

// Template 3600 replaced, for as long as it lives, by one holding a control
// of a class nobody registered.
struct BrokenTestWindowTemplate {
  BrokenTestWindowTemplate() : original(FindDialogTemplate(AppInstance, MAKEINTRESOURCEW(kTestWindowTemplate))) {
    RegisterDialogTemplate(&kBad);
  }
  ~BrokenTestWindowTemplate() {
    if (original) RegisterDialogTemplate(original);
  }
  const DialogTemplate* original;
  static constexpr DialogItemTemplate kBadItems[] = {{1, u"NoSuchControlClass", u"", WS_VISIBLE, 0, 0, 0, 10, 10}};
  static constexpr DialogTemplate kBad{kTestWindowTemplate, u"Sorvi Flashcards", WS_POPUP, 0, 0, 0, 160, 112,
                                       kBadItems, 1};
};

class FlashHubTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    hubs_ = 0;
    sheets_ = 0;
    hubHook_ = AutoHookDialog(kFlashHubDialogId, [this](HWND hub) {
      ++hubs_;
      EXPECT_EQ(FlashHubWindow, hub);
      if (onHub_) onHub_(hub);
      PostMessageW(hub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    sheetHook_ = AutoHookDialog(-3, [this](HWND sheet) {
      ++sheets_;
      if (onSheet_) onSheet_(sheet);
      else PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
  }
  void TearDown() override {
    AutoUnhookDialog(hubHook_);
    AutoUnhookDialog(sheetHook_);
    SetPref(kPrefNoResumeOffer, 0);
    DeleteSavedFlashSession();
    FlashWindowTest::TearDown();
  }
  std::filesystem::path SavedPath() const {
    return tree_.root().path() / "Program Files/Sorvi/Sorvi Saved Flash Session";
  }
  // A self-scored session over 你好 alone, started and put aside.
  void SaveOneCardSession(bool statistics = false, int32_t saveKind = 2) {
    Profile(kTestSelfScored, {cat_.d});
    WordLength(2, 2);
    Set(kProShowstats, statistics ? 1 : 0);
    Set(kProSavesessionprompttype, saveKind);
    FlashSession* s = Build();
    ASSERT_NE(s, nullptr);
    ProcessSessionCommand(s, kCmdStart, -1);
    ASSERT_EQ(SaveFlashSession(s), 0);
    FreeFlashSession(s);
    ASSERT_TRUE(HasSavedFlashSession());
  }

  int hubHook_ = 0, sheetHook_ = 0;
  int hubs_ = 0, sheets_ = 0;
  std::function<void(HWND)> onHub_;
  std::function<void(HWND)> onSheet_;
};

TEST_F(FlashHubTest, EntryAnswersASavedSessionBeforeTheHub) {
  struct Case {
    int answer;
    int hubs;
    bool testWindow;
    bool fileStays;
  } const cases[] = {
      {IDCANCEL, 0, false, true},
      {IDNO, 1, false, false},
      {IDYES, 0, true, false},
  };
  for (const Case& c : cases) {
    SaveOneCardSession();
    hubs_ = sheets_ = 0;
    // With No, "New Flashcard Session" goes straight to the sheet.
    onHub_ = [](HWND hub) { SendMessageW(hub, WM_COMMAND, MAKEWPARAM(3002, BN_CLICKED), 0); };
    AutoExpectMessageBox(kResumeText, u"Saved Session", c.answer);
    OpenFlashcards();
    Pump();
    EXPECT_EQ(hubs_, c.hubs) << c.answer;
    EXPECT_EQ(sheets_, c.hubs) << c.answer;
    EXPECT_EQ(AppTestWindow != nullptr, c.testWindow) << c.answer;
    EXPECT_EQ(HasSavedFlashSession() != 0, c.fileStays) << c.answer;
    if (c.testWindow) {
      EXPECT_EQ(GetWindow(AppTestWindow, GW_OWNER), main_);
      EXPECT_EQ(TestWindowOpenedFromMain, 1);
      CloseWindow();
    }
    DeleteSavedFlashSession();
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 3u);
}

TEST_F(FlashHubTest, AFileOfAnotherDatabaseOpensTheHubWithoutAWord) {
  SaveOneCardSession();
  std::vector<char> bytes;
  {
    std::ifstream in(SavedPath(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 12u);
  bytes[8] ^= 1;  // the database's id
  std::ofstream(SavedPath(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
  OpenFlashcards();
  EXPECT_EQ(hubs_, 1);
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_FALSE(HasSavedFlashSession());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
}

TEST_F(FlashHubTest, WithEditsAllowedTheHubAsksOnNewSession) {
  SetPref(kPrefNoResumeOffer, 1);
  // Yes: the test window over the hub, which stays open.
  SaveOneCardSession();
  HWND testOwner = nullptr;
  bool hubStayed = false;
  onHub_ = [&](HWND hub) {
    AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
    SendMessageW(hub, WM_COMMAND, MAKEWPARAM(3002, BN_CLICKED), 0);
    testOwner = AppTestWindow ? GetWindow(AppTestWindow, GW_OWNER) : nullptr;
    hubStayed = IsWindow(hub) && FlashHubWindow == hub;
    CloseWindow();
  };
  OpenFlashcards();
  EXPECT_EQ(hubs_, 1);
  EXPECT_TRUE(hubStayed);
  EXPECT_NE(testOwner, nullptr);
  EXPECT_NE(testOwner, main_) << "owned by the hub";
  EXPECT_EQ(sheets_, 0);
  EXPECT_EQ(TestWindowOpenedFromMain, 0);

  // No deletes and opens the sheet; Cancel does nothing.
  for (int answer : {IDNO, IDCANCEL}) {
    SaveOneCardSession();
    hubs_ = sheets_ = 0;
    onHub_ = [&](HWND hub) {
      AutoExpectMessageBox(kResumeText, u"Saved Session", answer);
      SendMessageW(hub, WM_COMMAND, MAKEWPARAM(3002, BN_CLICKED), 0);
    };
    OpenFlashcards();
    EXPECT_EQ(hubs_, 1);
    EXPECT_EQ(sheets_, answer == IDNO ? 1 : 0);
    EXPECT_EQ(HasSavedFlashSession() != 0, answer == IDCANCEL);
    EXPECT_EQ(AppTestWindow, nullptr);
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Fault: "Resume" answered Yes while another program held the flashcard
// file past the wait deleted the saved session without a word. Now, by
// either road to the saved session, the file is said to be in use, the
// session stays saved as it was, nothing else opens, and Yes once the file
// is free resumes it.
TEST_F(FlashHubTest, AResumeWhileTheFileIsHeldKeepsTheSavedSession) {
  const std::u16string unread =
      u"Sorry, the flashcard file is in use by another program. The saved session could not be resumed now; it is "
      u"kept to resume later.";
  const auto file = [this] {
    std::ifstream in(SavedPath(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* road;
    bool fromHub;  // preference 207: the hub asks on New Flashcard Session
  } const cases[] = {{"Modules > Open Flashcards", false}, {"New Flashcard Session", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    SetPref(kPrefNoResumeOffer, c.fromHub ? 1 : 0);
    SaveOneCardSession();
    const std::vector<char> saved = file();
    const size_t boxes = AutoMessageBoxLog().size();
    hubs_ = sheets_ = 0;
    HWND heldWindow = nullptr, freeWindow = nullptr;
    bool keptUnderHub = false;
    // Tapped once while the file is held, once when it is free.
    const auto resume = [&](HWND owner) {
      {
        flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
        AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
        AutoExpectMessageBox(unread, u"Saved Session", IDOK);
        if (owner) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(3002, BN_CLICKED), 0);
        else
          OpenFlashcards();
        heldWindow = AppTestWindow;
        keptUnderHub = file() == saved;
      }
      AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
      if (owner) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(3002, BN_CLICKED), 0);
      else
        OpenFlashcards();
      freeWindow = AppTestWindow;
      CloseWindow();
    };
    onHub_ = c.fromHub ? std::function<void(HWND)>(resume) : nullptr;
    if (c.fromHub) OpenFlashcards();
    else
      resume(nullptr);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(heldWindow, nullptr) << "nothing resumed under the lock";
    EXPECT_TRUE(keptUnderHub) << "the saved session kept as it was";
    EXPECT_EQ(hubs_, c.fromHub ? 1 : 0) << "nothing else opened";
    EXPECT_EQ(sheets_, 0);
    EXPECT_NE(freeWindow, nullptr) << "the file free, Yes resumes";
    EXPECT_FALSE(HasSavedFlashSession());
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + 3) << "asked, said once, asked";
  }
}

TEST_F(FlashHubTest, AnOpenTestWindowIsOnlyBroughtForward) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  HWND window = AppTestWindow;
  FlashSession* s = CurrentFlashSession;
  ASSERT_EQ(SaveFlashSession(s), 0);
  OpenFlashcards();
  EXPECT_EQ(hubs_, 0);
  EXPECT_EQ(AppTestWindow, window);
  EXPECT_TRUE(HasSavedFlashSession());
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(FlashHubTest, WithoutAStoreNothingOpens) {
  FlashcardStore* kept = AppContextPointer->flashcardStore;
  AppContextPointer->flashcardStore = nullptr;
  AutoExpectMessageBox(
      u"Sorry, the flashcard system failed to initialize correctly - please exit Sorvi, soft reset (reboot) your "
      u"handheld and try again.",
      u"Flashcard Failure", IDOK);
  OpenFlashcards();
  AppContextPointer->flashcardStore = kept;
  EXPECT_EQ(hubs_, 0);
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// The flashcard file at another path than the default one, found and used
// while whole, then damaged past recognition behind the program's back
// (SQLite's header zeroed, as a stray write leaves it). The start names it;
// no flashcard file is made beside it, at this start or the next, where the
// learner's work would go out of sight once the file is restored; and the
// hub names the damaged file rather than a start that failed.
class DamagedStoreElsewhereTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override { FillFlashcardSeams(&AppSeams); }
  void End() {
    DestroyWindow(main_);
    Drain();
  }
  std::vector<std::string> DatabaseFiles() const {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(tree_.root().path() / "My Documents"))
      if (file.path().extension() == ".kvb") names.push_back(file.path().filename().string());
    return names;
  }
};

TEST_F(DamagedStoreElsewhereTest, NoNewFileIsMadeAndTheHubNamesTheDamagedOne) {
  const std::filesystem::path documents = tree_.root().path() / "My Documents";
  ASSERT_EQ(DatabaseFiles(), std::vector<std::string>{"Sorvi Flashcards.kvb"});
  End();
  std::filesystem::rename(documents / "Sorvi Flashcards.kvb", documents / "Cards.kvb");
  StartAgain();
  FlashcardStore* store = AppContextPointer->flashcardStore;
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(std::string(store->database->path), "\\My Documents\\Cards.kvb") << "found and used";
  End();
  {
    std::fstream f(documents / "Cards.kvb", std::ios::binary | std::ios::in | std::ios::out);
    const std::string zeros(100, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  const DamagedFile damaged{u"\\My Documents\\Cards.kvb", DamagedFileKind::kNotOpened};
  const std::u16string named = DamagedFilesText({&damaged, 1});
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the start after the damage" : "the next start");
    AutoResetDialogScripts();
    int hubs = 0;
    AutoHookDialog(kFlashHubDialogId, [&](HWND hub) {
      ++hubs;
      PostMessageW(hub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // A box nobody expected is answered, not left waiting; the log's count
    // below fails the test for it.
    AutoHookDialog(-1, [](HWND box) {
      const int id = GetDlgItem(box, IDCANCEL) ? IDCANCEL : GetDlgItem(box, IDNO) ? IDNO : IDOK;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    });
    AutoExpectMessageBox(named, u"Damaged File", IDOK);
    AutoExpectMessageBox(named + u" The flashcards could not be opened.", u"Damaged File", IDOK);
    StartAgain();
    EXPECT_EQ(AppContextPointer->flashcardStore, nullptr);
    EXPECT_EQ(DatabaseFiles(), std::vector<std::string>{"Cards.kvb"}) << "no new flashcard file";
    AppSeams.openFlashcards(main_);
    EXPECT_EQ(hubs, 0);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 2u) << "the start's box and the hub's";
    End();
  }
}

TEST_F(FlashHubTest, TheActionOfTheMainWindowOpensTheHub) {
  ASSERT_NE(AppSeams.openFlashcards, nullptr);
  AppSeams.openFlashcards(main_);
  EXPECT_EQ(hubs_, 1);
  EXPECT_EQ(FlashHubWindow, nullptr) << "cleared when the hub goes";
}

// The hub's buttons open the screens built so far; the others do nothing
// until theirs exist.
TEST_F(FlashHubTest, TheButtonsOpenTheirScreens) {
  const struct {
    int button;
    int dialog;  // 0: no screen yet
  } cases[] = {{3006, kManageCardsDialogId}, {3011, kCardStatisticsDialogId}, {3008, kProfilesDialogId},
               {3009, kImportDialogId},      {3010, kExportDialogId},         {3005, kOrganizeDialogId},
               {3007, kManageCategoriesDialogId}, {3004, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    int opened = 0;
    const int hook = c.dialog ? AutoHookDialog(c.dialog, [&](HWND d) {
      ++opened;
      PostMessageW(d, WM_CLOSE, 0, 0);
    })
                              : 0;
    onHub_ = [&](HWND hub) {
      SendMessageW(hub, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hub, c.button)));
    };
    EXPECT_EQ(ShowFlashHub(main_), 1);
    if (hook) AutoUnhookDialog(hook);
    EXPECT_EQ(opened, c.dialog ? 1 : 0);
  }
}

TEST_F(FlashHubTest, TheProfileComboChoosesAndReloads) {
  const int32_t first = GetCurrentProfileId(store());
  const int32_t second = CreateProfile(store(), u"Second", -1);
  ASSERT_GT(second, 0);
  struct Item {
    std::u16string name;
    int32_t id;
  };
  std::vector<Item> items;
  int selected = -1;
  int afterRefresh = 0;
  onHub_ = [&](HWND hub) {
    HWND combo = GetDlgItem(hub, 3003);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back({reinterpret_cast<const char16_t*>(text),
                       static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0))});
    }
    selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // A changed setting of the current profile, then the other profile.
    Set(kProCardcount, 75);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].id == second) SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(hub, WM_COMMAND, MAKEWPARAM(3003, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
    ASSERT_GT(CreateProfile(store(), u"Third", -1), 0);
    SendMessageW(hub, FlashListsChangedMessage, 0, 0);
    afterRefresh = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  };
  EXPECT_EQ(ShowFlashHub(main_), 1);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].id, GetProfileIdByIndex(store(), 0));
  EXPECT_EQ(items.back().name, u"Second");
  EXPECT_EQ(items[selected].id, first);
  EXPECT_EQ(afterRefresh, static_cast<int>(items.size()) + 1);
  EXPECT_EQ(GetCurrentProfileId(store()), second);
  // The first profile's change reached the database.
  ASSERT_EQ(SelectFlashProfile(store(), first), 0);
  ProfileSettingValue v{};
  ASSERT_EQ(GetProfileSetting(store(), kProCardcount, &v), 0);
  EXPECT_EQ(v.value, 75);

  AutoUnhookDialog(hubHook_);
  hubHook_ = AutoHookDialog(kFlashHubDialogId, [](HWND hub) { PostMessageW(hub, WM_CLOSE, 0, 0); });
  EXPECT_EQ(ShowFlashHub(main_), 16);
}

// The hub's end writes the main screen's records: they are removed while
// the hub is up (the main window saved them when it lost the activation),
// and are there again once it is gone.
TEST_F(FlashHubTest, ItsEndSavesTheMainScreensRecords) {
  Type(u"nihao");
  Advance(static_cast<DWORD>(Pref(kPrefSearchDelay)) + 1);
  const RegistryRecordName* const records[] = {&kEngineRecord, &kDictsRecord, &kRecentQueriesRecord,
                                               &kRecentEntriesRecord};
  auto present = [&] {
    std::vector<bool> found;
    HKEY key = nullptr;
    EXPECT_EQ(OpenAppRegistryKey(&key), ERROR_SUCCESS);
    for (const RegistryRecordName* r : records) {
      MemHandle* h = LoadRegistryRecord(key, *r);
      found.push_back(h != nullptr);
      FreeMemHandle(h);
    }
    RegCloseKey(key);
    return found;
  };
  std::vector<bool> whileOpen;
  HWND hubWindow = nullptr;
  onHub_ = [&](HWND hub) {
    for (const RegistryRecordName* r : records) SaveRegistryRecord(*r, nullptr);
    whileOpen = present();
    hubWindow = FlashHubWindow;
    EXPECT_EQ(hubWindow, hub);
  };
  EXPECT_EQ(ShowFlashHub(main_), 1);
  EXPECT_EQ(whileOpen, std::vector<bool>(4, false));
  EXPECT_EQ(present(), std::vector<bool>(4, true));
  EXPECT_NE(hubWindow, nullptr);
  EXPECT_EQ(FlashHubWindow, nullptr);
}

// Fault: the hub came back only if the test window's flags outlived it.
TEST_F(FlashHubTest, AResumedSessionAnsweredToTheEndShowsTheHubAgain) {
  SaveOneCardSession(true);
  FlashScreens.showHubOverMainWindow = ShowFlashHubOverMain;
  AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
  onHub_ = nullptr;
  OpenFlashcards();
  ASSERT_NE(AppTestWindow, nullptr);
  EXPECT_EQ(hubs_, 0);
  HWND hubOwner = nullptr;
  onHub_ = [&](HWND hub) { hubOwner = GetWindow(hub, GW_OWNER); };
  TapButton(1152);  // reveal
  TapButton(1150);  // right
  Pump();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(hubs_, 1);
  EXPECT_EQ(hubOwner, main_);
  bool statistics = false;
  for (const AutoMessageBoxRecord& box : AutoMessageBoxLog())
    if (box.caption == u"Session Statistics") {
      statistics = true;
      EXPECT_NE(box.text.find(u"Correct: 1 (100%)"), std::u16string::npos);
    }
  EXPECT_TRUE(statistics);
  // The statistics box was answered by the fixture's hook; its text is the
  // session's own, checked above.
  AutoResetDialogScripts();

  // Saved instead of answered: no hub.
  SaveOneCardSession(false, 1);  // always save
  AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
  hubs_ = 0;
  OpenFlashcards();
  ASSERT_NE(AppTestWindow, nullptr);
  int closeSlot = 0;
  for (int i = 0; i < TestWindow.actionCount; ++i)
    if (TestWindow.actionRow[i] == kCmdEnd) closeSlot = kTestIdFirstActionSlot + i;
  ASSERT_NE(closeSlot, 0);
  TapButton(closeSlot);
  Pump();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_TRUE(HasSavedFlashSession());
  EXPECT_EQ(hubs_, 0);
}

// Fault: a test window that cannot be made took the resumed session with
// it, and a new one stayed in CurrentFlashSession.
TEST_F(FlashHubTest, ATestWindowThatCannotBeMadeLosesNoSession) {
  BrokenTestWindowTemplate broken;
  ASSERT_NE(broken.original, nullptr);
  SaveOneCardSession();
  AutoExpectMessageBox(kResumeText, u"Saved Session", IDYES);
  OpenFlashcards();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_TRUE(HasSavedFlashSession()) << "the session went back into its file";
  EXPECT_EQ(hubs_, 0);
  DeleteSavedFlashSession();

  // Start Session: the built session is freed, nothing is left current.
  Profile(kTestSelfScored, {cat_.a});
  onSheet_ = [](HWND sheet) {
    HWND page = AutoGetPropertySheetPage(sheet, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(3104, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 3104)));
    if (IsWindow(sheet)) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  };
  OpenNewSessionSheet(main_, 0);
  EXPECT_EQ(sheets_, 1);
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
}

}  // namespace
