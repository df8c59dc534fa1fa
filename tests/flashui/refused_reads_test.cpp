// Reads another program refuses, by the learner's road: the hub up, another
// program holding the flashcard file exclusively past the wait, or a page
// of a table zeroed, a tap on a screen's button (and, for the category
// picker, on its opener's), its OK or Start. Each screen reads what it
// shows before it opens, says a read that failed once, under its own
// caption, within one wait for the lock, and neither shows nor writes back
// what it could not read: the store's rows stay as they were, and once the
// file is free the screen shows the store's own.
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash/exchange_export_settings.h"
#include "flashui/advanced_settings_rules.h"
#include "flashui/card_screens_state.h"
#include "flashui/manage_categories.h"
#include "flashui/organize_cards.h"
#include "flashui/setting_binders.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/automation.h"
#include "platform/device_paths.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/store_rows.h"
#include "tests/flashui/tree_probe.h"
#include "tests/support/damaged_page.h"
#include "toolkit/control_list.h"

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

// What the learner's taps find in memory: nothing (a profile just chosen,
// the categories and lists let go), everything (read by a screen before),
// or everything but the categories.
enum class InMemory { kNothing, kAll, kAllButCategories };

// One road of the learner's to a screen: the hub's button; for the category
// picker, the screen that button opens and the taps there.
struct Road {
  const char* what;
  int button;
  int templateId;  // the screen's
  const char16_t* caption;
  const char16_t* text;  // what the box of a refused read says after "Sorry, "
  // The table whose page is zeroed, and whether the screen then opens
  // (what the hub's read does not read, the screen says itself).
  const char* table;
  bool opensDamaged;
  // What the screen shows of the store once it is free.
  std::function<void(HWND screen)> shows;
  // The file held with all in memory: whether the screen opens, whether it
  // says a read of its own that failed, and what it shows then.
  bool opensHeld;
  bool saysHeld;
  std::function<void(HWND screen)> showsHeld = nullptr;
  // Then, the file free again and the screen still up: what it shows after
  // the learner's taps there.
  std::function<void(HWND screen)> showsAfterLock = nullptr;
  // For the picker: its opener (the screen the hub's button opens), the
  // taps there before the last one, and the last one.
  int openerTemplate = 0;
  std::function<void(HWND opener)> ready = nullptr;
  std::function<void(HWND opener)> tap = nullptr;
  // Whether the road is taken with all in memory too (not where what the
  // screen reads itself is another's to say).
  bool fromMemory = true;
};

int32_t SelectedData(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? -1 : static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, at, 0));
}

// Every row a list of `screen` shows, drawn first (a row that cannot be
// read is met as it is drawn), each as the screen answers the list for it.
std::vector<std::u16string> ShownRows(HWND screen, int list) {
  HWND control = GetDlgItem(screen, list);
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
  PumpPendingMessages();
  std::vector<std::u16string> rows;
  const auto count = static_cast<uint32_t>(SendMessageW(control, kListGetInfo, 1, 0));
  for (uint32_t i = 0; i < count; ++i) {
    WCHAR text[kListTextCapacity + 1] = {}, second[kListTextCapacity + 1] = {};
    ListItemTextRequest request{static_cast<uint32_t>(list), i, text, second, kListTextCapacity};
    SendMessageW(screen, kListItemTextMessage, 0, reinterpret_cast<LPARAM>(&request));
    rows.emplace_back(reinterpret_cast<const char16_t*>(text));
  }
  return rows;
}

// A pen tap on the first row of a list, or on the middle of a field: the
// learner's touch of a pane.
void TouchPane(HWND screen, int id, bool firstRow) {
  HWND control = GetDlgItem(screen, id);
  RECT r{};
  GetClientRect(control, &r);
  EXPECT_TRUE(AutoTapWindow(control, r.right / 2, firstRow ? 3 : r.bottom / 2));
  PumpPendingMessages();
}

class RefusedReadsTest : public FlashWindowTest {
 protected:
  std::vector<std::string> StoreRows() { return flashfix::StoreRows(StoreHostPath()); }
  static std::vector<std::string> Changed(const std::vector<std::string>& before,
                                          const std::vector<std::string>& after) {
    return flashfix::ChangedRows(before, after);
  }
  // Only the profiles' settings (a sheet's OK writes them).
  std::vector<std::string> SettingsRows() {
    std::vector<std::string> rows;
    for (const std::string& row : StoreRows())
      if (row.rfind("sorvi_flash_profilesettings:", 0) == 0) rows.push_back(row);
    return rows;
  }
  void Keep(InMemory memory) {
    UnloadProfileSettingsCache(store());
    UnloadCategories(store());
    FreeFlashList(&store()->profiles);
    FreeFlashList(&store()->scorefiles);
    if (memory == InMemory::kNothing) return;
    ASSERT_EQ(LoadCurrentProfileSettings(store()), 0);
    ASSERT_TRUE(LoadFlashList(store(), kFlashListProfiles)->loaded);
    ASSERT_TRUE(LoadFlashList(store(), kFlashListScorefiles)->loaded);
    if (memory == InMemory::kAll) {
      ASSERT_EQ(LoadCategories(store()), 0);
    }
  }
  // The learner's road to `r`'s screen: `atTap` runs just before the last
  // tap (the hub's button, or the opener's), `afterTap` once it has
  // returned; `inScreen` on the screen once it is up and has said what it
  // had to say as it opened, before its OK. The number of times the screen
  // opened.
  int Travel(const Road& r, const std::function<void()>& atTap, const std::function<void()>& afterTap,
             const std::function<void(HWND)>& inScreen) {
    int opened = 0;
    const auto ok = [](HWND window, int templateId) {
      if (!IsWindow(window)) return;
      if (templateId == kSheet) PostMessageW(window, PSM_PRESSBUTTON, PSBTN_OK, 0);
      else
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    const int hook = AutoHookDialog(r.templateId, [&](HWND screen) {
      ++opened;
      PumpPendingMessages();
      if (inScreen) inScreen(screen);
      ok(screen, r.templateId);
    });
    const auto last = [&](HWND window, const std::function<void(HWND)>& tap) {
      if (atTap) atTap();
      tap(window);
      if (afterTap) afterTap();
    };
    if (!r.openerTemplate) {
      InTheHub({[&] { last(FlashHubWindow, [&](HWND hub) { Press(hub, r.button); }); }});
    } else {
      const int opener = AutoHookDialog(r.openerTemplate, [&](HWND window) {
        if (r.ready) r.ready(window);
        last(window, r.tap);
        ok(window, r.openerTemplate);
      });
      InTheHub({[&] { Press(FlashHubWindow, r.button); }});
      AutoUnhookDialog(opener);
    }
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
  std::vector<Road> Roads();
};

constexpr char16_t kSettingsText[] = u"The settings could not be read; they are left as they were.";
constexpr char16_t kCardsText[] = u"The flashcards could not be read.";
constexpr char16_t kCategoriesText[] = u"The categories could not be read.";
constexpr char16_t kStatisticsText[] = u"The statistics could not be read.";

// Every screen the hub opens, and the category picker from each of its
// openers.
std::vector<Road> RefusedReadsTest::Roads() {
  const int32_t a = cat_.a, b = cat_.b, c = cat_.c, d = cat_.d;
  const auto tree = [=](HWND screen, int id, std::vector<int32_t> ids) {
    EXPECT_EQ(treeprobe::Ids(GetDlgItem(screen, id)), ids) << "the store's categories";
  };
  const auto pickerShows = [=](HWND picker) { tree(picker, 3251, {a, b, c, d, kCategoryUncategorized}); };
  const auto organizeCounts = [](HWND screen, const std::u16string& left, const std::u16string& right) {
    EXPECT_EQ(Text(screen, kOrganizeLeftCount), left);
    EXPECT_EQ(Text(screen, kOrganizeRightCount), right);
  };
  return {
      {"Advanced Settings", 3004, kSheet, u"Advanced Settings", kSettingsText, "sorvi_flash_profilesettings", false,
       [](HWND sheet) {
         EXPECT_FALSE(SheetSettingsUnread());
         AutoSetPropertySheetPage(sheet, kAdvancedCardsPage);
         EXPECT_EQ(SelectedData(AutoGetPropertySheetPage(sheet, kAdvancedCardsPage), 3541), 1)
             << "the profile's card selection";
       },
       true, false},
      {"New Flashcard Session", 3002, kSheet, u"New Flashcard Session", kSettingsText, "sorvi_flash_profilesettings",
       false, [](HWND) { EXPECT_FALSE(SheetSettingsUnread()); }, true, false},
      {"Organize Flashcards", 3005, kOrganizeDialogId, u"Organize Flashcards", kCardsText,
       "sorvi_flash_categoryassigns", true,
       [=](HWND screen) {
         EXPECT_EQ(SelectedData(screen, kOrganizeLeftCombo), a) << "the learner's categories, no fallback";
         EXPECT_EQ(SelectedData(screen, kOrganizeRightCombo), d);
         organizeCounts(screen, u"2", u"3");
       },
       true, true,
       [=](HWND screen) {
         EXPECT_EQ(SelectedData(screen, kOrganizeLeftCombo), a);
         organizeCounts(screen, u"", u"");
         EXPECT_EQ(OrganizePanes[kOrganizeLeft].cards, nullptr);
         // Each pane says in place that it was not read.
         for (int list : {kOrganizeLeftList, kOrganizeRightList})
           EXPECT_EQ(ShownRows(screen, list), std::vector<std::u16string>{kPaneUnreadText}) << list;
       },
       [=](HWND screen) {
         // A tap on the pane, or the same category chosen again, reads its
         // cards.
         TouchPane(screen, kOrganizeLeftList, true);
         flashfix::Choose(screen, kOrganizeRightCombo, d);
         organizeCounts(screen, u"2", u"3");
         EXPECT_EQ(ShownRows(screen, kOrganizeLeftList).size(), 2u);
       }},
      {"Manage Flashcards", 3006, kManageCardsDialogId, u"Manage Flashcards", kCardsText, "sorvi_flash_cards", true,
       [](HWND screen) {
         Press(screen, kManageSearch);
         EXPECT_EQ(Text(screen, kManageCount), u"10");
       },
       true, true,
       [](HWND screen) {
         EXPECT_EQ(Text(screen, kManageCount), u"") << "no count of cards not read";
         EXPECT_EQ(Text(screen, kManageSearch), u"*Search") << "the search waits to be run again";
         EXPECT_EQ(ManageCards.results, nullptr);
       }},
      {"Manage Categories", 3007, kManageCategoriesDialogId, u"Manage Categories", kCategoriesText,
       "sorvi_flash_categories", false,
       [=](HWND screen) {
         tree(screen, kCategoriesTree, {a, b, c, d});
       },
       true, false,
       [=](HWND screen) {
         tree(screen, kCategoriesTree, {a, b, c, d});
       }},
      {"Manage Profiles", 3008, kProfilesDialogId, u"Manage Profiles", u"The profiles could not be read.",
       "sorvi_flash_profiles", false,
       [this](HWND screen) {
         EXPECT_EQ(SendDlgItemMessageW(screen, 4086, LB_GETCOUNT, 0, 0), GetProfileCount(store()));
       },
       true, false},
      {"Import", 3009, kImportDialogId, u"Import", kCardsText, "sorvi_flash_scorefiles", false, nullptr, true, false},
      {"Export", 3010, kExportDialogId, u"Export", kCardsText, "sorvi_flash_categories", false, nullptr, true, false},
      {"Statistics", 3011, kCardStatisticsDialogId, u"Statistics", kStatisticsText, "sorvi_flash_cards", true,
       [](HWND screen) {
         flashfix::Choose(screen, kStatisticsCategory, kCategoryRoot);
         EXPECT_EQ(Text(screen, kStatisticsReport).substr(0, 15), u"Total Cards: 10");
       },
       true, true, [](HWND screen) { EXPECT_EQ(Text(screen, kStatisticsReport), kPaneUnreadText) << "said in place"; },
       [](HWND screen) {
         // A tap on the report reads it again.
         TouchPane(screen, kStatisticsReport, false);
         EXPECT_EQ(Text(screen, kStatisticsReport).substr(0, 15), u"Total Cards: 10");
       }},
      {"Export > cards in categories > Choose", 3010, kCategoryPickerDialogId, u"Categories", kCategoriesText,
       "sorvi_flash_categories", false, pickerShows, true, false, pickerShows, nullptr, kExportDialogId,
       [](HWND exporter) { flashfix::Choose(exporter, kExportScopeCombo, kExportScopeCategories); },
       [](HWND exporter) { Press(exporter, kExportChoose); }},
      // The sheet reads before each of its buttons, and says a refused read
      // as its own, before the picker would.
      {"Advanced Settings > Tests > Set", 3004, kCategoryPickerDialogId, u"Advanced Settings", kSettingsText,
       "sorvi_flash_categories", false, pickerShows, true, false, pickerShows, nullptr, kSheet,
       [](HWND sheet) { AutoSetPropertySheetPage(sheet, kAdvancedTestsPage); },
       [](HWND sheet) { Press(AutoGetPropertySheetPage(sheet, kAdvancedTestsPage), 3574); }},
      // Its own reads of the card are not this table's.
      {"Organize Flashcards > a card > Card Info", 3005, kSheet, u"Card Info", u"The flashcard could not be read.",
       "sorvi_flash_profilesettings", false,
       [](HWND sheet) {
         const std::u16string categories = Text(AutoGetPropertySheetPage(sheet, 0), kCardCategoriesField);
         EXPECT_EQ(categories, u"A") << "the card's categories";
       },
       true, false, nullptr, nullptr, kOrganizeDialogId, nullptr,
       [](HWND organize) { flashfix::Tap(organize, kOrganizeCardInfo); }, false},
  };
}

// Each road with the file held past the wait: with nothing in memory the
// screen does not open; with everything in memory it opens on what was
// read, and what it reads itself and cannot is said, not shown empty; with
// all but the categories it does not open. One box each time, under the
// screen's caption, within one wait for the lock; no row of the store
// changed; and once the file is free the same road shows the store's own.
TEST_F(RefusedReadsTest, EveryScreenReadsWhatItShowsFirstAndSaysARefusedReadOnce) {
  Set(kProUnlearnedratio, 1);
  Set(kProCardselection, 1);
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
  constexpr int kWaitMs = 100;
  for (const Road& r : Roads()) {
    for (const InMemory memory : {InMemory::kNothing, InMemory::kAll, InMemory::kAllButCategories}) {
      if (!r.fromMemory && memory == InMemory::kAll) continue;
      SCOPED_TRACE(std::string(r.what) + (memory == InMemory::kNothing ? ", nothing read"
                                          : memory == InMemory::kAll   ? ", all read"
                                                                       : ", all but the categories read"));
      const bool opens = memory == InMemory::kAll && r.opensHeld;
      const bool says = !opens || r.saysHeld;
      // The rows as the last tap finds them, and as it leaves them (a hub's
      // screen once it has closed; an opener's tap before the opener
      // closes, which writes what it showed).
      std::vector<std::string> rows, after;
      const size_t boxes = AutoMessageBoxLog().size();
      if (says) AutoExpectMessageBox(kHeld + std::u16string(r.text), r.caption, IDOK);
      std::unique_ptr<HeldByAnotherProgram> other;
      // The waits for the lock the store gave up from the tap until the
      // lock went: counted, as a loaded machine stretches each.
      uint32_t waitsBefore = 0, waits = 0;
      bool stopped = false;
      const auto stop = [&] {
        if (!stopped) waits = SqlLockWaitsGivenUp(store()->database) - waitsBefore;
        stopped = true;
      };
      const int opened = Travel(
          r,
          [&] {
            rows = StoreRows();
            Keep(memory);
            other = std::make_unique<HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE");
            SqlSetBusyWait(store()->database, kWaitMs);
            waitsBefore = SqlLockWaitsGivenUp(store()->database);
          },
          [&] {
            stop();
            other.reset();
            if (r.openerTemplate) after = StoreRows();
          },
          [&](HWND screen) {
            stop();
            if (r.showsHeld) r.showsHeld(screen);
            other.reset();
            if (r.showsAfterLock) r.showsAfterLock(screen);
          });
      if (!r.openerTemplate) after = StoreRows();
      EXPECT_EQ(opened, opens ? 1 : 0);
      EXPECT_TRUE(stopped);
      EXPECT_EQ(waits, says ? 1u : 0u) << "one wait for the lock, and only for what is said";
      EXPECT_TRUE(AutoScriptFailures().empty());
      EXPECT_EQ(BoxesSince(boxes), says
                                       ? std::vector<std::u16string>{r.caption + std::u16string(u": ") + kHeld + r.text}
                                       : std::vector<std::u16string>{})
          << "said once";
      EXPECT_EQ(Changed(rows, after), std::vector<std::string>{}) << "nothing written";
      // The file free, the same road shows the store's own.
      const size_t before = AutoMessageBoxLog().size();
      EXPECT_EQ(Travel(r, nullptr, nullptr, r.shows), 1);
      EXPECT_EQ(AutoMessageBoxLog().size(), before) << "nothing to say";
    }
  }
  UnloadProfileSettingsCache(store());
  ProfileSettingValue ratio{};
  ASSERT_EQ(GetProfileSetting(store(), kProUnlearnedratio, &ratio), 0);
  EXPECT_EQ(ratio.value, 1) << "the learner's setting kept";
}

// The hub itself, as Modules > Open Flashcards opens it over the main
// window, with nothing read yet: held past the wait or its profiles' page
// zeroed, one box under the hub's caption and no hub (not a hub with an
// empty profile list); once the file is free the hub lists the profiles.
TEST_F(RefusedReadsTest, TheHubReadsItsProfilesBeforeItOpens) {
  struct Case {
    const char* what;
    bool damaged;  // last: the file stays damaged
  } const cases[] = {{"held past the wait", false}, {"its profiles' page zeroed", true}};
  int hubs = 0;
  LRESULT listed = -1;
  const int hook = AutoHookDialog(kFlashHubDialogId, [&](HWND hub) {
    ++hubs;
    listed = SendDlgItemMessageW(hub, 3003, CB_GETCOUNT, 0, 0);
    PostMessageW(hub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const std::u16string profiles = u"The profiles could not be read.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keep(InMemory::kNothing);
    const std::vector<std::string> rows = StoreRows();
    const std::u16string said = c.damaged ? StoreDamagedText() + u" " + profiles : kHeld + profiles;
    const size_t boxes = AutoMessageBoxLog().size();
    AutoExpectMessageBox(said, u"Sorvi Flashcards", IDOK);
    hubs = 0;
    {
      std::unique_ptr<HeldByAnotherProgram> other;
      if (c.damaged) ASSERT_TRUE(ZeroTableAndIndexPages(StoreHostPath(), "sorvi_flash_profiles"));
      else
        other = std::make_unique<HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE");
      AppSeams.openFlashcards(main_);
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(hubs, 0) << "no hub over what was not read";
    EXPECT_EQ(BoxesSince(boxes), std::vector<std::u16string>{u"Sorvi Flashcards: " + said}) << "said once";
    if (c.damaged) continue;
    EXPECT_EQ(Changed(rows, StoreRows()), std::vector<std::string>{}) << "nothing written";
    AppSeams.openFlashcards(main_);
    EXPECT_EQ(hubs, 1) << "the file free, the hub opens";
    EXPECT_EQ(listed, GetProfileCount(store())) << "the store's profiles";
    EXPECT_GT(listed, 0);
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + 1) << "nothing more to say";
  }
  AutoUnhookDialog(hook);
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
  Road newSession{};
  newSession.button = 3002;
  newSession.templateId = kSheet;
  std::unique_ptr<HeldByAnotherProgram> other;
  EXPECT_EQ(Travel(
                newSession, [&] { other = std::make_unique<HeldByAnotherProgram>(store(), "BEGIN EXCLUSIVE"); },
                [&] { other.reset(); },
                [&](HWND sheet) {
                  start(sheet);
                  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays";
                  EXPECT_EQ(AppTestWindow, nullptr);
                  other.reset();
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

// Each road with a page of its table zeroed behind the program's back,
// nothing in memory: the damaged file named as start-up names it, once;
// the screen opens only when the hub's read does not reach that table, and
// then says its own read; no row of the store changed.
class DamagedReadsTest : public RefusedReadsTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedReadsTest, TheDamagedFileIsSaidOnceAndNothingShownOrWritten) {
  const std::vector<Road> roads = Roads();
  ASSERT_LT(static_cast<size_t>(GetParam()), roads.size());
  const Road& r = roads[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(std::string(r.what) + ", " + r.table + " damaged");
  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
  std::vector<std::string> rows;
  const size_t boxes = AutoMessageBoxLog().size();
  const std::u16string text = StoreDamagedText() + u" " + r.text;
  AutoExpectMessageBox(text, r.caption, IDOK);
  const int opened = Travel(
      r,
      [&] {
        Keep(InMemory::kNothing);
        ASSERT_TRUE(ZeroTableAndIndexPages(StoreHostPath(), r.table));
        rows = StoreRows();
      },
      nullptr,
      [&](HWND screen) {
        if (r.showsHeld) r.showsHeld(screen);
      });
  EXPECT_EQ(opened, r.opensDamaged ? 1 : 0);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(BoxesSince(boxes), std::vector<std::u16string>{r.caption + std::u16string(u": ") + text}) << "said once";
  EXPECT_EQ(Changed(rows, StoreRows()), std::vector<std::string>{}) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, DamagedReadsTest, ::testing::Range(0, 12));

// Each list of cards with the first page of the cards' rows zeroed behind
// the program's back, nothing in memory: the list's own read (through the
// indexes and the category assignments) still answers, but none of its rows
// can be drawn. The damaged file is said once, by the list, under its
// caption; no row is shown blank as a card, and no count of cards that
// could not be shown. Manage Flashcards lists nothing, its search pending,
// as after a search that could not read (as Start builds no session short
// of the cards it could not read); Organize says in place, in both panes,
// that they were not read.
struct DamagedList {
  const char* what;
  int button;
  int templateId;
  const char16_t* caption;
  std::function<void(HWND screen)> shows;
  bool said = true;  // the damage is met, and said
};

void PrintTo(const DamagedList& l, std::ostream* out) { *out << l.what; }

class DamagedRowsTest : public RefusedReadsTest, public ::testing::WithParamInterface<DamagedList> {};

TEST_P(DamagedRowsTest, RowsThatCannotBeReadAreSaidOnceAndNeverShownBlank) {
  const DamagedList& l = GetParam();
  ::SetPref(engine(), kPrefManageCategory, cat_.a);
  ::SetPref(engine(), kPrefOrganizeRightCategory, cat_.d);
  const std::u16string said = StoreDamagedText() + u" " + kCardsText;
  const size_t boxes = AutoMessageBoxLog().size();
  if (l.said) AutoExpectMessageBox(said, l.caption, IDOK);
  Road road{};
  road.button = l.button;
  road.templateId = l.templateId;
  std::vector<std::string> rows;
  const int opened = Travel(
      road,
      [&] {
        Keep(InMemory::kNothing);
        ASSERT_TRUE(ZeroTablePage(StoreHostPath(), "sorvi_flash_cards"));
        rows = StoreRows();
      },
      nullptr, l.shows);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(BoxesSince(boxes), l.said ? std::vector<std::u16string>{l.caption + std::u16string(u": ") + said}
                                      : std::vector<std::u16string>{})
      << "said once";
  EXPECT_EQ(Changed(rows, StoreRows()), std::vector<std::string>{}) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    EveryList, DamagedRowsTest,
    ::testing::Values(DamagedList{"Manage Flashcards", 3006, kManageCardsDialogId, u"Manage Flashcards",
                                  [](HWND screen) {
                                    EXPECT_EQ(ShownRows(screen, kManageList), std::vector<std::u16string>{})
                                        << "nothing listed";
                                    EXPECT_EQ(Text(screen, kManageCount), u"") << "no count of cards not shown";
                                    EXPECT_EQ(Text(screen, kManageSearch), u"*Search")
                                        << "the search waits to be run again";
                                    EXPECT_EQ(ManageCards.results, nullptr);
                                  }},
                      DamagedList{"Organize Flashcards", 3005, kOrganizeDialogId, u"Organize Flashcards",
                                  [](HWND screen) {
                                    for (int list : {kOrganizeLeftList, kOrganizeRightList})
                                      EXPECT_EQ(ShownRows(screen, list), std::vector<std::u16string>{kPaneUnreadText})
                                          << list;
                                    EXPECT_EQ(Text(screen, kOrganizeLeftCount), u"");
                                    EXPECT_EQ(Text(screen, kOrganizeRightCount), u"");
                                  }},
                      // The report counts cards and shows none: read through the indexes
                      // and the score rows, which the damage leaves whole, it is the
                      // store's, with nothing to say. (A report the damage reaches is
                      // said, and says so in place: DamagedReadsTest.)
                      DamagedList{"Statistics", 3011, kCardStatisticsDialogId, u"Statistics",
                                  [](HWND screen) {
                                    flashfix::Choose(screen, kStatisticsCategory, kCategoryRoot);
                                    EXPECT_EQ(Text(screen, kStatisticsReport).substr(0, 15), u"Total Cards: 10");
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<DamagedList>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        if (*c != ' ') name += *c;
      return name;
    });

}  // namespace
