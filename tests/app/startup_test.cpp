// Start-up and shutdown in this process: the screen's resolution factor,
// the saved records at first and later runs, the start without any
// dictionary, what the engine is given, the flashcard databases' notice,
// and a restart that restores what shutdown saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_registry.h"
#include "app/app_startup.h"
#include "app/damaged_files.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/lookup_session.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/store.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/errors.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "tests/support/damaged_page.h"
#include "toolkit/app_context.h"

namespace {

constexpr char16_t kNoDictionariesText[] =
    u"Sorry, no dictionary data files were found. Please check that you've installed them correctly.";
constexpr char16_t kMultipleText[] =
    u"Multiple flashcard database files were found on your system. Sorvi has automatically opened the oldest one, "
    u"but we recommend that you double-check your system and remove any additional databases (backup copies, "
    u"e.g.) in order to avoid opening one of them accidentally.";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSorviResources();
    AutoResetDialogScripts();
  }
  void TearDown() override {
    if (AppContextPointer) ShutdownApplication();
    SetScreenProfile(480, 640, 192);
    AutoResetDialogScripts();
  }
  void InstallDictionaryAndFonts() {
    tree_.Write("Program Files/Sorvi/words.pdb", appfix::SmallDictionary());
    const std::string fonts = SORVI_FIXTURE_FONTS;
    tree_.Copy(fonts + "/DejaVuSans-subset.ttf", "Program Files/Sorvi/tahoma.ttf");
    tree_.Copy(fonts + "/DejaVuSans-Bold-subset.ttf", "Program Files/Sorvi/tahomabd.ttf");
    tree_.Copy(fonts + "/wqy-zenhei-subset.ttf", "Program Files/Sorvi/ZYSong.ttf");
  }
  static bool Exists(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  static DWORD Version(const WCHAR* name) {
    HKEY key = nullptr;
    DWORD v = 0, size = sizeof v;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return v;
  }
  static void Delete(const RegistryRecordName& record) { SaveRegistryRecord(record, nullptr); }
  static int BoxesCaptioned(const std::u16string& caption) {
    int n = 0;
    for (const auto& box : AutoMessageBoxLog()) n += box.caption == caption;
    return n;
  }

  appfix::DeviceTree tree_;
};

TEST_F(StartupTest, ResolutionFactorAndIconSizeFollowTheScreen) {
  InstallDictionaryAndFonts();
  struct Case {
    int dpi;
    uint16_t factor;
    uint32_t icon;
  };
  for (const Case c : {Case{96, 3, 16}, Case{128, 4, 22}, Case{192, 6, 32}}) {
    SCOPED_TRACE(c.dpi);
    SetScreenProfile(480, 640, c.dpi);
    ASSERT_EQ(StartApplication(), 0);
    ASSERT_NE(AppContextPointer, nullptr);
    EXPECT_EQ(AppContextPointer->dpiFactor, c.factor);
    EXPECT_EQ(AppContextPointer->iconSize, c.icon);
    EXPECT_EQ(AppContextPointer->engine->scaleNumerator, c.factor);
    EXPECT_EQ(AppContextPointer->engine->scaleDenominator, 3u);
    ShutdownApplication();
    EXPECT_EQ(AppContextPointer, nullptr);
  }
}

TEST_F(StartupTest, OsFlagsFollowTheVersion) {
  InstallDictionaryAndFonts();
  struct Case {
    DWORD major, minor, build;
    uint8_t atLeast5, atLeast5_2_20480;
  };
  const Case cases[] = {
      {4, 21, 99999, 0, 0}, {5, 0, 30000, 1, 0}, {5, 2, 20479, 1, 0}, {5, 2, 20480, 1, 1}, {6, 3, 30000, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor << "." << c.build);
    SetOsVersion(c.major, c.minor, c.build);
    ASSERT_EQ(StartApplication(), 0);
    EXPECT_EQ(AppContextPointer->osAtLeast5, c.atLeast5);
    EXPECT_EQ(AppContextPointer->osAtLeast5_2_20480, c.atLeast5_2_20480);
    ShutdownApplication();
  }
  SetOsVersion(5, 2, 21000);
}

TEST_F(StartupTest, NoDictionaryEndsWithTheMessageAndLeavesNothing) {
  tree_.Copy(std::string(SORVI_FIXTURE_FONTS) + "/DejaVuSans-subset.ttf", "tahoma.ttf");
  tree_.Copy(SORVI_TEST_SCRIPTED_RECOGNIZER, "Program Files/Sorvi/Quillet.dll");
  AutoExpectMessageBox(kNoDictionariesText, u"No Dictionaries Found", IDOK);
  EXPECT_NE(StartApplication(), 0);
  EXPECT_EQ(AppContextPointer, nullptr);
  const auto log = AutoMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].type, 0x50010u);
  EXPECT_TRUE(AutoScriptFailures().empty());
  for (const WCHAR* name : {u"Engine", u"EngineVersion", u"Dicts", u"DictsVersion"}) EXPECT_FALSE(Exists(name));
  EXPECT_EQ(AppFoundFiles.dataFileCount, 0u);
  EXPECT_EQ(AppFoundFiles.fontCount, 0u);
}

TEST_F(StartupTest, FirstRunSavesTheEngineRecordAtOnce) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_TRUE(Exists(u"Engine"));
  EXPECT_EQ(Version(u"EngineVersion"), 12u);
  ShutdownApplication();

  // With either saved record present the run is not a first run: nothing
  // is written during start-up.
  for (const RegistryRecordName* kept : {&kEngineRecord, &kDictsRecord}) {
    SCOPED_TRACE(kept == &kEngineRecord ? "Engine kept" : "Dicts kept");
    ASSERT_EQ(StartApplication(), 0);
    ShutdownApplication();
    ASSERT_TRUE(Exists(u"Dicts"));
    Delete(kept == &kEngineRecord ? kDictsRecord : kEngineRecord);
    ASSERT_EQ(StartApplication(), 0);
    EXPECT_FALSE(Exists(kept == &kEngineRecord ? u"Dicts" : u"Engine"));
    ShutdownApplication();
  }
}

TEST_F(StartupTest, TheEngineGetsTheFoundFilesAndTheDefaultPaths) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  AppContext* app = AppContextPointer;
  ASSERT_NE(app, nullptr);
  DictEngine* engine = app->engine;
  EXPECT_EQ(engine->fontSlotCount, 1u);
  EXPECT_STREQ(engine->userFolder, "\\My Documents\\");
  EXPECT_STREQ(engine->userExtension, ".kvb");
  // The flashcard store was made at the default path.
  EXPECT_NE(app->flashcardStore, nullptr);
  EXPECT_TRUE(std::filesystem::exists(tree_.root().path() / "My Documents" / "Sorvi Flashcards.kvb"));
  EXPECT_NE(app->lookupSession, nullptr);
  for (MemHandle* clip : app->clipBuffers) {
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(GetMemHandleSize(clip), 64u);
  }
  // The path lists were handed over and freed.
  EXPECT_EQ(AppFoundFiles.userDbCount, 0u);
  EXPECT_EQ(AppFoundFiles.fontCount, 0u);
  EXPECT_EQ(AppFoundFiles.dataFileCount, 1u);
  ShutdownApplication();
  EXPECT_EQ(AppFoundFiles.dataFileCount, 0u);

  // The next start finds that database on its walk and opens it.
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_EQ(AppContextPointer->engine->userDbCount, 1u);
  EXPECT_EQ(BoxesCaptioned(u"Multiple Flashcard Datatabase"), 0);
}

TEST_F(StartupTest, TwoFlashcardDatabasesGiveTheNoticeAndStartGoesOn) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  ShutdownApplication();
  // A backup copy in the device root.
  tree_.Copy((tree_.root().path() / "My Documents" / "Sorvi Flashcards.kvb").string(), "Copy.kvb");
  AutoExpectMessageBox(kMultipleText, u"Multiple Flashcard Datatabase", IDOK);
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_NE(AppContextPointer->flashcardStore, nullptr);
  EXPECT_EQ(BoxesCaptioned(u"Multiple Flashcard Datatabase"), 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
  const auto log = AutoMessageBoxLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().type, 0x50010u);
}

// A flashcard file SQLite reports damaged is said at the start that opens
// it, once, before anything is written; a sound one says nothing, and a
// database file that cannot be read at all is named as such.
TEST_F(StartupTest, ADamagedFileIsSaidOnceAtTheStartThatOpensIt) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_EQ(BoxesCaptioned(u"Damaged Flashcard File") + BoxesCaptioned(u"Damaged File"), 0);
  ShutdownApplication();
  const std::filesystem::path file = tree_.root().path() / "My Documents" / "Sorvi Flashcards.kvb";
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &c), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(c,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO "
                         "sorvi_flash_cards (id, lang, hw, defn, wordlength) SELECT i, 4096, 'w' || i, "
                         "printf('%.200c', 'd'), 1 FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(c,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                               "WHERE name = 'sorvi_flash_cards'",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  const int64_t page = sqlite3_column_int64(stmt, 0), pageSize = sqlite3_column_int64(stmt, 1);
  sqlite3_finalize(stmt);
  sqlite3_close(c);
  auto zero = [&](const std::filesystem::path& at, int64_t number) {
    std::fstream f(at, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>((number - 1) * pageSize));
    const std::string zeros(static_cast<size_t>(pageSize), '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(pageSize));
  };
  zero(file, page);
  const DamagedFile opened{u"\\My Documents\\Sorvi Flashcards.kvb", DamagedFileKind::kFlashcards};
  const std::u16string text = DamagedFilesText({&opened, 1});
  AutoExpectMessageBox(text, u"Damaged Flashcard File", IDOK);
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_NE(AppContextPointer->flashcardStore, nullptr);
  EXPECT_EQ(BoxesCaptioned(u"Damaged Flashcard File"), 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
  ShutdownApplication();

  // The same file with its first page zeroed is no database at all: it is
  // named, and a new flashcard file cannot take its place.
  zero(file, 1);
  AutoResetDialogScripts();
  const DamagedFile unopened{u"\\My Documents\\Sorvi Flashcards.kvb", DamagedFileKind::kNotOpened};
  AutoExpectMessageBox(DamagedFilesText({&unopened, 1}), u"Damaged File", IDOK);
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_EQ(AppContextPointer->flashcardStore, nullptr);
  EXPECT_EQ(BoxesCaptioned(u"Damaged File"), 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A flashcard file that cannot be read at all (its first 100 bytes, SQLite's
// header, zeroed by a stray write) is named at every start, and no new
// flashcard file is made beside it, wherever it lies: at the default path,
// or at another one where it was found and used while it was whole.
TEST_F(StartupTest, AFlashcardFileThatCannotBeReadIsNeverReplaced) {
  InstallDictionaryAndFonts();
  const std::filesystem::path documents = tree_.root().path() / "My Documents";
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(documents))
      if (file.path().extension() == ".kvb") names.push_back(file.path().filename().string());
    return names;
  };
  for (const std::string name : {"Sorvi Flashcards.kvb", "Cards.kvb"}) {
    SCOPED_TRACE(name);
    AutoResetDialogScripts();
    ASSERT_EQ(StartApplication(), 0);
    ShutdownApplication();
    if (name != "Sorvi Flashcards.kvb") std::filesystem::rename(documents / "Sorvi Flashcards.kvb", documents / name);
    const std::string device = "\\My Documents\\" + name;
    ASSERT_EQ(StartApplication(), 0);
    ASSERT_NE(AppContextPointer->flashcardStore, nullptr);
    EXPECT_EQ(std::string(AppContextPointer->flashcardStore->database->path), device) << "found and used";
    ShutdownApplication();
    {
      std::fstream f(documents / name, std::ios::binary | std::ios::in | std::ios::out);
      const std::string zeros(100, '\0');
      f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    const DamagedFile unopened{Utf8ToUtf16(device), DamagedFileKind::kNotOpened};
    for (int start = 0; start < 2; ++start) {
      AutoResetDialogScripts();
      AutoExpectMessageBox(DamagedFilesText({&unopened, 1}), u"Damaged File", IDOK);
      ASSERT_EQ(StartApplication(), 0);
      EXPECT_EQ(AppContextPointer->flashcardStore, nullptr);
      EXPECT_TRUE(AutoScriptFailures().empty());
      EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "named once";
      ShutdownApplication();
      EXPECT_EQ(files(), std::vector<std::string>{name}) << "no new flashcard file";
    }
    std::filesystem::remove(documents / name);
  }
}

// Every damaged file the start meets is named, in one box, none hiding
// another: two user dictionaries left unopened, or the flashcard file (its
// cards page zeroed: opened, and said to be damaged) beside a user
// dictionary left unopened. The next start says them again.
TEST_F(StartupTest, EveryDamagedFileIsNamedInOneBox) {
  InstallDictionaryAndFonts();
  const std::filesystem::path documents = tree_.root().path() / "My Documents";
  struct Case {
    const char* what;
    bool store;
    std::vector<std::u16string> dictionaries;
  } cases[] = {
      {"two user dictionaries", false, {u"One", u"Two"}},
      {"the flashcard file beside a user dictionary", true, {u"One"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutoResetDialogScripts();
    ASSERT_EQ(StartApplication(), 0);
    DictEngine* engine = AppContextPointer->engine;
    std::vector<DamagedFile> files;
    if (c.store) files.push_back({u"\\My Documents\\Sorvi Flashcards.kvb", DamagedFileKind::kFlashcards});
    for (const std::u16string& name : c.dictionaries) {
      const uint16_t slot = GetDictCount(engine);
      ASSERT_EQ(CreateUserDictFileNamed(engine, kLanguageChinese, 65535, name.c_str()), 0);
      ASSERT_GE(AddUserDictEntry(engine, slot, u"好", u"好", u"hao3", u"good"), 0);
      files.push_back({u"\\My Documents\\" + name + u".kvb", DamagedFileKind::kNotOpened});
    }
    ShutdownApplication();
    if (c.store) {
      ASSERT_TRUE(ZeroTablePage((documents / "Sorvi Flashcards.kvb").string(), "sorvi_flash_cards"));
    }
    for (const std::u16string& name : c.dictionaries)
      ASSERT_TRUE(ZeroTablePage((documents / (Utf16ToUtf8(name) + ".kvb")).string(), "sorvi_dict_entries"));
    for (int start = 0; start < 2; ++start) {
      AutoResetDialogScripts();
      AutoExpectMessageBox(DamagedFilesText(files), u"Damaged Files", IDOK);
      ASSERT_EQ(StartApplication(), 0);
      EXPECT_TRUE(AutoScriptFailures().empty());
      EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "one box";
      EXPECT_EQ(GetDictCount(AppContextPointer->engine), 1u) << "the dictionaries left unopened";
      EXPECT_EQ(AppContextPointer->flashcardStore != nullptr, true);
      ShutdownApplication();
    }
    for (const auto& file : std::filesystem::directory_iterator(documents))
      if (file.path().extension() == ".kvb") std::filesystem::remove(file.path());
  }
}

TEST(StartupTexts, ADamagedFileSaysWhatItIsAndWhatTheLearnerCanDo) {
  struct Case {
    DamagedFileKind kind;
    std::u16string text;
  } cases[] = {
      {DamagedFileKind::kFlashcards,
       u"Sorry, your flashcard file \\My Documents\\Cards.kvb is damaged: some of its cards, categories or settings "
       u"cannot be read, and changes made now may be lost. Please close Sorvi and replace the file with a backup copy, "
       u"or move it elsewhere to start a new flashcard file."},
      {DamagedFileKind::kNotOpened,
       u"Sorry, the file \\My Documents\\Cards.kvb is damaged and cannot be read, so Sorvi has not opened it. Please "
       u"close Sorvi and replace the file with a backup copy, or move it elsewhere."},
  };
  for (const Case& c : cases) {
    const DamagedFile file{u"\\My Documents\\Cards.kvb", c.kind};
    EXPECT_EQ(DamagedFilesText({&file, 1}), c.text);
  }
}

// Several damaged files: each kind's files in one sentence, the kinds one
// after another, what the user can do said once; the title says there are
// several.
TEST(StartupTexts, SeveralDamagedFilesAreNamedTogether) {
  using K = DamagedFileKind;
  struct Case {
    std::vector<DamagedFile> files;
    std::u16string text;
    std::u16string title;
  } cases[] = {
      {{{u"A.kvb", K::kNotOpened}, {u"B.kvb", K::kNotOpened}, {u"C.kvb", K::kNotOpened}},
       u"Sorry, the files A.kvb, B.kvb and C.kvb are damaged and cannot be read, so Sorvi has not opened them. Please "
       u"close Sorvi and replace each file with a backup copy, or move it elsewhere.",
       u"Damaged Files"},
      {{{u"A.kvb", K::kNotOpened}, {u"Cards.kvb", K::kFlashcards}},
       u"Sorry, your flashcard file Cards.kvb is damaged: some of its cards, categories or settings cannot be read, "
       u"and changes made now may be lost.\n\nThe file A.kvb is damaged and cannot be read, so Sorvi has not opened "
       u"it.\n\nPlease close Sorvi and replace each file with a backup copy, or move it elsewhere.",
       u"Damaged Files"},
      {{{u"Words.kvb", K::kUserDictionary}, {u"More.kvb", K::kUserDictionary}},
       u"Sorry, the user dictionaries Words.kvb and More.kvb are damaged: some of their entries or settings cannot be "
       u"read, so Sorvi makes no changes to them. Please close Sorvi and replace each file with a backup copy, or move "
       u"it elsewhere.",
       u"Damaged Files"},
      {{{u"Words.kvb", K::kUserDictionary}},
       u"Sorry, the user dictionary Words.kvb is damaged: some of its entries or settings cannot be read, so Sorvi "
       u"makes no changes to it. Please close Sorvi and replace the file with a backup copy, or move it elsewhere.",
       u"Damaged File"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DamagedFilesText(c.files), c.text);
    EXPECT_EQ(std::u16string(DamagedFilesTitle(c.files)), c.title);
  }
}

TEST_F(StartupTest, ShutdownSavesTheRecordsAndARestartRestoresThem) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  LookupSearchFor(AppContextPointer->lookupSession, u"zhongguo", 1);
  ShutdownApplication();
  EXPECT_TRUE(Exists(u"Engine"));
  EXPECT_TRUE(Exists(u"Dicts"));
  EXPECT_EQ(Version(u"EngineVersion"), 12u);
  EXPECT_EQ(Version(u"DictsVersion"), 13u);
  ASSERT_TRUE(Exists(u"RecentQueries"));
  EXPECT_EQ(Version(u"RecentQueriesVersion"), 11u);

  ASSERT_EQ(StartApplication(), 0);
  LookupSession* session = AppContextPointer->lookupSession;
  ASSERT_GE(LookupGetRecentQueryCount(session), 1u);
  WCHAR text[64] = {};
  LookupGetRecentQueryText(session, 0, text, 64);
  EXPECT_EQ(std::u16string(text), u"zhongguo");
  ShutdownApplication();

  // Cleared state: no history at the next start, preferences kept.
  EXPECT_EQ(ClearSavedState(), ERROR_SUCCESS);
  ASSERT_EQ(StartApplication(), 0);
  EXPECT_EQ(LookupGetRecentQueryCount(AppContextPointer->lookupSession), 0u);
  EXPECT_TRUE(Exists(u"Engine"));
}

// FIFOs named like the files the start-up walk opens are refused at once:
// none of them holds the start (and with it the start lock) for ever. Should
// one wait all the same, a watchdog comes as the peer after ten seconds and
// the start counts as one that hung.
TEST_F(StartupTest, FifosNamedLikeDataFilesDoNotHoldTheStart) {
  InstallDictionaryAndFonts();
  const std::string documents = (tree_.root().path() / "My Documents").string();
  std::filesystem::create_directories(documents);
  const std::vector<std::string> fifos = {documents + "/evil.pdb", documents + "/evil.kvb",
                                          documents + "/SorviExtra.ttf"};
  for (const std::string& f : fifos) ASSERT_EQ(mkfifo(f.c_str(), 0600), 0) << f;
  std::atomic<bool> started{false}, released{false};
  std::thread watchdog([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (!started) {
      released = true;
      for (const std::string& f : fifos) {
        const int peer = open(f.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (peer >= 0) close(peer);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int result = StartApplication();
  started = true;
  watchdog.join();
  EXPECT_FALSE(released) << "the start waited on a FIFO";
  ASSERT_EQ(result, 0);
  // Only the real dictionary was taken, and the one user database is the
  // flashcard store made at its default path.
  EXPECT_EQ(AppFoundFiles.dataFileCount, 1u);
  ASSERT_EQ(AppContextPointer->engine->userDbCount, 1u);
  EXPECT_STREQ(AppContextPointer->engine->userDbs[0]->path, "\\My Documents\\Sorvi Flashcards.kvb");
}

TEST_F(StartupTest, ARescanHandsNewDictionariesToTheRunningEngine) {
  InstallDictionaryAndFonts();
  ASSERT_EQ(StartApplication(), 0);
  DictEngine* engine = AppContextPointer->engine;
  const uint16_t before = GetDictCount(engine);
  RescanDictionaryFiles();
  EXPECT_EQ(GetDictCount(engine), before);
  tree_.Write("Program Files/Sorvi/more.pdb", appfix::SmallDictionary(2, u"More"));
  RescanDictionaryFiles();
  EXPECT_EQ(GetDictCount(engine), before + 1);
  EXPECT_EQ(AppFoundFiles.dataFileCount, 2u);
}

TEST_F(StartupTest, AKeyThatCannotBeOpenedSavesNothing) {
  InstallDictionaryAndFonts();
  SetRegistryOpenFailure(kAppRegistryKey, ERROR_ACCESS_DENIED);
  ASSERT_EQ(StartApplication(), 0);
  ShutdownApplication();
  SetRegistryOpenFailure(nullptr, 0);
  EXPECT_FALSE(Exists(u"Engine"));
  EXPECT_FALSE(Exists(u"Dicts"));
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

}  // namespace
