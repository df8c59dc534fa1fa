// Reads another program refuses, by the learner's road: the hub up, another
// program holding the flashcard file exclusively past the wait, a tap on a
// screen's button, its OK or Start. Each screen says so once, under its own
// caption, and neither shows nor writes back what it could not read: the
// profile's settings rows stay as they were, whatever the screen's OK did
// once the file was free again. A damaged file is said as damaged.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_startup.h"
#include "flashui/card_screens_state.h"
#include "platform/device_paths.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "resources/card_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/support/damaged_page.h"

namespace {

using flashfix::FlashWindowTest;
using flashfix::HeldByAnotherProgram;
using flashfix::Press;

constexpr int kSheet = -3;  // any property sheet
constexpr char16_t kHeld[] = u"Sorry, the flashcard file is in use by another program. ";

std::u16string Text(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  std::u16string text(static_cast<size_t>(SendMessageW(item, WM_GETTEXTLENGTH, 0, 0)) + 1, u'\0');
  SendMessageW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return std::u16string(text.c_str());
}

class RefusedReadsTest : public FlashWindowTest {
 protected:
  // Every row of the profiles' settings, read through a connection of the
  // test's own.
  std::vector<std::string> SettingsRows() {
    std::vector<std::string> rows;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(StoreHostPath().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(conn, "SELECT * FROM sorvi_flash_profilesettings ORDER BY rowid", -1, &stmt, nullptr),
              SQLITE_OK);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = sqlite3_column_text(stmt, i);
        row += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(conn);
    return rows;
  }
  // In the hub, the learner taps `button` while another program holds the
  // file. Once the screen it opens (template `templateId`) is up and has
  // said what it had to say as it opened, `held` runs on it; then the file
  // is let go, `free` runs, and OK closes the screen. The number of
  // screens that opened.
  int TapWhileHeld(int button, int templateId, std::function<void(HWND)> held = nullptr,
                   std::function<void(HWND)> free = nullptr) {
    std::unique_ptr<HeldByAnotherProgram> other;
    int opened = 0;
    const int hook = AutoHookDialog(templateId, [&](HWND screen) {
      ++opened;
      PumpPendingMessages();
      if (held) held(screen);
      other.reset();
      if (free) free(screen);
      if (!IsWindow(screen)) return;
      if (templateId == kSheet) PostMessageW(screen, PSM_PRESSBUTTON, PSBTN_OK, 0);
      else
        PostMessageW(screen, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    InTheHub({[&] {
      other = std::make_unique<HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE");
      Press(FlashHubWindow, button);
      other.reset();
    }});
    AutoUnhookDialog(hook);
    return opened;
  }
  // The boxes said since `from` of the log, as caption and text.
  static std::vector<std::u16string> BoxesSince(size_t from) {
    std::vector<std::u16string> said;
    const std::vector<AutoMessageBoxRecord> log = AutoMessageBoxLog();
    for (size_t i = from; i < log.size(); ++i) said.push_back(log[i].caption + u": " + log[i].text);
    return said;
  }
};

// Each screen with the profile's settings not read yet (a profile just
// chosen in the hub), and, for the screens that can open on what is in
// memory, read before.
TEST_F(RefusedReadsTest, EveryScreenSaysTheFileInUseAndShowsNothingItCouldNotRead) {
  Set(kProUnlearnedratio, 1);
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  struct Case {
    const char* what;
    int button, templateId;
    bool settingsRead;
    const char16_t* caption;
    const char16_t* text;
    bool opens;
    std::function<void(HWND)> held = nullptr, free = nullptr;
    bool categoriesRead = true;  // else the screen is the first to read them
  };
  const auto emptyList = [](HWND screen) {
    EXPECT_EQ(Text(screen, kManageCount), u"") << "no count of cards not read";
    EXPECT_EQ(Text(screen, kManageSearch), u"*Search") << "the search waits to be run again";
    EXPECT_EQ(ManageCards.results, nullptr);
  };
  const auto searchAgain = [](HWND screen) {
    Press(screen, kManageSearch);
    EXPECT_EQ(Text(screen, kManageCount), u"10");
  };
  const auto noReport = [](HWND screen) { EXPECT_EQ(Text(screen, kStatisticsReport), u""); };
  const auto reportAgain = [](HWND screen) {
    flashfix::Choose(screen, kStatisticsCategory, kCategoryRoot);
    EXPECT_EQ(Text(screen, kStatisticsReport).substr(0, 15), u"Total Cards: 10");
  };
  const Case cases[] = {
      {"Advanced Settings", 3004, kSheet, false, u"Advanced Settings",
       u"The settings could not be read; they are left as they were.", false},
      {"New Flashcard Session", 3002, kSheet, false, u"New Flashcard Session",
       u"The settings could not be read; they are left as they were.", false},
      {"Manage Flashcards", 3006, kManageCardsDialogId, false, u"Manage Flashcards",
       u"The flashcards could not be read.", false},
      {"Manage Flashcards, settings read", 3006, kManageCardsDialogId, true, u"Manage Flashcards",
       u"The flashcards could not be read.", true, emptyList, searchAgain},
      {"Manage Flashcards, settings read, categories not", 3006, kManageCardsDialogId, true, u"Manage Flashcards",
       u"The flashcards could not be read.", false, nullptr, nullptr, false},
      {"Statistics", 3011, kCardStatisticsDialogId, false, u"Statistics", u"The statistics could not be read.", false},
      {"Statistics, settings read", 3011, kCardStatisticsDialogId, true, u"Statistics",
       u"The statistics could not be read.", true, noReport, reportAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnloadProfileSettingsCache(store());
    if (c.settingsRead) {
      ASSERT_EQ(LoadCurrentProfileSettings(store()), 0);
    }
    if (c.categoriesRead) {
      ASSERT_EQ(LoadCategories(store()), 0);
    } else {
      UnloadCategories(store());
    }
    const std::vector<std::string> rows = SettingsRows();
    const size_t boxes = AutoMessageBoxLog().size();
    AutoExpectMessageBox(kHeld + std::u16string(c.text), c.caption, IDOK);
    EXPECT_EQ(TapWhileHeld(c.button, c.templateId, c.held, c.free), c.opens ? 1 : 0);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(BoxesSince(boxes), std::vector<std::u16string>{c.caption + std::u16string(u": ") + kHeld + c.text})
        << "said once";
    EXPECT_EQ(SettingsRows(), rows) << "nothing written back";
  }
  UnloadProfileSettingsCache(store());
  ProfileSettingValue ratio{};
  ASSERT_EQ(GetProfileSetting(store(), kProUnlearnedratio, &ratio), 0);
  EXPECT_EQ(ratio.value, 1) << "the learner's setting kept";
}

// Start Session on a sheet opened while the settings were in memory: the
// file held says so, not "Configuration Error"; once it is free Start
// starts the session.
TEST_F(RefusedReadsTest, StartWhileTheFileIsHeldSaysSoNotAConfigurationError) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  const std::vector<std::string> rows = SettingsRows();
  AutoExpectMessageBox(std::u16string(kHeld) + u"The session could not be started.", u"New Flashcard Session", IDOK);
  HWND window = nullptr;
  std::vector<std::string> afterHeld;
  const auto start = [](HWND sheet) { Press(AutoGetPropertySheetPage(sheet, 0), 3104); };
  EXPECT_EQ(TapWhileHeld(
                3002, kSheet,
                [&](HWND sheet) {
                  start(sheet);
                  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays";
                  EXPECT_EQ(AppTestWindow, nullptr);
                },
                [&](HWND sheet) {
                  afterHeld = SettingsRows();
                  start(sheet);
                  window = AppTestWindow;
                }),
            1);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_NE(window, nullptr) << "the file free, the session started";
  EXPECT_EQ(afterHeld, rows) << "the refused Start wrote nothing";
}

// A settings table damaged behind the program's back: Advanced Settings
// names the damaged file as start-up does, and opens on nothing.
TEST_F(RefusedReadsTest, ADamagedFileIsSaidAsDamaged) {
  UnloadProfileSettingsCache(store());
  ASSERT_TRUE(ZeroTablePage(StoreHostPath(), "sorvi_flash_profilesettings"));
  AutoExpectMessageBox(DamagedFileText(Utf8ToUtf16(store()->database->path), true) +
                           u" The settings could not be read; they are left as they were.",
                       u"Advanced Settings", IDOK);
  int opened = 0;
  const int hook = AutoHookDialog(kSheet, [&](HWND sheet) {
    ++opened;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  InTheHub({[&] { Press(FlashHubWindow, 3004); }});
  AutoUnhookDialog(hook);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
}

}  // namespace
