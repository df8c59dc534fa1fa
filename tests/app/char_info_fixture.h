// The character information sheet over the headless main window, with the
// application's screens filled in (FillAppSeams) and, as a test asks:
// - a character reference (flag 0x10) of seven fields: "Character",
//   "Pinyin", "Definition" and "Strokes" on level 1, "Frequency" on level
//   2, "Cantonese" on level 5 (rare) and the main reading on level 9 (never
//   listed), for 你, 好, 人 and 永; or a small one
//   of two fields ("Character", "Definition") for 你 and 好;
// - stroke data: 你 with three strokes, 永 with five;
// - a second Chinese dictionary "More" with compounds of 人 and 永.
// The sheet is modal: a test hands what the user does as a function that
// runs once it is shown, and the sheet is closed with OK afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_screens.h"
#include "app/char_info_sheet.h"
#include "app/main_state.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/propsheet.h"
#include "tests/app/main_window_fixture.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_strokebox.h"
#include "toolkit/control_taphold.h"
#include "tools/databuild/entry_markup.h"
#include "tools/databuild/stroke_tables.h"

namespace charfix {

namespace db = databuild;

enum Reference : int { kNoReference, kFullReference, kTwoFieldReference };

// Field indexes of the full reference.
enum : uint32_t {
  kCharacterField = 0,
  kPinyinField = 1,
  kDefinitionField = 2,
  kFrequencyField = 3,
  kCantoneseField = 4,
  kStrokesField = 5,
  kMainReadingField = 6,  // class 1, level 9: never listed
};

struct RefChar {
  std::u16string character;
  std::string pinyin;
  std::u16string definition, frequency, cantonese, strokes;
};

inline std::u16string FieldMark(uint32_t f) { return std::u16string(1, static_cast<char16_t>(0xEA00 + f)); }

inline db::DictFieldSpec Field(const std::u16string& name, uint32_t cls, uint32_t level, uint32_t type = 0) {
  db::DictFieldSpec f;
  f.name = name;
  f.classWord = cls << 8;
  f.level = level;
  f.type = type;
  f.displayKind = type == db::kFieldChinese ? 2 : 1;
  return f;
}

inline db::ByteVec ReferenceFile(Reference kind) {
  db::DictionarySpec dict;
  dict.info.creator = 0x52454643;  // "REFC"
  dict.info.dictId = 9;
  dict.info.flags = db::kDictCharacters;
  dict.info.shortName = u"Reference";
  dict.info.menuName = u"Reference";
  dict.searchIndexes = true;
  dict.wordLengths = true;
  const bool full = kind == kFullReference;
  if (full) {
    dict.info.fields = {Field(u"Character", 0, 1, db::kFieldChinese),
                        Field(u"Pinyin", 3, 1, db::kFieldPinyin),
                        Field(u"Definition", 3, 1),
                        Field(u"Frequency", 4, 2),
                        Field(u"Cantonese", 4, 5),
                        Field(u"Strokes", 3, 1),
                        Field(u"Main reading", 1, 9, db::kFieldPinyin)};
  } else {
    dict.info.fields = {Field(u"Character", 0, 1, db::kFieldChinese), Field(u"Definition", 3, 1)};
  }
  std::vector<RefChar> chars = {{u"你", "ni3", u"you", u"1", u"nei5", u"7"},
                                {u"好", "hao3", u"good, well", u"1", u"hou2", u"6"}};
  if (full) {
    chars.push_back({u"人", "ren2", u"person", u"1", u"jan4", u"2"});
    chars.push_back({u"永", "yong3", u"forever, always", u"2", u"wing5", u"5"});
  }
  for (const RefChar& c : chars) {
    db::DictEntrySpec entry;
    const std::u16string codes = db::PinyinNumbersToCodes(c.pinyin);
    if (full) {
      entry.text = FieldMark(kCharacterField) + c.character + FieldMark(kPinyinField) + codes +
                   FieldMark(kDefinitionField) + c.definition + FieldMark(kFrequencyField) + c.frequency +
                   FieldMark(kCantoneseField) + c.cantonese + FieldMark(kStrokesField) + c.strokes +
                   FieldMark(kMainReadingField) + codes.substr(0, 1);
    } else {
      entry.text = FieldMark(0) + c.character + FieldMark(1) + c.definition;
    }
    entry.headword = c.character;
    entry.index.headwords = {c.character};
    entry.index.pinyin = codes;
    dict.entries.push_back(entry);
  }
  db::DataFileSpec file;
  file.shortName = u"Reference";
  std::string error;
  EXPECT_EQ(db::AddDictionaryTables(dict, &file, &error), 0) << error;
  db::ByteVec bytes;
  EXPECT_EQ(db::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

// `count` horizontal bars one under another in a 100 x 100 design: each
// outline runs along the bar's top from its start and back along its
// bottom, as the box draws a stroke growing from its start.
inline std::vector<uint16_t> Bars(int count) {
  std::vector<uint16_t> items;
  for (int s = 0; s < count; ++s) {
    const int y = 10 + s * 80 / count;
    for (int x = 10; x <= 90; x += 10) items.insert(items.end(), {static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    for (int x = 90; x >= 10; x -= 10)
      items.insert(items.end(), {static_cast<uint16_t>(x), static_cast<uint16_t>(y + 8)});
    items.insert(items.end(), {db::kStrokeMark, 0});
  }
  items.insert(items.end(), {db::kStrokeMark, db::kStrokeMark});
  return items;
}

inline db::ByteVec StrokeFile() {
  db::StrokeIndexSpec desc;
  desc.designWidth = 100;
  desc.designHeight = 100;
  desc.records = {{0x4F60, Bars(3)}, {0x6C38, Bars(5)}};  // 你, 永
  db::DataFileSpec file;
  file.shortName = u"Strokes";
  std::string error;
  EXPECT_EQ(db::AddStrokeIndexTable(desc, &file, &error), 0) << error;
  db::ByteVec bytes;
  EXPECT_EQ(db::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

inline std::vector<searchfix::CedictRow> MoreRows() {
  using searchfix::Row;
  return {
      Row(u"人们", u"人們", "ren2 men5", {u"people"}),       Row(u"人口", u"人口", "ren2 kou3", {u"population"}),
      Row(u"大人", u"大人", "da4 ren2", {u"adult"}),         Row(u"永", u"永", "yong3", {u"forever", u"always"}),
      Row(u"永远", u"永遠", "yong3 yuan3", {u"forever"}),    Row(u"永久", u"永久", "yong3 jiu3", {u"permanent"}),
      Row(u"隽永", u"雋永", "juan4 yong3", {u"meaningful"}),
  };
}

inline db::ByteVec MoreDictionary() {
  db::DataFileSpec file;
  file.shortName = u"More";
  db::DictionarySpec dict = searchfix::ChineseDict(MoreRows(), 2, u"More");
  dict.info.iconText = u"MR";
  std::string error;
  EXPECT_EQ(db::AddDictionaryTables(dict, &file, &error), 0) << error;
  db::ByteVec bytes;
  EXPECT_EQ(db::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

class CharInfoTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    if (reference_ != kNoReference) tree_.Write("Program Files/Sorvi/reference.pdb", ReferenceFile(reference_));
    if (strokes_) tree_.Write("Program Files/Sorvi/strokes.pdb", StrokeFile());
    if (more_) tree_.Write("Program Files/Sorvi/xmore.pdb", MoreDictionary());
  }
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefSearchDelay, 0);
  }
  void TearDown() override {
    for (int hook : hooks_) AutoUnhookDialog(hook);
    mainfix::MainWindowTest::TearDown();
  }

  // Opens the sheet of `character` over `owner` as the shell does; `user`
  // runs once it is shown, then OK closes it (unless it closed itself).
  // Whether the sheet was shown.
  bool RunSheet(HWND owner, WCHAR character, const std::function<void(HWND sheet)>& user) {
    bool shown = false;
    const int hook = AutoHookDialog(-3, [&](HWND sheet) {
      shown = true;
      Pump();
      user(sheet);
      if (IsWindow(sheet)) PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    AppSeams.showCharInfo(owner, character, 1);
    AutoUnhookDialog(hook);
    Pump();
    return shown;
  }
  // Counts the dialogs made from `templateId`, closing each at once.
  int* CountDialogs(int templateId) {
    counts_.push_back(std::make_unique<int>(0));
    int* count = counts_.back().get();
    hooks_.push_back(AutoHookDialog(templateId, [count](HWND dialog) {
      ++*count;
      EndDialog(dialog, IDCANCEL);
    }));
    return count;
  }

  static HWND Page(HWND sheet, int index) { return AutoGetPropertySheetPage(sheet, index); }
  static HWND ShowPage(HWND sheet, int index) {
    EXPECT_TRUE(AutoSetPropertySheetPage(sheet, index));
    Pump();
    return Page(sheet, index);
  }
  static HWND CurrentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static void Click(HWND page, int id) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    Pump();
  }
  // A tap on a tap-and-hold button as the button reports it.
  static void Tap(HWND page, int id) {
    NMHDR header{GetDlgItem(page, id), static_cast<UINT_PTR>(id), kTapholdTapCode};
    SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
    Pump();
  }
  // A combo box's choice as the user makes it.
  static void Choose(HWND page, int id, int item) {
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    Pump();
  }
  static void Check(HWND page, int id, bool on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(page, id);
  }
  static std::vector<std::u16string> ComboItems(HWND page, int id) {
    std::vector<std::u16string> items;
    const auto n = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR text[260] = {};
      SendDlgItemMessageW(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  static int ComboSelection(HWND page, int id) {
    return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
  }
  static std::u16string ItemText(HWND page, int id) { return FieldText(GetDlgItem(page, id)); }
  static std::u16string StaticText(HWND page, int id) {
    WCHAR text[512] = {};
    GetDlgItemTextW(page, id, text, 512);
    return text;
  }
  // The rows a compounds list shows, as the page hands them out.
  static std::vector<std::u16string> ListRows(HWND page, int id) {
    std::vector<std::u16string> rows;
    const auto count = static_cast<uint32_t>(SendDlgItemMessageW(page, id, kListGetInfo, 1, 0));
    for (uint32_t i = 0; i < count; ++i) {
      WCHAR text[kListTextCapacity] = {};
      WCHAR second[kListTextCapacity] = {};
      ListItemTextRequest request{static_cast<uint32_t>(id), i, text, second, kListTextCapacity};
      SendMessageW(page, kListItemTextMessage, 0, reinterpret_cast<LPARAM>(&request));
      rows.emplace_back(text);
    }
    return rows;
  }
  static uint32_t ListSelection(HWND page, int id) {
    return static_cast<uint32_t>(SendDlgItemMessageW(page, id, kListGetInfo, 2, 0));
  }
  // A tap on a compounds row as the list reports it.
  static void PickRow(HWND page, int id, uint32_t row) {
    HWND list = GetDlgItem(page, id);
    SendMessageW(list, kListSetInfo, 2, static_cast<LPARAM>(row));
    ControlNotify n{};
    n.header = {list, static_cast<UINT_PTR>(id), kListChooseCode};
    n.payload.index = row;
    SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
    Pump();
  }
  static std::u16string Progress(HWND page) { return StaticText(page, kStrokeProgressText); }
  static const StrokeboxState* Box(HWND page) { return GetStrokeboxState(GetDlgItem(page, kStrokebox)); }

  Reference reference_ = kFullReference;
  bool strokes_ = true;
  bool more_ = false;
  std::vector<int> hooks_;
  std::vector<std::unique_ptr<int>> counts_;
};

}  // namespace charfix
