// The preferences' tables and their decisions without a window: the panel
// to open for a stored value, an exclusion group's moves, a sub-panel's
// slots, key labels, colour faces and the busy spinner; and the tables
// checked against the templates they bind (every row's control exists with
// the class its kind needs, every preference id is one the store keeps).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "app/preference_tables.h"
#include "app/preferences_panel.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "resources/preference_dialogs.h"
#include "resources/resources.h"
#include "tests/support/utf16_print.h"

namespace {

TEST(PreferenceTables, OnlyPanelsZeroToElevenOpen) {
  struct Case {
    int32_t stored;
    int panel;
  };
  // Preference 81 is stored data: anything outside 0-11 opens panel 0.
  for (const Case& c : std::vector<Case>{
           {0, 0}, {3, 3}, {11, 11}, {12, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}}) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(PanelToOpen(c.stored), c.panel);
  }
  EXPECT_FALSE(IsPanelIndex(-1));
  EXPECT_FALSE(IsPanelIndex(12));
  EXPECT_TRUE(IsPanelIndex(0));
  EXPECT_TRUE(PanelControlRows(-1).empty());
  EXPECT_TRUE(PanelControlRows(12).empty());
}

TEST(PreferenceTables, AGroupKeepsItsValuesApart) {
  struct Case {
    const char* what;
    int chosen;
    std::vector<int> others;
    int options;
    std::vector<int> after;
  };
  // Wildcard list order: ? * @ $ % ^ & ~ ! #.
  const std::vector<Case> cases = {
      {"the clash moves to the first free option", 1, {1, 9}, 10, {0, 9}},
      {"the chosen option is not free", 0, {0, 9}, 10, {1, 9}},
      {"no clash, nothing moves", 2, {1, 9}, 10, {1, 9}},
      {"two clashes land apart", 1, {1, 1}, 10, {0, 2}},
      {"nowhere to go: it stays", 0, {0, 1}, 2, {0, 1}},
      {"a combo without a selection stays", 3, {-1, 3}, 10, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> others = c.others;
    KeepGroupDistinct(c.chosen, others.data(), static_cast<int>(others.size()), c.options);
    EXPECT_EQ(others, c.after);
  }
}

TEST(PreferenceTables, SubPanelSlotsFollowLayoutTemplateAndCount) {
  const auto panels = ButtonSetupPanels();
  ASSERT_EQ(panels.size(), 6u);
  struct Case {
    int panel;
    int32_t count;
    uint32_t slots;
  };
  for (const Case& c : std::vector<Case>{{0, 16, 14}, {0, 14, 14}, {0, 0, 0}, {0, 5, 5}, {0, -3, 0}, {3, 9, 9},
                                         // The key layouts have 7 slots and their template 6 rows.
                                         {4, 0, 6}, {5, 99, 6}}) {
    SCOPED_TRACE(::testing::Message() << "sub-panel " << c.panel << ", count " << c.count);
    EXPECT_EQ(ButtonSlotCount(panels[static_cast<size_t>(c.panel)], c.count), c.slots);
  }
  EXPECT_EQ(ButtonSetupPanelOf(7083), 0);
  EXPECT_EQ(ButtonSetupPanelOf(7104), 4);
  EXPECT_EQ(ButtonSetupPanelOf(7307), 5);
  EXPECT_EQ(ButtonSetupPanelOf(7084), -1);
}

TEST(PreferenceTables, KeyLabelsColourFacesAndTheSpinner) {
  struct Key {
    int32_t code;
    std::u16string label;
  };
  for (const Key& k : std::vector<Key>{{0, u"(none)"}, {0x74, u"0x74"}, {5, u"0x05"}, {0xC1, u"0xC1"}, {-1, u"0xFFFFFFFF"}}) {
    WCHAR text[kKeyLabelUnits] = {};
    FormatKeyLabel(k.code, text);
    EXPECT_EQ(std::u16string(text), k.label);
  }
  EXPECT_TRUE(IsIgnoredCaptureKey(91));
  EXPECT_TRUE(IsIgnoredCaptureKey(92));
  EXPECT_FALSE(IsIgnoredCaptureKey(0x74));
  // Stored 0xRRGGBB, painted as a colour reference (0xBBGGRR).
  EXPECT_EQ(FaceColorOf(0xFF0000), 0x0000FFu);
  EXPECT_EQ(FaceColorOf(0x336699), 0x996633u);
  EXPECT_EQ(FaceColorOf(-1), 0xFFFFFFu);
  std::u16string turns;
  for (uint32_t i = 0; i < 9; ++i) turns.push_back(SpinGlyph(i));
  EXPECT_EQ(turns, u"-\\|/-\\|/-");
}

TEST(PreferenceTables, TheActionListsAsTheirCombosShowThem) {
  std::vector<std::string> shown;
  const auto actions = PreferenceActionList();
  ASSERT_EQ(actions.size(), 38u);
  const uint32_t mask = OptionMaskFor(actions.data());
  EXPECT_EQ(mask, 2u);
  for (const OptionTable& row : actions)
    if (row.flags & mask) shown.push_back(row.name);
  EXPECT_EQ(shown.size(), 36u);
  for (const char* gone : {"Menu", "Font Size"}) EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0) << gone;
  for (const char* kept : {"Quit", "Fullscreen Mode", "Preferences", "None"})
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kept), 1) << kept;
  EXPECT_EQ(OptionMaskFor(FontSizeList().data()), 0u);
  EXPECT_EQ(FlashcardButtonList().size(), 26u);
}

// A template's item by id, or null.
const DialogItemTemplate* ItemOf(const DialogTemplate* t, int id) {
  for (int i = 0; t && i < t->itemCount; ++i)
    if (t->items[i].id == id) return &t->items[i];
  return nullptr;
}

TEST(PreferenceTables, EveryRowBindsAControlOfItsTemplate) {
  RegisterSorviResources();
  const auto panels = PreferencePanels();
  ASSERT_EQ(panels.size(), 12u);
  std::set<int> dialogs;
  size_t rows = 0;
  for (int p = 0; p < kPreferencePanelCount; ++p) {
    const PreferencePanel& panel = panels[static_cast<size_t>(p)];
    SCOPED_TRACE(::testing::Message() << "panel " << p << " (" << panel.dialogId << ")");
    dialogs.insert(panel.dialogId);
    const DialogTemplate* t = FindDialogTemplate(nullptr, MAKEINTRESOURCEW(panel.dialogId));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t->caption), u"Preferences");
    const DialogItemTemplate* goTo = ItemOf(t, panel.goToComboId);
    ASSERT_NE(goTo, nullptr);
    EXPECT_EQ(std::u16string(goTo->className), u"COMBOBOX");
    EXPECT_EQ(panel.rowCount, PanelControlRows(p).size());
    std::set<int> ids;
    for (const PreferenceControlRow& row : PanelControlRows(p)) {
      SCOPED_TRACE(row.controlId);
      ++rows;
      EXPECT_TRUE(ids.insert(row.controlId).second) << "bound twice";
      const DialogItemTemplate* item = ItemOf(t, row.controlId);
      ASSERT_NE(item, nullptr);
      const std::u16string cls = item->className;
      switch (row.kind) {
        case kControlCheck:
          EXPECT_EQ(cls, u"BUTTON");
          EXPECT_EQ(item->style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
          break;
        case kControlCombo:
        case kControlSizeCombo:
          EXPECT_EQ(cls, u"COMBOBOX");
          EXPECT_NE(row.options, nullptr);
          EXPECT_GT(row.optionCount, 0u);
          break;
        case kControlColor:
          EXPECT_EQ(cls, u"STATIC");
          EXPECT_NE(item->style & SS_NOTIFY, 0u);
          break;
        case kControlSubPanel:
          EXPECT_EQ(cls, u"BUTTON");
          EXPECT_GE(ButtonSetupPanelOf(row.controlId), 0);
          break;
        default:
          ADD_FAILURE() << "unknown kind " << int{row.kind};
      }
      if (row.kind != kControlSubPanel) {
        EXPECT_GE(row.preference, 0);
        EXPECT_LT(row.preference, kPrefCount);
      }
    }
  }
  EXPECT_EQ(dialogs.size(), 12u);
  // The five colour faces are a row each.
  EXPECT_EQ(rows, 95u);
  for (const ButtonSetupPanel& sub : ButtonSetupPanels()) {
    SCOPED_TRACE(sub.dialogId);
    const DialogTemplate* t = FindDialogTemplate(nullptr, MAKEINTRESOURCEW(sub.dialogId));
    ASSERT_NE(t, nullptr);
    for (uint32_t i = 0; i < sub.dialogRows; ++i) {
      EXPECT_NE(ItemOf(t, sub.firstCombo + static_cast<int>(i)), nullptr);
      EXPECT_NE(ItemOf(t, sub.firstLabel + static_cast<int>(i)), nullptr);
    }
    EXPECT_EQ(ItemOf(t, sub.firstCombo + static_cast<int>(sub.dialogRows)), nullptr) << "more rows than the table says";
    if (sub.clearButton) {
      ASSERT_NE(ItemOf(t, sub.clearButton), nullptr);
      EXPECT_EQ(std::u16string(ItemOf(t, sub.clearButton)->text), u"Clear All");
    }
  }
}

}  // namespace
