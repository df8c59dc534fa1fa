// A start whose display does not answer: the built program is started
// with DISPLAY naming an X display nobody serves, then with no desktop
// named at all and no backend asked for. Each must end soon with status 1
// and one line on stderr naming the cause, holding no
// start lock and leaving no socket in the IPC folder, so that the next
// start, against the test's real X server, shows its window at once; "kl"
// from the display that does not answer still closes that copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/main_window_fixture.h"
#include "tests/support/child_program.h"
#include "tests/support/shell_commands.h"

namespace {

using Clock = std::chrono::steady_clock;
using shellcmd::Capture;
using shellcmd::OnPath;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An X display number that no server on this machine serves.
int UnservedDisplay() {
  for (int n = 94; n < 200; ++n) {
    const std::string name = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + name) && !std::filesystem::exists("/tmp/.X" + name + "-lock"))
      return n;
  }
  return -1;
}

class UnreachableDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server";
    tree_.Write("Program Files/Sorvi/words.pdb", mainfix::FixtureDictionary());
    const std::string fonts = SORVI_FIXTURE_FONTS;
    tree_.Copy(fonts + "/DejaVuSans-subset.ttf", "Program Files/Sorvi/tahoma.ttf");
    tree_.Copy(fonts + "/DejaVuSans-Bold-subset.ttf", "Program Files/Sorvi/tahomabd.ttf");
    tree_.Copy(fonts + "/wqy-zenhei-subset.ttf", "Program Files/Sorvi/ZYSong.ttf");
    // A socket's path must stay short: a long temporary folder gives way.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() > 40) base = "/tmp";
    std::string pattern = base + "/sorvi-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ipc_ = pattern;
    errors_ = tree_.root().Host("stderr.txt");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!ipc_.empty()) std::filesystem::remove_all(ipc_, ignored);
  }
  // The built program on `display`, its stderr in errors_. The desktop
  // libraries SDL loads (D-Bus) keep a block to the end under the leak
  // checker: not ours, and not the line this test reads.
  // An empty display or backend leaves the variable out.
  std::unique_ptr<ChildProgram> Run(const std::vector<std::string>& args, const std::string& display,
                                    const std::string& backend = "sdl") {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::make_unique<ChildProgram>(SORVI_PROGRAM, args,
                                          ChildProgram::Vars{
                                              {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"},
                                              {"DISPLAY", display},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SORVI_BACKEND", backend},
                                              {"SORVI_ROOT", tree_.root().host()},
                                              {"SORVI_IPC_DIR", ipc_},
                                          },
                                          errors_);
  }
  // The sockets in the IPC folder.
  std::vector<std::string> Sockets() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(ipc_))
      if (entry.is_socket()) found.push_back(entry.path().filename().string());
    return found;
  }
  // Whether another process holds the start lock.
  bool LockHeld() const {
    const int fd = open((ipc_ + "/start.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // never taken
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) flock(fd, LOCK_UN);
    close(fd);
    return held;
  }

  appfix::DeviceTree tree_;
  std::string ipc_;
  std::string errors_;
};

TEST_F(UnreachableDisplayTest, AStartWithoutADesktopEndsWithTheReasonAndTheNextStartShowsItsWindow) {
  const int unserved = UnservedDisplay();
  ASSERT_GT(unserved, 0);
  const std::string display = ":" + std::to_string(unserved);
  // A display that does not answer, and no desktop named at all (a plain
  // terminal login) with no backend asked for: neither runs unseen.
  struct Case {
    const char* what;
    std::string display, backend, says;
  } cases[] = {
      {"a display nobody serves", display, "sdl", "cannot open a window on the desktop (DISPLAY=" + display + ")"},
      {"no desktop named", "", "",
       "no desktop display is named: set DISPLAY, or SORVI_BACKEND=headless to run without a window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = Clock::now();
    auto lost = Run({}, c.display, c.backend);
    ASSERT_GT(lost->pid(), 0);
    ASSERT_TRUE(lost->WaitEnd(std::chrono::seconds(10))) << "still running after 10 s";
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(lost->code(), 1);
    const std::string said = ReadFile(errors_);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(Sockets().empty());
    EXPECT_FALSE(LockHeld());
  }

  // The real X server right after: the program starts as if nothing had
  // happened, and shows its window.
  auto shown = Run({}, std::getenv("DISPLAY"));
  ASSERT_GT(shown->pid(), 0);
  std::string window;
  for (auto end = Clock::now() + std::chrono::seconds(60); window.empty() && Clock::now() < end;) {
    if (shown->WaitEnd(std::chrono::milliseconds(100))) break;
    window = Capture("timeout 10 xdotool search --onlyvisible --pid " + std::to_string(shown->pid()) + " 2>/dev/null");
    window = window.substr(0, window.find('\n'));
  }
  ASSERT_FALSE(window.empty()) << "no window; exit " << shown->code() << ": " << ReadFile(errors_);
  std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  const std::string shot = std::string(SORVI_MAIN_SDL_OUTPUT) + "/display-after-refused-start.png";
  std::system(("import -window root '" + shot + "' > /dev/null 2>&1").c_str());
  EXPECT_FALSE(Sockets().empty()) << "the running copy is published";

  // "kl" needs no desktop: it ends the running copy from anywhere.
  auto closer = Run({"kl"}, display);
  ASSERT_TRUE(closer->WaitEnd(std::chrono::seconds(60)));
  EXPECT_EQ(closer->code(), 0);
  ASSERT_TRUE(shown->WaitEnd(std::chrono::seconds(60))) << "kl did not end the running copy";
  EXPECT_EQ(shown->code(), 0);
}

}  // namespace
