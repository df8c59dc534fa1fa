// The Input sheet's handwriting page with the scripted recogniser: when it
// recognises under preference 146 (each stroke, after a delay, only on
// demand), what happens to the ink, how the best candidate is entered and
// kept (preference 147), Undo and Clear, how many candidates a page shows,
// and the page without a recogniser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_state.h"
#include "platform/screen.h"
#include "tests/app/input_sheet_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

using sheetfix::GridOf;
using sheetfix::GridText;

constexpr char16_t kTenCandidates[] = u"一二三四五六七八九十";

class SheetHandwritingTest : public sheetfix::SheetTest {
 protected:
  SheetHandwritingTest() { scripted_ = true; }
  void SetUp() override {
    sheetfix::SheetTest::SetUp();
    SetPref(kPrefInputKindWide, kHandwritingPage);
    SetPref(kPrefAutoEnterCandidate, 1);
    SetTarget(u"ab", 2);
  }
  static HWND Box(HWND page) { return GetDlgItem(page, kHandwritingBox); }
  static HWND Field(HWND page) { return GetDlgItem(page, kHandwritingField); }
  static uint16_t Strokes(HWND page) { return GetInkStrokeCount(GetCaptureboxState(Box(page))); }
};

TEST_F(SheetHandwritingTest, AtEveryStrokeTheInkSoFarIsRecognisedAndTheBestReplacesTheLast) {
  SetPref(kPrefAutoRecognize, -1);
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    const std::u16string best = u"一二三";
    for (int stroke = 1; stroke <= 3; ++stroke) {
      SCOPED_TRACE(stroke);
      Script(std::u16string(1, best[stroke - 1]) + u"人");
      Stroke(Box(page), 0.2 * stroke);
      EXPECT_EQ(Recognitions(), 1);
      EXPECT_EQ(StrokesLastRecognised(), stroke) << "all the ink so far";
      EXPECT_EQ(Strokes(page), stroke) << "the ink is kept";
      EXPECT_EQ(FieldText(Field(page)), u"ab" + std::u16string(1, best[stroke - 1]));
      EXPECT_EQ(Selection(Field(page)), (2u << 16) | 3u) << "the entered character stays selected";
    }
    // Undo recognises what is left.
    Script(u"二");
    Click(page, kUndoStrokeButton);
    EXPECT_EQ(Strokes(page), 2);
    EXPECT_EQ(Recognitions(), 1);
    EXPECT_EQ(StrokesLastRecognised(), 2);
    EXPECT_EQ(FieldText(Field(page)), u"ab二");
    // Clear keeps the entered character: the caret after it, nothing selected.
    Click(page, kClearInkButton);
    EXPECT_EQ(Strokes(page), 0);
    EXPECT_EQ(Selection(Field(page)), 0u);
    EXPECT_EQ(Caret(Field(page)), 3u);
  });
  EXPECT_EQ(InputText(), u"ab二");
}

TEST_F(SheetHandwritingTest, WithADelayAStrokeInTimePostponesTheRecognition) {
  SetPref(kPrefAutoRecognize, 500);
  Script(u"二人");
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    Stroke(Box(page), 0.3);
    Advance(300);
    Stroke(Box(page), 0.7);
    Advance(499);
    EXPECT_EQ(Recognitions(), 0) << "the second stroke began the wait again";
    Advance(1);
    EXPECT_EQ(Recognitions(), 1);
    EXPECT_EQ(StrokesLastRecognised(), 2);
    EXPECT_EQ(Strokes(page), 0) << "the ink is cleared";
    EXPECT_EQ(FieldText(Field(page)), u"ab二");
    EXPECT_EQ(Selection(Field(page)), (2u << 16) | 3u);
    EXPECT_EQ(GridText(GridOf(page, kCandidateGrid)), u"二人");
  });
}

TEST_F(SheetHandwritingTest, WithoutAutomaticRecognitionRecognizeEntersAndKeepsTheBest) {
  SetPref(kPrefAutoRecognize, 0);
  Script(u"二人");
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    Stroke(Box(page), 0.3);
    Stroke(Box(page), 0.7);
    Advance(5000);
    EXPECT_EQ(Recognitions(), 0);
    EXPECT_EQ(Strokes(page), 2);
    Click(page, kRecognizeButton);
    EXPECT_EQ(Recognitions(), 1);
    EXPECT_EQ(Strokes(page), 0);
    EXPECT_EQ(FieldText(Field(page)), u"ab二");
    EXPECT_EQ(Selection(Field(page)), 0u) << "committed";
    EXPECT_EQ(Caret(Field(page)), 3u);
    // Recognize again without ink: nothing recognised, nothing entered.
    Click(page, kRecognizeButton);
    EXPECT_EQ(Recognitions(), 1);
    EXPECT_EQ(FieldText(Field(page)), u"ab二");
  });
}

TEST_F(SheetHandwritingTest, TheOptionsChooseTheCharactersAndPersist) {
  SetPref(kPrefAutoRecognize, 0);
  SetPref(kPrefRecognizeSimplified, 1);
  SetPref(kPrefRecognizeTraditional, 0);
  SetPref(kPrefRecognizeRare, 1);
  Script(u"二");
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    EXPECT_EQ(IsDlgButtonChecked(page, kSimplifiedCheck), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, kTraditionalCheck), BST_UNCHECKED);
    CheckDlgButton(page, kRareCheck, BST_UNCHECKED);
    Click(page, kRareCheck);
    Stroke(Box(page));
    Click(page, kRecognizeButton);
    int calls = 0, maxCount = 0;
    uint32_t flags = 0;
    const int16_t* ink = nullptr;
    lastCall_(&calls, &maxCount, &flags, &ink);
    EXPECT_EQ(flags, HandwritingFlags(1, 0, 0));
  });
  EXPECT_EQ(Pref(kPrefRecognizeRare), 0);
}

TEST_F(SheetHandwritingTest, ANewSheetShowsTheLastCandidatesAgain) {
  SetPref(kPrefAutoRecognize, -1);
  Script(u"二人");
  RunSheet(input(), [&](HWND sheet) { Stroke(Box(Page(sheet, kHandwritingPage))); });
  std::u16string shown;
  RunSheet(input(), [&](HWND sheet) { shown = GridText(GridOf(Page(sheet, kHandwritingPage), kCandidateGrid)); });
  EXPECT_EQ(shown, u"二人");
}

// How many of the recogniser's ten candidates a page shows: 9 while it is
// taller than 240 units, else all ten.
class SheetCandidateCountTest : public SheetHandwritingTest,
                                public ::testing::WithParamInterface<std::tuple<int, int, int>> {
 protected:
  SheetCandidateCountTest() {
    width_ = std::get<0>(GetParam());
    height_ = std::get<1>(GetParam());
    dpi_ = std::get<2>(GetParam());
  }
};

TEST_P(SheetCandidateCountTest, ATallPageShowsNineOfTen) {
  SetPref(kPrefAutoRecognize, -1);
  Script(kTenCandidates);
  int height = 0;
  std::u16string shown;
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    int width = 0;
    PageUnits(page, &width, &height);
    Stroke(Box(page));
    shown = GridText(GridOf(page, kCandidateGrid));
  });
  EXPECT_EQ(shown, std::u16string(kTenCandidates).substr(0, height > 240 ? 9 : 10)) << "page height " << height;
}

INSTANTIATE_TEST_SUITE_P(Screens, SheetCandidateCountTest,
                         ::testing::Values(std::make_tuple(240, 320, 96), std::make_tuple(480, 640, 192),
                                           std::make_tuple(480, 800, 192)));

class SheetWithoutRecogniserTest : public sheetfix::SheetTest {};

TEST_F(SheetWithoutRecogniserTest, RecognitionSaysSoAndTheRestWorks) {
  ASSERT_EQ(AppContextPointer->hwrEngine, nullptr);
  SetPref(kPrefInputKindWide, kHandwritingPage);
  SetPref(kPrefAutoRecognize, 0);
  SetTarget(u"", 0);
  AutoExpectMessageBox(
      u"Cannot access the handwriting recognition engine; please make sure that you've installed the file "
      u"\"Quillet.dll\" to your handheld's internal memory (the installer should have put it there by default).",
      u"No Handwriting Recognizer", IDOK);
  RunSheet(input(), [&](HWND sheet) {
    HWND page = Page(sheet, kHandwritingPage);
    Stroke(GetDlgItem(page, kHandwritingBox));
    Click(page, kRecognizeButton);
    TapCell(page, kCandidateGrid, u'你');
    ShowPage(sheet, kKeyboardPage);
    TapCell(Page(sheet, kKeyboardPage), kKeyboardGrid, u'x');
  });
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(InputText(), u"你x");
}

}  // namespace
