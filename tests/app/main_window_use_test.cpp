// The main window as a user meets it from one start to the next: a restart
// shows the entry the user left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dict_set.h"
#include "tests/app/main_window_fixture.h"

namespace {

using mainfix::MainWindowTest;

class MainWindowUseTest : public MainWindowTest {
 protected:
  // Quits as the user does (the window goes, then the application) and
  // starts again over the same device folder and saved records.
  void Restart() {
    DestroyWindow(main_);
    main_ = nullptr;
    Drain();
    ShutdownApplication();
    UnregisterClassW(u"SORVIENGINE", GetModuleHandleW(nullptr));
    iaActivated = 1;
    skipRescanOnce = 1;
    ASSERT_EQ(InitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL, u""), 1);
    main_ = AppMainWindow;
    ASSERT_NE(main_, nullptr);
    Pump();
  }
};

// The entry shown when the user quit comes back with its row selected in the
// full word list, whether it was reached from a result list or a row.
TEST_F(MainWindowUseTest, ARestartShowsTheLastEntryAndItsRow) {
  SetPref(kPrefSearchDelay, 0);
  struct Case {
    const char* how;
    std::u16string typed;
    int rowTapped;  // -1: the search's own choice
  } cases[] = {
      {"picked from several results", u"good", 1},
      {"the only result", u"zhongwen", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SetInputText(u"");
    Type(c.typed);
    if (c.rowTapped >= 0) {
      ASSERT_TRUE(LookupIsShowingResults(session()));
      SendMessageW(list(), kListSetInfo, 2, c.rowTapped);
      NMHDR tap{};
      Notify(list(), kListChooseCode, &tap);
      Pump();
    }
    const std::u16string shown = DefinitionText();
    ASSERT_FALSE(shown.empty());
    const uint16_t slot = LookupGetCurrentDict(session());
    const uint32_t entry = session()->currentEntry;

    Restart();
    EXPECT_EQ(InputText(), u"");
    EXPECT_EQ(DefinitionText(), shown);
    EXPECT_FALSE(LookupIsShowingResults(session()));
    EXPECT_EQ(ListInfo(1), GetDictEntryCount(engine(), slot));
    EXPECT_EQ(ListInfo(2), static_cast<uint32_t>(GetDictPositionOfEntry(engine(), slot, static_cast<int32_t>(entry))));
  }
}

}  // namespace
