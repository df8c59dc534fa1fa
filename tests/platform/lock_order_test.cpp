// The one order of the locks (platform/lock_order.h): a build without
// NDEBUG stops on a lock taken out of it, and the roads that drew text
// across the order (the task bar's title under the window manager's and
// the GDI locks while a worker draws text) now keep it and never freeze.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dialog_text.h"
#include "platform/engine_lock.h"
#include "platform/lock_order.h"
#include "tests/platform/window_test_util.h"
#include "tests/support/freeze_watch.h"

namespace {

using lock_order::Mutex;
using lock_order::Rank;
using lock_order::RecursiveMutex;

// Locks of the ranks the cases use, each its own object.
struct Locks {
  Mutex<Rank::kCaret> caret;
  Mutex<Rank::kWindowManager> windows;
  Mutex<Rank::kDialogFont> font;
  RecursiveMutex<Rank::kGdi> gdi;
  Mutex<Rank::kWaveDevice> device1;
  Mutex<Rank::kWaveDevice> device2;
  Mutex<Rank::kScreen> screen;
};

// Draws a line of text on a surface of its own.
void DrawOnOwnSurface() {
  Surface* s = CreateSurface(200, 40);
  HDC dc = CreateSurfaceDC(s, POINT{0, 0}, RECT{0, 0, 200, 40});
  RECT r{0, 0, 200, 40};
  DrawTextW(dc, u"text", 4, &r, DT_SINGLELINE);
  ReleaseSurfaceDC(dc);
  DestroySurface(s);
}

TEST(LockOrderTest, ALockTakenOutOfOrderStopsTheDebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the order is checked in builds without NDEBUG";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(Locks&)> take;
    const char* dies;  // what stderr says; null: the sequence is kept
  } cases[] = {
      {"in order, each let go",
       [](Locks& l) {
         std::lock_guard a(l.windows);
         std::lock_guard b(l.font);
         std::lock_guard c(l.gdi);
         std::lock_guard d(l.screen);
       },
       nullptr},
      {"a recursive lock taken again over a later one",
       [](Locks& l) {
         std::lock_guard a(l.gdi);
         std::lock_guard b(l.screen);
         std::lock_guard c(l.gdi);
       },
       nullptr},
      {"an earlier lock once the later one is let go, out of turn",
       [](Locks& l) {
         std::unique_lock a(l.font);
         std::unique_lock b(l.gdi);
         a.unlock();
         b.unlock();
         std::lock_guard c(l.windows);
         std::lock_guard d(l.gdi);
       },
       nullptr},
      {"the engine lock with no platform lock held",
       [](Locks& l) {
         EngineLockGuard engine;
         std::lock_guard a(l.windows);
         EngineLockGuard again;  // it holds the engine lock already
       },
       nullptr},
      {"an earlier lock under a later one",
       [](Locks& l) {
         std::lock_guard a(l.gdi);
         std::lock_guard b(l.windows);
       },
       "taking the window manager \\(State::mutex\\) \\(rank [0-9]+\\) while holding the GDI lock"},
      {"an earlier lock under a later one it let go of and took again",
       [](Locks& l) {
         std::unique_lock a(l.font);
         a.unlock();
         std::lock_guard b(l.screen);
         a.lock();
       },
       "taking the label font .* while holding the screen profile"},
      {"two locks of one rank",
       [](Locks& l) {
         std::lock_guard a(l.device1);
         std::lock_guard b(l.device2);
       },
       "taking a wave device .* while holding a wave device .* at the same rank"},
      {"a plain mutex taken twice",
       [](Locks& l) {
         std::lock_guard a(l.caret);
         l.caret.lock();
       },
       "taking the caret .* again on the thread that holds it"},
      {"the engine lock under a platform lock",
       [](Locks& l) {
         std::lock_guard a(l.screen);
         EngineLockGuard engine;
       },
       "taking the engine lock .* while holding the screen profile"},
      {"text drawn under the GDI lock, as the task bar's title was",
       [](Locks&) {
         LockGdi();
         DrawOnOwnSurface();
         UnlockGdi();
       },
       "taking the label font .* while holding the GDI lock"},
  };
  for (const Case& c : cases) {
    if (c.dies) {
      EXPECT_DEATH(
          {
            Locks l;
            c.take(l);
          },
          c.dies)
          << c.name;
    } else {
      EXPECT_EXIT(
          {
            Locks l;
            c.take(l);
            std::exit(0);
          },
          testing::ExitedWithCode(0), "")
          << c.name;
    }
  }
#endif
}

// A condition variable waits on a ranked mutex: the wait lets the mutex go
// for the thread that signals, and the waiter holds it again afterwards.
TEST(LockOrderTest, AConditionWaitLendsItsMutexAndTakesItBack) {
  Mutex<Rank::kThreadWait> mutex;
  lock_order::CondVar cv;
  bool ready = false;
  std::thread signaller([&] {
    std::lock_guard lock(mutex);
    ready = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return ready; });
    EXPECT_TRUE(ready);
#ifndef NDEBUG
    EXPECT_TRUE(lock_order::Holds(&mutex));
#endif
  }
  signaller.join();
#ifndef NDEBUG
  EXPECT_FALSE(lock_order::Holds(&mutex));
#endif
}

class LockOrderRoadsTest : public wintest::WindowTest {};

// The freeze of an import's question: the main thread composed the screen
// with the window manager's and the GDI locks held and drew the task bar's
// title under them (the font's lock third), while a worker drawing its
// dialog's text held the font's lock and waited for the GDI lock. A worker
// draws text every way a window does (its frame's title under the window
// manager's lock, a DC of its window, a surface of its own) while this
// thread composes the screen with a titled window in front, for as long as
// the worker draws.
TEST_F(LockOrderRoadsTest, TextDrawnOnAWorkerWhileTheScreenIsComposedNeverFreezes) {
  if (!DialogFontAvailable()) GTEST_SKIP() << "no label font";
  HWND front = Top(0, 52, 480, 536, WS_VISIBLE, 0, nullptr, u"Front window with a title");
  ASSERT_NE(front, nullptr);
  SetActiveWindow(front);
  constexpr int kRounds = 1000;
  std::atomic<int> drawn{0};
  std::atomic<bool> done{false};
  int composed = 0;
  int withTitle = 0;  // compositions whose task bar shows a title
  {
    FreezeWatch watch("text drawn on a worker while the screen is composed", 120);
    std::thread worker([&] {
      HWND own = CreateWindowExW(0, wintest::kClass, u"Worker's framed window", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40,
                                 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
      for (int i = 0; i < kRounds; ++i) {
        RedrawWindow(own, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(own);
        RECT r{0, 0, 300, 40};
        DrawTextW(dc, u"drawn on the worker", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
        ReleaseDC(own, dc);
        DrawOnOwnSurface();
        ++drawn;
      }
      DestroyWindow(own);
      done = true;
    });
    SetActiveWindow(front);
    const std::uint32_t text = ColorRefToXrgb(GetSysColor(COLOR_CAPTIONTEXT));
    while (!done) {
      Surface* screen = ComposeScreen();
      if (!screen) {
        ADD_FAILURE() << "no screen composed";
        break;
      }
      bool titled = false;
      for (int y = 0; y < GetTaskBarHeight() && !titled; ++y)
        for (int x = 0; x < screen->width && !titled; ++x) titled = (SurfaceRow(screen, y)[x] & 0xFFFFFFu) == text;
      DestroySurface(screen);
      ++composed;
      withTitle += titled;
      // As a UI thread between frames: the worker's activation of its
      // window waits for this thread's windows to take it.
      PumpPendingMessages();
    }
    worker.join();
  }
  EXPECT_EQ(drawn.load(), kRounds);
  EXPECT_GT(composed, 0);
  EXPECT_GT(withTitle, 0) << "the task bar names the window in front";
}

}  // namespace
