// A session put aside and resumed comes back as the learner left it, for
// every test type and entry: saved from the test window's close on its
// question (with an answer begun) and on its revealed or checked answer,
// also in a re-test pass, resumed into a new window, compared control by
// control with the window before the save, then answered to the end
// through the answer controls (choices tapped, and picked by digit keys
// pressed as on the keyboard, strokes drawn with the pen, Undo and Clear,
// selectors typed, candidates chosen, the answer field typed).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "flash/session_file.h"
#include "flashui/flash_hub.h"
#include "platform/automation.h"
#include "platform/dialog_automation.h"
#include "platform/shell.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"

namespace {

using flashfix::FlashWindowTest;

const std::u16string kRetestText =
    u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.";

// What the window shows of its card, control by control (the clock and
// timer fields aside).
struct WindowLook {
  std::u16string counter, definition;
  std::vector<int32_t> answerActions, actionRow;
  int32_t entryKind = 0;
  // Choices: the shown count, each text and kind.
  int32_t choicesShown = 0;
  std::vector<std::u16string> choiceTexts;
  std::vector<int32_t> choiceKinds;
  // The stroke box: shown/total, whether the pen chooses, the strokes
  // chosen and marked, the counter, the reading, which of Undo, Clear,
  // "Replay:", Correct and Entered show.
  uint32_t strokeCounts = 0;
  int32_t choosing = 0;
  std::vector<uint16_t> strokeChoices, strokeMarks;
  std::vector<uint16_t> strokeOutline;  // each outline segment's start, as drawn
  std::u16string strokeLabel, strokePron;
  std::vector<bool> strokeButtons;
  // The selectors shown: their texts and modes (the focused forms as the
  // plain ones: the focus is the window's to place).
  std::vector<std::u16string> selectorTexts;
  std::vector<int32_t> selectorModes;
  bool fieldShown = false;
  std::u16string field;
};

// The screens the window is tried on: portrait and landscape.
struct ScreenSize {
  int width, height, dpi;
};

class TestWindowResumeTest : public mainfix::OnEachScreen<FlashWindowTest, ScreenSize> {
 protected:
  void TearDown() override {
    DeleteSavedFlashSession();
    FlashWindowTest::TearDown();
  }

  WindowLook Look() {
    WindowLook s;
    s.counter = TextOf(kTestIdCounter);
    s.definition = TextOf(kTestIdDefinition);
    s.answerActions.assign(TestWindow.answerActions, TestWindow.answerActions + TestWindow.answerCount);
    s.actionRow.assign(TestWindow.actionRow, TestWindow.actionRow + TestWindow.actionCount);
    s.entryKind = TestWindow.entryKind;
    if (Shown(kTestIdChoices)) {
      const auto* c = static_cast<const ChoicesState*>(GetControlState(Item(kTestIdChoices), u"SorviChoicesInfo"));
      if (c) {
        s.choicesShown = c->shownCount;
        for (int i = 0; i < c->count && i < kMaxChoices; ++i) {
          s.choiceTexts.emplace_back(reinterpret_cast<const char16_t*>(c->texts[i]));
          s.choiceKinds.push_back(c->kinds[i]);
        }
      }
    }
    if (Shown(kTestIdStrokeBox)) {
      HWND box = Item(kTestIdStrokeBox);
      const StrokeboxState* b = GetStrokeboxState(box);
      s.strokeCounts = static_cast<uint32_t>(SendMessageW(box, kStrokeboxGetCounts, 0, 0));
      if (b) {
        // Whether the pen chooses strokes (a box choosing with every
        // stroke chosen takes none).
        s.choosing = b->choosing && b->shown < b->strokeCount;
        // The strokes drawn: on the question, those shown; once checked
        // (every stroke shown with its mark), those the answer drew.
        const bool question = session() && session()->state == kSessionQuestion;
        const int chosen = question ? b->shown : drawn_;
        s.strokeChoices.assign(b->choices, b->choices + std::min<int>(chosen, b->strokeCapacity));
        s.strokeMarks.assign(b->marks, b->marks + b->strokeCount);
        for (uint16_t i = 0; i < b->outlineCount; ++i) {
          s.strokeOutline.push_back(b->outline[i].x1);
          s.strokeOutline.push_back(b->outline[i].y1);
        }
      }
      s.strokeLabel = TextOf(kTestIdStrokeCount);
      s.strokePron = TextOf(kTestIdStrokePron);
      for (int id : {kTestIdStrokeUndo, kTestIdStrokeClear, kTestIdReplayLabel, kTestIdReplayCorrect,
                     kTestIdReplayEntered})
        s.strokeButtons.push_back(Shown(id));
    }
    for (int first : {kTestIdFirstSyllable, kTestIdFirstCharacter})
      for (int id = first; id < first + kTestSelectorCount; ++id) {
        if (!Shown(id)) continue;
        const auto* sel = static_cast<const SelectorState*>(GetControlState(Item(id), u"SorviSelectorInfo"));
        s.selectorTexts.push_back(TextOf(id));
        int32_t mode = sel ? sel->mode : -1;
        if (mode == kSelectorTypingFocused) mode = kSelectorTyping;
        if (mode == kSelectorToneFocused) mode = kSelectorTone;
        s.selectorModes.push_back(mode);
      }
    s.fieldShown = Shown(kTestIdAnswerField);
    if (s.fieldShown) s.field = TextOf(kTestIdAnswerField);
    return s;
  }
  static void ExpectSame(const WindowLook& before, const WindowLook& after) {
    EXPECT_EQ(after.counter, before.counter);
    EXPECT_EQ(after.definition, before.definition);
    EXPECT_EQ(after.answerActions, before.answerActions);
    EXPECT_EQ(after.actionRow, before.actionRow);
    EXPECT_EQ(after.entryKind, before.entryKind);
    EXPECT_EQ(after.choicesShown, before.choicesShown);
    EXPECT_EQ(after.choiceTexts, before.choiceTexts);
    EXPECT_EQ(after.choiceKinds, before.choiceKinds);
    EXPECT_EQ(after.strokeCounts, before.strokeCounts);
    EXPECT_EQ(after.choosing, before.choosing);
    EXPECT_EQ(after.strokeChoices, before.strokeChoices);
    EXPECT_EQ(after.strokeMarks, before.strokeMarks);
    EXPECT_EQ(after.strokeOutline, before.strokeOutline) << "the character drawn at the box's size";
    EXPECT_EQ(after.strokeLabel, before.strokeLabel);
    EXPECT_EQ(after.strokePron, before.strokePron);
    EXPECT_EQ(after.strokeButtons, before.strokeButtons);
    EXPECT_EQ(after.selectorTexts, before.selectorTexts);
    EXPECT_EQ(after.selectorModes, before.selectorModes);
    EXPECT_EQ(after.fieldShown, before.fieldShown);
    EXPECT_EQ(after.field, before.field);
  }

  int CloseSlot() const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == kCmdEnd) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // The answer side shows: revealed, or checked right or wrong.
  bool Checked() const {
    const int32_t state = session() ? session()->state : -1;
    return state == kSessionAnswerShown || state == kSessionAfterCorrect || state == kSessionAfterIncorrect;
  }
  // On to the next card: the first answer button (Next, or Correct for a
  // revealed self-scored card).
  void NextCard() {
    const std::vector<int> shown = ShownAnswerButtons();
    ASSERT_FALSE(shown.empty()) << "an answer button to go on with";
    TapButton(shown.front());
  }

  // ---- The answer controls ----
  // Choice i tapped with the pen at its button's middle.
  void TapChoice(int32_t index) {
    const auto* c = static_cast<const ChoicesState*>(GetControlState(Item(kTestIdChoices), u"SorviChoicesInfo"));
    ASSERT_NE(c, nullptr);
    ASSERT_GT(c->rows, 0) << "the choices are laid out";
    const int column = index / c->rows, row = index % c->rows;
    Advance(kTestDebounceMs + 1);
    ASSERT_TRUE(AutoTapWindow(Item(kTestIdChoices), c->rect.x + c->columnPitch * column + c->columnPitch / 2,
                              c->rect.y + c->rowPitch * row + c->rowPitch / 2));
    Pump();
    // A text too long for its button opens whole first: Confirm, at the
    // bottom left.
    if (session() && c->expanded >= 0) {
      Advance(kTestDebounceMs + 1);
      ASSERT_TRUE(AutoTapWindow(Item(kTestIdChoices), c->rect.x + c->rect.width / 4, c->rect.y + c->rect.height - 4));
      Pump();
    }
  }
  // A key pressed as on the keyboard: to the window with the focus.
  void PressKey(UINT vk) {
    Advance(kTestDebounceMs + 1);
    AutoKeyPress(vk);
    Pump();
  }
  // A Multiple-choice answer: wrong in its last part when not right.
  void PickChoices(bool right, bool byKey) {
    const bool twoParts = session()->fieldSets[session()->currentFieldSet].askedCount > 1;
    const auto pick = [&](bool good) {
      const int32_t correct = session()->correctChoice;
      const int32_t index = good ? correct : (correct + 1) % session()->choiceCount;
      if (byKey) PressKey(static_cast<UINT>('1' + index));
      else
        TapChoice(index);
    };
    pick(right || twoParts);
    if (session() && session()->state == kSessionSecondChoice) pick(right);
  }
  // A stroke of the character tapped with the pen on its midline.
  void TapStroke(int stroke) {
    HWND box = Item(kTestIdStrokeBox);
    const StrokeboxState* s = GetStrokeboxState(box);
    ASSERT_NE(s, nullptr);
    ASSERT_LT(stroke, s->strokeCount);
    RECT r{};
    GetWindowRect(box, &r);
    const int first = s->midlineStarts[stroke];
    const int end = stroke + 1 < s->strokeCount ? s->midlineStarts[stroke + 1] : s->midlineCount;
    const StrokeSegment& g = s->midline[(first + end) / 2];
    AutoTap(r.left + g.x1 - s->box.x, r.top + g.y1 - s->box.y);
    Pump();
  }
  int StrokeTotal() {
    return static_cast<int>(SendMessageW(Item(kTestIdStrokeBox), kStrokeboxGetCounts, 0, 0) & 0xFFFF);
  }
  // Keys typed into a selector as its box applies them.
  void SelectorKeys(int id, const std::u16string& keys) {
    for (char16_t c : keys) {
      SetFocus(Item(id));
      SendMessageW(Item(id), WM_CHAR, c, 0);
      Pump();
    }
  }
  void SetSelector(int id, const std::u16string& text) {
    SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void ChooseCandidate(char16_t c) {
    ControlNotify n{};
    n.payload.grid.value1 = c;
    NotifyTest(kTestIdCandidates, kGridChosenCode, &n.header);
    Pump();
  }
  // The two-syllable cards' readings and headwords.
  std::vector<std::u16string> Syllables() {
    const int32_t card = session()->currentCard;
    if (card == cards_.nihao) return {u"ni3", u"hao3"};
    if (card == cards_.zhongguo) return {u"zhong1", u"guo2"};
    ADD_FAILURE() << "no reading for card " << card;
    return {};
  }
  std::u16string Headword() { return session()->currentCard == cards_.nihao ? u"你好" : u"中国"; }

  // The strokes the last stroke answer drew.
  int drawn_ = 0;
};

// Fault: a resumed session's first command only redrew the card; the
// choices, the strokes and their buttons, the selectors and the marks a
// shown card had were not raised, and the card could not be answered.
TEST_P(TestWindowResumeTest, EveryTestTypeResumesWhole) {
  // Each test type and entry: its profile, a part of an answer begun on
  // the question and left unchecked, and a whole answer, right or wrong,
  // checked (or the card revealed); `first` marks the first card answered
  // after the resume.
  struct Kind {
    const char* name;
    std::function<void()> profile;
    std::function<void()> begin;
    std::function<void(bool right, bool first)> answer;
  };
  int32_t strokeCategory = 0;
  int32_t pear = 0;
  const Kind kinds[] = {
      {"Review Only", [&] { Profile(kTestReviewOnly, {cat_.c}); }, [] {}, [](bool, bool) {}},
      {"Self-scored", [&] { Profile(kTestSelfScored, {cat_.c}); }, [] {}, [&](bool, bool) { TapButton(1152); }},
      // A digit key for the first card after the resume, the pen for the
      // others.
      {"Multiple-choice", [&] { OneCharacterChoices({cat_.a}, 3); }, [] {},
       [&](bool right, bool first) { PickChoices(right, first); }},
      {"Stroke Order",
       [&] {
         if (!strokeCategory) {
           strokeCategory = Category(u"E", kCategoryRoot);
           Custom(4096, u"一", u"yi1", u"one", {strokeCategory});
           Custom(4096, u"中", u"zhong1", u"middle", {strokeCategory});
           Custom(4096, u"永", u"yong3", u"forever", {strokeCategory});
         }
         Profile(kTestStrokeOrder, {strokeCategory});
       },
       [&] { TapStroke(0); },
       [&](bool right, bool first) {
         const int total = StrokeTotal();
         ASSERT_GT(total, 0) << "the character's strokes";
         if (first) {
           // Undo and Clear work on what the resume put back.
           TapStroke(total - 1);
           flashfix::Press(test(), kTestIdStrokeUndo);
           Pump();
           flashfix::Press(test(), kTestIdStrokeClear);
           Pump();
           const std::string none = "0/" + std::to_string(total);
           EXPECT_EQ(TextOf(kTestIdStrokeCount), std::u16string(none.begin(), none.end()));
         }
         // Right in writing order; wrong the last first, or none drawn for
         // a single stroke.
         drawn_ = right || total > 1 ? total : 0;
         for (int i = 0; i < drawn_; ++i) TapStroke(right ? i : total - 1 - i);
         TapButton(1152);  // check
       }},
      {"Free-answer, syllables",
       [&] {
         Profile(kTestFreeAnswer, {cat_.a});
         WordLength(2, 2);
         Set(kProSimpleFreeshow, 2);
         Set(kProSimpleFreeask, 2);
       },
       [&] { SelectorKeys(kTestIdFirstSyllable, u"zh"); },
       [&](bool right, bool) {
         const std::vector<std::u16string> syllables = Syllables();
         for (size_t i = 0; i < syllables.size(); ++i) {
           const int id = kTestIdFirstSyllable + static_cast<int>(i);
           SetSelector(id, u"");
           SelectorKeys(id, right || i == 0 ? syllables[i] : u"ma4");
         }
       }},
      {"Free-answer, characters",
       [&] {
         Profile(kTestFreeAnswer, {cat_.a});
         WordLength(2, 2);
         Set(kProSimpleFreeshow, 2);
         Set(kProSimpleFreeask, 1);
       },
       [&] {
         SetFocus(Item(kTestIdFirstCharacter));
         ChooseCandidate(u'中');
       },
       [&](bool right, bool) {
         const std::u16string hw = Headword();
         SetFocus(Item(kTestIdFirstCharacter));
         ChooseCandidate(hw[0]);
         ChooseCandidate(right ? hw[1] : u'人');
       }},
      {"Free-answer, field",
       [&] {
         if (!pear) pear = Custom(0, u"pear", u"", u"a green fruit", {});
         Profile(kTestFreeAnswer, {});
         Set(kProLanguage, 0);
         SetText(kProCategories, u"-3,");
         Set(kProSimpleFreeshow, 2);
         Set(kProSimpleFreeask, 1);
       },
       [&] { SendMessageW(Item(kTestIdAnswerField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"pe")); },
       [&](bool right, bool) {
         const char16_t* typed = !right ? u"plum" : session()->currentCard == pear ? u"pear" : u"apple";
         SendMessageW(Item(kTestIdAnswerField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
         TapButton(1152);  // check
       }},
      {"Multiple-choice, reading and definition",
       [&] {
         OneCharacterChoices({cat_.a}, 3);
         Set(kProSimpleMultishow, 0);
         Set(kProSimpleMultiask, 7);
       },
       [&] { TapChoice(session()->correctChoice); },  // on to the second part's question
       [&](bool right, bool first) { PickChoices(right, first); }},
      {"Tone Practice",
       [&] {
         Profile(kTestTonePractice, {cat_.a});
         WordLength(2, 2);
       },
       [&] { SelectorKeys(kTestIdFirstSyllable, u"3"); },
       [&](bool right, bool) {
         const std::vector<std::u16string> syllables = Syllables();
         for (size_t i = 0; i < syllables.size(); ++i) {
           const int id = kTestIdFirstSyllable + static_cast<int>(i);
           const std::u16string& s = syllables[i];
           SetSelector(id, s.substr(0, s.size() - 1));
           SelectorKeys(id, right ? s.substr(s.size() - 1) : u"4");
         }
       }},
  };
  enum Where { kOnQuestion, kOnAnswer };
  struct Case {
    size_t kind;
    Where where;
    bool retest;  // the card saved is the re-test pass's
  };
  std::vector<Case> cases;
  for (size_t k = 0; k < std::size(kinds); ++k)
    for (Where where : {kOnQuestion, kOnAnswer}) cases.push_back({k, where, false});
  for (size_t k : {2u, 3u})  // Multiple-choice, Stroke Order
    for (Where where : {kOnQuestion, kOnAnswer}) cases.push_back({k, where, true});

  // One case; a failed assertion ends only its own.
  auto run = [&](const Case& c) {
    const Kind& kind = kinds[c.kind];
    kind.profile();
    Set(kProSavesessionprompttype, 1);  // the close saves
    Set(kProCardrepeatincorrect, c.retest ? 1 : 0);
    ASSERT_NE(Open(), nullptr);
    // The first card answered (wrong for a re-test of it, which follows
    // once every other card is answered right).
    kind.answer(!c.retest, false);
    ASSERT_TRUE(Checked()) << "the first card's answer";
    NextCard();
    while (c.retest && session() && !session()->retestPass) {
      kind.answer(true, false);
      ASSERT_TRUE(Checked());
      if (session()->questionIndex + 1 >= session()->cardsToAsk)
        AutoExpectMessageBox(kRetestText, u"Session Complete", IDOK);
      NextCard();
    }
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(session()->retestPass, c.retest ? 1 : 0);
    if (c.where == kOnQuestion) {
      kind.begin();
    } else {
      kind.answer(false, false);
      ASSERT_TRUE(Checked());
    }
    const WindowLook before = Look();
    const int32_t card = session()->currentCard;

    // Closed: the session is saved; then resumed over the main window.
    TapButton(CloseSlot());
    ASSERT_EQ(AppTestWindow, nullptr);
    ASSERT_TRUE(HasSavedFlashSession());
    ASSERT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
    Pump();
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->currentCard, card);
    ExpectSame(before, Look());

    // Answered to the end through the controls.
    bool first = true;
    for (int cards = 0; AppTestWindow && cards < 10; ++cards) {
      if (!Checked()) {
        kind.answer(true, first);
        first = false;
        ASSERT_NE(session(), nullptr);
        ASSERT_TRUE(Checked()) << "the answer control took the answer";
      }
      NextCard();
    }
    EXPECT_EQ(AppTestWindow, nullptr) << "answered to the end";
    EXPECT_FALSE(HasSavedFlashSession());
    EXPECT_TRUE(AutoScriptFailures().empty());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kinds[c.kind].name) + (c.where == kOnQuestion ? ", on the question" : ", on the answer") +
                 (c.retest ? ", re-test" : ""));
    run(c);
    CloseWindow();
    DeleteSavedFlashSession();
    AutoResetDialogScripts();
  }
}

// Fault: a resumed card, or one laid out again for a turned screen, gave
// the first box the focus whatever box the learner was filling: the rest
// of the answer went into the first box, and the card was scored wrong.
// 中国人 (zhong1 guo2 ren2) begun by keys typed as on the keyboard, then
// put aside with the close action's "Save Session?" Yes and resumed (on
// the same screen, or on the screen turned meanwhile), or the screen
// turned under it; then finished, by keys typed or by the keys of the
// window's own keyboard tapped, and checked right.
TEST_P(TestWindowResumeTest, TheAnswerGoesOnInTheBoxBeingFilled) {
  // Keys of the window's keyboard tapped.
  const auto tap = [&](const std::u16string& keys) {
    for (char16_t c : keys) {
      ControlNotify n{};
      n.payload.grid.value1 = c;
      NotifyTest(kTestIdKeyboard, kGridChosenCode, &n.header);
      Pump();
    }
  };
  struct Kind {
    const char* name;
    int32_t type;
    std::u16string begun, rest;  // the keys before the break and after it
    int filling;                 // the box being filled at the break
  } const kinds[] = {
      {"Free-answer", kTestFreeAnswer, u"zhong1", u"guo2ren2", 1},
      {"Tone Practice", kTestTonePractice, u"12", u"2", 2},
  };
  struct Road {
    const char* name;
    bool resume, turn;
    bool typed;  // the rest typed, else tapped on the window's keyboard
  } const roads[] = {{"saved and resumed", true, false, true},
                     {"saved and resumed, its keyboard tapped", true, false, false},
                     {"saved, resumed on the screen turned", true, true, true},
                     {"the screen turned under it", false, true, false}};
  constexpr char16_t kSaveQuestion[] = u"Would you like to save this flashcard session to resume later?";
  const int width = GetParam().width, height = GetParam().height;
  for (const Kind& k : kinds) {
    for (const Road& r : roads) {
      SCOPED_TRACE(std::string(k.name) + ", " + r.name);
      Profile(k.type, {cat_.c});  // 中国人 alone: three characters
      WordLength(3, 3);
      Set(kProNokeyboard, 0);
      if (k.type == kTestFreeAnswer) {
        Set(kProSimpleFreeshow, 2);  // the definition shown
        Set(kProSimpleFreeask, 2);   // the pronunciation asked in syllables
      }
      Set(kProSavesessionprompttype, 0);  // asked
      ASSERT_NE(Open(), nullptr);
      ASSERT_EQ(session()->currentCard, cards_.zhongguoren);
      TypeKeys(k.begun);
      const int filling = kTestIdFirstSyllable + k.filling;
      ASSERT_EQ(GetFocus(), Item(filling)) << "the box after the syllables typed";
      if (r.resume) {
        AutoExpectMessageBox(kSaveQuestion, u"Save Session?", IDYES);
        TapButton(CloseSlot());
        ASSERT_EQ(AppTestWindow, nullptr);
      }
      if (r.turn) {
        ASSERT_TRUE(ResizeScreen(height, width));
        Pump();
      }
      if (r.resume) {
        ASSERT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
        Pump();
        ASSERT_NE(session(), nullptr);
        EXPECT_EQ(GetFocus(), Item(filling)) << "the focus where the learner left it";
        const auto* box = static_cast<const SelectorState*>(GetControlState(Item(filling), u"SorviSelectorInfo"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->mode == kSelectorTypingFocused || box->mode == kSelectorToneFocused) << "drawn focused";
      }
      if (r.typed) TypeKeys(k.rest);
      else
        tap(k.rest);
      ASSERT_NE(session(), nullptr);
      std::vector<std::u16string> boxes;
      for (int i = 0; i < 3; ++i) boxes.push_back(TextOf(kTestIdFirstSyllable + i));
      EXPECT_EQ(boxes, (std::vector<std::u16string>{u"zhong1", u"guo2", u"ren2"}));
      EXPECT_EQ(session()->state, kSessionAfterCorrect) << "checked, and right";
      if (r.turn) ResizeScreen(width, height);
      CloseWindow();
      DeleteSavedFlashSession();
      EXPECT_TRUE(AutoScriptFailures().empty());
      AutoResetDialogScripts();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TestWindowResumeTest,
                         ::testing::Values(ScreenSize{480, 640, 192}, ScreenSize{640, 480, 192}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
