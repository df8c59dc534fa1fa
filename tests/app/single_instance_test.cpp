// The single-instance rule with real processes: the program itself is
// started as the second (or first) copy over one device root and one IPC
// folder of the test's own. Every wait is bounded; a child still running
// at the end is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/app_instance.h"
#include "app/app_registry.h"
#include "app/app_startup.h"
#include "app/main_state.h"
#include "platform/clipboard.h"
#include "platform/close_request.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/errors.h"
#include "platform/heap.h"
#include "platform/ipc.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "tests/support/child_program.h"
#include "toolkit/app_context.h"

namespace {

// Generous: a sanitizer build on a loaded machine starts slowly.
constexpr auto kPatience = std::chrono::seconds(60);

// Waits, checking often, until `done` holds or the patience runs out.
bool WaitFor(const std::function<bool()>& done) { return WaitUntil(kPatience, done); }

// A folder for the sockets: below the test's temporary folder unless a
// socket path there would be too long for the socket address.
class IpcFolder {
 public:
  IpcFolder() {
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() + 60 >= sizeof(sockaddr_un{}.sun_path)) base = "/tmp";
    std::string pattern = base + "/sorvi-ipc-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
    SetIpcFolder(path_.c_str());
  }
  ~IpcFolder() {
    SetIpcFolder(nullptr);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One run of the program over the test's root and IPC folder.
class Program : public ChildProgram {
 public:
  Program(const std::string& root, const std::string& ipc, const std::vector<std::string>& args,
          const std::string& errFile = "")
      : ChildProgram(SORVI_PROGRAM, args, {{"SORVI_ROOT", root}, {"SORVI_IPC_DIR", ipc}}, errFile) {}
  bool started() const { return pid() > 0; }
  bool WaitEnd() {
    return WaitFor([&] { return Ended(); });
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSorviResources();
    ASSERT_FALSE(ipc_.path().empty());
    socket_ = IpcSocketPath(u"SORVIENGINE", u"Sorvi");
  }
  void TearDown() override { ClearRemoteMessagesForTests(); }
  void InstallDictionary() { tree_.Write("Program Files/Sorvi/words.pdb", appfix::SmallDictionary()); }
  std::unique_ptr<Program> Run(const std::vector<std::string>& args, const std::string& errFile = "") {
    auto p = std::make_unique<Program>(tree_.root().host(), ipc_.path(), args, errFile);
    EXPECT_TRUE(p->started());
    return p;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Published() const { return std::filesystem::exists(socket_); }
  static bool RecordSaved(const WCHAR* name) {
    ReloadRegistryForTests();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }

  appfix::DeviceTree tree_;
  IpcFolder ipc_;
  std::string socket_;
};

// Nothing to close: "kl" ends at once and says so, with status 1, never
// the success of a close.
TEST_F(SingleInstanceTest, CloseWithoutARunningCopyEndsAtOnceAndSaysSo) {
  InstallDictionary();
  const std::string errors = tree_.root().Host("stderr.txt");
  auto closer = Run({"kl"}, errors);
  ASSERT_TRUE(closer->WaitEnd());
  EXPECT_EQ(closer->code(), 1);
  const std::string said = ReadFile(errors);
  EXPECT_NE(said.find("nothing was closed"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_FALSE(Published());
  EXPECT_FALSE(RecordSaved(u"Engine"));  // start-up never ran
}

// A copy still starting: an empty device folder, so its start-up asks "No
// Dictionaries Found" from inside the main window's WM_CREATE and waits.
// Another start finds it at once (no wait for the start lock) and ends;
// `sorvi kl` closes it: the box ends unanswered, the copy ends with 0 and
// leaves no socket, and "kl" says success only for that.
TEST_F(SingleInstanceTest, CloseReachesACopyWhoseStartUpBoxIsUp) {
  using Clock = std::chrono::steady_clock;
  const std::string box = IpcSocketPath(u"Dialog", u"No Dictionaries Found");
  auto starting = Run({});
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(box) || starting->Ended(); }));
  ASSERT_FALSE(starting->Ended()) << "exit code " << starting->code();
  EXPECT_TRUE(Published()) << "the copy is known while its box is up";

  auto again = Run({});
  const auto startedAgain = Clock::now();
  ASSERT_TRUE(again->WaitEnd());
  EXPECT_EQ(again->code(), 0);
  EXPECT_LT(Clock::now() - startedAgain, std::chrono::seconds(10)) << "a later start waited on the starting copy";
  EXPECT_FALSE(starting->Ended());

  const auto closing = Clock::now();
  auto closer = Run({"kl"});
  ASSERT_TRUE(closer->WaitEnd());
  EXPECT_EQ(closer->code(), 0);
  ASSERT_TRUE(starting->WaitEnd());
  EXPECT_EQ(starting->code(), 0);
  EXPECT_LT(Clock::now() - closing, std::chrono::seconds(10)) << "kl waited on the starting copy";
  EXPECT_FALSE(Published());
  EXPECT_FALSE(std::filesystem::exists(box));

  // Gone: nothing is left for another "kl" to close.
  auto nothing = Run({"kl"}, tree_.root().Host("stderr.txt"));
  ASSERT_TRUE(nothing->WaitEnd());
  EXPECT_EQ(nothing->code(), 1);
}

TEST_F(SingleInstanceTest, CloseEndsTheRunningCopyWhichSavesItsRecords) {
  InstallDictionary();
  auto first = Run({});
  ASSERT_TRUE(WaitFor([&] { return Published() || first->Ended(); }));
  ASSERT_FALSE(first->Ended()) << "exit code " << first->code();
  auto closer = Run({"kl"});
  ASSERT_TRUE(closer->WaitEnd());
  EXPECT_EQ(closer->code(), 0);
  ASSERT_TRUE(first->WaitEnd());
  EXPECT_EQ(first->code(), 0);
  EXPECT_TRUE(RecordSaved(u"Engine"));
  EXPECT_TRUE(RecordSaved(u"Dicts"));
}

TEST_F(SingleInstanceTest, ASecondStartPostsToTheRunningCopyAndEnds) {
  // This process plays the running copy: a published window of the
  // program's class and title that takes the three messages.
  static std::vector<MSG> received;
  received.clear();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CLOSE || m == kAppActivate || m == kAppLookupSelection) {
      received.push_back(MSG{h, m, w, l, 0, {}});
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"SORVIENGINE";
  RegisterClassW(&wc);
  AcceptRemoteMessage(WM_CLOSE);
  AcceptRemoteMessage(kAppActivate);
  AcceptRemoteMessage(kAppLookupSelection);
  HWND running =
      CreateWindowExW(0, u"SORVIENGINE", u"Sorvi", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Published(); }));

  struct Case {
    std::vector<std::string> args;
    UINT expected;
    WPARAM wParam = 0;
  };
  // "kl" closes with nobody there to answer a question.
  const Case cases[] = {
      {{"ia"}, kAppLookupSelection}, {{"kl"}, WM_CLOSE, kCloseUnattended}, {{"x"}, kAppActivate},
      {{"IA"}, kAppActivate},        {{"ia "}, kAppActivate},              {{}, kAppActivate},
      {{"ia", "x"}, kAppActivate},  // joined: "ia x"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(empty)") : "\"" + c.args[0] + "\"");
    received.clear();
    auto second = Run(c.args);
    ASSERT_TRUE(second->WaitEnd());
    EXPECT_EQ(second->code(), 0);
    ASSERT_TRUE(WaitFor([&] {
      PumpPendingMessages();
      return !received.empty();
    }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, c.expected);
    EXPECT_EQ(received[0].wParam, c.wParam);
    EXPECT_EQ(received[0].lParam, 0);
  }
  DestroyWindow(running);
  UnregisterClassW(u"SORVIENGINE", nullptr);
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceGiveOneMainWindow) {
  InstallDictionary();
  auto a = Run({});
  auto b = Run({});
  // One of them finds the other's window and ends; the other runs on.
  ASSERT_TRUE(WaitFor([&] { return a->Ended() || b->Ended(); }));
  Program* ended = a->Ended() ? a.get() : b.get();
  Program* running = ended == a.get() ? b.get() : a.get();
  EXPECT_EQ(ended->code(), 0);
  ASSERT_TRUE(WaitFor([&] { return Published() || running->Ended(); }));
  EXPECT_FALSE(running->Ended());
  auto closer = Run({"kl"});
  ASSERT_TRUE(closer->WaitEnd());
  ASSERT_TRUE(running->WaitEnd());
  EXPECT_EQ(running->code(), 0);
}

TEST_F(SingleInstanceTest, AForeignLookupMessageWithANumberFreesNothing) {
  InstallDictionary();
  auto first = Run({});
  ASSERT_TRUE(WaitFor([&] { return Published() || first->Ended(); }));
  ASSERT_FALSE(first->Ended());
  // Straight to the window's socket, as any program of the user could.
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_.c_str(), socket_.size() + 1);
  unsigned char packet[24] = {};
  auto put = [&](size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) packet[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(0, 0x49565253, 4);  // the packets' mark
  put(4, kAppLookupSelection, 4);
  put(8, 0, 8);
  put(16, 12345, 8);
  EXPECT_EQ(sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
            static_cast<ssize_t>(sizeof packet));
  close(fd);
  auto closer = Run({"kl"});
  ASSERT_TRUE(closer->WaitEnd());
  ASSERT_TRUE(first->WaitEnd());
  EXPECT_EQ(first->code(), 0);  // a sanitizer build ends otherwise
}

// Handles what is queued, the quit message of a destroyed main window too.
void DrainQueue() {
  PumpPendingMessages();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessageW(&m);
}

// In this process: a lookup start while a foreign program in front has
// text selected.
class LookupStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSorviResources();
    tree_.Write("Program Files/Sorvi/words.pdb", appfix::SmallDictionary());
    SetIpcPublishing(FALSE);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPY && !selection_.empty()) {
        OpenClipboard(nullptr);
        EmptyClipboard();
        auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (selection_.size() + 1) * sizeof(WCHAR)));
        std::memcpy(block, selection_.c_str(), selection_.size() * sizeof(WCHAR));
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
      }
      return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"ForeignEditor";
    RegisterClassW(&wc);
    foreign_ =
        CreateWindowExW(0, u"ForeignEditor", u"Editor", WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    MarkForeignWindow(foreign_);
    SetForegroundWindow(foreign_);
    OpenClipboard(nullptr);
    EmptyClipboard();
    auto* earlier = static_cast<WCHAR*>(LocalAlloc(LPTR, 8 * sizeof(WCHAR)));
    std::memcpy(earlier, u"earlier", 7 * sizeof(WCHAR));
    SetClipboardData(CF_UNICODETEXT, earlier);
    CloseClipboard();
  }
  void TearDown() override {
    if (AppMainWindow) DestroyWindow(AppMainWindow);
    DrainQueue();
    ShutdownApplication();
    DestroyWindow(foreign_);
    UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
    ResetIpcPublishingForTests();
    selection_.clear();
  }
  static std::u16string ClipboardText() {
    OpenClipboard(nullptr);
    auto* own = static_cast<const WCHAR*>(GetClipboardData(CF_UNICODETEXT));
    std::u16string text = own ? own : u"";
    CloseClipboard();
    return text;
  }

  static inline std::u16string selection_;
  appfix::DeviceTree tree_;
  HWND foreign_ = nullptr;
};

TEST_F(LookupStartTest, WithASelectionTheWindowStaysBehindTheForeignProgram) {
  selection_ = u"中国";
  ASSERT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u"ia"), 1);
  HWND main = AppMainWindow;
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetForegroundWindow(), foreign_);
  EXPECT_NE(GetActiveWindow(), main);
  EXPECT_EQ(ClipboardText(), u"earlier");
}

TEST_F(LookupStartTest, WithoutASelectionItIsAnOrdinaryStart) {
  for (const WCHAR* command : {u"ia", u"IA"}) {
    ASSERT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, command), 1);
    HWND main = AppMainWindow;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(ClipboardText(), u"earlier");
    DestroyWindow(main);
    DrainQueue();
    ShutdownApplication();
    UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
    SetForegroundWindow(foreign_);
  }
}

// In this process: what lies at the main window's socket path decides
// whether the start can make its window known. What answers nobody is
// removed; what cannot be removed ends the start with a message, before a
// second copy could run unseen beside another.
class BlockedAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSorviResources();
    AutoResetDialogScripts();
    tree_.Write("Program Files/Sorvi/words.pdb", appfix::SmallDictionary());
    socket_ = IpcSocketPath(u"SORVIENGINE", u"Sorvi");
  }
  void TearDown() override {
    if (AppMainWindow) DestroyWindow(AppMainWindow);
    DrainQueue();
    ShutdownApplication();
    UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
    ClearRemoteMessagesForTests();
    AutoResetDialogScripts();
  }

  appfix::DeviceTree tree_;
  IpcFolder ipc_;
  std::string socket_;
};

TEST_F(BlockedAddressTest, WhatAnswersNobodyIsRemovedAndTheWindowIsPublished) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"an empty folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a stale socket",
       [](const std::string& p) {
         const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr = {};
         addr.sun_family = AF_UNIX;
         std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(socket_);
    ASSERT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u""), 1);
    ASSERT_NE(AppMainWindow, nullptr);
    EXPECT_TRUE(std::filesystem::is_socket(socket_));
    EXPECT_FALSE(HoldsStartLock());
    EXPECT_TRUE(AutoMessageBoxLog().empty());
    DestroyWindow(AppMainWindow);
    DrainQueue();
    ShutdownApplication();
    UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
    EXPECT_FALSE(std::filesystem::exists(socket_));
  }
}

TEST_F(BlockedAddressTest, AFolderWithSomethingInItEndsTheStartWithAMessage) {
  std::filesystem::create_directories(socket_ + "/kept");
  const std::u16string text =
      u"Sorvi cannot start: its window cannot be made known to other programs, so a second copy could run beside it. "
      u"Please remove what is in the way at\n" +
      Utf8ToUtf16(socket_);
  AutoExpectMessageBox(text, u"Sorvi", IDOK);
  EXPECT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u""), 0);
  EXPECT_EQ(AppMainWindow, nullptr);
  EXPECT_EQ(AppContextPointer, nullptr);  // start-up never ran
  EXPECT_FALSE(HoldsStartLock());
  EXPECT_TRUE(AutoScriptFailures().empty());
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(std::filesystem::exists(socket_ + "/kept"));  // nothing of the user's removed
}

}  // namespace
