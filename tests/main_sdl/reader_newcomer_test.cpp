// The reader as a new user first meets it, in a real SDL window under Xvfb
// driven through the X server only (xdotool): a Chinese text of about 20 KB
// in "My Documents", then "Modules", "Open Reader...", "Choose File...", the
// file, "OK", "Start"; a tap on a word shows its definition; the page turns
// twice; the percentage opens Jump To; the bookmark button makes a
// bookmark, and its hold lists it with "Manage...", which shows it again.
// The clicks come from a thread of their own while the program's thread
// runs its dialogs, as the device's would. Every step's screen is kept in
// output/reader-newcomer/ under this folder's build directory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/engine_lock.h"
#include "platform/message.h"
#include "tests/app/reader_screen_fixture.h"
#include "tests/support/shell_commands.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using shellcmd::Capture;
using shellcmd::OnPath;

constexpr UINT kCharPointMessage = WM_APP + 17;

// Answers, on the program's thread, where a char of the reader's page is.
LRESULT PointWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kCharPointMessage) return DefWindowProcW(hwnd, msg, wParam, lParam);
  HWND page = ReaderChild(kReaderTextField);
  auto* at = reinterpret_cast<POINT*>(lParam);
  if (!page || !ProbeFieldCharPoint(page, static_cast<uint32_t>(wParam), at)) return 0;
  ClientToScreen(page, at);
  return 1;
}

class ReaderNewcomerTest : public readerwin::ReaderScreenTest {
 protected:
  void SetUp() override {
    if (!OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    shots_ = std::string(SORVI_MAIN_SDL_OUTPUT) + "/reader-newcomer";
    fs::remove_all(shots_);
    fs::create_directories(shots_);
    ReaderScreenTest::SetUp();
    if (HasFatalFailure()) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PointWndProc;
    wc.lpszClassName = u"ReaderNewcomerPoints";
    RegisterClassW(&wc);
    points_ = CreateWindowExW(0, u"ReaderNewcomerPoints", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HWND bar = SHFindMenuBar(main_);
    ASSERT_NE(bar, nullptr);
    GetWindowRect(bar, &bar_);
  }
  void TearDown() override {
    if (points_) DestroyWindow(points_);
    ReaderScreenTest::TearDown();
  }
  void BeforeStart() override {
    // About 20 KB of UTF-8 in lines the dictionaries know.
    files_.push_back({"My Documents/story.txt", readerwin::Iconv(readerwin::Lines(700), "UTF-8")});
    ReaderScreenTest::BeforeStart();
  }

  // ---- the driver's side (its own thread) ----
  void Locate() {
    const std::string window = Capture("timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1");
    ASSERT_FALSE(window.empty()) << "no X window named Sorvi";
    int ww = 0;
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) wx_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) wy_ = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    }
    ASSERT_GT(ww, 0);
    scale_ = ww / static_cast<double>(width_);
  }
  std::string At(int x, int y) const {
    return std::to_string(wx_ + static_cast<int>(x * scale_)) + " " + std::to_string(wy_ + static_cast<int>(y * scale_));
  }
  // A tap at a point of the device's screen; the program's clock moves on
  // first, so that no two taps make a double tap.
  void Click(int x, int y) {
    AutoAdvanceClock(1000);
    ASSERT_EQ(std::system(("timeout 30 xdotool " + shellcmd::PointerTo(At(x, y)) + " click 1 > /dev/null 2>&1").c_str()),
              0);
    Settle();
  }
  void Click(HWND control) {
    ASSERT_NE(control, nullptr);
    const RECT r = AutoGetWindowState(control).windowRect;
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The pen held on a control for longer than the hold time. The clock
  // moves on from a thread of its own: the hold's menu runs inside the
  // timer it fires, and that call returns only once the menu and what it
  // opens have closed.
  void Hold(HWND control) {
    const RECT r = AutoGetWindowState(control).windowRect;
    const std::string at = At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    AutoAdvanceClock(1000);
    ASSERT_EQ(std::system(("timeout 30 xdotool " + shellcmd::PointerTo(at) + " mousedown 1").c_str()), 0);
    Settle();
    holdClock_ = std::thread([] { AutoAdvanceClock(600); });
  }
  void Release() { std::system("timeout 30 xdotool mouseup 1 > /dev/null 2>&1"); }
  void Type(const std::string& text) {
    ASSERT_EQ(std::system(("timeout 30 xdotool type --delay 40 '" + text + "'").c_str()), 0);
    Settle();
  }
  static void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    AutoPump();
  }
  void Shot(const std::string& name) {
    const std::string path = shots_ + "/" + name + ".png";
    std::system(("import -window root '" + path + "' > /dev/null 2>&1").c_str());
  }
  // A row of the menu open now.
  void ChooseMenuRow(const std::u16string& text) {
    AutoMenuInfo menu{};
    ASSERT_TRUE(AutoMenuWaitOpen(5000, &menu));
    const int separator = 7 * dpi_ / 96;
    int rows = 0, separators = 0;
    for (const AutoMenuItem& item : menu.items) (item.flags & MF_SEPARATOR) ? ++separators : ++rows;
    const int row = (menu.rect.bottom - menu.rect.top - separators * separator) / std::max(rows, 1);
    int top = menu.rect.top;
    for (const AutoMenuItem& item : menu.items) {
      const bool line = item.flags & MF_SEPARATOR;
      std::u16string plain;
      for (char16_t c : item.text)
        if (c != u'&') plain.push_back(c);
      if (!line && plain == text) {
        Click((menu.rect.left + menu.rect.right) / 2, top + row / 2);
        return;
      }
      top += line ? separator : row;
    }
    ADD_FAILURE() << "the menu has no such row";
  }
  // A control of a window of the program's thread, found from this one.
  static HWND ItemOf(HWND parent, int id) { return AutoFindWindow(parent, nullptr, id); }
  std::u16string FieldTextOf(HWND field) {
    std::u16string text(4096, u'\0');
    AutoSendMessage(field, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.substr(0, text.find(u'\0'));
  }

  void Drive() {
    Locate();
    if (HasFatalFailure()) return;
    Shot("00-main-window");
    // "Modules", the bar's last key, then "Open Reader...".
    const RECT b = bar_;
    const int keys = static_cast<int>(AutoMenuBarKeys(main_).size());
    ASSERT_GT(keys, 0);
    Click(b.right - (b.right - b.left) / (2 * keys), (b.top + b.bottom) / 2);
    Shot("01-modules-menu");
    ChooseMenuRow(u"Open Reader...");
    HWND start = AutoWaitForDialog(kReaderStartDialog, 5000);
    ASSERT_NE(start, nullptr) << "no start dialog";
    Shot("02-start-dialog");
    Click(ItemOf(start, kStartChooseFile));
    HWND open = AutoWaitForDialog(-2, 5000);
    ASSERT_NE(open, nullptr) << "no file dialog";
    Shot("03-choose-file");
    HWND list = ItemOf(open, 1004);
    const LRESULT index = AutoSendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(u"story.txt"));
    ASSERT_GE(index, 0) << "the file is not listed";
    const LRESULT rowHeight = AutoSendMessage(list, LB_GETITEMHEIGHT, 0, 0);
    const LRESULT topRow = AutoSendMessage(list, LB_GETTOPINDEX, 0, 0);
    const RECT l = AutoGetWindowState(list).clientRect;
    Click(l.left + 30, l.top + static_cast<int>((index - topRow) * rowHeight + rowHeight / 2));
    Shot("04-file-chosen");
    Click(ItemOf(open, IDOK));
    EXPECT_EQ(AutoGetWindowText(ItemOf(start, kStartFileName)), u"story.txt");
    Shot("05-start-with-the-file");
    Click(ItemOf(start, kStartStart));
    HWND reader = AutoWaitForDialog(kReaderWindowDialog, 5000);
    ASSERT_NE(reader, nullptr) << "the reader did not open";
    Shot("06-reader");

    // A tap on the first word of the second line: 你们.
    POINT word{};
    ASSERT_EQ(AutoSendMessage(points_, kCharPointMessage, 11, reinterpret_cast<LPARAM>(&word)), 1);
    Click(word.x, word.y);
    Shot("07-word-tapped");
    definition_ = FieldTextOf(ItemOf(reader, kReaderDefinitionField));
    percentBefore_ = AutoGetWindowText(ItemOf(reader, kReaderPercentLabel));

    Click(ItemOf(reader, kReaderPageDownButton));
    Click(ItemOf(reader, kReaderPageDownButton));
    Shot("08-pages-turned");
    percentAfter_ = AutoGetWindowText(ItemOf(reader, kReaderPercentLabel));

    // The percentage: Jump To.
    Click(ItemOf(reader, kReaderPercentLabel));
    HWND jump = AutoWaitForDialog(kReaderJumpDialog, 5000);
    ASSERT_NE(jump, nullptr) << "no Jump To";
    Shot("09-jump-to");
    Click(ItemOf(jump, kJumpCancel));

    // The bookmark button: New Bookmark, named and created.
    Click(ItemOf(reader, kReaderBookmarkButton));
    HWND mark = AutoWaitForDialog(kReaderNewBookmarkDialog, 5000);
    ASSERT_NE(mark, nullptr) << "no New Bookmark";
    Type("Second page");
    Shot("10-new-bookmark");
    Click(ItemOf(mark, kNewBookmarkCreate));

    // Its hold: the bookmark and "Manage...".
    Hold(ItemOf(reader, kReaderBookmarkButton));
    AutoMenuInfo menu{};
    ASSERT_TRUE(AutoMenuWaitOpen(5000, &menu)) << "no bookmark menu";
    for (const AutoMenuItem& item : menu.items) menuRows_.push_back(item.text);
    Shot("11-bookmark-menu");
    Release();
    ChooseMenuRow(u"Manage...");
    HWND manage = AutoWaitForDialog(kReaderManageBookmarksDialog, 5000);
    ASSERT_NE(manage, nullptr) << "no Manage Bookmarks";
    managed_ = AutoSendMessage(ItemOf(manage, kManageList), LB_GETCOUNT, 0, 0);
    Shot("12-manage-bookmarks");
    Click(ItemOf(manage, kManageDone));
    holdClock_.join();
    Shot("13-reader-again");

    // Closed, the start dialog beneath; cancelled, the main window.
    Click(ItemOf(reader, kReaderCloseButton));
    Shot("14-reader-closed");
    Click(ItemOf(start, kStartCancel));
    Shot("15-main-window-again");
  }

  std::string shots_;
  HWND points_ = nullptr;
  RECT bar_{};
  std::thread holdClock_;
  int wx_ = 0, wy_ = 0;
  double scale_ = 1;
  std::u16string definition_, percentBefore_, percentAfter_;
  std::vector<std::u16string> menuRows_;
  LRESULT managed_ = -1;
};

TEST_F(ReaderNewcomerTest, OpenATextTapAWordTurnPagesAndKeepABookmark) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  std::atomic<bool> done{false};
  std::thread driver([&] {
    Drive();
    done = true;
  });
  // The program's thread: its messages and its dialogs, the engine lock let
  // go between rounds as the message loop does while it waits.
  const auto deadline = Clock::now() + std::chrono::seconds(150);
  while (!done && Clock::now() < deadline) {
    PumpPendingMessages();
    EngineLockReleaser idle;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  driver.join();
  if (holdClock_.joinable()) holdClock_.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(mainfix::Shows(definition_, u"你们")) << "the tapped word's definition";
  EXPECT_EQ(percentBefore_, u"0.00%");
  EXPECT_NE(percentAfter_, percentBefore_) << "the pages did not turn";
  EXPECT_EQ(menuRows_, (std::vector<std::u16string>{u"Second page", u"Manage..."}));
  EXPECT_EQ(managed_, 1);
  EXPECT_EQ(ReaderState.window, nullptr);
  EXPECT_EQ(ReaderState.startDialog, nullptr);
}

}  // namespace
