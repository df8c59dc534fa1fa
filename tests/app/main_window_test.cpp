// The main window itself: its children and menu bars, activation with the
// clipboard and the application keys, turning the screen, the bring-forward
// messages, the arrow and bound keys, the row-text requests, the
// preferences' change and the look-up message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_registry.h"
#include "app/main_actions.h"
#include "engine/dict_set.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/heap.h"
#include "platform/menu.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/utf16_print.h"
#include "toolkit/ui_dialog.h"

namespace {

using mainfix::MainWindowTest;
using mainfix::Shows;

// GetClassNameW fills a zeroed 64-unit buffer, so a failed call yields an empty string and a
// longer name is cut to 63 units.
std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The table gives child ids as inclusive ranges. Each id must exist, have the named class and
// carry WS_CHILD plus the listed bits; other style bits may also be set.
TEST_F(MainWindowTest, ChildrenHaveTheirIdsClassesAndStyles) {
  struct Child {
    int first, last;
    const char16_t* className;
    DWORD style;  // beyond WS_CHILD
  };
  const Child children[] = {
      {1002, 1002, u"SorviFieldClass", WS_BORDER | WS_TABSTOP},
      // The field and the grid show their bar (and its style bit) only when
      // there is something to scroll.
      {1030, 1030, u"SorviFieldClass", 0},
      {1004, 1029, u"SorviTapholdClass", 0},
      {1034, 1039, u"SorviTapholdClass", 0},
      {1032, 1033, u"SorviResizerClass", 0},
      {1041, 1041, u"SorviGridClass", 0},
      {1044, 1044, u"SorviGridClass", 0},
      {1045, 1047, u"BUTTON", 0},
      {1040, 1040, u"SorviCaptureboxClass", 0},
      {1042, 1042, u"SorviSelectorClass", 0},
      {1043, 1043, u"COMBOBOX", WS_VSCROLL | CBS_DROPDOWNLIST},
      {1031, 1031, u"SorviListClass", WS_VSCROLL},
  };
  // The ranges include both ends, so {1004, 1029} checks 26 tapholds one by one.
  for (const Child& c : children) {
    for (int id = c.first; id <= c.last; ++id) {
      SCOPED_TRACE(id);
      HWND child = GetDlgItem(main_, id);
      // ASSERT ends the test at the first missing id, because the class and style reads that
      // follow need a real window.
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(ClassOf(child), std::u16string(c.className));
      const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
      // Masking with WS_CHILD | c.style and comparing with the same value demands every listed bit
      // and ignores the rest; for 1043 the combo box must have WS_CHILD, WS_VSCROLL and
      // CBS_DROPDOWNLIST.
      EXPECT_EQ(style & (WS_CHILD | c.style), WS_CHILD | c.style);
    }
  }
  // The keyboard-layout buttons never take activation.
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(main_, 1045), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  // The three captions.
  EXPECT_EQ(AutoGetWindowText(GetDlgItem(main_, 1046)), u"P");
  // After start-up the input field, not any other child, holds the keyboard focus.
  EXPECT_EQ(GetFocus(), input());
}

// The main window's bottom must meet the menu bar's top exactly, and the bar keeps its own height
// as a window property.
TEST_F(MainWindowTest, TheWindowEndsAtTheMenuBarWhichRemembersItsHeight) {
  ASSERT_NE(MainWindow.menuBar, nullptr);
  RECT bar{}, own{};
  GetWindowRect(MainWindow.menuBar, &bar);
  GetWindowRect(main_, &own);
  EXPECT_EQ(own.bottom, bar.top);
  // The property stores the height as an integer in a handle, so it is read back through intptr_t
  // and compared with the bar's rectangle height.
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(MainWindow.menuBar, u"SorviOldMenuHeightProp")), bar.bottom - bar.top);
  // At the default OS version the bar shows two keys, Dict and &Modules; OldShellTest checks the
  // three-menu bar of an older shell.
  EXPECT_EQ(AutoMenuBarKeys(main_), (std::vector<std::u16string>{u"Dict", u"&Modules"}));
}

// Widens each byte to UTF-16, which holds because to_string of an unsigned gives only ASCII
// digits; 12801 becomes u"12801".
std::u16string Digits(UINT n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Every item of a menu resource as "text=id", pop-ups as "text[...]".
std::u16string Describe(HMENU menu) {
  std::u16string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (i) out += u"|";
    WCHAR text[80] = {};
    GetMenuStringW(menu, i, text, 80, MF_BYPOSITION);
    // Pop-ups are tested first, so an item with a submenu is written as its text with its nested
    // items in brackets rather than as an id; separators become "-".
    if (HMENU sub = GetSubMenu(menu, i)) {
      out += std::u16string(text) + u"[" + Describe(sub) + u"]";
    } else if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
      out += u"-";
    } else {
      out += std::u16string(text) + u"=" + Digits(GetMenuItemID(menu, i));
    }
  }
  return out;
}

// The dict, edit and modules strings are shared by both resources. Resource 102 has Dict, Edit and
// Modules at the top; resource 104 nests Dict and Edit inside one "Dict" pop-up and puts Modules
// beside it.
TEST_F(MainWindowTest, BothMenuBarsHoldEveryItemWithItsText) {
  const std::u16string dict =
      u"Switch &Language=12801|Switch &Dictionary=12802|To&ggle Dict/Results List=12804|"
      u"Toggle &Simp/Trad Chars=12805|&Full-text Search=12811|-|&Back=12806|For&ward=12807";
  const std::u16string edit =
      u"C&ut=12820|&Copy=12821|&Paste=12822|Clea&r=12823|-|&Input Text...=12824|Copy to Input &Field=12825|"
      u"Pla&y Audio=12826";
  const std::u16string modules =
      u"&Modules[&Open Flashcards...=12840|Add To &Flashcards=12841|-|Open &Reader...=12842|"
      u"&Send Entry To Reader...=12827|-|&Character Info...=12843|&Pop-up Definition...=12844|"
      u"&Add/Edit Custom Entry...=12845|&Delete Custom Entry=12846]";
  HMENU old = LoadMenuW(AppInstance, MAKEINTRESOURCEW(102));
  ASSERT_NE(old, nullptr);
  // In resource 102 a separator sits between Manage Dicts and About, and the Preferences caption
  // carries a second accelerator mark; resource 104 has neither.
  EXPECT_EQ(Describe(old), u"&Dict[" + dict +
                               u"|-|&Preference&s...=12808|&Manage Dicts...=12809|-|&About...=12862|&Quit=12810]|"
                               u"&Edit[" +
                               edit + u"]|" + modules);
  DestroyMenu(old);
  HMENU now = LoadMenuW(AppInstance, MAKEINTRESOURCEW(104));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(Describe(now), u"Dict[&Dict[" + dict + u"]|&Edit[" + edit +
                               u"]|-|&Preferences...=12808|&Manage Dicts...=12809|&About...=12862|&Quit=12810]|" +
                               modules);
  DestroyMenu(now);
}

// ---- Activation ----

using mainfix::PutOnClipboard;

// Each activation test starts with no pending launcher notice and no skipped rescan, with a reader
// seam that records what it is given.
class ActivationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in the base SetUp leaves no window or engine, so nothing more is set up.
    if (HasFatalFailure()) return;
    // With a zero delay, text that is typed or taken from the clipboard is searched without moving
    // the virtual clock.
    SetPref(kPrefSearchDelay, 0);
    // The start's own activation is behind us.
    skipRescanOnce = 0;
    // Both bytes are process-wide; the fixture's TearDown puts them back to 1 for the next test.
    iaActivated = 0;
    // The lambda captures nothing, so it records into static members. It keeps every text and only
    // the last byte count.
    AppSeams.openReaderOnText = [](HWND, const WCHAR* text, uint32_t bytes) {
      readerTexts.push_back(std::u16string(text));
      readerBytes = bytes;
    };
    // readerTexts is static and outlives a single test, so each SetUp empties it.
    readerTexts.clear();
  }
  // The launcher's notice, then an activation of the window.
  void ActivateFromLauncher() {
    // The notice sets iaActivated before WM_ACTIVATE arrives. Without it the clipboard is not
    // read, as WithoutTheLaunchersNoticeTheClipboardIsLeftAlone shows.
    SendMessageW(main_, kMainAvizodActivated, 0, 0);
    Activate();
  }
  void Activate() {
    SendMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
    Pump();
  }
  void Deactivate() {
    SendMessageW(main_, WM_ACTIVATE, WA_INACTIVE, 0);
    Pump();
  }
  static inline std::vector<std::u16string> readerTexts;
  static inline uint32_t readerBytes = 0;
};

// A clipboard text fills the field once. Activating again with the same text leaves the user's
// "ren", and a new text replaces it.
TEST_F(ActivationTest, TheSameClipboardTextFillsTheFieldOnce) {
  SetPref(kPrefClipboardOnActivate, 1);
  PutOnClipboard(u"中国");
  ActivateFromLauncher();
  EXPECT_EQ(InputText(), u"中国");
  EXPECT_EQ(Query(), u"中国");
  // Taking the clipboard uses up the launcher's byte, which returns to 0.
  EXPECT_EQ(iaActivated, 0);
  SetInputText(u"ren");
  ActivateFromLauncher();
  EXPECT_EQ(InputText(), u"ren");
  // A new text is taken again.
  PutOnClipboard(u"你好");
  ActivateFromLauncher();
  EXPECT_EQ(InputText(), u"你好");
  // A line copied with a Tab inside and its line end: the field takes it
  // without them, and the query is what the field shows.
  PutOnClipboard(u"中\t国\r\n");
  ActivateFromLauncher();
  EXPECT_EQ(InputText(), u"中国");
  EXPECT_EQ(Query(), u"中国");
}

TEST_F(ActivationTest, WithoutTheLaunchersNoticeTheClipboardIsLeftAlone) {
  SetPref(kPrefClipboardOnActivate, 1);
  PutOnClipboard(u"中国");
  Activate();
  EXPECT_EQ(InputText(), u"");
  // Nor without the preference.
  SetPref(kPrefClipboardOnActivate, 0);
  ActivateFromLauncher();
  EXPECT_EQ(InputText(), u"");
}

// With a limit of 4, text goes to the reader only when it is longer than 4 units and holds at
// least one Chinese character. The four cases test each side of both conditions.
TEST_F(ActivationTest, ChineseLongerThanTheLimitGoesToTheReader) {
  SetPref(kPrefClipboardOnActivate, 1);
  SetPref(kPrefClipboardReaderLimit, 4);
  struct Case {
    std::u16string text;
    bool reader;
  };
  const Case cases[] = {
      {u"中国人好", false},    // exactly the limit: the input field
      {u"中国人好文", true},   // one more: the reader
      {u"abcdefghij", false},  // long but without Chinese
      {u"ab中defghij", true},  // long with one Chinese character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    SetInputText(u"");
    readerTexts.clear();
    PutOnClipboard(c.text);
    ActivateFromLauncher();
    if (c.reader) {
      EXPECT_EQ(readerTexts, std::vector<std::u16string>{c.text});
      // The byte count covers UTF-16 with its terminator; "中国人好文" is 5 units, so (5 + 1) * 2 = 12
      // bytes.
      EXPECT_EQ(readerBytes, (c.text.size() + 1) * 2);
      // Text handed to the reader never reaches the field, which stays as the loop's first step
      // cleared it.
      EXPECT_EQ(InputText(), u"");
    } else {
      EXPECT_TRUE(readerTexts.empty());
      EXPECT_EQ(InputText(), c.text);
    }
  }
  // Without the reader nothing happens and nothing breaks.
  AppSeams.openReaderOnText = nullptr;
  PutOnClipboard(u"中国人好文字");
  ActivateFromLauncher();
  // Six Chinese units are over the limit, so with no reader seam the text is dropped and the field
  // stays empty.
  EXPECT_EQ(InputText(), u"");
}

// The action keys are a flat array of (key, action) pairs: 6 ints, three pairs. Only listed keys
// are claimed on activation, so the unlisted 0xC2 stays unclaimed.
TEST_F(ActivationTest, ApplicationKeysAreClaimedWhileActiveAndRecordsSavedOnLeaving) {
  const int32_t pairs[] = {0xC1, 7, 0xC3, 6, 'A', 12};
  SetPrefArray(engine(), kPrefArrayActionKeys, pairs, 6);
  Activate();
  EXPECT_EQ(GetAppKeyWindow(0xC1), main_);
  EXPECT_EQ(GetAppKeyWindow(0xC3), main_);
  EXPECT_EQ(GetAppKeyWindow(0xC2), nullptr);
  // The record is saved as null before leaving, so a non-null record loaded after deactivation
  // shows that leaving the window saved it.
  SaveRegistryRecord(kEngineRecord, nullptr);
  Deactivate();
  EXPECT_EQ(GetAppKeyWindow(0xC1), nullptr);
  EXPECT_EQ(GetAppKeyWindow(0xC3), nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(OpenAppRegistryKey(&key), 0);
  MemHandle* saved = LoadRegistryRecord(key, kEngineRecord);
  EXPECT_NE(saved, nullptr);
  FreeMemHandle(saved);
  RegCloseKey(key);
}

// After the setting change with wParam 0x3002, the window takes the full-screen choice of the new
// orientation: landscape gives 1 and hides the menu bar, portrait gives 0 and shows it again.
TEST_F(ActivationTest, TurningTheScreenTakesTheFullScreenChoiceOfTheNewOrientation) {
  AppContextPointer->fullScreenPortrait = 0;
  AppContextPointer->fullScreenLandscape = 1;
  SetScreenProfile(640, 480, 192);
  SendMessageW(main_, WM_SETTINGCHANGE, 0x3002, 0);
  Pump();
  EXPECT_EQ(AppContextPointer->fullScreen, 1);
  EXPECT_TRUE(IsMenuBarHidden(main_));
  SetScreenProfile(480, 640, 192);
  SendMessageW(main_, WM_SETTINGCHANGE, 0x3002, 0);
  Pump();
  EXPECT_EQ(AppContextPointer->fullScreen, 0);
  EXPECT_FALSE(IsMenuBarHidden(main_));
  // Other settings leave full screen alone.
  SetScreenProfile(640, 480, 192);
  // Another wParam changes nothing, so fullScreen stays 0 even though the screen is now landscape.
  SendMessageW(main_, WM_SETTINGCHANGE, 0x1234, 0);
  EXPECT_EQ(AppContextPointer->fullScreen, 0);
}

// ---- Bring forward ----

class BringForwardTest : public ActivationTest {
 protected:
  // With the lookup preference off, kAppActivate only brings a window forward; one test turns it
  // back on.
  void SetUp() override {
    ActivationTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefLookupOnActivate, 0);
  }
  // The extra windows are destroyed before the base TearDown shuts the application down.
  void TearDown() override {
    for (HWND w : others_)
      if (IsWindow(w)) DestroyWindow(w);
    ActivationTest::TearDown();
  }
  // Repeat RegisterClassW calls fail because the class already exists, and the result is ignored;
  // CreateWindowExW only needs the class to be registered.
  HWND Other() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OtherScreen";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"OtherScreen", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    others_.push_back(w);
    return w;
  }
  std::vector<HWND> others_;
};

// kAppActivate brings forward the test window if one is set, else the reader, else the main
// window. iaActivated is cleared only when the main window comes forward.
TEST_F(BringForwardTest, TheTestWindowElseTheReaderElseTheMainWindow) {
  HWND test = Other(), reader = Other(), elsewhere = Other();
  struct Case {
    HWND testWindow, readerWindow, expected;
  };
  const Case cases[] = {{test, reader, test}, {nullptr, reader, reader}, {nullptr, nullptr, main_}};
  for (const Case& c : cases) {
    // Each case starts with another window in front, so the foreground check shows what the
    // message did.
    SetForegroundWindow(elsewhere);
    AppTestWindow = c.testWindow;
    AppReaderWindow = c.readerWindow;
    iaActivated = 0;
    SendMessageW(main_, kAppActivate, 0, 0);
    Pump();
    EXPECT_EQ(GetForegroundWindow(), c.expected);
    EXPECT_EQ(iaActivated, c.expected == main_ ? 0 : 1) << "the main window's activation takes it at once";
  }
  AppTestWindow = nullptr;
  AppReaderWindow = nullptr;
}

// The launcher's notice only sets iaActivated to 1; no window is brought forward.
TEST_F(BringForwardTest, TheNoticeOnlySetsTheByte) {
  HWND elsewhere = Other();
  SetForegroundWindow(elsewhere);
  iaActivated = 0;
  SendMessageW(main_, kMainAvizodActivated, 0, 0);
  EXPECT_EQ(iaActivated, 1);
  EXPECT_EQ(GetForegroundWindow(), elsewhere);
}

// A skipRescanOnce of 1 makes the first kAppActivate skip the rescan and clear the byte. The
// second one rescans and finds the new file, one dictionary more.
TEST_F(BringForwardTest, TheFirstActivationSkipsTheRescanALaterOneRescans) {
  SetPref(kPrefRescanOnActivate, 1);
  skipRescanOnce = 1;
  const uint32_t before = GetDictCount(engine());
  // Id 2 and the name "More" keep the new file apart from the fixture's dictionary 1.
  tree_.Write("Program Files/Sorvi/more.pdb", mainfix::FixtureDictionary(2, u"More"));
  HWND elsewhere = Other();
  SetForegroundWindow(elsewhere);
  SendMessageW(main_, kAppActivate, 0, 0);
  Pump();
  EXPECT_EQ(skipRescanOnce, 0);
  EXPECT_EQ(iaActivated, 0);
  EXPECT_EQ(GetDictCount(engine()), before);
  SetForegroundWindow(elsewhere);
  SendMessageW(main_, kAppActivate, 0, 0);
  Pump();
  EXPECT_EQ(GetDictCount(engine()), before + 1);
}

// With the preference on, kAppActivate calls the lookup seam once and leaves the other window in
// front.
TEST_F(BringForwardTest, WithTheLookupPreferenceTheSystemWideLookupRuns) {
  static int calls;
  calls = 0;
  AppSeams.zuzezurAvizodLookup = [](int) {
    ++calls;
    return 0;
  };
  SetPref(kPrefLookupOnActivate, 1);
  HWND elsewhere = Other();
  SetForegroundWindow(elsewhere);
  iaActivated = 0;
  SendMessageW(main_, kAppActivate, 0, 0);
  Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetForegroundWindow(), elsewhere);
  // Unset, it is inert.
  AppSeams.zuzezurAvizodLookup = nullptr;
  SendMessageW(main_, kAppActivate, 0, 0);
  EXPECT_EQ(GetForegroundWindow(), elsewhere);
}

}  // namespace

namespace {

// ---- Keys ----

class KeysTest : public MainWindowTest {
 protected:
  // Typing "zhong" fills the session with entries, so the next and previous actions have entries
  // to move between.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefSearchDelay, 0);
    Type(u"zhong");
  }
  uint32_t Index() const {
    uint32_t rows = 0, index = 0;
    // LookupGetCounts also reports the row count, which is ignored here.
    LookupGetCounts(session(), &rows, &index);
    return index;
  }
  void Key(WPARAM key, bool repeat = false) {
    // The lParam of 1 is a repeat count of one. 0x40000001 also sets bit 30, the previous-key-down
    // flag, which marks a held key's autorepeat.
    SendMessageW(main_, WM_KEYDOWN, key, repeat ? 0x40000001 : 1);
    Pump();
  }
  uint32_t Caret() const { return static_cast<uint32_t>(SendMessageW(input(), 0x8182, 0, 0)); }
};

// Each value is tried on one axis while the other axis's preference is 0. The forward key moves by
// the listed steps, and the back key must return index, caret and list paging to where they
// started.
TEST_F(KeysTest, ArrowPreferencesTable) {
  struct Case {
    int32_t value;
    int indexStep;  // how far the forward key moves the current entry
    int caretStep;  // how far the forward key moves the input caret
    bool pagesList;
  };
  const Case cases[] = {
      {1, 1, 0, false},  // the session's next and previous entry
      {2, 1, 0, false},  // scroll the definition; a short one cannot, so the entry moves
      {3, 0, 1, false},  // the input field's caret
      {4, 0, 0, false},  // scroll the definition only
      {5, 0, 0, true},   // page the results list
      {0, 0, 0, false},  // nothing
  };
  for (const bool vertical : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (vertical ? "up/down " : "left/right ") << c.value);
      SetPref(vertical ? kPrefArrowUpDown : kPrefArrowLeftRight, c.value);
      SetPref(vertical ? kPrefArrowLeftRight : kPrefArrowUpDown, 0);
      // Setting list info 3 to 0 before each case lets the paging case show a fresh non-zero
      // value, which the back key must bring back to 0.
      SendMessageW(list(), kListSetInfo, 3, 0);
      SendMessageW(input(), 0x8183, 2, 0);
      const uint32_t index = Index(), caret = Caret();
      Key(vertical ? VK_DOWN : VK_RIGHT);
      EXPECT_EQ(Index(), index + c.indexStep);
      EXPECT_EQ(Caret(), caret + c.caretStep);
      if (c.pagesList) {
        EXPECT_GT(ListInfo(3), 0u);
      }
      Key(vertical ? VK_UP : VK_LEFT);
      EXPECT_EQ(Index(), index);
      EXPECT_EQ(Caret(), caret);
      EXPECT_EQ(ListInfo(3), 0u);
    }
  }
}

// F1 acts on its first press only, so its two repeats change nothing. Down with preference 1 acts
// on the press and on both repeats: 1 + 3 steps in all, hence index + 4.
TEST_F(KeysTest, ABoundKeyRunsOnItsFirstPressOnlyWhileAHeldArrowRepeats) {
  const int32_t pairs[] = {VK_F1, 7};  // F1: the next entry
  SetPrefArray(engine(), kPrefArrayActionKeys, pairs, 2);
  const uint32_t index = Index();
  Key(VK_F1);
  EXPECT_EQ(Index(), index + 1);
  Key(VK_F1, true);
  Key(VK_F1, true);
  EXPECT_EQ(Index(), index + 1);
  SetPref(kPrefArrowUpDown, 1);
  Key(VK_DOWN);
  Key(VK_DOWN, true);
  Key(VK_DOWN, true);
  EXPECT_EQ(Index(), index + 4);
}

// Unbound, Enter runs kPrefEnterAction (7, the next entry). Bound in the key list to 6, the
// binding wins and moves back to the starting entry.
TEST_F(KeysTest, EnterRunsItsPreferenceUnlessAKeyListBindsIt) {
  SetPref(kPrefEnterAction, 7);
  const uint32_t index = Index();
  Key(VK_RETURN);
  EXPECT_EQ(Index(), index + 1);
  const int32_t pairs[] = {VK_RETURN, 6};  // bound: the previous entry
  SetPrefArray(engine(), kPrefArrayActionKeys, pairs, 2);
  Key(VK_RETURN);
  EXPECT_EQ(Index(), index);
  // Unbound and no preference: nothing.
  SetPrefArray(engine(), kPrefArrayActionKeys, nullptr, 0);
  SetPref(kPrefEnterAction, 0);
  Key(VK_RETURN);
  EXPECT_EQ(Index(), index);
}

// ---- Messages ----

TEST_F(MainWindowTest, RowTextRequestsOfTheResultsAndTheRecentQueries) {
  SetPref(kPrefSearchDelay, 0);
  Type(u"zhong");
  // After "zhong", the text for the row the list reports as selected must hold 中.
  const uint32_t selected = ListInfo(2);
  EXPECT_TRUE(Shows(RowText(kMainResultsList, selected), u"中"));
  ASSERT_GT(LookupGetRecentQueryCount(session()), 0u);
  WCHAR recent[41] = {};
  LookupGetRecentQueryText(session(), 0, recent, 41);
  // The recent-queries list asks the window for its rows through the same request, and row 0 must
  // match the session's first recent query.
  EXPECT_EQ(RowText(kMainRecentList, 0), std::u16string(recent));
  // Other ids are left alone.
  EXPECT_EQ(RowText(1044, 0), u"");
}

// Even with a 500 ms delay, the prefs-changed message searches at once: the query was reset and
// reads "ren" with no clock advance. lastClient is zeroed, so its refill shows the relayout ran.
TEST_F(MainWindowTest, PreferencesChangedRelaysOutSavesAndSearchesAtOnce) {
  SetPref(kPrefSearchDelay, 500);
  SetInputText(u"ren");
  LookupResetQuery(session());
  SaveRegistryRecord(kEngineRecord, nullptr);
  MainWindow.lastClient = RECT{};
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  EXPECT_EQ(Query(), u"ren");
  RECT client{};
  GetClientRect(main_, &client);
  EXPECT_EQ(MainWindow.lastClient.bottom, client.bottom);
  HKEY key = nullptr;
  ASSERT_EQ(OpenAppRegistryKey(&key), 0);
  MemHandle* saved = LoadRegistryRecord(key, kEngineRecord);
  EXPECT_NE(saved, nullptr);
  FreeMemHandle(saved);
  RegCloseKey(key);
}

// With text in lParam, kAppLookupSelection hands it to the pop-up seam and clears iaActivated.
// With lParam 0 it runs the system-wide lookup seam instead.
TEST_F(MainWindowTest, LookupMessageHandsItsTextToThePopUpAndFreesIt) {
  static std::u16string shown;
  static int lookups;
  shown.clear();
  lookups = 0;
  AppSeams.showPopupDefinition = [](HWND, const WCHAR* text, int openInMain, int plainMode, int32_t option) {
    shown = text;
    EXPECT_EQ(openInMain, 1);
    EXPECT_EQ(plainMode, 0);
    EXPECT_EQ(option, -1);
  };
  AppSeams.zuzezurAvizodLookup = [](int) {
    ++lookups;
    return 0;
  };
  // Allocated with LocalAlloc because the window frees it. Three units hold the two characters and
  // the terminator.
  auto* text = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, 3 * sizeof(WCHAR)));
  std::memcpy(text, u"中国", 3 * sizeof(WCHAR));
  iaActivated = 1;
  SendMessageW(main_, kAppLookupSelection, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(shown, u"中国");
  EXPECT_EQ(iaActivated, 0);
  SendMessageW(main_, kAppLookupSelection, 0, 0);
  EXPECT_EQ(lookups, 1);
  // Without the pop-up the text is still freed (the ASan build checks).
  AppSeams.showPopupDefinition = nullptr;
  text = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, 3 * sizeof(WCHAR)));
  std::memcpy(text, u"中国", 3 * sizeof(WCHAR));
  SendMessageW(main_, kAppLookupSelection, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

namespace {

// A shell notice with SHNN_SHOW runs the lookup when y is -1 or when the newer-shell flag is set.
// At y 5 on the older shell it does nothing.
TEST_F(MainWindowTest, TheTrayIconsTapRunsTheSystemWideLookupWhenAllowed) {
  static int lookups;
  lookups = 0;
  AppSeams.zuzezurAvizodLookup = [](int) {
    ++lookups;
    return 0;
  };
  struct Case {
    int32_t y;
    uint8_t newShell;
    int lookups;
  };
  const Case cases[] = {{-1, 0, 1}, {5, 0, 0}, {5, 1, 1}, {-1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.y << " " << int{c.newShell});
    lookups = 0;
    AppContextPointer->osAtLeast5_2_20480 = c.newShell;
    NMSHN record{};
    // The record has no source window and id 0, unlike Notify's records from a child.
    record.hdr.hwndFrom = nullptr;
    record.hdr.code = static_cast<UINT>(SHNN_SHOW);
    record.pt.y = c.y;
    SendMessageW(main_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(lookups, c.lookups);
  }
}

}  // namespace

namespace {

// The window's own background, as the screen shows it (0x00RRGGBB).
uint32_t BackgroundPixel() {
  // GetSysColor returns a COLORREF with red in the low byte; swapping red and blue gives the
  // screen's 0x00RRGGBB.
  const COLORREF c = GetSysColor(16);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TEST_F(MainWindowTest, ASearchRightAfterARelayoutLeavesTheListDrawn) {
  SetPref(kPrefSearchDelay, 0);
  SetPref(kPrefListSide, 0);
  SetPref(kPrefInputKind, 0);
  SetPref(kPrefInputSide, 0);
  // The relayout asks the window to paint; the search draws the list before
  // that paint has run.
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  Type(u"zhongwen");
  // The list must be shown, or the pixel below would say nothing about its drawing.
  ASSERT_TRUE(IsWindowVisible(list()));
  // The first row's margin, left of its text.
  EXPECT_NE(AutoGetPixel(list(), 2, 4), BackgroundPixel());
}

}  // namespace

namespace {

// Prefs-changed removes the tray icon and adds it again; deactivating leaves it alone; destroying
// the window removes it once more.
TEST_F(MainWindowTest, TheTrayIconIsPutBackOnPreferencesChangedAndRemovedAtTheEnd) {
  static std::vector<char> calls;
  calls.clear();
  AppSeams.addTrayIcon = [](HWND) { calls.push_back('+'); };
  AppSeams.removeTrayIcon = [](HWND) { calls.push_back('-'); };
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  EXPECT_EQ(calls, (std::vector<char>{'-', '+'}));
  // Leaving the window saves without touching the icon.
  SendMessageW(main_, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(calls.size(), 2u);
  DestroyWindow(main_);
  // Cleared so TearDown does not destroy the window a second time.
  main_ = nullptr;
  EXPECT_EQ(calls, (std::vector<char>{'-', '+', '-'}));
}

}  // namespace

namespace {

// An older shell: the three-menu bar.
class OldShellTest : public MainWindowTest {
 protected:
  // The older version is set before InitInstance, so start-up builds the three-menu bar.
  void BeforeStart() override { SetOsVersion(4, 21, 1000); }
  void TearDown() override {
    MainWindowTest::TearDown();
    // The version goes back only after the application has been shut down, so the next test starts
    // with the newer shell.
    SetOsVersion(5, 2, 21000);
  }
};

TEST_F(OldShellTest, TheMenuBarHasThreeMenus) {
  // The menu check runs only if start-up saw the older version.
  ASSERT_EQ(AppContextPointer->osAtLeast5, 0);
  EXPECT_EQ(AutoMenuBarKeys(main_), (std::vector<std::u16string>{u"&Dict", u"&Edit", u"&Modules"}));
}

}  // namespace
