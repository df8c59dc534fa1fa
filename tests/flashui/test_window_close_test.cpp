// Ending a test in the window (the save question by the profile's prompt
// type, Done, the hub closed before a save, a save that fails), the hold
// menus of the action row, and the window's life: activation and the
// application keys, full screen, size changes, bringing it forward, the
// answer field's sheets once the answer shows, and the window under a box.
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/app_seams.h"
#include "app/main_state.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/categories.h"
#include "flash/card_scores.h"
#include "flash/profile_lists.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "platform/close_request.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/menu_automation.h"
#include "platform/message.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "tests/flashui/field_probe.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/ui_dialog.h"

namespace {

using flashfix::FlashWindowTest;

// Pop-up menus number their items from here.
constexpr UINT kMenuFirstItemId = 40100;
constexpr char16_t kSaveQuestion[] = u"Would you like to save this flashcard session to resume later?";
constexpr char16_t kScoresNotSavedText[] =
    u"Your answers could not be saved to the flashcard database, so the results of this session are not being "
    u"kept. You can go on with the session; check that the database can be written to.";

class TestWindowCloseTest : public FlashWindowTest {
 protected:
  static HWND hubShownOver;
  void SetUp() override {
    FlashWindowTest::SetUp();
    hubShownOver = nullptr;
    FlashScreens.showHubOverMainWindow = [](HWND main) { hubShownOver = main; };
  }
  void OpenOverA(int32_t promptType) {
    Profile(kTestSelfScored, {cat_.a});
    Set(kProSavesessionprompttype, promptType);
    Set(kProButtonscore, 1);
    Set(kProButtoncat, 1);
    ASSERT_NE(Open(), nullptr);
  }
  // The card shown revealed and answered right.
  void AnswerRight() {
    SendTestCommand(kCmdReveal, -1);
    SendTestCommand(kCmdCorrect, -1);
    Pump();
  }
  int SlotOf(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  void Hold(int32_t action) {
    ControlNotify hold{};
    NotifyTest(SlotOf(action), kTapholdHoldCode, &hold.header);
    Pump();
  }
  // A plain window standing in for the hub: it goes at WM_CLOSE.
  HWND StandInHub() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"StandInHub";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"StandInHub", u"Hub", WS_POPUP, 0, 0, 10, 10, main_, nullptr, nullptr, nullptr);
  }
};
HWND TestWindowCloseTest::hubShownOver = nullptr;

// Closing by the prompt type: 1 saves without asking, 2 neither asks nor
// saves, 0 asks: Cancel keeps the test, No ends it without a file, Yes
// saves (the hub, when open and preference 207 is 0, closed first).
TEST_F(TestWindowCloseTest, ClosingByTheSavePromptType) {
  struct Case {
    const char* what;
    int32_t promptType;
    int answer;  // 0: no question
    bool ends, saved;
  } cases[] = {
      {"1: saved without a question", 1, 0, true, true},
      {"2: neither asked nor saved", 2, 0, true, false},
      {"0, Cancel: the test goes on", 0, IDCANCEL, false, false},
      {"0, No: ended without a file", 0, IDNO, true, false},
      {"0, Yes: saved", 0, IDYES, true, true},
  };
  for (const Case& c : cases) {
    DeleteSavedFlashSession();
    OpenOverA(c.promptType);
    HWND hub = StandInHub();
    FlashHubWindow = hub;
    SetPref(kPrefNoResumeOffer, 0);
    hubShownOver = nullptr;
    AutoResetDialogScripts();
    if (c.answer) AutoExpectMessageBox(kSaveQuestion, u"Save Session?", c.answer);
    TapButton(SlotOf(kCmdEnd));
    EXPECT_EQ(AppTestWindow == nullptr, c.ends) << c.what;
    EXPECT_EQ(HasSavedFlashSession() != 0, c.saved) << c.what;
    EXPECT_EQ(IsWindow(hub) == FALSE, c.saved) << c.what << ": the hub is closed before a save";
    EXPECT_EQ(hubShownOver == main_, c.ends && !c.saved) << c.what << ": the hub comes back unless saved";
    EXPECT_EQ(AutoMessageBoxLog().size(), c.answer ? 1u : 0u) << c.what;
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.what;
    FlashHubWindow = nullptr;
    if (IsWindow(hub)) DestroyWindow(hub);
    if (AppTestWindow) CloseWindow();
  }
}

// Done (command 1) is the close action; with preference 207 set the hub
// stays open through a save.
TEST_F(TestWindowCloseTest, DoneClosesLikeTheCloseButton) {
  OpenOverA(1);
  HWND hub = StandInHub();
  FlashHubWindow = hub;
  SetPref(kPrefNoResumeOffer, 1);
  SendMessageW(test(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_NE(HasSavedFlashSession(), 0);
  EXPECT_TRUE(IsWindow(hub));
  EXPECT_EQ(hubShownOver, nullptr) << "saved";
  DestroyWindow(hub);
}

// A save whose file cannot be made is not a saved session: "Save Failed"
// once the window has gone, then the hub over the main window.
TEST_F(TestWindowCloseTest, AFailedSaveIsReported) {
  OpenOverA(1);
  AutoExpectMessageBox(u"Sorry, the flashcard session could not be saved.", u"Save Failed", IDOK);
  InjectFileError(FileCall::CreateFile, 1, ERROR_ACCESS_DENIED, 1000);
  TapButton(SlotOf(kCmdEnd));
  ClearFileErrorInjection();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_EQ(HasSavedFlashSession(), 0);
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type, 0x50010u);
  EXPECT_EQ(hubShownOver, main_) << "not saved: the hub comes back after the message";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// The category menu: the card's categories checked, the others not, ids
// 40100 + their place in the list; the choice files the card there.
TEST_F(TestWindowCloseTest, TheCategoryHoldMenu) {
  OpenOverA(2);
  ASSERT_EQ(session()->currentCard, cards_.ni);  // in A
  AutoMenuClearHistory();
  AutoMenuScriptChoose(kMenuFirstItemId + 5);  // the sixth of the list: D
  Hold(kCmdCategory);
  const std::vector<AutoMenuInfo> menus = AutoMenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  // The list: current (-4), A, available (-5), B, C, D.
  struct Item {
    UINT id;
    bool checked;
    std::u16string text;
  };
  const std::vector<Item> expected = {{40101, true, u"A"}, {40103, false, u" B"}, {40104, false, u"  C"},
                                      {40105, false, u"D"}};
  ASSERT_EQ(menus[0].items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(menus[0].items[i].id, expected[i].id) << i;
    EXPECT_EQ((menus[0].items[i].flags & MF_CHECKED) != 0, expected[i].checked) << i;
    EXPECT_EQ(menus[0].items[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(IsCardInCategory(store(), cards_.ni, cat_.d), 1);
  // A dismissed menu changes nothing.
  AutoMenuScriptDismiss();
  Hold(kCmdCategory);
  EXPECT_EQ(IsCardInCategory(store(), cards_.ni, cat_.d), 1);
}

// The volume menu "1"-"10", preference 213 checked; a choice replays at
// that volume (command 24 with 0-9).
TEST_F(TestWindowCloseTest, TheAudioHoldMenu) {
  OpenOverA(2);
  SetWaveDeviceKind(WAVE_DEVICE_NULL);
  SetPref(kPrefAudioVolume, 4);
  AutoMenuClearHistory();
  AutoMenuScriptChooseText(u"7");
  Hold(kCmdReplaySound);
  const std::vector<AutoMenuInfo> menus = AutoMenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(menus[0].items[i].text, std::u16string(i == 9 ? u"10" : std::u16string(1, u'1' + i)));
    EXPECT_EQ(menus[0].items[i].id, kMenuFirstItemId + i);
    EXPECT_EQ((menus[0].items[i].flags & MF_CHECKED) != 0, i == 3) << i;
  }
  EXPECT_EQ(Pref(kPrefAudioVolume), 7);
}

// The score menu: the default change, then "Double" ... "Reset Stats",
// which asks first.
TEST_F(TestWindowCloseTest, TheScoreHoldMenu) {
  OpenOverA(2);
  ASSERT_EQ(session()->currentCard, cards_.ni);
  ASSERT_EQ(ScoreRow(cards_.ni).score, 150);
  AutoMenuClearHistory();
  AutoMenuScriptChooseText(u"Halve");
  Hold(kCmdScoreChange);
  const std::vector<AutoMenuInfo> menus = AutoMenuHistory();
  ASSERT_EQ(menus.size(), 1u);
  std::vector<std::u16string> texts;
  for (const AutoMenuItem& item : menus[0].items) texts.push_back(item.text);
  WCHAR label[64] = {};
  FormatDefaultScoreChangeLabel(&session()->display, label, 64, 0);
  EXPECT_EQ(texts, (std::vector<std::u16string>{reinterpret_cast<const char16_t*>(label), u"Double", u"Quadruple",
                                                u"Halve", u"Quarter", u"Tenth", u"Ignore Answer", u"Reset Stats"}));
  EXPECT_EQ(ScoreRow(cards_.ni).score, 75);
  // "Reset Stats": No keeps the row, Yes resets it.
  const std::u16string question = u"Are you sure you want to reset this card's statistics?";
  AutoExpectMessageBox(question, u"Reset Statistics?", IDNO);
  AutoMenuScriptChooseText(u"Reset Stats");
  Hold(kCmdScoreChange);
  EXPECT_EQ(ScoreRow(cards_.ni).score, 75);
  AutoExpectMessageBox(question, u"Reset Statistics?", IDYES);
  AutoMenuScriptChooseText(u"Reset Stats");
  Hold(kCmdScoreChange);
  EXPECT_NE(ScoreRow(cards_.ni).score, 75);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Activation claims the application keys of the key map and full screen;
// deactivation gives both up; a new size lays the window out again, while
// it is inactive too (it shows behind what is in front).
TEST_F(TestWindowCloseTest, ActivationKeysFullScreenAndSize) {
  KeyMap({0xC1, 4, VK_DOWN, 15});
  OpenOverA(2);
  ASSERT_TRUE(ShouldHideMenuBars());
  EXPECT_EQ(GetAppKeyWindow(0xC1), test());
  EXPECT_NE(GetShellFullScreenState(test()) & SHFS_HIDETASKBAR, 0u);
  SetForegroundWindow(main_);
  Pump();
  EXPECT_NE(GetAppKeyWindow(0xC1), test()) << "released";
  EXPECT_EQ(GetShellFullScreenState(test()) & SHFS_HIDETASKBAR, 0u);
  // Resized while inactive: laid out for that size.
  SetWindowPos(test(), nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  RECT inactive{};
  GetClientRect(test(), &inactive);
  EXPECT_EQ(TestWindow.lastWidth, inactive.right);
  EXPECT_EQ(TestWindow.lastHeight, inactive.bottom);
  EXPECT_EQ(GetForegroundWindow(), main_) << "the layout leaves the activation where it is";
  SetForegroundWindow(test());
  Pump();
  EXPECT_EQ(GetAppKeyWindow(0xC1), test()) << "claimed again";
  EXPECT_NE(GetShellFullScreenState(test()) & SHFS_HIDETASKBAR, 0u);
  // Active, a new size lays out again.
  SetWindowPos(test(), nullptr, 0, 0, 320, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  RECT client{};
  GetClientRect(test(), &client);
  EXPECT_EQ(TestWindow.lastWidth, client.right);
  EXPECT_EQ(TestWindow.lastHeight, client.bottom);
  const RECT definition = AutoGetWindowState(Item(kTestIdDefinition)).clientRect;
  EXPECT_LE(definition.right - definition.left, client.right);
}

// Another window in front (not a box: the window stays enabled) and a
// typed answer's selector, which a layout gives the focus: the window is
// laid out for the room it has left without taking the activation back,
// and the selector has the focus again once the window is in front.
TEST_F(TestWindowCloseTest, LaidOutBehindAnotherWindowItLeavesItInFront) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);  // the definition shown
  Set(kProSimpleFreeask, 2);   // the pronunciation asked in syllables
  Set(kProNokeyboard, 0);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(GetFocus(), Item(kTestIdFirstSyllable));
  const int fullHeight = TestWindow.lastHeight;
  SetFocus(Item(kTestIdDefinition));  // elsewhere than where a layout puts it
  SetForegroundWindow(main_);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), main_);
  EXPECT_EQ(GetActiveWindow(), main_);
  EXPECT_FALSE(IsChild(test(), GetFocus())) << "the focus stays in front";
  EXPECT_EQ(TestWindow.inactive, 1);
  EXPECT_LT(TestWindow.lastHeight, fullHeight) << "laid out for the work area";
  EXPECT_FALSE(GetWindowLongW(test(), GWL_STYLE) & WS_VSCROLL);
  SetForegroundWindow(test());
  Pump();
  EXPECT_EQ(TestWindow.lastHeight, fullHeight);
  EXPECT_EQ(GetFocus(), Item(kTestIdFirstSyllable));
}

// Full screen comes back whole: the strip the window lost while inactive
// (the task bar above it, the menu bar's strip below) is drawn again, not
// left blank, when the save question is answered Cancel.
TEST_F(TestWindowCloseTest, TheWindowIsDrawnWholeAfterTheSaveQuestion) {
  OpenOverA(0);
  HWND bottom = Item(SlotOf(kCmdEnd));
  ASSERT_NE(bottom, nullptr);
  auto pixels = [&] {
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(bottom, &p, &w, &h));
    return p;
  };
  const std::vector<uint32_t> before = pixels();
  AutoExpectMessageBox(kSaveQuestion, u"Save Session?", IDCANCEL);
  TapButton(SlotOf(kCmdEnd));
  ASSERT_NE(AppTestWindow, nullptr) << "the test goes on";
  EXPECT_NE(GetShellFullScreenState(test()) & SHFS_HIDETASKBAR, 0u);
  EXPECT_TRUE(pixels() == before) << "the bottom button drawn again";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A second start's bring-forward (0x8306) with preference 220 clear brings
// the test window forward.
TEST_F(TestWindowCloseTest, BringForwardShowsTheTestWindow) {
  OpenOverA(2);
  SetPref(kPrefLookupOnActivate, 0);
  SetForegroundWindow(main_);
  Pump();
  ASSERT_NE(GetForegroundWindow(), test());
  PostMessageW(main_, 0x8306, 0, 0);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), test());
}

// A hold on a character of the definition offers the sheets ("Char Info",
// "Popup Defn") only once the answer shows.
TEST_F(TestWindowCloseTest, TheDefinitionsSheetsOnceTheAnswerShows) {
  OpenOverA(2);
  SetPref(kPrefHoldSelectionAction, 3);  // a hold opens the word menu
  auto menuTexts = [&] {
    AutoMenuClearHistory();
    AutoMenuScriptDismiss();
    ProbeFieldHold(Item(kTestIdDefinition), 0, 0);
    Pump();
    std::vector<std::u16string> texts;
    const std::vector<AutoMenuInfo> menus = AutoMenuHistory();
    if (!menus.empty())
      for (const AutoMenuItem& item : menus[0].items) texts.push_back(item.text);
    return texts;
  };
  EXPECT_EQ(menuTexts(), (std::vector<std::u16string>{u"Copy", u"Magnify"}));
  TapButton(1152);  // reveal
  EXPECT_EQ(menuTexts(), (std::vector<std::u16string>{u"Copy", u"Magnify", u"Char Info", u"Popup Defn"}));
}

}  // namespace

namespace {

// A link tapped in the definition opens the pop-up definition over the
// window, once the answer shows: the link's tone marks as digits, trailing
// blanks cut, searched in the card's dictionary.
class TestWindowLinkTest : public flashfix::FlashWindowTest {
 protected:
  static HWND popupOwner;
  static std::u16string popupText;
  static int32_t popupOption;
};
HWND TestWindowLinkTest::popupOwner = nullptr;
std::u16string TestWindowLinkTest::popupText;
int32_t TestWindowLinkTest::popupOption = -2;

TEST_F(TestWindowLinkTest, LinksOpenThePopupOnceTheAnswerShows) {
  AppSeams.showPopupDefinition = [](HWND owner, const WCHAR* text, int openInMain, int, int32_t option) {
    popupOwner = owner;
    popupText = reinterpret_cast<const char16_t*>(text);
    popupOption = option;
    EXPECT_EQ(openInMain, 0);
  };
  Profile(kTestSelfScored, {cat_.a});
  Set(kProSavesessionprompttype, 2);
  ASSERT_NE(Open(), nullptr);
  ProbeFieldLink(Item(kTestIdDefinition), u"nǐ hǎo  ");
  EXPECT_EQ(popupOwner, nullptr) << "the question side";
  TapButton(1152);  // reveal
  ProbeFieldLink(Item(kTestIdDefinition), u"nǐ hǎo  ");
  EXPECT_EQ(popupOwner, test());
  EXPECT_EQ(popupText, u"ni3 hao3");
  EXPECT_EQ(popupOption, 0) << "the dictionary of the card's entry";
  popupOwner = nullptr;
  ProbeFieldLink(Item(kTestIdDefinition), u"   ");
  EXPECT_EQ(popupOwner, nullptr) << "nothing for an empty result";
}

// The program closing while a test runs (the main window's WM_CLOSE: 0 a
// person closed it, kCloseUnattended `sorvi kl` or a signal): the session
// is saved or not by the prompt type, asked about only when a person
// closed it (Cancel keeps the program open), saved when nobody is there to
// ask; the checked answer on screen is scored once, no re-test begins,
// and neither the statistics nor the hub show.
TEST_F(TestWindowCloseTest, TheProgramsCloseEndsTheSessionBySaveSetting) {
  struct Case {
    const char* what;
    int32_t promptType;
    WPARAM how;
    int answer;  // 0: no question
    bool closes, saved;
  } cases[] = {
      {"always, a person", 1, 0, 0, true, true},
      {"always, sorvi kl", 1, kCloseUnattended, 0, true, true},
      {"never, a person", 2, 0, 0, true, false},
      {"never, sorvi kl", 2, kCloseUnattended, 0, true, false},
      {"asks, Cancel", 0, 0, IDCANCEL, false, false},
      {"asks, No", 0, 0, IDNO, true, false},
      {"asks, Yes", 0, 0, IDYES, true, true},
      {"asks, nobody there", 0, kCloseUnattended, 0, true, true},
  };
  for (const Case& c : cases) {
    DeleteSavedFlashSession();
    OpenOverA(c.promptType);
    Set(kProCardrepeatincorrect, 1);
    Set(kProScoreprompt, 1);
    Set(kProShowstats, 1);
    ASSERT_NE(test(), nullptr);
    // The session read its settings when built: rebuilt with these.
    CloseWindow();
    DeleteSavedFlashSession();
    ASSERT_NE(Open(), nullptr) << c.what;
    SendTestCommand(kCmdReveal, -1);
    SendTestCommand(kCmdIncorrect, -1);
    ASSERT_EQ(session()->state, kSessionAfterIncorrect) << c.what;
    int32_t card = -1;
    ASSERT_EQ(GetSessionCardId(session(), &card), 0);
    CardScoreRecord before{};
    ASSERT_EQ(ReadCardScore(store(), GetProfileScorefileId(store()), card, &before, 1), 0);
    hubShownOver = nullptr;
    AutoResetDialogScripts();
    if (c.answer) AutoExpectMessageBox(kSaveQuestion, u"Save Session?", c.answer);
    // As the main window's close marks it.
    SetProgramClosing(c.how == kCloseUnattended ? kProgramClosingUnattended : kProgramClosingAttended);
    const int closes = AppSeams.endTestSessionForClose();
    Pump();
    SetProgramClosing(kProgramRunning);
    EXPECT_EQ(closes != 0, c.closes) << c.what;
    EXPECT_EQ(AppTestWindow == nullptr, c.closes) << c.what;
    EXPECT_EQ(HasSavedFlashSession() != 0, c.saved) << c.what;
    EXPECT_EQ(hubShownOver, nullptr) << c.what;
    EXPECT_EQ(AutoMessageBoxLog().size(), c.answer ? 1u : 0u) << c.what << ": no statistics, no other question";
    EXPECT_TRUE(AutoScriptFailures().empty()) << c.what;
    CardScoreRecord row{};
    ASSERT_EQ(ReadCardScore(store(), GetProfileScorefileId(store()), card, &row, 1), 0);
    EXPECT_EQ(row.incorrect - before.incorrect, c.closes ? 1 : 0) << c.what << ": the answer on screen scored once";
    if (AppTestWindow) CloseWindow();
  }
  DeleteSavedFlashSession();
}

// The main window's own close goes through the same end: a person's close
// asks (Cancel keeps the program open), `sorvi kl` saves.
TEST_F(TestWindowCloseTest, TheMainWindowsCloseKeepsTheSession) {
  DeleteSavedFlashSession();
  OpenOverA(0);
  AnswerRight();
  AutoExpectMessageBox(kSaveQuestion, u"Save Session?", IDCANCEL);
  SendMessageW(main_, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(main_)) << "Cancel keeps the program open";
  EXPECT_NE(AppTestWindow, nullptr);
  SendMessageW(main_, WM_CLOSE, kCloseUnattended, 0);
  Pump();
  EXPECT_FALSE(IsWindow(main_));
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_NE(HasSavedFlashSession(), 0);
  EXPECT_TRUE(AutoScriptFailures().empty());
  DeleteSavedFlashSession();
}

// A window destroyed with its session running (its owner went first) does
// not lose it: saved as with nobody to ask, unless the setting says never.
TEST_F(TestWindowCloseTest, AWindowGoneWithItsOwnerSavesItsSession) {
  DeleteSavedFlashSession();
  OpenOverA(0);
  AnswerRight();
  CloseWindow();
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_NE(HasSavedFlashSession(), 0);
  DeleteSavedFlashSession();
  OpenOverA(2);
  CloseWindow();
  EXPECT_EQ(HasSavedFlashSession(), 0) << "never save";
}

// A store that refuses score writes: the session goes on, and the window
// says once that its results are not kept.
TEST_F(TestWindowCloseTest, RefusedScoreWritesAreSaidOnce) {
  OpenOverA(2);
  ASSERT_EQ(sqlite3_exec(store()->database->conn, "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
  AutoExpectMessageBox(kScoresNotSavedText, u"Results Not Saved", IDOK);
  for (int card = 0; card < 2 && test(); ++card) AnswerRight();
  ASSERT_EQ(sqlite3_exec(store()->database->conn, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace

namespace {

// ---- The window under a box ----
// A box over the test window ("Save Session?", "Delete Card?", the
// re-test) takes the activation: the window leaves full screen for the task
// bar and its menu bar, and is laid out for the room it then has, so that it
// shows whole, with no scroll bar and its whole action row, on a portrait
// and on a landscape screen. Answered so that the test goes on, the window
// is back as it was, to the pixel, with the focus where it was.
struct Screen {
  const char* name;
  int width, height;
};

class TestWindowUnderABoxTest : public flashfix::FlashWindowTest, public ::testing::WithParamInterface<Screen> {
 protected:
  TestWindowUnderABoxTest() {
    width_ = GetParam().width;
    height_ = GetParam().height;
    dpi_ = 192;
  }
  int SlotOf(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // Self-scored: reveal, then right or wrong.
  void Answer(bool right) {
    TapButton(1152);
    TapButton(right ? 1150 : 1151);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(test(), &p, &w, &h));
    return p;
  }
  // The window behind the box, seen while the box is up.
  struct Behind {
    bool seen = false;
    bool scrollBar = false;
    bool fullScreen = false;
    int actionSlots = 0;
    std::vector<int> cut;  // shown children reaching out of the client area
  };
  Behind Look() const {
    Behind b;
    b.seen = true;
    b.scrollBar = (GetWindowLongW(test(), GWL_STYLE) & WS_VSCROLL) != 0;
    b.fullScreen = (GetShellFullScreenState(test()) & SHFS_HIDETASKBAR) != 0;
    b.actionSlots = TestWindow.actionCount;
    RECT client{};
    GetClientRect(test(), &client);
    POINT topLeft{0, 0}, bottomRight{client.right, client.bottom};
    ClientToScreen(test(), &topLeft);
    ClientToScreen(test(), &bottomRight);
    for (HWND c = GetWindow(test(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      RECT r{};
      GetWindowRect(c, &r);
      if (r.left < topLeft.x || r.top < topLeft.y || r.right > bottomRight.x || r.bottom > bottomRight.y)
        b.cut.push_back(GetDlgCtrlID(c));
    }
    for (int i = 0; i < b.actionSlots; ++i)
      if (!IsWindowVisible(Item(kTestIdFirstActionSlot + i))) b.cut.push_back(kTestIdFirstActionSlot + i);
    return b;
  }
};

TEST_P(TestWindowUnderABoxTest, WholeWithoutAScrollBarAndBackAsItWas) {
  struct BoxCase {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> raise;
    std::u16string text, caption;
    int answer;
    bool goesOn;  // the test goes on after the answer
  };
  const std::vector<BoxCase> boxes = {
      {"Save Session?, Cancel",
       [&] {
         Profile(kTestSelfScored, {cat_.a});
         Set(kProSavesessionprompttype, 0);
         ASSERT_NE(Open(), nullptr);
         Answer(true);
       },
       [&] { TapButton(SlotOf(kCmdEnd)); },
       u"Would you like to save this flashcard session to resume later?", u"Save Session?", IDCANCEL, true},
      {"Save Session?, Cancel, over a character's strokes",
       [&] {
         Profile(kTestStrokeOrder, {cat_.d});  // 永 first
         Set(kProSavesessionprompttype, 0);
         ASSERT_NE(Open(), nullptr);
         TapButton(1152);  // check: the strokes shown
       },
       [&] { TapButton(SlotOf(kCmdEnd)); },
       u"Would you like to save this flashcard session to resume later?", u"Save Session?", IDCANCEL, true},
      {"Delete Card?, No, over a typed answer",
       [&] {
         Profile(kTestFreeAnswer, {cat_.a});
         Set(kProSimpleFreeshow, 2);  // the definition shown
         Set(kProSimpleFreeask, 2);   // the pronunciation asked in syllables
         Set(kProNokeyboard, 0);
         Set(kProButtondelete, 1);
         SetPref(kPrefAskBeforeCardDelete, 1);
         ASSERT_NE(Open(), nullptr);
         ASSERT_EQ(GetFocus(), Item(kTestIdFirstSyllable));
         SendMessageW(Item(kTestIdFirstSyllable), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ni"));
         Pump();
       },
       [&] { TapButton(SlotOf(kCmdDeleteCard)); },
       u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDNO, true},
      {"the re-test, Cancel",
       [&] {
         Profile(kTestSelfScored, {cat_.c});  // 中, 中国人
         Set(kProCardrepeatincorrect, 1);
         ASSERT_NE(Open(), nullptr);
         Answer(false);
       },
       [&] { Answer(false); },
       u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.",
       u"Session Complete", IDCANCEL, false},
  };
  ASSERT_TRUE(ShouldHideMenuBars());
  for (const BoxCase& box : boxes) {
    SCOPED_TRACE(box.name);
    ASSERT_NO_FATAL_FAILURE(box.setUp());
    const std::vector<uint32_t> before = Pixels();
    // The focus the window's own control had (a typed answer's selector).
    const HWND focus = IsChild(test(), GetFocus()) ? GetFocus() : nullptr;
    Behind behind;
    const int hook = AutoHookDialog(-1, [&](HWND) { behind = Look(); });
    AutoExpectMessageBox(box.text, box.caption, box.answer);
    box.raise();
    AutoUnhookDialog(hook);
    EXPECT_TRUE(AutoScriptFailures().empty());
    ASSERT_TRUE(behind.seen) << "no box";
    EXPECT_FALSE(behind.fullScreen) << "the task bar comes back for the box";
    EXPECT_FALSE(behind.scrollBar);
    EXPECT_GT(behind.actionSlots, 0);
    EXPECT_TRUE(behind.cut.empty()) << "cut: " << ::testing::PrintToString(behind.cut);
    if (box.goesOn) {
      ASSERT_NE(AppTestWindow, nullptr);
      EXPECT_NE(GetShellFullScreenState(test()) & SHFS_HIDETASKBAR, 0u) << "full screen again";
      EXPECT_FALSE(GetWindowLongW(test(), GWL_STYLE) & WS_VSCROLL);
      EXPECT_TRUE(Pixels() == before) << "drawn as it was";
      if (focus) {
        EXPECT_EQ(GetFocus(), focus) << "the focus back where it was";
      }
    } else {
      EXPECT_EQ(AppTestWindow, nullptr) << "Cancel ends the session";
    }
    CloseWindow();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TestWindowUnderABoxTest,
                         ::testing::Values(Screen{"portrait", 480, 640}, Screen{"landscape", 640, 480}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
