// The shell: full-screen dialog set-up with the Done button, the soft-key
// menu bar and its pop-ups, full-screen mode, the notification tray and its
// activation, application keys and the recorded input-panel calls.
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/menu_automation.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "tests/platform/window_test_util.h"

using namespace wintest;

namespace {

// A box a dialog of the close test opens from inside its loop.
std::function<void()>& TheDlgProcBox() {
  static std::function<void()> run;
  return run;
}

// A menu bar of four keys: three pop-ups, one nested, and a command key.
const MENU_RESOURCE_ITEM kBar102[] = {
    {MF_POPUP, 0, u"&Dict"},
    {0, 12801, u"Switch &Language"},
    {MF_END, 12810, u"&Quit"},
    {MF_POPUP, 0, u"&Edit"},
    {0, 12820, u"C&ut"},
    {MF_END, 12821, u"&Copy"},
    {MF_POPUP, 0, u"&Modules"},
    {MF_POPUP, 0, u"Deeper"},
    {MF_END, 12843, u"&Character Info..."},
    {MF_END, 12840, u"&Open Flashcards..."},
    {MF_END, 4242, u"Go"},  // a command key of its own
};

class ShellTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ClearShellCalls();
    AutoMenuClearScript();
    AutoMenuClearHistory();
  }
  void TearDown() override {
    for (const ShellNotification& n : GetShellNotifications()) SHNotificationRemove(&n.clsid, n.id);
    for (BYTE vk = VK_APP1; vk <= VK_APP6; ++vk) SHSetAppKeyWndAssoc(vk, nullptr);
    AutoMenuClearScript();
    WindowTest::TearDown();
  }
  int W() { return GetSystemMetrics(SM_CXSCREEN); }
  int H() { return GetSystemMetrics(SM_CYSCREEN); }
  // A window below the task bar with the menu bar of resource 9102 (kBar102).
  void MainWithBar(HWND* main, SHMENUBARINFO* mb) {
    RegisterResource(RT_MENU, 9102, kBar102, sizeof(kBar102));
    *main = Top(0, GetTaskBarHeight(), W(), H() - GetTaskBarHeight());
    *mb = SHMENUBARINFO{};
    mb->cbSize = SHMENUBARINFO_DEVICE_SIZE;
    mb->hwndParent = *main;
    mb->nToolBarId = 9102;
    mb->hInstRes = GetModuleHandleW(nullptr);
    ASSERT_TRUE(SHCreateMenuBar(mb));
  }
  // A dialog set up full screen with its Done button (flags 0x2D).
  HWND DialogWithDone(HWND* done) {
    HWND dlg = Top(30, 100, 200, 200);
    SHINITDLGINFO info{SHIDIM_FLAGS, dlg, 0x2D};
    EXPECT_TRUE(SHInitDialog(&info));
    *done = SHFindDoneButton(dlg);
    EXPECT_NE(*done, nullptr);
    return dlg;
  }
};

TEST_F(ShellTest, FullScreenDialogSetUpSizesAddsDoneAndAnEmptyBar) {
  struct Case {
    DWORD flags;
    RECT expected;  // window rect; left 0 = the template's own when resized is false
    bool resized, done, bar;
  };
  int tb = GetTaskBarHeight(), mb = GetMenuBarHeight();
  const Case cases[] = {
      {0x2D, {0, tb, W(), H() - mb}, true, true, true},   // Done, full screen, input panel down, empty bar
      {0x28, {30, 100, 230, 300}, false, false, true},   // input panel down and empty bar, template size
      {0x14, {0, tb, W(), H()}, true, false, false},      // full screen without menu bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ClearShellCalls();
    HWND dlg = Top(30, 100, 200, 200);
    SHINITDLGINFO info{SHIDIM_FLAGS, dlg, c.flags};
    ASSERT_TRUE(SHInitDialog(&info));
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    HWND done = SHFindDoneButton(dlg);
    EXPECT_EQ(done != nullptr, c.done);
    HWND bar = SHFindMenuBar(dlg);
    EXPECT_EQ(bar != nullptr, c.bar);
    if (bar) {
      GetWindowRect(bar, &r);
      EXPECT_EQ(r.top, H() - mb);
      EXPECT_EQ(r.bottom, H());
      EXPECT_EQ(r.right - r.left, W());
      EXPECT_TRUE(AutoMenuBarKeys(dlg).empty());
    }
    bool sipDown = false;
    for (const ShellCall& call : GetShellCalls())
      if (call.name == "SipShowIM" && call.value == static_cast<LONG_PTR>(SIPF_OFF)) sipDown = true;
    EXPECT_EQ(sipDown, (c.flags & SHIDIF_SIPDOWN) != 0);
    if (done) {
      // The Done button sits in the task-bar strip; tapping it is IDOK to the dialog.
      GetWindowRect(done, &r);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(r.right, W());
      TheLog().Clear();
      AutoTapWindow(done, 3, 3);
      auto cmds = TheLog().Of(WM_COMMAND, dlg);
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_EQ(LOWORD(cmds[0].wParam), IDOK);
      EXPECT_EQ(HIWORD(cmds[0].wParam), 0);
      // It never takes the activation from the dialog.
      EXPECT_EQ(GetActiveWindow(), dlg);
    }
    DestroyWindow(dlg);
    // Owned: gone with the dialog.
    EXPECT_EQ(SHFindDoneButton(dlg), nullptr);
    EXPECT_EQ(SHFindMenuBar(dlg), nullptr);
    if (done) {
      EXPECT_FALSE(IsWindow(done));
    }
  }
  SHINITDLGINFO bad{SHIDIM_FLAGS, nullptr, 0x2D};
  EXPECT_FALSE(SHInitDialog(&bad));
  EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(ShellTest, MenuBarKeysOpenTheirPopupsAboveTheBar) {
  HWND main = nullptr;
  SHMENUBARINFO mb{};
  ASSERT_NO_FATAL_FAILURE(MainWithBar(&main, &mb));
  ASSERT_NE(mb.hwndMB, nullptr);
  EXPECT_EQ(SHFindMenuBar(main), mb.hwndMB);
  EXPECT_EQ(AutoMenuBarKeys(main), (std::vector<std::u16string>{u"&Dict", u"&Edit", u"&Modules", u"Go"}));
  EXPECT_TRUE(IsWindowVisible(mb.hwndMB));
  EXPECT_EQ(GetActiveWindow(), main);

  struct Case {
    int key;
    UINT choose;  // 0: dismiss
    UINT command;  // expected WM_COMMAND, 0 none
    size_t popups;  // WM_INITMENUPOPUP count
  };
  const Case cases[] = {
      {1, 12821, 12821, 1},
      {0, 0, 0, 1},
      {2, 12843, 12843, 2},  // inside the nested pop-up
      {3, 0, 4242, 0},       // a command key posts at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TheLog().Clear();
    AutoMenuClearHistory();
    if (c.popups) {
      if (c.choose) AutoMenuScriptChoose(c.choose);
      else AutoMenuScriptDismiss();
    }
    ASSERT_TRUE(AutoMenuBarTap(main, c.key));
    PumpPendingMessages();
    auto inits = TheLog().Of(WM_INITMENUPOPUP, main);
    ASSERT_EQ(inits.size(), c.popups);
    if (c.popups) {
      HMENU sub = reinterpret_cast<HMENU>(SendMessageW(mb.hwndMB, SHCMBM_GETSUBMENU, static_cast<WPARAM>(c.key), 0));
      EXPECT_EQ(reinterpret_cast<HMENU>(inits[0].wParam), sub);
      auto h = AutoMenuHistory();
      ASSERT_EQ(h.size(), 1u);
      // Above the bar, not over it.
      RECT bar;
      GetWindowRect(mb.hwndMB, &bar);
      EXPECT_EQ(h[0].rect.bottom, bar.top);
      EXPECT_FALSE(h[0].scriptFailed);
    }
    auto cmds = TheLog().Of(WM_COMMAND, main);
    if (c.command) {
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_EQ(LOWORD(cmds[0].wParam), c.command);
    } else {
      EXPECT_TRUE(cmds.empty());
    }
  }

  // A second bar replaces the first; a bad record or resource is refused.
  HWND first = mb.hwndMB;
  SHMENUBARINFO empty{};
  empty.cbSize = sizeof(empty);
  empty.hwndParent = main;
  empty.dwFlags = SHCMBF_EMPTYBAR;
  ASSERT_TRUE(SHCreateMenuBar(&empty));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(SHFindMenuBar(main), empty.hwndMB);
  SHMENUBARINFO bad = mb;
  bad.cbSize = 20;
  EXPECT_FALSE(SHCreateMenuBar(&bad));
  bad = mb;
  bad.nToolBarId = 9199;
  EXPECT_FALSE(SHCreateMenuBar(&bad));
  EXPECT_EQ(SHFindMenuBar(main), empty.hwndMB);
}

TEST_F(ShellTest, OrdinalNineSucceedsAndIsRecorded) {
  ClearShellCalls();
  EXPECT_TRUE(SHOrdinal9());
  const auto calls = GetShellCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "SHOrdinal9");
}

TEST_F(ShellTest, FullScreenModeIsRecordedPerWindow) {
  HWND a = Top();
  HWND b = Top();
  EXPECT_TRUE(SHFullScreen(a, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));  // 0x2A
  EXPECT_EQ(GetShellFullScreenState(a), SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  EXPECT_EQ(GetShellFullScreenState(b), 0u);
  EXPECT_TRUE(SHFullScreen(a, SHFS_SHOWTASKBAR));
  EXPECT_EQ(GetShellFullScreenState(a), SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  EXPECT_TRUE(SHFullScreen(a, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON));  // 0x15
  EXPECT_EQ(GetShellFullScreenState(a), 0u);
  DestroyWindow(b);
  EXPECT_FALSE(SHFullScreen(b, SHFS_HIDETASKBAR));
}

// The Done button's ok is for the window in front. Under a message box of
// its dialog it answers the box as its OK would (a box without OK ignores
// it), and the dialog behind never hears of it.
TEST_F(ShellTest, TheDoneButtonsOkIsForTheWindowInFront) {
  HWND done = nullptr;
  HWND dlg = DialogWithDone(&done);
  ASSERT_NE(done, nullptr);
  struct Case {
    UINT type;
    int answer;  // the box's result
  } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TheLog().Clear();
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      AutoTapWindow(done, 3, 3);
      // End a box the tap left up, whichever buttons it has.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, 0), 0);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    });
    const int answer = MessageBoxW(dlg, u"Saved?", u"Question", c.type);
    AutoUnhookDialog(hook);
    PumpPendingMessages();
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(TheLog().Of(WM_COMMAND, dlg).empty()) << "the ok reached the dialog behind the box";
  }
  // With nothing in front the ok is the dialog's own again.
  TheLog().Clear();
  AutoTapWindow(done, 3, 3);
  auto cmds = TheLog().Of(WM_COMMAND, dlg);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), IDOK);
  DestroyWindow(dlg);
}

// A window full screen over the task bar covers its Done button while it is
// the active one: the button is neither drawn nor tapped through it.
TEST_F(ShellTest, AFullScreenWindowInFrontCoversTheDoneButton) {
  HWND done = nullptr;
  HWND dlg = DialogWithDone(&done);
  ASSERT_NE(done, nullptr);
  RECT r;
  GetWindowRect(done, &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(middle), done);
  HWND front = Top(0, 0, W(), H());
  SetActiveWindow(front);
  EXPECT_EQ(WindowFromPoint(middle), done) << "the task bar is still there";
  ASSERT_TRUE(SHFullScreen(front, SHFS_HIDETASKBAR));
  EXPECT_EQ(WindowFromPoint(middle), front);
  SetActiveWindow(dlg);
  EXPECT_EQ(WindowFromPoint(middle), done) << "the dialog in front has its task bar";
  SetActiveWindow(front);
  ASSERT_TRUE(SHFullScreen(front, SHFS_SHOWTASKBAR));
  EXPECT_EQ(WindowFromPoint(middle), done);
  DestroyWindow(front);
  DestroyWindow(dlg);
}

TEST_F(ShellTest, ActivationAndSettingChangeRecordsAreChecked) {
  HWND w = Top();
  SHACTIVATEINFO sai{};
  sai.cbSize = SHACTIVATEINFO_DEVICE_SIZE;
  EXPECT_TRUE(SHHandleWMActivate(w, WA_ACTIVE, 0, &sai, 0));
  EXPECT_EQ(sai.fActive, 1u);
  EXPECT_TRUE(SHHandleWMActivate(w, WA_INACTIVE, 0, &sai, 0));
  EXPECT_EQ(sai.fActive, 0u);
  EXPECT_TRUE(SHHandleWMSettingChange(w, 0, 0, &sai));
  sai.cbSize = 7;
  EXPECT_FALSE(SHHandleWMActivate(w, WA_ACTIVE, 0, &sai, 0));
  EXPECT_FALSE(SHHandleWMSettingChange(w, 0, 0, &sai));
  EXPECT_FALSE(SHHandleWMSettingChange(w, 0, 0, nullptr));
}

// The screen turned or resized: the strips follow the new edges, a bar put
// away by full-screen mode stays away, and every window of ours is told.
TEST_F(ShellTest, ResizingTheScreenMovesTheStripsAndTellsTheWindows) {
  HWND dlg = Top(0, 52, 480, 536);
  SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_EMPTYMENU};
  ASSERT_TRUE(SHInitDialog(&info));
  HWND other = Top(0, 52, 480, 536);
  SHMENUBARINFO mb{SHMENUBARINFO_DEVICE_SIZE, other, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&mb));
  SetWindowPos(mb.hwndMB, nullptr, -1, -1, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);  // full-screen mode's hiding
  HWND foreign = Top();
  MarkForeignWindow(foreign);
  foreign_.push_back(foreign);
  PumpPendingMessages();
  TheLog().Clear();

  struct Case {
    int w, h;
  } cases[] = {{700, 800}, {800, 480}, {480, 640}};
  const int menuHeight = GetMenuBarHeight(), taskHeight = GetTaskBarHeight();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    TheLog().Clear();
    ASSERT_TRUE(ResizeScreen(k.w, k.h));
    EXPECT_EQ(W(), k.w);
    EXPECT_EQ(H(), k.h);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 192);  // the same dpi
    RECT r;
    GetWindowRect(SHFindMenuBar(dlg), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, k.h - menuHeight);
    EXPECT_EQ(r.right, k.w);
    EXPECT_EQ(r.bottom, k.h);
    GetWindowRect(mb.hwndMB, &r);
    EXPECT_EQ(r.bottom - r.top, 0);
    GetWindowRect(SHFindDoneButton(dlg), &r);
    EXPECT_EQ(r.right, k.w);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, taskHeight);
    PumpPendingMessages();
    for (HWND h : {dlg, other}) {
      auto changes = TheLog().Of(WM_SETTINGCHANGE, h);
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes[0].wParam, static_cast<WPARAM>(SETTINGCHANGE_RESET));
    }
    EXPECT_TRUE(TheLog().Of(WM_SETTINGCHANGE, foreign).empty());
    EXPECT_FALSE(TheLog().Of(WM_PAINT, dlg).empty());
  }
  TheLog().Clear();
  EXPECT_TRUE(ResizeScreen(480, 640));  // the size in force: nothing to tell
  EXPECT_FALSE(ResizeScreen(20, 640));
  PumpPendingMessages();
  EXPECT_TRUE(TheLog().Of(WM_SETTINGCHANGE).empty());
  EXPECT_EQ(W(), 480);
}

const CLSID kClass = {0xc1245d20, 0x68ca, 0x4523, {0x82, 0x13, 0x05, 0x37, 0x6a, 0x38, 0xf9, 0x0a}};

SHNOTIFICATIONDATA Notification(HWND sink, DWORD id, const WCHAR* title) {
  SHNOTIFICATIONDATA n{};
  n.cbStruct = SHNOTIFICATIONDATA_DEVICE_SIZE;
  n.dwID = id;
  n.npPriority = SHNP_INFORM;
  n.csDuration = 0xFFFFFFFFu;
  n.grfFlags = SHNF_STRAIGHTTOTRAY | SHNF_SILENT;
  n.clsid = kClass;
  n.hwndSink = sink;
  n.pszHTML = u"<html><body>text</body></html>";
  n.pszTitle = title;
  n.lParam = 77;
  n.rgskn[0].pszTitle = u"OK";
  n.rgskn[0].skc.wpCmd = 1;
  return n;
}

TEST_F(ShellTest, NotificationTableAndActivation) {
  HWND sink = Top();
  SHNOTIFICATIONDATA n = Notification(sink, 0x8400, u"First");
  EXPECT_EQ(SHNotificationAdd(&n), ERROR_SUCCESS);
  n.pszTitle = u"Second";  // the same class and id: replaced, not doubled
  EXPECT_EQ(SHNotificationAdd(&n), ERROR_SUCCESS);
  auto all = AutoGetNotifications();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 0x8400u);
  EXPECT_EQ(all[0].title, u"Second");
  EXPECT_EQ(all[0].html, u"<html><body>text</body></html>");
  EXPECT_EQ(all[0].priority, 0x1B1u);
  EXPECT_EQ(all[0].flags, 0x21u);
  EXPECT_EQ(all[0].sink, sink);
  EXPECT_EQ(all[0].softKeyTitle[0], u"OK");
  EXPECT_EQ(all[0].softKeyCommand[0], 1u);

  // Tapping the icon: WM_NOTIFY SHNN_SHOW to the sink with the id and lParam.
  NMSHN seen{};
  int notifies = 0;
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (hwnd == sink && msg == WM_NOTIFY) {
      ++notifies;
      seen = *reinterpret_cast<NMSHN*>(lParam);
      EXPECT_EQ(wParam, 0x8400u);
      return 0;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(AutoActivateNotification(kClass, 0x8400, POINT{400, 10}));
  EXPECT_EQ(notifies, 1);
  EXPECT_EQ(static_cast<int>(seen.hdr.code), SHNN_SHOW);
  EXPECT_EQ(seen.hdr.idFrom, 0x8400u);
  EXPECT_EQ(seen.lParam, 77);
  EXPECT_EQ(seen.pt.x, 400);
  EXPECT_EQ(seen.pt.y, 10);
  // The same through the icon in the task-bar strip, tapped with the stylus.
  HWND icon = SHFindNotificationIcon(&kClass, 0x8400);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(IsWindowVisible(icon));
  RECT ir;
  GetWindowRect(icon, &ir);
  EXPECT_EQ(ir.top, 0);
  EXPECT_EQ(ir.bottom, GetTaskBarHeight());
  EXPECT_LE(ir.right, W() - ScaleToScreenDpi(36));  // clear of the Done button's place
  ASSERT_TRUE(AutoTapWindow(icon, 2, 3));
  EXPECT_EQ(notifies, 2);
  EXPECT_EQ(static_cast<int>(seen.hdr.code), SHNN_SHOW);
  EXPECT_EQ(seen.lParam, 77);
  EXPECT_EQ(seen.pt.x, ir.left + 2);
  EXPECT_EQ(seen.pt.y, ir.top + 3);
  TheLog().Clear();
  ASSERT_TRUE(AutoPressNotificationSoftKey(kClass, 0x8400, 0));
  auto cmds = TheLog().Of(WM_COMMAND, sink);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 1u);

  // Another class with the same id is a different notification.
  CLSID other = kClass;
  other.Data4[7] ^= 1;
  EXPECT_EQ(SHNotificationRemove(&other, 0x8400), static_cast<LRESULT>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(AutoActivateNotification(other, 0x8400));
  EXPECT_EQ(SHNotificationRemove(&kClass, 0x8400), ERROR_SUCCESS);
  EXPECT_TRUE(AutoGetNotifications().empty());
  EXPECT_FALSE(IsWindow(icon));
  EXPECT_FALSE(AutoActivateNotification(kClass, 0x8400));
  EXPECT_EQ(SHNotificationRemove(&kClass, 0x8400), static_cast<LRESULT>(ERROR_INVALID_PARAMETER));

  SHNOTIFICATIONDATA bad = Notification(sink, 1, u"x");
  bad.cbStruct = 40;
  EXPECT_NE(SHNotificationAdd(&bad), ERROR_SUCCESS);
  EXPECT_NE(SHNotificationAdd(nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(AutoGetNotifications().empty());
}

TEST_F(ShellTest, ActivationFromAnotherThreadIsHandledOnTheSinksThread) {
  HWND sink = Top();
  SHNOTIFICATIONDATA n = Notification(sink, 0x8400, u"T");
  ASSERT_EQ(SHNotificationAdd(&n), ERROR_SUCCESS);
  DWORD uiThread = GetCurrentThreadId();
  DWORD handledOn = 0;
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == sink && msg == WM_NOTIFY) handledOn = GetCurrentThreadId();
    return std::nullopt;
  };
  std::atomic<bool> done{false};
  BOOL ok = FALSE;
  std::thread t([&] {
    ok = AutoActivateNotification(kClass, 0x8400);
    done = true;
  });
  while (!done) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(handledOn, uiThread);
}

TEST_F(ShellTest, ApplicationKeysGoToTheClaimingWindow) {
  HWND main = Top();
  HWND other = Top();
  SetFocus(other);
  ASSERT_TRUE(SHSetAppKeyWndAssoc(VK_APP1, main));
  EXPECT_EQ(GetAppKeyWindow(VK_APP1), main);
  TheLog().Clear();
  AutoKeyPress(VK_APP1);
  auto hot = TheLog().Of(WM_HOTKEY, main);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].wParam, static_cast<WPARAM>(VK_APP1));
  EXPECT_TRUE(TheLog().Of(WM_KEYDOWN, other).empty());
  // Claiming again for another window moves the key; giving it back frees it.
  ASSERT_TRUE(SHSetAppKeyWndAssoc(VK_APP1, other));
  TheLog().Clear();
  AutoKeyPress(VK_APP1);
  EXPECT_EQ(TheLog().Of(WM_HOTKEY, other).size(), 1u);
  EXPECT_TRUE(TheLog().Of(WM_HOTKEY, main).empty());
  ASSERT_TRUE(SHSetAppKeyWndAssoc(VK_APP1, nullptr));
  EXPECT_EQ(GetAppKeyWindow(VK_APP1), nullptr);
  TheLog().Clear();
  AutoKeyPress(VK_APP1);
  EXPECT_TRUE(TheLog().Of(WM_HOTKEY).empty());
  EXPECT_EQ(TheLog().Of(WM_KEYDOWN, other).size(), 1u);
  EXPECT_FALSE(SHSetAppKeyWndAssoc(VK_RETURN, main));
  DestroyWindow(other);
  EXPECT_FALSE(SHSetAppKeyWndAssoc(VK_APP2, other));
}

TEST_F(ShellTest, InputPanelCallsAreRecordedInOrder) {
  HWND w = Top();
  EXPECT_TRUE(SipShowIM(SIPF_ON));
  EXPECT_TRUE(SHSipPreference(w, SIP_FORCEDOWN));
  EXPECT_TRUE(SipShowIM(SIPF_OFF));
  auto calls = GetShellCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "SipShowIM");
  EXPECT_EQ(calls[0].value, 1);
  EXPECT_EQ(calls[1].name, "SHSipPreference");
  EXPECT_EQ(calls[1].hwnd, w);
  EXPECT_EQ(calls[1].value, SIP_FORCEDOWN);
  EXPECT_EQ(calls[2].value, 0);
}

// A box holds the whole program: while it is up no other window of the
// program takes a tap, a menu bar's key, a key or its hot key, the focus or
// the activation (which goes to the box); the box's own button still
// answers it. Afterwards every window it disabled takes input again, and
// one disabled before it stays disabled.
TEST_F(ShellTest, ABoxHoldsTheWholeProgram) {
  HWND main = nullptr;
  SHMENUBARINFO mb{};
  ASSERT_NO_FATAL_FAILURE(MainWithBar(&main, &mb));
  HWND other = Top(20, 100, 200, 200);  // another window of the program, a reader say
  HWND child = Child(other, 5, 0, 0, 100, 100);
  HWND off = Top(40, 120, 100, 100);
  EnableWindow(off, FALSE);
  ASSERT_TRUE(SHSetAppKeyWndAssoc(VK_APP1, other));
  SetActiveWindow(main);
  TheLog().Clear();
  AutoMenuClearHistory();
  AutoMenuScriptDismiss();  // were a pop-up to open, it would not wait
  HWND shownBox = nullptr;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    shownBox = box;
    for (HWND h : {main, other, mb.hwndMB}) EXPECT_FALSE(IsWindowEnabled(h));
    AutoTapWindow(child, 5, 5);
    AutoMenuBarTap(main, 3);  // the command key "Go"
    AutoMenuBarTap(main, 2);  // "&Modules", a pop-up key
    EXPECT_EQ(SetFocus(child), nullptr);
    SetForegroundWindow(other);
    EXPECT_EQ(GetActiveWindow(), box) << "the activation goes on to the box";
    AutoKeyPress(VK_APP1);
    AutoTapWindow(GetDlgItem(box, IDOK), 3, 3);
  });
  const int answer = MessageBoxW(main, u"Delete the entry?", u"Delete Entry", MB_OK);
  AutoUnhookDialog(hook);
  PumpPendingMessages();
  ASSERT_NE(shownBox, nullptr);
  EXPECT_EQ(answer, IDOK) << "the box's own button answers it";
  EXPECT_TRUE(TheLog().Of(WM_LBUTTONDOWN, child).empty()) << "a tap reached the window behind the box";
  EXPECT_TRUE(TheLog().Of(WM_COMMAND, main).empty()) << "a menu bar key worked under the box";
  EXPECT_TRUE(AutoMenuHistory().empty()) << "a menu opened under the box";
  EXPECT_TRUE(TheLog().Of(WM_HOTKEY, other).empty()) << "a hot key reached the window behind the box";
  for (HWND h : {main, other, mb.hwndMB}) EXPECT_TRUE(IsWindowEnabled(h));
  EXPECT_FALSE(IsWindowEnabled(off)) << "disabled before the box, disabled after it";
  // And the bar works again.
  TheLog().Clear();
  ASSERT_TRUE(AutoMenuBarTap(main, 3));
  PumpPendingMessages();
  auto cmds = TheLog().Of(WM_COMMAND, main);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), 4242);
}

// The menu bar and the tray icon answer for their window, whatever their
// own state: a bar made again while a box is up (the window laying itself
// out anew under the box) is not held itself, and a tray icon never is;
// neither takes a tap for the window the box holds. After the box both
// work again.
TEST_F(ShellTest, TheBarAndTheTrayIconTakeNoTapForAWindowABoxHolds) {
  HWND main = nullptr;
  SHMENUBARINFO mb{};
  ASSERT_NO_FATAL_FAILURE(MainWithBar(&main, &mb));
  SHNOTIFICATIONDATA n = Notification(main, 0x8400, u"Tray");
  ASSERT_EQ(SHNotificationAdd(&n), ERROR_SUCCESS);
  HWND icon = SHFindNotificationIcon(&kClass, 0x8400);
  ASSERT_NE(icon, nullptr);
  int notifies = 0;
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == main && msg == WM_NOTIFY) {
      ++notifies;
      return 0;
    }
    return std::nullopt;
  };
  SetActiveWindow(main);
  TheLog().Clear();
  AutoMenuClearHistory();
  AutoMenuScriptDismiss();  // were a pop-up to open, it would not wait
  bool barEnabled = false, iconEnabled = false, mainEnabled = true;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    ASSERT_TRUE(SHCreateMenuBar(&mb));
    mainEnabled = IsWindowEnabled(main) != FALSE;
    barEnabled = IsWindowEnabled(mb.hwndMB) != FALSE;
    iconEnabled = IsWindowEnabled(icon) != FALSE;
    AutoMenuBarTap(main, 3);  // the command key "Go"
    AutoMenuBarTap(main, 2);  // "&Modules", a pop-up key
    AutoTapWindow(icon, 2, 3);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(MessageBoxW(main, u"Delete the entry?", u"Delete Entry", MB_OK), IDOK);
  AutoUnhookDialog(hook);
  PumpPendingMessages();
  EXPECT_FALSE(mainEnabled) << "the box holds the window";
  EXPECT_TRUE(barEnabled) << "the new bar is not held itself";
  EXPECT_TRUE(iconEnabled) << "nor is the tray icon";
  EXPECT_TRUE(TheLog().Of(WM_COMMAND, main).empty()) << "a bar key worked for the window the box holds";
  EXPECT_TRUE(AutoMenuHistory().empty()) << "a bar key's menu opened under the box";
  EXPECT_EQ(notifies, 0) << "the tray icon reached the window the box holds";

  TheLog().Clear();
  ASSERT_TRUE(AutoMenuBarTap(main, 3));
  ASSERT_TRUE(AutoTapWindow(icon, 2, 3));
  PumpPendingMessages();
  const auto cmds = TheLog().Of(WM_COMMAND, main);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), 4242);
  EXPECT_EQ(notifies, 1);
}

// The program's close ends every modal loop of the thread unanswered: a
// message box over a dialog both return 0, whatever is pressed after; while
// refused, a box, a dialog or a menu returns at once without opening.
TEST_F(ShellTest, TheProgramsCloseEndsTheBoxesUnanswered) {
  HWND main = Top(0, GetTaskBarHeight(), W(), H() - GetTaskBarHeight());
  static const DialogItemTemplate kItems[] = {
      {IDOK, u"BUTTON", u"OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 4, 4, 40, 14},
  };
  static const DialogTemplate kDialog{5101, u"Outer", WS_POPUP | WS_CAPTION, 0, 10, 10, 120, 80, kItems, 1};
  int boxAnswer = -1, ended = -1;
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != main || msg != WM_CLOSE) return std::nullopt;
    ended = EndModalLoops();
    return 0;
  };
  const int boxHook = AutoHookDialog(-1, [&](HWND box) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    // Answered after the close: too late, the box is not answered.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int dialogHook = AutoHookDialog(5101, [&](HWND dialog) {
    // Runs in the dialog's loop, once it has started.
    PostMessageW(dialog, WM_USER + 7, 0, 0);
    TheDlgProcBox() = [&boxAnswer, dialog] { boxAnswer = MessageBoxW(dialog, u"Sure?", u"Question", MB_YESNO); };
  });
  const INT_PTR dialogResult =
      DialogBoxIndirectParamW(nullptr, &kDialog, main, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_USER + 7 && TheDlgProcBox()) {
          auto run = TheDlgProcBox();
          TheDlgProcBox() = nullptr;
          run();
          // Ended from outside, the dialog's own answer comes too late.
          EndDialog(d, IDOK);
          return TRUE;
        }
        (void)w;
        return m == WM_INITDIALOG;
      }, 0);
  AutoUnhookDialog(dialogHook);
  AutoUnhookDialog(boxHook);
  EXPECT_EQ(ended, 2) << "the box and the dialog under it";
  EXPECT_EQ(boxAnswer, 0);
  EXPECT_EQ(dialogResult, 0);
  EXPECT_TRUE(IsWindowEnabled(main));

  SetProgramClosing(kProgramClosingUnwinding);
  int opened = 0;
  const int anyHook = AutoHookDialog(-1, [&](HWND) { ++opened; });
  EXPECT_EQ(MessageBoxW(main, u"Sure?", u"Question", MB_YESNO), 0);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, main, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
              return m == WM_INITDIALOG;
            }, 0), 0);
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 77, u"Item");
  EXPECT_EQ(TrackPopupMenuEx(popup, TPM_RETURNCMD, 10, 10, main, nullptr), 0);
  DestroyMenu(popup);
  SetProgramClosing(kProgramRunning);
  AutoUnhookDialog(anyHook);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(AutoMenuHistory().empty());
}

// A person's close ends the boxes over a window, not the dialog the
// window stands on: a box over a modeless window owned by a modal dialog
// returns 0 whatever is pressed after, and the dialog's loop goes on to
// take its own answer.
TEST_F(ShellTest, APersonsCloseEndsTheBoxesOverAWindowNotTheDialogItStandsOn) {
  HWND main = Top(0, GetTaskBarHeight(), W(), H() - GetTaskBarHeight());
  static const DialogItemTemplate kItems[] = {
      {IDOK, u"BUTTON", u"OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 4, 4, 40, 14},
  };
  static const DialogTemplate kDialog{5102, u"Hub", WS_POPUP | WS_CAPTION, 0, 10, 10, 120, 80, kItems, 1};
  static HWND window = nullptr;
  window = nullptr;
  int boxAnswer = -1, ended = -1;
  TheHook() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != main || msg != WM_CLOSE) return std::nullopt;
    ended = EndModalLoopsOver(window);
    return 0;
  };
  const int boxHook = AutoHookDialog(-1, [&](HWND box) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int dialogHook = AutoHookDialog(5102, [&](HWND dialog) {
    PostMessageW(dialog, WM_USER + 7, 0, 0);
    TheDlgProcBox() = [&boxAnswer, dialog, this] {
      // The window the dialog opens, and a box over it.
      window = Top(0, 60, 200, 200, WS_VISIBLE, 0, dialog, u"window");
      boxAnswer = MessageBoxW(window, u"Sure?", u"Question", MB_YESNO);
    };
  });
  const INT_PTR dialogResult =
      DialogBoxIndirectParamW(nullptr, &kDialog, main, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_USER + 7 && TheDlgProcBox()) {
          auto run = TheDlgProcBox();
          TheDlgProcBox() = nullptr;
          run();
          // The dialog still takes its own answer once the box has gone.
          PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return TRUE;
        }
        if (m == WM_COMMAND && LOWORD(w) == IDOK) {
          EndDialog(d, IDOK);
          return TRUE;
        }
        return m == WM_INITDIALOG;
      }, 0);
  AutoUnhookDialog(dialogHook);
  AutoUnhookDialog(boxHook);
  EXPECT_EQ(ended, 1) << "the box only";
  EXPECT_EQ(boxAnswer, 0) << "the box ended unanswered";
  EXPECT_EQ(dialogResult, IDOK) << "the dialog's loop went on";
}

// The program's close is one state: the boxes are refused while a
// person's close unwinds them and for good with nobody there, not while a
// person is asked the program's own question.
TEST_F(ShellTest, TheProgramsCloseStateRefusesTheBoxes) {
  HWND main = Top();
  const struct {
    int state;
    bool refused;
  } cases[] = {
      {kProgramRunning, false},
      {kProgramClosingAttended, false},
      {kProgramClosingUnwinding, true},
      {kProgramClosingUnattended, true},
  };
  int opened = 0;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    ++opened;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    SetProgramClosing(c.state);
    opened = 0;
    EXPECT_EQ(ModalLoopsRefused() != FALSE, c.refused);
    EXPECT_EQ(MessageBoxW(main, u"Sure?", u"Question", MB_YESNO), c.refused ? 0 : IDYES);
    EXPECT_EQ(opened, c.refused ? 0 : 1);
    EXPECT_EQ(GetProgramClosing(), c.state);
  }
  SetProgramClosing(kProgramRunning);
  AutoUnhookDialog(hook);
}

}  // namespace
