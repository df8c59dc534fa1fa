// The character information sheet over the headless main window: the
// pop-up rules around it, the message pages without data, the details
// page's slots, levels and views (a short reference and a character it
// lacks leave slots empty), the stroke order page's buttons, play and
// speeds, the compounds page's lists, buttons and dictionary, and the
// real ways in from the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/char_info_state.h"
#include "app/main_actions.h"
#include "app/popup_definition.h"
#include "engine/lookup_services.h"
#include "platform/clock.h"
#include "tests/app/char_info_fixture.h"
#include "tests/app/field_probe.h"
#include "tests/app/input_sheet_fixture.h"
#include "tests/app/reader_probe.h"
#include "tests/support/utf16_print.h"
#include "toolkit/control_selector.h"

namespace {

using charfix::CharInfoTest;
using charfix::kCantoneseField;
using charfix::kCharacterField;
using charfix::kDefinitionField;
using charfix::kFrequencyField;
using charfix::kStrokesField;
using mainfix::Shows;

// ---- The pop-up definition around the sheet ----

TEST_F(CharInfoTest, APopUpKeepsTheSheetOutAndTheSheetKeepsPopUpsOut) {
  // Opened from inside a pop-up: nothing.
  popupDefinitionOpen = 1;
  EXPECT_EQ(OpenCharInfoSheet(main_), -1);
  EXPECT_EQ(popupDefinitionBlocked, 0);
  popupDefinitionOpen = 0;

  int* plain = CountDialogs(6620);
  int* plainNoLine = CountDialogs(6600);
  bool shown = RunSheet(main_, u'人', [&](HWND sheet) {
    EXPECT_EQ(AutoGetWindowText(sheet), u"Character Info");
    EXPECT_EQ(popupDefinitionBlocked, 1);
    ShowPopupDefinition(main_, u"你好", 0, 0, -1);
    EXPECT_EQ(*plain + *plainNoLine, 0) << "a pop-up of its own is kept out";
    HWND page = ShowPage(sheet, kCompoundsPage);
    ASSERT_FALSE(ListRows(page, kCompoundsStartList).empty());
    PickRow(page, kCompoundsStartList, 0);
    Click(page, kPopupWordButton);
    EXPECT_EQ(*plainNoLine, 1) << "the word's pop-up is the sheet's own";
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(popupDefinitionBlocked, 0);
  ShowPopupDefinition(main_, u"你好", 0, 0, -1);
  EXPECT_EQ(*plain + *plainNoLine, 2) << "after the sheet, pop-ups show again";
}

// ---- Without data ----

class CharInfoWithoutDataTest : public CharInfoTest {
 protected:
  CharInfoWithoutDataTest() {
    reference_ = charfix::kNoReference;
    strokes_ = false;
  }
};

TEST_F(CharInfoWithoutDataTest, TheDetailsAndStrokePagesSayWhatIsMissing) {
  SetPref(kPrefCharInfoPage, 0);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND details = Page(sheet, kDetailsPage);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(GetDialogTemplateId(details), kCharDetailsMissingDialog);
    EXPECT_EQ(StaticText(details, kDetailsMissingText),
              u"Cannot find the Unihan character reference database file - please make sure you've installed it "
              u"correctly. (s2unihan.pdb)");
    HWND strokes = ShowPage(sheet, kStrokeOrderPage);
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(GetDialogTemplateId(strokes), kStrokeOrderMissingDialog);
    EXPECT_EQ(StaticText(strokes, kStrokeMissingText),
              u"Cannot find the stroke order database file - please make sure you've installed it correctly. "
              u"(s2stroke.pdb)");
    EXPECT_EQ(Pref(kPrefCharInfoPage), kStrokeOrderPage);
  }));
  // The sheet opens next time on the page left in front.
  EXPECT_TRUE(
      RunSheet(main_, u'你', [&](HWND sheet) { EXPECT_EQ(CurrentPage(sheet), Page(sheet, kStrokeOrderPage)); }));
}

// ---- Details ----

TEST_F(CharInfoTest, DetailsShowTheCharacterItsCodeAndTheChosenFields) {
  struct Case {
    const char* what;
    std::vector<int32_t> stored;  // preference array 1
    std::vector<int> selected;    // each slot's combo selection
    std::vector<std::u16string> values;
  } cases[] = {
      {"the stored fields",
       {int32_t{kDefinitionField}, int32_t{kFrequencyField}, int32_t{kStrokesField}},
       {2, 3, 4},
       {u"you", u"1", u"7"}},
      {"slot 1's stored field is rare: the second listed field",
       {int32_t{kDefinitionField}, int32_t{kCantoneseField}, int32_t{kCharacterField}},
       {2, 1, 0},
       {u"you", u"nǐ", u"你"}},
      {"no stored fields (the defaults name none of these): each slot its own position",
       {62, 19, 14},
       {0, 1, 2},
       {u"你", u"nǐ", u"you"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPref(kPrefCharInfoPage, 0);
    SetPref(kPrefDetailsView, 0);
    SetPref(kPrefDetailLevel, 2);
    SetPrefArray(engine(), kPrefArrayDetailFields, c.stored.data(), static_cast<uint32_t>(c.stored.size()));
    EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
      HWND page = Page(sheet, kDetailsPage);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(StaticText(page, kDetailCodeText), u"00004F60");
      // Character, Pinyin, Definition, Frequency and Strokes: not Cantonese.
      const std::vector<std::u16string> listed = {u"Character", u"Pinyin", u"Definition", u"Frequency", u"Strokes"};
      for (int s = 0; s < kDetailSlots; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ComboItems(page, kDetailCombo + 2 * s), listed);
        EXPECT_EQ(ComboSelection(page, kDetailCombo + 2 * s), c.selected[s]);
        EXPECT_TRUE(Shows(ItemText(page, kDetailValue + 2 * s), c.values[s]));
      }
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kDetailZoombox)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kAllDetailsField)));
    }));
  }
}

TEST_F(CharInfoTest, ChoosingAFieldShowsItAndKeepsItForTheSlot) {
  SetPref(kPrefCharInfoPage, 0);
  EXPECT_TRUE(RunSheet(main_, u'好', [&](HWND sheet) {
    HWND page = Page(sheet, kDetailsPage);
    Choose(page, kDetailCombo + 4, 2);  // slot 2: Definition
    EXPECT_TRUE(Shows(ItemText(page, kDetailValue + 4), u"good, well"));
    EXPECT_EQ(GetPrefArrayItem(engine(), kPrefArrayDetailFields, 2), static_cast<int32_t>(kDefinitionField));
  }));
}

TEST_F(CharInfoTest, RareFieldsComeAndGoWithRare) {
  SetPref(kPrefCharInfoPage, 0);
  SetPref(kPrefDetailLevel, 2);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND page = Page(sheet, kDetailsPage);
    EXPECT_EQ(IsDlgButtonChecked(page, kDetailRareCheck), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(ComboItems(page, kDetailCombo).size(), 5u);
    EXPECT_FALSE(Shows(ItemText(page, kAllDetailsField), u"Cantonese"));
    EXPECT_TRUE(Shows(ItemText(page, kAllDetailsField), u"Frequency"));
    Check(page, kDetailRareCheck, true);
    EXPECT_EQ(Pref(kPrefDetailLevel), 5);
    EXPECT_EQ(ComboItems(page, kDetailCombo).size(), 6u);
    EXPECT_TRUE(Shows(ItemText(page, kAllDetailsField), u"Cantonese"));
    EXPECT_TRUE(Shows(ItemText(page, kAllDetailsField), u"nei5"));
    Check(page, kDetailRareCheck, false);
    EXPECT_EQ(Pref(kPrefDetailLevel), 2);
    EXPECT_EQ(ComboItems(page, kDetailCombo).size(), 5u);
    EXPECT_FALSE(Shows(ItemText(page, kAllDetailsField), u"Cantonese"));
  }));
  // Opened again with the level kept: "Rare" is checked.
  SetPref(kPrefDetailLevel, 5);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    EXPECT_EQ(IsDlgButtonChecked(Page(sheet, kDetailsPage), kDetailRareCheck), static_cast<UINT>(BST_CHECKED));
  }));
}

TEST_F(CharInfoTest, TheViewButtonsSwapTheSlotsForAllDetails) {
  SetPref(kPrefCharInfoPage, 0);
  SetPref(kPrefDetailsView, 0);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND page = Page(sheet, kDetailsPage);
    auto shown = [&](int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; };
    EXPECT_FALSE(shown(kSelectedDetailsButton));
    Click(page, kAllDetailsButton);
    EXPECT_EQ(Pref(kPrefDetailsView), 1);
    EXPECT_TRUE(shown(kAllDetailsField));
    EXPECT_TRUE(shown(kSelectedDetailsButton));
    EXPECT_TRUE(shown(kDetailCodeText));
    for (int id : {int{kDetailZoombox}, int{kDetailCombo}, kDetailValue + 4, int{kAllDetailsButton}})
      EXPECT_FALSE(shown(id)) << id;
    Click(page, kSelectedDetailsButton);
    EXPECT_EQ(Pref(kPrefDetailsView), 0);
    EXPECT_FALSE(shown(kAllDetailsField));
    EXPECT_TRUE(shown(kDetailCombo + 2));
  }));
}

class CharInfoTwoFieldTest : public CharInfoTest {
 protected:
  CharInfoTwoFieldTest() { reference_ = charfix::kTwoFieldReference; }
};

// The slots a short reference cannot fill stay empty instead of naming a
// field past the list.
TEST_F(CharInfoTwoFieldTest, SlotsBeyondTheListedFieldsStayEmpty) {
  SetPref(kPrefCharInfoPage, 0);
  const int32_t stored[] = {7, 8, 9};
  SetPrefArray(engine(), kPrefArrayDetailFields, stored, 3);
  struct Case {
    WCHAR character;
    std::vector<int> selected;
    std::vector<std::u16string> values;
  } cases[] = {
      {u'好', {0, 1, -1}, {u"好", u"good, well", u""}}, {u'中', {-1, -1, -1}, {u"", u"", u""}},  // not in the reference
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(std::u16string(1, c.character)));
    EXPECT_TRUE(RunSheet(main_, c.character, [&](HWND sheet) {
      HWND page = Page(sheet, kDetailsPage);
      for (int s = 0; s < kDetailSlots; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ComboSelection(page, kDetailCombo + 2 * s), c.selected[s]);
        if (c.values[s].empty()) EXPECT_EQ(ItemText(page, kDetailValue + 2 * s), u"");
        else
          EXPECT_TRUE(Shows(ItemText(page, kDetailValue + 2 * s), c.values[s]));
      }
      if (c.character == u'中') {
        EXPECT_TRUE(ComboItems(page, kDetailCombo).empty());
        EXPECT_EQ(ItemText(page, kAllDetailsField), u"");
        EXPECT_EQ(StaticText(page, kDetailCodeText), u"00004E2D");
      }
    }));
  }
}

// ---- Stroke order ----

TEST_F(CharInfoTest, TheStrokeButtonsStepPlayAndRestart) {
  SetPref(kPrefCharInfoPage, 1);
  std::vector<std::u16string> whilePlaying;
  static HWND playingPage = nullptr;
  static std::vector<std::u16string>* seen = nullptr;
  seen = &whilePlaying;
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND page = Page(sheet, kStrokeOrderPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentPage(sheet), page);
    // Restart, step back, play, step, and the step drawn at once.
    const std::vector<int> images = {ProbeTapholdImage(GetDlgItem(page, kStrokeRestartButton)),
                                     ProbeTapholdImage(GetDlgItem(page, kStrokeBackButton)),
                                     ProbeTapholdImage(GetDlgItem(page, kStrokePlayButton)),
                                     ProbeTapholdImage(GetDlgItem(page, kStrokeStepButton)),
                                     ProbeTapholdImage(GetDlgItem(page, kStrokeShowStepButton))};
    EXPECT_EQ(images, (std::vector<int>{89, 36, 67, 79, 17}));
    EXPECT_EQ(Progress(page), u"0/3");
    Tap(page, kStrokeStepButton);
    EXPECT_EQ(Progress(page), u"1/3");
    Tap(page, kStrokeBackButton);
    EXPECT_EQ(Progress(page), u"0/3");

    // Play draws every stroke, the label naming the one being drawn.
    playingPage = page;
    SetSleepHook([] {
      const std::u16string now = Progress(playingPage);
      if (seen->empty() || seen->back() != now) seen->push_back(now);
    });
    DWORD before = GetTickCount();
    Tap(page, kStrokePlayButton);
    EXPECT_EQ(Progress(page), u"3/3");
    EXPECT_EQ(whilePlaying, (std::vector<std::u16string>{u"1/3", u"2/3", u"3/3"}));
    EXPECT_GE(GetTickCount() - before, 3u * 400u) << "three strokes at the medium speed";
    // Again: it starts over and plays every stroke.
    whilePlaying.clear();
    Tap(page, kStrokePlayButton);
    EXPECT_EQ(whilePlaying, (std::vector<std::u16string>{u"1/3", u"2/3", u"3/3"}));
    EXPECT_EQ(Progress(page), u"3/3");
    Tap(page, kStrokeRestartButton);
    EXPECT_EQ(Progress(page), u"0/3");

    // The other step draws one stroke at once.
    whilePlaying.clear();
    before = GetTickCount();
    Tap(page, kStrokeShowStepButton);
    EXPECT_EQ(Progress(page), u"1/3");
    EXPECT_EQ(GetTickCount(), before) << "no animation";
    SetSleepHook(nullptr);
  }));
  SetSleepHook(nullptr);
}

TEST_F(CharInfoTest, SpeedOutlineAndFadeGoToThePreferencesAndTheBox) {
  SetPref(kPrefCharInfoPage, 1);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND page = Page(sheet, kStrokeOrderPage);
    ASSERT_NE(Box(page), nullptr);
    EXPECT_EQ(ComboItems(page, kStrokeSpeedCombo), (std::vector<std::u16string>{u"Slow", u"Medium", u"Fast"}));
    EXPECT_EQ(ComboSelection(page, kStrokeSpeedCombo), 1);
    const struct {
      int item;
      int32_t pref;
      uint16_t ms;
    } speeds[] = {{0, 1, 600}, {1, 2, 400}, {2, 3, 200}};
    for (const auto& s : speeds) {
      Choose(page, kStrokeSpeedCombo, s.item);
      EXPECT_EQ(Pref(kPrefStrokeSpeed), s.pref);
      EXPECT_EQ(Box(page)->options.duration, s.ms);
    }
    Check(page, kStrokeOutlineCheck, true);
    Check(page, kStrokeFadeCheck, true);
    EXPECT_EQ(Pref(kPrefStrokeOutline), 1);
    EXPECT_EQ(Pref(kPrefStrokeFade), 1);
    EXPECT_EQ(Box(page)->options.outlineRest, 1);
    EXPECT_EQ(Box(page)->options.gradient, 1);
    Check(page, kStrokeOutlineCheck, false);
    EXPECT_EQ(Pref(kPrefStrokeOutline), 0);
    EXPECT_EQ(Box(page)->options.outlineRest, 0);
  }));
}

// With the Input sheet's radical file: 好 under 女.
class CharInfoRadicalTest : public CharInfoTest {
 protected:
  void BeforeStart() override {
    CharInfoTest::BeforeStart();
    tree_.Write("Program Files/Sorvi/radicals.pdb", sheetfix::RadicalFile());
  }
};

TEST_F(CharInfoRadicalTest, TheStrokePageNamesTheRadicalAndTheReading) {
  SetPref(kPrefCharInfoPage, 1);
  EXPECT_TRUE(RunSheet(main_, u'好', [&](HWND sheet) {
    HWND page = Page(sheet, kStrokeOrderPage);
    EXPECT_EQ(StaticText(page, kStrokeRadicalSelector), u"女");
    EXPECT_TRUE(Shows(ItemText(page, kStrokeEntryField), u"好"));
    EXPECT_TRUE(Shows(ItemText(page, kStrokeEntryField), u"hǎo"));
    // 好 has no strokes in the data: the box stays empty.
    EXPECT_EQ(Progress(page), u"0/0");
    Tap(page, kStrokePlayButton);
    EXPECT_EQ(Progress(page), u"0/0");
    // The box is square, its strokes loaded for its size.
    RECT r{};
    GetClientRect(GetDlgItem(page, kStrokebox), &r);
    EXPECT_EQ(r.right, r.bottom);
  }));
}

// ---- Compounds ----

class CompoundsTest : public CharInfoTest {
 protected:
  CompoundsTest() { more_ = true; }
  void SetUp() override {
    CharInfoTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefCharInfoPage, 2);
  }
};

bool StartsWith(const std::u16string& s, char16_t c) { return !s.empty() && s[0] == c; }

TEST_F(CompoundsTest, TheListsHoldWordsStartingAndEndingWithTheCharacter) {
  // The lists of each dictionary the button steps to, and a pick in one
  // list clearing the other's.
  EXPECT_TRUE(RunSheet(main_, u'人', [&](HWND sheet) {
    HWND page = Page(sheet, kCompoundsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentPage(sheet), page);
    std::vector<std::vector<std::u16string>> seen;
    for (int round = 0; round < 2; ++round) {
      const auto starting = ListRows(page, kCompoundsStartList);
      const auto ending = ListRows(page, kCompoundsOtherList);
      for (const auto& row : starting) EXPECT_TRUE(StartsWith(row, u'人')) << Utf8Of(row);
      for (const auto& row : ending) {
        EXPECT_FALSE(StartsWith(row, u'人')) << Utf8Of(row);
        EXPECT_NE(row.find(u'人'), std::u16string::npos) << Utf8Of(row);
      }
      EXPECT_EQ(ListSelection(page, kCompoundsStartList), kListNone);
      seen.push_back(starting);
      seen.push_back(ending);
      Tap(page, kCompoundsDictButton);
    }
    // "Words" lists 人 and 好人; "More" 人们, 人口 and 大人.
    std::u16string all;
    for (const auto& list : seen)
      for (const auto& row : list) all += row + u"|";
    for (const char16_t* word : {u"好人", u"人们", u"人口", u"大人"}) EXPECT_NE(all.find(word), std::u16string::npos);
    EXPECT_NE(seen[0], seen[2]) << "the button refilled the lists from the other dictionary";

    const auto starting = ListRows(page, kCompoundsStartList);
    const auto ending = ListRows(page, kCompoundsOtherList);
    ASSERT_FALSE(starting.empty());
    ASSERT_FALSE(ending.empty());
    PickRow(page, kCompoundsStartList, 0);
    PickRow(page, kCompoundsOtherList, 0);
    EXPECT_EQ(ListSelection(page, kCompoundsStartList), kListNone);
    EXPECT_EQ(ListSelection(page, kCompoundsOtherList), 0u);
    PickRow(page, kCompoundsStartList, 0);
    EXPECT_EQ(ListSelection(page, kCompoundsOtherList), kListNone);
  }));
}

TEST_F(CompoundsTest, ButtonsWithoutAWordDoNothing) {
  int* popups = CountDialogs(6600);
  // 我 is in neither dictionary; 人 has compounds, but none is picked.
  for (WCHAR c : {u'我', u'人'}) {
    EXPECT_TRUE(RunSheet(main_, c, [&](HWND sheet) {
      HWND page = Page(sheet, kCompoundsPage);
      EXPECT_EQ(ListRows(page, kCompoundsStartList).empty(), c == u'我');
      Click(page, kPopupWordButton);
      Click(page, kGoToWordButton);
      EXPECT_TRUE(IsWindow(sheet)) << "still open";
    }));
  }
  EXPECT_EQ(*popups, 0);
}

TEST_F(CompoundsTest, GoToWordClosesTheSheetAndShowsTheWord) {
  std::u16string word;
  const int hook = AutoHookDialog(-3, [&](HWND sheet) {
    Pump();
    HWND page = Page(sheet, kCompoundsPage);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kGoToWordButton)));
    const auto ending = ListRows(page, kCompoundsOtherList);
    if (!ending.empty()) {
      word = ending[0].substr(0, ending[0].find(u' '));
      PickRow(page, kCompoundsOtherList, 0);
      Click(page, kGoToWordButton);
    }
    // Only a sheet Go to word left open takes this.
    PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  CharInfoChar = u'人';
  CharInfoGoToFlag = 1;
  EXPECT_EQ(OpenCharInfoSheet(main_), 1) << "closed by Go to word";
  AutoUnhookDialog(hook);
  Pump();
  ASSERT_FALSE(word.empty());
  EXPECT_TRUE(Shows(DefinitionText(), word.substr(0, 2)));
  EXPECT_TRUE(Shows(InputText(), word.substr(0, 2)));
}

TEST_F(CompoundsTest, OverAnotherWindowThereIsNoGoToWord) {
  HWND other = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RunSheet(other, u'人', [&](HWND sheet) {
    HWND page = Page(sheet, kCompoundsPage);
    EXPECT_EQ(CharInfoGoToFlag, 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kGoToWordButton)));
    PickRow(page, kCompoundsStartList, 0);
    Click(page, kGoToWordButton);
    EXPECT_TRUE(IsWindow(sheet));
  }));
  DestroyWindow(other);
}

// ---- The ways in ----

TEST_F(CharInfoTest, TheMainWindowOpensItForTheCharacterTappedOrTheHeadword) {
  SetPref(kPrefCharInfoPage, 0);
  // 好's entry shown.
  SetInputText(u"hao");
  for (uint32_t i = 0; i < 12 && !Shows(DefinitionText(), u"good"); ++i) {
    LookupShowEntryAt(session(), i);
    Pump();
  }
  ASSERT_TRUE(Shows(DefinitionText(), u"good"));
  const size_t at = DefinitionText().find(u'好');
  ASSERT_NE(at, std::u16string::npos);

  struct Way {
    const char* what;
    std::function<void()> go;
  } ways[] = {
      // The pen down and up through the platform: the field holds the
      // capture until its pen-up ends, after the sheet.
      {"a tap on 好 (preference 192 = 2)",
       [&] { ASSERT_TRUE(ProbeTapFieldChar(definition(), static_cast<uint32_t>(at))); }},
      {"action 25 with nothing selected",
       [&] {
         ProbeSetSelection(definition(), 0, 0);
         ExecuteAction(kActionCharInfo, -1);
       }},
  };
  EXPECT_EQ(Pref(kPrefTapCharAction), 2);
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    bool shown = false;
    const int hook = AutoHookDialog(-3, [&](HWND sheet) {
      shown = true;
      EXPECT_EQ(CharInfoChar, u'好');
      EXPECT_EQ(CharInfoGoToFlag, 1);
      EXPECT_EQ(StaticText(Page(sheet, kDetailsPage), kDetailCodeText), u"0000597D");
      EXPECT_EQ(GetCapture(), nullptr) << "the sheet's first tap would go to the field behind it";
      PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    w.go();
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_TRUE(shown);
  }
}

TEST_F(CharInfoTest, TheStoredPageOpensWhateverPageIsAsked) {
  for (int32_t stored : {0, 1, 2, 7}) {
    SCOPED_TRACE(stored);
    SetPref(kPrefCharInfoPage, stored);
    EXPECT_TRUE(RunSheet(main_, u'你',
                         [&](HWND sheet) { EXPECT_EQ(CurrentPage(sheet), Page(sheet, stored == 7 ? 2 : stored)); }));
  }
  // Each page, shown, is the one to open on next.
  SetPref(kPrefCharInfoPage, 0);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    for (int page : {2, 1, 0, 2}) {
      ShowPage(sheet, page);
      EXPECT_EQ(Pref(kPrefCharInfoPage), page);
    }
  }));
}

// ---- Decisions ----

TEST(CharInfoDecisions, DetailSlotsTakeTheirStoredFieldOrTheirOwnPosition) {
  const uint32_t five[] = {0, 1, 2, 3, 5};
  const uint32_t two[] = {0, 2};
  const struct {
    const char* what;
    const uint32_t* listed;
    uint32_t count;
    int32_t stored[3];
    int32_t want[3];
  } cases[] = {
      {"all stored fields listed", five, 5, {2, 3, 5}, {2, 3, 4}},
      {"a stored field not listed takes the slot's own position", five, 5, {2, 4, 0}, {2, 1, 0}},
      {"the same field in two slots", five, 5, {3, 3, 3}, {3, 3, 3}},
      {"a short list leaves the last slot empty", two, 2, {7, 8, 9}, {0, 1, -1}},
      {"a stored field still found in a short list", two, 2, {7, 8, 2}, {0, 1, 1}},
      {"nothing listed: every slot empty", nullptr, 0, {0, 1, 2}, {-1, -1, -1}},
      {"negative stored fields match nothing", five, 5, {-1, -1, -1}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t got[3] = {9, 9, 9};
    DecideDetailSlots(c.listed, c.count, c.stored, got);
    EXPECT_EQ(std::vector<int32_t>(got, got + 3), std::vector<int32_t>(c.want, c.want + 3));
  }
}

TEST(CharInfoDecisions, LabelsAndTheCompoundsPlacement) {
  WCHAR text[16];
  FormatStrokeProgress((2u << 16) | 5u, false, text);
  EXPECT_EQ(std::u16string(text), u"2/5");
  FormatStrokeProgress((2u << 16) | 5u, true, text);
  EXPECT_EQ(std::u16string(text), u"3/5");
  FormatStrokeProgress((5u << 16) | 5u, true, text);
  EXPECT_EQ(std::u16string(text), u"5/5") << "never past the total";
  WCHAR code[9];
  FormatCharCode(u'你', code);
  EXPECT_EQ(std::u16string(code), u"00004F60");
  FormatCharCode(0xFFFF, code);
  EXPECT_EQ(std::u16string(code), u"0000FFFF");
  EXPECT_EQ(CharInfoStartPage(-1), 2);

  for (const auto& [w, h] : {std::pair{240, 207}, std::pair{320, 150}, std::pair{480, 400}}) {
    SCOPED_TRACE(w);
    const CompoundsPagePlace p = PlaceCompoundsPage(w, h);
    EXPECT_EQ(p.startLabel.x, 2);
    EXPECT_EQ(p.startLabel.y, 2);
    EXPECT_LE(std::abs(p.startList.height - p.otherList.height), 1) << "the lists share the height";
    EXPECT_GE(p.otherLabel.y, p.startList.y + p.startList.height);
    EXPECT_GE(p.dictButton.y, p.otherList.y + p.otherList.height);
    EXPECT_EQ(p.dictButton.y + p.dictButton.height, h - 2) << "the bottom row at the bottom";
    EXPECT_EQ(p.dictButton.x, 2);
    EXPECT_EQ(p.popupWord.width, 81);
    EXPECT_EQ(p.goToWord.width, 81);
    // Spread evenly over what the dictionary button leaves.
    const int left = p.popupWord.x - (p.dictButton.x + p.dictButton.width);
    const int middle = p.goToWord.x - (p.popupWord.x + 81);
    const int right = w - 2 - (p.goToWord.x + 81);
    EXPECT_LE(std::abs(left - middle), 1);
    EXPECT_LE(std::abs(right - middle), 2);
  }
}

}  // namespace
