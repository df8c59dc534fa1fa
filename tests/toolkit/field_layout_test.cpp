// Field layout over a state with no window procedure: wrapping, the empty
// line after a final break, centring, the greatest top, fixed fields, style
// carried across a line end, scroll-bar numbers and the bar's decision,
// and the pixels of selection, ruled lines and scrolling.
#include <string>
#include <vector>

#include "resources/resources.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/field_layout.h"

namespace {

using toolkit_test::kLatin;
using toolkit_test::kLatinBold;

// Drives the layout functions directly on a FieldState, with no window procedure; state_ is the
// one state that Field fills and TearDown frees.
class FieldLayoutTest : public ToolkitTest {
 protected:
  // Every test gets an engine with kLatin and kLatinBold loaded before any field is built.
  void SetUp() override {
    ToolkitTest::SetUp();
    MakeEngine({kLatin, kLatinBold});
  }
  // Frees state_'s storage after each test. Loops that rebuild state_ free it themselves first,
  // because Field overwrites it with a fresh FieldState.
  void TearDown() override {
    FreeFieldStorage(&state_);
    ToolkitTest::TearDown();
  }
  // A field over a window of the given size; the text laid out.
  FieldState& Field(const std::u16string& text, int w, int h, FieldOptions options = {}, bool window = false) {
    if (window) Window(w, h);
    // The state is replaced, not freed, so a caller reusing state_ must call FreeFieldStorage
    // before calling Field again.
    state_ = FieldState{};
    // Storage must exist before StoreFieldText; both calls return 0 on success.
    EXPECT_EQ(InitFieldStorage(&state_), 0);
    // Settings shared by all tests: font slot 0 at size 14, a 1-pixel margin and a 20-pixel button
    // width, which the drop-down test relies on for its 180-pixel text width.
    state_.options = options;
    state_.engine = app_->engine();
    state_.fontSlot = 0;
    state_.fontSize = 14;
    state_.margin = 1;
    state_.buttonWidth = 20;
    state_.draw = context_;
    EXPECT_EQ(StoreFieldText(&state_, reinterpret_cast<const WCHAR*>(text.c_str()), text.size()), 0);
    // Layout happens here, so every count a test reads reflects the size given.
    ResizeField(&state_, ShortRect{0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)}, 0);
    return state_;
  }
  // Height of one line in font slot 0 at size 14; most field heights below are multiples of it.
  uint16_t LineHeight() { return GetLineHeight(app_->engine(), 0, 14); }
  // Ten short lines, each ending in LF (no final break).
  static std::u16string TenLines() {
    std::u16string t;
    // A LF goes before every line but the first, so ten lines of four letters give 9 LFs and 49
    // units.
    for (int i = 0; i < 10; ++i) t += i ? u"\nline" : u"line";
    return t;
  }
  FieldState state_{};
};

// Options for an editable field whose caret is active; every other bit stays zero.
FieldOptions Editable() {
  FieldOptions o{};
  o.editable = 1;
  o.caretActive = 1;
  return o;
}

TEST_F(FieldLayoutTest, FinalLineBreakLaysOutAnEmptyLineForTheCaret) {
  struct Case {
    const char16_t* text;
    uint16_t lines;
    const char* why;
  } cases[] = {
      {u"one\r\ntwo\r\n", 3, "CR LF at the end: an empty third line"},
      {u"one\r\ntwo", 2, "no final break: no empty line"},
      {u"one\ntwo\n", 3, "LF at the end"},
      {u"one\uEAB1", 2, "the paragraph code ends a line too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FieldState& s = Field(c.text, 200, 200, Editable());
    ASSERT_EQ(s.lineCount, c.lines);
    const FieldLine& last = s.lines[s.lineCount - 1];
    // The two three-line cases and the case whose fourth unit is the paragraph code end in a
    // break, so their last line must be the empty one at the text's end.
    if (c.lines == 3 || c.text[3] == 0xEAB1) {
      EXPECT_EQ(last.start, s.length);
      EXPECT_EQ(last.length, 0);
      EXPECT_EQ(last.height, s.lines[s.lineCount - 2].height) << "keeps the height of the line before";
    }
    // Field replaces state_ without freeing it, so each pass frees the storage first.
    FreeFieldStorage(&state_);
  }
}

// A centred single-line field is indented by half its unused width, (textWidth - w) / 2. Text too
// long for a 60-pixel field gets indent 0 and no laid-out line.
TEST_F(FieldLayoutTest, CentredSingleLineIndent) {
  FieldOptions o{};
  o.singleLine = 1;
  o.centred = 1;
  FieldState& narrow = Field(u"a very long line that cannot fit in the field at all", 60, 20, o);
  EXPECT_EQ(narrow.singleIndent, 0);
  EXPECT_EQ(narrow.lineCount, 0);
  FreeFieldStorage(&state_);
  FieldState& wide = Field(u"ab", 200, 20, o);
  int w = MeasureText(app_->engine(), 0, 14, reinterpret_cast<const WCHAR*>(u"ab"), 2, nullptr);
  EXPECT_EQ(wide.singleIndent, (wide.textWidth - w) / 2);
}

// Ten lines of height h: the greatest top is 10 - 5 = 5, and half a line of extra height does not
// count as a visible line.
TEST_F(FieldLayoutTest, GreatestTopOfTenLines) {
  const int h = LineHeight();
  // Five lines fit exactly, or five and a half: the greatest top is 5 both
  // times.
  for (int height : {5 * h, 5 * h + h / 2}) {
    SCOPED_TRACE(height);
    FieldState& s = Field(TenLines(), 300, height);
    ASSERT_EQ(s.lineCount, 10);
    for (uint16_t i = 0; i < 10; ++i) ASSERT_EQ(s.lines[i].height, h);
    EXPECT_EQ(s.greatestTop, 5);
    // Asking for top 9 is clamped to the greatest top.
    SetFieldTopLine(&s, 9);
    EXPECT_EQ(s.topLine, 5) << "the top never passes the greatest top";
    FreeFieldStorage(&state_);
  }
}

// A fixed field lays out only the lines that fit, 3 of 10 here. Every scroll request returns 0 and
// leaves the top at 0, and the scroll maximum is 0.
TEST_F(FieldLayoutTest, FixedFieldStopsWhenFullAndNeverScrolls) {
  const int h = LineHeight();
  FieldOptions o{};
  o.fixed = 1;
  FieldState& s = Field(TenLines(), 300, 3 * h);
  EXPECT_EQ(s.lineCount, 10) << "a scrolling field lays out everything";
  FreeFieldStorage(&state_);
  FieldState& f = Field(TenLines(), 300, 3 * h, o);
  EXPECT_EQ(f.lineCount, 3);
  EXPECT_EQ(ScrollFieldByLine(&f, 0, 0), 0);
  SetFieldTopLine(&f, 2);
  EXPECT_EQ(f.topLine, 0);
  EXPECT_EQ(ScrollFieldToShow(&f, f.length, f.length, 1), 0);
  FieldScrollParams p = GetFieldScrollParams(&f);
  EXPECT_EQ(p.maximum, 0);
}

TEST_F(FieldLayoutTest, BoldCrossingALineEndIsBoldAtTheNextLineStart) {
  FieldState& s = Field(u"plain \uEAB2bold words that wrap onto the next line\uEAB3 tail", 120, 300);
  ASSERT_GE(s.lineCount, 2);
  EXPECT_EQ(s.lines[0].startStyle.bold, 0u);
  EXPECT_NE(s.lines[1].startStyle.bold, 0u);
  // The wrapped lines cover the text without gaps.
  for (uint16_t i = 1; i < s.lineCount; ++i) EXPECT_EQ(s.lines[i].start, s.lines[i - 1].start + s.lines[i - 1].length);
  // The last line ends exactly at the text's length.
  EXPECT_EQ(s.lines[s.lineCount - 1].start + s.lines[s.lineCount - 1].length, s.length);
}

// Scroll numbers are in lines: page is the fully visible count (4), maximum the line count (10)
// and position the top line. Two lines that fit give page 2 and maximum 0; a single line gives
// page 0.
TEST_F(FieldLayoutTest, ScrollParams) {
  const int h = LineHeight();
  FieldState& s = Field(TenLines(), 300, 4 * h);
  FieldScrollParams p = GetFieldScrollParams(&s);
  EXPECT_EQ(p.position, 0);
  EXPECT_EQ(p.page, 4);
  EXPECT_EQ(p.maximum, 10);
  SetFieldTopLine(&s, 6);
  p = GetFieldScrollParams(&s);
  EXPECT_EQ(p.position, 6);
  EXPECT_EQ(p.maximum, 10);
  FreeFieldStorage(&state_);
  FieldState& all = Field(u"one\ntwo", 300, 4 * h);
  p = GetFieldScrollParams(&all);
  EXPECT_EQ(p.page, 2);
  EXPECT_EQ(p.maximum, 0) << "all lines fit at top 0";
  FreeFieldStorage(&state_);
  FieldState& one = Field(u"one", 300, 4 * h);
  p = GetFieldScrollParams(&one);
  EXPECT_EQ(p.page, 0) << "fewer than 2 lines: all zero";
}

// The lines at another width, for the scroll bar's decision: the answer
// for that width, the field's own lines, top line and caret as they were.
TEST_F(FieldLayoutTest, WantingABarAtAnotherWidthLeavesTheLayoutAsItWas) {
  // FieldWantsScrollBarAt must act as a trial layout: after each call the field's lines, top,
  // caret, widths and caret flag must match what they were before.
  const int h = LineHeight();
  const std::u16string text = u"one two three four five six seven eight";
  FieldState& s = Field(text, 60, 2 * h, Editable());
  ASSERT_GT(s.lineCount, 2);
  ASSERT_TRUE(FieldWantsScrollBar(GetFieldScrollParams(&s)));
  SetFieldTopLine(&s, 1);
  SetFieldCaretOffset(&s, 9);
  const FieldState before = s;  // its line array is read from `starts`
  std::vector<uint16_t> starts;
  for (uint16_t i = 0; i < s.lineCount; ++i) starts.push_back(s.lines[i].start);
  struct Case {
    uint16_t width;
    bool wanted;
    const char* why;
  } const cases[] = {
      {600, false, "one line wide"},
      {60, true, "the field's own width"},
      {30, true, "narrower still"},
      {0, false, "no width: no lines at all"},
  };
  // The state is checked after every case, so a trial at one width cannot leave its lines behind
  // for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FieldWantsScrollBarAt(&s, c.width), c.wanted);
    EXPECT_EQ(s.lineCount, before.lineCount);
    EXPECT_EQ(s.topLine, 1);
    EXPECT_EQ(s.visibleCount, before.visibleCount);
    EXPECT_EQ(s.textWidth, before.textWidth);
    EXPECT_EQ(s.textRect.width, before.textRect.width);
    EXPECT_EQ(s.caretLine, before.caretLine);
    EXPECT_EQ(s.caretColumn, before.caretColumn);
    EXPECT_EQ(s.caretX, before.caretX);
    EXPECT_EQ(s.caretY, before.caretY);
    EXPECT_EQ(s.options.caretShown, before.options.caretShown);
    for (uint16_t i = 0; i < s.lineCount; ++i) EXPECT_EQ(s.lines[i].start, starts[i]) << i;
  }
}

// The bar's decision, read from the field without the bar: a hidden bar
// shows for text that does not fit and room beside it; a shown one goes
// when it leaves no width, and otherwise asks how the text lies without it
// before it goes.
TEST(FieldScrollBarDecision, ReadFromTheFieldWithoutTheBar) {
  // The bar is 26 pixels wide. A hidden bar shows only when the client is wider than the bar, 27
  // at least. A shown bar goes when the client beside it is 0; lines that fit beside it lead to a
  // question about the layout without it.
  struct Case {
    bool shown, wanted;
    uint16_t client;
    FieldBarTurn turn;
    const char* why;
  } const cases[] = {
      {false, false, 200, kFieldBarHidden, "text that fits"},
      {false, true, 200, kFieldBarShown, "text that does not fit"},
      {false, true, 27, kFieldBarShown, "one pixel beside the bar"},
      {false, true, 26, kFieldBarHidden, "the bar would take the whole field"},
      {false, true, 0, kFieldBarHidden, "no field at all"},
      {true, true, 174, kFieldBarShown, "lines beside the bar that do not fit"},
      {true, true, 1, kFieldBarShown, "even one pixel beside it"},
      {true, false, 174, kFieldBarAskWithoutBar, "lines that fit beside the bar: how without it?"},
      {true, false, 0, kFieldBarHidden, "the bar took the whole field"},
      {true, true, 0, kFieldBarHidden, "the bar took the whole field, whatever the lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecideFieldScrollBar(c.shown, c.wanted, c.client, 26), c.turn);
  }
}

TEST_F(FieldLayoutTest, ScrollToShowBringsALowerLineToTheBottom) {
  const int h = LineHeight();
  FieldState& s = Field(TenLines(), 300, 4 * h);
  uint16_t line8 = s.lines[8].start;
  EXPECT_EQ(ScrollFieldToShow(&s, line8, line8, 0), 1);
  EXPECT_EQ(s.topLine, 5) << "line 8 becomes the last fully visible line";
  EXPECT_EQ(ScrollFieldToShow(&s, s.lines[2].start, s.lines[2].start, 0), 1);
  EXPECT_EQ(s.topLine, 2) << "a line above the top becomes the top";
}

// Selecting 0..4 of ab\ncd covers ab, the LF and c. The LF shows as two spaces' width of highlight
// after ab, in the colour of the field kind.
TEST_F(FieldLayoutTest, SelectionIsHighlightedInTheFieldKindsColour) {
  FieldOptions readOnly{};
  FieldOptions unfocused = Editable();
  unfocused.caretActive = 0;
  struct Case {
    FieldOptions options;
    ColorWord selected;  // expected behind the selected text
    ColorWord plain;
    const char* why;
  } cases[] = {
      {readOnly, kFieldReadOnlySelected, kFieldReadOnlyColor, "read-only highlight"},
      {Editable(), kFieldEditableSelected, kFieldEditableColor, "editable highlight"},
      {unfocused, kFieldEditableColor, kFieldEditableColor, "an editable field without its caret hides it"},
  };
  // Each colour pair must differ, or the pixel checks could not tell a selection from plain
  // background.
  ASSERT_NE(ResolveColorWord(kFieldEditableSelected, kRoleBackground),
            ResolveColorWord(kFieldEditableColor, kRoleBackground));
  ASSERT_NE(ResolveColorWord(kFieldReadOnlySelected, kRoleBackground),
            ResolveColorWord(kFieldReadOnlyColor, kRoleBackground));
  Window(300, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FieldState& s = Field(u"ab\ncd", 300, 100, c.options);
    s.selStart = 0;
    s.selEnd = 4;
    RedrawField(&s);
    uint32_t selected = ResolveColorWord(c.selected, kRoleBackground);
    uint32_t plain = ResolveColorWord(c.plain, kRoleBackground);
    TextStyleState none{};
    int ab = MeasureText(app_->engine(), 0, 14, reinterpret_cast<const WCHAR*>(u"ab"), 2, &none);
    int spaces = MeasureText(app_->engine(), 0, 14, reinterpret_cast<const WCHAR*>(u"  "), 2, &none);
    int y = s.lines[0].height / 2;
    // The text starts after the 1-pixel margin set by Field, so the highlight begins at 1 plus the
    // width of ab.
    int afterText = 1 + ab;
    // A selected line break shows as two highlighted spaces after the text.
    EXPECT_EQ(Pixel(afterText + spaces / 2, y), selected) << "the highlighted block after the line";
    // Four pixels past the two spaces the background must be plain again.
    EXPECT_EQ(Pixel(afterText + spaces + 4, y), plain) << "nothing highlighted past the two spaces";
    // s is state_; it is freed and reset here so the next pass's Field starts from an empty state.
    FreeFieldStorage(&s);
    s = FieldState{};
  }
}

// An editable ruled field holds one line of text in a four-line box. The bottom row of each line
// box, y = (line + 1) * h - 1, must carry a rule, the three empty boxes included.
TEST_F(FieldLayoutTest, RuledLinesContinueBelowTheTextInAnEditableField) {
  const int h = LineHeight();
  FieldOptions o = Editable();
  o.ruled = 1;
  FieldState& s = Field(u"one", 300, 4 * h, o, true);
  RedrawField(&s);
  uint32_t back = ResolveColorWord(kFieldEditableColor, kRoleBackground);
  // A rule on the bottom row of every line box, the empty ones included.
  for (int line = 0; line < 4; ++line) {
    SCOPED_TRACE(line);
    int row = (line + 1) * h - 1;
    int ink = 0;
    // Counts the pixels that differ from the background; more than 50 but fewer than all 300 means
    // a dashed rule.
    for (int x = 0; x < 300; ++x) ink += Pixel(x, row) != back;
    EXPECT_GT(ink, 50) << "a dashed rule";
    EXPECT_LT(ink, 300) << "dashed, not solid";
  }
}

// From top 3, scrolls by 1, 2, back 1 and 6 lines. The window after each scroll must equal a full
// redraw at the new top, pixel for pixel.
TEST_F(FieldLayoutTest, ScrollRedrawEqualsAFullRedrawOfTheNewTop) {
  const int h = LineHeight();
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>('A' + i)) + u"\n";
  for (int move : {1, 2, -1, 6}) {
    SCOPED_TRACE(move);
    // The extra half line leaves a partly visible line at the bottom, so that line is part of the
    // comparison too.
    FieldState& s = Field(text, 200, 4 * h + h / 2, FieldOptions{}, true);
    SetFieldTopLine(&s, 3);
    RedrawField(&s);
    // ScrollFieldBy takes a line count and a direction, 0 forward and 1 back, so a negative move
    // is passed as its size with 1.
    if (move > 0) ScrollFieldBy(&s, static_cast<uint16_t>(move), 0);
    else
      ScrollFieldBy(&s, static_cast<uint16_t>(-move), 1);
    std::vector<uint32_t> scrolled = Pixels();
    RedrawField(&s);
    EXPECT_EQ(Pixels(), scrolled);
    FreeFieldStorage(&state_);
    // The draw context is freed and cleared each pass, before the next Field call asks for a
    // window again.
    FreeDrawContext(context_);
    context_ = nullptr;
  }
}

TEST_F(FieldLayoutTest, PagingMovesTheFirstLaidOutUnit) {
  const int h = LineHeight();
  // Ten lines "l0".."l9" of three units each (the last without its LF):
  // line n starts at 3n.
  std::u16string text;
  for (int i = 0; i < 10; ++i) text += u"l" + std::u16string(1, static_cast<char16_t>('0' + i)) + (i < 9 ? u"\n" : u"");
  FieldState& s = Field(text, 200, 4 * h);
  ASSERT_EQ(FullyVisibleLines(&s), 4);
  struct Step {
    uint32_t flags;
    uint16_t first;
    int moved;
    const char* why;
  } steps[] = {
      {0, 9, 1, "a page forward keeps the last fully visible line (3) as the first"},
      {1, 0, 1, "a page back from the second page reaches the first line"},
      {0, 9, 1, "forward again"},
      {2, 12, 1, "one line forward"},
      {1, 3, 1, "a page back: the current first line ends the previous page"},
      {1 | 2, 0, 1, "one line back"},
      {1, 0, 0, "nothing before the first unit"},
      {8, 9, 1, "bit 8 has no effect: a page forward"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.why);
    EXPECT_EQ(PageField(&s, st.flags), st.moved);
    EXPECT_EQ(s.firstUnit, st.first);
  }
  // Re-align: from the middle of a line back to its start, and no move when
  // already at a start.
  s.firstUnit = 4;
  LayoutField(&s);
  // Flag 4 moves back to 3 and returns 1; a second call finds it already aligned and returns 0.
  EXPECT_EQ(PageField(&s, 4), 1);
  EXPECT_EQ(s.firstUnit, 3);
  EXPECT_EQ(PageField(&s, 4), 0);
  EXPECT_EQ(FindFieldPageStart(&s, 10, 1), 9);
}

// A 200-pixel single-line field with a button region gives its 20-pixel buttonWidth to the button,
// leaving a text width of 180 at x 20 when the button is on the left, and at x 0 otherwise.
TEST_F(FieldLayoutTest, DropDownButtonAtTheRightOrTheLeftEnd) {
  RegisterSorviResources();
  for (uint8_t left : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(left));
    FieldOptions o = Editable();
    o.singleLine = 1;
    o.buttonRegion = 1;
    o.buttonLeft = left;
    FieldState& s = Field(u"query", 200, 30, o, true);
    EXPECT_EQ(s.textRect.width, 180);
    EXPECT_EQ(s.textRect.x, left ? 20 : 0);
    RedrawField(&s);
    uint32_t text = ResolveColorWord(kFieldEditableColor, kRoleBackground);
    // The button's image puts ink of its own inside the button's columns.
    int buttonX = left ? 0 : 180;
    int ink = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = buttonX; x < buttonX + 20; ++x) ink += Pixel(x, y) != text;
    EXPECT_GT(ink, 20) << "the button image is drawn in its region";
    // A column well inside the text area, on row 28 near the bottom, must keep the text
    // background.
    int textX = left ? 190 : 10;
    EXPECT_EQ(Pixel(textX, 28), text) << "the text area keeps its background";
    FreeFieldStorage(&state_);
    FreeDrawContext(context_);
    context_ = nullptr;
  }
}

// A 40000-unit text is cut to kFieldMaxUnits, with the cut moved back so it never splits a
// surrogate pair or a size code from its payload. A code at bound - 2 has payload at bound - 1 and
// bound, so the cut falls at bound - 2.
TEST_F(FieldLayoutTest, WholeTextIsCutAtTheBoundNeverInsideAPairOrPayload) {
  struct Case {
    size_t codeAt;  // where a two-unit item starts near the bound
    char16_t first, second, third;
    uint16_t kept;
    const char* why;
  } cases[] = {
      {0, u'a', u'a', u'a', kFieldMaxUnits, "plain text keeps 32,766 units"},
      {kFieldMaxUnits - 1, 0xD83D, 0xDE00, u'a', kFieldMaxUnits - 1, "a surrogate pair across the cut"},
      {kFieldMaxUnits - 1, 0xEAC5, 0x0001, 0x0010, kFieldMaxUnits - 1, "size code: the cut falls after the code"},
      {kFieldMaxUnits - 2, 0xEAC5, 0x0001, 0x0010, kFieldMaxUnits - 2, "size code: the cut falls in the payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::u16string text(40000, u'a');
    // codeAt 0 marks the plain case, which stays all a.
    if (c.codeAt) {
      text[c.codeAt] = c.first;
      text[c.codeAt + 1] = c.second;
      text[c.codeAt + 2] = c.third;
    }
    FieldState s{};
    ASSERT_EQ(InitFieldStorage(&s), 0);
    ASSERT_EQ(StoreFieldText(&s, reinterpret_cast<const WCHAR*>(text.c_str()), text.size()), 0);
    EXPECT_EQ(s.length, c.kept);
    // The stored text is NUL-terminated at its length.
    EXPECT_EQ(s.text[s.length], 0);
    FreeFieldStorage(&s);
  }
}

}  // namespace

// PlaceFieldCaret returns the width of the units before the caret, and caretX is that width one
// pixel left, except at column 0. A line of -1, or one past the visible lines, scrolls by one
// line.
TEST_F(FieldLayoutTest, PlacingTheCaretStepsBackAPixelAndScrollsAtTheEdges) {
  const int h = LineHeight();
  FieldState& s = Field(TenLines(), 200, 4 * h, Editable());
  ASSERT_EQ(s.visibleCount, 4);
  // Measures from the start of the text, which serves for every line here because each line begins
  // with line.
  auto width = [&](int units) { return MeasureText(s.engine, 0, 14, s.text, units, nullptr); };
  const int left = s.textRect.x + s.margin;
  struct Case {
    uint16_t top;  // top line before placing
    uint16_t column;
    int line;
    uint16_t wantTop, wantLine, wantColumn;
    int wantWidth;  // units measured before the caret
    const char* why;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, "column 0: no pixel taken off"},
      {0, 2, 1, 0, 1, 2, 2, "inside a line: one pixel left of the measured width"},
      {0, 5, 0, 0, 0, 4, 4, "after the line's LF: back before it"},
      {2, 1, -1, 1, 0, 1, 1, "above the top: one line up, caret on line 0"},
      {0, 9, 4, 1, 3, 4, 4, "past the visible lines: one line down, column cut and moved off the LF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetFieldTopLine(&s, c.top);
    int w = PlaceFieldCaret(&s, c.column, c.line);
    EXPECT_EQ(s.topLine, c.wantTop);
    EXPECT_EQ(s.caretLine, c.wantLine);
    EXPECT_EQ(s.caretColumn, c.wantColumn);
    EXPECT_EQ(w, width(c.wantWidth));
    EXPECT_EQ(s.caretX, left + w - (w ? 1 : 0));
    EXPECT_EQ(s.caretY, s.textRect.y + c.wantLine * h);
    EXPECT_EQ(s.caretHeight, h);
  }
}

TEST_F(FieldLayoutTest, PagingKeepsTheCaretOffsetWhileItsLineStaysOnScreen) {
  const int h = LineHeight();
  // Line n of "l0".."l9" starts at 3n.
  std::u16string text;
  for (int i = 0; i < 10; ++i) text += u"l" + std::u16string(1, static_cast<char16_t>('0' + i)) + (i < 9 ? u"\n" : u"");
  FieldState& s = Field(text, 200, 4 * h);
  SetFieldCaretOffset(&s, 10);  // line 3, column 1
  ASSERT_EQ(s.caretLine, 3);
  ASSERT_TRUE(s.options.caretShown);
  ASSERT_EQ(PageField(&s, 0), 1);  // the page now starts at line 3
  EXPECT_EQ(GetFieldCaretOffset(&s), 10);
  EXPECT_EQ(s.caretLine, 0);
  EXPECT_EQ(s.caretColumn, 1);
  EXPECT_TRUE(s.options.caretShown);
  ASSERT_EQ(PageField(&s, 0), 1);  // line 3 leaves the screen
  EXPECT_FALSE(s.options.caretShown);
}
