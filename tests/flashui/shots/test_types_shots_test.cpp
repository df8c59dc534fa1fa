// Each test type's question and answer in a real SDL window under Xvfb, in
// portrait (480 x 640) and landscape (640 x 480), with the clock and the
// timer in the top fields: Review Only, Self-scored, Multiple-choice (also
// with five choices under the headword at head sizes 28 and 48),
// Free-answer, Tone Practice and Stroke Order. The pictures are kept for a
// person to look at; what each side must hold is checked as well.
#include <gtest/gtest.h>

#include <string>

#include "tests/flashui/shots/screen_shots_fixture.h"
#include "toolkit/control_strokebox.h"

namespace flashfix {
namespace {

class TestTypesShotsTest : public ScreenShotsTest {
 protected:
  // The profile every type shares here: the clock and the timer shown.
  void Type(int32_t type, std::vector<int32_t> categories) {
    Profile(type, categories);
    Set(kProTopfield1, 1);
    Set(kProTopfield2, 2);
  }
  void Both(const char* name, const std::function<void()>& answer) {
    ASSERT_NE(Open(), nullptr);
    Save(test(), (std::string(name) + "-question").c_str());
    answer();
    ASSERT_NE(test(), nullptr);
    Save(test(), (std::string(name) + "-answer").c_str());
  }
  void Tones(std::initializer_list<int> ids) {
    for (int id : ids) {
      SetFocus(Item(id));
      SendMessageW(Item(id), WM_CHAR, u'3', 0);
      Pump();
    }
  }
};

TEST_P(TestTypesShotsTest, ReviewOnly) {
  Type(kTestReviewOnly, {cat_.a});
  Set(kProSimpleReviewshow, 10);  // headword, reading and definition
  Both("review-only", [this] { TapButton(1152); });  // the next card
  EXPECT_EQ(session()->questionIndex, 1);
}

TEST_P(TestTypesShotsTest, SelfScored) {
  Type(kTestSelfScored, {cat_.a});
  Set(kProSimpleSelfshow, 0);
  Both("self-scored", [this] { TapButton(1152); });
  EXPECT_EQ(session()->state, kSessionAnswerShown);
}

TEST_P(TestTypesShotsTest, MultipleChoice) {
  OneCharacterChoices({cat_.a}, 3, true);
  Set(kProTopfield1, 1);
  Set(kProTopfield2, 2);
  Both("multiple-choice", [this] { ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, (session()->correctChoice + 1) % 3)); });
  EXPECT_EQ(session()->state, kSessionAfterIncorrect);
}

// Five choices with the headword shown and its pronunciation and
// definition asked, at the head size every profile starts with and at 48:
// the headword above the choices, before and after the answer.
TEST_P(TestTypesShotsTest, MultipleChoiceHeadwordAtTwoHeadSizes) {
  for (int32_t head : {28, 48}) {
    SCOPED_TRACE(head);
    Type(kTestMultipleChoice, {cat_.a, cat_.d});
    WordLength(1, 1);
    Set(kProNumchoices, 5);
    Set(kProSimpleMultishow, 0);  // Headword
    Set(kProSimpleMultiask, 7);   // Pron + Defn
    Set(kProHeadsize, head);
    Both(("multiple-choice-head" + std::to_string(head)).c_str(), [this] {
      for (int part = 0; part < 2 && session()->state != kSessionAfterCorrect; ++part)
        ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, session()->correctChoice));
    });
    EXPECT_EQ(session()->state, kSessionAfterCorrect);
    CloseWindow();
  }
}

TEST_P(TestTypesShotsTest, FreeAnswer) {
  Type(kTestFreeAnswer, {cat_.a});
  WordLength(2, 2);
  Set(kProSimpleFreeshow, 0);
  Set(kProSimpleFreeask, 2);
  Both("free-answer", [this] {
    for (int i = 0; i < 2; ++i) SendMessageW(Item(kTestIdFirstSyllable + i), WM_SETTEXT, 0,
                                             reinterpret_cast<LPARAM>(i == 0 ? u"ni3" : u"hao3"));
    ASSERT_TRUE(SendTestCommand(kCmdCheckAnswer, 0));
  });
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
}

TEST_P(TestTypesShotsTest, TonePractice) {
  Type(kTestTonePractice, {cat_.a});
  WordLength(2, 2);
  Set(kProSimpleTonesshow, 5);
  Both("tone-practice", [this] {
    EXPECT_EQ(TextOf(kTestIdFirstSyllable), u"ni");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 1), u"hao");
    Tones({kTestIdFirstSyllable, kTestIdFirstSyllable + 1});
  });
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
  EXPECT_NE(TextOf(kTestIdDefinition).find(u"hǎo"), std::u16string::npos);
}

TEST_P(TestTypesShotsTest, StrokeOrder) {
  const int32_t e = Category(u"E", kCategoryRoot);
  Custom(4096, u"中", u"zhong1", u"middle", {e});
  Type(kTestStrokeOrder, {e});
  Both("stroke-order", [this] { TapButton(1152); });
  EXPECT_EQ(session()->state, kSessionAfterIncorrect);
}

INSTANTIATE_TEST_SUITE_P(Screens, TestTypesShotsTest,
                         ::testing::Values(Screen{480, 640, 192}, Screen{640, 480, 192}), ScreenName);

}  // namespace
}  // namespace flashfix
