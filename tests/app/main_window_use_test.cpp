// The main window as a user meets it: a restart shows the entry the user
// left; the history drop-down under the input field lies above everything
// for the pen and the eye, and a tap on a row searches it; writing over the
// definition in the compact handwriting mode gives candidates; the radical
// page's stroke-count list drops whole and scrolls the grid to the count;
// Switch Dictionary goes round the dictionaries of the tool bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_actions.h"
#include "app/main_input.h"
#include "app/main_toolbar.h"
#include "engine/dict_set.h"
#include "engine/radical_table.h"
#include "platform/controls.h"
#include "platform/automation.h"
#include "tests/app/field_probe.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/pane_layout.h"
#include "tools/databuild/radical_tables.h"
#include "tests/app/main_window_fixture.h"

namespace {

using mainfix::MainWindowTest;

class MainWindowUseTest : public MainWindowTest {
 protected:
  // Quits as the user does (the window goes, then the application) and
  // starts again over the same device folder and saved records.
  void Restart() {
    DestroyWindow(main_);
    StartAgain();
  }
};

// The entry shown when the user quit comes back with its row selected in the
// full word list, whether it was reached from a result list or a row.
TEST_F(MainWindowUseTest, ARestartShowsTheLastEntryAndItsRow) {
  SetPref(kPrefSearchDelay, 0);
  struct Case {
    const char* how;
    std::u16string typed;
    int rowTapped;  // -1: the search's own choice
  } cases[] = {
      {"picked from several results", u"good", 1},
      {"the only result", u"zhongwen", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SetInputText(u"");
    Type(c.typed);
    if (c.rowTapped >= 0) {
      ASSERT_TRUE(LookupIsShowingResults(session()));
      SendMessageW(list(), kListSetInfo, 2, c.rowTapped);
      NMHDR tap{};
      Notify(list(), kListChooseCode, &tap);
      Pump();
    }
    const std::u16string shown = DefinitionText();
    ASSERT_FALSE(shown.empty());
    const uint16_t slot = LookupGetCurrentDict(session());
    const uint32_t entry = session()->currentEntry;

    Restart();
    EXPECT_EQ(InputText(), u"");
    EXPECT_EQ(DefinitionText(), shown);
    EXPECT_FALSE(LookupIsShowingResults(session()));
    EXPECT_EQ(ListInfo(1), GetDictEntryCount(engine(), slot));
    EXPECT_EQ(ListInfo(2), static_cast<uint32_t>(GetDictPositionOfEntry(engine(), slot, static_cast<int32_t>(entry))));
  }
}

// The drop-down opens over the definition: a tap on its second row puts that
// query into the field and searches it. Beside the list the definition keeps
// every pixel, and its repainting underneath does not show through.
TEST_F(MainWindowUseTest, AHistoryDropDownRowTappedFillsTheFieldAndSearches) {
  SetPref(kPrefSearchDelay, 0);
  ASSERT_NE(Pref(kPrefExtraButton), 0);
  for (const char16_t* query : {u"good", u"zhongwen", u"person"}) {
    SetInputText(query);
    Pump();
  }
  ASSERT_EQ(LookupGetRecentQueryCount(session()), 3u);
  WCHAR second[64] = {};
  LookupGetRecentQueryText(session(), 1, second, 64);
  ASSERT_EQ(std::u16string(second), u"zhongwen");
  // A definition long enough to reach past the list, below and beside it.
  SendMessageW(definition(), WM_SETTEXT, 1,
               reinterpret_cast<LPARAM>(u"one two three four five six seven eight nine ten eleven twelve thirteen "
                                        u"fourteen fifteen sixteen seventeen eighteen nineteen twenty"));
  Pump();
  struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
  };
  auto shoot = [&] {
    Shot s;
    EXPECT_TRUE(AutoCaptureWindow(definition(), &s.pixels, &s.width, &s.height));
    return s;
  };
  const Shot closed = shoot();

  RECT field{};
  GetClientRect(input(), &field);
  ASSERT_TRUE(AutoTapWindow(input(), field.right - 3, field.bottom / 2));
  Pump();
  HWND drop = GetDlgItem(main_, kMainRecentList);
  ASSERT_NE(drop, nullptr);
  RECT dropRect{}, definitionRect{};
  GetWindowRect(drop, &dropRect);
  GetWindowRect(definition(), &definitionRect);
  RECT over{};
  ASSERT_TRUE(IntersectRect(&over, &dropRect, &definitionRect)) << "the drop-down lies over the definition";
  // Pixels of the definition outside the list: how many differ from `closed`,
  // and how many are ink (not the white of the field).
  auto outsideTheList = [&](const Shot& now, int* ink) {
    int changed = 0;
    *ink = 0;
    for (int y = 0; y < now.height; ++y)
      for (int x = 0; x < now.width; ++x) {
        const POINT p{definitionRect.left + x, definitionRect.top + y};
        if (PtInRect(&dropRect, p)) continue;
        const size_t i = static_cast<size_t>(y) * now.width + x;
        if (now.pixels[i] != closed.pixels[i]) ++changed;
        if ((now.pixels[i] & 0xFFFFFF) != 0xFFFFFF) ++*ink;
      }
    return changed;
  };
  int ink = 0;
  EXPECT_EQ(outsideTheList(shoot(), &ink), 0) << "opening the list changed the definition beside it";
  EXPECT_GT(ink, 0) << "the definition shows text beside the list";

  // The definition repaints under the open list: the list stays on top.
  RECT client{};
  GetClientRect(drop, &client);
  const auto rows = static_cast<int>(SendMessageW(drop, kListGetInfo, 4, 0));
  ASSERT_GE(rows, 2);
  const int rowHeight = client.bottom / rows;
  std::vector<uint32_t> before;
  for (int y = 0; y < client.bottom; y += 3) before.push_back(AutoGetPixel(drop, client.right / 2, y));
  InvalidateRect(definition(), nullptr, TRUE);
  UpdateWindow(definition());
  std::vector<uint32_t> after;
  for (int y = 0; y < client.bottom; y += 3) after.push_back(AutoGetPixel(drop, client.right / 2, y));
  EXPECT_EQ(after, before);
  EXPECT_EQ(outsideTheList(shoot(), &ink), 0) << "the definition repainted differently under the open list";

  ASSERT_TRUE(AutoTapWindow(drop, client.right / 2, rowHeight + rowHeight / 2));
  Pump();
  EXPECT_EQ(GetDlgItem(main_, kMainRecentList), nullptr);
  EXPECT_EQ(InputText(), u"zhongwen");
  EXPECT_EQ(Query(), u"zhongwen");
  EXPECT_NE(DefinitionText().find(u"Chinese language"), std::u16string::npos);
}

// The compact handwriting mode, chosen as the user does: the input pane at
// the bottom, then the mode button from the palette box to the box in the
// window. A stroke written with the pen over the definition is ink, and the
// recogniser answers it at once.
class CompactHandwritingTest : public MainWindowUseTest {
 protected:
  CompactHandwritingTest() { withRecognizer_ = true; }
  std::u16string Candidates() const {
    const auto* g = static_cast<const GridState*>(
        GetControlState(GetDlgItem(main_, kMainCandidateGrid), u"SorviGridInfo"));
    std::u16string s;
    for (uint16_t i = 0; g && g->items && i < g->itemCount; ++i) s.push_back(static_cast<char16_t>(g->items[i]));
    return s;
  }
};

TEST_F(CompactHandwritingTest, AOneWrittenOverTheDefinitionIsAmongTheCandidates) {
  ASSERT_NE(AppContextPointer->hwrEngine, nullptr);
  ASSERT_EQ(Pref(kPrefAutoRecognize), -1) << "recognised at every stroke";
  ASSERT_NE(Pref(kPrefWritingBoxOption), 0);
  SetPref(kPrefInputKind, 0);
  SetLayoutSetting10(engine(), 0);
  ExecuteAction(27, 2);  // the input pane at the bottom
  Pump();
  RunToolButton(kMainInputModeButton, -1);  // palette box -> box in the window
  Pump();
  ASSERT_EQ(GetLayoutSetting10(engine()), 1);
  ASSERT_EQ(WritingBoxWindow(), definition());

  RECT r{};
  GetWindowRect(definition(), &r);
  const int y = (r.top + r.bottom) / 2;
  const int left = r.left + (r.right - r.left) / 5, right = r.right - (r.right - r.left) / 5;
  AutoPenDown(left, y);
  for (int x = left; x <= right; x += 6) AutoPenMove(x, y);
  AutoPenUp(right, y);
  Pump();
  const CaptureboxState* box = GetCaptureboxState(definition());
  ASSERT_NE(box, nullptr) << "the definition hosts no writing box";
  EXPECT_EQ(GetInkStrokeCount(box), 1);
  EXPECT_NE(Candidates().find(u'一'), std::u16string::npos);
  EXPECT_FALSE(ProbeHasSelection(definition())) << "the pen selected text";
  // The candidates are on the screen: the grid shows and lays out a row
  // of cells, and text is drawn in it.
  HWND grid = GetDlgItem(main_, kMainCandidateGrid);
  ASSERT_TRUE(IsWindowVisible(grid));
  const auto* g = static_cast<const GridState*>(GetControlState(grid, u"SorviGridInfo"));
    EXPECT_GE(g->rows, 1) << g->rect.height;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(AutoCaptureWindow(grid, &pixels, &w, &h));
  // Inside the frame, in the first cell.
  int dark = 0;
  for (int y = 4; y < h - 4; ++y)
    for (int x = 4; x < std::min(w - 4, 4 + static_cast<int>(g->cellWidth)); ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
      dark += (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60;
    }
  EXPECT_GT(dark, 20) << "no character drawn in the candidate grid";
}

// The radical page with the input pane at the bottom, over a radical table
// whose radical 人 has characters in 12 stroke sections of 12 each: the
// combo's list has more rows than fit below it.
class StrokeCountTest : public MainWindowUseTest {
 protected:
  static constexpr int kSections = 12;
  void BeforeStart() override {
    databuild::RadicalTablesSpec desc;
    desc.id = 1;
    desc.listB = {{0x4E00, 1, 1}, {0x4EBA, 2, 9}};
    desc.listA = {0, 0, 1};
    databuild::RadicalChars person;
    person.radical = 9;
    for (int s = 0; s < kSections; ++s) {
      std::u16string section;
      for (int i = 0; i < 12; ++i) section.push_back(static_cast<char16_t>(0x4EBB + s * 12 + i));
      person.sections.push_back(section);
    }
    databuild::RadicalChars one;
    one.radical = 1;
    one.sections = {u"\u4E00"};
    desc.radicals = {one, person};
    databuild::DataFileSpec file;
    file.shortName = u"Radicals";
    std::string error;
    ASSERT_EQ(databuild::AddRadicalTables(desc, &file, &error), 0) << error;
    databuild::ByteVec bytes;
    ASSERT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    tree_.Write("Program Files/Sorvi/radicals.pdb", bytes);
  }
  void SetUp() override {
    MainWindowUseTest::SetUp();
    SetPref(62, 1);  // radicals of characters outside the dictionaries too
    SetPref(kPrefRadicalChar, 0x4EBA);
    SetPref(kPrefRadicalStrokes, 2);
    SetPref(kPrefInputKind, 1);
    SetPref(kPrefInputSide, 2);
    LayoutMainWindow(main_, false);
    Pump();
  }
  const GridState* Grid() const {
    return static_cast<const GridState*>(GetControlState(GetDlgItem(main_, kMainCandidateGrid), u"SorviGridInfo"));
  }
};

// Each count chosen with the pen from the dropped list: the list has room for
// every count inside the screen, the combo keeps the count and the grid
// starts at its section; the combo has no scroll bar of its own.
TEST_F(StrokeCountTest, ACountPickedFromTheDroppedListIsKeptAndScrollsTheGrid) {
  HWND combo = GetDlgItem(main_, kMainStrokeCombo);
  ASSERT_TRUE(IsWindowVisible(combo));
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), kSections);
  RECT own{}, client{};
  GetWindowRect(combo, &own);
  GetClientRect(combo, &client);
  EXPECT_GE(client.right, own.right - own.left - 2) << "the combo shows a scroll bar beside its field";
  const GridState* grid = Grid();
  ASSERT_GT(grid->columns, 0);
  ASSERT_GT(grid->itemCount, static_cast<uint16_t>(grid->columns * grid->rows)) << "the grid must scroll";
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (int item : {9, 2, 11, 0}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(AutoTapWindow(combo, 4, 4));
    Pump();
    HWND drop = AutoFindWindow(nullptr, u"ComboLBox", -1);
    ASSERT_NE(drop, nullptr);
    RECT r{};
    GetWindowRect(drop, &r);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, screenHeight);
    const auto rowHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(r.bottom - r.top, kSections * rowHeight) << "not every count has a row";
    ASSERT_TRUE(AutoTapWindow(drop, 4, item * rowHeight + rowHeight / 2));
    Pump();
    EXPECT_FALSE(IsWindow(drop));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), item);
    WCHAR shown[16] = {};
    GetWindowTextW(combo, shown, 16);
    WCHAR wanted[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(wanted));
    EXPECT_EQ(std::u16string(shown), std::u16string(wanted));
    const uint32_t start = GetRadicalSectionStart(engine(), static_cast<uint32_t>(item));
    const uint32_t lines = (grid->itemCount + grid->columns - 1) / grid->columns;
    EXPECT_EQ(grid->first, grid->columns * std::min<uint32_t>(start / grid->columns, lines - 1));
  }
}

// Two word dictionaries and a character dictionary, as the device data has
// one of each and a user may add a second word dictionary. A character
// dictionary is in the switch's hold menu but, by its default options, not in
// the tool bar's cycle: from it the switch goes to a word dictionary; from
// the only word dictionary of the cycle it has nowhere to go.
class SwitchDictionaryTest : public MainWindowUseTest {
 protected:
  void BeforeStart() override {
    using searchfix::Row;
    databuild::DataFileSpec file;
    file.shortName = u"Characters";
    databuild::DictionarySpec dict = searchfix::CharDict({Row(u"好", u"好", "hao3", {u"good"})}, 7);
    std::string error;
    ASSERT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
    databuild::ByteVec bytes;
    ASSERT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    tree_.Write("Program Files/Sorvi/chars.pdb", bytes);
    if (secondWordDictionary_) tree_.Write("Program Files/Sorvi/more.pdb", mainfix::FixtureDictionary(2, u"More"));
  }
  std::u16string Current() const {
    WCHAR name[40] = {};
    LookupGetDictMenuName(session(), name, 40);
    return name;
  }
  // The dictionary the hold menu lists at `name`, picked there.
  void PickInHoldMenu(const std::u16string& name) {
    for (uint32_t n = 0; n < LookupCountCycleDicts(session(), 3); ++n) {
      WCHAR item[40] = {};
      LookupGetCycleDictMenuName(session(), 3, n, item, 40);
      if (name == item) {
        ExecuteAction(kActionSwitchDictionary, static_cast<int>(n));
        Pump();
        return;
      }
    }
    ADD_FAILURE() << "not in the hold menu";
  }
  bool secondWordDictionary_ = true;
};

TEST_F(SwitchDictionaryTest, TheButtonTheMenuAndEnterChangeTheDictionary) {
  const uint32_t button = FindKeyInKeyLists(engine(), kMainPaneControls.data(), kActionSwitchDictionary);
  ASSERT_NE(button, 0u) << "no tool button is bound to the switch";
  ASSERT_EQ(Pref(kPrefEnterAction), kActionSwitchDictionary);
  struct Route {
    const char* name;
    void (*run)(HWND main, HWND button);
  } routes[] = {
      {"the tool button", [](HWND, HWND b) { AutoTapWindow(b, 4, 4); }},
      {"the menu item", [](HWND m, HWND) { SendMessageW(m, WM_COMMAND, kMenuSwitchDictionary, 0); }},
      {"Enter", [](HWND m, HWND) { SendMessageW(m, WM_KEYDOWN, VK_RETURN, 0); }},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    const std::u16string before = Current();
    r.run(main_, GetDlgItem(main_, static_cast<int>(button)));
    Pump();
    EXPECT_NE(Current(), before);
    EXPECT_NE(Current(), u"Characters");
  }
}

class OneWordDictionaryTest : public SwitchDictionaryTest {
 protected:
  OneWordDictionaryTest() { secondWordDictionary_ = false; }
};

TEST_F(OneWordDictionaryTest, FromTheCharacterDictionaryTheSwitchReturnsToTheWords) {
  const std::u16string words = Current();
  ASSERT_NE(words, u"Characters");
  PickInHoldMenu(u"Characters");
  ASSERT_EQ(Current(), u"Characters");
  ExecuteAction(kActionSwitchDictionary, -1);
  Pump();
  EXPECT_EQ(Current(), words);
  ExecuteAction(kActionSwitchDictionary, -1);
  Pump();
  EXPECT_EQ(Current(), words) << "the only dictionary of the tool bar's cycle";
}

}  // namespace
