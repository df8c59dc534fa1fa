// The Input sheet and the Add/Edit Entry dialog over the headless main
// window, with the application's screens in the table (FillAppSeams), the
// scripted recogniser when a test asks for it, and a radical file:
// 一 (radical 1), 人 (radical 9: 150 characters in five stroke sections)
// and 女 (radical 38: 女, 奴, then 好 and 如), with the code table placing
// 一, 人, 女 and 好 under their radicals. The sheet and the dialog are modal:
// a test hands what the user does as a function that runs once they are
// shown, and the sheet is closed with OK afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_handwriting.h"
#include "app/app_screens.h"
#include "app/input_sheet.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/propsheet.h"
#include "tests/app/field_probe.h"
#include "tests/app/main_window_fixture.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"
#include "tools/databuild/radical_tables.h"

namespace sheetfix {

inline databuild::ByteVec RadicalFile() {
  databuild::RadicalTablesSpec desc;
  desc.id = 1;
  desc.listB = {{0x4E00, 1, 1}, {0x4EBA, 2, 9}, {0x5973, 3, 38}};
  desc.listA = {0, 0, 1, 2};
  databuild::RadicalChars one;
  one.radical = 1;
  one.sections = {u"一", u"丁七"};
  databuild::RadicalChars person;
  person.radical = 9;
  for (int s = 0; s < 5; ++s) {
    std::u16string section;
    for (int i = 0; i < 30; ++i) section.push_back(static_cast<char16_t>(0x4EBA + 1 + s * 30 + i));
    person.sections.push_back(section);
  }
  databuild::RadicalChars woman;
  woman.radical = 38;
  woman.sections = {u"女", u"", u"奴", u"好如"};
  desc.radicals = {one, person, woman};
  desc.lowestCode = 0x4E00;
  desc.codes.assign(0x597D - 0x4E00 + 1, 0);
  desc.codes[0] = 1;
  desc.codes[0x4EBA - 0x4E00] = 9;
  desc.codes[0x5973 - 0x4E00] = 38;
  desc.codes[0x597D - 0x4E00] = 38;
  databuild::DataFileSpec file;
  file.shortName = u"Radicals";
  std::string error;
  EXPECT_EQ(databuild::AddRadicalTables(desc, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

inline const GridState* GridOf(HWND parent, int id) {
  return static_cast<const GridState*>(GetControlState(GetDlgItem(parent, id), u"SorviGridInfo"));
}
inline std::u16string GridText(const GridState* g) {
  std::u16string s;
  for (uint16_t i = 0; g && g->items && i < g->itemCount; ++i) s.push_back(static_cast<char16_t>(g->items[i]));
  return s;
}

// Every visible child of `parent` lies inside its client area and clear of
// the others; a combo box counts with its closed part only (one row).
inline void ExpectChildrenFitApart(HWND parent) {
  RECT client{};
  GetClientRect(parent, &client);
  std::vector<std::pair<int, RECT>> seen;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const int id = GetDlgCtrlID(child);
    SCOPED_TRACE(id);
    RECT r{};
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    RECT c{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    WCHAR cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (std::u16string(cls) == u"COMBOBOX") c.bottom = c.top + 1;
    EXPECT_GE(c.left, 0);
    EXPECT_GE(c.top, 0);
    EXPECT_LE(c.right, client.right);
    EXPECT_LE(c.bottom, client.bottom);
    for (const auto& [other, o] : seen)
      EXPECT_TRUE(c.right <= o.left || o.right <= c.left || c.bottom <= o.top || o.bottom <= c.top) << "and " << other;
    seen.emplace_back(id, c);
  }
}

// The recogniser stand-in's two script functions.
using ScriptProc = void (*)(const uint16_t* codes, int count, int result);
using LastCallProc = void (*)(int* calls, int* maxCount, uint32_t* flags, const int16_t** ink);

class SheetTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    tree_.Write("Program Files/Sorvi/radicals.pdb", RadicalFile());
    if (scripted_) tree_.Copy(SORVI_TEST_SCRIPTED_RECOGNIZER, "Program Files/Sorvi/Quillet.dll");
  }
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    if (scripted_) {
      HwrEngineHandle* hwr = AppContextPointer->hwrEngine;
      ASSERT_NE(hwr, nullptr);
      script_ = reinterpret_cast<ScriptProc>(GetProcAddress(hwr->module, "ScriptRecognizer"));
      lastCall_ = reinterpret_cast<LastCallProc>(GetProcAddress(hwr->module, "RecognizerLastCall"));
      ASSERT_NE(script_, nullptr);
      ASSERT_NE(lastCall_, nullptr);
    }
  }
  void TearDown() override {
    InputSheet.target = nullptr;
    mainfix::MainWindowTest::TearDown();
  }

  // Opens the sheet over the main window for `target`; `user` runs once it
  // is shown, then OK closes it (unless it closed itself). The sheet's result.
  INT_PTR RunSheet(HWND target, const std::function<void(HWND sheet)>& user) {
    const int hook = AutoHookDialog(-3, [&](HWND sheet) {
      user(sheet);
      if (IsWindow(sheet)) PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const INT_PTR result = OpenInputSheet(main_, target);
    AutoUnhookDialog(hook);
    return result;
  }
  static HWND Page(HWND sheet, int index) { return AutoGetPropertySheetPage(sheet, index); }
  static void ShowPage(HWND sheet, int index) {
    ASSERT_TRUE(AutoSetPropertySheetPage(sheet, index));
    Pump();
  }
  // A tap on a grid cell as the grid reports it.
  static void TapCell(HWND page, int gridId, uint16_t value1, uint16_t value2 = 0) {
    ControlNotify n{};
    n.header.hwndFrom = GetDlgItem(page, gridId);
    n.header.idFrom = static_cast<UINT_PTR>(gridId);
    n.header.code = kGridChosenCode;
    n.payload.grid.value1 = value1;
    n.payload.grid.value2 = value2;
    SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(gridId), reinterpret_cast<LPARAM>(&n));
    Pump();
  }
  static void Click(HWND page, int id) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    Pump();
  }
  // One horizontal stroke across the box at `height` (a fraction of it).
  static void Stroke(HWND box, double height = 0.5) {
    RECT r{};
    GetClientRect(box, &r);
    const int y = static_cast<int>(r.bottom * height);
    SendMessageW(box, WM_LBUTTONDOWN, 0, MAKELPARAM(r.right / 10, y));
    for (int x = r.right / 10; x <= r.right * 9 / 10; x += 4) SendMessageW(box, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(r.right * 9 / 10, y));
    Pump();
  }
  // The target's text and caret: the input field.
  void SetTarget(const std::u16string& text, uint16_t caret) {
    SetInputText(text);
    ProbeSetCaret(input(), caret);
  }
  static uint32_t Caret(HWND field) { return ProbeCaret(field); }
  // start << 16 | end, 0 without a selection.
  static uint32_t Selection(HWND field) { return ProbeSelection(field); }

  // Recognitions since the script was set, and the strokes of the ink the
  // last one was handed (read in place: the box has not stored a point since).
  int Recognitions() const {
    int calls = 0, maxCount = 0;
    uint32_t flags = 0;
    const int16_t* ink = nullptr;
    lastCall_(&calls, &maxCount, &flags, &ink);
    return calls;
  }
  int StrokesLastRecognised() const {
    int calls = 0, maxCount = 0;
    uint32_t flags = 0;
    const int16_t* ink = nullptr;
    lastCall_(&calls, &maxCount, &flags, &ink);
    int strokes = 0;
    for (int i = 0; ink && !(ink[i] == -1 && ink[i + 1] == -1); i += 2) strokes += ink[i] == -1;
    return strokes;
  }
  void Script(const std::u16string& codes) {
    std::vector<uint16_t> units(codes.begin(), codes.end());
    script_(units.data(), static_cast<int>(units.size()), static_cast<int>(units.size()));
  }

  bool scripted_ = false;
  ScriptProc script_ = nullptr;
  LastCallProc lastCall_ = nullptr;
};

}  // namespace sheetfix
