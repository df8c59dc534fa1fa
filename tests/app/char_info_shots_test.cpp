// Pictures of the character information sheet over the main window, on
// the device's usual screen (480 x 640 at 192 dpi) and a small one (240 x
// 320 at 96 dpi): the details page in both views, the stroke order half
// drawn, the compounds, and the two message pages without data. They are
// kept in the build folder (char-info-shots/) for a person to look at; the
// test checks that every control a page shows lies inside it without
// covering another.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/screen.h"
#include "tests/app/char_info_fixture.h"
#include "tests/app/input_sheet_fixture.h"

namespace {

struct Screen {
  const char* name;
  int width, height, dpi;
};

class CharInfoShotTest : public mainfix::OnEachScreen<charfix::CharInfoTest, Screen> {
 protected:
  CharInfoShotTest() {
    more_ = true;
  }
  void BeforeStart() override {
    charfix::CharInfoTest::BeforeStart();
    tree_.Write("Program Files/Sorvi/radicals.pdb", sheetfix::RadicalFile());
  }
  // The screen with the sheet on it, and the page's controls checked.
  void Shoot(HWND page, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_NE(page, nullptr);
    Pump();
    sheetfix::ExpectChildrenFitApart(page);
    const std::string path = std::string(SORVI_CHARINFO_SHOT_DIR) + "/" + name + "-" + GetParam().name + ".png";
    std::filesystem::create_directories(SORVI_CHARINFO_SHOT_DIR);
    std::filesystem::remove(path);
    EXPECT_TRUE(AutoSaveWindowPng(nullptr, path.c_str()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
};

class CharInfoMissingShotTest : public CharInfoShotTest {
 protected:
  CharInfoMissingShotTest() {
    reference_ = charfix::kNoReference;
    strokes_ = false;
  }
};

TEST_P(CharInfoShotTest, EveryPageFitsTheScreen) {
  SetPref(kPrefCharInfoPage, 0);
  SetPref(kPrefDetailsView, 0);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    HWND details = Page(sheet, kDetailsPage);
    Shoot(details, "char-info-2800-selected");
    Click(details, kAllDetailsButton);
    Shoot(details, "char-info-2800-all");
    Click(details, kSelectedDetailsButton);
    HWND strokes = ShowPage(sheet, kStrokeOrderPage);
    Tap(strokes, kStrokeStepButton);
    Tap(strokes, kStrokeStepButton);
    Shoot(strokes, "char-info-2820");
    SetPref(kPrefDetailLevel, 2);
  }));
  EXPECT_TRUE(RunSheet(main_, u'人', [&](HWND sheet) {
    HWND compounds = ShowPage(sheet, kCompoundsPage);
    PickRow(compounds, kCompoundsStartList, 0);
    Shoot(compounds, "char-info-2840");
  }));
}

TEST_P(CharInfoMissingShotTest, TheMessagePagesFitTheScreen) {
  SetPref(kPrefCharInfoPage, 0);
  EXPECT_TRUE(RunSheet(main_, u'你', [&](HWND sheet) {
    Shoot(Page(sheet, kDetailsPage), "char-info-2818");
    Shoot(ShowPage(sheet, kStrokeOrderPage), "char-info-2839");
  }));
}

const auto kScreens = ::testing::Values(Screen{"480x640-192dpi", 480, 640, 192}, Screen{"240x320-96dpi", 240, 320, 96});
std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
INSTANTIATE_TEST_SUITE_P(Screens, CharInfoShotTest, kScreens, ScreenName);
INSTANTIATE_TEST_SUITE_P(Screens, CharInfoMissingShotTest, kScreens, ScreenName);

}  // namespace
