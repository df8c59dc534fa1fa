// Pictures of the pop-up definition with its input line (6620) over the main
// window, on the device's usual screen (480 x 640 at 192 dpi) and a small
// one (240 x 320 at 96 dpi), with every button shown (the middle one of
// three results, and the way to the main window). They are kept in the
// build folder (popup-definition-shots/) for a person to look at; the test
// checks that the dialog lies on the screen's work area and that every
// control it shows lies inside it without covering another.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_screens.h"
#include "app/popup_definition.h"
#include "app/popup_definition_state.h"
#include "app/popup_definition_view.h"
#include "engine/link_lookup.h"
#include "engine/search_results.h"
#include "platform/dialog.h"
#include "platform/screen.h"
#include "resources/popup_dialogs.h"
#include "tests/app/main_window_fixture.h"

namespace {

using mainfix::Shows;

struct Screen {
  const char* name;
  int width, height, dpi;
};

class PopupShotTest : public mainfix::OnEachScreen<mainfix::MainWindowTest, Screen> {
 protected:
  void BeforeStart() override { FillAppSeams(&AppSeams); }
  void TearDown() override {
    AutoUnhookDialog(hook_);
    mainfix::MainWindowTest::TearDown();
  }
  int hook_ = 0;
};

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_P(PopupShotTest, TheDialogWithItsLineFitsTheScreen) {
  SetPref(kPrefSearchDelay, 0);
  SetPref(kPrefPopupInputLine, 1);
  Type(u"nihao");
  const std::string path = std::string(SORVI_POPUP_SHOT_DIR) + "/popup-6620-" + GetParam().name + ".png";
  std::filesystem::create_directories(SORVI_POPUP_SHOT_DIR);
  std::filesystem::remove(path);
  bool looked = false;
  hook_ = AutoHookDialog(6620, [&](HWND dialog) {
    looked = true;
    // Three results, the second shown: both arrows are there.
    SearchResultList* list = NewResultList(0);
    const uint16_t slot = LookupGetCurrentDict(session());
    for (uint32_t entry : {0u, 1u, 2u}) AddResultListItem(list, slot, entry);  // 你, 你好, 你们
    LinkLookupSetResults(PopupDefinition.lookup, list, 1);
    FreeResultList(list);
    RefreshPopupDefinition();
    Pump();
    EXPECT_TRUE(Shows(FieldText(GetDlgItem(dialog, kPopupDefinitionField)), u"hello"));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer{};
    GetWindowRect(dialog, &outer);
    EXPECT_TRUE(Inside(outer, work)) << outer.left << "," << outer.top << " " << outer.right << "," << outer.bottom;
    RECT client{};
    GetClientRect(dialog, &client);
    std::vector<std::pair<int, RECT>> shown;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      RECT r{};
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      const int id = GetWindowLongW(c, GWL_ID);
      EXPECT_TRUE(Inside(r, client)) << "control " << id;
      for (const auto& [other, o] : shown) EXPECT_FALSE(Overlap(r, o)) << "controls " << id << " and " << other;
      shown.emplace_back(id, r);
    }
    // The line, the definition, the position and the eleven buttons.
    EXPECT_EQ(shown.size(), 14u);
    EXPECT_TRUE(AutoSaveWindowPng(nullptr, path.c_str()));
    EndDialog(dialog, IDCANCEL);
  });
  ShowPopupDefinition(main_, u"你好", 1, 0, -1);
  EXPECT_TRUE(looked);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Screens, PopupShotTest,
                         ::testing::Values(Screen{"480x640-192dpi", 480, 640, 192},
                                           Screen{"240x320-96dpi", 240, 320, 96}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
