// The test window laid out for each kind of session after its first
// activation (command 29), headless over the fixture's cards: which
// controls show, what they hold, the choices' count, the keyboard, the
// stroke box's buttons, and the answer buttons for the offered actions.
#include <set>

#include "flash/session_queries.h"
#include "flashui/test_window_layout.h"
#include "flashui/test_window_rules.h"
#include "tests/flashui/field_probe.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_strokebox.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowLayoutTest : public FlashWindowTest {
 protected:
  // Pixels of a control in a colour, on its screen now.
  int PixelsOf(int id, uint32_t colour) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(Item(id), &pixels, &w, &h));
    int n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == colour;
    return n;
  }
  // Every child of the window that shows.
  std::set<int> ShownIds() const {
    std::set<int> ids;
    for (int id = 1102; id <= 1152; ++id)
      if (Shown(id)) ids.insert(id);
    return ids;
  }
  static std::set<int> Range(int first, int last) {
    std::set<int> ids;
    for (int id = first; id <= last; ++id) ids.insert(id);
    return ids;
  }
  // The top fields hold their text on one line that fits.
  void ExpectTopFieldsFit() {
    for (int id : {kTestIdCounter, kTestIdStatus1, kTestIdStatus2}) {
      const ProbeFieldLines lines = ProbeFieldLineInfo(Item(id));
      EXPECT_LE(lines.lineHeight, lines.textHeight) << id << " clips its text";
    }
  }
};

TEST_F(TestWindowLayoutTest, SelfScoredWithTheSketchBox) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProShowdrawbox, 1);
  Set(kProDrawboxheight, 30);
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->state, kSessionQuestion);
  for (int id : {kTestIdCounter, kTestIdStatus1, kTestIdStatus2, kTestIdDefinition, kTestIdSketch, kTestIdSketchClear})
    EXPECT_TRUE(Shown(id)) << id;
  // Cards of A and below: 你, 好, 中, 你好, 中国, 中国人; the question shows
  // the headword alone.
  EXPECT_EQ(TextOf(kTestIdCounter), u"1/6");
  EXPECT_EQ(TextOf(kTestIdDefinition), AtHeadSize(u"你"));
  ExpectTopFieldsFit();
  // The clear button lies over the sketch box, above it in z-order.
  const RECT box = AutoGetWindowState(Item(kTestIdSketch)).windowRect;
  const RECT clear = AutoGetWindowState(Item(kTestIdSketchClear)).windowRect;
  EXPECT_GE(clear.left, box.left);
  EXPECT_LE(clear.right, box.right);
  EXPECT_GE(clear.top, box.top);
  EXPECT_LE(clear.bottom, box.bottom);
  EXPECT_EQ(AutoFindWindow(test(), nullptr, -1) != nullptr, true);
  HWND above = GetWindow(Item(kTestIdSketch), GW_HWNDPREV);
  bool clearAbove = false;
  for (; above; above = GetWindow(above, GW_HWNDPREV)) clearAbove = clearAbove || above == Item(kTestIdSketchClear);
  EXPECT_TRUE(clearAbove) << "the clear button is above the box";
  // Reveal is offered alone; the action row: back, card info, audio (the
  // new profile's buttons), then close.
  EXPECT_EQ(ShownAnswerButtons(), std::vector<int>{1152});
  EXPECT_EQ(ImageOf(1152), 78);
  EXPECT_EQ(TestWindow.actionCount, 4);
  const std::vector<int32_t> row(TestWindow.actionRow, TestWindow.actionRow + TestWindow.actionCount);
  EXPECT_EQ(row, (std::vector<int32_t>{kCmdBack, kCmdCardInfo, kCmdReplaySound, kCmdEnd}));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shown(kTestIdFirstActionSlot + i)) << i;
  EXPECT_FALSE(Shown(kTestIdFirstActionSlot + 4));
  for (int id : {kTestIdChoices, kTestIdStrokeBox, kTestIdAnswerField, kTestIdWritingBox, kTestIdKeyboard})
    EXPECT_FALSE(Shown(id)) << id;

  // Revealed: the answer, and the grades.
  TapButton(1152);
  EXPECT_EQ(session()->state, kSessionAnswerShown);
  EXPECT_NE(TextOf(kTestIdDefinition).find(u"you"), std::u16string::npos);
  EXPECT_EQ(ShownAnswerButtons(), (std::vector<int>{1150, 1151}));
  EXPECT_EQ(ImageOf(1150), 10);
  EXPECT_EQ(ImageOf(1151), 32);
}

TEST_F(TestWindowLayoutTest, MultipleChoiceWithFiveChoices) {
  // One character each: 你, 好, 中, 永, 水 (and 好 again, an equal text).
  OneCharacterChoices({cat_.a, cat_.d}, 5);
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Shown(kTestIdChoices));
  HWND choices = Item(kTestIdChoices);
  EXPECT_EQ(SendMessageW(choices, kChoicesGetCount, 0, 0), 5) << "the layout count sent to the control";
  EXPECT_EQ(TestWindow.choicesFilled, 5);
  const auto* state = static_cast<ChoicesState*>(GetControlState(choices, u"SorviChoicesInfo"));
  ASSERT_NE(state, nullptr);
  std::set<std::u16string> texts;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(state->kinds[i], kChoiceActive) << i;
    texts.insert(reinterpret_cast<const char16_t*>(state->texts[i]));
  }
  EXPECT_EQ(texts.size(), 5u) << "five different headwords";
  EXPECT_TRUE(texts.count(u"你"));
  // The question shows the definition and not the headword asked for.
  EXPECT_EQ(TextOf(kTestIdDefinition).find(u"你"), std::u16string::npos);
  EXPECT_NE(TextOf(kTestIdDefinition).find(u"you"), std::u16string::npos);
  EXPECT_TRUE(ShownAnswerButtons().empty());
  for (int id : {kTestIdSketch, kTestIdStrokeBox, kTestIdAnswerField, kTestIdWritingBox}) EXPECT_FALSE(Shown(id)) << id;
  // The tick and the cross of the screen's picture size (32 at 192 dpi),
  // as large as the choices draw their picture.
  ASSERT_EQ(AppContextPointer->iconSize, 32u);
  EXPECT_EQ(state->correctBitmap, 4692u);
  EXPECT_EQ(state->wrongBitmap, 4712u);
  for (uint32_t id : {state->correctBitmap, state->wrongBitmap}) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr) << id;
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, state->iconSize) << id;
    EXPECT_EQ(bm.bmHeight, state->iconSize) << id;
    DeleteObject(bitmap);
  }
}

TEST_F(TestWindowLayoutTest, FreeAnswerInSyllablesWithThePinyinKeyboard) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);  // the definition shown
  Set(kProSimpleFreeask, 2);   // the pronunciation asked: entry 3
  Set(kProNokeyboard, 0);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TestWindow.entryKind, kTestEntrySyllables);
  EXPECT_EQ(TestWindow.firstSelector, kTestIdFirstSyllable);
  // 你: one syllable, one selector (word 21), which has the focus.
  EXPECT_EQ(TestWindow.selectorCount, 1);
  EXPECT_TRUE(Shown(kTestIdFirstSyllable));
  EXPECT_FALSE(Shown(kTestIdFirstSyllable + 1));
  EXPECT_EQ(GetFocus(), Item(kTestIdFirstSyllable));
  ASSERT_TRUE(Shown(kTestIdKeyboard));
  auto* grid = static_cast<GridState*>(GetControlState(Item(kTestIdKeyboard), u"SorviGridInfo"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->itemCount, 40) << "the pinyin keys";
  EXPECT_TRUE(ShownAnswerButtons() == std::vector<int>{1152}) << "check";
  EXPECT_EQ(ImageOf(1152), 1);
  // The second card, 好; then 你好 shows two selectors.
  for (int i = 0; i < 3; ++i) {
    SendMessageW(Item(kTestIdFirstSyllable), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x"));
    TapButton(1152);  // check
    TapButton(1152);  // next
  }
  EXPECT_EQ(session()->currentCard, cards_.nihao);
  EXPECT_EQ(TestWindow.selectorCount, 2);
  EXPECT_TRUE(Shown(kTestIdFirstSyllable + 1));
  EXPECT_FALSE(Shown(kTestIdFirstSyllable + 2));
}

TEST_F(TestWindowLayoutTest, FreeAnswerInHandwrittenCharacters) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 1);  // the headword asked: entry 1
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TestWindow.entryKind, kTestEntryCharacters);
  for (int id : {kTestIdWritingBox, kTestIdCandidates, kTestIdWritingClear, kTestIdWritingUndo, kTestIdRecognize,
                 kTestIdFirstCharacter})
    EXPECT_TRUE(Shown(id)) << id;
  EXPECT_FALSE(Shown(kTestIdFirstCharacter + 1)) << "你 has one character";
  EXPECT_FALSE(Shown(kTestIdKeyboard));
  EXPECT_EQ(ImageOf(kTestIdRecognize), 74);
  EXPECT_EQ(ImageOf(kTestIdWritingUndo), 91);
  EXPECT_EQ(ImageOf(kTestIdWritingClear), 7);
}

TEST_F(TestWindowLayoutTest, StrokeOrderLoadsTheCharactersStrokes) {
  Profile(kTestStrokeOrder, {cat_.d});  // 永, 你好 (two characters: left out), 水
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.yong);
  EXPECT_EQ(TestWindow.entryKind, kTestEntryStrokes);
  for (int id : {kTestIdStrokeBox, kTestIdStrokePron, kTestIdStrokeCount}) EXPECT_TRUE(Shown(id)) << id;
  // Word 14: the strokes of 永 in the box, its reading and the counter.
  HWND box = Item(kTestIdStrokeBox);
  EXPECT_EQ(SendMessageW(box, kStrokeboxGetCounts, 0, 0) & 0xFFFF, 5);
  EXPECT_EQ(TextOf(kTestIdStrokePron), u"yǒng");
  EXPECT_EQ(TextOf(kTestIdStrokeCount), u"0/5");
  // Word 16 = 1: Undo and Clear.
  struct Case {
    const char* when;
    bool undo, clear, replay, entered, correct;
  };
  auto expect = [&](const Case& c) {
    EXPECT_EQ(Shown(kTestIdStrokeUndo), c.undo) << c.when;
    EXPECT_EQ(Shown(kTestIdStrokeClear), c.clear) << c.when;
    EXPECT_EQ(Shown(kTestIdReplayLabel), c.replay) << c.when;
    EXPECT_EQ(Shown(kTestIdReplayEntered), c.entered) << c.when;
    EXPECT_EQ(Shown(kTestIdReplayCorrect), c.correct) << c.when;
  };
  expect({"drawing", true, true, false, false, false});
  TapButton(1152);  // check: nothing drawn yet
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->state, kSessionAfterIncorrect);
  expect({"checked", false, false, true, true, true});
  // Word 15: the whole character, every stroke red (none was drawn), on
  // the screen after the window's own paint.
  EXPECT_GT(PixelsOf(kTestIdStrokeBox, 0xFF0000), 1000);
  // 水 has no stroke order in the data: the box is left empty.
  TapButton(1152);  // next
  ASSERT_EQ(session()->currentCard, cards_.shui);
  EXPECT_EQ(SendMessageW(box, kStrokeboxGetCounts, 0, 0), 0);
  EXPECT_EQ(TextOf(kTestIdStrokeCount), u"0/0");
  expect({"the next card", true, true, false, false, false});
  ASSERT_EQ(TestWindow.actionRow[0], kCmdBack);
  TapButton(kTestIdFirstActionSlot);
  ASSERT_EQ(session()->state, kSessionBrowsing);
  EXPECT_EQ(SendMessageW(box, kStrokeboxGetCounts, 0, 0) & 0xFFFF, 5) << "永 again";
  expect({"browsing", false, false, true, false, true});
}

// A screen wide enough puts the stroke box above its row of fields and
// buttons, where the layout has no place for "Replay:": the replay buttons
// go without it.
class WideStrokeLayoutTest : public TestWindowLayoutTest {
 protected:
  WideStrokeLayoutTest() {
    width_ = 480;
    height_ = 640;
    dpi_ = 96;
  }
};

TEST_F(WideStrokeLayoutTest, TheReplayButtonsWithoutTheirLabel) {
  Profile(kTestStrokeOrder, {cat_.d});
  ASSERT_NE(Open(), nullptr);
  TapButton(1152);  // check
  const RECT box = AutoGetWindowState(Item(kTestIdStrokeBox)).windowRect;
  const RECT correct = AutoGetWindowState(Item(kTestIdReplayCorrect)).windowRect;
  ASSERT_GE(correct.top, box.bottom) << "the row lies below the box";
  EXPECT_TRUE(Shown(kTestIdReplayCorrect));
  EXPECT_TRUE(Shown(kTestIdReplayEntered));
  EXPECT_FALSE(Shown(kTestIdReplayLabel)) << "it would sit over the card counter";
  EXPECT_GT(PixelsOf(kTestIdStrokeBox, 0xFF0000), 1000);
}

// The answer buttons by the number of offered actions, and what a tap on
// 1146 sends: only with six buttons shown.
TEST_F(TestWindowLayoutTest, AnswerButtonsFollowTheOfferedActions) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  struct Case {
    std::vector<int32_t> actions;
    std::vector<int> shown;
    int count;
  } cases[] = {
      {{}, {}, 0},
      {{kCmdReveal}, {1152}, 1},
      {{kCmdCorrect, kCmdIncorrect}, {1150, 1151}, 2},
      {{kCmdGrade6, kCmdGrade6 - 1, kCmdGrade6 - 2}, {1147, 1148, 1149}, 3},
      {{12, 13, 14, 15}, {1141, 1142, 1143, 1144, 1145, 1146}, 6},
      {{12, 13, 14, 15, 16}, {1141, 1142, 1143, 1144, 1145, 1146}, 6},
  };
  for (const Case& c : cases) {
    SessionActionButtons buttons{};
    for (size_t i = 0; i < c.actions.size(); ++i) buttons.commands[i] = c.actions[i];
    TestWindow.buttons = buttons;
    ShowAnswerButtons(test());
    EXPECT_EQ(ShownAnswerButtons(), c.shown) << c.actions.size() << " actions";
    EXPECT_EQ(TestWindow.answerCount, c.count);
    // A tap on 1146 sends its action only when it is shown: the sixth
    // action is none, so a grade is sent only where five are offered.
    const int32_t state = session()->state;
    TapButton(1146);
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->state, state) << "nothing is sent for " << c.actions.size() << " actions";
  }
  // Six shown with a real sixth action: the tap sends it.
  SessionActionButtons reveal{};
  for (int i = 0; i < 6; ++i) reveal.commands[i] = kCmdReveal;
  TestWindow.buttons = reveal;
  ShowAnswerButtons(test());
  TapButton(1146);
  EXPECT_EQ(session()->state, kSessionAnswerShown);
}

// Every layout the window serves, on the screens it meets: no shown control
// covers another (the sketch box's clear button lies over the box on
// purpose), and the choices show their frame all round.
struct LayoutScreen {
  int width, height, dpi;
};

class TestWindowOverlapTest : public mainfix::OnEachScreen<TestWindowLayoutTest, LayoutScreen> {
 protected:
  static bool Intersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  // The pairs of shown controls whose rectangles meet.
  std::vector<std::pair<int, int>> Overlaps() const {
    std::vector<std::pair<int, RECT>> shown;
    for (int id : ShownIds()) shown.emplace_back(id, AutoGetWindowState(Item(id)).windowRect);
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const int a = shown[i].first, b = shown[j].first;
        if (a == kTestIdSketch && b == kTestIdSketchClear) continue;
        if (Intersect(shown[i].second, shown[j].second)) pairs.emplace_back(a, b);
      }
    return pairs;
  }
};

TEST_P(TestWindowOverlapTest, NoControlCoversAnotherInAnyLayout) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* what;
    uint32_t mode, form, sketch, choices;
    int32_t strokeMode;
  } const cases[] = {
      {"review only", kTestReviewOnly, 0, 0, 0, 0},
      {"self-scored", kTestSelfScored, 0, 0, 0, 0},
      {"self-scored, sketch box", kTestSelfScored, 0, 30, 0, 0},
      {"2 choices", kTestMultipleChoice, 0, 0, 2, 0},
      {"3 choices", kTestMultipleChoice, 0, 0, 3, 0},
      {"4 choices", kTestMultipleChoice, 0, 0, 4, 0},
      {"6 choices", kTestMultipleChoice, 0, 0, 6, 0},
      {"8 choices", kTestMultipleChoice, 0, 0, 8, 0},
      {"handwritten characters", kTestFreeAnswer, kInputCharacters, 0, 0, 0},
      {"free text", kTestFreeAnswer, kInputText, 0, 0, 0},
      {"syllables", kTestFreeAnswer, kInputSyllables, 0, 0, 0},
      {"tones", kTestTonePractice, kInputTones, 0, 0, 0},
      {"text, no keyboard", kTestFreeAnswer, kInputTextNoKeyboard, 0, 0, 0},
      {"syllables, no keyboard", kTestFreeAnswer, kInputSyllablesNoKeyboard, 0, 0, 0},
      {"strokes, drawing", kTestStrokeOrder, 0, 0, 0, 1},
      {"strokes, replay", kTestStrokeOrder, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionDisplayLayout layout{};
    GetSessionDisplayLayout(session(), &layout);
    layout.fields[kLayoutAnswerMode] = c.mode;
    layout.fields[kLayoutForm] = c.form;
    layout.fields[kLayoutWritingHeight] = c.sketch;
    layout.fields[kLayoutChoiceRows] = c.choices;
    for (int i = 0; i < 7; ++i) layout.fields[kLayoutFirstBottomButton + i] = 1;
    TestWindow.selectorCount = kTestSelectorCount;
    TestWindow.strokeMode = c.strokeMode;
    SessionActionButtons six{};
    for (int i = 0; i < 6; ++i) six.commands[i] = kCmdCorrect;
    TestWindow.buttons = six;
    LayoutTestWindow(test(), &layout);
    Pump();
    for (const auto& [a, b] : Overlaps()) ADD_FAILURE() << a << " and " << b << " overlap";
    if (c.mode == kTestMultipleChoice) {
      ASSERT_TRUE(Shown(kTestIdChoices));
      const RECT r = AutoGetWindowState(Item(kTestIdChoices)).windowRect;
      const int width = r.right - r.left;
      EXPECT_GE(DarkInRows(kTestIdChoices, 0, 1), width * 3 / 4) << "the first choice's top edge";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TestWindowOverlapTest,
                         ::testing::Values(LayoutScreen{480, 640, 192}, LayoutScreen{240, 320, 96},
                                           LayoutScreen{640, 480, 192}, LayoutScreen{480, 640, 96}),
                         [](const ::testing::TestParamInfo<LayoutScreen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "at" +
                                  std::to_string(info.param.dpi);
                         });

}  // namespace
