// Taps that come in while the program is busy, on the main window's buttons
// and menu items that open a screen: the menus' dialogs, Manage
// Dictionaries' buttons and the reader's Start.
#include <cstring>

#include "app/main_actions.h"
#include "app/reader_options.h"
#include "app/reader_window.h"
#include "app/reader_window_state.h"
#include "platform/menu_automation.h"
#include "tests/app/dict_dialogs_fixture.h"
#include "tests/support/busy_taps.h"

namespace {

class BusyTapsTest : public dictfix::DictDialogsTest {
 protected:
  void TearDown() override {
    CloseReaderWindow();
    ReaderState = ReaderStateBlock{};
    DictDialogsTest::TearDown();
  }

  // Three taps on button `id` of the dialog `templateId` that `open` opens,
  // `prepare` run on it first; the dialog is closed after the look.
  void OnDialog(int templateId, int id, const std::function<void()>& open,
                const std::function<void(HWND)>& prepare = {}) {
    bool seen = false;
    const int hook = AutoHookDialog(templateId, [&](HWND dialog) {
      if (seen) return;
      seen = true;
      if (prepare) prepare(dialog);
      taps_.Tap(GetDlgItem(dialog, id), 3, [dialog] { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); });
    });
    open();
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_TRUE(seen) << "the dialog with the button opened";
  }
  // Three taps on item `id` of the menu of soft key `key`, from inside the
  // menu's loop: the tap on the key is queued first.
  void OnMenuItem(int key, UINT id) {
    AutoHoldInput(TRUE);
    const BOOL tapped = AutoMenuBarTap(main_, key);
    AutoHoldInput(FALSE);
    ASSERT_TRUE(tapped);
    taps_.After([&] {
      RECT item{};
      ASSERT_TRUE(AutoMenuItemRect(id, &item)) << "the menu opened with the item";
      taps_.TapAt(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, 3, {});
    });
    Pump();
  }

  // The reader's settings: a text file of My Documents, which Start opens.
  void StartOnAStory() {
    tree_.Write("My Documents/story.txt", std::vector<uint8_t>{'n', 'i', ' ', 'h', 'a', 'o'});
    LoadReaderSettings();
    ReaderState.settings.source = kReaderSourceTextFile;
    std::memset(ReaderState.settings.path, 0, sizeof ReaderState.settings.path);
    std::u16string(u"\\My Documents\\story.txt").copy(ReaderState.settings.path, kReaderPathUnits - 1);
    ReaderState.settings.encoding = kReaderUtf8;
    SaveReaderSettings();
  }

  // The user dictionary "Big" chosen: the row Configure is shown for.
  static void OnBig(HWND manage) { ChooseRow(manage, u"Big"); }

  busyfix::BusyTaps taps_;
};

void OpenManageDicts() { ExecuteAction(kActionManageDicts, 0); }
void OpenReader() { ExecuteAction(kActionOpenReader, 0); }

// Fault: the taps were addressed as they came in, to the button under them,
// and the later ones reached it from inside the loop of the screen the
// first had opened: Start opened three readers over one another (the lower
// two's documents were never closed, and closing the reader twice still
// left one). Now three quick taps open one screen, and closing it leaves
// none.
TEST_F(BusyTapsTest, ThreeTapsWhileBusyOpenOneScreen) {
  StartOnAStory();
  SetPref(kPrefHintsShown, 4);  // Preferences' first-time hint already seen: the panel alone opens
  const struct {
    const char* name;
    std::function<void()> road;
  } roads[] = {
      {"Dict > Preferences...", [&] { OnMenuItem(0, kMenuPreferences); }},
      {"Dict > Manage Dicts...", [&] { OnMenuItem(0, kMenuManageDicts); }},
      {"Dict > About...", [&] { OnMenuItem(0, kMenuAbout); }},
      {"Modules > Open Reader...", [&] { OnMenuItem(1, kMenuOpenReader); }},
      {"Modules > Send Entry To Reader...", [&] { OnMenuItem(1, kMenuSendToReader); }},
      {"Modules > Character Info...", [&] { OnMenuItem(1, kMenuCharInfo); }},
      {"Modules > Add/Edit Custom Entry...", [&] { OnMenuItem(1, kMenuAddEditEntry); }},
      {"Manage Dicts: New", [&] { OnDialog(kManageDictsDialog, kManageDictsCreate, OpenManageDicts); }},
      {"Manage Dicts: Configure", [&] { OnDialog(kManageDictsDialog, kManageDictsConfigure, OpenManageDicts, OnBig); }},
      {"Manage Dicts: the icon's colour",
       [&] { OnDialog(kManageDictsDialog, kManageDictsIcon, OpenManageDicts, OnBig); }},
      {"Reader: Start", [&] { OnDialog(kReaderStartDialog, kStartStart, OpenReader); }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.name);
    taps_.opened = taps_.left = -1;
    r.road();
    EXPECT_EQ(taps_.opened, 1);
    EXPECT_EQ(taps_.left, 0);
    EXPECT_TRUE(AutoOpenDialogs().empty()) << "the way back closed";
    EXPECT_EQ(ReaderState.window, nullptr);
    EXPECT_EQ(ReaderState.document, nullptr);
  }
}

// The reader keeps its state in the file: Start while a reader is open (a
// road the platform's rule does not close: the start dialog is not held by
// the reader) brings that reader to the front and opens nothing.
TEST_F(BusyTapsTest, StartWhileAReaderIsOpenBringsItForward) {
  StartOnAStory();
  HWND reader = nullptr, front = nullptr, after = nullptr;
  ReaderDocument* document = nullptr;
  ReaderDocument* documentAfter = nullptr;
  const int hook = AutoHookDialog(kReaderStartDialog, [&](HWND start) {
    Click(start, kStartStart);
    reader = ReaderState.window;
    document = ReaderState.document;
    Click(start, kStartStart);
    after = ReaderState.window;
    documentAfter = ReaderState.document;
    front = GetForegroundWindow();
    CloseReaderWindow();
    PostMessageW(start, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  });
  ExecuteAction(kActionOpenReader, 0);
  Pump();
  AutoUnhookDialog(hook);
  ASSERT_NE(reader, nullptr) << "Start opened the reader";
  EXPECT_EQ(after, reader);
  EXPECT_EQ(documentAfter, document) << "its document kept";
  EXPECT_EQ(front, reader);
  EXPECT_TRUE(AutoOpenDialogs().empty());
}

}  // namespace
