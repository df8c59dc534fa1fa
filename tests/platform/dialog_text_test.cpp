// The label font: measuring, wrapping, alignment and the DC's colours; the
// fallback face for the characters the first one lacks.
#include "tests/platform/dialog_test_util.h"

using namespace dlgtest;

namespace {

using DialogTextTest = DialogTest;

// A white 200 x 100 window at (0, 60) and a DC on it, for pixel checks.
struct Canvas {
  HWND window;
  HDC dc;
};

Canvas WhiteCanvas() {
  HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 60, 200, 100, nullptr, nullptr, nullptr, nullptr);
  PumpPendingMessages();
  HDC dc = GetDC(w);
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return Canvas{w, dc};
}

TEST_F(DialogTextTest, MeasuresAndWrapsLines) {
  int lh = DialogFontLineHeight();
  EXPECT_GT(lh, 20);  // 11 px at 96 dpi on a 192 dpi screen
  SIZE one{}, two{};
  ASSERT_TRUE(GetTextExtentPoint32W(nullptr, u"word", 4, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(nullptr, u"word word", 9, &two));
  EXPECT_EQ(one.cy, lh);
  EXPECT_GT(two.cx, 2 * one.cx);
  EXPECT_EQ(DialogTextWidth(u"word", -1), one.cx);
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", -1, &one));
  // Hit testing rounds to the nearest boundary.
  EXPECT_EQ(DialogTextHitTest(u"word", 4, 0), 0);
  EXPECT_EQ(DialogTextHitTest(u"word", 4, one.cx + 50), 4);
  struct Case {
    const char16_t* text;
    UINT format;
    int width;
    int lines;
  };
  const Case cases[] = {
      {u"one two three four", DT_WORDBREAK, 10000, 1},
      {u"one two three four", DT_WORDBREAK, DialogTextWidth(u"one two", -1) + 1, 3},
      {u"one\r\ntwo\nthree", 0, 10000, 3},
      {u"one\r\ntwo\nthree", DT_SINGLELINE, 10000, 1},
      {u"", 0, 100, 1},
      {u"abcdefghijklmnop", DT_WORDBREAK, DialogTextWidth(u"abcd", -1), 4},  // no space: broken inside
  };
  for (const Case& c : cases) {
    RECT r{0, 0, c.width, 0};
    EXPECT_EQ(DrawTextW(nullptr, c.text, -1, &r, c.format | DT_CALCRECT), c.lines * lh) << c.width;
    EXPECT_EQ(r.bottom, c.lines * lh);
    EXPECT_LE(r.right, c.width);
  }
}

TEST_F(DialogTextTest, DrawsInTheTextColourWithinTheRectangle) {
  if (!DialogFontAvailable()) GTEST_SKIP() << "no font file";
  auto [w, dc] = WhiteCanvas();
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT r{10, 10, 60, 40};
  DrawTextW(dc, u"MMMMMMMMMMMMMMMM", -1, &r, DT_SINGLELINE);  // clipped at the right edge
  // Opaque mode fills the line's box with the background colour.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 255, 0));
  RECT r2{10, 50, 190, 90};
  DrawTextW(dc, u"i", -1, &r2, DT_SINGLELINE | DT_RIGHT);
  ReleaseDC(w, dc);
  int red = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      std::uint32_t p = AutoGetPixel(w, x, y);
      if (p == 0xFF0000u && y < 45) {
        ++red;
        if (x >= 60 || y >= 40 || x < 10 || y < 10) ++outside;
      }
    }
  EXPECT_GT(red, 50);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(AutoGetPixel(w, 188, 51), 0x00FF00u);  // right-aligned box
  EXPECT_EQ(AutoGetPixel(w, 12, 51), 0xFFFFFFu);
}

// The pinned subsets of the two faces, so advances do not move with the
// machine's font packages.
const std::string kLatinFont = std::string(SORVI_FIXTURE_FONTS) + "/DejaVuSans-subset.ttf";
const std::string kHanFont = std::string(SORVI_FIXTURE_FONTS) + "/wqy-zenhei-subset.ttf";

class DialogTextFallbackTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetDialogFontFiles(kLatinFont.c_str(), kHanFont.c_str());
  }
  void TearDown() override {
    SetDialogFontFiles(nullptr, nullptr);
    DialogTest::TearDown();
  }
};

TEST_F(DialogTextFallbackTest, MeasuresEachCharacterWithTheFaceThatHasIt) {
  ASSERT_TRUE(DialogFontAvailable());
  const int em = ScaleToScreenDpi(11);  // the label font's pixel size
  // Widths and line height with the Latin face alone.
  SetDialogFontFiles(kLatinFont.c_str(), "");
  const int latinLine = DialogFontLineHeight();
  const int ab = DialogTextWidth(u"AB", -1);
  const int missing = DialogTextWidth(u"\u0378", -1);  // in neither face
  SetDialogFontFiles(kLatinFont.c_str(), kHanFont.c_str());
  struct Case {
    const char16_t* text;
    int width;
  };
  const Case cases[] = {
      {u"\u4E2D\u6587", 2 * em},  // Han characters are one em wide, not the missing-glyph box
      {u"A\u4E2DB", ab + em},       // Latin stays with the first face
      {u"\u0378", missing},         // in neither: the first face's box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    EXPECT_EQ(DialogTextWidth(c.text, -1), c.width);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(nullptr, c.text, static_cast<int>(std::u16string(c.text).size()), &size));
    EXPECT_EQ(size.cx, c.width);
    RECT r{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextW(nullptr, c.text, -1, &r, DT_CALCRECT), latinLine);  // one line height
    EXPECT_EQ(r.right, c.width);
  }
  EXPECT_EQ(DialogFontLineHeight(), latinLine);
  // A tap in the second half of a Han character lands after it.
  EXPECT_EQ(DialogTextHitTest(u"\u4E2D\u6587", 2, em * 3 / 4), 1);
  // Without the first face the fallback serves alone.
  SetDialogFontFiles("", kHanFont.c_str());
  EXPECT_TRUE(DialogFontAvailable());
  EXPECT_EQ(DialogTextWidth(u"\u4E2D", -1), em);
}

TEST_F(DialogTextFallbackTest, DrawsHanCharactersOnTheLine) {
  const int em = ScaleToScreenDpi(11);
  // With the fallback the character is drawn; without it, the Latin face's
  // missing-glyph box: narrower, and hollow in its middle.
  const struct {
    const char* fallback;
    bool drawn;
  } faces[] = {{kHanFont.c_str(), true}, {"", false}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.fallback);
    SetDialogFontFiles(kLatinFont.c_str(), face.fallback);
    const int line = DialogFontLineHeight();
    auto [w, dc] = WhiteCanvas();
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT r{10, 10, 190, 90};
    DrawTextW(dc, u"\u4E2D", -1, &r, DT_SINGLELINE);  // "middle": a stroke down its centre
    ReleaseDC(w, dc);
    auto ink = [&](int x, int y) { return (AutoGetPixel(w, x, y) & 0xFF) < 128; };
    // All ink lies within the character's cell on the line.
    int inked = 0, left = 200, right = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (ink(x, y)) {
          ++inked;
          left = std::min(left, x);
          right = std::max(right, x);
          EXPECT_TRUE(x >= 10 && x < 10 + em && y >= 10 && y < 10 + line) << x << "," << y;
        }
    ASSERT_GT(inked, 0);
    // 中 is nearly an em wide, with a stroke down the middle of its ink for
    // most of the line's height.
    EXPECT_EQ(right - left + 1 >= em * 3 / 4, face.drawn) << right - left + 1 << " of " << em;
    int longest = 0;
    for (int x = (left + right) / 2 - 1; x <= (left + right) / 2 + 1; ++x) {
      int run = 0;
      for (int y = 10; y < 10 + line; ++y) {
        run = ink(x, y) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    EXPECT_EQ(longest >= line / 2, face.drawn) << longest << " of " << line;
    DestroyWindow(w);
  }
}

}  // namespace
