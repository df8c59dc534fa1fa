// The launcher's three situations: a running copy is posted the lookup
// message and nothing is started; without one, the program installed at
// "\Program Files\Sorvi\Sorvi.exe" (here a script that records its
// arguments and environment) is started with "ia"; with nothing installed
// nothing happens. Each runs in this process through LauncherWinMain and
// again as the built lauvo, a process of its own that meets this one's
// window through the IPC folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_program.h"
#include "launcher/launcher_resources.h"
#include "platform/dialog_automation.h"
#include "platform/ipc.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "tests/support/temp_device_root.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Waits, checking often, until `done` holds; false after `limit`.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Records what it was started with beside itself, then ends.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"root=$SORVI_ROOT\"; echo \"ipc=$SORVI_IPC_DIR\"; }"
    " > \"$0.part\"\n"
    "mv \"$0.part\" \"$0.args\"\n";

std::vector<MSG> received;

LRESULT RunningCopyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kLauncherLookupMessage) {
    received.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLauncherResources();
    AutoResetDialogScripts();
    received.clear();
    // Short enough for a socket address.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() + 60 >= sizeof(sockaddr_un{}.sun_path)) base = "/tmp";
    std::string pattern = base + "/lauvo-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ipc_ = pattern;
    SetIpcFolder(ipc_.c_str());
    WNDCLASSW wc{};
    wc.lpfnWndProc = RunningCopyProc;
    wc.lpszClassName = u"SORVIENGINE";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    if (running_) DestroyWindow(running_);
    UnregisterClassW(u"SORVIENGINE", nullptr);
    ClearRemoteMessagesForTests();
    SetIpcFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(ipc_, ignored);
    AutoResetDialogScripts();
  }

  // The dictionary program, running: its main window, published.
  void StartRunningCopy() {
    AcceptRemoteMessage(kLauncherLookupMessage);
    running_ =
        CreateWindowExW(0, u"SORVIENGINE", u"Sorvi", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(running_, nullptr);
    const std::string socket = IpcSocketPath(u"SORVIENGINE", u"Sorvi");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }));
  }
  void InstallRecorder() {
    const std::string path = root_.Host("Program Files/Sorvi/Sorvi.exe");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << kRecorder;
    chmod(path.c_str(), 0755);
  }
  std::string RecordPath() const { return root_.Host("Program Files/Sorvi/Sorvi.exe.args"); }
  // What the recorder wrote, waiting for it up to `limit`; "" when nothing ran.
  std::string Recorded(std::chrono::milliseconds limit) const {
    if (!WaitFor([&] { return std::filesystem::exists(RecordPath()); }, limit)) return "";
    std::ifstream in(RecordPath());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The built launcher over this test's device root and IPC folder; its
  // exit code (-1 when it did not end by itself).
  int RunLauvo() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (!v.starts_with("SORVI_ROOT=") && !v.starts_with("SORVI_IPC_DIR=")) env.push_back(v);
    }
    env.push_back("SORVI_ROOT=" + root_.host());
    env.push_back("SORVI_IPC_DIR=" + ipc_);
    std::vector<char*> e;
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    std::string program = SORVI_LAUVO;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, e.data()) != 0) return -1;
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static int Launch() {
    WCHAR commandLine[1] = {};
    return LauncherWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  }
  static size_t TopLevelWindows() {
    size_t count = 0;
    EnumWindows(
        [](HWND, LPARAM counter) -> BOOL {
          ++*reinterpret_cast<size_t*>(counter);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
  }

  TempDeviceRoot root_;
  std::string ipc_;
  HWND running_ = nullptr;
};

TEST_F(LauncherTest, ARunningCopyIsPostedTheLookupAndNothingStarts) {
  InstallRecorder();
  StartRunningCopy();
  EXPECT_EQ(Launch(), 0);
  PumpPendingMessages();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].hwnd, running_);
  EXPECT_EQ(received[0].wParam, 0u);
  EXPECT_EQ(received[0].lParam, 0);
  // From another process, through the window's socket.
  received.clear();
  EXPECT_EQ(RunLauvo(), 0);
  ASSERT_TRUE(WaitFor([&] {
    PumpPendingMessages();
    return !received.empty();
  }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wParam, 0u);
  EXPECT_EQ(received[0].lParam, 0);
  EXPECT_EQ(Recorded(std::chrono::milliseconds(500)), "") << "no second program is started";
}

TEST_F(LauncherTest, WithoutARunningCopyTheInstalledProgramStartsWithIa) {
  InstallRecorder();
  EXPECT_EQ(Launch(), 0);
  EXPECT_FALSE(HoldsStartLock()) << "the program started would wait for the launcher in its own search";
  const std::string inherited = "root=" + std::string(std::getenv("SORVI_ROOT") ? std::getenv("SORVI_ROOT") : "") +
                                "\nipc=" + (std::getenv("SORVI_IPC_DIR") ? std::getenv("SORVI_IPC_DIR") : "") + "\n";
  EXPECT_EQ(Recorded(std::chrono::seconds(30)), "1\n[ia]\n" + inherited);
  std::filesystem::remove(RecordPath());
  // The program started by the launcher's own process shares its device
  // root and IPC folder.
  EXPECT_EQ(RunLauvo(), 0);
  EXPECT_EQ(Recorded(std::chrono::seconds(30)), "1\n[ia]\nroot=" + root_.host() + "\nipc=" + ipc_ + "\n");
}

TEST_F(LauncherTest, WithNothingInstalledNothingHappens) {
  const size_t windows = TopLevelWindows();
  EXPECT_EQ(Launch(), 0);
  EXPECT_FALSE(HoldsStartLock());
  EXPECT_EQ(TopLevelWindows(), windows);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
  EXPECT_EQ(RunLauvo(), 0);
}

}  // namespace
