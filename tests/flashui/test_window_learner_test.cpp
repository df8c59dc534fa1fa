// The test window as a learner meets it, judged from what it draws: the
// headword at the profile's head size on both sides of the card, Tone
// Practice's syllables in their boxes and its answer's reading once
// checked, the outline to draw over on every Stroke Order card, and a held
// action button drawn at rest again once its menu is done.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/menu_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_selector.h"
#include "toolkit/ui_scale.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowLearnerTest : public FlashWindowTest {
 protected:
  // The control's client pixels, rows of 0xRRGGBB (the frame and scroll
  // bar left out).
  std::vector<uint32_t> ClientPixels(int id, int* width, int* height) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(Item(id), &pixels, &w, &h));
    const AutoWindowState state = AutoGetWindowState(Item(id));
    const int left = state.clientRect.left - state.windowRect.left, top = state.clientRect.top - state.windowRect.top;
    *width = state.clientRect.right - state.clientRect.left;
    *height = state.clientRect.bottom - state.clientRect.top;
    std::vector<uint32_t> client;
    for (int y = 0; y < *height; ++y)
      for (int x = 0; x < *width; ++x) client.push_back(pixels[(top + y) * w + left + x] & 0xFFFFFF);
    return client;
  }
  static bool Dark(uint32_t p) { return (p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80; }
  // The height of the first band of rows with ink in the field: the first
  // line's drawn glyphs.
  int FirstInkBand(int id) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(id, &w, &h);
    int first = -1;
    for (int y = 0; y < h; ++y) {
      bool ink = false;
      for (int x = 0; x < w && !ink; ++x) ink = Dark(pixels[y * w + x]);
      if (ink && first < 0) first = y;
      if (!ink && first >= 0) return y - first;
    }
    return first < 0 ? 0 : h - first;
  }
  // Pure black pixels in a control: the stroke box's outlines.
  int BlackPixels(int id) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(id, &w, &h);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), 0u));
  }
  int SlotOf(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
};

// "Head size" sets the headword's size: the question's (the card's own
// headword line) and the revealed linked entry's (the dictionary's own
// size before), measured from the rows drawn.
TEST_F(TestWindowLearnerTest, TheHeadwordFollowsTheHeadSize) {
  struct Drawn {
    int question, answer;
  };
  auto drawnAt = [&](int32_t headSize) {
    Profile(kTestSelfScored, {cat_.a});
    WordLength(1, 1);
    Set(kProSimpleSelfshow, 0);  // the headword
    Set(kProDefnsize, 14);
    Set(kProHeadsize, headSize);
    Drawn d{};
    if (!Open()) return d;
    EXPECT_EQ(session()->currentCard, cards_.ni);
    d.question = FirstInkBand(kTestIdDefinition);
    TapButton(1152);  // reveal
    EXPECT_EQ(session()->state, kSessionAnswerShown);
    d.answer = FirstInkBand(kTestIdDefinition);
    CloseWindow();
    return d;
  };
  const Drawn small = drawnAt(14), large = drawnAt(48);
  ASSERT_GT(small.question, 0);
  ASSERT_GT(small.answer, 0);
  EXPECT_GE(large.question, 2 * small.question) << small.question << " rows at 14, " << large.question << " at 48";
  EXPECT_GE(large.answer, 2 * small.answer) << small.answer << " rows at 14, " << large.answer << " at 48";
}

// Tone Practice on 你好: each box shows its syllable without the tone, the
// tone digits go behind them, and once checked the card shows its reading
// with the tones, whether the question showed the whole entry's fields
// (headword and definition) or only the card's headword.
TEST_F(TestWindowLearnerTest, TonePracticeShowsTheSyllablesAndTheReading) {
  for (int32_t show : {5, 0}) {
    SCOPED_TRACE(show == 5 ? "headword and definition" : "headword");
    Profile(kTestTonePractice, {cat_.a});
    WordLength(2, 2);
    Set(kProSimpleTonesshow, show);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.nihao);
    ASSERT_EQ(TestWindow.entryKind, kTestEntrySyllables);
    EXPECT_TRUE(Shown(kTestIdFirstSyllable));
    EXPECT_TRUE(Shown(kTestIdFirstSyllable + 1));
    EXPECT_FALSE(Shown(kTestIdFirstSyllable + 2));
    EXPECT_EQ(TextOf(kTestIdFirstSyllable), u"ni");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 1), u"hao");
    EXPECT_EQ(TextOf(kTestIdDefinition).find(u"hǎo"), std::u16string::npos) << "the question hides the tones";
    for (int i = 0; i < 2; ++i) {
      SetFocus(Item(kTestIdFirstSyllable + i));
      SendMessageW(Item(kTestIdFirstSyllable + i), WM_CHAR, u'3', 0);
      Pump();
    }
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->state, kSessionAfterCorrect) << "the second tone checks the answer";
    EXPECT_EQ(TextOf(kTestIdFirstSyllable), u"ni3");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 1), u"hao3");
    const std::u16string shown = TextOf(kTestIdDefinition);
    EXPECT_NE(shown.find(u"nǐ"), std::u16string::npos);
    EXPECT_NE(shown.find(u"hǎo"), std::u16string::npos);
    // The next card's first box takes the tones again, focused.
    TapButton(1152);
    ASSERT_EQ(session()->currentCard, cards_.zhongguo);
    EXPECT_EQ(TextOf(kTestIdFirstSyllable), u"zhong");
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 1), u"guo");
    EXPECT_EQ(GetFocus(), Item(kTestIdFirstSyllable));
    const auto* box = static_cast<const SelectorState*>(GetControlState(Item(kTestIdFirstSyllable), u"SorviSelectorInfo"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mode, kSelectorToneFocused);
    CloseWindow();
  }
}

// Every card of a Stroke Order session shows the outline to draw over, not
// only the first; so does the box after Clear.
TEST_F(TestWindowLearnerTest, EveryStrokeOrderCardShowsItsOutline) {
  const int32_t e = Category(u"E", kCategoryRoot);
  Custom(4096, u"一", u"yi1", u"one", {e});
  Custom(4096, u"中", u"zhong1", u"middle", {e});
  Custom(4096, u"永", u"yong3", u"forever", {e});
  Profile(kTestStrokeOrder, {e});
  ASSERT_NE(Open(), nullptr);
  for (int card = 1; card <= 3; ++card) {
    SCOPED_TRACE("card " + std::to_string(card));
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(TestWindow.strokeMode, 1) << "drawing";
    EXPECT_GT(BlackPixels(kTestIdStrokeBox), 40) << "an empty box";
    flashfix::Press(test(), kTestIdStrokeClear);
    Pump();
    EXPECT_GT(BlackPixels(kTestIdStrokeBox), 40) << "an empty box after Clear";
    TapButton(1152);  // check
    if (card < 3) TapButton(1152);  // next
  }
}

// A held button whose menu changed the card (± then "Double") is drawn as
// it was before the press, not left inverted.
TEST_F(TestWindowLearnerTest, AHeldButtonIsDrawnAtRestAfterItsMenu) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProButtonscore, 1);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.ni);
  const int slot = SlotOf(kCmdScoreChange);
  ASSERT_NE(slot, 0);
  int w = 0, h = 0;
  const std::vector<uint32_t> atRest = ClientPixels(slot, &w, &h);
  const AutoWindowState state = AutoGetWindowState(Item(slot));
  const int x = (state.clientRect.left + state.clientRect.right) / 2;
  const int y = (state.clientRect.top + state.clientRect.bottom) / 2;
  AutoMenuClearHistory();
  AutoMenuScriptChooseText(u"Double");
  Advance(kTestDebounceMs + 1);
  AutoPenDown(x, y);
  EXPECT_NE(ClientPixels(slot, &w, &h), atRest) << "pressed, the button is inverted";
  Advance(kHoldTime);
  AutoPenUp(x, y);
  Pump();
  ASSERT_EQ(AutoMenuHistory().size(), 1u) << "the hold opened the score menu";
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(ScoreRow(cards_.ni).score, 300) << "doubled";
  EXPECT_EQ(ClientPixels(slot, &w, &h), atRest);
}

// The clock and the timer in the top fields beside each other: a gap
// between their drawn texts.
TEST_F(TestWindowLearnerTest, TheClockAndTheTimerStandApart) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProTopfield1, 1);
  Set(kProTopfield2, 2);
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(TextOf(kTestIdStatus1).find(u"M"), std::u16string::npos) << "the clock";
  // The first and the last column with ink, on the screen.
  auto inkColumns = [&](int id) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(id, &w, &h);
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (Dark(pixels[y * w + x])) {
          if (first < 0) first = x;
          last = x;
        }
    const int left = AutoGetWindowState(Item(id)).clientRect.left;
    return std::pair<int, int>{left + first, left + last};
  };
  const auto clock = inkColumns(kTestIdStatus1), timer = inkColumns(kTestIdStatus2);
  ASSERT_LE(clock.first, clock.second);
  ASSERT_LE(timer.first, timer.second);
  // Wider than the space inside "12:00 PM", so the two do not read as one.
  EXPECT_GE(timer.first - clock.second, ScaleByDpi(6)) << "the clock ends at " << clock.second << ", the timer starts at "
                                           << timer.first;
}

}  // namespace
