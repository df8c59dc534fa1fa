// The system-wide lookup over the main window made by the real start-up,
// with the application's screens filled in (FillAppSeams): another program
// is a foreign window in front whose selection comes through the clipboard
// (which holds "old" before and after), and the pop-up definition is read
// and closed as it opens. The ways in (the launcher's message, a second
// start, the tray icon, the built lauvo through the window's socket), what
// happens without a selection and with the main window in front, the "ia"
// start, messages that carry a bare number, the tray icon itself, and
// pictures of the pop-up over the other program and of the icon.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_screens.h"
#include "app/main_actions.h"
#include "app/popup_definition.h"
#include "app/popup_definition_actions.h"
#include "app/popup_definition_state.h"
#include "app/zuzezur_avizod.h"
#include "engine/dict_set.h"
#include "engine/lookup_session.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/heap.h"
#include "platform/ipc.h"
#include "platform/paint.h"
#include "platform/shell.h"
#include "tests/app/field_probe.h"
#include "tests/app/main_window_fixture.h"

extern char** environ;

namespace {

using mainfix::Shows;

// ---- The other program ----

// Asks the other program's window to tap "Done" of the pop-up in lParam (a
// test's hand, not the program's).
constexpr UINT kTapDone = WM_APP + 7;

// Its selected text, handed out on WM_COPY as an editor would.
std::u16string foreignSelection;

LRESULT ForeignProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COPY:
      if (!foreignSelection.empty() && OpenClipboard(hwnd)) {
        EmptyClipboard();
        auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (foreignSelection.size() + 1) * sizeof(WCHAR)));
        std::memcpy(block, foreignSelection.data(), foreignSelection.size() * sizeof(WCHAR));
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
      }
      return 0;
    case kTapDone: {
      HWND done = GetDlgItem(reinterpret_cast<HWND>(lParam), kPopupDoneButton);
      RECT r{};
      GetClientRect(done, &r);
      EXPECT_TRUE(AutoTapWindow(done, r.right / 2, r.bottom / 2));
      return 0;
    }
    case WM_PAINT: {
      // A page of text with a selected line, so that the pictures show what
      // the pop-up covers.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      HBRUSH paper = CreateSolidBrush(RGB(255, 255, 240));
      FillRect(dc, &r, paper);
      DeleteObject(paper);
      const int line = r.bottom / 16;
      HBRUSH ink = CreateSolidBrush(RGB(190, 190, 180));
      for (int y = line; y + line / 2 < r.bottom; y += line) {
        RECT row{r.right / 20, y, r.right - r.right / 20 - (y / line % 3) * r.right / 8, y + line / 2};
        FillRect(dc, &row, ink);
      }
      DeleteObject(ink);
      HBRUSH selected = CreateSolidBrush(RGB(60, 90, 200));
      RECT mark{r.right / 20, line * 3, r.right / 3, line * 3 + line / 2};
      FillRect(dc, &mark, selected);
      DeleteObject(selected);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void SetClipboardText(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (text.size() + 1) * sizeof(WCHAR)));
  std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::u16string ClipboardText() {
  if (!OpenClipboard(nullptr)) return u"(closed)";
  auto* own = static_cast<const WCHAR*>(GetClipboardData(CF_UNICODETEXT));
  std::u16string text = own ? own : u"";
  CloseClipboard();
  return text;
}

// ---- The pop-up, as it opened ----

struct PopupSeen {
  HWND owner = nullptr;
  std::u16string definition;
  int openInMain = -1;
  int plainMode = -1;
  int searchOption = 0;
  bool openInMainButton = false;
  size_t trayEntries = 0;
  bool mainVisible = false;
  HWND belowMain = nullptr;
};

std::vector<int> NotificationCalls() {
  std::vector<int> calls;  // +1 added, -1 removed
  for (const ShellCall& c : GetShellCalls()) {
    if (c.name == "SHNotificationAdd") calls.push_back(1);
    if (c.name == "SHNotificationRemove") calls.push_back(-1);
  }
  return calls;
}

class AvizodTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.lpszClassName = u"ForeignNotes";
    RegisterClassW(&wc);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    foreign_ = CreateWindowExW(0, u"ForeignNotes", u"Notes", WS_VISIBLE | WS_POPUP, work.left, work.top,
                               work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign_, nullptr);
    MarkForeignWindow(foreign_);
    SetForegroundWindow(foreign_);
    SetClipboardText(u"old");
    for (int id : {kPopupDialog, kPopupDialogWithLine})
      hooks_.push_back(AutoHookDialog(id, [this](HWND dialog) { OnPopup(dialog); }));
  }
  void SetUp() override {
    foreignSelection = u"你好";
    mainfix::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefSearchDelay, 0);
    SetPref(kPrefTrayIcon, 1);
    AddZuzezurAvizodNotification();
    SetForegroundWindow(foreign_);
    ClearShellCalls();
    seen_.clear();
  }
  void TearDown() override {
    for (int id : hooks_) AutoUnhookDialog(id);
    mainfix::MainWindowTest::TearDown();
    if (foreign_) DestroyWindow(foreign_);
    UnregisterClassW(u"ForeignNotes", nullptr);
    foreignSelection.clear();
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    ClearShellCalls();
  }

  void OnPopup(HWND dialog) {
    PopupSeen s;
    s.owner = GetWindow(dialog, GW_OWNER);
    s.definition = FieldText(GetDlgItem(dialog, kPopupDefinitionField));
    s.openInMain = PopupDefinition.openInMain;
    s.plainMode = PopupDefinition.plainMode;
    s.searchOption = static_cast<int16_t>(PopupDefinition.searchOption);
    s.openInMainButton = IsWindowVisible(GetDlgItem(dialog, kPopupOpenInMainButton)) != 0;
    s.trayEntries = GetShellNotifications().size();
    s.mainVisible = AppMainWindow && IsWindowVisible(AppMainWindow);
    s.belowMain = AppMainWindow ? GetWindow(AppMainWindow, GW_HWNDNEXT) : nullptr;
    seen_.push_back(s);
    if (inside_) std::exchange(inside_, nullptr)();
    if (!shot_.empty()) {
      EXPECT_TRUE(AutoSaveWindowPng(nullptr, shot_.c_str()));
    }
    // The user's way out: a tap on "Done" once the dialog runs its loop.
    if (tapDone_) PostMessageW(foreign_, kTapDone, 0, reinterpret_cast<LPARAM>(dialog));
    else
      EndDialog(dialog, IDCANCEL);
  }

  // The one pop-up of `text`'s entry over the other program, the way the
  // system-wide lookup shows it.
  void ExpectPopupOverForeign() {
    ASSERT_EQ(seen_.size(), 1u);
    const PopupSeen& s = seen_[0];
    EXPECT_EQ(s.owner, foreign_);
    EXPECT_TRUE(Shows(s.definition, u"hello"));
    EXPECT_EQ(s.openInMain, 1);
    EXPECT_EQ(s.plainMode, 0);
    EXPECT_EQ(s.searchOption, -1);
    EXPECT_TRUE(s.openInMainButton);
    EXPECT_EQ(s.trayEntries, 0u) << "the icon is away while the pop-up shows";
    const std::vector<int> calls = NotificationCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), -1);
    EXPECT_EQ(calls.back(), 1);
    EXPECT_EQ(GetShellNotifications().size(), 1u);
    EXPECT_EQ(ClipboardText(), u"old");
    EXPECT_EQ(GetForegroundWindow(), foreign_);
  }

  HWND foreign_ = nullptr;
  std::vector<int> hooks_;
  std::vector<PopupSeen> seen_;
  std::string shot_;
  bool tapDone_ = false;
  // Runs once, while the next pop-up is open, before it closes.
  std::function<void()> inside_;
};

TEST_F(AvizodTest, TheSelectionOfTheProgramInFrontShowsInThePopupOverIt) {
  struct Way {
    const char* name;
    std::function<void()> run;
  };
  const Way ways[] = {
      {"the call itself", [] { EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1); }},
      {"the launcher's message", [this] { SendMessageW(main_, kAppLookupSelection, 0, 0); }},
      {"the launcher's message through the queue",
       [this] {
         PostMessageW(main_, kAppLookupSelection, 0, 0);
         Pump();
       }},
      {"a second start with preference 220",
       [this] {
         SetPref(kPrefLookupOnActivate, 1);
         SendMessageW(main_, kAppActivate, 0, 0);
       }},
      {"a tap on the tray icon",
       [] {
         EXPECT_TRUE(AutoActivateNotification(kZuzezurAvizodClsid, kZuzezurAvizodNotificationId, POINT{10, -1}));
       }},
  };
  // The first pop-up of a run leaves what it sets up for good.
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    seen_.clear();
    ClearShellCalls();
    const SIZE_T blocks = GetLocalHeapBlockCount();
    way.run();
    Pump();
    ExpectPopupOverForeign();
    EXPECT_EQ(GetLocalHeapBlockCount(), blocks) << "the text and the pop-up's copies are freed";
  }
  // A selection in the other program's own control, named as the target.
  seen_.clear();
  EXPECT_EQ(ZuzezurAvizodLookup(0, foreign_, foreign_), 1);
  ASSERT_EQ(seen_.size(), 1u);
}

TEST_F(AvizodTest, DoneGivesTheForegroundBackSoTheKeyWorksAgain) {
  // A drawn window of another program, and one that is not drawn here: the
  // desktop's stand-in for its programs under SDL.
  HWND unseen = CreateWindowExW(0, u"ForeignNotes", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(unseen, nullptr);
  MarkForeignWindow(unseen);
  tapDone_ = true;
  for (HWND other : {foreign_, unseen}) {
    SCOPED_TRACE(other == foreign_ ? "drawn" : "not drawn");
    SetForegroundWindow(other);
    seen_.clear();
    for (int press = 0; press < 2; ++press) {
      SendMessageW(main_, kAppLookupSelection, 0, 0);
      Pump();
      ASSERT_EQ(seen_.size(), static_cast<size_t>(press + 1)) << "press " << press;
      EXPECT_EQ(seen_.back().owner, other);
      EXPECT_EQ(GetForegroundWindow(), other);
      EXPECT_NE(GetActiveWindow(), main_);
      EXPECT_EQ(ClipboardText(), u"old");
    }
  }
  DestroyWindow(unseen);
}

TEST_F(AvizodTest, TheKeyPressedAgainWhileThePopupShowsOpensNoOther) {
  // Closed by a tap once its loop runs, which handles the posted press first.
  tapDone_ = true;
  inside_ = [this] {
    EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 0);
    SendMessageW(main_, kAppLookupSelection, 0, 0);
    PostMessageW(main_, kAppLookupSelection, 0, 0);
  };
  SendMessageW(main_, kAppLookupSelection, 0, 0);
  Pump();
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(GetShellNotifications().size(), 1u);
  EXPECT_EQ(ClipboardText(), u"old");
}

TEST_F(AvizodTest, WithoutASelectionTheLauncherBringsTheMainWindowForward) {
  foreignSelection.clear();
  static std::vector<UINT> messages;
  static WNDPROC original;
  messages.clear();
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(main_, GWL_WNDPROC));
  SetWindowLongPtrW(main_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      if (m == kMainAvizodActivated || (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE))
                        messages.push_back(m);
                      return CallWindowProcW(original, h, m, w, l);
                    }));
  // From an activation (preference 220): nothing at all.
  iaActivated = 0;
  EXPECT_EQ(ZuzezurAvizodLookup(1, nullptr, nullptr), 0);
  Pump();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(GetForegroundWindow(), foreign_);
  EXPECT_EQ(iaActivated, 0);
  EXPECT_EQ(ClipboardText(), u"old");
  EXPECT_EQ(GetShellNotifications().size(), 1u);
  // From the launcher: the activation mark, then the window in front, whose
  // activation takes the mark.
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  Pump();
  EXPECT_EQ(messages, (std::vector<UINT>{kMainAvizodActivated, WM_ACTIVATE}));
  EXPECT_EQ(GetForegroundWindow(), main_);
  EXPECT_EQ(ClipboardText(), u"old");
  EXPECT_EQ(GetShellNotifications().size(), 1u);
  // The same through the launcher's message.
  messages.clear();
  SetForegroundWindow(foreign_);
  messages.clear();
  SendMessageW(main_, kAppLookupSelection, 0, 0);
  Pump();
  EXPECT_EQ(messages, (std::vector<UINT>{kMainAvizodActivated, WM_ACTIVATE}));
  EXPECT_EQ(GetForegroundWindow(), main_);
  EXPECT_TRUE(seen_.empty());
  SetWindowLongPtrW(main_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(AvizodTest, WithTheMainWindowInFrontTheDefinitionsSelectionPopsUp) {
  Type(u"nihao");
  ASSERT_TRUE(Shows(DefinitionText(), u"hello"));
  SetForegroundWindow(main_);
  ClearShellCalls();
  const size_t at = DefinitionText().find(u"hello");
  ProbeSetSelection(definition(), static_cast<uint32_t>(at), static_cast<uint32_t>(at + 5));
  SendMessageW(main_, kAppLookupSelection, 0, 0);
  Pump();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].owner, main_);
  EXPECT_TRUE(Shows(seen_[0].definition, u"hello"));
  EXPECT_EQ(seen_[0].openInMain, 0) << "action 23's pop-up";
  EXPECT_TRUE(NotificationCalls().empty()) << "the icon stays";
  EXPECT_EQ(ClipboardText(), u"old");
  // From an activation nothing; without a selection nothing either.
  EXPECT_EQ(ZuzezurAvizodLookup(1, nullptr, nullptr), 0);
  ProbeSetSelection(definition(), 0, 0);
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  Pump();
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(ClipboardText(), u"old");
}

// The launcher's key while a box holds the main window: Delete Custom Entry
// asks about 葡萄 and the other program has 西瓜 selected. The pop-up of
// 西瓜 opens over the other program without "open in main window", the
// window behind the box keeps what the question is about, and Yes deletes
// 葡萄. Without the box the button is there again.
TEST_F(AvizodTest, OverABoxThePopupLeavesTheWindowBehindTheBoxAlone) {
  const uint16_t slot = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  const int32_t xigua = AddUserDictEntry(engine(), slot, u"西瓜", u"西瓜", u"xi1 gua1", u"watermelon");
  const int32_t putao = AddUserDictEntry(engine(), slot, u"葡萄", u"葡萄", u"pu2 tao2", u"grape");
  const int32_t xiangjiao = AddUserDictEntry(engine(), slot, u"香蕉", u"香蕉", u"xiang1 jiao1", u"banana");
  ASSERT_GE(xigua, 0);
  ASSERT_GE(putao, 0);
  ASSERT_GE(xiangjiao, 0);
  ASSERT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(putao)), 0);
  Pump();
  ASSERT_TRUE(Shows(DefinitionText(), u"grape"));
  const std::u16string inputBefore = InputText();
  foreignSelection = u"西瓜";
  // The user takes the pop-up's way to the main window whenever it offers one.
  inside_ = [] {
    HWND button = GetDlgItem(PopupDefinition.dialog, kPopupOpenInMainButton);
    if (IsWindowVisible(button)) RunPopupButton(kPopupOpenInMainButton);
  };
  bool mainHeld = false;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    mainHeld = !IsWindowEnabled(main_);
    // The user selects the word in the other program and presses the key
    // (`sorvi ia` posts the lookup), then answers the box.
    SetForegroundWindow(foreign_);
    PostMessageW(main_, kAppLookupSelection, 0, 0);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  });
  ExecuteAction(20, -1);
  Pump();
  AutoUnhookDialog(hook);
  EXPECT_TRUE(mainHeld) << "the box holds the main window";
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].owner, foreign_);
  EXPECT_TRUE(Shows(seen_[0].definition, u"watermelon"));
  EXPECT_EQ(seen_[0].openInMain, 0);
  EXPECT_FALSE(seen_[0].openInMainButton);
  EXPECT_EQ(InputText(), inputBefore) << "nothing reached the window behind the box";
  EXPECT_EQ(HasUserDictEntry(engine(), slot, putao), 0) << "Yes deleted the entry asked about";
  EXPECT_EQ(HasUserDictEntry(engine(), slot, xigua), 1);
  EXPECT_EQ(HasUserDictEntry(engine(), slot, xiangjiao), 1);

  // No box: the pop-up offers the main window again.
  seen_.clear();
  SetForegroundWindow(foreign_);
  SendMessageW(main_, kAppLookupSelection, 0, 0);
  Pump();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].openInMain, 1);
  EXPECT_TRUE(seen_[0].openInMainButton);
}

TEST_F(AvizodTest, ANumberInTheLookupMessageIsNeverTakenForAText) {
  const SIZE_T blocks = GetLocalHeapBlockCount();
  iaActivated = 0;
  PostMessageW(main_, kAppLookupSelection, 0, 12345);
  Pump();
  EXPECT_TRUE(seen_.empty()) << "no lookup";
  EXPECT_EQ(iaActivated, 0);
  EXPECT_TRUE(NotificationCalls().empty());
  EXPECT_EQ(GetLocalHeapBlockCount(), blocks);
  EXPECT_EQ(ClipboardText(), u"old");
}

// ---- A start with "ia" while the other program has a selection ----

class AvizodStartTest : public AvizodTest {
 protected:
  AvizodStartTest() {
    commandLine_ = u"ia";
    tapDone_ = true;
  }
  void SetUp() override {
    foreignSelection = u"你好";
    mainfix::MainWindowTest::SetUp();
  }
};

TEST_F(AvizodStartTest, ThePopupShowsOverTheOtherProgramAndTheWindowComesUpBehindIt) {
  ASSERT_EQ(seen_.size(), 1u);
  const PopupSeen& s = seen_[0];
  EXPECT_EQ(s.owner, main_);
  EXPECT_FALSE(s.mainVisible) << "hidden while the pop-up shows";
  EXPECT_EQ(s.belowMain, nullptr) << "at the bottom of the z-order";
  EXPECT_TRUE(Shows(s.definition, u"hello"));
  EXPECT_EQ(s.openInMain, 1);
  EXPECT_EQ(s.plainMode, 0);
  EXPECT_EQ(s.searchOption, -1);
  EXPECT_EQ(GetForegroundWindow(), foreign_);
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_NE(GetActiveWindow(), main_);
  EXPECT_EQ(ClipboardText(), u"old");
  EXPECT_EQ(iaActivated, 0);
}

// ---- Through the window's socket ----

class AvizodIpcTest : public AvizodTest {
 protected:
  void BeforeStart() override {
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() + 60 >= sizeof(sockaddr_un{}.sun_path)) base = "/tmp";
    std::string pattern = base + "/avizod-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ipc_ = pattern;
    SetIpcFolder(ipc_.c_str());
    AvizodTest::BeforeStart();
  }
  void TearDown() override {
    AvizodTest::TearDown();
    ClearRemoteMessagesForTests();
    SetIpcFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(ipc_, ignored);
  }
  // Handles what arrives until `done` or 30 s.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // A packet written straight to the main window's socket, as any program
  // of the user could.
  void SendPacket(UINT msg, int64_t lParam) {
    const std::string path = IpcSocketPath(u"SORVIENGINE", u"Sorvi");
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unsigned char packet[24] = {};
    auto put = [&](size_t at, uint64_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) packet[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(0, 0x49565253, 4);  // the packets' mark
    put(4, msg, 4);
    put(16, static_cast<uint64_t>(lParam), 8);
    EXPECT_EQ(sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(sizeof packet));
    close(fd);
  }

  std::string ipc_;
};

TEST_F(AvizodIpcTest, TheBuiltLauncherWakesTheRunningProgram) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string(*e).starts_with("SORVI_IPC_DIR=")) env.emplace_back(*e);
  env.push_back("SORVI_IPC_DIR=" + ipc_);
  std::vector<char*> e;
  for (std::string& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  std::string program = SORVI_LAUVO;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, e.data()), 0);
  int status = -1;
  EXPECT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(PumpUntil([&] { return !seen_.empty(); }));
  ExpectPopupOverForeign();
}

TEST_F(AvizodIpcTest, AForeignLookupMessageWithANumberIsDropped) {
  SendPacket(kAppLookupSelection, 12345);
  // Then a good one: once it has come, the first has been looked at.
  SendPacket(kAppLookupSelection, 0);
  EXPECT_TRUE(PumpUntil([&] { return !seen_.empty(); }));
  Pump();
  ExpectPopupOverForeign();
}

// ---- The tray icon ----

TEST_F(AvizodTest, TheTrayIconStandsForTheLookupWhileThePreferenceIsSet) {
  const std::vector<ShellNotification> tray = GetShellNotifications();
  ASSERT_EQ(tray.size(), 1u);
  const ShellNotification& n = tray[0];
  EXPECT_EQ(n.id, 0x8400u);
  EXPECT_TRUE(SameClsid(n.clsid, CLSID{0xc1245d20, 0x68ca, 0x4523, {0x82, 0x13, 0x05, 0x37, 0x6a, 0x38, 0xf9, 0x0a}}));
  EXPECT_EQ(n.flags, 0x21u);
  EXPECT_EQ(n.priority, 0x1B1u);
  EXPECT_EQ(n.duration, 0xFFFFFFFFu);
  EXPECT_EQ(n.icon, nullptr);
  EXPECT_EQ(n.title, u"Sorvi Zuzezur Avizod");
  EXPECT_EQ(n.html,
            u"<html><body>Sorvi is not currently running - please relaunch it to continue using Zuzezur "
            u"Avizod.</body></html>");
  EXPECT_EQ(n.softKeyTitle[0], u"OK");
  EXPECT_EQ(n.softKeyCommand[0], 1u);
  EXPECT_EQ(n.sink, main_);
  EXPECT_NE(SHFindNotificationIcon(&kZuzezurAvizodClsid, kZuzezurAvizodNotificationId), nullptr);

  // A tap reaches the lookup when the tap's y is negative, or always on a
  // newer shell.
  struct Tap {
    LONG y;
    uint8_t newShell;
    size_t popups;
  };
  for (const Tap& tap : {Tap{-1, 0, 1}, Tap{5, 0, 0}, Tap{5, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << tap.y << " " << int{tap.newShell});
    seen_.clear();
    AppContextPointer->osAtLeast5_2_20480 = tap.newShell;
    SetForegroundWindow(foreign_);
    ASSERT_TRUE(AutoActivateNotification(kZuzezurAvizodClsid, kZuzezurAvizodNotificationId, POINT{10, tap.y}));
    Pump();
    EXPECT_EQ(seen_.size(), tap.popups);
  }

  // Preference 219 clear: a relayout's reinstall and a lookup leave none.
  SetPref(kPrefTrayIcon, 0);
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  EXPECT_TRUE(GetShellNotifications().empty());
  SetForegroundWindow(foreign_);
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  EXPECT_TRUE(GetShellNotifications().empty());

  // Set again: a relayout puts it back; the window's end takes it away.
  SetPref(kPrefTrayIcon, 1);
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  EXPECT_EQ(GetShellNotifications().size(), 1u);
  DestroyWindow(main_);
  main_ = nullptr;
  EXPECT_TRUE(GetShellNotifications().empty());
  EXPECT_EQ(SHFindNotificationIcon(&kZuzezurAvizodClsid, kZuzezurAvizodNotificationId), nullptr);

  // The next start, with the preference saved, adds it with its children.
  Drain();
  ShutdownApplication();
  UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
  ASSERT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u""), 1);
  main_ = AppMainWindow;
  ASSERT_EQ(GetShellNotifications().size(), 1u);
  EXPECT_EQ(GetShellNotifications()[0].sink, main_);
}

class AvizodOldSystemTest : public AvizodTest {
 protected:
  void BeforeStart() override {
    SetOsVersion(4, 21, 1000);
    AvizodTest::BeforeStart();
  }
  void TearDown() override {
    AvizodTest::TearDown();
    SetOsVersion(5, 2, 21000);
  }
};

TEST_F(AvizodOldSystemTest, AnOlderSystemNeverShowsTheIcon) {
  EXPECT_TRUE(GetShellNotifications().empty());
  SendMessageW(main_, kMainPrefsChanged, 0, 0);
  EXPECT_TRUE(GetShellNotifications().empty());
  // The lookup itself runs all the same, and touches no icon.
  SetForegroundWindow(foreign_);
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_TRUE(GetShellNotifications().empty());
  EXPECT_TRUE(NotificationCalls().empty());
}

// ---- Pictures ----

struct Screen {
  const char* name;
  int width, height, dpi;
};

class AvizodShotTest : public mainfix::OnEachScreen<AvizodTest, Screen> {};

TEST_P(AvizodShotTest, ThePopupOverTheOtherProgramAndTheTrayIcon) {
  std::filesystem::create_directories(SORVI_AVIZOD_SHOT_DIR);
  const std::string popup = std::string(SORVI_AVIZOD_SHOT_DIR) + "/avizod-popup-" + GetParam().name + ".png";
  const std::string tray = std::string(SORVI_AVIZOD_SHOT_DIR) + "/avizod-tray-" + GetParam().name + ".png";
  std::filesystem::remove(popup);
  std::filesystem::remove(tray);
  shot_ = popup;
  EXPECT_EQ(ZuzezurAvizodLookup(0, nullptr, nullptr), 1);
  shot_.clear();
  ASSERT_EQ(seen_.size(), 1u);
  Pump();
  // The icon is back at the right of the task bar, over the other program.
  HWND icon = SHFindNotificationIcon(&kZuzezurAvizodClsid, kZuzezurAvizodNotificationId);
  ASSERT_NE(icon, nullptr);
  RECT r{};
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, GetTaskBarHeight());
  EXPECT_LE(r.right, GetParam().width);
  EXPECT_GT(r.left, GetParam().width / 2);
  EXPECT_TRUE(AutoSaveWindowPng(nullptr, tray.c_str()));
  EXPECT_GT(std::filesystem::file_size(popup), 1000u);
  EXPECT_GT(std::filesystem::file_size(tray), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Screens, AvizodShotTest,
                         ::testing::Values(Screen{"480x640-192dpi", 480, 640, 192},
                                           Screen{"240x320-96dpi", 240, 320, 96}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
