// A Multiple-choice question over five choices, headless, in portrait and
// landscape at the head sizes a learner meets (28, every profile's, and
// 48): the headword shown, its pronunciation and definition asked. The
// question's line fits the band above the choices and is drawn there,
// before and after the answer; every choice shows; portrait keeps its one
// column.
#include <string>

#include "tests/flashui/field_probe.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_choices.h"

namespace {

using flashfix::FlashWindowTest;

struct QuestionCase {
  int width, height, dpi;
  int32_t headSize;
  int columns;  // of the choices
};

class ChoicesQuestionTest : public mainfix::OnEachScreen<FlashWindowTest, QuestionCase> {
 protected:
  // The headword's line is the content's first, whole, and drawn.
  void ExpectHeadwordShown() {
    const ProbeFieldLines lines = ProbeFieldLineInfo(Item(kTestIdDefinition));
    ASSERT_GT(lines.lineCount, 0);
    EXPECT_EQ(ProbeFieldTopLine(Item(kTestIdDefinition)), 0) << "the headword's line on top";
    EXPECT_LE(lines.lineHeight, lines.textHeight) << "a line taller than the content is not drawn";
    EXPECT_GT(DarkInRows(kTestIdDefinition, 0, lines.lineHeight), 100) << "the headword's pixels";
  }
};

TEST_P(ChoicesQuestionTest, TheHeadwordShowsAboveTheChoices) {
  const QuestionCase c = GetParam();
  Profile(kTestMultipleChoice, {cat_.a, cat_.d});
  WordLength(1, 1);
  Set(kProNumchoices, 5);
  Set(kProSimpleMultishow, 0);  // Headword
  Set(kProSimpleMultiask, 7);   // Pron + Defn
  Set(kProHeadsize, c.headSize);
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(session(), nullptr);
  const std::u16string question = TextOf(kTestIdDefinition);
  ASSERT_EQ(question.rfind(AtHeadSize(u"", c.headSize).substr(0, 3), 0), 0u) << "the headword at the head size";
  ExpectHeadwordShown();

  // Every choice shows, in the columns the screen needs, below the content.
  const auto* choices = static_cast<ChoicesState*>(GetControlState(Item(kTestIdChoices), u"SorviChoicesInfo"));
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(choices->columns, c.columns);
  EXPECT_EQ(choices->shownCount, 5);
  EXPECT_GE(choices->rows * choices->columns, 5);
  const RECT content = AutoGetWindowState(Item(kTestIdDefinition)).windowRect;
  const RECT buttons = AutoGetWindowState(Item(kTestIdChoices)).windowRect;
  EXPECT_LE(content.bottom, buttons.top);

  // Both parts answered: the headword stays on top with the answer below it.
  for (int part = 0; part < 2 && session()->state != kSessionAfterCorrect; ++part)
    ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, session()->correctChoice));
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
  EXPECT_NE(TextOf(kTestIdDefinition), question) << "the answer is in the content";
  ExpectHeadwordShown();
}

INSTANTIATE_TEST_SUITE_P(Screens, ChoicesQuestionTest,
                         ::testing::Values(QuestionCase{640, 480, 192, 28, 2}, QuestionCase{640, 480, 192, 48, 2},
                                           QuestionCase{480, 640, 192, 28, 1}, QuestionCase{480, 640, 192, 48, 1}),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "Head" +
                                  std::to_string(info.param.headSize);
                         });

}  // namespace
