// The user's answer in the test window: what the session reads of it for
// each entry kind, handwriting through the real recogniser (at every
// stroke, after a delay, only on request, and without a recogniser), the
// candidates and the selectors they fill, and the syllable selectors' tone
// digits and spaces.
#include <string>

#include "app/app_handwriting.h"
#include "engine/preferences.h"
#include "flashui/test_window_answer.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowAnswerTest : public FlashWindowTest {
 protected:
  TestWindowAnswerTest() { withRecognizer_ = true; }

  // What the session would read now.
  std::u16string Answer() {
    WCHAR buffer[kTypedAnswerMax + 1], entry[kAnswerEntryUnits];
    for (WCHAR& c : buffer) c = u'#';
    SessionFieldsCallback(buffer, entry, nullptr);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
  }
  void SetSelector(int id, const char16_t* text) {
    SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  std::u16string SelectorText(int id) {
    WCHAR text[24] = {};
    SendMessageW(Item(id), WM_GETTEXT, 24, reinterpret_cast<LPARAM>(text));
    return reinterpret_cast<const char16_t*>(text);
  }
  // A Free-answer session over the two-character cards of A (你好, 中国),
  // asking the headword (characters) or the reading (syllables).
  void OpenTwoCharacterAnswers(int32_t ask, int32_t checkAtOnce = 1) {
    Profile(kTestFreeAnswer, {cat_.a});
    Set(kProScoreimmediately, checkAtOnce);
    Set(kProSimpleFreeshow, 2);
    Set(kProSimpleFreeask, ask);
    WordLength(2, 2);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.nihao);
  }
  // A horizontal stroke across the handwriting box, written with the pen.
  void WriteOne() {
    RECT r{};
    GetWindowRect(Item(kTestIdWritingBox), &r);
    const int y = (r.top + r.bottom) / 2;
    const int left = r.left + (r.right - r.left) / 6, right = r.right - (r.right - r.left) / 6;
    AutoPenDown(left, y);
    for (int x = left; x <= right; x += 4) AutoPenMove(x, y);
    AutoPenUp(right, y);
    Pump();
  }
  int InkStrokes() { return GetInkStrokeCount(GetCaptureboxState(Item(kTestIdWritingBox))); }
  std::u16string Candidates() {
    const auto* g = static_cast<const GridState*>(GetControlState(Item(kTestIdCandidates), u"SorviGridInfo"));
    std::u16string s;
    for (uint16_t i = 0; g && g->items && i < g->itemCount; ++i) s.push_back(static_cast<char16_t>(g->items[i]));
    return s;
  }
  void ChooseCandidate(char16_t c) {
    ControlNotify n{};
    n.payload.grid.value1 = c;
    NotifyTest(kTestIdCandidates, kGridChosenCode, &n.header);
    Pump();
  }
  void SelectorKey(int id, char16_t c) {
    SetFocus(Item(id));
    SendMessageW(Item(id), WM_CHAR, c, 0);
    Pump();
  }
};

// The answer by entry kind, into the session's buffer of 41 units.
TEST_F(TestWindowAnswerTest, WhatTheSessionReadsOfEachEntryKind) {
  // 2: the answer field's first 40 characters.
  Profile(kTestFreeAnswer, {});
  Set(kProLanguage, 0);
  SetText(kProCategories, u"-3,");
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 1);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(TestWindow.entryKind, kTestEntryField);
  const std::u16string fifty = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  SendMessageW(Item(kTestIdAnswerField), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(fifty.c_str()));
  EXPECT_EQ(Answer(), fifty.substr(0, 40));
  CloseWindow();

  // 3: each syllable selector's text, an empty one unfilled.
  OpenTwoCharacterAnswers(2);
  ASSERT_EQ(TestWindow.entryKind, kTestEntrySyllables);
  SetSelector(kTestIdFirstSyllable, u"ni3");
  EXPECT_EQ(Answer(), u"ni3\xE9FE");
  CloseWindow();

  // 4: each character selector's character.
  OpenTwoCharacterAnswers(1);
  ASSERT_EQ(TestWindow.entryKind, kTestEntryCharacters);
  SetSelector(kTestIdFirstCharacter, u"你");
  EXPECT_EQ(Answer(), u"你\xE9FE");
}

// 1: three of 永's five strokes chosen with the pen: their numbers + 1,
// then the two not drawn.
TEST_F(TestWindowAnswerTest, StrokesDrawnWithThePen) {
  Profile(kTestStrokeOrder, {cat_.d});
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.yong);
  HWND box = Item(kTestIdStrokeBox);
  const StrokeboxState* s = GetStrokeboxState(box);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->strokeCount, 5);
  ASSERT_TRUE(s->choosing) << "the pen chooses strokes while they are drawn";
  RECT r{};
  GetWindowRect(box, &r);
  // A point of each stroke's midline: its middle segment's start.
  auto tapStroke = [&](int stroke) {
    const int first = s->midlineStarts[stroke];
    const int end = stroke + 1 < s->strokeCount ? s->midlineStarts[stroke + 1] : s->midlineCount;
    const StrokeSegment& g = s->midline[(first + end) / 2];
    AutoTap(r.left + g.x1 - s->box.x, r.top + g.y1 - s->box.y);
    Pump();
  };
  for (int stroke : {0, 2, 1}) tapStroke(stroke);
  EXPECT_EQ(TextOf(kTestIdStrokeCount), u"3/5");
  EXPECT_EQ(Answer(), (std::u16string{1, 3, 2, 0xE9FE, 0xE9FE}));
  TapButton(1152);  // check
  EXPECT_EQ(session()->state, kSessionAfterIncorrect);
  // The marks: 1 right, 2 and 3 wrong (out of order), 4 and 5 not drawn.
  const std::vector<uint16_t> marks(s->marks, s->marks + 5);
  EXPECT_EQ(marks, (std::vector<uint16_t>{kStrokeRight, kStrokeWrong, kStrokeWrong, kStrokeWrong, kStrokeWrong}));
  EXPECT_EQ(s->shown, 5) << "the whole character shows with its marks";
}

// Preference 146: -1 recognises at every stroke and keeps the ink; 500
// recognises half a second after the last stroke; 0 only on the
// Recognize button (1132), which also clears the ink.
TEST_F(TestWindowAnswerTest, HandwritingIsRecognisedByThePreference) {
  ASSERT_NE(AppContextPointer->hwrEngine, nullptr);
  OpenTwoCharacterAnswers(1);
  SetPref(kPrefAutoRecognize, -1);
  WriteOne();
  EXPECT_NE(Candidates().find(u'一'), std::u16string::npos);
  EXPECT_EQ(InkStrokes(), 1) << "the ink stays";
  TapButton(kTestIdWritingClear);
  EXPECT_EQ(InkStrokes(), 0);

  SetPref(kPrefAutoRecognize, 500);
  SendMessageW(Item(kTestIdCandidates), kGridSetItems, 0, 0);
  WriteOne();
  Advance(499);
  EXPECT_EQ(InkStrokes(), 1);
  Advance(1);
  EXPECT_EQ(InkStrokes(), 0) << "recognised and cleared";
  EXPECT_NE(Candidates().find(u'一'), std::u16string::npos);

  SetPref(kPrefAutoRecognize, 0);
  GridItems none{nullptr, nullptr, 0, 0};
  SendMessageW(Item(kTestIdCandidates), kGridSetItems, 0, reinterpret_cast<LPARAM>(&none));
  WriteOne();
  Advance(2000);
  EXPECT_EQ(InkStrokes(), 1);
  EXPECT_TRUE(Candidates().empty());
  TapButton(kTestIdRecognize);
  EXPECT_NE(Candidates().find(u'一'), std::u16string::npos);
  EXPECT_EQ(InkStrokes(), 0);

  // Undo takes the last stroke back.
  WriteOne();
  WriteOne();
  TapButton(kTestIdWritingUndo);
  EXPECT_EQ(InkStrokes(), 1);
}

// A candidate goes into the focused character selector, else the first;
// with every shown selector filled and the session checking at once, the
// answer is checked.
TEST_F(TestWindowAnswerTest, CandidatesFillTheCharacterSelectors) {
  OpenTwoCharacterAnswers(1);
  SetFocus(test());
  ChooseCandidate(u'你');
  EXPECT_EQ(SelectorText(kTestIdFirstCharacter), u"你") << "the focus was elsewhere";
  EXPECT_EQ(GetFocus(), Item(kTestIdFirstCharacter + 1)) << "the next selector";
  EXPECT_EQ(session()->state, kSessionQuestion);
  ChooseCandidate(u'好');
  EXPECT_EQ(SelectorText(kTestIdFirstCharacter + 1), u"好");
  EXPECT_EQ(session()->state, kSessionAfterCorrect) << "checked once both are filled";

  // Without the session's check-at-once byte, a full answer waits.
  CloseWindow();
  OpenTwoCharacterAnswers(1, 0);
  ChooseCandidate(u'你');
  ChooseCandidate(u'好');
  EXPECT_EQ(session()->state, kSessionQuestion);
}

// Syllable selectors: a tone digit moves to the next selector; a space in
// the last checks the answer only when every shown selector holds a
// syllable.
TEST_F(TestWindowAnswerTest, ToneDigitsAndSpacesInTheSyllableSelectors) {
  OpenTwoCharacterAnswers(2);
  for (char16_t c : u"ni3") {
    if (c) SelectorKey(kTestIdFirstSyllable, c);
  }
  EXPECT_EQ(SelectorText(kTestIdFirstSyllable), u"ni3");
  EXPECT_EQ(GetFocus(), Item(kTestIdFirstSyllable + 1)) << "the tone digit moved on";
  for (char16_t c : u"hx") {
    if (c) SelectorKey(kTestIdFirstSyllable + 1, c);
  }
  SelectorKey(kTestIdFirstSyllable + 1, u' ');
  EXPECT_EQ(session()->state, kSessionQuestion) << "\"hx\" is no syllable";
  EXPECT_EQ(SelectorText(kTestIdFirstSyllable + 1), u"hx") << "the space is no part of it";
  SendMessageW(Item(kTestIdFirstSyllable + 1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"hao"));
  SelectorKey(kTestIdFirstSyllable + 1, u' ');
  EXPECT_EQ(session()->state, kSessionAfterIncorrect) << "ni3 hao: checked, the tone missing";
}

// Without a recogniser, the message shows and the ink stays.
class NoRecognizerTest : public FlashWindowTest {};

TEST_F(NoRecognizerTest, TheMessageShowsAndTheInkStays) {
  ASSERT_EQ(AppContextPointer->hwrEngine, nullptr);
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 1);
  ASSERT_NE(Open(), nullptr);
  SetPref(kPrefAutoRecognize, 0);
  RECT r{};
  GetWindowRect(Item(kTestIdWritingBox), &r);
  AutoPenDown(r.left + 10, (r.top + r.bottom) / 2);
  AutoPenMove(r.left + 40, (r.top + r.bottom) / 2);
  AutoPenUp(r.left + 60, (r.top + r.bottom) / 2);
  Pump();
  AutoExpectMessageBox(
      u"Cannot access the handwriting recognition engine; please make sure that you've installed the file "
      u"\"Quillet.dll\" to your handheld's internal memory (the installer should have put it there by default).",
      u"No Handwriting Recognizer", IDOK);
  TapButton(kTestIdRecognize);
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(GetInkStrokeCount(GetCaptureboxState(Item(kTestIdWritingBox))), 1);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace
