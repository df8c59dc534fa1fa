// Preferences over the headless main window: what each kind of control
// shows of its preference and stores back, the wildcard group, the panel a
// stored value opens (bounds checked), the one-time hint, "GO TO PANEL",
// OK telling the main window, action 33 with a panel open, and the plain
// buttons (reset, recent data, compact, the flashcard index upgrade).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app_records.h"
#include "app/app_registry.h"
#include "app/choose_color.h"
#include "app/main_state.h"
#include "engine/dict_engine.h"
#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/store.h"
#include "platform/errors.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "resources/dict_dialogs.h"
#include "tests/app/preferences_fixture.h"
#include "tests/app/reader_probe.h"
#include "tests/support/utf16_print.h"
#include "toolkit/control_colorpicker.h"
#include "toolkit/draw_context.h"

namespace {

using prefsfix::PreferencesTest;

// The swatch the colour tests choose: third column, second row.
constexpr int kSwatchColumn = 2;
constexpr int kSwatchRow = 1;

// A tap on the swatch at (column, row) of "Choose Color"'s picker.
void TapSwatch(HWND dialog, int column, int row) {
  HWND picker = GetDlgItem(dialog, kChooseColorPicker);
  RECT r{};
  GetClientRect(picker, &r);
  // The tap point comes from LayoutColorPicker applied to the picker's own client rectangle,
  // giving the cell size, gap and grid origin that the arithmetic below uses.
  const ColorPickerLayout l = LayoutColorPicker(RectToShortRect(r));
  const int pitch = l.cell + l.gap;
  // This taps the centre of the cell. For column 2 and row 1, x is originX + 2 * (cell + gap) +
  // cell / 2 and y is originY + (cell + gap) + cell / 2, so the tap never lands in a gap between
  // swatches.
  AutoTapWindow(picker, l.originX + pitch * column + l.cell / 2, l.originY + pitch * row + l.cell / 2);
}

// What the user does to a control before OK.
enum class Act { kClick, kChoose };

// Each Binding is one row of the table that the next test walks: the panel and control, the
// preference seeded with `before`, what the control must show for it, the user's act, and the
// value that OK must leave stored.
struct Binding {
  const char* what;
  int panel;
  int control;
  int32_t preference;
  int32_t before;
  std::u16string shown;  // a combo's text, or "checked" / "unchecked"
  Act act;
  std::u16string choice;  // for kChoose
  int32_t stored;
};

TEST_F(PreferencesTest, EachControlShowsItsPreferenceAndStoresTheUsersChoice) {
  // Each row traces one binding. The search delay row seeds 500, expects "1/2 sec", chooses "2
  // secs" and expects 2000. The list font row seeds 13, which no item has, so the combo shows its
  // first item, "10". The inverted box shows checked for a stored 0 and stores 1 when clicked.
  const std::vector<Binding> cases = {
      {"a check box", 0, 7268, kPrefChineseOwnLine, 0, u"unchecked", Act::kClick, u"", 1},
      {"an inverted check box", 3, 7034, kPrefMaskRanksEarly, 0, u"checked", Act::kClick, u"", 1},
      {"a combo of values", 3, 7021, kPrefSearchDelay, 500, u"1/2 sec", Act::kChoose, u"2 secs", 2000},
      {"a negative value", 4, 7282, kPrefAutoRecognize, -1, u"Instant", Act::kChoose, u"Never", 0},
      {"a font size", 1, 7252, kPrefChineseSize, 14, u"14", Act::kChoose, u"18", 18},
      {"a value no row has shows the first row", 1, 7253, kPrefListFontSize, 13, u"10", Act::kChoose, u"12", 12},
      {"the Misc panel's check box", 11, 7015, kPrefToneChanges, 1, u"checked", Act::kClick, u"", 0},
  };
  for (const Binding& c : cases) {
    SCOPED_TRACE(c.what);
    // The preference is seeded before Open so that the panel reads it while being built. Open also
    // stores the panel number as the last panel.
    SetPref(c.preference, c.before);
    HWND panel = Open(c.panel);
    ASSERT_NE(panel, nullptr);
    if (c.act == Act::kClick) {
      // For check boxes, `shown` is compared as the words "checked" or "unchecked" rather than as
      // a combo's text.
      EXPECT_EQ(Checked(panel, c.control) ? u"checked" : u"unchecked", c.shown);
      Press(panel, c.control);
    } else {
      EXPECT_EQ(Shown(panel, c.control), c.shown);
      // ASSERT is used because a missing item would leave nothing chosen to check afterwards.
      ASSERT_TRUE(Choose(panel, c.control, c.choice));
    }
    EXPECT_EQ(Pref(c.preference), c.before) << "stored only when the panel goes";
    Ok(panel);
    // OK destroys the panel, so the window lookup returns null before the stored value is
    // compared.
    EXPECT_EQ(PreferencesPanelWindow(), nullptr);
    EXPECT_EQ(Pref(c.preference), c.stored);
  }
}

TEST_F(PreferencesTest, TheCentreKeyOffersTheActionsAKeyCanRun) {
  HWND panel = Open(7);
  ASSERT_NE(panel, nullptr);
  const std::vector<std::u16string> items = Items(panel, 7103);
  // The centre-key combo holds exactly 36 actions, and that count leaves out the two names checked
  // next.
  EXPECT_EQ(items.size(), 36u);
  for (const char16_t* gone : {u"Menu", u"Font Size"})
    EXPECT_EQ(std::count(items.begin(), items.end(), gone), 0) << Utf8Of(gone);
  EXPECT_EQ(std::count(items.begin(), items.end(), u"Fullscreen Mode"), 1);
  // The navigation lists take every row.
  EXPECT_EQ(Items(panel, 7102).size(), 6u);
  Ok(panel);
}

TEST_F(PreferencesTest, AWildcardTakenFromAnotherComboMovesThatOneAside) {
  SetPref(kPrefSingleWildcard, '@');
  SetPref(kPrefAnyWildcard, '*');
  SetPref(kPrefFullTextPrefix, '#');
  HWND panel = Open(2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Shown(panel, 7045), u"@");
  EXPECT_EQ(Shown(panel, 7046), u"*");
  EXPECT_EQ(Shown(panel, 7047), u"#");
  // "*" is already the Multi combo's character, so choosing it for the single wildcard forces
  // Multi to move.
  ASSERT_TRUE(Choose(panel, 7045, u"*"));
  EXPECT_EQ(Shown(panel, 7046), u"?") << "the first character no combo of the group shows";
  EXPECT_EQ(Shown(panel, 7047), u"#");
  // Taking "?" now moves "Multi:" on to the next free one, past "*".
  ASSERT_TRUE(Choose(panel, 7045, u"?"));
  EXPECT_EQ(Shown(panel, 7046), u"*");
  Ok(panel);
  // The stored values reflect only the final state: the single wildcard is "?", Multi is back at
  // "*", and the prefix is untouched throughout.
  EXPECT_EQ(Pref(kPrefSingleWildcard), '?');
  EXPECT_EQ(Pref(kPrefAnyWildcard), '*');
  EXPECT_EQ(Pref(kPrefFullTextPrefix), '#');
}

TEST_F(PreferencesTest, TheStoredPanelOpensAndAnyOtherValueOpensPanelZero) {
  struct Case {
    int32_t stored;
    int dialog;
    std::u16string title;
  };
  // Stored values 3 and 11 open their own panels. 12 is one past the last index, since the GO TO
  // list has 12 items (0 to 11), and -1 and INT32_MIN are below the range, so each of these opens
  // panel 0, the Display panel.
  for (const Case& c : std::vector<Case>{{3, kResultsPanelDialog, u"Results"},
                                         {11, kMiscPanelDialog, u"Misc"},
                                         {12, kDisplayPanelDialog, u"Display"},
                                         {-1, kDisplayPanelDialog, u"Display"},
                                         {INT32_MIN, kDisplayPanelDialog, u"Display"}}) {
    SCOPED_TRACE(c.stored);
    HWND panel = Open(c.stored);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetDialogTemplateId(panel), c.dialog);
    // Every panel has the same caption, so only the template id and the GO TO selection tell them
    // apart.
    EXPECT_EQ(AutoGetWindowText(panel), u"Preferences");
    // PanelToOpen maps the stored value to the index that actually opened. Using it here keeps 12,
    // -1 and INT32_MIN from indexing outside the panel table.
    const int goTo = PreferencePanels()[static_cast<size_t>(PanelToOpen(c.stored))].goToComboId;
    EXPECT_EQ(Shown(panel, goTo), c.title);
    EXPECT_EQ(Items(panel, goTo).size(), 12u);
    Ok(panel);
  }
  // The scripted helpers must have recorded no unmet expectations over the whole loop.
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(PreferencesTest, TheGoToHintShowsOnceAndOnlyOnPanelZero) {
  constexpr char16_t kHint[] =
      u"To jump to a different section of Preferences, select the one you want to use from the \"GO TO PANEL\" box "
      u"at the bottom of the screen.";
  SetPref(kPrefHintsShown, 1);  // other bits stay
  AutoExpectMessageBox(kHint, u"Preferences", IDOK);
  // Panel 0 is opened twice, but the box is expected once: the first showing sets the hint bit,
  // which keeps the second from showing it.
  Ok(Open(0));
  Ok(Open(0));
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  // The hint's bit is 4 and it is ORed in, so 1 becomes 1 | 4 = 5.
  EXPECT_EQ(Pref(kPrefHintsShown), 5);

  SetPref(kPrefHintsShown, 0);
  // Starting from 0, panel 5 opens with no box, yet the store goes to 4, so the hint is recorded
  // as seen even though it was never displayed.
  Ok(Open(5));
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "no hint away from panel 0";
  EXPECT_EQ(Pref(kPrefHintsShown), 4) << "but it counts as shown";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(PreferencesTest, GoToPanelStoresThisPanelAndOpensTheChosenOne) {
  SetPref(kPrefChineseOwnLine, 0);
  HWND panel = Open(0);
  ASSERT_NE(panel, nullptr);
  // The check box is changed before leaving, so the test can see that GO TO stores the current
  // panel's values the way OK does.
  Press(panel, 7268);
  // The combo's selection notification alone closes this panel and opens Misc. Misc is index 11,
  // which is then stored as the last panel.
  ASSERT_TRUE(Choose(panel, kDisplayGoTo, u"Misc"));
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_EQ(Pref(kPrefChineseOwnLine), 1);
  EXPECT_EQ(Pref(kPrefLastPanel), 11);
  HWND misc = PreferencesPanelWindow();
  ASSERT_NE(misc, nullptr);
  EXPECT_EQ(GetDialogTemplateId(misc), kMiscPanelDialog);
  EXPECT_EQ(Shown(misc, kMiscGoTo), u"Misc");
  // Counted across every panel template, only Misc is still visible.
  EXPECT_EQ(OpenPanels(), 1);

  // A selection of no panel (fault: it once indexed the table at -1) is
  // passed over.
  ChooseIndex(misc, kMiscGoTo, -1);
  // Index -1 clears the combo's selection and still sends CBN_SELCHANGE. The panel stays, the last
  // panel stays 11, and no second panel appears.
  EXPECT_TRUE(IsWindow(misc));
  EXPECT_EQ(Pref(kPrefLastPanel), 11);
  EXPECT_EQ(OpenPanels(), 1);
  Ok(misc);
}

TEST_F(PreferencesTest, OkTellsTheMainWindowWhichLaysOutAgain) {
  SetPref(kPrefChineseSize, 14);
  Type(u"nihao");
  Advance(1000);
  // The font size is 14 before the panel opens and remains 14 after 24 is chosen, because the main
  // window changes only when OK is pressed.
  EXPECT_EQ(ProbeFieldFontSize(definition()), 14);
  HWND panel = Open(1);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Choose(panel, 7252, u"24"));
  EXPECT_EQ(ProbeFieldFontSize(definition()), 14);
  Ok(panel);
  EXPECT_EQ(Pref(kPrefChineseSize), 24);
  // After OK the field is laid out again at 24 and still shows the same entry.
  EXPECT_EQ(ProbeFieldFontSize(definition()), 24);
  EXPECT_TRUE(mainfix::Shows(DefinitionText(), u"hello"));
}

TEST_F(PreferencesTest, Action33WithAPanelOpenBringsThatPanelForward) {
  HWND panel = Open(6);
  ASSERT_NE(panel, nullptr);
  // The main window is brought forward first, so the check below proves the action raised the
  // already open panel.
  SetForegroundWindow(main_);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), main_);
  ExecuteAction(kActionPreferences, -1);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), panel);
  EXPECT_EQ(PreferencesPanelWindow(), panel);
  // Raising the panel must not build a second one.
  EXPECT_EQ(OpenPanels(), 1);
  Ok(panel);
}

TEST_F(PreferencesTest, ColourFacesArePaintedInTheirColours) {
  const int32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x336699, 0x000000};
  for (int i = 0; i < 5; ++i) SetPref(kPrefToneColor1 + i, colours[i]);
  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  Pump();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The five faces have consecutive ids starting at 7260, in the same order as the five tone
    // colour preferences.
    HWND face = GetDlgItem(panel, 7260 + i);
    // Inside the border, clear of the digit.
    EXPECT_EQ(AutoGetPixel(face, 2, 2) & 0xFFFFFFu, static_cast<uint32_t>(colours[i]));
  }
  // Faces store nothing of their own.
  Ok(panel);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Pref(kPrefToneColor1 + i), colours[i]);
}

TEST_F(PreferencesTest, ATappedFaceTakesTheColourDialogsChoice) {
  SetPref(kPrefToneColor1, 0xFF0000);
  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  HWND face = GetDlgItem(panel, 7260);
  // The palette index is 16 * row + column, using the same column and row that TapSwatch taps, so
  // row 1, column 2 is entry 18.
  const uint32_t swatch = ColorPickerPalette[16 * kSwatchRow + kSwatchColumn];
  struct Case {
    const char* what;
    bool pick;  // a swatch tapped, else Done
    int32_t stored;
  };
  // Both cases expect the swatch. The first tap stores it, and Done then leaves the colour already
  // stored instead of restoring red.
  for (const Case& c : {Case{"a swatch", true, static_cast<int32_t>(swatch)}, Case{"Done", false, static_cast<int32_t>(swatch)}}) {
    SCOPED_TRACE(c.what);
    int opened = 0;
    // The hook runs when Choose Color opens and either taps the swatch or posts OK. Counting the
    // opens checks that one tap on a face opens exactly one dialog.
    const int hook = AutoHookDialog(kChooseColorDialog, [&](HWND dialog) {
      ++opened;
      if (!c.pick) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
      }
      TapSwatch(dialog, kSwatchColumn, kSwatchRow);
    });
    AutoTapWindow(face, 3, 3);
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Pref(kPrefToneColor1), c.stored) << "stored at once";
    EXPECT_EQ(AutoGetPixel(face, 2, 2) & 0xFFFFFFu, swatch);
  }
  Ok(panel);
  // OK keeps the colour that the dialog stored, and writes nothing different over it.
  EXPECT_EQ(Pref(kPrefToneColor1), static_cast<int32_t>(swatch));
}

// The entry shown when Preferences close takes the new tone colour at once,
// without another search; the place in the list stays where it was.
TEST_F(PreferencesTest, OkRedrawsTheShownEntryInTheNewToneColour) {
  // Tone colours are on and the third tone is red, so "你 ni3" is drawn with red pixels that the
  // capture below can count.
  SetPref(kPrefToneColors, 1);
  SetPref(kPrefToneColor3, 0xFF0000);
  Type(u"ni");
  Advance(1000);
  ASSERT_TRUE(mainfix::Shows(DefinitionText(), u"you")) << "你 ni3";
  // This value is read before the panel opens and compared after OK, because the redraw must leave
  // the list where it was.
  const uint32_t selected = ListInfo(2);
  // The lambda counts the definition window's pixels whose low 24 bits equal the colour. A failed
  // capture is reported by the EXPECT inside it.
  auto pixels = [&](uint32_t colour) {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(definition(), &shot, &w, &h));
    return std::count_if(shot.begin(), shot.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == colour; });
  };
  ASSERT_GT(pixels(0xFF0000), 0) << "the third tone in red";

  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  const uint32_t swatch = ColorPickerPalette[16 * kSwatchRow + kSwatchColumn];
  const int hook =
      AutoHookDialog(kChooseColorDialog, [](HWND dialog) { TapSwatch(dialog, kSwatchColumn, kSwatchRow); });
  // The third face, 7260 + 2, matches kPrefToneColor3.
  AutoTapWindow(GetDlgItem(panel, 7262), 3, 3);
  Pump();
  AutoUnhookDialog(hook);
  // The dialog's choice is already stored before OK, so OK only has to redraw.
  ASSERT_EQ(Pref(kPrefToneColor3), static_cast<int32_t>(swatch));
  Ok(panel);

  EXPECT_GT(pixels(swatch), 0) << "the new colour shows";
  // No red pixel may remain, which shows the entry was redrawn as a whole, not only partly.
  EXPECT_EQ(pixels(0xFF0000), 0) << "the old one is gone";
  EXPECT_EQ(ListInfo(2), selected);
  EXPECT_TRUE(mainfix::Shows(DefinitionText(), u"you"));
}

TEST_F(PreferencesTest, ResetAsksThenResetsAndReloads) {
  constexpr char16_t kText[] = u"Reset all preferences to their default values?";
  SetPref(kPrefSearchDelay, 2000);
  SetPref(kPrefToneChanges, 0);
  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  // Cancel comes first: nothing changes, the delay stays 2000 and the box stays unchecked.
  AutoExpectMessageBox(kText, u"Reset Preferences?", IDCANCEL);
  Press(panel, kResetPrefsButton);
  EXPECT_EQ(Pref(kPrefSearchDelay), 2000);
  EXPECT_FALSE(Checked(panel, 7015));

  AutoExpectMessageBox(kText, u"Reset Preferences?", IDOK);
  // Once confirmed, the defaults load into the open panel at once, before OK.
  Press(panel, kResetPrefsButton);
  EXPECT_EQ(Pref(kPrefSearchDelay), 500);
  EXPECT_TRUE(Checked(panel, 7015)) << "the controls show the defaults";
  Ok(panel);
  EXPECT_EQ(Pref(kPrefToneChanges), 1) << "and store them";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

class RecentDataTest : public PreferencesTest {
 protected:
  // Returns true only when the app's registry key opens and holds the record's value. A key that
  // was opened is closed before returning.
  bool Exists(const RegistryRecordName& record) {
    HKEY key = nullptr;
    if (OpenAppRegistryKey(&key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, record.name, nullptr, nullptr, nullptr, nullptr) == 0;
    RegCloseKey(key);
    return found;
  }
  static void Save(const RegistryRecordName& record) {
    // The buffer is filled with the byte 7 and sized as the record declares, or 16 bytes when its
    // declared size is 0.
    std::vector<uint8_t> bytes(record.size ? record.size : 16, 7);
    MemHandle* h = NewMemHandleFromCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SaveRegistryRecord(record, h);
    FreeMemHandle(h);
  }
};

TEST_F(RecentDataTest, ClearingEmptiesTheHistoryAndDropsTheRecentRecordsOnly) {
  Type(u"nihao");
  Advance(1000);
  Type(u"1");
  Advance(1000);
  // History and queries are counted together, so the searches must have left at least one item in
  // either list.
  ASSERT_GT(session()->historyCount + session()->queryCount, 0);
  // The recent queries and entries records are expected from the state save, while the four
  // last-used records are written by hand, so all six exist before clearing.
  SaveStateToRegistry(false);
  for (const RegistryRecordName* r : {&kLastReaderSettingsRecord, &kLastFlashQueryRecord, &kLastImportSettingsRecord,
                                      &kLastExportSettingsRecord})
    Save(*r);
  const RegistryRecordName* gone[] = {&kRecentQueriesRecord,      &kRecentEntriesRecord,
                                      &kLastReaderSettingsRecord, &kLastFlashQueryRecord,
                                      &kLastImportSettingsRecord, &kLastExportSettingsRecord};
  for (const RegistryRecordName* r : gone) ASSERT_TRUE(Exists(*r)) << Utf8Of(r->name);

  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  constexpr char16_t kText[] = u"Clear all recent searches, entry history, and recently-opened files?";
  AutoExpectMessageBox(kText, u"Clear Recent Searches?", IDCANCEL);
  // Cancel must leave both the registry record and the session's lists as they were.
  Press(panel, kClearRecentButton);
  EXPECT_TRUE(Exists(kRecentQueriesRecord));
  EXPECT_GT(session()->historyCount + session()->queryCount, 0);

  AutoExpectMessageBox(kText, u"Clear Recent Searches?", IDOK);
  Press(panel, kClearRecentButton);
  EXPECT_EQ(session()->historyCount, 0);
  EXPECT_EQ(session()->queryCount, 0);
  for (const RegistryRecordName* r : gone) EXPECT_FALSE(Exists(*r)) << Utf8Of(r->name);
  // The engine and dictionary records survive, so clearing drops only the six recent records.
  EXPECT_TRUE(Exists(kEngineRecord));
  EXPECT_TRUE(Exists(kDictsRecord));
  // The main window draws on over the emptied lookup.
  Pump();
  Ok(panel);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// The page count of a database, as SQLite reports it.
int PageCount(SqlDb* db) {
  int pages = -1;
  sqlite3_exec(
      db->conn, "PRAGMA page_count",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
        return 0;
      },
      &pages, nullptr);
  return pages;
}

TEST_F(PreferencesTest, CompactingShrinksADatabaseOfDeletedEntries) {
  const uint16_t slot = GetDictCount(engine());
  // The new user dictionary takes the next slot, which is the dictionary count read just before
  // creating it.
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  std::vector<int32_t> uids;
  // 100 entries of 2000 characters fill many pages. Deleting them all leaves those pages free but
  // still counted, unless SQLite's auto-vacuum is on, until the file is compacted.
  const std::u16string definition(2000, u'x');
  for (int i = 0; i < 100; ++i) {
    const std::u16string word = u"词" + searchfix::Utf16(std::to_string(i));
    uids.push_back(AddUserDictEntry(engine(), slot, word.c_str(), word.c_str(), u"ci2", definition.c_str()));
    ASSERT_GE(uids.back(), 0);
  }
  for (int32_t uid : uids) ASSERT_EQ(DeleteUserDictEntry(engine(), slot, uid), 0);
  // The new dictionary's database is the last one in the engine's list.
  SqlDb* db = engine()->userDbs[engine()->userDbCount - 1];
  const int before = PageCount(db);

  HWND panel = Open(11);
  ASSERT_NE(panel, nullptr);
  constexpr char16_t kText[] =
      u"Compact all flashcard / user dictionary databases? This will save disk space but may take a while.";
  AutoExpectMessageBox(kText, u"Compact Databases?", IDCANCEL);
  Press(panel, kCompactButton);
  EXPECT_EQ(PageCount(db), before);
  AutoExpectMessageBox(kText, u"Compact Databases?", IDOK);
  Press(panel, kCompactButton);
  // Compaction must release more than 50 pages.
  EXPECT_LT(PageCount(db), before - 50);
  Ok(panel);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

class UpgradeTest : public PreferencesTest {
 protected:
  FlashcardStore* Store() const { return AppContextPointer->flashcardStore; }
  // The store as an older program left it: the two indexes missing, with
  // cards enough that building them reaches the progress handler.
  void MakeUpgradePending() {
    ASSERT_NE(Store(), nullptr);
    ASSERT_EQ(sqlite3_exec(Store()->database->conn,
                           "DROP INDEX idx_sorvi_flash_categoryassigns_cat_card; "
                           "DROP INDEX idx_sorvi_flash_cards_dictentry; "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO sorvi_flash_cards (dictentry) SELECT i FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // What the store's opening finds in such a file.
    Store()->needsIndexUpgrade = 1;
    // The host reports 0 for the index once the store's flag is set.
    ASSERT_EQ(HostIsFlashcardIndexCurrent(engine()), 0);
  }
};

constexpr char16_t kUpgradeText[] =
    u"PLEASE BACK UP YOUR FLASHCARD DATABASE BEFORE UPGRADING.\n\nUpgrade your flashcard database to the latest format "
    u"version? This will improve the speed of new test session starts, and allow you to edit user dictionary entries "
    u"without \"unlocking\" them first.";

// This pointer is non-null only while the upgrade runs, and collects every text set on the status
// control.
std::vector<std::u16string>* spinTexts = nullptr;
WNDPROC staticProc = nullptr;

// SpinSpy records each WM_SETTEXT string, then hands every message to the control's saved
// procedure so the control still updates and draws.
LRESULT SpinSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT && spinTexts && lParam) spinTexts->emplace_back(reinterpret_cast<const WCHAR*>(lParam));
  return CallWindowProcW(staticProc, hwnd, msg, wParam, lParam);
}

TEST_F(UpgradeTest, UpgradeShowsOnlyWhileTheStoreNeedsIt) {
  HWND panel = Open(9);
  ASSERT_NE(panel, nullptr);
  // Without MakeUpgradePending the store needs no upgrade, so the button and the status text both
  // stay hidden.
  EXPECT_FALSE(Visible(panel, kUpgradeDbButton));
  EXPECT_FALSE(Visible(panel, kUpgradeStatusText));
  Ok(panel);
}

TEST_F(UpgradeTest, YesRunsTheUpgradeWithTheSpinnerTurning) {
  MakeUpgradePending();
  HWND panel = Open(9);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Visible(panel, kUpgradeDbButton));
  // IDNO leaves the button visible and the indexes still missing.
  AutoExpectMessageBox(kUpgradeText, u"Upgrade Database?", IDNO);
  Press(panel, kUpgradeDbButton);
  EXPECT_TRUE(Visible(panel, kUpgradeDbButton));
  EXPECT_EQ(HostIsFlashcardIndexCurrent(engine()), 0);

  std::vector<std::u16string> texts;
  spinTexts = &texts;
  HWND status = GetDlgItem(panel, kUpgradeStatusText);
  // The original procedure is saved before subclassing and put back after the run, since SpinSpy
  // forwards every message to it.
  staticProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(status, GWLP_WNDPROC));
  SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpinSpy));
  AutoExpectMessageBox(kUpgradeText, u"Upgrade Database?", IDYES);
  Press(panel, kUpgradeDbButton);
  Pump();
  SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(staticProc));
  spinTexts = nullptr;

  // At least four texts are required, so that a full turn through the four spinner characters is
  // seen.
  ASSERT_GE(texts.size(), 4u);
  for (size_t i = 1; i < texts.size(); ++i) {
    const std::u16string turn = u"-\\|/";
    // Each text sits one place after the previous one in "-\|/", wrapping around: "/" at 3 is
    // followed by "-" at 0.
    EXPECT_EQ(turn.find(texts[i]), (turn.find(texts[i - 1]) + 1) % 4) << "each call turns on by one";
  }
  // After a successful upgrade both controls are hidden and the host reports the indexes as
  // current.
  EXPECT_FALSE(Visible(panel, kUpgradeDbButton));
  EXPECT_FALSE(Visible(panel, kUpgradeStatusText));
  EXPECT_EQ(HostIsFlashcardIndexCurrent(engine()), 1);
  Ok(panel);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace
