// Pictures of the reader's screens for a person to look at, at 480 x 640
// and 192 dpi and at 240 x 320 and 96 dpi: the start dialog, the reader
// window with a word looked up, its section list, the popup, Jump To, New
// Bookmark and Manage Bookmarks, each over the whole screen. They are kept
// in the build folder (reader-shots/); the test checks that each screen
// fits the device's screen and that the controls a user needs are inside
// their window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/reader_dialogs.h"
#include "app/reader_start_dialog.h"
#include "platform/dialog_text.h"
#include "tests/app/reader_screen_fixture.h"

namespace {

struct Screen {
  const char* name;
  int width, height, dpi;
};

class ReaderShotTest : public mainfix::OnEachScreen<readerwin::ReaderScreenTest, Screen> {
 protected:
  void BeforeStart() override {
    databuild::ReaderDocumentSpec d;
    d.firstId = 7;
    d.title = u"中文 Lesson one";
    d.text = readerwin::Lines(200);
    d.sections = {{0, u"中国人", {{0, u"一", {}}, {400, u"二", {}}}}, {2000, u"好人", {}}};
    files_.push_back({"Program Files/Sorvi/docs.pdb", readerwin::DocumentFile({d})});
    ReaderScreenTest::BeforeStart();
  }
  void Save(const std::string& what) {
    std::filesystem::create_directories(SORVI_READER_SHOT_DIR);
    const std::string path = std::string(SORVI_READER_SHOT_DIR) + "/" + what + "-" + GetParam().name + ".png";
    EXPECT_TRUE(AutoSaveWindowPng(nullptr, path.c_str())) << path;
  }
  // Every visible child of `window` lies inside its client area.
  static void ExpectInside(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      RECT r{};
      GetWindowRect(child, &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ScreenToClient(window, &a);
      ScreenToClient(window, &b);
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && b.x <= client.right && b.y <= client.bottom)
          << "control " << GetDlgCtrlID(child) << " reaches outside its window";
    }
  }
  // A modal dialog of the reader, pictured and checked as it opens.
  void ShootDialog(int id, const std::string& what, const std::function<void()>& open) {
    bool seen = false;
    const int hook = AutoHookDialog(id, [&](HWND dialog) {
      seen = true;
      ExpectInside(dialog);
      // A screen-wide dialog is named by the task bar alone; a small one
      // keeps its caption.
      RECT r{};
      GetWindowRect(dialog, &r);
      const bool full = r.right - r.left == GetSystemMetrics(SM_CXSCREEN);
      EXPECT_EQ((GetWindowLongW(dialog, GWL_STYLE) & WS_CAPTION) == WS_CAPTION, !full) << what;
      Save(what);
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    open();
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_TRUE(seen) << what;
  }
};

TEST_P(ReaderShotTest, EveryScreenOfTheReader) {
  ShootDialog(kReaderStartDialog, "start", [&] { OpenReaderStartDialog(main_); });

  ASSERT_NE(OpenText(readerwin::Lines(200), [](ReaderSettings* s) { s->magnify = 1; }), nullptr);
  RECT window{};
  GetWindowRect(reader(), &window);
  EXPECT_EQ(window.right - window.left, GetParam().width);
  TapPage(3);
  ExpectInside(reader());
  // The percentage has room for its widest text on one line.
  RECT percent{};
  GetClientRect(Item(kReaderPercentLabel), &percent);
  EXPECT_LE(DialogTextWidth(u"100.00%", -1), percent.right) << "the percentage wraps";
  Save("window");
  AddBookmark(Doc(), u"Chapter 1");
  ShootDialog(kReaderJumpDialog, "jump-to", [] { OpenJumpToDialog(); });
  ShootDialog(kReaderNewBookmarkDialog, "new-bookmark", [] { OpenNewBookmarkDialog(); });
  ShootDialog(kReaderManageBookmarksDialog, "manage-bookmarks", [] { OpenManageBookmarksDialog(); });
  CloseReader();

  ASSERT_NE(OpenText(readerwin::Lines(200), [](ReaderSettings* s) { s->popupDefinition = 1; }), nullptr);
  TapPage(3);
  ASSERT_NE(ReaderState.popup, nullptr);
  ExpectInside(ReaderState.popup);
  Save("popup");
  CloseReader();

  LoadReaderSettings();
  ReaderState.settings.source = kReaderSourceDatabase;
  ReaderState.settings.firstId = 7;
  ReaderState.settings.secondId = 0;
  ReaderState.settings.showHighlight = 1;
  ASSERT_EQ(OpenReaderSource(main_, &ReaderState.settings), 0);
  ASSERT_NE(ShowReaderWindow(main_), nullptr);
  Pump();
  Advance(1000);
  RECT r{};
  GetClientRect(Item(kReaderSectionField), &r);
  AutoTapWindow(Item(kReaderSectionField), r.right / 2, r.bottom / 2);
  Pump();
  ASSERT_NE(Item(kReaderSectionList), nullptr);
  Save("sections");
}

INSTANTIATE_TEST_SUITE_P(Screens, ReaderShotTest,
                         ::testing::Values(Screen{"480x640-192dpi", 480, 640, 192},
                                           Screen{"240x320-96dpi", 240, 320, 96}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return info.param.dpi == 192 ? std::string("Large") : std::string("Small");
                         });

}  // namespace
