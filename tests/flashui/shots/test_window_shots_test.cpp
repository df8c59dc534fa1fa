// The test window as a user meets it, in a real SDL window under Xvfb, at
// 480 x 640 (192 dpi) and 240 x 320 (96 dpi): the buttons clicked and the
// strokes written through the X server (xdotool), and the window's
// pictures kept in output/ under this folder's build directory for a person
// to look at: Self-scored with the answer shown, Multiple-choice after a
// wrong pick (its cross and the right one's tick), Free-answer with the
// syllable selectors and the keyboard, handwriting after recognition, and
// Stroke Order halfway through a replay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/engine_lock.h"
#include "platform/message.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/support/shell_commands.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_strokebox.h"

namespace {

using shellcmd::Capture;
using shellcmd::OnPath;
using Clock = std::chrono::steady_clock;

struct Screen {
  int width, height, dpi;
};

class TestWindowShotsTest : public mainfix::OnEachScreen<flashfix::FlashWindowTest, Screen> {
 protected:
  TestWindowShotsTest() {
    withRecognizer_ = true;
  }
  void SetUp() override {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    std::filesystem::create_directories(SORVI_FLASHUI_SHOTS);
    flashfix::FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  }

  // Handles the window's messages until `done` holds or `seconds` pass,
  // letting go of the engine lock between rounds as the loop does.
  template <typename Done>
  bool RunUntil(Done done, int seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpPendingMessages();
    return true;
  }

  // Where the device screen lies on the X display, and its scale.
  void FindXWindow() {
    if (!xWindow_.empty()) return;
    xWindow_ = Capture("timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1");
    ASSERT_FALSE(xWindow_.empty()) << "no X window named Sorvi";
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + xWindow_));
    int ww = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) wx_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) wy_ = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    }
    ASSERT_GT(ww, 0);
    scale_ = ww / static_cast<double>(width_);
  }
  // The X position of a point of a control's client area.
  std::string At(HWND control, int x, int y) {
    const RECT r = AutoGetWindowState(control).clientRect;
    const int sx = wx_ + static_cast<int>((r.left + x) * scale_);
    const int sy = wy_ + static_cast<int>((r.top + y) * scale_);
    return std::to_string(sx) + " " + std::to_string(sy);
  }
  void Xdo(const std::string& args) {
    ASSERT_EQ(std::system(("timeout 30 xdotool " + args + " > /dev/null 2>&1").c_str()), 0) << args;
  }
  // A click at a point of a control (its middle by default), past the
  // window's tap debounce on the virtual clock.
  void Click(HWND control, int x = -1, int y = -1) {
    FindXWindow();
    Advance(kTestDebounceMs + 1);
    RECT r{};
    GetClientRect(control, &r);
    if (x < 0) x = r.right / 2;
    if (y < 0) y = r.bottom / 2;
    Xdo(shellcmd::PointerTo(At(control, x, y)) + " click 1");
    Settle();
  }
  // Handles what the X server sent for a moment: the SDL thread posts it
  // as it comes.
  void Settle() {
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    RunUntil([until] { return Clock::now() > until; });
  }
  // A horizontal stroke across a control, written with the mouse.
  void Stroke(HWND control) {
    FindXWindow();
    RECT r{};
    GetClientRect(control, &r);
    const int y = r.bottom / 2, left = r.right / 6, right = r.right - r.right / 6;
    const int step = std::max(2, (right - left) / 12);
    std::string path = shellcmd::PointerTo(At(control, left, y)) + " mousedown 1";
    for (int x = left + step; x <= right; x += step) path += " " + shellcmd::PointerTo(At(control, x, y));
    path += " mouseup 1";
    Xdo(path);
    Settle();
  }
  std::string Shot(const char* what) const {
    return std::string(SORVI_FLASHUI_SHOTS) + "/" + what + "-" + std::to_string(width_) + "x" +
           std::to_string(height_) + ".png";
  }
  void Save(const char* what) {
    Pump();
    EXPECT_TRUE(AutoSaveWindowPng(test(), Shot(what).c_str())) << what;
  }

  // The clock moves with each band a replay draws: the picture is taken
  // once the counter reads "3/5".
  static void CaptureAtThirdStroke(void* context) {
    auto* t = static_cast<TestWindowShotsTest*>(context);
    if (t->captured_ || t->TextOf(kTestIdStrokeCount) != u"3/5") return;
    t->captured_ = true;
    t->Save("stroke-order");
  }

  bool captured_ = false;
  std::string xWindow_;
  int wx_ = 0, wy_ = 0;
  double scale_ = 1;
};

TEST_P(TestWindowShotsTest, SelfScoredWithTheAnswerShown) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProShowdrawbox, 1);
  Set(kProDrawboxheight, 30);
  Set(kProButtonscore, 1);
  Set(kProButtoncat, 1);
  ASSERT_NE(Open(), nullptr);
  Click(Item(1152));  // reveal
  ASSERT_TRUE(RunUntil([this] { return session() && session()->state == kSessionAnswerShown; }))
      << "the click on the reveal button did not reveal";
  Save("self-scored");
}

TEST_P(TestWindowShotsTest, MultipleChoiceAfterAWrongPick) {
  // 你, 好 and 中, the choices among them.
  OneCharacterChoices({cat_.a}, 3, true);
  ASSERT_NE(Open(), nullptr);
  HWND choices = Item(kTestIdChoices);
  const auto* s = static_cast<const ChoicesState*>(GetControlState(choices, u"SorviChoicesInfo"));
  ASSERT_NE(s, nullptr);
  const int32_t wrong = (session()->correctChoice + 1) % 3;
  Click(choices, s->rect.width / 2, wrong * s->rowPitch + s->rowPitch / 2);
  ASSERT_TRUE(RunUntil([this] { return session() && session()->state == kSessionAfterIncorrect; }))
      << "the click on a wrong choice was not checked";
  EXPECT_EQ(s->kinds[wrong], kChoiceWrong);
  EXPECT_EQ(s->kinds[session()->correctChoice], kChoiceCorrect);
  Save("multiple-choice");
}

TEST_P(TestWindowShotsTest, FreeAnswerWithSelectorsAndKeyboard) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 2);
  WordLength(2, 2);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.nihao);
  HWND keyboard = Item(kTestIdKeyboard);
  const auto* g = static_cast<const GridState*>(GetControlState(keyboard, u"SorviGridInfo"));
  ASSERT_NE(g, nullptr);
  ASSERT_GT(g->columns, 0);
  // "ni3" then "hao" on the soft keyboard; the tone digit moves on.
  for (char16_t key : std::u16string(u"ni3hao")) {
    int index = -1;
    for (int i = 0; i < g->itemCount; ++i)
      if (g->items[i] == key) index = i;
    ASSERT_GE(index, 0) << "no key for the letter";
    const int column = index % g->columns, row = index / g->columns;
    Click(keyboard, GridCellX(g, column) - g->rect.x + g->cellWidth / 2,
          GridCellY(g, row) - g->rect.y + g->cellHeight / 2);
  }
  auto text = [this](int id) {
    WCHAR t[24] = {};
    SendMessageW(Item(id), WM_GETTEXT, 24, reinterpret_cast<LPARAM>(t));
    return std::u16string(reinterpret_cast<const char16_t*>(t));
  };
  EXPECT_EQ(text(kTestIdFirstSyllable), u"ni3");
  EXPECT_EQ(text(kTestIdFirstSyllable + 1), u"hao");
  Save("free-answer");
}

TEST_P(TestWindowShotsTest, HandwritingAfterRecognition) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 1);
  WordLength(2, 2);
  ASSERT_NE(Open(), nullptr);
  SetPref(kPrefAutoRecognize, -1);
  Stroke(Item(kTestIdWritingBox));
  const auto* g = static_cast<const GridState*>(GetControlState(Item(kTestIdCandidates), u"SorviGridInfo"));
  ASSERT_TRUE(RunUntil([g] { return g && g->itemCount > 0; })) << "the stroke was not recognised";
  bool one = false;
  for (int i = 0; i < g->itemCount; ++i) one = one || g->items[i] == u'一';
  EXPECT_TRUE(one);
  Save("handwriting");
}

TEST_P(TestWindowShotsTest, StrokeOrderHalfwayThroughAReplay) {
  Profile(kTestStrokeOrder, {cat_.d});
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.yong);
  Click(Item(1152));  // check: nothing drawn, the replay buttons come
  ASSERT_TRUE(RunUntil([this] { return session() && session()->state == kSessionAfterIncorrect; }));
  // The picture is taken while the replay draws its third stroke.
  captured_ = false;
  AddVirtualClockAdvanceHook(&TestWindowShotsTest::CaptureAtThirdStroke, this);
  Click(Item(kTestIdReplayCorrect));
  RunUntil([this] { return captured_; });
  RemoveVirtualClockAdvanceHook(&TestWindowShotsTest::CaptureAtThirdStroke, this);
  EXPECT_TRUE(captured_) << "the replay did not reach its third stroke";
}

INSTANTIATE_TEST_SUITE_P(Screens, TestWindowShotsTest,
                         ::testing::Values(Screen{480, 640, 192}, Screen{240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitUiThread();
  return RUN_ALL_TESTS();
}
