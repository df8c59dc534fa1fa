// The dictionary tables: their bytes where the reader takes them, and round
// trips through the program's generic reader.
#include <gtest/gtest.h>

#include <functional>

#include "tests/databuild/file_decoder.h"
#include "tests/databuild/typed_table_fixture.h"
#include "tools/databuild/description.h"
#include "tools/databuild/dict_tables.h"
#include "tools/databuild/table_rules.h"

namespace db = databuild;
using typedtest::TypedTableTest;

namespace {

// Reads little-endian UTF-16 units starting at byte offset `at`. It stops at a 0 unit, after
// `maxUnits` units, or when the unit's second byte would lie past the buffer. A full-width slot
// therefore needs no terminator: "ABC" in a 3-unit slot reads back whole.
std::u16string TextAt(const db::ByteVec& b, std::size_t at, std::size_t maxUnits) {
  std::u16string s;
  // `at + 2 * i + 1 < size` makes sure both bytes of unit i exist before GetU16LE reads them.
  for (std::size_t i = 0; i < maxUnits && at + 2 * i + 1 < b.size(); ++i) {
    const char16_t u = db::GetU16LE(&b[at + 2 * i]);
    if (u == 0) break;
    s.push_back(u);
  }
  return s;
}

// Wraps one table in an otherwise default data file, for tests that open a single table through
// the reader.
db::DataFileSpec OneTable(db::TableSpec t) {
  db::DataFileSpec f;
  f.tables.push_back(std::move(t));
  return f;
}

// Gives every header field a distinct non-default value, with two fields and one section, so that
// each offset the header test checks can only match its own field. Field 0 leaves display kind and
// the other numbers at their defaults.
db::DictInfoSpec SampleInfo() {
  db::DictInfoSpec info;
  info.creator = 0x11223344;
  info.dictId = 7;
  // The two flags together must give the word 0x20010 that the header test expects at offset 8.
  info.flags = db::kDictCharacters | db::kDictSortedLast;
  info.firstField = 3;
  info.language = db::kLanguageChinese;
  info.transLanguage = db::kLanguageEnglish;
  info.iconText = u"ABC";
  info.iconText2 = u"xy";
  info.iconFillColor = 0x0099CC;
  info.iconTextColor = 0xFFFFFF;
  info.menuName = u"Menu name";
  info.shortName = u"Short";
  db::DictFieldSpec f0;
  f0.name = u"Headword";
  f0.type = db::kFieldChinese;
  db::DictFieldSpec f1;
  f1.name = u"Definition";
  f1.name2 = u"Defn";
  f1.prefix = u"<";
  f1.suffix = u">";
  f1.separator = u"; ";
  f1.classWord = 0x1200;
  f1.type = db::kFieldPinyin;
  f1.displayKind = 3;
  f1.grouping = 0x6;
  f1.level = 2;
  f1.style = 0x10080;
  f1.color = 0xCC33FF;
  info.fields = {f0, f1};
  db::DictSectionSpec s;
  s.flags = 0x1003;
  s.limit = 99;
  s.style = 4;
  s.prefix = u'(';
  s.suffix = u')';
  s.switchCount = 5;
  s.style2 = 6;
  s.prefix2 = u'[';
  s.suffix2 = u']';
  info.sections = {s};
  return info;
}

// Builds the header from SampleInfo and reads back each numeric field at its byte offset and each
// text at its UTF-16 slot, so a change to the layout shows up as a named offset.
TEST(DictInfoHeader, EveryWordAtItsOffset) {
  db::ByteVec h;
  std::string error;
  ASSERT_EQ(db::BuildDictInfoHeader(SampleInfo(), &h, &error), 0) << error;
  // 328 bytes of fixed part, 424 bytes for each of the two fields and 32 bytes for the one
  // section: 328 + 848 + 32 = 1,208.
  ASSERT_EQ(h.size(), 328u + 2 * 424 + 32);

  // Field 1's record starts at 328 + 424 = 752, and the section record at 328 + 848 = 1,176.
  const std::size_t f1 = 328 + 424;
  const std::size_t s0 = 328 + 2 * 424;
  // Offset and expected 32-bit value. The fixed part holds creator, id, flags, first field,
  // language (Chinese as 4096) and translation language (English as 0) from offset 0 in steps of
  // 4, the two colours at 44 and 48, and 2 and 1 (the field and section counts given) at 316 and
  // 320. Inside a field record, class word, type, display kind, grouping, level, style and colour
  // sit at +372 to +416.
  const struct {
    std::size_t at;
    std::uint32_t value;
  } words[] = {
      {0, 0x11223344}, {4, 7},           {8, 0x20010},      {12, 3},          {16, 4096},       {20, 0},
      {44, 0x0099CC},  {48, 0xFFFFFF},   {316, 2},          {320, 1},         {328 + 376, 0x1001},
      {f1 + 372, 0x1200}, {f1 + 376, 0x1101}, {f1 + 380, 3}, {f1 + 384, 6},     {f1 + 392, 2},
      {f1 + 408, 0x10080}, {f1 + 416, 0xCC33FF}, {s0 + 0, 0x1003}, {s0 + 8, 99}, {s0 + 12, 4},
      {s0 + 20, 5},    {s0 + 24, 6},
  };
  // Each mismatch reports its offset, so a shifted field is found by number.
  for (const auto& w : words) EXPECT_EQ(db::GetU32LE(&h[w.at]), w.value) << "at " << w.at;
  // The section's four marker characters are 16-bit units placed between its 32-bit words, at
  // +16/+18 and +28/+30.
  EXPECT_EQ(db::GetU16LE(&h[s0 + 16]), u'(');
  EXPECT_EQ(db::GetU16LE(&h[s0 + 18]), u')');
  EXPECT_EQ(db::GetU16LE(&h[s0 + 28]), u'[');
  EXPECT_EQ(db::GetU16LE(&h[s0 + 30]), u']');

  // Offset, slot width in units and expected text. The icon texts have 3-unit slots at 32 and 38,
  // the menu and short names 32-unit slots at 52 and 116, and the field texts 32-unit and 16-unit
  // slots inside each 424-byte record.
  const struct {
    std::size_t at;
    std::size_t units;
    std::u16string text;
  } texts[] = {
      {32, 3, u"ABC"},           {38, 3, u"xy"},          {52, 32, u"Menu name"},  {116, 32, u"Short"},
      {328, 32, u"Headword"},    {f1, 32, u"Definition"}, {f1 + 64, 32, u"Defn"},  {f1 + 272, 16, u"<"},
      {f1 + 304, 16, u">"},      {f1 + 336, 16, u"; "},
  };
  for (const auto& t : texts) EXPECT_EQ(TextAt(h, t.at, t.units), t.text) << "at " << t.at;
  // A 3-unit icon text runs into the second icon text without a terminator.
  EXPECT_EQ(db::GetU16LE(&h[38]), u'x');
  // The default display kind is plain text.
  EXPECT_EQ(db::GetU32LE(&h[328 + 380]), 1u);
}

// Texts exactly as wide as their slot are accepted and fill it to the last unit; one unit more
// makes BuildDictInfoHeader return 1 with a message.
TEST(DictInfoHeader, FullLengthNamesAreUnterminatedAndLongerOnesRefused) {
  db::DictInfoSpec info;
  info.menuName = std::u16string(32, u'M');
  info.shortName = std::u16string(32, u'S');
  db::ByteVec h;
  std::string error;
  ASSERT_EQ(db::BuildDictInfoHeader(info, &h, &error), 0) << error;
  // 52 + 2 * 31 is the 32nd and last unit of the menu name's slot.
  EXPECT_EQ(db::GetU16LE(&h[52 + 62]), u'M');
  EXPECT_EQ(db::GetU16LE(&h[116]), u'S');  // straight behind the menu name
  EXPECT_EQ(db::GetU16LE(&h[116 + 62]), u'S');
  // With no fields and no sections only the 328-byte fixed part is written.
  EXPECT_EQ(h.size(), 328u);

  // Each case overflows one slot by a single unit: icon texts 3 to 4, names 32 to 33, and field
  // prefix, suffix and separator 16 to 17. The field cases push an empty field first so that
  // fields[0] exists.
  const std::function<void(db::DictInfoSpec&)> tooLong[] = {
      [](db::DictInfoSpec& i) { i.iconText = u"ABCD"; },
      [](db::DictInfoSpec& i) { i.iconText2 = u"ABCD"; },
      [](db::DictInfoSpec& i) { i.menuName = std::u16string(33, u'm'); },
      [](db::DictInfoSpec& i) { i.shortName = std::u16string(33, u's'); },
      [](db::DictInfoSpec& i) { i.fields.push_back({}), i.fields[0].name = std::u16string(33, u'n'); },
      [](db::DictInfoSpec& i) { i.fields.push_back({}), i.fields[0].name2 = std::u16string(33, u'n'); },
      [](db::DictInfoSpec& i) { i.fields.push_back({}), i.fields[0].prefix = std::u16string(17, u'p'); },
      [](db::DictInfoSpec& i) { i.fields.push_back({}), i.fields[0].suffix = std::u16string(17, u'p'); },
      [](db::DictInfoSpec& i) { i.fields.push_back({}), i.fields[0].separator = std::u16string(17, u'p'); },
  };
  // Each case starts from a default spec, so the one overlong text is the only thing that can
  // cause the refusal.
  for (std::size_t k = 0; k < std::size(tooLong); ++k) {
    db::DictInfoSpec bad;
    tooLong[k](bad);
    // Cleared first, so a non-empty error after the call must have been written by this case.
    error.clear();
    EXPECT_EQ(db::BuildDictInfoHeader(bad, &h, &error), 1) << "case " << k;
    EXPECT_FALSE(error.empty());
  }
}

// Entry texts of varying length: i % 5 extra 'x' units and a last letter cycling with i % 26. For
// example, i = 7 adds "xx" and ends in 'h'. The private-use units are part of the expected text as
// they stand.
std::vector<db::DictEntryRow> SampleEntries(std::size_t n) {
  std::vector<db::DictEntryRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    db::DictEntryRow r;
    r.text = u"\uEA00\u4E2D" + std::u16string(i % 5, u'x') + u"\uEA01\uE123 entry";
    r.text.push_back(static_cast<char16_t>(u'a' + i % 26));
    rows.push_back(r);
  }
  return rows;
}

// Runs each TEST_P once per entry coding listed in the INSTANTIATE_TEST_SUITE_P below.
class EntryTableCoding : public TypedTableTest, public ::testing::WithParamInterface<db::EntryCoding> {};

// A 40-row entry table must pass the data-file rules and open through the generic reader. Its info
// area must equal the header built from the same info, and each row must give back its text and a
// key equal to its row number.
TEST_P(EntryTableCoding, RowsKeysTextsAndHeaderReadBack) {
  db::DictEntryTableSpec desc;
  desc.info = SampleInfo();
  desc.entries = SampleEntries(40);
  desc.coding = GetParam();
  // 40 rows at most 7 to a block make 6 blocks, the last holding 5 rows, so reads cross block
  // boundaries.
  desc.maxBlockRows = 7;  // several blocks
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakeDictEntryTable(desc, &t, &error), 0) << error;
  db::DataFileSpec file;
  file.tables.push_back(t);
  ASSERT_EQ(db::CheckDataFileRules(file, &error), 0) << error;
  DataFileDb* d = Open(file);
  ASSERT_NE(d, nullptr);
  // Property 1 of a table is the type that was given to it.
  EXPECT_EQ(GetTablePropertyByIndex(d, 0, 1), db::kTypeDictEntries);
  TableCursor* c = Cursor(d, 0);
  db::ByteVec header;
  ASSERT_EQ(db::BuildDictInfoHeader(desc.info, &header, &error), 0);
  EXPECT_EQ(InfoArea(c), header);
  EXPECT_EQ(GetTableEntryCount(c), 40u);
  EXPECT_EQ(GetColumnRowCount(c, 0), 40u);
  for (std::uint32_t r = 0; r < 40; ++r) {
    EXPECT_EQ(GetRowKeyByRow(c, 0, r), r) << r;  // the default key is the row
    EXPECT_EQ(RecordText(c, r), desc.entries[r].text) << r;
  }
  // Keys ascend, so the table is searchable by key.
  EXPECT_EQ(FindRowByKey(c, 0, 33, 1, 0), 33);
}

// One entry of 12,000 units and one of 9,000, between two short ones, must each read back
// unchanged in every coding. Entries built with `false` give no explicit key.
TEST_P(EntryTableCoding, LongEntriesGetBlocksOfTheirOwn) {
  db::DictEntryTableSpec desc;
  desc.coding = GetParam();
  std::u16string longText;
  // Units step through 3,000 code points from U+4E00 in steps of 37 (i = 1 gives U+4E25), so the
  // text is not a single repeated unit.
  for (std::uint32_t i = 0; i < 12000; ++i) longText.push_back(static_cast<char16_t>(0x4E00 + (i * 37) % 3000));
  desc.entries = {{false, 0, u"short"}, {false, 0, longText}, {false, 0, longText.substr(0, 9000)}, {false, 0, u"end"}};
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakeDictEntryTable(desc, &t, &error), 0) << error;
  DataFileDb* d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  TableCursor* c = Cursor(d, 0);
  for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(RecordText(c, r), desc.entries[r].text) << r;
}

// Huffman, raw and zlib coding each run both tests above.
INSTANTIATE_TEST_SUITE_P(Codings, EntryTableCoding,
                         ::testing::Values(db::EntryCoding::Huffman, db::EntryCoding::Raw, db::EntryCoding::Zlib));

// Key width and order flags follow from the keys. 70000 exceeds 16 bits and forces 32-bit keys,
// and ascending keys add the sorted flag. Keys 9, 5, 7 are neither sorted nor wide. key32 forces
// the 32-bit width even for small keys.
TEST_F(TypedTableTest, EntryKeysPickTheirWidthAndOrderFlag) {
  const struct {
    std::vector<std::uint32_t> keys;
    bool key32;
    std::uint32_t flags;
  } cases[] = {
      {{5, 9, 70000}, false, db::kTableKeyed | db::kTableKey32 | db::kTableSorted},
      {{9, 5, 7}, false, db::kTableKeyed},
      {{1, 2, 3}, true, db::kTableKeyed | db::kTableKey32 | db::kTableSorted},
  };
  for (const auto& k : cases) {
    db::DictEntryTableSpec desc;
    desc.key32 = k.key32;
    for (std::uint32_t key : k.keys) desc.entries.push_back({true, key, u"e"});
    db::TableSpec t;
    std::string error;
    ASSERT_EQ(db::MakeDictEntryTable(desc, &t, &error), 0) << error;
    // The Huffman text flag is masked out, so only the key flags are compared.
    EXPECT_EQ(t.flags & ~db::kTableHuffmanText, k.flags);
    DataFileDb* d = Open(OneTable(t));
    ASSERT_NE(d, nullptr);
    TableCursor* c = Cursor(d, 0);
    for (std::uint32_t r = 0; r < k.keys.size(); ++r) EXPECT_EQ(GetRowKeyByRow(c, 0, r), k.keys[r]);
  }
  // A repeated key 4 is refused. With the duplicate removed, setting the spec's type to 0x1020 is
  // still refused.
  db::DictEntryTableSpec dup;
  dup.entries = {{true, 4, u"a"}, {true, 4, u"b"}};
  db::TableSpec t;
  std::string error;
  EXPECT_EQ(db::MakeDictEntryTable(dup, &t, &error), 1);
  dup.type = 0x1020;
  dup.entries.pop_back();
  EXPECT_EQ(db::MakeDictEntryTable(dup, &t, &error), 1);
}

// The id map takes ids in any order and must find each id's row by key search. Ids are 1000 down
// to 657 in steps of 7, mapped to rows 1, 4, … 148, plus 100000, which does not fit 16 bits.
TEST_F(TypedTableTest, IdMapFindsEachIdsRowAcrossBlocks) {
  std::vector<db::DictIdMapping> map;
  // The last pair is i = 49: id 1000 - 343 = 657, row 49 * 3 + 1 = 148.
  for (std::uint32_t i = 0; i < 50; ++i) map.push_back({1000 - 7 * i, i * 3 + 1});  // given in descending id order
  map.push_back({100000, 77});                                                   // needs 32-bit keys
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakeDictIdMapTable(map, &t, &error, 6), 0) << error;
  DataFileDb* d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  TableCursor* c = Cursor(d, 0);
  EXPECT_EQ(GetTablePropertyByIndex(d, 0, 1), db::kTypeDictIdMap);
  for (const db::DictIdMapping& m : map) {
    const int64_t row = FindRowByKey(c, 0, m.id, 1, 0);
    ASSERT_GE(row, 0) << m.id;
    EXPECT_EQ(ReadSingleValue(c, 0, static_cast<std::uint32_t>(row)), m.row) << m.id;
  }
  // 999 lies between the mapped ids 1000 and 993, and 5 lies below the smallest, so both searches
  // must return -1.
  EXPECT_EQ(FindRowByKey(c, 0, 999, 1, 0), -1);
  EXPECT_EQ(FindRowByKey(c, 0, 5, 1, 0), -1);

  // A second mapping for id 1000 makes the ids repeat, which MakeDictIdMapTable refuses.
  map.push_back({1000, 1});
  EXPECT_EQ(db::MakeDictIdMapTable(map, &t, &error), 1);
}

// Each character is a key whose record is its variant forms, from one to four units. The info area
// starts with the two numbers passed in and the variant flags.
TEST_F(TypedTableTest, CharVariantsReadAsAtMostFourUnits) {
  const std::vector<db::CharVariant> variants = {
      {u'\u8AAA', u"\u8BF4"}, {u'\u4E7E', u"\u5E72\u4E7E\u6F27"}, {u'\u767C', u"\u53D1\u9AEE\u9AEA\u5F42"}};
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakeCharVariantTable(9, 10, variants, &t, &error), 0) << error;
  DataFileDb* d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  TableCursor* c = Cursor(d, 0);
  const db::ByteVec info = InfoArea(c);
  ASSERT_GE(info.size(), 12u);
  EXPECT_EQ(db::GetU32LE(&info[0]), 9u);
  EXPECT_EQ(db::GetU32LE(&info[4]), 10u);
  EXPECT_EQ(db::GetU32LE(&info[8]), db::kCharVariantsFlags);
  for (const db::CharVariant& v : variants) {
    const int64_t row = FindRowByKey(c, 0, v.ch, 1, 0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(RecordText(c, static_cast<std::uint32_t>(row)), v.forms);
  }
  // A character with no variants has no row.
  EXPECT_EQ(FindRowByKey(c, 0, u'\u4E00', 1, 0), -1);

  // An empty form list and a five-unit one are both refused.
  for (const std::u16string& bad : {std::u16string(), std::u16string(u"abcde")}) {
    EXPECT_EQ(db::MakeCharVariantTable(9, 10, {{u'a', bad}}, &t, &error), 1);
  }
  // Two entries for the same character are refused.
  EXPECT_EQ(db::MakeCharVariantTable(9, 10, {{u'a', u"b"}, {u'a', u"c"}}, &t, &error), 1);
}

// Each length is stored as length - 1 in the narrowest unit that holds the largest value. With 256
// - 1 = 255 one byte is enough; with 65536 - 1 = 65535 two bytes are needed.
TEST_F(TypedTableTest, WordLengthsReadAsValuePlusOne) {
  const struct {
    std::vector<std::uint32_t> lengths;
    std::uint32_t unit;
  } cases[] = {{{1, 2, 4, 256, 3}, 1}, {{300, 1, 65536}, 2}};
  for (const auto& k : cases) {
    db::TableSpec t;
    std::string error;
    ASSERT_EQ(db::MakeWordLengthTable(3, 4, k.lengths, &t, &error), 0) << error;
    DataFileDb* d = Open(OneTable(t));
    ASSERT_NE(d, nullptr);
    TableCursor* c = Cursor(d, 0);
    EXPECT_EQ(GetColumnUnitSize(c, 0), k.unit);
    const db::ByteVec info = InfoArea(c);
    ASSERT_GE(info.size(), 12u);
    EXPECT_EQ(db::GetU32LE(&info[8]), db::kWordLengthsFlags);
    for (std::uint32_t r = 0; r < k.lengths.size(); ++r) EXPECT_EQ(ReadSingleValue(c, 0, r) + 1, k.lengths[r]);
  }
  db::TableSpec t;
  std::string error;
  // Length 0 has no value - 1, and 65537 - 1 does not fit two bytes; both are refused.
  EXPECT_EQ(db::MakeWordLengthTable(3, 4, {2, 0}, &t, &error), 1);
  EXPECT_EQ(db::MakeWordLengthTable(3, 4, {65537}, &t, &error), 1);
}

// One-byte bands, 0 for the commonest count. The second info word is the band kept for a count of
// 0, and all other bands lie strictly between.
TEST_F(TypedTableTest, FrequencyBandsFallCommonestFirstOneByteAnEntry) {
  // Counts of a dictionary whose commonest word counts 864,300 (the device
  // dictionary's 了): each band about 6 % rarer, an uncounted entry below
  // every counted one.
  const std::vector<std::uint64_t> counts = {864300, 129470, 34488, 409, 28, 1, 0, 129470, 5014, 3505, 17244, 1078};
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakeFrequencyTable(counts, &t, &error), 0) << error;
  DataFileDb* d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  TableCursor* c = Cursor(d, 0);
  EXPECT_EQ(GetTablePropertyByIndex(d, 0, 1), db::kTypeDictFrequencies);
  EXPECT_EQ(GetColumnUnitSize(c, 0), 1u);
  ASSERT_EQ(GetTableEntryCount(c), counts.size());
  const db::ByteVec info = InfoArea(c);
  ASSERT_EQ(info.size(), 8u);
  EXPECT_EQ(db::GetU32LE(&info[0]), 1u);
  // The uncounted band comes from the info area; the band scale has no fixed value the test could
  // expect.
  const std::uint32_t uncounted = db::GetU32LE(&info[4]);
  EXPECT_LE(uncounted, 255u);
  std::vector<std::uint32_t> bands;
  for (std::uint32_t r = 0; r < counts.size(); ++r) bands.push_back(ReadSingleValue(c, 0, r));
  EXPECT_EQ(bands[0], 0u);           // the commonest
  EXPECT_EQ(bands[6], uncounted);    // no count
  EXPECT_EQ(bands[1], bands[7]);     // equal counts, equal bands
  EXPECT_LT(bands[5], uncounted);    // a count of 1 above no count
  // The search tells how far a halving of the count goes from the band
  // count alone: the bands below it span the counts, and 255 less it is a
  // halving rounded (34,488, 17,244 and 1,078: halved once and five times).
  const double halving = (uncounted - 1.0) * (255.0 - uncounted) / 254.0;
  // 17,244 is 34,488 halved once and 1,078 is 34,488 / 32, five halvings; a tolerance of 1 allows
  // for rounding.
  EXPECT_NEAR(static_cast<double>(bands[10] - bands[2]), halving, 1.0);
  EXPECT_NEAR(static_cast<double>(bands[11] - bands[2]), 5.0 * halving, 1.0);
  // Rarer never ranks higher, and the steps are fine: 5,014 and 3,505 (a
  // factor 1.4) fall in different bands.
  for (std::size_t a = 0; a < counts.size(); ++a)
    for (std::size_t b = 0; b < counts.size(); ++b)
      if (counts[a] > counts[b]) {
        // A strictly larger count needs a strictly lower band, so even 5,014 against 3,505 must
        // differ.
        EXPECT_LT(bands[a], bands[b]) << counts[a] << " / " << counts[b];
      }

  // Without any count every band is 0: the order falls to the entries'.
  ASSERT_EQ(db::MakeFrequencyTable({0, 0, 0}, &t, &error), 0) << error;
  // With all counts 0 the table is still built, and every row reads band 0.
  d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  c = Cursor(d, 0);
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(ReadSingleValue(c, 0, r), 0u);
}

// A description text and the matching builder calls must produce byte-identical data files, with
// the described tables in the order 0x1000, 0x1100, 0x1310.
TEST(FrequencyDescription, TheDictionaryLineAndEntryCountsMatchTheBuilderCalls) {
  const char text[] = R"desc(file name="F" short="F"
dictionary lang=4096 short="CE" frequencies
entry headword="中国" text="\uEA00中国" frequency=129470
entry headword="中港" text="\uEA00中港" frequency=28
entry headword="中隔" text="\uEA00中隔"
)desc";
  db::DataFileSpec described;
  std::string error;
  ASSERT_EQ(db::ParseDataFileDescription(text, &described, &error), 0) << error;

  db::DictionarySpec dict;
  dict.info.language = db::kLanguageChinese;
  dict.info.shortName = u"CE";
  dict.frequencies = true;
  // The third word has count 0, matching the description entry that has no frequency attribute.
  const std::pair<const char16_t*, std::uint64_t> words[] = {{u"中国", 129470}, {u"中港", 28}, {u"中隔", 0}};
  for (const auto& [word, count] : words) {
    db::DictEntrySpec e;
    e.headword = word;
    e.text = u"\uEA00" + std::u16string(word);
    e.index.frequency = count;
    dict.entries.push_back(e);
  }
  db::DataFileSpec built;
  built.containerName = "F";
  built.shortName = u"F";
  ASSERT_EQ(db::AddDictionaryTables(dict, &built, &error), 0) << error;
  std::vector<std::uint32_t> types;
  for (const db::TableSpec& t : described.tables) types.push_back(t.type);
  EXPECT_EQ(types, (std::vector<std::uint32_t>{0x1000, 0x1100, 0x1310}));
  db::ByteVec x, y;
  ASSERT_EQ(db::BuildDataFile(described, &x, nullptr, &error), 0) << error;
  ASSERT_EQ(db::BuildDataFile(built, &y, nullptr, &error), 0) << error;
  EXPECT_EQ(x, y);

  // A frequency that is not a number fails to parse, and the message names the attribute.
  EXPECT_NE(db::ParseDataFileDescription("dictionary lang=4096\nentry headword=\"中\" frequency=many\n", &described,
                                         &error),
            0);
  EXPECT_NE(error.find("frequency"), std::string::npos) << error;
}

// One bit per UTF-16 unit c, in 32-bit little-endian word c / 32, at bit 31 - c % 32. 'A' = 65
// gives word 2, bit 30, which is 0x40000000, with its top byte at offset 11. U+4E00 = 19968 and
// U+4E1F = 19999 both fall in word 624 = 0x270, at bits 31 and 0. U+FFFF sets bit 0 of the last
// word, at 8188.
TEST(EntryBitmap, BitOfEachCharacterMsbFirstInLittleEndianWords) {
  const db::ByteVec b = db::MakeEntryBitmap({u'\u0000', u'A', u'\u4E00', u'\u4E1F', u'\uFFFF'});
  ASSERT_EQ(b.size(), db::kEntryBitmapBytes);
  // 'A' = 65: word 2, second bit from the top.
  EXPECT_EQ(db::GetU32LE(&b[8]), 0x40000000u);
  EXPECT_EQ(b[11], 0x40);
  EXPECT_EQ(db::GetU32LE(&b[0]), 0x80000000u);  // U+0000
  // U+4E00 and U+4E1F share word 0x270: its top and bottom bit.
  EXPECT_EQ(db::GetU32LE(&b[4 * 0x270]), 0x80000001u);
  EXPECT_EQ(db::GetU32LE(&b[8188]), 0x00000001u);  // U+FFFF
  // Scanning all 65,536 units must find exactly the five characters passed in.
  std::size_t set = 0;
  for (std::uint32_t c = 0; c < 65536; ++c) set += db::TestEntryBitmapBit(b, static_cast<char16_t>(c)) ? 1 : 0;
  EXPECT_EQ(set, 5u);
}

// Only headwords of exactly one unit that is not a surrogate are kept, in their given order.
// Empty, two-character, surrogate-pair and lone-surrogate headwords are dropped.
TEST(EntryBitmap, OnlyWholeSingleCharacterHeadwordsCount) {
  const std::vector<char16_t> chars =
      db::SingleCharHeadwords({u"\u4E2D", u"\u4E2D\u6587", u"", std::u16string{0xD840, 0xDC00},
                               std::u16string(1, 0xD840), u"a", u"\u6587"});
  EXPECT_EQ(chars, (std::vector<char16_t>{u'\u4E2D', u'a', u'\u6587'}));
}

// The entry bitmap is subtable record 0 and the extra subtables follow from record 1. A spec that
// sets the Huffman text flag is refused.
TEST_F(TypedTableTest, PrefixIndexCarriesTheBitmapAsSubtableZero) {
  db::PrefixIndexSpec p;
  p.singleCharHeadwords = {u'\u4E2D', u'\u6587'};
  p.moreSubtables = {{1, 2, 3, 4}};
  db::TableSpec t;
  std::string error;
  ASSERT_EQ(db::MakePrefixIndexTable(p, &t, &error), 0) << error;
  DataFileDb* d = Open(OneTable(t));
  ASSERT_NE(d, nullptr);
  TableCursor* c = Cursor(d, 0);
  std::uint32_t size = 0;
  const std::uint8_t* rec = GetSubtableRecord(c, 0, &size);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(size, db::kEntryBitmapBytes);
  const db::ByteVec bitmap(rec, rec + size);
  EXPECT_EQ(bitmap, db::MakeEntryBitmap(p.singleCharHeadwords));
  EXPECT_TRUE(db::TestEntryBitmapBit(bitmap, u'\u6587'));
  EXPECT_FALSE(db::TestEntryBitmapBit(bitmap, u'\u6586'));
  rec = GetSubtableRecord(c, 1, &size);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec[3], 4);

  p.flags = db::kTableHuffmanText;
  EXPECT_EQ(db::MakePrefixIndexTable(p, &t, &error), 1);
}

// A full dictionary spec yields six tables in a fixed type order. The secondary table has one row
// per entry with the same keys, and the id map, the prefix bitmap and the word lengths all line up
// with the entry rows.
TEST_F(TypedTableTest, WholeDictionaryTablesInOrderWithParallelSecondary) {
  db::DictionarySpec desc;
  desc.info = SampleInfo();
  // Flags start at 0, so the secondary flag read back from the primary info must have been added
  // by the builder.
  desc.info.flags = 0;
  desc.secondaryFirstField = 1;
  desc.idMapFromKeys = true;
  desc.charVariants = {{u'\u4E7E', u"\u5E72"}};
  desc.wordLengths = true;
  const std::u16string heads[] = {u"\u4E2D", u"\u4E2D\u6587", u"\u6587", u"abc"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    db::DictEntrySpec e;
    e.hasKey = true;
    // Keys 500, 510, 520, 530; with idMapFromKeys the id map sends each key to its row 0 to 3.
    e.key = 500 + 10 * i;
    e.headword = heads[i];
    e.text = u"\uEA00" + heads[i];
    e.secondary = u"\uEA01sense " + std::u16string(1, static_cast<char16_t>(u'0' + i));
    desc.entries.push_back(e);
  }
  db::DataFileSpec file;
  std::string error;
  ASSERT_EQ(db::AddDictionaryTables(desc, &file, &error), 0) << error;
  ASSERT_EQ(db::CheckDataFileRules(file, &error), 0) << error;
  DataFileDb* d = Open(file);
  ASSERT_NE(d, nullptr);
  const std::uint32_t types[] = {0x1000, 0x1010, 0x1030, 0x1040, 0x1100, 0x1300};
  ASSERT_EQ(GetTableCount(d), std::size(types));
  for (std::uint32_t i = 0; i < std::size(types); ++i) EXPECT_EQ(GetTablePropertyByIndex(d, i, 1), types[i]);

  TableCursor* primary = Cursor(d, 0);
  TableCursor* secondary = Cursor(d, 1);
  const db::ByteVec pInfo = InfoArea(primary);
  const db::ByteVec sInfo = InfoArea(secondary);
  ASSERT_GE(sInfo.size(), 328u);
  EXPECT_EQ(db::GetU32LE(&pInfo[8]) & db::kDictHasSecondary, db::kDictHasSecondary);
  // The secondary header's first field, at offset 12, is secondaryFirstField rather than the 3 set
  // in SampleInfo.
  EXPECT_EQ(db::GetU32LE(&sInfo[12]), 1u);
  TableCursor* idMap = Cursor(d, 2);
  TableCursor* prefix = Cursor(d, 4);
  TableCursor* lengths = Cursor(d, 5);
  std::uint32_t size = 0;
  const std::uint8_t* bits = GetSubtableRecord(prefix, 0, &size);
  ASSERT_NE(bits, nullptr);
  const db::ByteVec bitmap(bits, bits + size);
  for (std::uint32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(GetRowKeyByRow(primary, 0, r), 500 + 10 * r);
    EXPECT_EQ(GetRowKeyByRow(secondary, 0, r), 500 + 10 * r);
    EXPECT_EQ(RecordText(primary, r), desc.entries[r].text);
    EXPECT_EQ(RecordText(secondary, r), desc.entries[r].secondary);
    const int64_t m = FindRowByKey(idMap, 0, 500 + 10 * r, 1, 0);
    ASSERT_GE(m, 0);
    EXPECT_EQ(ReadSingleValue(idMap, 0, static_cast<std::uint32_t>(m)), r);
    // Stored length + 1 gives the headword's unit count: 1, 2, 1, 3.
    EXPECT_EQ(ReadSingleValue(lengths, 0, r) + 1, heads[r].size());
  }
  EXPECT_TRUE(db::TestEntryBitmapBit(bitmap, u'\u4E2D'));
  EXPECT_TRUE(db::TestEntryBitmapBit(bitmap, u'\u6587'));
  // "abc" has three units, so 'a' is not a single-character headword and its bit stays clear.
  EXPECT_FALSE(db::TestEntryBitmapBit(bitmap, u'a'));
}

// With the bitmap turned off and nothing else asked for, only the entries table is made. Asking
// for tables that the entries cannot fill fails with 1.
TEST(DictionaryTables, OnlyAskedForTablesAreWritten) {
  db::DictionarySpec desc;
  desc.entryBitmap = false;
  // A default entry, with no headword, length or secondary text.
  desc.entries.push_back({});
  std::vector<db::TableSpec> tables;
  std::string error;
  ASSERT_EQ(db::MakeDictionaryTables(desc, &tables, &error), 0) << error;
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].type, db::kTypeDictEntries);
  // Offset 8 is the flags word; no secondary table was asked for, so its flag must be clear.
  EXPECT_EQ(db::GetU32LE(&tables[0].info[8]) & db::kDictHasSecondary, 0u);
  // A word-length table needs a length for every entry.
  desc.wordLengths = true;
  EXPECT_EQ(db::MakeDictionaryTables(desc, &tables, &error), 1);
  // Flags that announce a secondary table need one.
  desc.wordLengths = false;
  desc.info.flags = db::kDictHasSecondary;
  EXPECT_EQ(db::MakeDictionaryTables(desc, &tables, &error), 1);
}

}  // namespace
