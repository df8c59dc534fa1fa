// The Input sheet over the headless main window: which page hands the
// composed text back and when (normal and 1.0-style), targets of every
// length a field holds and targets that are not text fields, the keyboard
// page's shift and keys, the radical page's two modes and stroke counts, and
// the pages' placements at the sizes a screen gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/input_sheet_keyboard.h"
#include "app/main_input.h"
#include "app/main_layout.h"
#include "app/main_state.h"
#include "engine/radical_table.h"
#include "platform/controls.h"
#include "tests/app/input_sheet_fixture.h"
#include "tests/support/utf16_print.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_taphold.h"
#include "toolkit/keyboard_layout.h"

namespace {

using sheetfix::GridOf;
using sheetfix::GridText;

class InputSheetTest : public sheetfix::SheetTest {};

// What the user does on the open sheet, the text the target has afterwards.
struct HandBackCase {
  const char* what;
  int classic;
  int front;  // the page in front when the sheet opens
  std::function<void(HWND sheet)> user;
  std::u16string after;
  int caret;  // -1: not looked at
};

TEST_F(InputSheetTest, ThePageInFrontHandsItsTextBack) {
  const std::vector<HandBackCase> cases = {
      {"candidate 你 tapped", 0, kHandwritingPage,
       [](HWND sheet) { TapCell(Page(sheet, kHandwritingPage), kCandidateGrid, u'你'); }, u"ab你", 3},
      {"你 written, then 好 on the radical page", 0, kHandwritingPage,
       [](HWND sheet) {
         TapCell(Page(sheet, kHandwritingPage), kCandidateGrid, u'你');
         ShowPage(sheet, kRadicalPage);
         EXPECT_EQ(FieldText(GetDlgItem(Page(sheet, kRadicalPage), kRadicalField)), u"ab你");
         TapCell(Page(sheet, kRadicalPage), kRadicalGrid, u'好');
       },
       u"ab你好", 4},
      {"the radical page opened and left alone", 0, kRadicalPage,
       [](HWND sheet) { EXPECT_EQ(Page(sheet, kHandwritingPage), nullptr) << "never shown, never made"; }, u"ab",
       2},
      {"shift, a, b, backspace", 0, kKeyboardPage,
       [](HWND sheet) {
         HWND page = Page(sheet, kKeyboardPage);
         const GridState* grid = GridOf(page, kKeyboardGrid);
         ASSERT_NE(grid, nullptr);
         const std::u16string plain = GridText(grid);
         const size_t a = plain.find(u'a'), b = plain.find(u'b');
         ASSERT_NE(a, std::u16string::npos);
         ASSERT_NE(b, std::u16string::npos);
         TapCell(page, kKeyboardGrid, kKeyShift);
         TapCell(page, kKeyboardGrid, grid->items[a]);
         TapCell(page, kKeyboardGrid, grid->items[b]);
         TapCell(page, kKeyboardGrid, kKeyBackspace);
       },
       u"abA", 3},
      {"1.0-style: candidate 一 tapped", 1, kHandwritingPage,
       [](HWND sheet) {
         HWND page = Page(sheet, kHandwritingPage);
         EXPECT_EQ(GetDialogTemplateId(page), kClassicHandwritingDialog);
         EXPECT_EQ(GetDlgItem(page, kHandwritingField), nullptr);
         ControlNotify n{};
         n.header = {GetDlgItem(page, kCandidateGrid), kCandidateGrid, kGridChosenCode};
         n.payload.grid.value1 = u'一';
         SendMessageW(page, WM_NOTIFY, kCandidateGrid, reinterpret_cast<LPARAM>(&n));
         // Closing at once: the tap asked the sheet for OK itself.
         MSG m{};
         EXPECT_TRUE(PeekMessageW(&m, sheet, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
       },
       u"ab一", -1},
      {"1.0-style keyboard: x", 1, kKeyboardPage,
       [](HWND sheet) { TapCell(Page(sheet, kKeyboardPage), kKeyboardGrid, u'x'); }, u"abx", 3},
  };
  for (const HandBackCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetPref(kPrefClassicInputSheet, c.classic);
    SetPref(kPrefInputKindWide, c.front);
    SetTarget(u"ab", 2);
    EXPECT_EQ(RunSheet(input(), c.user), 1);
    EXPECT_EQ(InputText(), c.after);
    if (c.caret >= 0) {
      EXPECT_EQ(Caret(input()), static_cast<uint32_t>(c.caret));
    }
    if (!c.classic || c.front == kKeyboardPage) {
      EXPECT_EQ(InputSheetBuffer[0], 0) << "the buffer is emptied when the text goes back";
    }
  }
}

TEST_F(InputSheetTest, TheLeftHandedClassicPageIsTheMirroredOne) {
  SetPref(kPrefClassicInputSheet, 1);
  SetPref(kPrefMirrorInputSection, 1);
  SetPref(kPrefInputKindWide, kHandwritingPage);
  int shown = 0;
  RunSheet(input(), [&](HWND sheet) { shown = GetDialogTemplateId(Page(sheet, kHandwritingPage)); });
  EXPECT_EQ(shown, kClassicHandwritingLeftDialog);
}

// A definition as long as a field holds comes back whole: the buffer has room
// for all of it and its terminator.
TEST_F(InputSheetTest, TargetsOfEveryLengthAFieldHoldsComeBackWhole) {
  HWND target = ProbeMakeEditableField(main_);
  ASSERT_NE(target, nullptr);
  for (size_t length : {size_t{5000}, size_t{kInputSheetBufferUnits - 1}}) {
    SCOPED_TRACE(length);
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(i % 97 == 96 ? u'\n' : u'a' + i % 26));
    SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ProbeSetCaret(target, 10);
    ASSERT_EQ(FieldText(target).size(), length);
    size_t seen = 0;
    RunSheet(target, [&](HWND sheet) { seen = FieldText(GetDlgItem(Page(sheet, kHandwritingPage), kHandwritingField)).size(); });
    EXPECT_EQ(seen, length) << "the page shows the whole target";
    EXPECT_TRUE(FieldText(target) == text) << "every unit back";
    EXPECT_EQ(Caret(target), 10u);
  }
  DestroyWindow(target);
}

// Only a live text field is served: a combo box (what the entry editor's
// focus may be on) or a window already gone gets nothing and gives nothing.
TEST_F(InputSheetTest, ATargetThatIsNotATextFieldGetsNothing) {
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, main_, nullptr,
                               AppInstance, nullptr);
  ASSERT_NE(combo, nullptr);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Words"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  HWND gone = ProbeMakeEditableField(main_);
  DestroyWindow(gone);
  for (HWND target : {combo, gone}) {
    std::u16string shown = u"?";
    RunSheet(target, [&](HWND sheet) {
      HWND page = Page(sheet, kHandwritingPage);
      shown = FieldText(GetDlgItem(page, kHandwritingField));
      TapCell(page, kCandidateGrid, u'你');
    });
    EXPECT_EQ(shown, u"") << "the page starts empty";
  }
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
  WCHAR text[16] = {};
  SendMessageW(combo, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Words");
  DestroyWindow(combo);
}

// The top row every page shares: backspace, clear, and the edit menu on a
// held pen.
TEST_F(InputSheetTest, EveryPageOffersBackspaceClearAndTheEditMenu) {
  for (int front : {kHandwritingPage, kRadicalPage, kKeyboardPage}) {
    SCOPED_TRACE(front);
    SetPref(kPrefInputKindWide, front);
    SetTarget(u"abc", 3);
    std::vector<std::u16string> seen;
    RunSheet(input(), [&](HWND sheet) {
      HWND page = Page(sheet, front);
      HWND field = GetDlgItem(page, PageFieldId(front));
      auto tap = [&](int id) {
        ControlNotify n{};
        n.header = {GetDlgItem(page, id), static_cast<UINT_PTR>(id), kTapholdTapCode};
        SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
      };
      tap(PageFieldId(front) + 1);
      seen.push_back(FieldText(field));
      AutoMenuClearHistory();
      AutoMenuScriptChooseText(u"Cut");
      ProbeFieldPen(field, 0, 1, kProbeHold);
      Pump();
      seen.push_back(FieldText(field));
      tap(PageFieldId(front) + 2);
      seen.push_back(FieldText(field));
    });
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"ab", u"b", u""}));
    EXPECT_EQ(AutoMenuHistory().size(), 1u);
    EXPECT_EQ(InputText(), u"");
  }
}

TEST_F(InputSheetTest, TheKeyboardShiftsForOneKeyAndKeepsItsLayout) {
  SetPref(kPrefInputKindWide, kKeyboardPage);
  SetPref(kPrefSheetKeyboard, kKeyboardEnglish);
  SetTarget(u"", 0);
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kKeyboardPage);
    HWND field = GetDlgItem(page, kKeyboardField);
    const GridState* grid = GridOf(page, kKeyboardGrid);
    ASSERT_NE(grid, nullptr);
    const uint16_t* plain = grid->items;
    const size_t a = GridText(grid).find(u'a');
    ASSERT_NE(a, std::u16string::npos);
    TapCell(page, kKeyboardGrid, kKeyShift);
    EXPECT_NE(grid->items, plain);
    TapCell(page, kKeyboardGrid, grid->items[a]);
    EXPECT_EQ(FieldText(field), u"A");
    EXPECT_EQ(grid->items, plain) << "one key, then the plain layout again";
    TapCell(page, kKeyboardGrid, kKeyShift);
    TapCell(page, kKeyboardGrid, kKeyShift);
    EXPECT_NE(grid->items, plain) << "shift twice stays shifted";
    EXPECT_EQ(KeyboardShifted, 1);
    TapCell(page, kKeyboardGrid, kKeyUnshift);
    EXPECT_EQ(grid->items, plain);
    TapCell(page, kKeyboardGrid, 0);
    EXPECT_EQ(FieldText(field), u"A") << "an empty cell enters nothing";
    TapCell(page, kKeyboardGrid, kKeyBackspace);
    EXPECT_EQ(FieldText(field), u"");
    // The layout list: Zhuyin.
    HWND combo = GetDlgItem(page, kKeyboardLayoutCombo);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kKeyboardLayoutCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    KeyboardLayoutRecord record{};
    const uint16_t* zhuyin = nullptr;
    uint16_t count = 0;
    SetupKeyboardLayout(engine(), &record, &zhuyin, &count, kKeyboardZhuyin, 0);
    EXPECT_EQ(grid->items, zhuyin);
  });
  EXPECT_EQ(Pref(kPrefSheetKeyboard), kKeyboardZhuyin);
}

TEST_F(InputSheetTest, APendingCharacterOpensTheRadicalPageOnItsRadical) {
  SetPref(kPrefInputKindWide, kRadicalPage);
  AppContextPointer->inputSheetChar = u'好';
  std::u16string chars, selector;
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kRadicalPage);
    chars = GridText(GridOf(page, kRadicalGrid));
    WCHAR text[8] = {};
    SendDlgItemMessageW(page, kRadicalSelector, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text));
    selector = text;
  });
  EXPECT_EQ(Pref(kPrefSheetRadicalChar), u'女');
  EXPECT_EQ(Pref(kPrefSheetRadicalNumber), 38);
  EXPECT_EQ(AppContextPointer->inputSheetChar, 0) << "the request is taken";
  EXPECT_NE(chars.find(u'好'), std::u16string::npos);
  EXPECT_NE(chars.find(u'奴'), std::u16string::npos);
  EXPECT_EQ(selector, u"女");
}

TEST_F(InputSheetTest, TheRadicalPageSwitchesBetweenRadicalsAndTheirCharacters) {
  SetPref(kPrefInputKindWide, kRadicalPage);
  SetPref(kPrefSheetRadicalChar, u'一');
  SetPref(kPrefSheetRadicalNumber, 1);
  SetPref(kPrefRadicalsOutsideDicts, 1);
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kRadicalPage);
    const GridState* grid = GridOf(page, kRadicalGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(GridText(grid), u"一①丁七");
    // The selector asks for the radicals (its greyed mode, 3).
    ControlNotify mode{};
    mode.header = {GetDlgItem(page, kRadicalSelector), kRadicalSelector, kSelectorModeCode};
    mode.payload.selector.mode = kSelectorGreyed;
    SendMessageW(page, WM_NOTIFY, kRadicalSelector, reinterpret_cast<LPARAM>(&mode));
    EXPECT_EQ(grid->pairs, 1);
    EXPECT_EQ(GridText(grid), std::u16string(u"\u4E00\u0101\u4EBA\u0902\u5973\u2603"));
    // And back (2): the radical chosen before.
    mode.payload.selector.mode = kSelectorToggle;
    SendMessageW(page, WM_NOTIFY, kRadicalSelector, reinterpret_cast<LPARAM>(&mode));
    EXPECT_EQ(GridText(grid), u"一①丁七");
    // A radical tapped in the list: its characters, shown on the selector.
    mode.payload.selector.mode = kSelectorGreyed;
    SendMessageW(page, WM_NOTIFY, kRadicalSelector, reinterpret_cast<LPARAM>(&mode));
    TapCell(page, kRadicalGrid, 0x4EBA, 0x0902);
    EXPECT_EQ(grid->pairs, 0);
    EXPECT_EQ(GridText(grid).size(), 150u + 4u);
    WCHAR shown[8] = {};
    SendDlgItemMessageW(page, kRadicalSelector, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(std::u16string(shown), u"人");
    EXPECT_EQ(Pref(kPrefSheetRadicalChar), 0x4EBA);
    EXPECT_EQ(Pref(kPrefSheetRadicalNumber), 9);
    // A stroke count scrolls to the line of its section's first item.
    HWND combo = GetDlgItem(page, kStrokeCountCombo);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    const uint16_t columns = grid->columns;
    ASSERT_GT(columns, 0);
    for (int item : {3, 1, 0}) {
      SCOPED_TRACE(item);
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(kStrokeCountCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      const uint32_t lines = (grid->itemCount + columns - 1) / columns;
      const uint32_t line = GetRadicalSectionStart(engine(), static_cast<uint32_t>(item)) / columns;
      EXPECT_EQ(grid->first, columns * std::min(line, lines - 1));
    }
    EXPECT_EQ(grid->first, 0) << "the first stroke count is at line 0";
    // A section mark is a heading, not a character to enter.
    TapCell(page, kRadicalGrid, 0x2460);
    EXPECT_EQ(FieldText(GetDlgItem(page, kRadicalField)), u"");
    // "Include chars not in dictionaries" off: only characters some
    // dictionary has (the fixture's words hold none of 人's).
    CheckDlgButton(page, kOutsideDictsCheck, BST_UNCHECKED);
    Click(page, kOutsideDictsCheck);
    EXPECT_EQ(Pref(kPrefRadicalsOutsideDicts), 0);
    EXPECT_LT(GridText(grid).size(), 150u);
  });
}

// The main window's radical page keeps its own mode and list: after the sheet
// closed on the list of radicals, the window shows its radical's characters
// and its stroke counts still scroll them.
TEST_F(InputSheetTest, TheMainWindowsRadicalPageKeepsItsModeAcrossTheSheet) {
  SetPref(kPrefRadicalChar, 0x4EBA);
  SetPref(kPrefRadicalStrokes, 2);
  SetPref(kPrefInputKind, 1);
  SetPref(kPrefInputSide, 2);
  radicalTableOpen = 0;
  LayoutMainWindow(main_, false);
  Pump();
  const GridState* grid = GridOf(main_, kMainCandidateGrid);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->pairs, 0);
  const std::u16string before = GridText(grid);
  ASSERT_EQ(before.size(), 150u + 4u);
  SetPref(kPrefInputKindWide, kRadicalPage);
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kRadicalPage);
    ControlNotify mode{};
    mode.header = {GetDlgItem(page, kRadicalSelector), kRadicalSelector, kSelectorModeCode};
    mode.payload.selector.mode = kSelectorGreyed;
    SendMessageW(page, WM_NOTIFY, kRadicalSelector, reinterpret_cast<LPARAM>(&mode));
    ASSERT_EQ(GetRadicalTableFlag(engine()), 1);
  });
  EXPECT_EQ(GetRadicalTableFlag(engine()), 0);
  // The sheet built its own character list: the window's grid shows its own
  // again, not a list that is gone.
  EXPECT_EQ(GridText(grid), before);
  HWND combo = GetDlgItem(main_, kMainStrokeCombo);
  SendMessageW(combo, CB_SETCURSEL, 3, 0);
  SendMessageW(main_, WM_COMMAND, MAKEWPARAM(kMainStrokeCombo, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
  Pump();
  const uint16_t columns = grid->columns;
  ASSERT_GT(columns, 0);
  const uint32_t lines = (grid->itemCount + columns - 1) / columns;
  EXPECT_EQ(grid->first, columns * std::min(GetRadicalSectionStart(engine(), 3) / columns, lines - 1))
      << grid->itemCount << " items, " << columns << " columns";
  EXPECT_GT(grid->first, 0);
}

// Pictures of the three pages, kept to be looked at, at the two screens:
// every control inside its page and clear of the others.
class InputSheetShotTest : public InputSheetTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {
 protected:
  InputSheetShotTest() {
    width_ = std::get<0>(GetParam());
    height_ = std::get<1>(GetParam());
    dpi_ = std::get<2>(GetParam());
  }
};

TEST_P(InputSheetShotTest, EveryPageFitsTheScreen) {
  const std::string folder = std::string(SORVI_MAIN_SHOT_DIR) + "/../input-sheet-shots";
  std::filesystem::create_directories(folder);
  SetPref(kPrefInputKindWide, kHandwritingPage);
  SetPref(kPrefAutoRecognize, 0);  // ink shown, no recogniser asked
  SetTarget(u"你好", 2);
  RunSheet(input(), [&](HWND sheet) {
    for (int page = kHandwritingPage; page <= kKeyboardPage; ++page) {
      SCOPED_TRACE(page);
      ShowPage(sheet, page);
      if (page == kHandwritingPage) {
        Stroke(GetDlgItem(Page(sheet, page), kHandwritingBox), 0.5);
        TapCell(Page(sheet, page), kCandidateGrid, u'一');
      }
      sheetfix::ExpectChildrenFitApart(Page(sheet, page));
      const std::string shot = folder + "/page" + std::to_string(page) + "-" + std::to_string(width_) + "x" +
                               std::to_string(height_) + "-" + std::to_string(dpi_) + ".png";
      EXPECT_TRUE(AutoSaveWindowPng(sheet, shot.c_str()));
    }
  });
  // The 1.0-style pages as their templates stand.
  SetPref(kPrefClassicInputSheet, 1);
  RunSheet(input(), [&](HWND sheet) {
    for (int page : {kHandwritingPage, kRadicalPage, kKeyboardPage}) {
      SCOPED_TRACE(page);
      ShowPage(sheet, page);
      sheetfix::ExpectChildrenFitApart(Page(sheet, page));
      const std::string shot = folder + "/classic" + std::to_string(page) + "-" + std::to_string(width_) + "x" +
                               std::to_string(height_) + "-" + std::to_string(dpi_) + ".png";
      EXPECT_TRUE(AutoSaveWindowPng(sheet, shot.c_str()));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, InputSheetShotTest,
                         ::testing::Values(std::make_tuple(480, 640, 192), std::make_tuple(240, 320, 96)));

// Every control of a page inside it and clear of the others, at the page
// sizes of a portrait, a landscape and a tall screen, either hand.
TEST(InputSheetPlaces, EveryControlFitsItsPageWithoutOverlap) {
  auto inside = [](const UnitRect& r, int w, int h) {
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= w && r.y + r.height <= h;
  };
  auto apart = [](const UnitRect& a, const UnitRect& b) {
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
  };
  struct Size {
    int w, h;
    HandwritingShape shape;
  };
  for (const Size& s : {Size{240, 200, kShapeNormal}, Size{320, 170, kShapeWide}, Size{240, 290, kShapeTall},
                        Size{480, 500, kShapeTall}}) {
    for (bool left : {false, true}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (left ? " left-handed" : ""));
      const HandwritingPagePlace p = PlaceHandwritingPage(s.w, s.h, left);
      EXPECT_EQ(p.shape, s.shape);
      const std::vector<UnitRect> hw = {p.top.field, p.top.backspace, p.top.clear, p.box,     p.grid,
                                        p.recognize, p.undo,          p.clear,     p.checks[0], p.checks[1],
                                        p.checks[2]};
      const RadicalPagePlace r = PlaceRadicalPage(s.w, s.h, left);
      const std::vector<UnitRect> rad = {r.top.field, r.top.backspace, r.top.clear, r.radicalLabel, r.selector,
                                         r.strokesLabel, r.grid, r.outsideDicts};
      const KeyboardPagePlace k = PlaceKeyboardPage(s.w, s.h, left);
      const std::vector<UnitRect> keys = {k.top.field, k.top.backspace, k.top.clear, k.grid};
      for (const auto* page : {&hw, &rad, &keys}) {
        for (size_t i = 0; i < page->size(); ++i) {
          EXPECT_TRUE(inside((*page)[i], s.w, s.h)) << "control " << i;
          for (size_t j = i + 1; j < page->size(); ++j) EXPECT_TRUE(apart((*page)[i], (*page)[j])) << i << ", " << j;
        }
      }
      // The layout list's closed part lies in the row under the keys.
      EXPECT_GE(k.layouts.y, k.grid.y + k.grid.height);
      EXPECT_LE(k.layouts.x + k.layouts.width, s.w);
      EXPECT_EQ(p.box.width, p.box.height) << "the writing box is square";
      EXPECT_EQ(left, p.box.x < p.grid.x) << "the box is on the writing hand's side";
      EXPECT_EQ(left, p.top.backspace.x < p.top.field.x);
    }
  }
}

}  // namespace
