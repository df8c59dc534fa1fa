// Every test type on a landscape screen (640 x 480) at each head size a
// profile offers (14, 28, 48), headless: the question's first line (the
// headword wherever it is shown) fits the content above the answer and is
// drawn there, before the answer and after it, and the action row's and the
// answer's buttons lie apart, with five actions in the row.
#include <functional>
#include <string>
#include <vector>

#include "tests/flashui/field_probe.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

struct BandCase {
  int width, height, dpi;
  int32_t headSize;
};

class QuestionBandTest : public mainfix::OnEachScreen<FlashWindowTest, BandCase> {
 protected:
  // The content's first line is on top, whole, and drawn; with
  // `headword`, it is the headword at the profile's head size.
  void ExpectQuestionShown(bool headword) {
    ASSERT_TRUE(Shown(kTestIdDefinition)) << "the content";
    if (headword) {
      const std::u16string code = AtHeadSize(u"", static_cast<uint32_t>(GetParam().headSize)).substr(0, 3);
      EXPECT_EQ(TextOf(kTestIdDefinition).rfind(code, 0), 0u) << "the headword at the head size comes first";
    }
    const ProbeFieldLines lines = ProbeFieldLineInfo(Item(kTestIdDefinition));
    ASSERT_GT(lines.lineCount, 0);
    EXPECT_EQ(ProbeFieldTopLine(Item(kTestIdDefinition)), 0) << "the first line on top";
    EXPECT_LE(lines.lineHeight, lines.textHeight) << "a line taller than the content is not drawn";
    EXPECT_GT(DarkInRows(kTestIdDefinition, 0, lines.lineHeight), 30) << "the first line's pixels";
  }
  // The shown buttons of the bottom row (actions and answers) lie apart.
  void ExpectButtonsApart() {
    std::vector<std::pair<int, RECT>> shown;
    for (int id = kTestIdFirstActionSlot; id <= kTestIdLastAnswerButton; ++id)
      if (Shown(id)) shown.push_back({id, AutoGetWindowState(Item(id)).windowRect});
    EXPECT_EQ(TestWindow.actionCount, 5);
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        const RECT& a = shown[i].second;
        const RECT& b = shown[j].second;
        const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        EXPECT_FALSE(overlap) << shown[j].first << " and " << shown[i].first << " overlap";
      }
  }
  // The profile every type shares: the head size of the case and a fifth
  // action (the score) in the row.
  void Type(int32_t type, std::vector<int32_t> categories) {
    Profile(type, categories);
    Set(kProHeadsize, GetParam().headSize);
    Set(kProButtonscore, 1);
  }
  // The question, then the answer given, checked alike.
  void Check(bool headword, const std::function<void()>& answer) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(session(), nullptr);
    {
      SCOPED_TRACE("the question");
      ExpectQuestionShown(headword);
      ExpectButtonsApart();
    }
    const std::u16string question = TextOf(kTestIdDefinition);
    answer();
    ASSERT_NE(test(), nullptr);
    EXPECT_NE(TextOf(kTestIdDefinition), question) << "the answer is in the content";
    SCOPED_TRACE("the answer");
    ExpectQuestionShown(headword);
    ExpectButtonsApart();
  }
};

TEST_P(QuestionBandTest, ReviewOnly) {
  Type(kTestReviewOnly, {cat_.a});
  Set(kProSimpleReviewshow, 10);  // headword, reading and definition
  Check(true, [this] { TapButton(1152); });  // the next card
}

// The taller sketch box under the headword alone.
TEST_P(QuestionBandTest, SelfScoredWithTheTallerSketchBox) {
  Type(kTestSelfScored, {cat_.a});
  Set(kProSimpleSelfshow, 0);
  Set(kProShowdrawbox, 1);
  Set(kProDrawboxheight, 33);
  Check(true, [this] { TapButton(1152); });
  EXPECT_EQ(session()->state, kSessionAnswerShown);
  EXPECT_TRUE(Shown(kTestIdSketch)) << "the sketch box stays";
}

TEST_P(QuestionBandTest, MultipleChoice) {
  Type(kTestMultipleChoice, {cat_.a, cat_.d});
  WordLength(1, 1);
  Set(kProNumchoices, 5);
  Set(kProSimpleMultishow, 0);  // Headword
  Set(kProSimpleMultiask, 7);   // Pron + Defn
  Check(true, [this] {
    for (int part = 0; part < 2 && session()->state != kSessionAfterCorrect; ++part)
      ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, session()->correctChoice));
  });
}

// Headword and definition shown, the pronunciation typed over the keyboard.
TEST_P(QuestionBandTest, FreeAnswerInSyllables) {
  Type(kTestFreeAnswer, {cat_.a});
  WordLength(2, 2);
  Set(kProSimpleFreeshow, 5);  // Headword + Defn
  Set(kProSimpleFreeask, 2);   // Pronunciation
  Check(true, [this] {
    EXPECT_TRUE(Shown(kTestIdKeyboard)) << "the keyboard stays";
    for (int i = 0; i < 2; ++i)
      SendMessageW(Item(kTestIdFirstSyllable + i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(i == 0 ? u"ni3" : u"hao3"));
    ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, 0));
  });
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
}

// The headword written in the square: the reading and definition asked
// about.
TEST_P(QuestionBandTest, FreeAnswerInTheSquare) {
  Type(kTestFreeAnswer, {cat_.a});
  WordLength(1, 1);
  Set(kProSimpleFreeshow, 7);  // Pron + Defn
  Set(kProSimpleFreeask, 1);   // Headword
  Check(false, [this] {
    EXPECT_TRUE(Shown(kTestIdWritingBox)) << "the square";
    ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, 0));
  });
}

TEST_P(QuestionBandTest, TonePractice) {
  Type(kTestTonePractice, {cat_.a});
  WordLength(2, 2);
  Set(kProSimpleTonesshow, 5);  // Headword + Defn
  Check(true, [this] {
    for (int id : {int{kTestIdFirstSyllable}, kTestIdFirstSyllable + 1}) {
      SetFocus(Item(id));
      SendMessageW(Item(id), WM_CHAR, u'3', 0);
      Pump();
    }
  });
}

// No content here: the question is the reading beside the stroke box.
TEST_P(QuestionBandTest, StrokeOrder) {
  const int32_t e = Category(u"E", kCategoryRoot);
  Custom(4096, u"中", u"zhong1", u"middle", {e});
  Type(kTestStrokeOrder, {e});
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(Shown(kTestIdDefinition));
  ASSERT_TRUE(Shown(kTestIdStrokePron));
  RECT pron{};
  GetClientRect(Item(kTestIdStrokePron), &pron);
  EXPECT_GT(DarkInRows(kTestIdStrokePron, 0, pron.bottom), 30) << "the reading's pixels";
  ExpectButtonsApart();
  TapButton(1152);
  ExpectButtonsApart();
}

INSTANTIATE_TEST_SUITE_P(Landscape, QuestionBandTest,
                         ::testing::Values(BandCase{640, 480, 192, 14}, BandCase{640, 480, 192, 28},
                                           BandCase{640, 480, 192, 48}),
                         [](const ::testing::TestParamInfo<BandCase>& info) {
                           return "Head" + std::to_string(info.param.headSize);
                         });

}  // namespace
