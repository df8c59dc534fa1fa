// "Advanced Settings" over the fixture's profile: the page it opens on and
// the page it remembers, what each page shows for the profile's values as
// the user changes them, what it stores (read back from the database once
// the sheet has closed), the Dicts and Parameters dialogs, the scorefiles
// dialog from the Scoring page, and a setting that reaches the test window.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dict_order.h"
#include "engine/preferences.h"
#include "flashui/advanced_settings.h"
#include "flashui/advanced_settings_rules.h"
#include "flashui/advanced_subdialogs.h"
#include "flashui/category_tree.h"
#include "flashui/flash_hub.h"
#include "platform/datetime.h"
#include "platform/treeview.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/sheet_fixture.h"
#include "toolkit/control_choices.h"

namespace {

// Stored values 0, 1, 3 and 4 open their own page. Values past the last page, such as 5 or 7, and
// negative ones, such as -1, open page 0.
TEST(AdvancedSettingsRules, StartPageIsTheStoredOneWhenItIsAPage) {
  const std::pair<int32_t, int> cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}};
  for (const auto& [stored, page] : cases) EXPECT_EQ(AdvancedStartPage(stored), page) << stored;
}

TEST(AdvancedSettingsRules, ValuesOfTheSpecialControls) {
  // "Force defns from dicts": a checked box keeps a stored mode.
  struct Force {
    bool checked;
    int32_t stored, saved;
  } const force[] = {{false, 0, 0}, {false, 3, 0}, {true, 0, 1}, {true, 1, 1}, {true, 2, 2}, {true, 3, 3}};
  for (const Force& f : force) EXPECT_EQ(ForceDictsValue(f.checked, f.stored), f.saved) << f.checked << f.stored;
  // Dicts' two boxes and back.
  struct Mode {
    bool custom, fallback;
    int32_t mode;
  } const modes[] = {{true, true, 3}, {true, false, 2}, {false, true, 1}, {false, false, 1}};
  for (const Mode& m : modes) EXPECT_EQ(ForceDictsMode(m.custom, m.fallback), m.mode);
  for (int32_t mode : {0, 1, 2, 3}) {
    EXPECT_EQ(CustomDefnsChecked(mode), mode >= 2) << mode;
    EXPECT_EQ(FallbackChecked(mode), mode == 3) << mode;
  }
  // "(taller)".
  for (auto [height, taller] : {std::pair{19, false}, {30, false}, {32, false}, {33, true}, {40, true}})
    EXPECT_EQ(TallerChecked(height), taller) << height;
  // A stored 30 shows unchecked and comes back as 19, so opening and closing rewrites the height.
  // The Tests page case below relies on this.
  EXPECT_EQ(DrawBoxHeightFor(true), 33);
  EXPECT_EQ(DrawBoxHeightFor(false), 19);
  // Levels clamp into the table, whatever its order.
  for (auto [stored, shown] : {std::pair{-4, 0}, {0, 0}, {3, 3}, {5, 5}, {7, 5}})
    EXPECT_EQ(ClampToTable(kAggressivenessTable, 6, stored), shown) << stored;
  // A stored 9 is above this four-entry table and comes back as 4.
  EXPECT_EQ(ClampToTable(kRepSpacedEarlyTable, 4, 9), 4);
  // The day's start: seconds after midnight, a day's worth wrapping.
  struct Time {
    int32_t seconds;
    TimeOfDay t;
  } const times[] = {
      {0, {0, 0, 0}}, {27015, {7, 30, 15}}, {86399, {23, 59, 59}}, {86400, {0, 0, 0}}, {-60, {23, 59, 0}}};
  // Values wrap within a day: 86400 becomes 0:00:00 and -60 becomes 23:59:00.
  for (const Time& c : times) {
    const TimeOfDay t = TimeOfDayFromSeconds(c.seconds);
    EXPECT_EQ(std::vector<int>({t.hour, t.minute, t.second}), std::vector<int>({c.t.hour, c.t.minute, c.t.second}))
        << c.seconds;
  }
  // The inverse direction: 7 * 3600 + 30 * 60 + 15 = 27015.
  EXPECT_EQ(SecondsFromTimeOfDay({7, 30, 15}), 27015);
}

// Adds two dictionaries and small readers for controls to the sheet fixture. Settings go in
// through Set and SetText and are read back either through the cache or from the database.
class AdvancedSettingsTest : public flashfix::SheetTest {
 protected:
  // Two more Chinese-English dictionaries for the Dicts dialog, after the
  // fixture's (slot 0).
  void BeforeStart() override {
    SheetTest::BeforeStart();
    // These files are written before the engine starts, so it finds three Chinese-English
    // dictionaries.
    tree_.Write("Program Files/Sorvi/xmore.pdb", mainfix::FixtureDictionary(2, u"More", u"MR"));
    tree_.Write("Program Files/Sorvi/xthird.pdb", mainfix::FixtureDictionary(3, u"Third", u"TH"));
  }
  // The sheet over the main window with `body` on it; OK closes it.
  void WithAdvanced(std::function<void(HWND sheet)> body) {
    WithSheet([this] { OpenAdvancedSettingsSheet(main_); }, body);
  }
  // A setting as the database holds it: the cache is dropped first, so
  // what the sheet left unsaved is lost.
  int32_t Stored(uint32_t id) {
    // Drops the profile settings cache before reading, so the value comes from the database. A
    // change that was only cached and never saved reads differently here than through Value.
    UnloadProfileSettingsCache(store());
    return Value(id);
  }
  std::u16string StoredText(uint32_t id) {
    UnloadProfileSettingsCache(store());
    return TextValue(id);
  }
  // Which of `ids` the page shows.
  static std::vector<int> ShownOf(HWND page, std::vector<int> ids) {
    std::vector<int> shown;
    for (int id : ids)
      if (Visible(page, id)) shown.push_back(id);
    return shown;
  }
  static void Toggle(HWND page, int id) { SendDlgItemMessageW(page, id, BM_CLICK, 0, 0); }
  static bool Checked(HWND page, int id) { return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Gives an empty string when the combo has no selection, since CB_GETCURSEL returns -1 and no
  // text is copied.
  static std::u16string Selected(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    WCHAR text[96] = {};
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return reinterpret_cast<const char16_t*>(text);
  }
  // Reads each list box entry into a 64-unit buffer.
  static std::vector<std::u16string> ListTexts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    for (LRESULT i = 0, n = SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendDlgItemMessageW(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(reinterpret_cast<const char16_t*>(text));
    }
    return texts;
  }
};

// Each case opens the sheet, records the page it opened on, switches to Controls and reads the
// preference while the sheet is still open. The stored 7 and 0 open on the Cards page.
TEST_F(AdvancedSettingsTest, OpensOnTheStoredPageAndKeepsTheLastSeen) {
  const std::pair<int32_t, int> cases[] = {
      {7, kAdvancedCardsPage}, {3, kAdvancedTestsPage}, {4, kAdvancedScoringPage}, {0, kAdvancedCardsPage}};
  for (const auto& [stored, page] : cases) {
    SetPref(kPrefAdvancedSettingsPage, stored);
    HWND current = nullptr, expected = nullptr;
    int32_t afterSwitch = -1;
    WithAdvanced([&](HWND sheet) {
      // AdvancedSettingsPageWindows holds the page windows only while the sheet exists; after it
      // closes every entry is null.
      current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      expected = AdvancedSettingsPageWindows[page];
      AutoSetPropertySheetPage(sheet, kAdvancedControlsPage);
      afterSwitch = Pref(kPrefAdvancedSettingsPage);
    });
    EXPECT_NE(current, nullptr) << stored;
    EXPECT_EQ(current, expected) << stored;
    EXPECT_EQ(afterSwitch, kAdvancedControlsPage) << stored;
    EXPECT_EQ(Pref(kPrefAdvancedSettingsPage), kAdvancedControlsPage);
    for (HWND w : AdvancedSettingsPageWindows) EXPECT_EQ(w, nullptr) << "pages are gone with the sheet";
  }

  // The hub's "Advanced Settings" opens it.
  bool opened = false;
  // The hub's button 3004 is clicked inside a nested WithSheet, so the sheet it opens is closed
  // again before OK closes the hub.
  int hub = AutoHookDialog(kFlashHubDialogId, [&](HWND dialog) {
    WithSheet([&] { Click(dialog, 3004); }, [&](HWND) { opened = true; });
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ShowFlashHub(main_);
  AutoUnhookDialog(hub);
  EXPECT_TRUE(opened);
}

TEST_F(AdvancedSettingsTest, CardsPageFollowsTheCardSelectionAndTheDay) {
  // These are all the Cards rows in one fixed order. `with` picks out a selection's own rows, adds
  // the limit rows when the selection is limited, and keeps the fixed order, so the result
  // compares directly with ShownOf.
  const std::vector<int> rows = {3560, 3561, 3542, 3543, 3544, 3562, 3549, 3552,
                                 3553, 3554, 3555, 3550, 3556, 3557, 3559, 3558};
  const std::vector<int> limits = {3554, 3555, 3550, 3556, 3557, 3559, 3558};
  auto with = [&](std::vector<int> own, bool limited) {
    if (limited) own.insert(own.end(), limits.begin(), limits.end());
    std::vector<int> ordered;
    for (int id : rows)
      if (std::find(own.begin(), own.end(), id) != own.end()) ordered.push_back(id);
    return ordered;
  };
  struct Case {
    int32_t selection;
    std::vector<int> shown;
  } const cases[] = {
      {kSelectFixed, with({3549, 3552, 3553}, false)},
      {kSelectRandom, with({3560, 3561}, true)},
      {kSelectRepetitionSpaced, with({3543, 3544, 3562}, true)},
      {kSelectFrequency, with({3542}, true)},
  };
  // Day type 0 hides the start-time controls 3547 and 3548 until the calendar day type is chosen.
  // The stored start of 3600 is overwritten below.
  Set(kProCarddaytype, 0);
  Set(kProCarddaystarttime, 3600);
  std::vector<std::vector<int>> shown;
  std::vector<int32_t> stored;
  bool startHidden = false, startShown = false;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedCardsPage);
    for (const Case& c : cases) {
      Choose(page, 3541, c.selection);
      shown.push_back(ShownOf(page, rows));
      stored.push_back(Value(kProCardselection));
    }
    startHidden = !Visible(page, 3547) && !Visible(page, 3548);
    Choose(page, 3546, kDayTypeCalendar);
    startShown = Visible(page, 3547) && Visible(page, 3548);
    // Only the time fields (7:30:15) count, so the stored start becomes 27015.
    SYSTEMTIME st{2000, 1, 6, 1, 7, 30, 15, 0};
    SendDlgItemMessageW(page, 3548, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    Choose(page, 3555, 40);
    // Edit 3544 is hidden once Frequency is chosen, yet its 150 is still stored.
    SetDlgItemTextW(page, 3544, u"150");
    // The Frequency preset had checked 3542, so this click unchecks it and 0 is stored.
    Toggle(page, 3542);
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(shown[i], cases[i].shown) << "selection " << cases[i].selection;
    // Value is read through the cache inside the sheet, so each selection is already there as soon
    // as it is chosen.
    EXPECT_EQ(stored[i], cases[i].selection) << "written at once";
  }
  EXPECT_TRUE(startHidden);
  EXPECT_TRUE(startShown);
  EXPECT_EQ(Stored(kProCardselection), kSelectFrequency);
  EXPECT_EQ(Stored(kProCarddaytype), kDayTypeCalendar);
  EXPECT_EQ(Stored(kProCarddaystarttime), 7 * 3600 + 30 * 60 + 15);
  EXPECT_EQ(Stored(kProLimitunlearnedmaxcards), 40);
  EXPECT_EQ(Stored(kProCardpointsday), 150) << "hidden rows keep what they show";
  EXPECT_EQ(Stored(kProSelectionnorepeat), 0) << "checked by the preset, then unchecked";

  // With hours the start time is neither shown nor written.
  Set(kProCarddaytype, 0);
  // With day type 0, the 9:00 set in the hidden control is not written, and the earlier 27015
  // stays.
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedCardsPage);
    SYSTEMTIME st{2000, 1, 6, 1, 9, 0, 0, 0};
    SendDlgItemMessageW(page, 3548, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  });
  EXPECT_EQ(Stored(kProCarddaystarttime), 7 * 3600 + 30 * 60 + 15);

  // Rows of hidden controls give up their place: the day type follows the
  // selection's row, the limit the day type.
  struct Stack {
    int32_t selection, dayType;
    int dayBelowSelection, limitBelowDay;  // dialog units between the tops
  } const stacks[] = {
      {kSelectRandom, 0, 30, 14}, {kSelectRepetitionSpaced, 0, 42, 14}, {kSelectRandom, kDayTypeCalendar, 30, 30}};
  for (const Stack& k : stacks) {
    Set(kProCardselection, k.selection);
    Set(kProCarddaytype, k.dayType);
    int day = 0, limit = 0;
    RECT unit{0, 0, 0, 1};
    WithAdvanced([&](HWND sheet) {
      HWND page = Page(sheet, kAdvancedCardsPage);
      auto top = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(page, id), &r);
        return static_cast<int>(r.top);
      };
      // These gaps are between window tops in pixels. They are converted to dialog units below, so
      // the expectations do not depend on the screen.
      day = top(3546) - top(3541);
      limit = top(3554) - top(3546);
      unit = RECT{0, 0, 0, 100};
      MapDialogRect(page, &unit);
    });
    // Rounds to the nearest dialog unit. For example, if 100 units map to 163 pixels, a 49-pixel
    // gap gives (4900 + 81) / 163 = 30.
    auto units = [&](int pixels) { return (pixels * 100 + unit.bottom / 2) / unit.bottom; };
    EXPECT_EQ(units(day), k.dayBelowSelection) << k.selection << "/" << k.dayType;
    EXPECT_EQ(units(limit), k.limitBelowDay) << k.selection << "/" << k.dayType;
  }
}

// Stored 0 toggled on saves 1 and shows the Dicts button. Stored 1 or 3 toggled off saves 0 and
// hides it. Stored 2 or 3 left alone keep their mode.
TEST_F(AdvancedSettingsTest, ForceDefnsFromDictsKeepsAStoredMode) {
  struct Case {
    int32_t stored;
    bool toggle;
    bool buttonBefore, buttonAfter;
    int32_t saved;
  } const cases[] = {
      {0, true, false, true, 1}, {1, true, true, false, 0}, {2, false, true, true, 2},
      {3, false, true, true, 3}, {3, true, true, false, 0},
  };
  for (const Case& c : cases) {
    Set(kProForcedicts, c.stored);
    bool before = false, after = false;
    WithAdvanced([&](HWND sheet) {
      HWND page = Page(sheet, kAdvancedDisplayPage);
      before = Visible(page, 3512);
      if (c.toggle) Toggle(page, 3511);
      after = Visible(page, 3512);
    });
    EXPECT_EQ(before, c.buttonBefore) << c.stored;
    EXPECT_EQ(after, c.buttonAfter) << c.stored;
    EXPECT_EQ(Stored(kProForcedicts), c.saved) << c.stored;
  }
}

TEST_F(AdvancedSettingsTest, DictsMovesTheChosenDictionariesAndStoresTheirOrder) {
  // The engine's Chinese-English dictionaries, in its order.
  DictSelection* all = NewDictSelection(engine(), 4096, nullptr, 0);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->chosenCount, 3);
  std::vector<DictIdPair> pairs(all->chosen, all->chosen + 3);
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < 3; ++i) {
    WCHAR name[kDictsNameUnits] = {};
    ASSERT_EQ(GetDictSelectionName(all, 0, i, name, kDictsNameUnits), 0);
    names.push_back(reinterpret_cast<const char16_t*>(name));
  }
  int32_t n = 0;
  // The pointer returned by FreeDictSelection is released with LocalFree.
  LocalFree(FreeDictSelection(all, &n));
  for (const char16_t* name : {u"Words", u"More", u"Third"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "each dictionary by its name";
  // Builds the stored order text: "creator:dictId," for each pair, in the order given.
  auto pairText = [&](std::vector<int> order) {
    std::u16string text;
    for (int i : order) {
      const std::string s = std::to_string(static_cast<int32_t>(pairs[i].creator)) + ":" +
                            std::to_string(static_cast<int32_t>(pairs[i].dictId)) + ",";
      text += std::u16string(s.begin(), s.end());
    }
    return text;
  };

  // Chosen: the first; then the user adds, moves and removes.
  Set(kProLanguage, 4096);
  Set(kProForcedicts, 1);
  SetText(kProForcedictsorder, pairText({0}));
  struct Step {
    int button, list, select;
    std::vector<int> chosen, others;
    int selectedList, selectedAt;
  } const steps[] = {
      {3594, 3593, 0, {0, 1}, {2}, 3593, 0},     // "< Add" the second
      {3596, 3592, 1, {1, 0}, {2}, 3592, 0},     // "Up"
      {3597, 3592, 0, {0, 1}, {2}, 3592, 1},     // "Down"
      {3594, 3593, 0, {0, 1, 2}, {}, 3593, -1},  // "< Add" the last available
      {3595, 3592, 0, {1, 2}, {0}, 3592, 0},     // "> Remove" the first chosen
      {3596, 3592, -1, {1, 2}, {0}, 3592, -1},   // nothing selected: nothing moves
      {3597, 3592, 0, {2, 1}, {0}, 3592, 1},
  };
  auto namesOf = [&](const std::vector<int>& order) {
    std::vector<std::u16string> out;
    for (int i : order) out.push_back(names[i]);
    return out;
  };
  std::vector<std::vector<std::u16string>> chosenSeen, othersSeen;
  std::vector<int> selectedSeen;
  std::vector<std::u16string> initialChosen;
  int dicts = AutoHookDialog(kChooseDictsDialogId, [&](HWND dialog) {
    initialChosen = ListTexts(dialog, 3592);
    for (const Step& s : steps) {
      SendDlgItemMessageW(dialog, 3592, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SendDlgItemMessageW(dialog, 3593, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      if (s.select >= 0) SendDlgItemMessageW(dialog, s.list, LB_SETCURSEL, static_cast<WPARAM>(s.select), 0);
      Click(dialog, s.button);
      chosenSeen.push_back(ListTexts(dialog, 3592));
      othersSeen.push_back(ListTexts(dialog, 3593));
      selectedSeen.push_back(static_cast<int>(SendDlgItemMessageW(dialog, s.selectedList, LB_GETCURSEL, 0, 0)));
    }
    // Custom is checked and fallback is left unchecked before OK, so mode 2 is stored.
    SendDlgItemMessageW(dialog, 3598, BM_SETCHECK, BST_CHECKED, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  // Button 3512 is shown because the stored mode is 1, and clicking it opens the hooked dialog.
  WithAdvanced([&](HWND sheet) { Click(Page(sheet, kAdvancedDisplayPage), 3512); });
  AutoUnhookDialog(dicts);
  EXPECT_EQ(initialChosen, namesOf({0}));
  ASSERT_EQ(chosenSeen.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(chosenSeen[i], namesOf(steps[i].chosen)) << "step " << i;
    EXPECT_EQ(othersSeen[i], namesOf(steps[i].others)) << "step " << i;
    EXPECT_EQ(selectedSeen[i], steps[i].selectedAt) << "step " << i;
  }
  // The chosen list as the last step left it, third then second, is stored in that order.
  EXPECT_EQ(StoredText(kProForcedictsorder), pairText({2, 1}));
  EXPECT_EQ(Stored(kProForcedicts), 2) << "custom definitions; the Display page kept the mode";

  // The two boxes as the stored mode.
  struct Mode {
    bool custom, fallback;
    int32_t mode;
  } const modes[] = {{true, true, 3}, {false, true, 1}, {true, false, 2}, {false, false, 1}};
  // Each dialog first shows the boxes for the previously stored mode. It is then closed with
  // WM_CLOSE rather than OK, and the boxes are still stored while the order text stays as it was.
  for (const Mode& m : modes) {
    bool shownCustom = false, shownFallback = false;
    const int32_t before = Stored(kProForcedicts);
    dicts = AutoHookDialog(kChooseDictsDialogId, [&](HWND dialog) {
      shownCustom = Checked(dialog, 3598);
      shownFallback = Checked(dialog, 3599);
      SendDlgItemMessageW(dialog, 3598, BM_SETCHECK, m.custom ? BST_CHECKED : BST_UNCHECKED, 0);
      SendDlgItemMessageW(dialog, 3599, BM_SETCHECK, m.fallback ? BST_CHECKED : BST_UNCHECKED, 0);
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    WithAdvanced([&](HWND sheet) { Click(Page(sheet, kAdvancedDisplayPage), 3512); });
    AutoUnhookDialog(dicts);
    EXPECT_EQ(shownCustom, CustomDefnsChecked(before));
    EXPECT_EQ(shownFallback, FallbackChecked(before));
    EXPECT_EQ(Stored(kProForcedicts), m.mode) << m.custom << m.fallback;
    EXPECT_EQ(StoredText(kProForcedictsorder), pairText({2, 1})) << "the order stays";
  }
}

// Change 2 shows 3537 and 3536. Changes 0 and 1 show 3538 and 3532.
TEST_F(AdvancedSettingsTest, ControlsShowWhatTheScoreButtonDoes) {
  struct Case {
    int32_t change;
    std::vector<int> shown;
  } const cases[] = {{2, {3537, 3536}}, {0, {3538, 3532}}, {1, {3538, 3532}}};
  // Category 9999 matches no category, so the combo falls back to its first entry, "A".
  Set(kProButtonwhichcat, 9999);  // no such category
  Set(kProButtondelete, 0);
  std::vector<std::vector<int>> shown;
  std::u16string category;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedControlsPage);
    category = Selected(page, 3534);
    for (const Case& c : cases) {
      Choose(page, 3530, c.change);
      shown.push_back(ShownOf(page, {3538, 3537, 3532, 3536}));
    }
    // The loop leaves change 1 chosen. Then category d is chosen, delete is toggled from 0 to 1,
    // and target 25 is typed; all four are stored.
    Choose(page, 3534, cat_.d);
    Toggle(page, 3527);
    SetDlgItemTextW(page, 3531, u"25");
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Both sides are sorted because only which controls are shown is checked, not their order.
    std::vector<int> want = cases[i].shown;
    std::sort(want.begin(), want.end());
    std::vector<int> got = shown[i];
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << "change " << cases[i].change;
  }
  EXPECT_EQ(category, u"A") << "a category that is gone gives way to the first";
  EXPECT_EQ(Stored(kProButtonscorechange), 1);
  EXPECT_EQ(Stored(kProButtonwhichcat), cat_.d);
  EXPECT_EQ(Stored(kProButtondelete), 1);
  EXPECT_EQ(Stored(kProButtonscoretarget), 25);
}

TEST_F(AdvancedSettingsTest, TestsPageDrawBoxHeightAndCustomCategories) {
  struct Case {
    int32_t stored;
    bool toggle;
    bool shownChecked;
    int32_t saved;
  } const cases[] = {{30, false, false, 19}, {33, false, true, 33}, {30, true, false, 33}, {40, true, true, 19}};
  for (const Case& c : cases) {
    Set(kProDrawboxheight, c.stored);
    bool shown = false;
    WithAdvanced([&](HWND sheet) {
      HWND page = Page(sheet, kAdvancedTestsPage);
      shown = Checked(page, 3583);
      if (c.toggle) Toggle(page, 3583);
    });
    EXPECT_EQ(shown, c.shownChecked) << c.stored;
    EXPECT_EQ(Stored(kProDrawboxheight), c.saved) << c.stored;
  }

  // "Set" only for custom categories.
  Set(kProChoicesfrom, 0);
  std::vector<bool> set;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedTestsPage);
    set.push_back(Visible(page, 3574));
    // "Set" is shown for 2 and hidden for 1, starting from a hidden state at 0.
    for (int32_t from : {2, 1, 2}) {
      Choose(page, 3573, from);
      set.push_back(Visible(page, 3574));
    }
  });
  EXPECT_EQ(set, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(Stored(kProChoicesfrom), 2);

  // "Set": the picker over the stored list, "Uncategorized" listed; what it
  // hands back is stored.
  auto list = [](std::vector<int32_t> ids) {
    std::u16string text;
    for (int32_t id : ids) {
      const std::string n = std::to_string(id) + ",";
      text += std::u16string(n.begin(), n.end());
    }
    return text;
  };
  SetText(kProChoicescustomcats, list({cat_.b}));
  std::vector<int32_t> checkedAtStart, listed;
  int picker = AutoHookDialog(kCategoryPickerDialogId, [&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, 3251);
    // Walks the tree depth-first, recording every item's id and the ids of checked items. This
    // shows whether subcategories of a stored category start checked.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
      for (; item; item = reinterpret_cast<HTREEITEM>(
                       SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        TVITEMW it{};
        it.mask = TVIF_HANDLE | TVIF_PARAM;
        it.hItem = item;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        listed.push_back(static_cast<int32_t>(it.lParam));
        if (IsTreeItemChecked(tree, item)) checkedAtStart.push_back(static_cast<int32_t>(it.lParam));
        walk(reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
      }
    };
    walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    // "All Off" followed by OK stores an empty list, which is read inside the sheet after the Set
    // click returns.
    Click(dialog, 3253);  // All Off
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  std::u16string afterOff;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedTestsPage);
    Click(page, 3574);
    afterOff = TextValue(kProChoicescustomcats);
  });
  AutoUnhookDialog(picker);
  EXPECT_EQ(checkedAtStart, std::vector<int32_t>{cat_.b}) << "the stored set, without its subcategories";
  EXPECT_NE(std::find(listed.begin(), listed.end(), kCategoryUncategorized), listed.end());
  EXPECT_EQ(afterOff, u"");
  // "All On" followed by WM_CLOSE still stores the picker's result: every category and
  // Uncategorized.
  picker = AutoHookDialog(kCategoryPickerDialogId, [&](HWND dialog) {
    Click(dialog, 3252);  // All On
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  WithAdvanced([&](HWND sheet) { Click(Page(sheet, kAdvancedTestsPage), 3574); });
  AutoUnhookDialog(picker);
  // The stored text lists ids in ascending order, so the expected list is sorted the same way.
  std::vector<int32_t> all{kCategoryUncategorized, cat_.a, cat_.b, cat_.c, cat_.d};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(StoredText(kProChoicescustomcats), list(all));
}

TEST_F(AdvancedSettingsTest, ScoringTypeShowsItsGroups) {
  // These are the controls of the manual group that show without the "to" or "of last" extras.
  // `all` is every control the Scoring page can show.
  const std::vector<int> manual = {3405, 3406, 3407, 3409, 3410, 3411, 3413, 3414, 3415, 3417, 3418, 3419, 3430, 3431};
  const std::vector<int> all = {3405, 3406, 3407, 3408, 3409, 3410, 3411, 3412, 3413, 3414, 3415, 3416, 3417,
                                3418, 3419, 3420, 3430, 3431, 3403, 3433, 3436, 3438, 3440, 3434, 3435, 3429};
  auto sorted = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  auto plus = [&](std::vector<int> v, std::vector<int> more) {
    v.insert(v.end(), more.begin(), more.end());
    return sorted(v);
  };
  struct Case {
    int32_t type;
    std::vector<int> shown;
  } const cases[] = {
      {kScoringNone, {}},
      {kScoringStatsOnly, {}},
      {kScoringManual, plus(manual, {3429})},
      {kScoringOldAutomatic, sorted({3403, 3433, 3434, 3435, 3429})},
      {kScoringAutomatic, sorted({3436, 3438, 3440, 3434, 3435, 3429})},
  };
  Set(kProScoreincreaseamttarget, 0);
  Set(kProScoreincreasemode, 0);
  Set(kProScoredecreaseamttarget, 0);
  Set(kProScoredecreasemode, 0);
  // 7 lies above the aggressiveness table, so it shows as the last level. It is stored as 5 only
  // after Old Automatic has been shown.
  Set(kProScoreaggressiveness, 7);
  std::vector<std::vector<int>> shown;
  std::vector<int> manualTo, manualOfLast;
  std::u16string aggressiveness;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedScoringPage);
    for (const Case& c : cases) {
      Choose(page, 3402, c.type);
      shown.push_back(sorted(ShownOf(page, all)));
      if (c.type == kScoringOldAutomatic) aggressiveness = Selected(page, 3403);
    }
    Choose(page, 3402, kScoringManual);
    // "To" shows 3408 and 3417, but not 3409 or 3416. "Of last" shows 3420, but not 3412.
    Choose(page, 3407, kChangeTargetTo);
    manualTo = sorted(ShownOf(page, {3408, 3409, 3416, 3417}));
    Choose(page, 3419, kHistoryNOfLast);
    manualOfLast = sorted(ShownOf(page, {3412, 3420}));
    // The sheet closes with type None, and that type is stored.
    Choose(page, 3402, kScoringNone);
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << "type " << cases[i].type;
  EXPECT_EQ(aggressiveness, u"6 (fastest)") << "7 shows as the last level";
  EXPECT_EQ(manualTo, (std::vector<int>{3408, 3417})) << "\"to\" shows pts; \"by\" the unit";
  EXPECT_EQ(manualOfLast, (std::vector<int>{3420})) << "only \"of last\" has its count";
  EXPECT_EQ(Stored(kProScoretype), kScoringNone);
  EXPECT_EQ(Stored(kProScoreincreaseamttarget), kChangeTargetTo);
  EXPECT_EQ(Stored(kProScoreaggressiveness), 5) << "clamped once Old Automatic showed it";

  // The shown group's values are saved; an alternative count only for "of
  // last", and aggressiveness clamped once Old Automatic shows it.
  struct Save {
    int32_t type, mode;
    int32_t altAfter, aggressivenessAfter;
  } const saves[] = {
      {kScoringManual, 0, 50, 7},
      {kScoringManual, kHistoryNOfLast, 1, 7},
      {kScoringOldAutomatic, 0, 50, 5},
  };
  // The sheet is only opened on the Scoring page and closed. Under Manual with mode 0 the
  // alternative count 50 stays. With "of last" it is written as 1. Old Automatic clamps the
  // aggressiveness of 7 to 5, while Manual leaves it at 7.
  for (const Save& s : saves) {
    Set(kProScoretype, s.type);
    Set(kProScoreincreasemode, s.mode);
    Set(kProScoreincreasealtcount, 50);
    Set(kProScoreaggressiveness, 7);
    WithAdvanced([&](HWND sheet) { Page(sheet, kAdvancedScoringPage); });
    EXPECT_EQ(Stored(kProScoreincreasealtcount), s.altAfter) << s.type << "/" << s.mode;
    EXPECT_EQ(Stored(kProScoreaggressiveness), s.aggressivenessAfter) << s.type << "/" << s.mode;
  }
}

TEST_F(AdvancedSettingsTest, ManageMakesAScorefileTheComboOffers) {
  Set(kProScoretype, kScoringAutomatic);
  std::vector<std::u16string> before, after;
  // The name dialog gets "Second" and is sent its OK (4178) synchronously. It is opened by New
  // (4091) in the scorefiles dialog, which Manage (3428) opens.
  int name = AutoHookDialog(kListNameDialogId, [&](HWND dialog) {
    SetDlgItemTextW(dialog, 4174, u"Second");
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4178, BN_CLICKED), 0);
  });
  int files = AutoHookDialog(kScorefilesDialogId, [&](HWND dialog) {
    Click(dialog, 4091);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  int32_t chosen = -1;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedScoringPage);
    before = Texts(page, 3401);
    Click(page, 3428);
    after = Texts(page, 3401);
    // The last entry's item data is the new scorefile's id, and choosing it writes that id to
    // kProScorefile.
    Choose(page, 3401,
           static_cast<int32_t>(
               SendDlgItemMessageW(page, 3401, CB_GETITEMDATA, static_cast<WPARAM>(after.size() - 1), 0)));
    chosen = Value(kProScorefile);
  });
  AutoUnhookDialog(name);
  AutoUnhookDialog(files);
  EXPECT_EQ(std::find(before.begin(), before.end(), u"Second"), before.end());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), u"Second") << "the page loaded again when the dialog closed";
  EXPECT_GT(chosen, 0);
  EXPECT_EQ(Stored(kProScorefile), chosen);
}

TEST_F(AdvancedSettingsTest, ParametersRoundTripTheirNumbersAndTheBox) {
  // Finds the 20 edit rows of the Parameters dialog and gives each one its own starting value of
  // 100 + k.
  const AdvancedPageBindings b = ParametersBindings();
  std::vector<int> edits;
  for (int i = 0; i < b.count; ++i)
    if (b.rows[i].kind == kBindEdit) edits.push_back(i);
  ASSERT_EQ(edits.size(), 20u);
  for (size_t k = 0; k < edits.size(); ++k) Set(b.rows[edits[k]].setting, 100 + static_cast<int32_t>(k));
  Set(kProScoreunlearnednodoublediffdec, 0);
  Set(kProScoretype, kScoringAutomatic);
  std::vector<std::u16string> shown;
  bool boxShown = true;
  int params = AutoHookDialog(kScoreParametersDialogId, [&](HWND dialog) {
    for (int i : edits) {
      shown.push_back(Text(dialog, b.rows[i].control));
      // Each edit gets the negative of its own control id, so every row saves a value that no
      // other row saves.
      const std::string next = std::to_string(-(b.rows[i].control));
      SetDlgItemTextW(dialog, b.rows[i].control,
                      reinterpret_cast<const WCHAR*>(std::u16string(next.begin(), next.end()).c_str()));
    }
    boxShown = Checked(dialog, 3481);
    SendDlgItemMessageW(dialog, 3481, BM_SETCHECK, BST_CHECKED, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  bool tweakShown = false;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedScoringPage);
    // Button 3436 is shown under the automatic scoring type set above, and clicking it opens the
    // hooked dialog.
    tweakShown = Visible(page, 3436);
    Click(page, 3436);
  });
  AutoUnhookDialog(params);
  EXPECT_TRUE(tweakShown);
  ASSERT_EQ(shown.size(), edits.size());
  for (size_t k = 0; k < edits.size(); ++k) {
    const std::string want = std::to_string(100 + k);
    EXPECT_EQ(shown[k], std::u16string(want.begin(), want.end())) << b.rows[edits[k]].control;
    EXPECT_EQ(Stored(b.rows[edits[k]].setting), -b.rows[edits[k]].control);
  }
  // The box starts unchecked from the stored 0. Checking it and pressing OK stores 1.
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(Stored(kProScoreunlearnednodoublediffdec), 1);
}

// Four choices chosen here are four choice cells in the test window.
TEST_F(AdvancedSettingsTest, NumberOfChoicesReachesTheTest) {
  OneCharacterChoices({cat_.a, cat_.d}, 5);
  // Four choices are chosen on the Tests page and stored. The test window opened afterwards has
  // four choice cells, all of them filled.
  WithAdvanced([&](HWND sheet) { Choose(Page(sheet, kAdvancedTestsPage), 3571, 4); });
  EXPECT_EQ(Stored(kProNumchoices), 4);
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Shown(kTestIdChoices));
  EXPECT_EQ(SendMessageW(Item(kTestIdChoices), kChoicesGetCount, 0, 0), 4);
  EXPECT_EQ(TestWindow.choicesFilled, 4);
}

// A full disk or a read-only store: the changes cannot be written. The
// user is told, and the sheet opened again shows what the store holds, not
// the changes that were lost.
TEST_F(AdvancedSettingsTest, SettingsTheStoreRefusesAreSaidAndNotShownAgain) {
  Set(kProCardselection, kSelectFixed);
  Set(kProCarddaytype, 0);
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  // Reads the item data of a combo's selected entry, which is the setting's value rather than its
  // position in the list.
  const auto chosen = [](HWND page, int id) {
    const LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    return static_cast<int32_t>(SendDlgItemMessageW(page, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  };
  {
    // While `refused` is in scope, the store refuses writes. Closing the sheet shows the expected
    // box once, and no scripted expectation may fail.
    flashfix::RefusedWrites refused(store());
    AutoExpectMessageBox(u"Sorry, the settings could not be saved; the previous settings are kept.", u"Save Failed",
                         IDOK);
    WithAdvanced([&](HWND sheet) {
      HWND page = Page(sheet, kAdvancedCardsPage);
      Choose(page, 3541, kSelectRandom);
      Choose(page, 3546, kDayTypeCalendar);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
    // Opened and closed unchanged: the rows the store lacks are written as
    // the 0 they read as, and failing loses nothing the user saw.
    const size_t boxes = AutoMessageBoxLog().size();
    // Opening and closing the sheet without changes produces no message box while writes are still
    // refused.
    WithAdvanced([](HWND) {});
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes) << "nothing to say";
  }
  int32_t selection = -1, day = -1;
  WithAdvanced([&](HWND sheet) {
    HWND page = Page(sheet, kAdvancedCardsPage);
    selection = chosen(page, 3541);
    day = chosen(page, 3546);
  });
  // Once writes are allowed again, the sheet and the database both hold the values saved before
  // the refused changes.
  EXPECT_EQ(selection, kSelectFixed);
  EXPECT_EQ(day, 0);
  EXPECT_EQ(Stored(kProCardselection), kSelectFixed);
  EXPECT_EQ(Stored(kProCarddaytype), 0);
}

// The same with another program holding the file past the wait: the box
// says the file is in use by another program.
TEST_F(AdvancedSettingsTest, SettingsRefusedByAnotherProgramsLockNameIt) {
  Set(kProCardselection, kSelectFixed);
  ASSERT_EQ(SaveCurrentProfileSettings(store()), 0);
  {
    // Here the file is held by another program past the wait, and the box names that cause in its
    // own message.
    flashfix::HeldByAnotherProgram other(store());
    AutoExpectMessageBox(
        u"Sorry, the flashcard file is in use by another program. The settings could not be saved; "
        u"the previous settings are kept.",
        u"Save Failed", IDOK);
    WithAdvanced([&](HWND sheet) { Choose(Page(sheet, kAdvancedCardsPage), 3541, kSelectRandom); });
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
  EXPECT_EQ(Stored(kProCardselection), kSelectFixed);
}

}  // namespace
