// Byte encodings of UTF-16 text: UTF-8 and UTF-16 built in, GB-2312 and
// Big5 through the code pages of a data file written by tools/databuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code_pages.h"
#include "engine/table_cursor.h"
#include "engine/text_encoding.h"
#include "platform/heap.h"
#include "tests/engine_text/text_fixture.h"

namespace {

using Bytes = std::string;

// Fixture whose Encode and Decode helpers convert into a fixed buffer and then check, on success,
// that the size-only call reports the same byte count for the same input. Every case below
// therefore also covers GetEncodedTextSize and GetDecodedTextSize.
class Encodings : public textfix::TextEngine {
 protected:
  // Adds one data file that carries the GB-2312 page and then the Big5 page, and creates the
  // engine. That order is why encoding 1 finds index 0 and encoding 2 finds index 1. Tests that
  // need other files add them to files_ themselves before Create.
  void WithCodePages() {
    files_.Add(textfix::CodePageFile({&textfix::CodePage(databuild::kCodePageGb2312),
                                      &textfix::CodePage(databuild::kCodePageBig5)}));
    Create();
  }
  Bytes Encode(uint32_t e, const std::u16string& text, int* result = nullptr) {
    // A 256-byte buffer is large enough for every text given here. The input length is passed in
    // bytes, two per UTF-16 unit.
    char out[256];
    uint32_t written = 0;
    const int r = EncodeWideText(engine_, e, text.c_str(), out, sizeof out, 2 * static_cast<uint32_t>(text.size()),
                                 &written);
    if (result) *result = r;
    // A length of 0 makes the size call measure up to the terminating zero. When the conversion
    // fails, the expression compares written with itself, so only successful conversions are
    // checked.
    EXPECT_EQ(r == 0 ? GetEncodedTextSize(engine_, e, text.c_str(), 0) : written, written) << "size of the same text";
    return Bytes(out, written);
  }
  // Decodes; *used gets the bytes used.
  std::u16string Decode(uint32_t e, const Bytes& bytes, uint32_t* used = nullptr, int* result = nullptr) {
    WCHAR out[256];
    // In: the bytes offered. Out: the bytes consumed, which is fewer when a sequence is cut short
    // at the end.
    uint32_t length = static_cast<uint32_t>(bytes.size());
    // Starts odd, so the evenness check below also fails if the call never sets it.
    uint32_t written = 1;
    // The capacity of 256 counts WCHAR units, matching out.
    const int r = DecodeTextToWide(engine_, e, bytes.data(), out, 256, &length, &written);
    if (result) *result = r;
    if (used) *used = length;
    // written counts bytes of UTF-16 output, two per unit, so it must be even.
    EXPECT_EQ(written % 2, 0u);
    // On failure it returns a marker that no case expects as text.
    if (r != 0) return u"<none>";
    uint32_t sizeLength = static_cast<uint32_t>(bytes.size());
    // The size-only decode must agree both on the output size and on how much input it consumes.
    EXPECT_EQ(GetDecodedTextSize(engine_, e, bytes.data(), &sizeLength), written);
    EXPECT_EQ(sizeLength, length);
    return std::u16string(out, written / 2);
  }
};

// Ids 1 and 2 map to the positions of their pages in the data file. Id 4 is a built-in encoding
// rather than a page, so it has none.
TEST_F(Encodings, CodePagesOfTheDataFiles) {
  WithCodePages();
  EXPECT_EQ(FindCodePageIndex(engine_, 1), 0);
  EXPECT_EQ(FindCodePageIndex(engine_, 2), 1);
  EXPECT_EQ(FindCodePageIndex(engine_, 4), kNoCodePage);
  ASSERT_NE(FindCodePage(1, engine_), nullptr);
  EXPECT_NE(FindCodePage(1, engine_)->encoding, nullptr);
  EXPECT_NE(FindCodePage(1, engine_)->decoding, nullptr);
  EXPECT_EQ(QueryEngineCapability(engine_, 2, 2), 1);
  EXPECT_EQ(QueryEngineCapability(engine_, 2, 3), 0);
}

TEST_F(Encodings, FirstTableOfEachDirectionWins) {
  // File 1: a short GB-2312 decoding table and tables of unknown ids.
  databuild::CodePageData small = textfix::CodePage(databuild::kCodePageGb2312);
  // 94 entries make one row of the grid, so only pairs in the first row decode through this table.
  small.toUnicode.resize(94);
  // A copy under id 7 supplies tables for an id that no encoding here uses.
  databuild::CodePageData other = small;
  other.id = 7;
  databuild::DataFileSpec first = textfix::CodePageFile({&other});
  databuild::TableSpec encode, decode;
  databuild::MakeCodePageTables(small, &encode, &decode);
  // This decoding table keeps the GB-2312 id and comes first, so it is the one the engine keeps.
  first.tables.push_back(decode);
  first.tables.push_back(decode);
  first.tables.back().info[0] = 0;  // (0, 1): no id
  files_.Add(first);
  // File 2: both code pages whole.
  files_.Add(textfix::CodePageFile({&textfix::CodePage(databuild::kCodePageGb2312),
                                    &textfix::CodePage(databuild::kCodePageBig5)}));
  Create();
  // Only ids 1 and 2 become code pages. The id 7 page and the table without an id add none.
  ASSERT_EQ(engine_->codePages->count, 2u);
  EXPECT_EQ(FindCodePageIndex(engine_, 1), 0);
  EXPECT_EQ(GetTableEntryCount(FindCodePage(1, engine_)->decoding), 94u);  // from the first file
  EXPECT_NE(FindCodePage(1, engine_)->encoding, nullptr);                  // from the second
  // D6 D0 lies past the one-row table, so each byte decodes alone to the code point of its value,
  // D6 to U+00D6, just as invalid pairs do.
  EXPECT_EQ(Decode(1, "\xD6\xD0x"), u"\u00D6\u00D0x");  // past the short table
  // The first file has no GB-2312 encoding table, so encoding comes whole from the second. It
  // reaches 中, which the short decoding table cannot read back.
  EXPECT_EQ(Encode(1, u"中"), "\xD6\xD0");
  // Big5 has no tables in the first file, so both of its directions come from the second.
  EXPECT_EQ(Decode(2, "\xA4\xA4"), u"中");
}

TEST_F(Encodings, MixedTextBothWays) {
  WithCodePages();
  struct Case {
    uint32_t encoding;
    std::u16string text;
    Bytes bytes;
  } cases[] = {
      {1, u"中文 abc", "\xD6\xD0\xCE\xC4 abc"},
      {2, u"中文 abc", "\xA4\xA4\xA4\xE5 abc"},
      {2, u"一乙", "\xA4\x40\xA4\x41"},  // trails 0x40-0x7E
      {2, u"們", "\xAD\xCC"},
      {1, u"汉字", "\xBA\xBA\xD7\xD6"},
  };
  // Each case goes both ways and consumes the whole input. ASCII passes through unchanged in both
  // pages.
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.encoding, c.text), c.bytes) << c.encoding;
    uint32_t used = 0;
    EXPECT_EQ(Decode(c.encoding, c.bytes, &used), c.text) << c.encoding;
    EXPECT_EQ(used, c.bytes.size());
  }
}

// Before a page's table is consulted, tone marks become digits after their syllable, ü and u:
// become v, and ∼ becomes ~. Non-ASCII characters outside U+4E00-U+9FAF, and characters the page
// lacks, are then dropped instead of failing the call. 們 is in the Big5 page (see
// MixedTextBothWays) but not in GB-2312, so encoding 1 gives nothing.
TEST_F(Encodings, WhatTheCodePagesCannotHold) {
  WithCodePages();
  struct Case {
    uint32_t encoding;
    std::u16string text;
    Bytes bytes;
  } cases[] = {
      {1, u"ni3hǎo", "ni3hao3"},               // tone marks become digits
      {1, u"Zhōngguó", "Zhong1guo2"},
      {2, u"lu:4 lǜ nü", "lv4 lv4 nv"},        // u: and ü become v
      {1, u"a∼b", "a~b"},
      {1, u"㐀中€", "\xD6\xD0"},                // outside U+4E00-U+9FAF, or not ASCII: dropped
      {1, u"們", ""},                            // lacking in the code page
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.encoding, c.text), c.bytes) << c.encoding;
}

// A byte that cannot start a pair, or a lead byte followed by a byte outside the trail range,
// decodes alone as U+00xx, and the next byte is read afresh: D6 41 gives U+00D6 then A. A lead
// byte left without its trail at the end is not counted in used, so it can be offered again with
// more bytes. The same holds before a 0 byte, which leaves used at 0.
TEST_F(Encodings, InvalidAndCutBytes) {
  WithCodePages();
  struct Case {
    uint32_t encoding;
    Bytes bytes;
    std::u16string text;
    uint32_t used;
  } cases[] = {
      {1, "\xD6\xD0\xD6", u"中", 2},                 // a cut lead byte is left unused
      {2, "\xA4\xA4\xA4", u"中", 2},
      {1, "\xD6\xFF", u"\u00D6\u00FF", 2},           // trails stop at 0xFE
      {1, "\xD6\x41", u"\u00D6A", 2},
      {1, "\xF8\x41", u"\u00F8A", 2},                // no lead past 0xF7
      {2, "\xA4\x7F", u"\u00A4\u007F", 2},
      {2, "\xA4\xA0", u"\u00A4\u00A0", 2},
      {1, Bytes("a\0b", 3), u"a", 1},                // a 0 byte ends the input
      {1, Bytes("\xD6\0", 2), u"", 0},
  };
  for (const Case& c : cases) {
    // Starts at 99 so that a call which leaves used unset is caught.
    uint32_t used = 99;
    EXPECT_EQ(Decode(c.encoding, c.bytes, &used), c.text) << c.encoding;
    EXPECT_EQ(used, c.used) << c.encoding;
  }
}

TEST_F(Encodings, GridIndexesStayInsideTheTable) {
  // A GB-2312 decoding table of two rows only.
  databuild::CodePageData small = textfix::CodePage(databuild::kCodePageGb2312);
  // Two rows only. A1 A2 is read from the table. B0 A1 lies in a row past the table's end, so it
  // decodes as two single bytes, U+00B0 and U+00A1, and all five bytes count as used.
  small.toUnicode.resize(2 * 94);
  files_.Add(textfix::CodePageFile({&small}));
  Create();
  uint32_t used = 0;
  EXPECT_EQ(Decode(1, "\xA1\xA2\xB0\xA1x", &used), u"、\u00B0\u00A1x");
  EXPECT_EQ(used, 5u);
}

// Encoding 4 writes each unit low byte first and 5 writes it high byte first. Encoding 0 writes 中
// as the UTF-8 bytes E4 B8 AD.
TEST_F(Encodings, Utf16AndUtf8) {
  Create();
  EXPECT_EQ(Encode(4, u"a中"), Bytes("a\0\x2D\x4E", 4));
  EXPECT_EQ(Encode(5, u"a中"), Bytes("\0a\x4E\x2D", 4));
  EXPECT_EQ(Encode(0, u"a中"), "a\xE4\xB8\xAD");
  // Encoding 3 keeps ǎ as its two UTF-8 bytes instead of turning the mark into a digit as encoding
  // 1 does.
  EXPECT_EQ(Encode(3, u"ǎ"), "\xC7\x8E");
  // A 0 inside the given length ends the text; only written bytes count.
  char out[16];
  uint32_t written = 0;
  // The byte length 10 covers all five units, but the zero after "ab" ends the text. Four bytes
  // are written and counted, followed by a zero unit that is not counted.
  EXPECT_EQ(EncodeWideText(engine_, 4, u"ab\0cd", out, sizeof out, 10, &written), 0);
  // Reads two bytes past written to see that terminating zero unit.
  EXPECT_EQ(Bytes(out, written + 2), Bytes("a\0b\0\0\0", 6));
  // With length 0 the size runs to the terminator: 3 units, 6 bytes. With length 2 it is 4 bytes.
  EXPECT_EQ(GetEncodedTextSize(engine_, 4, u"abc", 0), 6u);
  EXPECT_EQ(GetEncodedTextSize(engine_, 5, u"abc", 2), 4u);
  EXPECT_EQ(Decode(4, Bytes("a\0\x2D\x4E", 4)), u"a中");
  EXPECT_EQ(Decode(5, Bytes("\0a\x4E\x2D", 4)), u"a中");
  EXPECT_EQ(Decode(0, "a\xE4\xB8\xAD"), u"a中");
  // An odd byte count leaves the half unit unused.
  uint32_t used = 0;
  // Five bytes hold two whole units. The fifth byte is not used, so used is 4.
  EXPECT_EQ(Decode(4, Bytes("a\0b\0c", 5), &used), u"ab");
  EXPECT_EQ(used, 4u);
  // E4 B8 starts a three-byte sequence that is cut short. It stays unused, so used is 1.
  EXPECT_EQ(Decode(0, "a\xE4\xB8", &used), u"a");
  EXPECT_EQ(used, 1u);
}

// For encoding, capacity counts bytes and must leave room for the terminating zero: one byte for
// ids 0-2, two for ids 4 and 5. Only whole characters are written. UTF-8 中 needs 3+1 bytes, so
// capacity 4 fits it and 3 fits nothing. GB-2312 中文 needs 2+2+1, so 4 fits only 中. UTF-16 abc into
// 5 fits a plus a zero unit.
TEST_F(Encodings, OutputsKeepToTheirCapacity) {
  WithCodePages();
  struct Case {
    uint32_t encoding;
    std::u16string text;
    uint32_t capacity;
    Bytes bytes;
  } cases[] = {
      {0, u"中文", 4, "\xE4\xB8\xAD"},
      {0, u"中文", 3, ""},
      {1, u"中文", 4, "\xD6\xD0"},
      {1, u"中文", 5, "\xD6\xD0\xCE\xC4"},
      {1, u"ǎb", 2, ""},    // a tone letter needs two bytes
      {2, u"中文", 2, ""},
      {4, u"abc", 5, Bytes("a\0", 2)},
      {5, u"abc", 8, Bytes("\0a\0b\0c", 6)},
      {4, u"abc", 1, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // The '#' fill marks bytes that the call must not touch.
    std::fill(std::begin(out), std::end(out), '#');
    uint32_t written = 99;
    EXPECT_EQ(EncodeWideText(engine_, c.encoding, c.text.c_str(), out, c.capacity,
                             2 * static_cast<uint32_t>(c.text.size()), &written),
              0);
    EXPECT_EQ(Bytes(out, written), c.bytes) << c.encoding << " capacity " << c.capacity;
    for (uint32_t i = c.capacity; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << c.encoding << " at " << i;
    const uint32_t zero = (c.encoding >= 4 ? 2 : 1);
    // For capacity 1 with a two-byte zero this check is skipped, because nothing at all may be
    // written.
    for (uint32_t k = 0; c.capacity >= zero && k < zero; ++k) {
      EXPECT_EQ(out[written + k], 0) << c.encoding;
    }
  }
  struct DecodeCase {
    uint32_t encoding;
    Bytes bytes;
    uint32_t capacity;
    std::u16string text;
    uint32_t used;
  } decodes[] = {
      {1, "\xD6\xD0\xCE\xC4", 2, u"中", 2},  // what does not fit is left for the next call
      {2, "ab", 1, u"", 0},
      {0, "a\xE4\xB8\xAD", 2, u"a", 1},
      {4, Bytes("a\0b\0c\0", 6), 3, u"ab", 4},
      {5, Bytes("\0a\0b", 4), 0, u"", 0},
  };
  // For decoding, capacity counts WCHAR units including the zero: 3 holds ab and the zero, 1 holds
  // only the zero, and 0 writes nothing. used reports only the bytes whose characters fit, so the
  // rest can be passed to the next call.
  for (const DecodeCase& c : decodes) {
    WCHAR out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    uint32_t length = static_cast<uint32_t>(c.bytes.size());
    uint32_t written = 99;
    EXPECT_EQ(DecodeTextToWide(engine_, c.encoding, c.bytes.data(), out, c.capacity, &length, &written), 0);
    EXPECT_EQ(std::u16string(out, written / 2), c.text) << c.encoding;
    EXPECT_EQ(length, c.used) << c.encoding;
    for (uint32_t i = c.capacity; i < 8; ++i) ASSERT_EQ(out[i], u'#') << c.encoding << " at " << i;
    // With capacity 0, not even the zero is written.
    if (c.capacity > 0) {
      EXPECT_EQ(out[written / 2], 0);
    }
  }
}

// Which encodings can be read and written: the built-in ones always, a
// code page by the direction its data file carries.
TEST_F(Encodings, AvailableByTheDirectionsTheDataFilesCarry) {
  // Only the GB-2312 decoding table goes into the file, next to a whole Big5 page.
  databuild::TableSpec encode, decode;
  databuild::MakeCodePageTables(textfix::CodePage(databuild::kCodePageGb2312), &encode, &decode);
  databuild::DataFileSpec file = textfix::CodePageFile({&textfix::CodePage(databuild::kCodePageBig5)});
  file.tables.push_back(decode);  // GB-2312 read only
  files_.Add(file);
  Create();
  struct Case {
    uint32_t encoding;
    int decode, encode;
  } cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 0, 0}};
  // The third argument is 1 for decoding and 0 for encoding. The built-in ids 0 and 3-5 need no
  // data, and 6 is available in neither direction.
  for (const Case& c : cases) {
    EXPECT_EQ(IsTextEncodingAvailable(engine_, c.encoding, 1), c.decode) << c.encoding;
    EXPECT_EQ(IsTextEncodingAvailable(engine_, c.encoding, 0), c.encode) << c.encoding;
  }
  // The decode-only page still decodes.
  EXPECT_EQ(Decode(1, "\xD6\xD0"), u"中");
}

// Without a data file, ids 1 and 2 are unavailable in both directions. Even with no engine at all,
// id 3 is reported available.
TEST_F(Encodings, WithoutCodePages) {
  Create();
  for (uint32_t e : {1u, 2u})
    for (int decode : {0, 1}) EXPECT_EQ(IsTextEncodingAvailable(engine_, e, decode), 0) << e;
  EXPECT_EQ(IsTextEncodingAvailable(nullptr, 1, 1), 0);
  EXPECT_EQ(IsTextEncodingAvailable(nullptr, 3, 1), 1);
  // The prefilled buffer and a written value of 5 show that a refused encode resets written to 0.
  char out[8] = "#######";
  uint32_t written = 5;
  for (uint32_t e : {1u, 2u, 6u}) {
    // Ids 1 and 2 lack their pages here and 6 is unknown, so encoding returns 1 for all three.
    EXPECT_EQ(EncodeWideText(engine_, e, u"中", out, 8, 2, &written), 1) << e;
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetEncodedTextSize(engine_, e, u"中", 0), 1u);
    WCHAR wide[4];
    uint32_t length = 2;
    EXPECT_EQ(DecodeTextToWide(engine_, e, "\xD6\xD0", wide, 4, &length, &written), 1) << e;
    length = 2;
    EXPECT_EQ(GetDecodedTextSize(engine_, e, "\xD6\xD0", &length), 0u);
  }
  // A null text measures 0 bytes.
  EXPECT_EQ(GetEncodedTextSize(engine_, 0, nullptr, 0), 0u);
}

// Each marked vowel loses its mark and the tone digit goes after its syllable. kěnéng splits
// before the n that a vowel follows, jīnnián keeps the first n in jin, and an apostrophe also ends
// a syllable. ǚ and u: become v, a plain ü stays, both tildes become ~, and characters from U+9FB0
// up and the combining marks are dropped.
TEST(PinyinToneMarks, ConvertedToDigits) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"Zhōngguó", u"Zhong1guo2"},
      {u"hǎo", u"hao3"},
      {u"lu:4", u"lv4"},
      {u"nü3", u"nü3"},            // a plain ü stays
      {u"ni3 hao3", u"ni3 hao3"},  // nothing to change
      {u"kěnéng", u"ke3neng2"},    // the n begins the next syllable
      {u"Hǎinán", u"Hai3nan2"},
      {u"jīnnián", u"jin1nian2"},
      {u"fāng'àn", u"fang1'an4"},
      {u"èr", u"er4"},
      {u"ńg", u"ng2"},
      {u"nǚ'ér", u"nv3'er2"},
      {u"Xī'ān", u"Xi1'an1"},
      {u"a∼b～c", u"a~b~c"},
      {u"中文\uE000\uEA91x", u"中文x"},  // U+9FB0 and up dropped
      {u"ma\u0323\u0320", u"ma"},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    // Given an output buffer, the call writes there and returns that same pointer.
    ASSERT_EQ(ConvertPinyinToneMarks(c.text.c_str(), out), out);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  WCHAR out[4];
  // Empty and null text both give null rather than an empty string.
  EXPECT_EQ(ConvertPinyinToneMarks(u"", out), nullptr);
  EXPECT_EQ(ConvertPinyinToneMarks(nullptr, out), nullptr);
}

TEST(PinyinToneMarks, AllocatedOutputHoldsAnAllMarkedText) {
  // Every letter marked doubles the text: the block holds 2n + 1 units.
  const std::u16string text = u"āéǐòǖĀÉǑńǹ";
  // A null output makes the converter allocate the block, which the caller frees with LocalFree.
  WCHAR* out = ConvertPinyinToneMarks(text.c_str(), nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::u16string(out), u"a1e2i3o4v1A1E2O3n2n4");
  // Ten marked letters become twenty units, so LocalSize, in bytes, must reach (2·10+1)·2 = 42.
  EXPECT_GE(LocalSize(out), (2 * text.size() + 1) * sizeof(WCHAR));
  LocalFree(out);
}

}  // namespace
