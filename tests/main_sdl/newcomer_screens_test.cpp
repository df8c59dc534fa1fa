// The Input sheet and the Add/Edit Entry dialog tried as a new user would:
// the program's start-up with its screens filled in, over a small
// dictionary and the real recogniser, in a real SDL window under Xvfb on the
// real clock. A second thread plays the user through the X server
// (xdotool: clicks, a stroke drawn with the mouse, typing) while the UI
// thread runs the window and the modal loops the user opens; screenshots of
// the whole screen (ImageMagick) are kept in newcomer/ under the build
// folder. "Dict" > "&Edit" > "&Input Text...": 一 drawn, tapped among the
// recogniser's candidates, OK: 一 in the input field and its entry listed.
// "Modules" > "&Add/Edit Custom Entry...": 我的词, wo3 de5 ci2, my word,
// "Done"; "wodeci" typed lists the new entry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_seams.h"
#include "app/entry_editor_fill.h"
#include "app/input_sheet_state.h"
#include "platform/backend.h"
#include "platform/engine_lock.h"
#include "platform/menu_text.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "platform/shell.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/shell_commands.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using shellcmd::Capture;
using shellcmd::OnPath;

class NewcomerScreensTest : public mainfix::MainWindowTest {
 protected:
  NewcomerScreensTest() { withRecognizer_ = true; }
  void SetUp() override {
    if (!OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    mainfix::MainWindowTest::SetUp();
    // A user's clock: holds, searches and recognition in real time.
    UninstallVirtualClock();
    fs::create_directories(SORVI_NEWCOMER_OUTPUT);
  }
  void BeforeStart() override { FillAppSeams(&AppSeams); }

  // Handles the window's messages until `done` holds or `seconds` pass,
  // letting go of the engine lock between rounds as the message loop does.
  template <typename Done>
  bool RunUntil(Done done, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      PumpPendingMessages();
      EngineLockReleaser idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

// The user's side: the X window's place and scale, and what a hand does.
class User {
 public:
  bool Find(int deviceWidth) {
    const std::string window = Capture("timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1");
    if (window.empty()) return false;
    int ww = 0;
    std::istringstream geometry(Capture("timeout 20 xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) x_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y_ = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
    }
    scale_ = ww / static_cast<double>(deviceWidth);
    return x_ >= 0 && y_ >= 0 && ww > 0;
  }
  // Screen points of the device to the X display.
  std::string At(int x, int y) const {
    return std::to_string(x_ + static_cast<int>(x * scale_)) + " " + std::to_string(y_ + static_cast<int>(y * scale_));
  }
  bool Click(int x, int y) const { return Run("mousemove --sync " + At(x, y) + " click 1"); }
  bool ClickCentre(HWND window) const {
    const RECT r = AutoGetWindowState(window).windowRect;
    return Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool Drag(const std::vector<POINT>& points) const {
    std::string command = "mousemove --sync " + At(points[0].x, points[0].y) + " mousedown 1";
    for (size_t i = 1; i < points.size(); ++i) command += " mousemove --sync " + At(points[i].x, points[i].y);
    return Run(command + " mouseup 1");
  }
  bool Type(const std::string& utf8) const { return Run("type --delay 60 '" + utf8 + "'"); }
  bool Key(const std::string& keys) const { return Run("key " + keys); }
  void Shot(const std::string& name) const {
    std::system(("import -window root '" + std::string(SORVI_NEWCOMER_OUTPUT) + "/" + name + ".png' > /dev/null 2>&1")
                    .c_str());
  }

 private:
  static bool Run(const std::string& args) {
    return std::system(("timeout 30 xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
  }
  int x_ = -1, y_ = -1;
  double scale_ = 1;
};

// Waits in real time.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 10000) {
  for (int i = 0; i < ms / 20 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return pred();
}

// The middle of a menu item: the platform's pop-up lays its items out one
// text line and 8 pixels (96 dpi) high, separators 7, inside a 1-pixel border.
POINT ItemCentre(const RECT& menu, const std::vector<AutoMenuItem>& items, const std::u16string& text) {
  int top = menu.top + 1;
  for (const AutoMenuItem& item : items) {
    const int height = (item.flags & MF_SEPARATOR) ? ScaleToScreenDpi(7) : MenuTextHeight() + ScaleToScreenDpi(8);
    if (item.text == text) return POINT{(menu.left + menu.right) / 2, top + height / 2};
    top += height;
  }
  return POINT{-1, -1};
}

// A menu-bar key, then an item of its menu or of one of its submenus.
bool ChooseFromMenuBar(const User& user, HWND owner, int key, const std::vector<std::u16string>& path) {
  HWND bar = SHFindMenuBar(owner);
  if (!bar) return false;
  const RECT b = AutoGetWindowState(bar).windowRect;
  const int keys = static_cast<int>(AutoMenuBarKeys(owner).size());
  if (keys == 0) return false;
  const int width = (b.right - b.left) / keys;
  AutoMenuClearHistory();
  if (!user.Click(b.left + width * key + width / 2, (b.top + b.bottom) / 2)) return false;
  AutoMenuInfo info;
  if (!AutoMenuWaitOpen(10000, &info)) return false;
  RECT rect = info.rect;
  std::vector<AutoMenuItem> items = info.items;
  for (size_t step = 0; step < path.size(); ++step) {
    const POINT p = ItemCentre(rect, items, path[step]);
    if (p.x < 0) return false;
    const RECT opened = rect;
    std::vector<AutoMenuItem> next;
    for (const AutoMenuItem& item : items)
      if (item.text == path[step]) next = item.popup;
    if (!user.Click(p.x, p.y)) return false;
    if (step + 1 == path.size()) break;
    // The submenu's window: the pop-up that is not the one before.
    struct Search {
      RECT opened;
      HWND found;
    } search{opened, nullptr};
    WaitFor([&] {
      EnumWindows(
          [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            WCHAR cls[32] = {};
            GetClassNameW(w, cls, 32);
            const RECT r = AutoGetWindowState(w).windowRect;
            if (std::u16string(cls) == u"PopupMenuClass" && IsWindowVisible(w) &&
                (r.left != s->opened.left || r.top != s->opened.top))
              s->found = w;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      return search.found != nullptr;
    });
    HWND sub = search.found;
    if (!sub) return false;
    rect = AutoGetWindowState(sub).windowRect;
    items = next;
  }
  return true;
}

std::u16string TextOf(HWND field) {
  std::vector<WCHAR> buffer(4096, 0);
  AutoSendMessage(field, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::u16string(buffer.data());
}

// Types into a field and looks at what arrived, retyping when it differs.
// xdotool types a character the keyboard lacks through a key it maps for a
// moment; a program slow to read the key (a sanitizer build on a busy
// machine) may read it after the map is undone and get nothing.
bool TypeInto(const User& hand, HWND field, const std::string& utf8, const std::u16string& expected) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    hand.ClickCentre(field);
    hand.Key("End");
    for (size_t n = TextOf(field).size(); n > 0; --n) hand.Key("BackSpace");
    hand.Type(utf8);
    if (WaitFor([&] { return TextOf(field) == expected; }, 3000)) return true;
  }
  return false;
}

TEST_F(NewcomerScreensTest, InputTextAndACustomEntryAsANewUserWould) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  ASSERT_NE(AppContextPointer->hwrEngine, nullptr) << "the real recogniser is installed";
  SetPref(kPrefInputKindWide, 0);  // the sheet opens on handwriting
  std::atomic<bool> done{false};
  std::vector<std::string> failures;
  std::u16string inputAfterSheet, inputAfterTyping, candidates;
  std::u16string rowAfterSheet, rowAfterTyping;
  HWND inputField = input();
  HWND window = main_;
  // The row the list has selected.
  auto selectedRow = [&] {
    const auto selected = static_cast<uint32_t>(AutoSendMessage(list(), kListGetInfo, 2, 0));
    WCHAR text[128] = {};
    WCHAR second[128] = {};
    ListItemTextRequest request{kMainResultsList, selected, text, second, 128};
    AutoSendMessage(window, kMainItemTextRequest, 0, reinterpret_cast<LPARAM>(&request));
    return std::u16string(text);
  };

  std::thread user([&] {
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    User hand;
    if (!hand.Find(width_)) return fail("no X window named Sorvi"), done.store(true);
    hand.Shot("newcomer-00-start");

    // The sheet from the Dict menu.
    if (!ChooseFromMenuBar(hand, window, 0, {u"&Edit", u"&Input Text..."}))
      return fail("Dict > Edit > Input Text... not reached"), done.store(true);
    HWND sheet = AutoWaitForDialog(-3, 10000);
    if (!sheet) return fail("the Input sheet did not open"), done.store(true);
    HWND page = nullptr;
    WaitFor([&] { return (page = AutoGetPropertySheetPage(sheet, 0)) && IsWindowVisible(page); });
    HWND box = page ? GetDlgItem(page, kHandwritingBox) : nullptr;
    HWND grid = page ? GetDlgItem(page, kCandidateGrid) : nullptr;
    if (!box || !grid) return fail("no handwriting page"), done.store(true);
    hand.Shot("newcomer-01-sheet");
    // 一: one stroke across the middle of the writing box.
    const RECT r = AutoGetWindowState(box).windowRect;
    std::vector<POINT> stroke;
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left + (r.right - r.left) / 8; x <= r.right - (r.right - r.left) / 8; x += 6)
      stroke.push_back(POINT{x, y});
    hand.Drag(stroke);
    const auto* cells = static_cast<const GridState*>(GetControlState(grid, u"SorviGridInfo"));
    WaitFor([&] { return cells && cells->itemCount > 0; });
    hand.Shot("newcomer-02-drawn");
    int one = -1;
    for (uint16_t i = 0; cells && i < cells->itemCount; ++i) {
      candidates.push_back(static_cast<char16_t>(cells->items[i]));
      if (cells->items[i] == u'一' && one < 0) one = i;
    }
    if (one < 0 || one < cells->first || cells->columns == 0) return fail("一 is not among the candidates shown"), done.store(true);
    const int shown = one - cells->first;
    const RECT c = AutoGetWindowState(grid).clientRect;
    hand.Click(c.left + GridCellX(cells, shown % cells->columns) + cells->cellWidth / 2,
               c.top + GridCellY(cells, shown / cells->columns) + cells->cellHeight / 2);
    WaitFor([&] { return TextOf(GetDlgItem(page, kHandwritingField)) == u"一"; });
    hand.Shot("newcomer-03-tapped");
    hand.ClickCentre(GetDlgItem(sheet, IDOK));
    WaitFor([&] { return !IsWindow(sheet) && TextOf(inputField) == u"一"; });
    WaitFor([&] { return selectedRow().find(u'一') != std::u16string::npos; });
    inputAfterSheet = TextOf(inputField);
    rowAfterSheet = selectedRow();
    hand.Shot("newcomer-04-one-searched");

    // A custom entry from the Modules menu.
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Add/Edit Custom Entry..."}))
      return fail("Modules > Add/Edit Custom Entry... not reached"), done.store(true);
    HWND editor = AutoWaitForDialog(kEntryEditorDialog, 10000);
    if (!editor) return fail("the Add/Edit Entry dialog did not open"), done.store(true);
    if (!TypeInto(hand, GetDlgItem(editor, kSimpField), "我的词", u"我的词") ||
        !TypeInto(hand, GetDlgItem(editor, kPronField), "wo3 de5 ci2", u"wo3 de5 ci2") ||
        !TypeInto(hand, GetDlgItem(editor, kChineseDefnField), "my word", u"my word"))
      return fail("the entry's fields did not take what was typed"), done.store(true);
    hand.Shot("newcomer-05-entry-typed");
    hand.ClickCentre(GetDlgItem(editor, kEditorDoneButton));
    WaitFor([&] { return !IsWindow(editor); });
    hand.Shot("newcomer-06-entry-saved");

    // Looked up by its pronunciation.
    hand.ClickCentre(inputField);
    hand.Key("End BackSpace BackSpace BackSpace BackSpace");
    hand.Type("wodeci");
    WaitFor([&] {
      return TextOf(inputField) == u"wodeci" && selectedRow().find(u"我的词") != std::u16string::npos;
    });
    inputAfterTyping = TextOf(inputField);
    rowAfterTyping = selectedRow();
    hand.Shot("newcomer-07-wodeci");
    done.store(true);
  });
  const bool finished = RunUntil([&] { return done.load(); }, 240);
  if (!finished) done.store(true);
  user.join();
  ASSERT_TRUE(finished) << "the user's steps did not end in time";
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_NE(candidates.find(u'一'), std::u16string::npos);
  EXPECT_EQ(inputAfterSheet, u"一");
  EXPECT_NE(rowAfterSheet.find(u'一'), std::u16string::npos) << "its entry is listed";
  EXPECT_EQ(inputAfterTyping, u"wodeci");
  EXPECT_NE(rowAfterTyping.find(u"我的词"), std::u16string::npos) << "the new entry is listed";
}

}  // namespace
