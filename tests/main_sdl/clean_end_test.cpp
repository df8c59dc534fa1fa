// The built program run as a user runs it, from its start to `sorvi kl`,
// with a sound played on the way. The device folder is made by the
// program's own start and end in this process, over a small dictionary and
// an audio file of two clips: 你好 looked up last (where the next start
// opens) at volume 10, and the play button's place taken. Then the built
// program is started over it and the play button clicked through the X
// server, and SDL's disk audio driver writes the sound into output/ under
// this folder's build directory. The program must end with status 0, as
// must `sorvi kl`; in the sanitizer build both run with the leak checker
// on, and neither may leave a sanitizer's report on stderr.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/main_toolbar.h"
#include "tests/app/audio_clips.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app_sdl/disk_audio.h"
#include "tests/support/child_program.h"
#include "tests/support/shell_commands.h"

namespace {

using Clock = std::chrono::steady_clock;
using shellcmd::Capture;
using shellcmd::OnPath;

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line of `said` where a sanitizer's report begins, or "".
std::string SanitizerReport(const std::string& said) {
  for (const char* mark : {"Sanitizer", "runtime error:"}) {
    const size_t at = said.find(mark);
    if (at == std::string::npos) continue;
    const size_t begin = said.rfind('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return said.substr(from, said.find('\n', at) - from);
  }
  return "";
}

class CleanEndTest : public mainfix::MainWindowTest {
 protected:
  void SetUp() override {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server";
    mainfix::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A socket's path must stay short: a long temporary folder gives way.
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (base.size() > 40) base = "/tmp";
    std::string pattern = base + "/sorvi-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ipc_ = pattern;
    std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
    sound_ = std::string(SORVI_MAIN_SDL_OUTPUT) + "/clean-end-sound.raw";
    std::filesystem::remove(sound_);
  }
  void TearDown() override {
    mainfix::MainWindowTest::TearDown();
    std::error_code ignored;
    if (!ipc_.empty()) std::filesystem::remove_all(ipc_, ignored);
  }

  // 你好 in the device data's audio file (audiofix::MakeNiHaoClips).
  void BeforeStart() override {
    audiofix::NiHaoClips clips = audiofix::MakeNiHaoClips();
    ASSERT_FALSE(clips.file.empty());
    ni_ = std::move(clips.ni);
    hao_ = std::move(clips.hao);
    tree_.Write("Program Files/Sorvi/audio.pdb", clips.file);
  }

  // The built program over this test's device folder, its stderr in
  // `errors`; the leak checker on in the sanitizer build, the sound written
  // by SDL's disk driver. SDL drops a click it reads within 10 ms of reading
  // that its window gained the focus, which a program slow to read both (a
  // sanitizer build under load) does when the click comes right after the
  // window shows: the click is let through.
  std::unique_ptr<ChildProgram> Run(const std::vector<std::string>& args, const std::string& errors) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::make_unique<ChildProgram>(
        SORVI_PROGRAM, args,
        ChildProgram::Vars{
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=1:intercept_tls_get_addr=0"},
            {"SDL_AUDIODRIVER", "disk"},
            {"SDL_MOUSE_FOCUS_CLICKTHROUGH", "1"},
            {"SDL_DISKAUDIOFILE", sound_},
            {"SORVI_BACKEND", "sdl"},
            {"SORVI_ROOT", tree_.root().host()},
            {"SORVI_IPC_DIR", ipc_},
        },
        errors);
  }

  // The visible tool button bound to `action`, or null.
  HWND ToolButtonOf(int action) const {
    for (int id = 1004; id <= 1029; ++id) {
      HWND button = GetDlgItem(main_, id);
      if (button && IsWindowVisible(button) && ToolActionOfButton(id) == action) return button;
    }
    return nullptr;
  }

  std::string ipc_;
  std::string sound_;
  audiofix::Bytes ni_, hao_;
};

TEST_F(CleanEndTest, APlayedSoundThenKlEndWithStatusZeroAndNoReport) {
  HWND play = ToolButtonOf(13);
  ASSERT_NE(play, nullptr) << "the default tool bar has a play button";
  const RECT button = AutoGetWindowState(play).windowRect;
  SetPref(kPrefAudioVolume, 10);  // the device scales nothing
  Type(u"nihao");
  Advance(static_cast<DWORD>(Pref(kPrefSearchDelay)) + 1);
  ASSERT_TRUE(mainfix::Shows(DefinitionText(), u"hello"));
  // The program here ends as it does, saving its records for the next.
  DestroyWindow(main_);
  Drain();
  ShutdownApplication();

  const std::string errors = tree_.root().Host("program-stderr.txt");
  auto program = Run({}, errors);
  ASSERT_GT(program->pid(), 0);
  std::string window;
  for (auto end = Clock::now() + std::chrono::seconds(120); window.empty() && Clock::now() < end;) {
    if (program->WaitEnd(std::chrono::milliseconds(100))) break;
    window =
        Capture("timeout 10 xdotool search --onlyvisible --pid " + std::to_string(program->pid()) + " 2>/dev/null");
    window = window.substr(0, window.find('\n'));
  }
  ASSERT_FALSE(window.empty()) << "no window; exit " << program->code() << ": " << ReadFile(errors);
  int wx = -1, wy = -1, ww = 0;
  std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
  }
  ASSERT_GE(wx, 0);
  ASSERT_GE(wy, 0);
  ASSERT_GT(ww, 0);
  const double scale = ww / static_cast<double>(width_);
  const int x = wx + static_cast<int>((button.left + button.right) / 2 * scale);
  const int y = wy + static_cast<int>((button.top + button.bottom) / 2 * scale);
  // Bare Xvfb has no window manager to keep the window above the one this
  // process showed at the same place.
  const auto xdotool = [](const std::string& args) {
    return std::system(("timeout 60 xdotool " + args + " > /dev/null 2>&1").c_str());
  };
  ASSERT_EQ(xdotool("windowraise " + window), 0);
  ASSERT_EQ(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);

  // SDL's disk driver plays in real time; the file holds the whole sound
  // once the last buffer has been played.
  std::vector<std::vector<int16_t>> buffers;
  diskaudio::AppendBuffers(audiofix::Expected(ni_), audiofix::kBufferSamples, &buffers);
  diskaudio::AppendBuffers(audiofix::Expected(hao_), audiofix::kBufferSamples, &buffers);
  std::string mismatch = "no sound";
  for (auto end = Clock::now() + std::chrono::seconds(120); !mismatch.empty() && Clock::now() < end;) {
    if (program->WaitEnd(std::chrono::milliseconds(100))) break;
    mismatch = diskaudio::MatchBuffers(diskaudio::ReadSamples(sound_), buffers);
  }
  const std::string shot = std::string(SORVI_MAIN_SDL_OUTPUT) + "/clean-end-played.png";
  std::system(("import -window root '" + shot + "' > /dev/null 2>&1").c_str());
  EXPECT_EQ(mismatch, "") << "kept in " << sound_ << "; the screen in " << shot << "; the program said:\n"
                          << ReadFile(errors);

  const std::string closerErrors = tree_.root().Host("kl-stderr.txt");
  auto closer = Run({"kl"}, closerErrors);
  ASSERT_TRUE(closer->WaitEnd(std::chrono::seconds(120))) << "kl did not end";
  EXPECT_EQ(closer->code(), 0) << ReadFile(closerErrors);
  ASSERT_TRUE(program->WaitEnd(std::chrono::seconds(120))) << "kl did not end the program";
  EXPECT_EQ(program->code(), 0) << ReadFile(errors);
  if (kSanitized) {
    EXPECT_EQ(SanitizerReport(ReadFile(errors)), "") << ReadFile(errors);
    EXPECT_EQ(SanitizerReport(ReadFile(closerErrors)), "") << ReadFile(closerErrors);
  }
}

}  // namespace
