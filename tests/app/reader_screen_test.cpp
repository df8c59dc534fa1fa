// The reader window in use, headless on the virtual clock: taps that look
// words up, the popup, the keys and the page buttons, the splitter, the
// sections of a document of the data files, the card and bookmark buttons,
// the character information of a character held in the definition,
// closing and coming back, and Jump To; the popup's keys through the
// program's message loop.
#include <gtest/gtest.h>

#include "app/app_instance.h"
#include "app/char_info_state.h"
#include "app/reader_dialogs.h"
#include "app/reader_layout.h"
#include "app/reader_popup.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "platform/controls.h"
#include "platform/dialog_automation.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/menu_automation.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "tests/app/card_file_failures.h"
#include "tests/app/reader_screen_fixture.h"
#include "toolkit/draw_context.h"
#include "toolkit/ui_notice.h"

namespace {

using mainfix::Shows;
using readerwin::ReaderScreenTest;

// Line 0 of the fixture's text: 中0 国1 人2 你3 好4 好5 人6 一7 文8, a break
// at 9; line 1: 你10 们11 中12 文13 人14 好15 一16 中17 国18.
constexpr uint32_t kZhong = 0, kNi = 3, kWen = 8, kHao = 15;

void TapControl(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  ASSERT_TRUE(IsWindowVisible(control));
  AutoTapWindow(control, r.right / 2, r.bottom / 2);
}

std::u16string Word(HWND field) {
  uint32_t start = 0, end = 0;
  ProbeFieldSelection(field, &start, &end);
  const std::u16string text = ProbeFieldText(field);
  return end > start && end <= text.size() ? text.substr(start, end - start) : u"";
}

TEST_F(ReaderScreenTest, ATapLooksTheWordUpIntoTheWordAndDefinitionFields) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  EXPECT_EQ(Label(Item(kReaderTitleLabel)), u"Memory");
  TapPage(kZhong);
  // The page selects the word, the word field shows it selected, the
  // definition its entry.
  uint32_t start = 0, end = 0;
  ProbeFieldSelection(Page(), &start, &end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  EXPECT_EQ(Word(Item(kReaderWordField)), u"中国");
  EXPECT_TRUE(Shows(Text(kReaderDefinitionField), u"中国"));
  // 你好 from the word before it, shown with the char before it.
  TapPage(kNi + 1);
  EXPECT_EQ(Word(Item(kReaderWordField)), u"你好");
  EXPECT_EQ(ProbeFieldText(Item(kReaderWordField)).substr(0, 3), u"人你好");
  EXPECT_TRUE(Shows(Text(kReaderDefinitionField), u"hello"));
  // A tap on a char that is not Chinese changes nothing.
  CloseReader();
  ASSERT_NE(OpenText(u"ABC 中国"), nullptr);
  TapPage(4);
  TapPage(1);
  EXPECT_EQ(Word(Item(kReaderWordField)), u"中国");
}

TEST_F(ReaderScreenTest, TheDictionaryButtonAndTheResultButtonsFollowTheEntry) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  TapPage(kHao);
  EXPECT_EQ(Word(Item(kReaderWordField)), u"好");
  // The dictionary button shows the current entry's dictionary in its
  // colour; a tap moves on to the next dictionary that has the word.
  auto icon = [&] {
    WCHAR text[4] = {};
    uint32_t color = 0;
    GetReaderDictIcon(Doc(), text, &color);
    uint32_t shown = 1;
    EXPECT_EQ(ProbeTapholdLabel(Item(kReaderDictButton), &shown),
              std::string(text, text + std::char_traits<char16_t>::length(text)));
    EXPECT_EQ(shown, SwapRgbBytes(color & 0xFFFFFF));
    return std::u16string(text);
  };
  const std::u16string first = icon();
  EXPECT_FALSE(first.empty());
  if (first != u"SE") TapControl(Item(kReaderDictButton));
  ASSERT_EQ(icon(), u"SE");
  // There 好 has two entries: the next is a button away, then the previous.
  EXPECT_FALSE(Shown(kReaderPreviousResultButton));
  ASSERT_TRUE(Shown(kReaderNextResultButton));
  const std::u16string definition = Text(kReaderDefinitionField);
  TapControl(Item(kReaderNextResultButton));
  EXPECT_NE(Text(kReaderDefinitionField), definition);
  EXPECT_TRUE(Shown(kReaderPreviousResultButton));
  EXPECT_FALSE(Shown(kReaderNextResultButton));
  TapControl(Item(kReaderPreviousResultButton));
  EXPECT_EQ(Text(kReaderDefinitionField), definition);
  // A word of one entry shows neither.
  TapPage(kZhong);
  EXPECT_FALSE(Shown(kReaderPreviousResultButton));
  EXPECT_FALSE(Shown(kReaderNextResultButton));
}

// The popup is a modeless dialog holding the focus itself: the program's
// loop hands it its keys, not the dialog manager's.
TEST_F(ReaderScreenTest, ThePopupReadsItsKeysThroughTheProgramsLoop) {
  ASSERT_NE(OpenText(readerwin::Lines(30), [](ReaderSettings* s) { s->popupDefinition = 1; }), nullptr);
  TapPage(kNi);
  HWND popup = ReaderState.popup;
  ASSERT_NE(popup, nullptr);
  // As it takes the focus when it opens (the tap's pen-up gave it back to
  // the page).
  SetFocus(popup);
  auto loopKey = [](HWND to, WPARAM key) {
    PostMessageW(to, WM_KEYDOWN, key, 1);
    PostQuitMessage(0);
    RunAppMessageLoop();
  };
  loopKey(popup, VK_RIGHT);
  EXPECT_EQ(Word(GetDlgItem(popup, kPopupWordField)), u"好");
  loopKey(popup, VK_LEFT);
  EXPECT_EQ(Word(GetDlgItem(popup, kPopupWordField)), u"你好");
  loopKey(popup, VK_RETURN);
  EXPECT_EQ(ReaderState.popup, nullptr);
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(ReaderScreenTest, ThePopupTakesTheWordAndDefinitionAndClosesByEachWay) {
  ASSERT_NE(OpenText(readerwin::Lines(30), [](ReaderSettings* s) { s->popupDefinition = 1; }), nullptr);
  EXPECT_FALSE(Shown(kReaderWordField));
  EXPECT_FALSE(Shown(kReaderDefinitionField));
  enum How { kEnter, kOk, kDone };
  for (How how : {kEnter, kOk, kDone}) {
    SCOPED_TRACE(how);
    TapPage(kNi);
    HWND popup = ReaderState.popup;
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(Word(GetDlgItem(popup, kPopupWordField)), u"你好");
    EXPECT_TRUE(Shows(ProbeFieldText(GetDlgItem(popup, kPopupDefinitionField)), u"hello"));
    EXPECT_EQ(Text(kReaderDefinitionField), u"");
    // Right and Left: the words at the next and previous chars.
    Key(WM_KEYDOWN, VK_RIGHT, popup);
    EXPECT_EQ(Word(GetDlgItem(popup, kPopupWordField)), u"好");
    EXPECT_EQ(Doc()->selectionStart, static_cast<int32_t>(kNi + 1));
    Key(WM_KEYDOWN, VK_LEFT, popup);
    EXPECT_EQ(Word(GetDlgItem(popup, kPopupWordField)), u"你好");
    switch (how) {
      case kEnter:
        Key(WM_KEYDOWN, VK_RETURN, popup);
        break;
      case kOk:
        SendMessageW(popup, WM_COMMAND, IDOK, 0);
        break;
      case kDone:
        TapControl(GetDlgItem(popup, kPopupDone));
        break;
    }
    Pump();
    EXPECT_EQ(ReaderState.popup, nullptr);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(ReaderState.popupOpen, 0);
    EXPECT_EQ(GetFocus(), reader()) << "the keys go back to the reader";
  }
}

// "Char Info" from the word menu of a hold in the definition: the sheet of
// the character held, over the reader, so without "Go to word" (it would
// change the main window behind the reader).
TEST_F(ReaderScreenTest, CharInfoHeldInTheDefinitionOpensWithoutGoToWord) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  TapPage(kZhong);
  const std::u16string definition = Text(kReaderDefinitionField);
  const size_t at = definition.find(u'国');
  ASSERT_NE(at, std::u16string::npos) << "the definition shows 中国";
  SetPref(kPrefDoubleTapAction, 3);  // a hold opens the word menu
  SetPref(kPrefCharInfoPage, 2);
  AutoMenuClearHistory();
  AutoMenuScriptChooseText(u"Char Info");
  bool shown = false;
  const int hook = AutoHookDialog(-3, [&](HWND sheet) {
    shown = true;
    Pump();
    EXPECT_EQ(CharInfoChar, u'国');
    EXPECT_EQ(CharInfoGoToFlag, 0);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kPopupWordButton)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kGoToWordButton)));
    PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(ProbeHoldFieldChar(Item(kReaderDefinitionField), static_cast<uint32_t>(at)));
  Pump();
  AutoUnhookDialog(hook);
  EXPECT_EQ(AutoMenuHistory().size(), 1u);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(IsWindow(reader())) << "the reader stays open under the sheet";
}

TEST_F(ReaderScreenTest, ArrowsAndEnterMoveTheCursorAndLookUp) {
  ASSERT_NE(OpenText(readerwin::Lines(30), [](ReaderSettings* s) { s->hardwarePageScroll = 0; }), nullptr);
  struct Step {
    WPARAM key;
    int32_t start, end;  // the document's selection after the key went down and up
  };
  const Step steps[] = {
      {VK_RIGHT, 1, 2},    // from nothing to the second char; 国 alone is no word
      {VK_DOWN, 11, 12},   // the same column a line down: 们 is no word either
      {VK_LEFT, 10, 12},   // 你, then the word 你们 on the key's release
      {VK_RETURN, 10, 12}, // Enter looks the selection up again
      {VK_UP, 0, 2},       // a line up: 中, and 中国 on release
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Key(WM_KEYDOWN, s.key);
    Key(WM_KEYUP, s.key);
    EXPECT_EQ(Doc()->selectionStart, s.start);
    EXPECT_EQ(Doc()->selectionEnd, s.end);
    uint32_t start = 0, end = 0;
    ProbeFieldSelection(Page(), &start, &end);
    EXPECT_EQ(start, static_cast<uint32_t>(s.start));
    EXPECT_EQ(end, static_cast<uint32_t>(s.end));
  }
  EXPECT_EQ(Word(Item(kReaderWordField)), u"中国");
}

TEST_F(ReaderScreenTest, UpAndDownPageWithTheHardwarePageScroll) {
  ASSERT_NE(OpenText(readerwin::Lines(300)), nullptr);
  ASSERT_EQ(GetReaderRequest(Doc())->hardwarePageScroll, 1);
  EXPECT_FALSE(Shown(kReaderPageUpButton));
  EXPECT_TRUE(Shown(kReaderPageDownButton));
  const uint32_t lastShown = ProbeFieldLastVisible(Page());
  Key(WM_KEYDOWN, VK_DOWN);
  // The next page starts with the last line of this one.
  EXPECT_GT(ProbeFieldTop(Page()), 0u);
  EXPECT_LE(ProbeFieldTop(Page()), lastShown);
  EXPECT_EQ(Position(), ProbeFieldTop(Page()) * 2);
  EXPECT_TRUE(Shown(kReaderPageUpButton));
  // A page back shows the page whose last line is the first one shown: at
  // most two reach the start.
  const uint32_t down = Position();
  Key(WM_KEYDOWN, VK_UP);
  EXPECT_LT(Position(), down);
  if (Position() > 0) Key(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(Position(), 0u);
  EXPECT_FALSE(Shown(kReaderPageUpButton));
  Key(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(Position(), 0u);
  // The page buttons page too.
  TapControl(Item(kReaderPageDownButton));
  Pump();
  EXPECT_EQ(Position(), down);
  TapControl(Item(kReaderPageUpButton));
  Pump();
  EXPECT_LT(Position(), down);
  CloseReader();

  // With "(only)" beside it the page buttons are left as the layout made
  // them: there are none.
  ASSERT_NE(OpenText(readerwin::Lines(300), [](ReaderSettings* s) { s->pageScrollOnly = 1; }), nullptr);
  Key(WM_KEYDOWN, VK_DOWN);
  EXPECT_GT(Position(), 0u);
  EXPECT_FALSE(Shown(kReaderPageUpButton));
  EXPECT_FALSE(Shown(kReaderPageDownButton));
}

// Texts the window holds whole, and the last window of a long one: after a
// tap the page still turns both ways, and without a selection it turns
// back to the first line.
TEST_F(ReaderScreenTest, AfterATapThePageStillTurnsWhereTheWindowHoldsTheEnd) {
  const std::u16string title = u"\u6807\u9898\n\n";  // a title line and a blank line
  struct Case {
    const char* what;
    std::u16string text;
    uint32_t at;  // percent jumped to first
  } cases[] = {
      {"a short text", title + readerwin::Lines(40), 0},
      {"the last 8 KB of a long text", readerwin::Lines(2000), 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(OpenText(c.text), nullptr);
    if (c.at) GoToPercentOrOffset(Doc(), c.at, 1);
    Pump();
    ASSERT_TRUE(ReaderWindowHoldsEnd(Doc()));
    const uint32_t start = Position();
    // A word on the first line of the page.
    const uint32_t top = ProbeFieldTop(Page());
    const size_t tap = ProbeFieldText(Page()).find(u'中', top);
    ASSERT_LT(tap, ProbeFieldLastVisible(Page()));
    TapPage(static_cast<uint32_t>(tap));
    ASSERT_FALSE(Word(Item(kReaderWordField)).empty());
    Key(WM_KEYDOWN, VK_DOWN);
    const uint32_t down = Position();
    EXPECT_GT(down, start) << "the page went down";
    EXPECT_GT(ProbeFieldTop(Page()), top);
    Key(WM_KEYDOWN, VK_DOWN);
    EXPECT_GT(Position(), down) << "and on";
    Key(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(Position(), down) << "and back";
    Key(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(Position(), start);
    CloseReader();
  }
  // Without a selection the page turns back to the title line.
  ASSERT_NE(OpenText(cases[0].text), nullptr);
  for (int i = 0; i < 3; ++i) Key(WM_KEYDOWN, VK_DOWN);
  ASSERT_GT(Position(), 0u);
  for (int i = 0; i < 6 && Shown(kReaderPageUpButton); ++i) TapControl(Item(kReaderPageUpButton));
  Pump();
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(ProbeFieldTop(Page()), 0u);
  EXPECT_FALSE(Shown(kReaderPageUpButton));
}

TEST_F(ReaderScreenTest, DraggingTheSplitterStoresThePaneHeightInLayoutUnits) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  HWND splitter = Item(kReaderPaneSplitter);
  ASSERT_TRUE(Shown(kReaderPaneSplitter));
  RECT bar{}, client{};
  GetWindowRect(splitter, &bar);
  GetClientRect(reader(), &client);
  const int factor = AppContextPointer->dpiFactor;
  const int x = (bar.left + bar.right) / 2, y = (bar.top + bar.bottom) / 2;
  AutoPenDown(x, y);
  AutoPenMove(x, y - 20 * factor);
  AutoPenUp(x, y - 20 * factor);
  Pump();
  POINT top{0, 0};
  RECT moved{};
  GetWindowRect(splitter, &moved);
  top.y = moved.top;
  ScreenToClient(reader(), &top);
  const uint16_t pane = GetReaderRequest(Doc())->definitionPaneHeight;
  EXPECT_EQ(pane, (client.bottom - (top.y)) / factor) << "the bar lies where the pane begins";
  EXPECT_GT(pane, 40);
  EXPECT_EQ(ReaderState.settings.definitionPaneHeight, pane);
}

class SectionedDocument : public ReaderScreenTest {
 protected:
  // A:  a1 (0), a2 (2,000); B (4,000); C (6,000): c1, c2 (7,000).
  void BeforeStart() override {
    databuild::ReaderDocumentSpec d;
    d.firstId = 0x4E4F5645;
    d.secondId = 3;
    d.title = u"Sections";
    d.text = readerwin::Lines(500);
    d.blockSize = 1000;
    d.sections = {{0, u"Part A", {{0, u"a1", {}}, {2000, u"a2", {}}}},
                  {4000, u"Part B", {}},
                  {6000, u"Part C", {{6000, u"c1", {}}, {7000, u"c2", {}}}}};
    files_.push_back({"Program Files/Sorvi/docs.pdb", readerwin::DocumentFile({d})});
    ReaderScreenTest::BeforeStart();
  }
};

TEST_F(SectionedDocument, TheTopRowNamesTheSectionsAndItsListsGoThere) {
  LoadReaderSettings();
  ReaderState.settings.source = kReaderSourceDatabase;
  ReaderState.settings.firstId = 0x4E4F5645;
  ReaderState.settings.secondId = 3;
  ASSERT_EQ(OpenReaderSource(main_, &ReaderState.settings), 0);
  ASSERT_NE(ShowReaderWindow(main_), nullptr);
  Pump();
  EXPECT_EQ(Label(Item(kReaderTitleLabel)), u"Sections");
  EXPECT_TRUE(Shown(kReaderSectionField));
  EXPECT_TRUE(Shown(kReaderSectionField + 1));
  EXPECT_FALSE(Shown(kReaderSectionField + 2));  // two levels
  EXPECT_EQ(Text(kReaderSectionField), u"Part A");
  EXPECT_EQ(Text(kReaderSectionField + 1), u"a1");

  // A tap opens the level's list beneath its field, a second one closes it.
  TapControl(Item(kReaderSectionField));
  Pump();
  HWND list = Item(kReaderSectionList);
  ASSERT_NE(list, nullptr);
  RECT field{}, below{};
  GetWindowRect(Item(kReaderSectionField), &field);
  GetWindowRect(list, &below);
  EXPECT_EQ(below.top, field.bottom);
  EXPECT_EQ(SendMessageW(list, 0x8211, 1, 0), 3);  // its rows: the three parts
  TapControl(Item(kReaderSectionField));
  Pump();
  EXPECT_EQ(Item(kReaderSectionList), nullptr);

  // A pick goes there.
  TapControl(Item(kReaderSectionField));
  Pump();
  list = Item(kReaderSectionList);
  ASSERT_NE(list, nullptr);
  ControlNotify choice{};
  choice.payload.index = 2;
  SendControlNotify(list, 0x8311, &choice);
  Pump();
  EXPECT_EQ(Item(kReaderSectionList), nullptr);
  EXPECT_EQ(Position(), 6000u);
  EXPECT_EQ(Text(kReaderSectionField), u"Part C");
}

class CardButtonTest : public ReaderScreenTest {
 protected:
  void SetUp() override {
    ReaderScreenTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = AppContextPointer->flashcardStore;
    ASSERT_NE(store_, nullptr);
    first_ = CreateCategory(store_, u"Reading", kCategoryNone, kCategoryNone, kCategoryNone);
    second_ = CreateCategory(store_, u"Later", kCategoryNone, kCategoryNone, kCategoryNone);
    ASSERT_GT(first_, 0);
    ASSERT_GT(second_, 0);
    SetPref(kPrefDefaultCategory, first_);
    SetPref(kPrefReportCards, 1);
    SetPref(kPrefCategoryToasts, 0);
  }
  FlashcardStore* store_ = nullptr;
  int32_t first_ = 0, second_ = 0;
  static inline int32_t offered_ = 0;
};

TEST_F(CardButtonTest, ATapFilesTheWordAndAHoldOffersTheCategoriesTheFlashcardsList) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  TapPage(kNi + 1);
  TapControl(Item(kReaderCardButton));
  Pump();
  EXPECT_EQ(CountCategoryCards(store_, first_), 1);

  // Without the flashcards' list nothing is offered.
  AutoMenuClearHistory();
  HoldButton(kReaderCardButton);
  EXPECT_TRUE(AutoMenuHistory().empty());
  // With it, its items; the choice files the card there.
  offered_ = second_;
  static HWND ownerAsked;
  ownerAsked = nullptr;
  AppSeams.appendCategoryMenuItems = [](HWND owner, HMENU menu, UINT firstId, int32_t, int32_t* values, int maxValues) {
    ownerAsked = owner;
    if (maxValues < 1) return 0;
    AppendMenuW(menu, MF_STRING, firstId, u"Later");
    values[0] = offered_;
    return 1;
  };
  AutoMenuScriptChooseText(u"Later");
  HoldButton(kReaderCardButton);
  ASSERT_EQ(AutoMenuHistory().size(), 1u);
  EXPECT_EQ(CountCategoryCards(store_, second_), 1);
  EXPECT_EQ(ownerAsked, GetParent(Item(kReaderCardButton))) << "the reader, over which a refused read is said";
}

// ⊞ before any word is looked up says so, not that the flashcard file
// could not be accessed: the file is fine and nothing is saved.
TEST_F(CardButtonTest, ATapWithNoWordSaysNoWordIsSelected) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  AutoResetDialogScripts();
  AutoExpectMessageBox(u"Sorry, no word is selected - tap a word in the text first, then add it as a flashcard.",
                       u"No Word Selected", IDOK);
  TapButton(kReaderCardButton);
  EXPECT_TRUE(AutoScriptFailures().empty());
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(CountCategoryCards(store_, first_), 0);
  // With a word looked up the same tap files it.
  TapPage(kNi + 1);
  TapButton(kReaderCardButton);
  EXPECT_EQ(CountCategoryCards(store_, first_), 1);
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
}

TEST_F(CardButtonTest, ACardTheFileRefusesIsToldByItsCause) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  TapPage(kNi + 1);
  for (const cardfail::Case& c : cardfail::kCases) {
    SCOPED_TRACE(c.heldElsewhere ? "held by another program" : "refused");
    AutoResetDialogScripts();
    AutoExpectMessageBox(c.text, cardfail::kCaption, IDOK);
    {
      cardfail::Refusal refusal(store_, c);
      TapButton(kReaderCardButton);
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
    EXPECT_EQ(CountCategoryCards(store_, first_), 0);
  }
}

TEST_F(CardButtonTest, ADuplicateAnsweredYesOrNoFilesTheCardAgainAsAskedFor) {
  SetPref(kPrefCardMode, 4);  // ask about duplicates
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  TapPage(kNi + 1);
  TapButton(kReaderCardButton);
  ASSERT_EQ(CountCategoryCards(store_, first_), 1);
  const std::u16string question =
      u"Another card already exists with this same headword and pronunciation - would you like to create a new card "
      u"anyway (Yes), add the existing card to the selected category (No), or leave it unchanged (Cancel)?";
  // Yes: command 13, a new card beside the old one.
  AutoExpectMessageBox(question, u"Duplicate Card", IDYES);
  TapButton(kReaderCardButton);
  EXPECT_EQ(CountCategoryCards(store_, first_), 2);
  // No: command 14, the existing card filed in the category chosen.
  SetPref(kPrefDefaultCategory, second_);
  AutoExpectMessageBox(question, u"Duplicate Card", IDNO);
  TapButton(kReaderCardButton);
  EXPECT_EQ(CountCategoryCards(store_, second_), 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ReaderScreenTest, TheBookmarkButtonMakesOneAndItsHoldListsThem) {
  ASSERT_NE(OpenText(readerwin::Lines(30)), nullptr);
  EXPECT_EQ(ProbeTapholdImage(Item(kReaderBookmarkButton)), 94);
  std::u16string name, firstRow;
  const int hook = AutoHookDialog(kReaderNewBookmarkDialog, [&](HWND dialog) {
    name = AutoGetWindowText(GetDlgItem(dialog, kNewBookmarkName));
    WCHAR row[40] = {};
    SendDlgItemMessageW(dialog, kNewBookmarkReplace, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(row));
    firstRow = row;
    SetDlgItemTextW(dialog, kNewBookmarkName, u"Opening");
    SendMessageW(dialog, WM_COMMAND, kNewBookmarkCreate, 0);
  });
  TapControl(Item(kReaderBookmarkButton));
  Pump();
  AutoUnhookDialog(hook);
  EXPECT_EQ(name, u"New Bookmark");
  EXPECT_EQ(firstRow, u"None (new bookmark)");
  ASSERT_EQ(GetBookmarkCount(Doc()), 1);

  // The hold: the bookmarks, then "Manage...", which opens Manage Bookmarks.
  AutoMenuClearHistory();
  bool managed = false;
  const int manage = AutoHookDialog(kReaderManageBookmarksDialog, [&](HWND dialog) {
    managed = SendDlgItemMessageW(dialog, kManageList, LB_GETCOUNT, 0, 0) == 1;
    SendMessageW(dialog, WM_COMMAND, kManageDone, 0);
  });
  AutoMenuScriptChooseText(u"Manage...");
  HoldButton(kReaderBookmarkButton);
  AutoUnhookDialog(manage);
  const auto menus = AutoMenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 2u);
  EXPECT_EQ(menus[0].items[0].text, u"Opening");
  EXPECT_EQ(menus[0].items[1].text, u"Manage...");
  EXPECT_TRUE(managed);
}

// A bookmark is written when it is made, so that a disk that refuses it
// is said while the user reads, not lost at closing without a word.
TEST_F(ReaderScreenTest, ABookmarkTheDiskRefusesIsSaid) {
  WriteDocument("story.txt", readerwin::Iconv(readerwin::Lines(400), "UTF-16LE"));
  ASSERT_NE(OpenFile("story.txt", kReaderUtf16Le), nullptr);
  AutoExpectMessageBox(u"Sorry, the bookmark could not be saved.", u"Save Failed", IDOK);
  const int hook = AutoHookDialog(kReaderNewBookmarkDialog, [&](HWND dialog) {
    SetDlgItemTextW(dialog, kNewBookmarkName, u"Refused");
    InjectFileError(FileCall::WriteFile, 1, ERROR_DISK_FULL, 100);
    SendMessageW(dialog, WM_COMMAND, kNewBookmarkCreate, 0);
    ClearFileErrorInjection();
  });
  TapControl(Item(kReaderBookmarkButton));
  Pump();
  AutoUnhookDialog(hook);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(GetBookmarkCount(Doc()), 1) << "kept for a later write";
}

TEST_F(ReaderScreenTest, CloseSavesThePlaceAndReopeningReturnsThere) {
  WriteDocument("story.txt", readerwin::Iconv(readerwin::Lines(400), "UTF-16LE"));
  ASSERT_NE(OpenFile("story.txt", kReaderUtf16Le), nullptr);
  Key(WM_KEYDOWN, VK_DOWN);
  Key(WM_KEYDOWN, VK_DOWN);
  const uint32_t place = Position();
  ASSERT_GT(place, 0u);
  TapControl(Item(kReaderCloseButton));
  Pump();
  EXPECT_EQ(ReaderState.window, nullptr);
  EXPECT_EQ(AppReaderWindow, nullptr);
  EXPECT_EQ(ReaderState.document, nullptr);
  ASSERT_NE(OpenFile("story.txt", kReaderUtf16Le), nullptr);
  EXPECT_EQ(Position(), place);
  EXPECT_EQ(AppReaderWindow, reader());
}

// Jump To with one field filled (or the first bookmark chosen) and the
// button pressed, then closed.
class JumpToTest : public ReaderScreenTest {
 protected:
  void Jump(int field, const std::u16string& text, int go) {
    const int hook = AutoHookDialog(kReaderJumpDialog, [&](HWND dialog) {
      if (field == kJumpBookmarks) SendDlgItemMessageW(dialog, field, CB_SETCURSEL, 0, 0);
      else if (field)
        SetDlgItemTextW(dialog, field, text.c_str());
      SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(go), 0);
      // A dialog the button ended keeps that end.
      SendMessageW(dialog, WM_COMMAND, kJumpCancel, 0);
    });
    Advance(1000);
    TapControl(Item(kReaderPercentLabel));
    Pump();
    AutoUnhookDialog(hook);
  }
};

TEST_F(JumpToTest, PercentCharacterBookmarkStartAndEnd) {
  // 20,000 bytes of UTF-16 in lines of ten units.
  WriteDocument("long.txt", readerwin::Iconv(readerwin::Lines(1000), "UTF-16LE"));
  ASSERT_NE(OpenFile("long.txt", kReaderUtf16Le), nullptr);
  Jump(kJumpPercent, u"50", kJumpPercentGo);
  EXPECT_EQ(Position(), 10000u);
  EXPECT_EQ(Label(Item(kReaderPercentLabel)), u"50.00%");
  Jump(kJumpOffset, u"10", kJumpOffsetGo);
  EXPECT_EQ(Position(), 20u);  // character 10 of UTF-16
  // An empty field, or no bookmark to choose, does nothing.
  Jump(kJumpPercent, u"", kJumpPercentGo);
  EXPECT_EQ(Position(), 20u);
  Jump(0, u"", kJumpBookmarkGo);
  EXPECT_EQ(Position(), 20u);
  GoToPercentOrOffset(Doc(), 2000, 0);
  ASSERT_EQ(AddBookmark(Doc(), u"Two thousand"), 0);
  Jump(0, u"", kJumpStart);
  EXPECT_EQ(Position(), 0u);
  Jump(kJumpBookmarks, u"", kJumpBookmarkGo);
  EXPECT_EQ(Position(), 4000u);
  // End: the page ends with the text's last line, filled from above it.
  Jump(0, u"", kJumpEnd);
  const std::u16string shown = ProbeFieldText(Page());
  EXPECT_GE(ProbeFieldLastVisible(Page()) + 2, shown.size()) << "the last line shows";
  EXPECT_FALSE(Shown(kReaderPageDownButton)) << "nothing below";
  EXPECT_LT(Position(), 19980u - 2 * 20) << "with more lines than the last";
  EXPECT_EQ(Position(), ProbeFieldTop(Page()) * 2 + Doc()->windowStart);
  EXPECT_EQ(Label(Item(kReaderPercentLabel)).back(), u'%');
}

// Up and Down with the hardware page scroll on (the default) page as they
// go down, and their release leaves the page they turned to: with nothing
// selected or after a tap on a word, at the start of a long text or after
// a jump to its middle. (Without the option they move the cursor:
// ArrowsAndEnterMoveTheCursorAndLookUp.)
TEST_F(JumpToTest, WithThePageScrollAKeysReleaseLeavesThePageItTurnedTo) {
  WriteDocument("long.txt", readerwin::Iconv(readerwin::Lines(3000), "UTF-16LE"));
  const struct {
    const char* what;
    const char16_t* percent;  // null: no jump
    bool tap;
  } cases[] = {
      {"nothing selected", nullptr, false},
      {"a word tapped", nullptr, true},
      {"Jump To 50%", u"50", false},
      {"Jump To 50%, then a word tapped", u"50", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(OpenFile("long.txt", kReaderUtf16Le), nullptr);
    ASSERT_EQ(GetReaderRequest(Doc())->hardwarePageScroll, 1);
    if (c.percent) Jump(kJumpPercent, c.percent, kJumpPercentGo);
    if (c.tap) {
      const size_t at = ProbeFieldText(Page()).find(u'中', ProbeFieldTop(Page()));
      ASSERT_LT(at, ProbeFieldLastVisible(Page()));
      TapPage(static_cast<uint32_t>(at));
      ASSERT_FALSE(Word(Item(kReaderWordField)).empty());
    }
    for (const WPARAM key : {VK_DOWN, VK_UP}) {
      const uint32_t before = Position();
      Key(WM_KEYDOWN, key);
      const uint32_t paged = Position();
      if (key == VK_DOWN) EXPECT_GT(paged, before) << "Down pages on";
      else
        EXPECT_LT(paged, before) << "Up pages back";
      Key(WM_KEYUP, key);
      EXPECT_EQ(Position(), paged) << "the release leaves the page";
    }
    CloseReader();
  }
}

TEST(JumpPercent, ComputedWithoutOverflowAndZeroForAnEmptyDocument) {
  struct Case {
    uint32_t position, length, percent;
  };
  const Case cases[] = {
      {0, 0, 0},
      {5, 0, 0},
      {10000, 20000, 50},
      {25000000, 50000000, 50},       // a 50 MB document
      {49999999, 50000000, 99},
      {43000000, 43000001, 99},       // beyond 42.9 MB position x 100 no longer fits 32 bits
      {4294967294u, 4294967295u, 99},
      {1, 3, 33},
  };
  for (const Case& c : cases) EXPECT_EQ(JumpPercentOf(c.position, c.length), c.percent) << c.position;
}

TEST_F(ReaderScreenTest, ThirtyOneBookmarksReplaceAndManageKeepsTheMovedOneSelected) {
  ASSERT_NE(OpenText(readerwin::Lines(100)), nullptr);
  for (int i = 0; i < 31; ++i) {
    GoToPercentOrOffset(Doc(), static_cast<uint64_t>(i) * 10, 0);
    const std::u16string name = u"Mark " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_EQ(AddBookmark(Doc(), name.c_str()), 0);
  }
  ASSERT_EQ(CanAddBookmark(Doc()), 0);
  GoToPercentOrOffset(Doc(), 500, 0);
  std::u16string name, firstRow;
  LRESULT rows = 0;
  int hook = AutoHookDialog(kReaderNewBookmarkDialog, [&](HWND dialog) {
    name = AutoGetWindowText(GetDlgItem(dialog, kNewBookmarkName));
    rows = SendDlgItemMessageW(dialog, kNewBookmarkReplace, CB_GETCOUNT, 0, 0);
    WCHAR row[40] = {};
    SendDlgItemMessageW(dialog, kNewBookmarkReplace, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(row));
    firstRow = row;
    SendDlgItemMessageW(dialog, kNewBookmarkReplace, CB_SETCURSEL, 2, 0);
    SetDlgItemTextW(dialog, kNewBookmarkName, u"Replaced");
    SendMessageW(dialog, WM_COMMAND, kNewBookmarkCreate, 0);
  });
  TapButton(kReaderBookmarkButton);
  AutoUnhookDialog(hook);
  EXPECT_EQ(name, u"Mark A");
  EXPECT_EQ(rows, 31);
  EXPECT_EQ(firstRow, u"Mark A");
  ASSERT_EQ(GetBookmarkCount(Doc()), 31);
  auto nameOf = [&](int32_t n) {
    WCHAR text[32] = {};
    GetBookmarkName(Doc(), n, text, 32);
    return std::u16string(text);
  };
  EXPECT_EQ(nameOf(2), u"Replaced");
  EXPECT_EQ(Doc()->bookmarks[3].position, 1000u);  // bookmark 2, at the place it was made
  EXPECT_EQ(nameOf(1), u"Mark B");
  EXPECT_EQ(nameOf(3), u"Mark D");

  // Manage: the moved bookmark stays selected; Delete removes it.
  std::vector<LRESULT> selected;
  hook = AutoHookDialog(kReaderManageBookmarksDialog, [&](HWND dialog) {
    SendDlgItemMessageW(dialog, kManageList, LB_SETCURSEL, 1, 0);
    SendMessageW(dialog, WM_COMMAND, kManageUp, 0);
    selected.push_back(SendDlgItemMessageW(dialog, kManageList, LB_GETCURSEL, 0, 0));
    SendMessageW(dialog, WM_COMMAND, kManageDown, 0);
    SendMessageW(dialog, WM_COMMAND, kManageDown, 0);
    selected.push_back(SendDlgItemMessageW(dialog, kManageList, LB_GETCURSEL, 0, 0));
    SendMessageW(dialog, WM_COMMAND, kManageDelete, 0);
    selected.push_back(SendDlgItemMessageW(dialog, kManageList, LB_GETCURSEL, 0, 0));
    selected.push_back(SendDlgItemMessageW(dialog, kManageList, LB_GETCOUNT, 0, 0));
    SendMessageW(dialog, WM_COMMAND, kManageDone, 0);
  });
  OpenManageBookmarksDialog();
  AutoUnhookDialog(hook);
  EXPECT_EQ(selected, (std::vector<LRESULT>{0, 2, 2, 30}));
  EXPECT_EQ(nameOf(0), u"Mark A");
  EXPECT_EQ(nameOf(1), u"Replaced");  // Mark B moved up, down and down again, then deleted
  EXPECT_EQ(nameOf(2), u"Mark D");
}

}  // namespace
