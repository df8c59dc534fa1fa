// The main window as a user meets it: a restart shows the entry the user
// left; the history drop-down under the input field lies above everything
// for the pen and the eye, and a tap on a row searches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dict_set.h"
#include "platform/automation.h"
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

// The drop-down opens over the definition: a tap on its second row puts that
// query into the field and searches it, and the definition repainting
// underneath does not show through.
TEST_F(MainWindowUseTest, AHistoryDropDownRowTappedFillsTheFieldAndSearches) {
  SetPref(kPrefSearchDelay, 0);
  ASSERT_NE(Pref(kPrefExtraButton), 0);
  for (const char16_t* query : {u"good", u"zhongwen", u"person"}) {
    SetInputText(query);
    Pump();
  }
  ASSERT_EQ(LookupGetRecentQueryCount(session()), 3u);
  WCHAR second[64] = {};
  LookupGetRecentQueryText(session(), 1, second, 64);
  ASSERT_EQ(std::u16string(second), u"zhongwen");

  RECT field{};
  GetClientRect(input(), &field);
  ASSERT_TRUE(AutoTapWindow(input(), field.right - 3, field.bottom / 2));
  Pump();
  HWND drop = GetDlgItem(main_, kMainRecentList);
  ASSERT_NE(drop, nullptr);
  RECT dropRect{}, definitionRect{};
  GetWindowRect(drop, &dropRect);
  GetWindowRect(definition(), &definitionRect);
  RECT over{};
  ASSERT_TRUE(IntersectRect(&over, &dropRect, &definitionRect)) << "the drop-down lies over the definition";

  // The definition repaints under the open list: the list stays on top.
  RECT client{};
  GetClientRect(drop, &client);
  const auto rows = static_cast<int>(SendMessageW(drop, kListGetInfo, 4, 0));
  ASSERT_GE(rows, 2);
  const int rowHeight = client.bottom / rows;
  std::vector<uint32_t> before;
  for (int y = 0; y < client.bottom; y += 3) before.push_back(AutoGetPixel(drop, client.right / 2, y));
  InvalidateRect(definition(), nullptr, TRUE);
  UpdateWindow(definition());
  std::vector<uint32_t> after;
  for (int y = 0; y < client.bottom; y += 3) after.push_back(AutoGetPixel(drop, client.right / 2, y));
  EXPECT_EQ(after, before);

  ASSERT_TRUE(AutoTapWindow(drop, client.right / 2, rowHeight + rowHeight / 2));
  Pump();
  EXPECT_EQ(GetDlgItem(main_, kMainRecentList), nullptr);
  EXPECT_EQ(InputText(), u"zhongwen");
  EXPECT_EQ(Query(), u"zhongwen");
  EXPECT_NE(DefinitionText().find(u"Chinese language"), std::u16string::npos);
}

}  // namespace
