// The message loop's re-routing of navigation keys and taps, the dialog
// keys of the modeless Preferences panels, and the foreground selection
// taken through the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_instance.h"
#include "app/app_startup.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/window.h"
#include "tests/app/preferences_fixture.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/ui_system.h"

namespace {

constexpr WCHAR kClass[] = u"AppLoopTestWindow";

// What the test windows received.
std::vector<std::pair<HWND, UINT>> gReceived;
// The text a foreign window copies, and the message it answers with it.
std::u16string gSelection;
UINT gCopyOn = WM_COPY;
WPARAM gCopyCommand = 0;

using mainfix::PutOnClipboard;

std::u16string ClipboardText() {
  if (!OpenClipboard(nullptr)) return u"<not open>";
  auto* own = static_cast<const WCHAR*>(GetClipboardData(CF_UNICODETEXT));
  std::u16string text = own ? own : u"<none>";
  CloseClipboard();
  return text;
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == kControlCloseMessage || msg == WM_LBUTTONDOWN || msg == WM_COPY || msg == WM_COMMAND)
    gReceived.emplace_back(hwnd, msg == WM_COMMAND ? static_cast<UINT>(wParam) : msg);
  const bool answers = gCopyOn == msg && (msg != WM_COMMAND || wParam == gCopyCommand);
  if (answers && !gSelection.empty()) PutOnClipboard(gSelection);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    gReceived.clear();
    gSelection.clear();
    gCopyOn = WM_COPY;
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    AppMainWindow = AppTestWindow = AppReaderWindow = AppManageCardsWindow = nullptr;
    PopupListWindow = PopupListRecord{};
    PumpPendingMessages();
  }
  HWND Top(const WCHAR* title = u"t") {
    HWND w = CreateWindowExW(0, kClass, title, WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(w);
    return w;
  }
  HWND Control(HWND parent, int id) {
    return CreateWindowExW(0, kClass, u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  static MSG Key(HWND hwnd, WPARAM key) { return MSG{hwnd, WM_KEYDOWN, key, 0, 0, {}}; }

  std::vector<HWND> windows_;
};

TEST_F(LoopTest, NavigationKeysGoToTheScreenOwningTheControlId) {
  HWND main = Top(), test = Top(), reader = Top(), manage = Top();
  HWND parent = Top();
  struct Case {
    int id;
    WPARAM key;
    HWND* owner;  // where the key goes while that window exists
  };
  const Case cases[] = {
      {1002, VK_LEFT, &AppMainWindow},
      {1047, VK_RETURN, &AppMainWindow},
      {1105, VK_DOWN, &AppTestWindow},
      {1152, VK_UP, &AppTestWindow},
      {1202, VK_RIGHT, &AppReaderWindow},
      {1228, VK_DOWN, &AppReaderWindow},
      {3700, VK_UP, &AppManageCardsWindow},
      {3720, VK_RETURN, &AppManageCardsWindow},
      {1048, VK_DOWN, nullptr},
      {1201, VK_DOWN, nullptr},
      {3721, VK_DOWN, nullptr},
      {1002, 'A', nullptr},            // not a navigation key
      {1002, VK_PROCESSKEY, nullptr},  // the input method has no navigation key behind it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND control = Control(parent, c.id);
    AppMainWindow = AppTestWindow = AppReaderWindow = AppManageCardsWindow = nullptr;
    MSG m = Key(control, c.key);
    RerouteLoopMessage(&m);
    EXPECT_EQ(m.hwnd, control);  // no screen window: the control keeps it
    AppMainWindow = main, AppTestWindow = test, AppReaderWindow = reader, AppManageCardsWindow = manage;
    m = Key(control, c.key);
    RerouteLoopMessage(&m);
    EXPECT_EQ(m.hwnd, c.owner ? *c.owner : control);
    DestroyWindow(control);
  }
}

TEST_F(LoopTest, KeysReachTheTestWindowThroughTheLoop) {
  HWND parent = Top();
  HWND control = Control(parent, 1105);
  AppTestWindow = Top();
  PumpPendingMessages();
  gReceived.clear();
  PostMessageW(control, WM_KEYDOWN, VK_DOWN, 0);
  PostQuitMessage(0);
  RunAppMessageLoop();
  ASSERT_EQ(gReceived.size(), 1u);
  EXPECT_EQ(gReceived[0], std::make_pair(AppTestWindow, static_cast<UINT>(WM_KEYDOWN)));
}

TEST_F(LoopTest, AnOpenPopupListTakesTheKeysAndATapOutsideClosesIt) {
  HWND main = Top();
  AppMainWindow = main;
  HWND control = Control(main, 1002);
  HWND list = Top(u"list");
  PopupListWindow.window = list;
  PopupListWindow.screenRect = RECT{100, 100, 200, 200};
  MSG m = Key(control, VK_UP);
  RerouteLoopMessage(&m);
  EXPECT_EQ(m.hwnd, list);
  RECT r = {};
  GetWindowRect(control, &r);
  // Inside the list's rectangle: delivered as it is.
  m = MSG{control, WM_LBUTTONDOWN, 0, MAKELPARAM(150 - r.left, 150 - r.top), 0, {}};
  RerouteLoopMessage(&m);
  EXPECT_EQ(m.hwnd, control);
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_EQ(PopupListWindow.window, list);
  // Outside: the list is told to close and the tap is not delivered.
  m = MSG{control, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), 0, {}};
  RerouteLoopMessage(&m);
  EXPECT_EQ(m.hwnd, list);
  EXPECT_EQ(m.message, kControlCloseMessage);
  EXPECT_EQ(PopupListWindow.window, nullptr);
}

// A modeless dialog of two controls of the test class (which ask for no
// keys), made from a template.
const DialogItemTemplate kLoopDialogItems[] = {
    {1301, kClass, u"", WS_TABSTOP | WS_VISIBLE, 0, 4, 4, 40, 12},
    {1302, kClass, u"", WS_TABSTOP | WS_VISIBLE, 0, 4, 20, 40, 12},
};
const DialogTemplate kLoopDialog{5301, u"Loop", WS_POPUP | WS_VISIBLE, 0, 0, 0, 80, 40, kLoopDialogItems, 2};
// What the dialog's procedure was given: its commands and keys.
std::vector<std::pair<UINT, WPARAM>> gDialogGot;
// Whether the dialog keeps the focus it is given on itself (as the key
// sub-panel does while it waits for a key), and whether it then asks for
// every key.
bool gDialogHoldsFocus = false;
bool gDialogWantsKeys = false;

INT_PTR LoopDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND) gDialogGot.emplace_back(msg, LOWORD(wParam));
  if (msg == WM_KEYDOWN) gDialogGot.emplace_back(msg, wParam);
  if (msg == WM_SETFOCUS && gDialogHoldsFocus) return TRUE;
  if (msg == WM_GETDLGCODE && gDialogWantsKeys) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTALLKEYS);
    return TRUE;
  }
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(LoopTest, AModelessDialogGetsTheDialogKeysButAScreenReadsItsOwn) {
  enum Focus { kFirst, kSecond, kDialog };
  const struct {
    const char* what;
    HWND* screen;    // the screen handle the dialog is, or null
    Focus from;      // where the focus is before the key (the dialog keeps it)
    bool wantsKeys;  // the dialog asks for every key while it has the focus
    WPARAM key;
    Focus to;  // where the focus is after it
    bool controlGetsKey;
    std::vector<std::pair<UINT, WPARAM>> dialogGot;
  } cases[] = {
      {"dialog, Tab", nullptr, kFirst, false, VK_TAB, kSecond, false, {}},
      {"dialog, Escape", nullptr, kFirst, false, VK_ESCAPE, kFirst, false, {{WM_COMMAND, IDCANCEL}}},
      {"dialog with the focus, Tab", nullptr, kDialog, false, VK_TAB, kFirst, false, {}},
      {"dialog taking its keys, Tab", nullptr, kDialog, true, VK_TAB, kDialog, false, {{WM_KEYDOWN, VK_TAB}}},
      {"dialog taking its keys, Escape", nullptr, kDialog, true, VK_ESCAPE, kDialog, false, {{WM_KEYDOWN, VK_ESCAPE}}},
      {"test window, Tab", &AppTestWindow, kFirst, false, VK_TAB, kFirst, true, {}},
      {"test window, Escape", &AppTestWindow, kFirst, false, VK_ESCAPE, kFirst, true, {}},
      {"reader window, Escape", &AppReaderWindow, kFirst, false, VK_ESCAPE, kFirst, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gDialogHoldsFocus = c.from == kDialog;
    gDialogWantsKeys = c.wantsKeys;
    HWND dialog = CreateDialogIndirectParamW(nullptr, &kLoopDialog, nullptr, LoopDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    if (c.screen) *c.screen = dialog;
    const HWND at[] = {GetDlgItem(dialog, 1301), GetDlgItem(dialog, 1302), dialog};
    SetFocus(at[c.from]);
    PumpPendingMessages();
    ASSERT_EQ(GetFocus(), at[c.from]);
    gReceived.clear();
    gDialogGot.clear();
    PostMessageW(at[c.from], WM_KEYDOWN, c.key, 1);
    PostQuitMessage(0);
    RunAppMessageLoop();
    EXPECT_EQ(GetFocus(), at[c.to]);
    const bool got = std::find(gReceived.begin(), gReceived.end(),
                               std::make_pair(at[kFirst], static_cast<UINT>(WM_KEYDOWN))) != gReceived.end();
    EXPECT_EQ(got, c.controlGetsKey);
    EXPECT_EQ(gDialogGot, c.dialogGot);
    AppTestWindow = AppReaderWindow = nullptr;
    DestroyWindow(dialog);
  }
  gDialogHoldsFocus = gDialogWantsKeys = false;
}

TEST_F(LoopTest, ForegroundSelectionComesThroughTheClipboardAndTheOldTextGoesBack) {
  struct Case {
    const char* what;
    UINT copyOn;
    WPARAM command;
    std::u16string selection;
    std::vector<UINT> asked;  // what the foreign window was sent, in order
  };
  const Case cases[] = {
      {"answers WM_COPY", WM_COPY, 0, u"選択", {WM_COPY}},
      {"answers the second menu command", WM_COMMAND, 0x55F2, u"text", {WM_COPY, 0x3215, 0x55F2}},
      {"answers the third", WM_COMMAND, 0x9CD8, u"x", {WM_COPY, 0x3215, 0x55F2, 0x9CD8}},
      {"nothing selected", WM_COPY, 0, u"", {WM_COPY, 0x3215, 0x55F2, 0x9CD8}},
  };
  HWND foreign = Top(u"foreign");
  MarkForeignWindow(foreign);
  SetForegroundWindow(foreign);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutOnClipboard(u"earlier");
    gCopyOn = c.copyOn;
    gCopyCommand = c.command;
    gSelection = c.selection;
    gReceived.clear();
    WCHAR* text = GrabForegroundSelection(nullptr);
    if (c.selection.empty()) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.selection);
    }
    LocalFree(text);
    std::vector<UINT> asked;
    for (auto& [hwnd, msg] : gReceived)
      if (hwnd == foreign) asked.push_back(msg);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ClipboardText(), u"earlier");
  }
}

// ---- The Preferences panels through the program's loop ----

// Keys reach the loop as the keyboard's do: each one posted to the window
// with the focus, the loop run until it has handled it.
void KeyThroughTheLoop(WPARAM key, bool shift = false) {
  if (shift) AutoKeyDown(VK_SHIFT);
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  PostQuitMessage(0);
  RunAppMessageLoop();
  if (shift) AutoKeyUp(VK_SHIFT);
}

// The controls Tab stops at, in the order the panel holds them.
std::vector<HWND> TabStops(HWND dialog) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(c)) stops.push_back(c);
  }
  return stops;
}

// Whether the control lies wholly in the dialog's client area.
bool InView(HWND dialog, HWND control) {
  RECT client{}, r{};
  GetClientRect(dialog, &client);
  GetWindowRect(control, &r);
  POINT top{r.left, r.top}, bottom{r.right, r.bottom};
  ScreenToClient(dialog, &top);
  ScreenToClient(dialog, &bottom);
  return top.y >= 0 && bottom.y <= client.bottom;
}

struct LoopScreen {
  int width, height, dpi;
  bool scrolls;  // the Display panel's controls reach below its window
};

class PanelLoopTest : public mainfix::OnEachScreen<prefsfix::PreferencesTest, LoopScreen> {};

TEST_P(PanelLoopTest, TabAndShiftTabGoRoundThePanelsControlsAndTheScrollFollows) {
  HWND panel = Open(0);
  ASSERT_NE(panel, nullptr);
  const std::vector<HWND> stops = TabStops(panel);
  ASSERT_GT(stops.size(), 3u);
  ASSERT_EQ(GetFocus(), stops.front()) << "the panel opens on its first control";
  EXPECT_EQ((GetWindowLongW(panel, GWL_STYLE) & WS_VSCROLL) != 0, GetParam().scrolls);
  // Tab: every control in turn, each brought into view, then round again.
  for (size_t i = 1; i <= stops.size(); ++i) {
    SCOPED_TRACE(i);
    KeyThroughTheLoop(VK_TAB);
    ASSERT_EQ(GetFocus(), stops[i % stops.size()]);
    EXPECT_TRUE(InView(panel, GetFocus()));
  }
  // Shift+Tab: the other way round, from the first to the last.
  for (size_t i = stops.size(); i > 0; --i) {
    SCOPED_TRACE(i);
    KeyThroughTheLoop(VK_TAB, true);
    ASSERT_EQ(GetFocus(), stops[i - 1]);
    EXPECT_TRUE(InView(panel, GetFocus()));
  }
  EXPECT_EQ(PreferencesPanelWindow(), panel);
  Ok(panel);
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelLoopTest,
                         ::testing::Values(LoopScreen{480, 640, 192, false}, LoopScreen{640, 480, 192, true}),
                         [](const auto& info) {
                           return info.param.width > info.param.height ? "Landscape" : "Portrait";
                         });

class PanelOpenLoopTest : public prefsfix::PreferencesTest {
 protected:
  uint32_t Index() const {
    uint32_t rows = 0, index = 0;
    LookupGetCounts(session(), &rows, &index);
    return index;
  }
};

TEST_F(PanelOpenLoopTest, TheMainWindowsArrowsAndEnterAreRoutedAsBeforeWhileAPanelIsOpen) {
  SetPref(kPrefSearchDelay, 0);
  Type(u"zhong");
  SetPref(kPrefArrowUpDown, 1);  // the next and previous entry
  SetPref(kPrefEnterAction, 7);  // the next entry
  HWND panel = Open(0);
  ASSERT_NE(panel, nullptr);
  SetFocus(input());
  const uint32_t index = Index();
  KeyThroughTheLoop(VK_DOWN);
  EXPECT_EQ(Index(), index + 1);
  KeyThroughTheLoop(VK_RETURN);
  EXPECT_EQ(Index(), index + 2);
  KeyThroughTheLoop(VK_UP);
  EXPECT_EQ(Index(), index + 1);
  EXPECT_EQ(GetFocus(), input());
  EXPECT_EQ(PreferencesPanelWindow(), panel) << "the panel saw none of them";
  Ok(panel);
}

TEST_F(PanelOpenLoopTest, ASubPanelWaitingForAKeyTakesTheDialogKeysToo) {
  HWND panel = Open(7);
  HWND sub = OpenSubPanel(panel, 7104, kKeySetupDialog);
  ASSERT_NE(sub, nullptr);
  for (WPARAM key : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN}) {
    SCOPED_TRACE(key);
    Press(sub, kKeyFirstButton + 1);
    ASSERT_TRUE(IsCapturingAllKeys());
    ASSERT_EQ(GetFocus(), sub);
    KeyThroughTheLoop(key);
    ASSERT_TRUE(IsWindow(sub)) << "the key did not close the sub-panel";
    EXPECT_FALSE(IsCapturingAllKeys());
    EXPECT_EQ(GetPrefArrayItem(engine(), kPrefArrayActionKeys, 2), static_cast<int32_t>(key));
  }
  // The capture over, Tab goes between the sub-panel's controls again.
  KeyThroughTheLoop(VK_TAB);
  EXPECT_TRUE(IsChild(sub, GetFocus()));
  Ok(panel);
}

}  // namespace
