// Every test the session sheets offer can be answered: for each card
// language, each test type the New Session sheet offers it, each row of
// the Fields dialog (the simple Show and Ask combos and the Ranges dialog
// take the reading row's), each Show entry and each Ask entry their masks
// let the combos list, a session of that combination shows an answer
// control, takes the learner's answer in it, grades a right answer right
// and a wrong one wrong. The combinations come from the sheets' own masks,
// so one they offer later is tested by itself. Stored combinations that no
// sheet offers (a profile from before) still end in an answer or a reveal.
#include <string>
#include <vector>

#include "engine/dict_engine.h"
#include "flash/session_queries.h"
#include "flashui/session_setup_rules.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_strokebox.h"

namespace {

using flashfix::FlashWindowTest;

// One combination a sheet offers; row 1 is read through the simple combos
// and through the Ranges dialog, rows 2 and 3 through the Fields dialog.
struct Combination {
  int32_t language, type, row, show, ask;
};

std::string Describe(const Combination& c, const char* road) {
  std::string s = c.language ? "Chinese" : "other";
  s += " cards, " + std::string(kTestTypeTable[c.type].name) + ", row " + std::to_string(c.row) + " (" + road + ")";
  if (c.type == kSheetStrokeOrder) return s;
  s += std::string(", show ") + kShowFieldTable[c.show].name;
  if (c.ask > 0) {
    for (const OptionTable& a : kAskFieldTable)
      if (a.value == c.ask && a.flags != kFieldFlagStroke) s += std::string(", ask ") + a.name;
  }
  return s;
}

bool Offered(const OptionTable& row, uint32_t mask) { return mask != 0 && (row.flags & mask) != 0; }

// What the sheets offer, from their masks: the New Session sheet's test
// types by language; the rows the Fields dialog shows for the type; the
// Show entries of the row's mask and the Ask entries of the mask for that
// Show. A Show offered for a type that asks, whose Ask mask is empty,
// comes with ask -1 (nothing to answer: a fault of its own).
std::vector<Combination> OfferedCombinations(DictEngine* engine) {
  const bool strokes = QueryEngineCapability(engine, 3, 0) != 0, audio = QueryEngineCapability(engine, 4, 0) != 0;
  std::vector<Combination> out;
  for (int32_t language : {4096, 0}) {
    const uint32_t typeMask = TestTypeMask(language, strokes);
    for (const OptionTable& t : kTestTypeTable) {
      if (!Offered(t, typeMask)) continue;
      const int32_t type = t.value;
      if (type == kSheetStrokeOrder) {
        out.push_back({language, type, 1, 0, 1});  // the outline shown, the strokes asked: no combos
        continue;
      }
      const bool asks = SimpleAskSetting(type) >= 0;
      for (int32_t row = 1; row <= 3; ++row) {
        if (row == 2 && type == kSheetTonePractice) continue;
        if (row == 3 && !(audio && language != 0)) continue;
        const uint32_t showMask = GetFlashFieldMask(engine, language, type, row, 0, 0);
        for (int s = 0; s < 15; ++s) {
          if (!Offered(kShowFieldTable[s], showMask)) continue;
          const int32_t show = kShowFieldTable[s].value;
          if (!asks) {
            out.push_back({language, type, row, show, type == kSheetTonePractice ? 3 : 0});
            continue;
          }
          const uint32_t askMask = GetFlashFieldMask(engine, language, type, row, 1, show);
          if (askMask == 0) out.push_back({language, type, row, show, -1});
          for (int a = 0; a < 7; ++a)
            if (Offered(kAskFieldTable[a], askMask)) out.push_back({language, type, row, show, kAskFieldTable[a].value});
        }
      }
    }
  }
  return out;
}

class AnswerCombinationsTest : public FlashWindowTest {
 protected:
  // The road a combination is set up by.
  enum Road { kSimple, kRanges, kFields };

  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    english_ = Category(u"E", kCategoryRoot);
    Custom(0, u"cat", u"kat", u"a small furry animal", {english_});
    Custom(0, u"dog", u"dawg", u"a loyal animal", {english_});
    Custom(0, u"owl", u"owl", u"a bird of the night", {english_});
  }

  // The profile of a combination by its road, over a deck whose first two
  // cards are answered, in order: 你好 and 中国 (Chinese, then 中国人), 中
  // and 永 (Stroke Order, then 水), cat and dog (other cards, then owl).
  void Setup(const Combination& c, Road road) {
    const bool strokes = c.type == kSheetStrokeOrder;
    Profile(c.type, c.language == 0 ? std::vector<int32_t>{english_}
                    : strokes      ? std::vector<int32_t>{cat_.c, cat_.d}
                                   : std::vector<int32_t>{cat_.a});
    if (c.language != 0 && !strokes) WordLength(2, 3);
    Set(kProLanguage, c.language);
    Set(kProNumchoices, 3);
    Set(kProChoicesfrom, 0);
    if (strokes) return;
    if (road == kSimple) {
      Set(kProFieldselection, 0);
      Set(static_cast<uint32_t>(SimpleShowSetting(c.type)), c.show);
      if (SimpleAskSetting(c.type) >= 0) Set(static_cast<uint32_t>(SimpleAskSetting(c.type)), c.ask);
    } else if (road == kRanges) {
      Set(kProFieldselection, 2);
      const int32_t start = 100, show = c.show, ask = c.ask;
      ASSERT_EQ(WriteScoreFilterSettings(store(), static_cast<uint32_t>(c.type), &start, &show, &ask, 1), 0);
    } else {
      Set(kProFieldselection, 1);
      Set(kProTypeFieldReading, c.row == 1);
      Set(kProTypeFieldWriting, c.row == 2);
      Set(kProTypeFieldListening, c.row == 3);
      Set(static_cast<uint32_t>(MapPromptToCode(c.type, c.row, 0)), c.show);
      const int32_t askSetting = MapPromptToCode(c.type, c.row, 1);
      if (askSetting >= 0) Set(static_cast<uint32_t>(askSetting), c.ask);
    }
  }
  void PenTap(int id) {
    RECT r{};
    GetClientRect(Item(id), &r);
    ASSERT_TRUE(AutoTapWindow(Item(id), r.right / 2, r.bottom / 2));
    Pump();
  }
  void ChooseCandidate(char16_t c) {
    ControlNotify n{};
    n.payload.grid.value1 = c;
    NotifyTest(kTestIdCandidates, kGridChosenCode, &n.header);
    Pump();
  }
  // The strokes tapped with the pen, by their numbers.
  void TapStrokes(const std::vector<int>& order) {
    HWND box = Item(kTestIdStrokeBox);
    const StrokeboxState* s = GetStrokeboxState(box);
    ASSERT_NE(s, nullptr);
    RECT r{};
    GetWindowRect(box, &r);
    for (int stroke : order) {
      ASSERT_LT(stroke, s->strokeCount);
      const int first = s->midlineStarts[stroke];
      const int end = stroke + 1 < s->strokeCount ? s->midlineStarts[stroke + 1] : s->midlineCount;
      const StrokeSegment& g = s->midline[(first + end) / 2];
      AutoTap(r.left + g.x1 - s->box.x, r.top + g.y1 - s->box.y);
      Pump();
    }
  }
  // What the window kept of the answer as the learner entered it: the
  // entry's items, the selectors' texts or the field's.
  std::u16string EnteredAnswer() const {
    AnswerEntryItem items[8] = {};
    int32_t kind = 0;
    const int32_t n = GetSessionAnswerEntry(session(), &kind, items, 8);
    const int32_t shown = kind == kTestEntryField ? 1 : TestWindow.selectorCount;
    std::u16string text;
    for (int32_t i = 0; i < n && i < shown; ++i)
      text.append(reinterpret_cast<const char16_t*>(items[i].text), static_cast<size_t>(items[i].length));
    return text;
  }

  // The card shown is answered (rightly or not) by the road its answer
  // control offers, and the grade is taken.
  void Answer(const Combination& c, bool right) {
    const int32_t before = session()->correctAnswers + session()->incorrectAnswers;
    const int32_t correctBefore = session()->correctAnswers;
    const int32_t card = session()->currentCard;
    if (c.type == kSheetReviewOnly) {
      const int next = AnswerButtonFor(kCmdNext);
      ASSERT_NE(next, 0) << "Review Only goes on with Next";
      if (c.show != 3) {
        EXPECT_FALSE(TextOf(kTestIdDefinition).empty()) << "the card is shown";
      }
      PenTapButton(next);
      EXPECT_NE(session() ? session()->currentCard : -1, card) << "the next card";
      return;
    }
    if (c.type == kSheetSelfScored || TestWindow.layout.fields[kLayoutAnswerMode] == kTestSelfScored) {
      // Reveal-and-score: what was asked appears, and the learner says.
      const int reveal = AnswerButtonFor(kCmdReveal);
      ASSERT_NE(reveal, 0) << "a reveal button";
      const std::u16string question = TextOf(kTestIdDefinition);
      PenTapButton(reveal);
      ASSERT_EQ(session()->state, kSessionAnswerShown);
      EXPECT_GT(TextOf(kTestIdDefinition).size(), question.size()) << "the reveal shows what was asked";
      const int grade = AnswerButtonFor(right ? kCmdCorrect : kCmdIncorrect);
      ASSERT_NE(grade, 0) << "Correct and Incorrect";
      PenTapButton(grade);
    } else if (c.type == kSheetMultipleChoice) {
      ASSERT_TRUE(Shown(kTestIdChoices));
      for (int part = 0; part < 2 && (session()->state == kSessionQuestion || session()->state == kSessionSecondChoice);
           ++part) {
        ASSERT_GE(TestWindow.choicesFilled, 2) << "a right and a wrong choice (part " << part + 1 << ")";
        const int32_t correct = session()->correctChoice;
        const int32_t pick = right ? correct : (correct + 1) % TestWindow.choicesFilled;
        ASSERT_LT(pick, 9);
        Key(static_cast<UINT>('1' + pick));
      }
    } else if (c.type == kSheetStrokeOrder) {
      ASSERT_TRUE(Shown(kTestIdStrokeBox));
      const StrokeboxState* s = GetStrokeboxState(Item(kTestIdStrokeBox));
      ASSERT_NE(s, nullptr);
      ASSERT_GE(s->strokeCount, 2) << "the character's strokes to choose";
      std::vector<int> order;
      for (int i = 0; i < s->strokeCount; ++i) order.push_back(right ? i : s->strokeCount - 1 - i);
      ASSERT_NO_FATAL_FAILURE(TapStrokes(order));
      const int check = AnswerButtonFor(kCmdCheckAnswer);
      ASSERT_NE(check, 0) << "a check button";
      PenTapButton(check);
    } else {
      ASSERT_NO_FATAL_FAILURE(Type(c));
    }
    if (session() && (session()->state == kSessionAfterCorrect || session()->state == kSessionAfterIncorrect)) {
      EXPECT_EQ(session()->state, right ? kSessionAfterCorrect : kSessionAfterIncorrect) << "checked";
      const int next = AnswerButtonFor(kCmdNext);
      ASSERT_NE(next, 0);
      PenTapButton(next);
    }
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->correctAnswers + session()->incorrectAnswers, before + 1) << "the answer counted";
    EXPECT_EQ(session()->correctAnswers, correctBefore + (right ? 1 : 0)) << (right ? "graded right" : "graded wrong");
  }

  // A typed answer (Free-answer, Tone Practice) into the control the window
  // shows, then checked.
  void Type(const Combination& c) {
    const int32_t kind = TestWindow.entryKind;
    ASSERT_TRUE(kind == kTestEntryCharacters || kind == kTestEntrySyllables || kind == kTestEntryField)
        << "an answer control (entry kind " << kind << ")";
    // 你好 is answered; the second card, 中国, gets 你好's answer.
    const bool head = kind == kTestEntryCharacters;
    const bool tones = c.type == kSheetTonePractice;
    const std::u16string typed = head ? u"你好" : tones ? u"33" : u"ni3hao3";
    if (head) {
      ASSERT_EQ(TestWindow.selectorCount, 2);
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(Shown(kTestIdFirstCharacter + i)) << "character box " << i;
      for (char16_t ch : typed) ChooseCandidate(ch);
    } else if (kind == kTestEntrySyllables) {
      ASSERT_EQ(TestWindow.selectorCount, 2);
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(Shown(kTestIdFirstSyllable + i)) << "syllable box " << i;
      ASSERT_NO_FATAL_FAILURE(PenTap(kTestIdFirstSyllable));
      TypeKeys(typed);
    } else {
      ASSERT_TRUE(Shown(kTestIdAnswerField));
      ASSERT_NO_FATAL_FAILURE(PenTap(kTestIdAnswerField));
      TypeKeys(typed);
    }
    if (session()->state == kSessionQuestion) {
      const int check = AnswerButtonFor(kCmdCheckAnswer);
      ASSERT_NE(check, 0) << "a check button";
      PenTapButton(check);
    }
    ASSERT_NE(session()->state, kSessionQuestion) << "the answer was checked";
    // The entry the check read is the one typed (tones behind the shown
    // syllables).
    const std::u16string entered = EnteredAnswer();
    if (tones) {
      std::u16string digits;
      for (char16_t ch : entered)
        if (ch >= u'0' && ch <= u'5') digits.push_back(ch);
      EXPECT_EQ(digits, typed) << "the tones typed";
    } else {
      EXPECT_EQ(entered, typed) << "the answer typed";
    }
  }

  // The whole combination: the first card answered right, the second
  // wrong.
  void Run(const Combination& c, Road road, const char* roadName) {
    SCOPED_TRACE(Describe(c, roadName));
    struct Closer {
      AnswerCombinationsTest* t;
      ~Closer() { t->CloseWindow(); }
    } closer{this};
    ASSERT_GE(c.ask, 0) << "an offered Show leaves nothing to ask";
    ASSERT_NO_FATAL_FAILURE(Setup(c, road));
    ASSERT_NE(Open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Answer(c, true));
    if (c.type != kSheetReviewOnly) {
      EXPECT_EQ(session()->correctAnswers, 1);
      EXPECT_EQ(session()->incorrectAnswers, 0);
    }
    ASSERT_NO_FATAL_FAILURE(Answer(c, false));
    if (c.type != kSheetReviewOnly) {
      EXPECT_EQ(session()->correctAnswers, 1);
      EXPECT_EQ(session()->incorrectAnswers, 1);
    }
  }

  int32_t english_ = 0;
};

TEST_F(AnswerCombinationsTest, EveryOfferedCombinationIsAnsweredAndGraded) {
  const std::vector<Combination> all = OfferedCombinations(engine());
  ASSERT_FALSE(all.empty());
  for (const Combination& c : all) {
    if (c.row != 1) {
      Run(c, kFields, "Fields dialog");
      continue;
    }
    Run(c, kSimple, "Test Setup");
    if (c.type == kSheetStrokeOrder) continue;
    Run(c, kRanges, "Ranges dialog");
    // A typed answer without the on-screen keyboard.
    if (c.type == kSheetFreeAnswer || c.type == kSheetTonePractice) {
      Set(kProNokeyboard, 1);
      Run(c, kSimple, "Test Setup, no keyboard");
      Set(kProNokeyboard, 0);
    }
  }
}

// A profile keeps what an earlier sheet stored: a Free-answer card asked
// for nothing a box can check (its definition alone) is revealed and
// scored by the learner, as Self-scored does, never graded wrong unasked.
TEST_F(AnswerCombinationsTest, StoredCombinationsNoSheetOffersAreRevealedAndScored) {
  const Combination stored[] = {
      {4096, kSheetFreeAnswer, 1, 0, 4},  // Headword; Definition
      {4096, kSheetFreeAnswer, 1, 4, 4},  // Headword + Pron; Definition
      {4096, kSheetFreeAnswer, 2, 1, 4},  // Pronunciation; Definition
      {4096, kSheetFreeAnswer, 2, 7, 4},  // Pron + Defn; Definition
  };
  for (const Combination& c : stored) {
    const uint32_t mask = GetFlashFieldMask(engine(), c.language, c.type, c.row, 1, c.show);
    EXPECT_FALSE(mask & 0x4) << "Definition alone is offered with show " << c.show;
    Run(c, kSimple, "stored");
    Run(c, kFields, "stored");
  }
}

}  // namespace
