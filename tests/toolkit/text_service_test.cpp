// Text service over slot 0 (DejaVu Sans, and the CJK face where the machine
// has it): style codes, measuring, breaking, hit-testing, links and drawing,
// with the compositor's two paths compared on real text.
#include <cstring>
#include <functional>
#include <string>

#include "platform/heap.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/field_layout.h"

// The style table names only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using toolkit_test::kCjk;
using toolkit_test::kLatin;
using toolkit_test::kLatinBold;
using toolkit_test::kLatinOblique;

// Default pixel size for the slot-0 calls below; the cases that set a size code (24, 40, 400) rely
// on differing from it to show the code took effect.
constexpr uint16_t kSize = 14;

// Fixture whose engine holds the Latin regular, bold and oblique faces, with the CJK face added
// only when the machine's font set has it, so the engine is built from three or four faces.
class TextServiceTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    std::vector<toolkit_test::TestFont> fonts = {kLatin, kLatinBold, kLatinOblique};
    if (fonts_->Has(kCjk)) fonts.push_back(kCjk);
    engine_ = MakeEngine(fonts);
  }
  // Measures the whole string in slot 0 from a fresh style, so any style codes inside the text
  // apply from a plain start and leave nothing behind for the next call.
  int Width(const std::u16string& text, uint16_t size = kSize) {
    TextStyleState style{};
    return MeasureText(engine_, 0, size, text.c_str(), static_cast<uint16_t>(text.size()), &style);
  }
  DictEngine* engine_ = nullptr;
};

// A style code with its 30-bit payload.
std::u16string Coded(WCHAR code, uint32_t number) {
  // Splits the number into two units with bit 15 set: the high part is number >> 15, the low part
  // its bottom 15 bits. For 0x12345 that gives 0x8002 and 0xA345. The cast to WCHAR keeps only 16
  // bits, so 30 bits (0x3FFFFFFF gives 0xFFFF, 0xFFFF) is the most a payload carries.
  return std::u16string{code, static_cast<WCHAR>(0x8000 | (number >> 15)),
                        static_cast<WCHAR>(0x8000 | (number & 0x7FFF))};
}

// Each case's text is fed unit by unit to ApplyStyleCode, and the resulting style and hidden flag
// are compared with the table.
TEST_F(TextServiceTest, StyleCodesChangeTheStyleAsTheirTableSays) {
  struct Case {
    std::u16string text;
    TextStyleState want;
    uint8_t hidden;
    const char* why;
  } cases[] = {
      {u"\uEAB2\uEAB4\uEAB6", {1, 1, 1}, 0, "bold, italic, underline on"},
      {u"\uEAB2\uEAB3", {}, 0, "bold off"},
      {u"\uEAB8", {.inLink = 1, .linkUnderlined = 1}, 0, "link start"},
      {u"\uEAB9", {.inLink = 1}, 0, "plain link"},
      {Coded(0xEABA, 0x12345),
       {.inLink = 1, .linkUnderlined = 1, .hasLinkId = 1, .linkId = 0x12345},
       0,
       "link with id"},
      {Coded(0xEABA, 7) + u"\uEABB", {.linkId = 7}, 0, "link end clears the flags, not the id"},
      {Coded(0xEAC1, 0xC00000), {.colourOn = 1, .colour = 0xC00000}, 0, "colour"},
      {Coded(0xEAC1, 0xC00000) + u"\uEAC2", {}, 0, "colour off"},
      {Coded(0xEAC5, 0x3FFFFFFF), {.sizeOn = 1, .size = 0x3FFFFFFF}, 0, "all 30 bits"},
      {u"\uEAC5", {.sizeOn = 1}, 0, "no payload: size 0"},
      {Coded(0xEAC3, 1), {}, 1, "hidden on"},
      {u"\uEAD1", {.inLink = 1, .linkUnderlined = 1, .hiddenTargetLink = 1}, 1, "hidden-target link"},
      {u"\uEAD1\uEAD0", {.inLink = 1, .linkUnderlined = 1, .hiddenTargetLink = 1}, 0, "its target ends"},
      {u"\uEAD1\uEAD0\uEAD2", {.hiddenTargetLink = 1}, 0, "link end keeps the mark"},
      {u"\uEAB0\uEABC\uEAC7\uEAFF", {}, 0, "unassigned codes change nothing"},
  };
  // The style and hidden flag start fresh for each case, so one case's codes never carry into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TextStyleState style{};
    uint8_t hidden = 0;
    for (size_t i = 0; i < c.text.size(); ++i) {
      uint32_t payload = 0;
      WCHAR code = c.text[i];
      // A payload is read only when two units follow the code; a payload code at the end of its
      // text, as in the "no payload" case, is applied with payload 0.
      if (StyleCodeHasPayload(code) && i + 2 < c.text.size()) {
        payload = StylePayload(c.text[i + 1], c.text[i + 2]);
        i += 2;
      }
      // Every code in the table returns 0; only a line end with a style present returns 1, as
      // checked after the loop.
      EXPECT_EQ(ApplyStyleCode(code, payload, &style, &hidden), 0);
    }
    // memcmp compares every field at once, so a case fails if any field it leaves out is not zero;
    // "link end clears the flags, not the id" depends on linkId staying at 7.
    EXPECT_EQ(std::memcmp(&style, &c.want, sizeof(style)), 0);
    EXPECT_EQ(hidden, c.hidden);
  }
  uint8_t hidden = 0;
  // With a null style the line end is still accepted but returns 0.
  EXPECT_EQ(ApplyStyleCode(kStyleLineEnd, 0, nullptr, &hidden), 0) << "no style: nothing";
  TextStyleState style{};
  EXPECT_EQ(ApplyStyleCode(kStyleLineEnd, 0, &style, &hidden), 1);
}

TEST_F(TextServiceTest, EdgeCasesOfMeasuringBreakingAndHitTesting) {
  // Reference widths computed once at the call's size; fill is the exact width that "abc def"
  // needs.
  const int abWidth = Width(u"ab");
  const int cdAt24 = Width(u"cd", 24);
  const std::u16string sized = u"ab" + Coded(0xEAC5, 24) + u"cd";
  const std::u16string hiddenRun = u"x" + Coded(0xEAC3, 1) + u"hidden\uEAC4y";
  const std::u16string targetLink = u"see \uEAD1target\uEAD0word\uEAD2 end";
  const int fill = Width(u"abc def");
  struct Case {
    const char* why;
    std::function<void()> check;
  } cases[] = {
      {"size payload: cd at 24 pixels, ab at the call's size",
       [&] {
         // The size code adds no width of its own: only "cd" grows to the 24-pixel advance.
         EXPECT_EQ(Width(sized), abWidth + cdAt24);
         TextStyleState style{};
         EXPECT_EQ(GetTextLineHeight(engine_, 0, kSize, sized.c_str(), static_cast<uint16_t>(sized.size()), &style),
                   GetLineHeight(engine_, 0, 24));
         EXPECT_GT(GetLineHeight(engine_, 0, 24), GetLineHeight(engine_, 0, kSize));
         EXPECT_EQ(style.size, 24u);
       }},
      {"size code before a 0 unit: size 0, the 0 ends the text",
       [&] {
         // The 0 unit is appended with push_back, where a literal would end the string; it sits
         // where the size code's first payload unit would be.
         std::u16string t = u"ab\uEAC5";
         t.push_back(0);
         // The literal is split so that "cd" is not read as part of the \x8018 hex escape.
         t += u"\x8000\x8018"
              u"cd";
         TextStyleState style{};
         EXPECT_EQ(MeasureText(engine_, 0, kSize, t.c_str(), static_cast<uint16_t>(t.size()), &style), abWidth);
         EXPECT_EQ(style.sizeOn, 1u);
         EXPECT_EQ(style.size, 0u);
         // A length of 0 gives the line height of the call's own size, even though the style still
         // has sizeOn set.
         EXPECT_EQ(GetTextLineHeight(engine_, 0, kSize, t.c_str(), 0, &style), GetLineHeight(engine_, 0, kSize));
       }},
      {"hidden span measures as xy", [&] { EXPECT_EQ(Width(hiddenRun), Width(u"xy")); }},
      {"hidden-target link shows only its word",
       [&] {
         EXPECT_EQ(Width(targetLink), Width(u"see word end"));
         uint16_t start = 0, end = 0;
         WCHAR* target = nullptr;
         int32_t id = 5;
         // A position two units into "word", inside the visible link text.
         uint16_t inWord = static_cast<uint16_t>(targetLink.find(u"word") + 2);
         // The link spans from the first unit of "word" to the U+EAD2 unit; the target is handed
         // back as a new string freed with LocalFree, and id is written as -1 for a link without
         // one, overwriting the 5.
         GetLinkAt(engine_, targetLink.c_str(), inWord, &start, &end, &target, &id);
         EXPECT_EQ(start, targetLink.find(u"word"));
         EXPECT_EQ(end, targetLink.find(u'\uEAD2'));
         ASSERT_NE(target, nullptr);
         EXPECT_EQ(std::u16string(target), u"target");
         LocalFree(target);
         EXPECT_EQ(id, -1);
       }},
      {"link with an id",
       [&] {
         std::u16string t = u"a " + Coded(0xEABA, 40000) + u"link\uEABB b";
         uint16_t start = 0, end = 0;
         int32_t id = 0;
         // A null target pointer is accepted when only the span and id are wanted.
         GetLinkAt(engine_, t.c_str(), static_cast<uint16_t>(t.find(u"link") + 1), &start, &end, nullptr, &id);
         EXPECT_EQ(start, t.find(u"link"));
         EXPECT_EQ(end, t.find(u'\uEABB'));
         EXPECT_EQ(id, 40000);
       }},
      {"link without an end: end 0",
       [&] {
         std::u16string t = u"\uEAB8open";
         // Both outputs start at 9 so the test shows each is written: start becomes 1, the unit
         // after the U+EAB8 code, and end 0 when no end code follows.
         uint16_t start = 9, end = 9;
         GetLinkAt(engine_, t.c_str(), 2, &start, &end, nullptr, nullptr);
         EXPECT_EQ(start, 1);
         EXPECT_EQ(end, 0);
       }},
      {"abc defg where abc def exactly fills the width breaks after the space",
       [&] {
         // At exactly the width the walk stops after "f" (the running width
         // is no longer below it) without exceeding it; "f" reaching the width
         // is no break point, and "g" follows, so the line ends at the break
         // after the space. Without the "g" the same width holds every unit,
         // while one pixel less is exceeded and breaks after the space.
         TextStyleState style{};
         // 4 counts "abc " including the space; 7 is the whole string.
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abc defg", fill, &style), 4);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abc def", fill, &style), 7);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abc def", fill - 1, &style), 4);
       }},
      {"a word wider than the width keeps what fits, at least one unit",
       [&] {
         TextStyleState style{};
         // Width of "abc" plus one pixel keeps three units; one pixel still keeps one unit, and
         // only a width of 0 keeps none.
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abcdefgh", Width(u"abc") + 1, &style), 3);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abcdefgh", 1, &style), 1);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"abcdefgh", 0, &style), 0);
       }},
      {"no break after an opening bracket, a break after a comma or Han character",
       [&] {
         // Each mark sits at index 2, and the width just holds "ab", the mark and "cd". A result
         // of 3 is a break right after the mark; 5 means no break was allowed there, so the line
         // keeps what fits, as with a word wider than the width.
         struct Row {
           WCHAR mark;
           uint16_t want;
         } rows[] = {{0xFF08, 5}, {0x300C, 5}, {0xFF0C, 3}, {0x4E2D, 3}, {u'(', 5}, {u',', 3}};
         for (const Row& r : rows) {
           SCOPED_TRACE(static_cast<int>(r.mark));
           std::u16string t = u"ab";
           t.push_back(r.mark);
           int width = Width(t + u"cd") + 1;
           t += u"cdefgh";
           TextStyleState style{};
           EXPECT_EQ(FindLineBreak(engine_, 0, kSize, t.c_str(), width, &style), r.want);
         }
       }},
      {"line ends: LF, CR LF and U+EAB1 end the line after themselves",
       [&] {
         TextStyleState style{};
         // The count includes the line-end units: 3 for "ab" plus LF, 4 for "ab" plus CR LF, and 4
         // for "a b" plus U+EAB1.
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"ab\ncd", 1000, &style), 3);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"ab\r\ncd", 1000, &style), 4);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"a b\uEAB1cd", 1000, &style), 4);
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"a b", 1000, &style), 3) << "all text fits";
       }},
      {"the style at the break is handed back",
       [&] {
         TextStyleState style{};
         // The break falls after "ab " (the bold code, a, b and the space); the U+EAB3 that turns
         // bold off lies beyond it, so the returned style is still bold.
         EXPECT_EQ(FindLineBreak(engine_, 0, kSize, u"\uEAB2ab \uEAB3cdefgh", Width(u"ab cd"), &style), 4);
         EXPECT_EQ(style.bold, 1u);
       }},
      {"a tab at 20 moves to 40",
       [&] {
         TextStyleState style{};
         // Tab stops are 20 pixels apart here: two tabs reach 40 and fill a width of 40, leaving
         // no room for "x"; one tab fills 20.
         EXPECT_EQ(FitText(engine_, 0, kSize, u"\t\tx", 40, &style), 2);
         EXPECT_EQ(FitText(engine_, 0, kSize, u"\tx", 20, &style), 1);
       }},
      {"hit test on the last unit's right edge gives 2 x count",
       [&] {
         TextStyleState style{};
         int w = Width(u"abc");
         // Hit positions are in half units: unit i gives 2i on its left half and 2i + 1 on its
         // right, so the right edge of "c" is 6, one pixel less is 5, and points beyond the text
         // stay at 6.
         EXPECT_EQ(HitTestText(engine_, 0, kSize, u"abc", 3, w, &style), 6);
         EXPECT_EQ(HitTestText(engine_, 0, kSize, u"abc", 3, w - 1, &style), 5) << "right half of c";
         EXPECT_EQ(HitTestText(engine_, 0, kSize, u"abc", 3, 0, &style), 0) << "left half of a";
         EXPECT_EQ(HitTestText(engine_, 0, kSize, u"abc", 3, 5000, &style), 6);
       }},
      {"fit counts CR LF as two units",
       [&] {
         TextStyleState style{};
         // Fitting stops after the line end, counting CR LF as two units and LF as one.
         EXPECT_EQ(FitText(engine_, 0, kSize, u"ab\r\ncd", 1000, &style), 4);
         EXPECT_EQ(FitText(engine_, 0, kSize, u"ab\ncd", 1000, &style), 3);
         EXPECT_EQ(FitText(engine_, 0, kSize, u"abcdef", Width(u"abc") + 1, &style), 3);
         EXPECT_EQ(FitText(engine_, 0, kSize, u"abc", 0, &style), 0);
       }},
  };
  // Each case runs under its own trace so a failure names the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.check();
  }
}

TEST_F(TextServiceTest, StyledBoldAndSizeMeasureWithTheirFaces) {
  EXPECT_GT(Width(u"\uEAB2WWW"), Width(u"WWW")) << "bold is wider";
  // Style codes draw and advance nothing even without a style state.
  EXPECT_EQ(GetCharAdvance(engine_, 0, kSize, 0xEAB2, nullptr), 0);
  EXPECT_EQ(GetCharAdvance(engine_, 0, kSize, 0xEA10, nullptr), 0);
  // A size far beyond the screen is clamped (to 640 here) for measuring and
  // drawing alike.
  std::u16string huge = Coded(0xEAC5, 50000) + u"W";
  std::u16string clamped = Coded(0xEAC5, 640) + u"W";
  // Both texts measure alike, so 50000 is clamped to the same size as 640; the width above 300
  // shows the size code was still applied.
  EXPECT_EQ(Width(huge), Width(clamped));
  EXPECT_GT(Width(huge), 300);
}

// The same styled line is drawn once through the offscreen path and once straight to the window,
// and the pixels must match exactly; the second colour pair uses one colour word for text and
// background.
TEST_F(TextServiceTest, OffscreenLineEqualsTheDirectLine) {
  const std::u16string text = u"Hello, wide world \uEAB6under\uEAB7 \uEAB2bold\uEAB3 \u01D0";
  struct Colours {
    ColorWord text, background;
  } combos[] = {{0x3000000, 0x1000000}, {0x7000000, 0x7000000}};
  for (const Colours& c : combos) {
    SCOPED_TRACE(c.text);
    std::vector<uint32_t> lines[2];
    for (int direct = 0; direct < 2; ++direct) {
      // Pass 0 takes the offscreen path, pass 1 the direct one.
      SetTextDrawDirectOnly(direct != 0);
      DrawContext* dc = Window(400, 60);
      TextStyleState style{};
      DrawStyledText(engine_, dc, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), 4, 10,
                     GetLineHeight(engine_, 0, kSize), &style, c.text, c.background);
      lines[direct] = Pixels();
      FreeDrawContext(dc);
      // The draw context was freed just above, so the fixture's pointer is cleared before the
      // window goes and the next Window call starts fresh.
      context_ = nullptr;
      DestroyWindow(hwnd_);
    }
    EXPECT_EQ(lines[0], lines[1]);
    int ink = 0;
    // Ink is counted as pixels equal to the resolved foreground colour, which must appear in both
    // combinations.
    for (uint32_t p : lines[0]) ink += (p & 0xFFFFFF) == ResolveColorWord(c.text, kRoleForeground);
    EXPECT_GT(ink, 20);
  }
}

TEST_F(TextServiceTest, ASelectionDrawsTonesInTheHighlightTextColour) {
  // A tone colour the highlight could hide (blue on navy), on the whole run.
  constexpr uint32_t kTone = 0x0000C0;
  // The colour code covers the whole run, so every glyph is asked to draw in the tone colour.
  const std::u16string text = Coded(0xEAC1, kTone) + u"hao hao" + u"\uEAC2";
  struct Case {
    ColorWord text, background;
    bool selected;
  } cases[] = {
      {kColorStaticText, kColorStaticText, false},
      {kColorSelected, kColorSelected, true},                  // the selected row of a list
      {kFieldReadOnlySelected, kFieldReadOnlySelected, true},  // a selection in a read-only field
      {kFieldEditableSelected, kFieldEditableSelected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DrawContext* dc = Window(300, 40);
    TextStyleState style{};
    DrawStyledText(engine_, dc, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), 2, 2, 0, &style, c.text,
                   c.background);
    // Glyph cores: the tone itself, or the text colour of the words.
    int tone = 0, plain = 0;
    for (uint32_t p : Pixels()) {
      tone += (p & 0xFFFFFF) == kTone;
      plain += (p & 0xFFFFFF) == ResolveColorWord(c.text, kRoleForeground);
    }
    FreeDrawContext(dc);
    context_ = nullptr;
    DestroyWindow(hwnd_);
    // Unselected text keeps the tone; every selected colour word replaces it with the resolved
    // text colour of its role.
    EXPECT_EQ(tone > 2, !c.selected);
    EXPECT_EQ(plain > 10, c.selected);
  }
}

TEST_F(TextServiceTest, TransparentBackgroundKeepsTheWindow) {
  DrawContext* dc = Window(300, 40);
  // The window is filled first so that untouched pixels can be told from background the text
  // drawing might paint.
  FillShortRect(dc, ShortRect{0, 0, 300, 40}, 0x123456);
  const std::u16string text = u"Zh\u014Dngw\u00E9n text";
  TextStyleState style{};
  DrawStyledText(engine_, dc, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), 2, 2, 0, &style, 0x000000,
                 kColorTransparent);
  int background = 0, white = 0, ink = 0;
  for (uint32_t p : Pixels()) {
    p &= 0xFFFFFF;
    background += p == 0x123456;
    white += p == 0xFFFFFF;
    ink += p == 0x000000;
  }
  EXPECT_EQ(white, 0) << "the glyphs' background is not drawn";
  EXPECT_GT(ink, 10);
  // More than half of the 12000 pixels must keep the fill colour.
  EXPECT_GT(background, 300 * 40 / 2);
}

TEST_F(TextServiceTest, DrawingWithoutAStyleDrawsTheCodesAsNothing) {
  std::vector<uint32_t> drawn[2];
  int travel[2];
  // Without a style state the bold and size codes are skipped, so both texts must draw the same
  // pixels and travel the width of plain "abc" at the call's size.
  const std::u16string texts[2] = {u"a\uEAB2b" + Coded(0xEAC5, 40) + u"c", u"abc"};
  for (int i = 0; i < 2; ++i) {
    DrawContext* dc = Window(200, 40);
    travel[i] = DrawStyledText(engine_, dc, 0, kSize, texts[i].c_str(), static_cast<uint16_t>(texts[i].size()), 2, 2, 0,
                               nullptr, 0, 0xFFFFFF);
    drawn[i] = Pixels();
    FreeDrawContext(dc);
    context_ = nullptr;
    DestroyWindow(hwnd_);
  }
  EXPECT_EQ(travel[0], travel[1]);
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_EQ(travel[1], Width(u"abc"));
}

// The drawing pass must advance exactly as far as the measuring pass over tone marks, bold,
// italic, a sized run, Han characters and a circled digit, and leave the same style.
TEST_F(TextServiceTest, DrawnTravelEqualsMeasuredWidth) {
  const std::u16string text =
      u"m\u01CEi \uEAB2b\u00F3ld\uEAB3 \uEAB4it\uEAB5 " + Coded(0xEAC5, 20) + u"big\uEAC6 \u4E2D\u6587 \u2460";
  DrawContext* dc = Window(400, 60);
  TextStyleState a{}, b{};
  int measured = MeasureText(engine_, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), &a);
  int drawn =
      DrawStyledText(engine_, dc, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), 2, 2, 0, &b, 0, 0xFFFFFF);
  EXPECT_EQ(drawn, measured);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << "both walks leave the same style";
}

TEST_F(TextServiceTest, GlyphTallerThanTheOffscreensIsDrawnWhole) {
  // Half the screen's smaller side is 240 rows; a 400-pixel "H" does not fit
  // the offscreens and is drawn straight to the window.
  std::u16string text = u"a" + Coded(0xEAC5, 400) + u"H";
  DrawContext* dc = Window(480, 600);
  TextStyleState style{};
  uint16_t height = GetTextLineHeight(engine_, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), &style);
  // The height walk left the 400-pixel size in the style, so drawing starts again from a plain
  // style.
  style = TextStyleState{};
  DrawStyledText(engine_, dc, 0, kSize, text.c_str(), static_cast<uint16_t>(text.size()), 0, 0, height, &style,
                 0x000000, 0xFFFFFF);
  std::vector<uint32_t> pixels = Pixels();
  int top = -1, bottom = -1;
  // The scan starts at column 20, skipping the small "a" drawn at the left, so top and bottom come
  // from the "H".
  for (int y = 0; y < 600; ++y)
    for (int x = 20; x < 480; ++x)
      if ((pixels[static_cast<size_t>(y) * 480 + x] & 0xFFFFFF) == 0) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0);
  EXPECT_GT(bottom - top, 240) << "taller than the offscreens";
  int16_t a, h, up, down;
  GetSizeMetrics(Slot0(), 400, &a, &h, &up, &down);
  EXPECT_LE(bottom, height) << "inside its own line";
  // The line height is the 400-pixel face's height metric plus one row.
  EXPECT_EQ(height, h + 1);
}

}  // namespace
