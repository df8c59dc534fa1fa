// Manage Dictionaries over the fixture's dictionaries: the lists and their
// items, the order, the abbreviation and its icon, the colour, the use
// flags, the buttons each kind of item gets, and what Reset and Remove
// Placeholder do; and the pure decisions the dialogs act on.
#include <functional>
#include <string>
#include <vector>

#include "app/choose_color.h"
#include "app/manage_dicts.h"
#include "app/manage_dicts_state.h"
#include "app/new_dictionary.h"
#include "tests/app/dict_dialogs_fixture.h"
#include "toolkit/control_colorpicker.h"
#include "toolkit/draw_context.h"
#include "toolkit/ui_scale.h"

namespace {

using dictfix::DictDialogsTest;

std::u16string Units(const WCHAR* text) { return reinterpret_cast<const char16_t*>(text); }

TEST(DictDialogDecisions, NamesButtonsAndVerdicts) {
  EXPECT_EQ(Units(DictListLanguageName(4096)), u"Chinese");
  EXPECT_EQ(Units(DictListLanguageName(0)), u"English");
  EXPECT_EQ(Units(DictListLanguageName(65535)), u"None");
  EXPECT_EQ(Units(DictListLanguageName(65534)), u"Unknown");

  struct ItemCase {
    bool installed, open, reset, remove, configure;
  } const items[] = {
      {true, false, true, false, false},   // a data file
      {false, false, false, true, false},  // a placeholder
      {true, true, true, false, true},     // an open user dictionary
  };
  for (const ItemCase& c : items) {
    const DictItemButtons b = DecideDictItemButtons(c.installed, c.open);
    EXPECT_EQ(b.reset, c.reset);
    EXPECT_EQ(b.removePlaceholder, c.remove);
    EXPECT_EQ(b.configure, c.configure);
  }

  struct ConfigureCase {
    int lock;
    bool upgradable, lockShown, unlockShown, upgradeShown;
  } const configure[] = {
      {0, true, true, false, true},
      {2, true, false, true, true},  // Upgrade stays, to say why it cannot run
      {2, false, false, true, false},
      {0, false, true, false, false},
  };
  for (const ConfigureCase& c : configure) {
    const ConfigureButtons b = DecideConfigureButtons(c.lock, c.upgradable);
    EXPECT_EQ(b.lock, c.lockShown);
    EXPECT_EQ(b.unlock, c.unlockShown);
    EXPECT_EQ(b.upgrade, c.upgradeShown);
  }

  struct NameCase {
    std::u16string name;
    NewDictNameVerdict verdict;
  } const names[] = {
      {u"", NewDictNameVerdict::kClose},          {u"   ", NewDictNameVerdict::kBlank},
      {u"\u3000\t", NewDictNameVerdict::kBlank},  {u" a ", NewDictNameVerdict::kCreate},
      {u"我的词典", NewDictNameVerdict::kCreate},
  };
  for (const NameCase& c : names)
    EXPECT_EQ(JudgeNewDictName(reinterpret_cast<const WCHAR*>(c.name.c_str())), c.verdict);
  EXPECT_EQ(JudgeNewDictName(nullptr), NewDictNameVerdict::kClose);

  struct LabelCase {
    std::u16string text;
    std::string label;
  } const labels[] = {{u"abc", "ABC"}, {u"aB9z", "AB9"}, {u"中x", "?X"}, {u"", ""}};
  for (const LabelCase& c : labels) {
    char label[4] = {'x', 'x', 'x', 'x'};
    IconLabelFromText(reinterpret_cast<const WCHAR*>(c.text.c_str()), label);
    EXPECT_EQ(std::string(label), c.label);
    EXPECT_EQ(label[3], 0);
  }

  WCHAR proposed[13] = {};
  ProposeNewDictName(0x5F3A09BC, proposed);
  EXPECT_EQ(Units(proposed), u"New-5F3A09BC");
}

// The lists by language, list 0's items in the saved order with the new
// dictionaries behind; a saved dictionary that is not installed is not
// listed (the engine drops it when it loads the record), and a list
// without items shows none and offers nothing to change.
TEST_F(DictDialogsTest, TheListsAndTheirItems) {
  Manage([&](HWND dialog) {
    HWND combo = GetDlgItem(dialog, kManageDictsList);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    for (int i : {0, 1}) {
      WCHAR name[16] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      EXPECT_EQ(Units(name), i == 0 ? u"Chinese" : u"English");
    }
    EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
    EXPECT_EQ(Selected(dialog), 0);
    EXPECT_EQ(Text(dialog, kManageDictsAbbreviation), u"ZZZ") << "the saved record's";
    EXPECT_EQ(std::string(Icon(dialog).label), "ZZZ");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kManageDictsMenu), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kManageDictsToolbar), BST_UNCHECKED);

    ChooseList(dialog, 1);
    EXPECT_EQ(CurrentDictList, 1);
    EXPECT_TRUE(Rows(dialog).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kManageDictsMenu)));
    EXPECT_FALSE(Shown(dialog, kManageDictsReset));
    EXPECT_FALSE(Shown(dialog, kManageDictsConfigure));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kManageDictsCreate)));

    ChooseList(dialog, 0);
    EXPECT_EQ(Rows(dialog).size(), 3u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kManageDictsMenu)));
  });
  EXPECT_EQ(ManageDictsDialog, nullptr);
}

TEST_F(DictDialogsTest, UpAndDownSwapNeighboursAndKeepTheMovedOneSelected) {
  struct Case {
    const char* what;
    int row;
    int button;
    std::vector<int> order;  // the rows before, in their new order
    int selected;
  } const cases[] = {
      {"Up on the first row", 0, kManageDictsUp, {0, 1, 2}, 0},
      {"Down on the last row", 2, kManageDictsDown, {0, 1, 2}, 2},
      {"Down on the first of three", 0, kManageDictsDown, {1, 0, 2}, 1},
      {"Up on the last", 2, kManageDictsUp, {0, 2, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::u16string> before = EngineNames();
    std::vector<std::u16string> shown;
    int selected = -1;
    Manage([&](HWND dialog) {
      ChooseRow(dialog, c.row);
      Click(dialog, c.button);
      shown = Rows(dialog);
      selected = Selected(dialog);
    });
    std::vector<std::u16string> want;
    for (int i : c.order) want.push_back(before[static_cast<size_t>(i)]);
    EXPECT_EQ(EngineNames(), want);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(selected, c.selected);
  }
}

// The icon follows the typing at once; the engine gets the text when
// another item is chosen.
TEST_F(DictDialogsTest, TheAbbreviationShowsOnTheIconAtOnceAndIsStoredOnLeaving) {
  const int words = IndexOf(u"Words");
  Manage([&](HWND dialog) {
    ChooseRow(dialog, words);
    SetDlgItemTextW(dialog, kManageDictsAbbreviation, u"");
    SetFocus(GetDlgItem(dialog, kManageDictsAbbreviation));
    AutoTypeText(u"abcd");
    EXPECT_EQ(Text(dialog, kManageDictsAbbreviation), u"abc") << "three characters at most";
    EXPECT_EQ(std::string(Icon(dialog).label), "ABC");
    EXPECT_EQ(Units(Item(static_cast<uint32_t>(words)).iconText), u"ZZZ") << "not yet stored";
    ChooseRow(dialog, u"Big");
    EXPECT_EQ(Units(Item(static_cast<uint32_t>(words)).iconText), u"ABC");
    EXPECT_EQ(Text(dialog, kManageDictsAbbreviation), u"USR") << "the other item's";
  });
}

// The main window's dictionary button shows the new abbreviation as soon
// as the dialog has closed.
TEST_F(DictDialogsTest, TheToolBarTakesTheNewAbbreviationOnClosing) {
  HWND button = nullptr;
  for (HWND child = GetWindow(main_, GW_CHILD); child && !button; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto* s = static_cast<const TapholdState*>(GetControlState(child, u"SorviTapholdInfo"));
    if (s && std::string(s->info.label) == "ZZZ") button = child;
  }
  ASSERT_NE(button, nullptr) << "the dictionary button shows the saved abbreviation";
  Manage([&](HWND dialog) {
    ChooseRow(dialog, u"Words");
    SetDlgItemTextW(dialog, kManageDictsAbbreviation, u"ab");
  });
  const auto* s = static_cast<const TapholdState*>(GetControlState(button, u"SorviTapholdInfo"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->info.label), "AB");
}

// A tap on the icon opens Choose Color: a colour comes back into the
// item (kept as the platform's colour reference, drawn as chosen), -1
// changes nothing.
TEST_F(DictDialogsTest, TheIconTakesTheChosenColour) {
  struct Case {
    const char* what;
    bool pick;  // tap swatch 0x336699, else Done
    uint32_t wantFill;
  } const cases[] = {
      {"0x336699 chosen", true, 0x996633},
      {"Done: -1", false, 0x996633},
  };
  const int big = IndexOf(u"Big");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int colourOpened = 0;
    const int hook = AutoHookDialog(kChooseColorDialog, [&](HWND picker) {
      ++colourOpened;
      if (!c.pick) {
        PostMessageW(picker, WM_COMMAND, IDOK, 0);
        return;
      }
      HWND control = GetDlgItem(picker, kChooseColorPicker);
      RECT r{};
      GetClientRect(control, &r);
      const ColorPickerLayout l = LayoutColorPicker(RectToShortRect(r));
      // 0x336699 is entry 36 + 2 x 6 + 3 = 51: row 3, column 3.
      ASSERT_EQ(ColorPickerPalette[51], 0x336699u);
      const int pitch = l.cell + l.gap;
      AutoTapWindow(control, l.originX + 3 * pitch + l.cell / 2, l.originY + 3 * pitch + l.cell / 2);
    });
    uint32_t pixel = 0;
    Manage([&](HWND dialog) {
      ChooseRow(dialog, big);
      TapIcon(dialog);
      HWND icon = GetDlgItem(dialog, kManageDictsIcon);
      RECT client{};
      GetClientRect(icon, &client);
      const ShortRect box = TapholdLabelBox(RectToShortRect(client), static_cast<uint16_t>(GetUiMetric()));
      pixel = AutoGetPixel(icon, box.x + 1, box.y + 1);
    });
    AutoUnhookDialog(hook);
    EXPECT_EQ(colourOpened, 1);
    EXPECT_EQ(Item(static_cast<uint32_t>(big)).iconFillColor, c.wantFill);
    EXPECT_EQ(pixel, 0x336699u) << "the icon is drawn in the colour chosen";
  }
}

// Each check box is one bit of the use flags, stored when the dialog closes.
TEST_F(DictDialogsTest, TheFiveCheckBoxesAreTheUseFlags) {
  struct Case {
    int box;
    uint32_t bit;
  } const cases[] = {
      {kManageDictsMenu, 0x1},   {kManageDictsToolbar, 0x2},   {kManageDictsSearch, 0x4},
      {kManageDictsReader, 0x8}, {kManageDictsFallback, 0x10},
  };
  const int old = IndexOf(u"Old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Manage([&](HWND dialog) {
      ChooseRow(dialog, old);
      for (const Case& other : cases) CheckDlgButton(dialog, other.box, BST_UNCHECKED);
      CheckDlgButton(dialog, c.box, BST_CHECKED);
    });
    EXPECT_EQ(Item(static_cast<uint32_t>(old)).options, c.bit);
    Manage([&](HWND dialog) {
      ChooseRow(dialog, old);
      for (const Case& other : cases)
        EXPECT_EQ(IsDlgButtonChecked(dialog, other.box), other.box == c.box ? BST_CHECKED : BST_UNCHECKED);
    });
  }
}

// "Reset" for an installed dictionary, "Remove Placeholder" for one that
// is not, "Configure..." for an open user dictionary. The engine drops a
// saved dictionary that is not installed when it loads the record, so the
// placeholder is made here as a list that outlived its dictionary would
// hold it.
TEST_F(DictDialogsTest, EachKindOfItemGetsItsButtons) {
  const int old = IndexOf(u"Old");
  ASSERT_GE(old, 0);
  engine()->orderLists[0]->items[old].slot = kOrderNoSlot;
  struct Case {
    std::u16string name;
    bool reset, remove, configure;
  } const cases[] = {
      {u"Words", true, false, false},
      {u"Old", false, true, false},
      {u"Big", true, false, true},
  };
  Manage([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
      ChooseRow(dialog, c.name);
      EXPECT_EQ(Shown(dialog, kManageDictsReset), c.reset);
      EXPECT_EQ(Shown(dialog, kManageDictsRemove), c.remove);
      EXPECT_EQ(Shown(dialog, kManageDictsConfigure), c.configure);
    }
    ChooseRow(dialog, u"Old");
    Click(dialog, kManageDictsRemove);
    EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Words", u"Big"}));
    EXPECT_EQ(Selected(dialog), 0);
    EXPECT_EQ(CurrentDictItem, 0);
  });
  EXPECT_EQ(EngineNames(), (std::vector<std::u16string>{u"Words", u"Big"}));
}

// "Reset" gives the item its dictionary's defaults back at once.
TEST_F(DictDialogsTest, ResetGivesBackTheDefaults) {
  const int words = IndexOf(u"Words");
  Manage([&](HWND dialog) {
    ChooseRow(dialog, words);
    EXPECT_EQ(Text(dialog, kManageDictsAbbreviation), u"ZZZ");
    Click(dialog, kManageDictsReset);
    EXPECT_EQ(Text(dialog, kManageDictsAbbreviation), u"WD");
    EXPECT_EQ(std::string(Icon(dialog).label), "WD");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kManageDictsToolbar), BST_CHECKED);
  });
  EXPECT_EQ(Units(Item(static_cast<uint32_t>(words)).iconText), u"WD");
}

}  // namespace
