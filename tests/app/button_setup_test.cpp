// The button-assignment sub-panels over the headless main window: how many
// slots "Setup..." shows for the count preference, the actions loaded and
// stored, and the key capture of sub-panel 4 step by step (keys typed
// through the platform's input, so they reach whatever holds the focus).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/button_setup.h"
#include "tests/app/preferences_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

using prefsfix::PreferencesTest;

class ButtonSetupTest : public PreferencesTest {
 protected:
  static int ShownCombos(HWND sub, int first, int rows) {
    int n = 0;
    for (int i = 0; i < rows; ++i) n += Visible(sub, first + i) ? 1 : 0;
    return n;
  }
  std::vector<int32_t> Array(int32_t array) const {
    std::vector<int32_t> items;
    for (uint32_t i = 0; i < GetPrefArrayCount(engine(), array); ++i) items.push_back(GetPrefArrayItem(engine(), array, i));
    return items;
  }
  void Done(HWND sub) {
    PostMessageW(sub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Pump();
  }
  static std::u16string Key(HWND sub, int slot) { return Text(sub, kKeyFirstButton + slot); }
};

TEST_F(ButtonSetupTest, SetupShowsTheSlotsTheCountAndTheTemplateAllow) {
  struct Case {
    int32_t count;
    int shown;
  };
  for (const Case& c : std::vector<Case>{{16, 14}, {0, 0}, {5, 5}}) {
    SCOPED_TRACE(c.count);
    SetPref(kPrefFirstRowInUse, c.count);
    HWND panel = Open(6);
    ASSERT_NE(panel, nullptr);
    HWND sub = OpenSubPanel(panel, 7083, kToolButtonSetupDialog);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ShownCombos(sub, kToolButtonFirstCombo, kToolButtonSetupRows), c.shown);
    EXPECT_EQ(ShownCombos(sub, kToolButtonFirstLabel, kToolButtonSetupRows), c.shown);
    Done(sub);
    EXPECT_FALSE(IsWindow(sub));
    EXPECT_EQ(PreferencesPanelWindow(), panel) << "the panel stays";
    Ok(panel);
  }
  // The key layouts' seventh slot has no row in the template.
  HWND panel = Open(7);
  HWND sub = OpenSubPanel(panel, 7104, kKeySetupDialog);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ShownCombos(sub, kKeyFirstCombo, kKeySetupRows), 6);
  EXPECT_EQ(ShownCombos(sub, kKeyFirstButton, kKeySetupRows), 6);
  Done(sub);
  Ok(panel);
}

TEST_F(ButtonSetupTest, TheSubPanelSeesThePanelsUnsavedCount) {
  SetPref(kPrefFirstRowInUse, 9);
  HWND panel = Open(6);
  ASSERT_TRUE(Choose(panel, 7082, u"6"));
  HWND sub = OpenSubPanel(panel, 7083, kToolButtonSetupDialog);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Pref(kPrefFirstRowInUse), 6);
  EXPECT_EQ(ShownCombos(sub, kToolButtonFirstCombo, kToolButtonSetupRows), 6);
  Done(sub);
  Ok(panel);
}

TEST_F(ButtonSetupTest, ButtonActionsLoadAndTheShownOnesAreStored) {
  const int32_t row[] = {1, 2, 4, 5, 14, 13, 16, 27, 26, 99};
  SetPrefArray(engine(), kPrefArrayFirstRow, row, 10);
  SetPref(kPrefFirstRowInUse, 9);
  HWND panel = Open(6);
  HWND sub = OpenSubPanel(panel, 7083, kToolButtonSetupDialog);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Shown(sub, kToolButtonFirstCombo + 0), u"Switch Lang");
  EXPECT_EQ(Shown(sub, kToolButtonFirstCombo + 4), u"Simp/Trad Char");
  EXPECT_EQ(Text(sub, kToolButtonFirstLabel + 0), u"Button 1:");
  EXPECT_EQ(Items(sub, kToolButtonFirstCombo).size(), 36u) << "the actions a button can run";
  ASSERT_TRUE(Choose(sub, kToolButtonFirstCombo + 1, u"Search"));
  Done(sub);
  // Slot 9 is not shown: its item stays.
  EXPECT_EQ(Array(kPrefArrayFirstRow), (std::vector<int32_t>{1, 12, 4, 5, 14, 13, 16, 27, 26, 99}));
  Ok(panel);
}

TEST_F(ButtonSetupTest, AKeyIsCapturedClearedAndTheActionsStored) {
  const int32_t keys[] = {0xC1, 17, 0, 0, 0x70, 25};
  SetPrefArray(engine(), kPrefArrayActionKeys, keys, 6);
  HWND panel = Open(7);
  HWND sub = OpenSubPanel(panel, 7104, kKeySetupDialog);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Key(sub, 0), u"0xC1");
  EXPECT_EQ(Key(sub, 1), u"(none)");
  EXPECT_EQ(Key(sub, 2), u"0x70");
  EXPECT_EQ(Shown(sub, kKeyFirstCombo + 0), u"Open Flash");
  EXPECT_EQ(Shown(sub, kKeyFirstCombo + 2), u"Char Info");
  EXPECT_EQ(Text(sub, kKeyClearButton), u"Clear All");
  const std::vector<int32_t> before = Array(kPrefArrayActionKeys);

  // Tap key button 2: the capture starts.
  Press(sub, kKeyFirstButton + 2);
  EXPECT_EQ(Key(sub, 2), u"Press Now");
  EXPECT_TRUE(IsCapturingAllKeys());
  EXPECT_EQ(Text(sub, kKeyClearButton), u"Clear This");
  EXPECT_EQ(GetFocus(), sub) << "the sub-panel holds the focus to see the key";

  // The Windows keys pass.
  for (UINT windowsKey : {91u, 92u}) {
    AutoKeyPress(windowsKey);
    Pump();
  }
  EXPECT_EQ(Key(sub, 2), u"Press Now");
  EXPECT_TRUE(IsCapturingAllKeys());
  EXPECT_EQ(Array(kPrefArrayActionKeys), before);

  // F5 is taken.
  AutoKeyPress(0x74);
  Pump();
  EXPECT_EQ(Key(sub, 2), u"0x74");
  EXPECT_FALSE(IsCapturingAllKeys());
  EXPECT_EQ(Text(sub, kKeyClearButton), u"Clear All");
  EXPECT_EQ(GetPrefArrayItem(engine(), kPrefArrayActionKeys, 4), 0x74);

  // Tap again, then "Clear This".
  Press(sub, kKeyFirstButton + 2);
  EXPECT_EQ(Text(sub, kKeyClearButton), u"Clear This");
  Press(sub, kKeyClearButton);
  EXPECT_EQ(Key(sub, 2), u"(none)");
  EXPECT_FALSE(IsCapturingAllKeys());
  EXPECT_EQ(Text(sub, kKeyClearButton), u"Clear All");
  EXPECT_EQ(GetPrefArrayItem(engine(), kPrefArrayActionKeys, 4), 0);

  // A capture ended by tapping another key button puts the first one's key
  // back.
  Press(sub, kKeyFirstButton + 0);
  Press(sub, kKeyFirstButton + 3);
  EXPECT_EQ(Key(sub, 0), u"0xC1");
  EXPECT_EQ(Key(sub, 3), u"(none)");
  EXPECT_FALSE(IsCapturingAllKeys());

  // "Clear All" empties the array.
  Press(sub, kKeyClearButton);
  for (int i = 0; i < kKeySetupRows; ++i) EXPECT_EQ(Key(sub, i), u"(none)") << i;
  EXPECT_TRUE(Array(kPrefArrayActionKeys).empty());

  // Closing stores each shown slot's action at 2i + 1.
  const char16_t* actions[] = {u"Back", u"Forward", u"Copy", u"Paste", u"Search", u"Quit"};
  const int32_t values[] = {4, 5, 9, 10, 12, 36};
  for (int i = 0; i < kKeySetupRows; ++i) ASSERT_TRUE(Choose(sub, kKeyFirstCombo + i, actions[i]));
  Done(sub);
  const std::vector<int32_t> stored = Array(kPrefArrayActionKeys);
  ASSERT_EQ(stored.size(), 12u);
  for (int i = 0; i < kKeySetupRows; ++i) {
    EXPECT_EQ(stored[static_cast<size_t>(2 * i)], 0);
    EXPECT_EQ(stored[static_cast<size_t>(2 * i + 1)], values[i]);
  }
  Ok(panel);
}

TEST_F(ButtonSetupTest, ClosingDuringACaptureEndsIt) {
  HWND panel = Open(9);
  HWND sub = OpenSubPanel(panel, 7307, kKeySetupDialog);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Items(sub, kKeyFirstCombo).size(), 26u) << "the flashcard buttons' actions";
  Press(sub, kKeyFirstButton + 1);
  ASSERT_TRUE(IsCapturingAllKeys());
  Ok(panel);  // the panel takes its sub-panel with it
  EXPECT_FALSE(IsWindow(sub));
  EXPECT_FALSE(IsCapturingAllKeys());
}

}  // namespace
