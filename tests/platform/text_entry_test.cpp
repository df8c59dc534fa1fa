// What a field takes of a text entering it, as (field, text) -> units kept,
// over every kind of unit a copied text brings: controls (C0, C1, Tab,
// Escape), line breaks (CR LF, lone CR and LF, U+2028, U+2029, the field's
// own), zero-width format characters (U+200B and its kin, the byte order
// mark), a number field's letters, and the field's own units.
#include "platform/text_entry.h"

#include <gtest/gtest.h>

#include <string>
namespace {

// Like the toolkit's style codes: U+E001 carries two payload units, which
// may hold any value.
uint32_t PayloadCode(const WCHAR* at, uint32_t left) { return at[0] == 0xE001 ? (left < 3 ? left : 3) : 0; }

constexpr TextEntryField kSingle{false, false, 0, nullptr};
constexpr TextEntryField kMulti{true, false, 0, nullptr};
constexpr TextEntryField kNumber{false, true, 0, nullptr};
constexpr TextEntryField kOwnSingle{false, false, 0xE000, &PayloadCode};
constexpr TextEntryField kOwnMulti{true, false, 0xE000, &PayloadCode};

std::u16string Taken(const TextEntryField& field, const std::u16string& text) {
  std::u16string out(2 * text.size() + 1, u'#');
  uint32_t n = TakeEnteredText(field, text.data(), static_cast<uint32_t>(text.size()), out.data());
  EXPECT_EQ(TakeEnteredText(field, text.data(), static_cast<uint32_t>(text.size()), nullptr), n) << "the count alone";
  out.resize(n);
  return out;
}

TEST(TakeEnteredText, EachKindOfUnitInEachKindOfField) {
  const struct {
    const char* what;
    const TextEntryField& field;
    std::u16string text;
    std::u16string kept;
  } cases[] = {
      {"plain text passes whole", kSingle, u"ni hao 你好", u"ni hao 你好"},
      {"C0 units", kSingle, u"Fr\x01u\x1Fit\x7Fs", u"Fruits"},
      {"C1 units", kSingle, u"E\u0080F\u009BG\u009F", u"EFG"},
      {"Tab and Escape", kSingle, u"Fr\tu\x1Bits", u"Fruits"},
      {"Tab in a text box", kMulti, u"good\tperson", u"goodperson"},
      {"Escape and 0x01 in a text box", kMulti, u"person\x1B;\x01", u"person;"},
      {"a NUL inside the count", kSingle, std::u16string(u"a\0b", 3), u"ab"},
      {"CR LF between words: one space", kSingle, u"zhong\r\nguo", u"zhong guo"},
      {"a lone CR, a lone LF", kSingle, u"a\rb\nc", u"a b c"},
      {"U+2029 between words", kSingle, u"zhong\u2029guo", u"zhong guo"},
      {"U+2028 between words", kSingle, u"中国\u2028人", u"中国 人"},
      {"a run of breaks is one space", kSingle, u"a\r\n\u2029\r\nb", u"a b"},
      {"a run broken by a control is one space", kSingle, u"a\r\x1B\nb", u"a b"},
      {"breaks at the ends are nothing", kSingle, u"\r\n\u2028nihao\r\n", u"nihao"},
      {"only breaks", kSingle, u"\r\n\u2029", u""},
      {"CR LF in a text box stays", kMulti, u"good;\r\nfriend", u"good;\r\nfriend"},
      {"lone CR and LF in a text box stay", kMulti, u"a\rb\nc", u"a\rb\nc"},
      {"separators in a text box are CR LF", kMulti, u"a\u2028b\u2029c", u"a\r\nb\r\nc"},
      {"a text box keeps breaks at the ends", kMulti, u"\u2029a\r\n", u"\r\na\r\n"},
      {"U+200B", kSingle, u"ni\u200Bhao", u"nihao"},
      {"a byte order mark", kSingle, u"\uFEFFnihao", u"nihao"},
      {"the joiners and direction marks", kSingle, u"a\u200Cb\u200Dc\u200Ed\u200Fe", u"abcde"},
      {"bidirectional embeddings and isolates", kSingle, u"a\u202Ab\u202Ec\u2066d\u2069e", u"abcde"},
      {"the word joiner and invisible operators", kSingle, u"a\u2060b\u2064c", u"abc"},
      {"annotation marks", kSingle, u"a\uFFF9b\uFFFBc", u"abc"},
      {"format units in a text box", kMulti, u"\uFEFFni\u200Bhao", u"nihao"},
      {"visible neighbours stay", kSingle, u"a\u00A0b\u00ADc\u2010d\uFFFCe", u"a\u00A0b\u00ADc\u2010d\uFFFCe"},
      {"a number field takes digits", kNumber, u"5\t0abc", u"50"},
      {"a number field's breaks are no space", kNumber, u"1\r\n2\u20293", u"123"},
      {"the field's own break, single-line", kOwnSingle, u"a\uE000b\uE000", u"a b"},
      {"the field's own break in a text box", kOwnMulti, u"a\uE000b", u"a\uE000b"},
      {"a payload of any value passes whole", kOwnSingle, u"a\uE001\x01\r\tb", u"a\uE001\x01\rb"},
      {"a payload in a text box", kOwnMulti, u"\uE001\u2028\uFEFF\u2028", u"\uE001\u2028\uFEFF\r\n"},
      {"a code cut short keeps what is left", kOwnSingle, u"a\uE001\x01", u"a\uE001\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Taken(c.field, c.text), c.kept);
  }
}

// Every unit but the controls, the breaks and the format units passes as it
// is: no letter of any script is lost.
TEST(TakeEnteredText, EveryOtherUnitPassesUnchanged) {
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const auto unit = static_cast<WCHAR>(u);
    const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
    EXPECT_EQ(IsControlUnit(unit), control) << std::hex << u;
    // A unit is taken alone, between two letters, unless it is a control,
    // a format unit or a break.
    const bool lineBreak = u == 13 || u == 10 || u == 0x2028 || u == 0x2029;
    const std::u16string text{u'a', unit, u'b'};
    const std::u16string kept = Taken(kSingle, text);
    const std::u16string expected = lineBreak ? u"a b" : control || IsZeroWidthFormatUnit(unit) ? u"ab" : text;
    EXPECT_EQ(kept, expected) << std::hex << u;
  }
  for (unsigned u : {0x200B, 0x200D, 0x2060, 0xFEFF, 0x061C, 0x180E})
    EXPECT_TRUE(IsZeroWidthFormatUnit(static_cast<WCHAR>(u))) << std::hex << u;
  for (unsigned u : {0x20, 0xA0, 0xAD, 0x2010, 0x3000, 0xE000})
    EXPECT_FALSE(IsZeroWidthFormatUnit(static_cast<WCHAR>(u))) << std::hex << u;
}

}  // namespace
