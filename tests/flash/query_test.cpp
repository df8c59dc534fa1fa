// What a query asks of the rows (score, categories, texts), whether a
// category change takes a card out of a single-category result, and the
// query's stored image: field by field, bounded, and refused when its
// counts, kinds or connectors are out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flash/card_search.h"
#include "flash/query_image.h"
#include "flash/settings_image.h"

namespace {

struct Cond {
  int32_t kind;
  int32_t value;
};

FlashQueryRecord Query(std::vector<Cond> conditions, int32_t sortKey = 0) {
  FlashQueryRecord q{};
  q.count = static_cast<int32_t>(conditions.size());
  for (size_t i = 0; i < conditions.size(); ++i) {
    q.conditions[i].kind = conditions[i].kind;
    q.conditions[i].value = conditions[i].value;
    if (i + 1 < conditions.size()) q.conditions[i].connector = kQueryAnd;
  }
  q.sortKey = sortKey;
  return q;
}

TEST(QueryNeeds, JoinsFollowConditionKindsAndSortKey) {
  struct Case {
    const char* name;
    FlashQueryRecord query;
    int score, category, text;
  } cases[] = {
      {"all cards", Query({{17, -3}}), 0, 0, 0},
      {"category", Query({{1, 5}}), 0, 1, 0},
      {"exact category", Query({{18, 5}}), 0, 1, 0},
      {"score", Query({{2, 50}}), 1, 0, 0},
      {"difficulty", Query({{4, 50}}), 1, 0, 0},
      {"first review", Query({{6, 0}}), 1, 0, 0},
      {"# incorrect", Query({{10, 0}}), 1, 0, 0},
      {"last correct", Query({{15, 0}}), 1, 0, 0},
      {"modified reads categories and texts", Query({{23, 0}}), 0, 1, 1},
      {"length", Query({{3, 2}}), 0, 0, 1},
      {"dictionary", Query({{11, 1}}), 0, 0, 1},
      {"headword", Query({{12, 0}}), 0, 0, 1},
      {"pron", Query({{13, 0}}), 0, 0, 1},
      {"incomplete", Query({{16, 0}}), 0, 0, 1},
      {"duplicate", Query({{24, 0}}), 0, 0, 0},
      {"language", Query({{14, 4096}}), 0, 0, 0},
      {"created", Query({{5, 0}}), 0, 0, 0},
      {"second condition counts", Query({{17, 0}, {2, 10}}), 1, 0, 0},
      {"sort by score", Query({{17, 0}}, 2), 1, 0, 0},
      {"sort by # correct", Query({{17, 0}}, 9), 1, 0, 0},
      {"sort by last correct is no score sort", Query({{17, 0}}, 15), 0, 0, 0},
      {"sort by headword", Query({{17, 0}}, 12), 0, 0, 1},
      {"sort by length", Query({{17, 0}}, 3), 0, 0, 1},
      {"sort by modified with conditions", Query({{17, 0}}, 23), 0, 0, 1},
      {"sort by modified without conditions", Query({}, 23), 0, 1, 1},
      {"sort by created", Query({{17, 0}}, 5), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QueryNeedsScoreJoin(nullptr, &c.query), c.score);
    EXPECT_EQ(QueryNeedsCategoryJoin(nullptr, &c.query), c.category);
    EXPECT_EQ(QueryNeedsTextColumns(nullptr, &c.query), c.text);
  }
}

TEST(QueryNeeds, ConditionsPastTheCountAreNotRead) {
  FlashQueryRecord q = Query({{17, 0}});
  q.conditions[1].kind = kQueryScore;
  q.conditions[2].kind = kQueryCategory;
  EXPECT_EQ(QueryNeedsScoreJoin(nullptr, &q), 0);
  EXPECT_EQ(QueryNeedsCategoryJoin(nullptr, &q), 0);
  q.count = 1000;  // a count past the array reads at most ten
  EXPECT_EQ(QueryNeedsScoreJoin(nullptr, &q), 1);
}

TEST(SingleCategoryQuery, WhenACategoryChangeTakesTheCardOut) {
  struct Case {
    const char* name;
    FlashQueryRecord query;
    int32_t category;
    int exact;
    int expected;
  } cases[] = {
      {"added anywhere, uncategorized listed", Query({{1, -3}}), 7, 0, 1},
      {"added anywhere, exact uncategorized listed", Query({{18, -3}}), 7, 0, 1},
      {"added to the listed category", Query({{1, 7}}), 7, 0, 0},
      {"added elsewhere, category listed", Query({{1, 7}}), 8, 0, 0},
      {"removed from the listed category", Query({{1, 7}}), 7, 1, 1},
      {"removed from the listed exact category", Query({{18, 7}}), 7, 1, 1},
      {"removed from another category", Query({{1, 7}}), 8, 1, 0},
      {"removed from one, uncategorized listed", Query({{1, -3}}), 7, 1, 0},
      {"all removed, category listed", Query({{1, 7}}), -2, 1, 1},
      {"all removed, uncategorized listed", Query({{1, -3}}), -2, 1, 1},
      {"all cards query", Query({{17, -3}}), -2, 1, 0},
      {"score query", Query({{2, 7}}), 7, 1, 0},
      {"two conditions", Query({{1, 7}, {1, 8}}), 7, 1, 0},
      {"no condition counted", Query({}), -2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSingleCategoryQuery(&c.query, 0, c.category, c.exact), c.expected);
  }
}

// ---- The stored image ----

constexpr uint32_t kCountAt = 1060;
constexpr uint32_t kDisplayCountAt = 1072;
uint32_t ConditionAt(int i) { return 20 + 104 * i; }

bool SameQuery(const FlashQueryRecord& a, const FlashQueryRecord& b) {
  uint8_t ia[kFlashQuerySize], ib[kFlashQuerySize];
  EncodeFlashQuery(&a, ia);
  EncodeFlashQuery(&b, ib);
  return std::memcmp(ia, ib, kFlashQuerySize) == 0;
}

TEST(QueryImage, FieldsSitAtTheirOffsets) {
  FlashQueryRecord q = Query({{kQueryCategory, 12}, {kQueryHeadword, 0}});
  q.reserved[0] = 0x11223344;
  q.scorefile = 3;
  q.sortKey = kQueryScore;
  q.sortDescending = 1;
  q.conditions[0].connector = kQueryOr;
  q.conditions[1].op = kQueryOpLike;
  q.conditions[1].value2 = -1;
  std::memcpy(q.conditions[1].text, u"abc", 8);
  q.displayFirst = kQueryHeadword;
  q.displaySecond = kQueryScore;
  q.displayCount = 2;
  uint8_t image[kFlashQuerySize];
  EncodeFlashQuery(&q, image);
  EXPECT_EQ(GetImageWord(image + 0), 0x11223344u);
  EXPECT_EQ(image[0], 0x44);  // little-endian whatever the host
  EXPECT_EQ(GetImageWord(image + 8), 3u);
  EXPECT_EQ(GetImageWord(image + 12), 2u);
  EXPECT_EQ(GetImageWord(image + 16), 1u);
  EXPECT_EQ(GetImageWord(image + ConditionAt(0) + 4), 1u);
  EXPECT_EQ(GetImageWord(image + ConditionAt(0) + 12), 12u);
  EXPECT_EQ(GetImageWord(image + ConditionAt(0) + 100), 2u);
  EXPECT_EQ(GetImageWord(image + ConditionAt(1) + 8), 8u);
  EXPECT_EQ(GetImageWord(image + ConditionAt(1) + 16), 0xFFFFFFFFu);
  EXPECT_EQ(image[ConditionAt(1) + 20], 'a');
  EXPECT_EQ(image[ConditionAt(1) + 24], 'c');
  EXPECT_EQ(image[ConditionAt(1) + 26], 0);
  EXPECT_EQ(GetImageWord(image + kCountAt), 2u);
  EXPECT_EQ(GetImageWord(image + 1064), 12u);
  EXPECT_EQ(GetImageWord(image + 1068), 2u);
  EXPECT_EQ(GetImageWord(image + kDisplayCountAt), 2u);
}

TEST(QueryImage, QueriesReloadEqualByteForByte) {
  FlashQueryRecord standard;
  InitFlashQuery(&standard);
  FlashQueryRecord orQuery = Query({{kQueryCategory, 4}, {kQueryScore, 50}});
  orQuery.conditions[0].connector = kQueryOr;
  orQuery.conditions[1].op = kQueryOpLess;
  FlashQueryRecord date = Query({{kQueryCreated, 1700000000}});
  date.conditions[0].op = kQueryOpGreater;
  FlashQueryRecord headword = Query({{kQueryHeadword, 0}});
  std::memcpy(headword.conditions[0].text, u"abc", 8);
  FlashQueryRecord dictionary = Query({{kQueryDictionary, 0x12345678}});
  dictionary.conditions[0].value2 = 77;
  dictionary.displayCount = 0;
  for (const FlashQueryRecord* q : {&standard, &orQuery, &date, &headword, &dictionary}) {
    uint8_t image[kFlashQuerySize], again[kFlashQuerySize];
    EncodeFlashQuery(q, image);
    FlashQueryRecord back;
    ASSERT_EQ(DecodeFlashQuery(image, kFlashQuerySize, &back), 0);
    EncodeFlashQuery(&back, again);
    EXPECT_EQ(std::memcmp(image, again, kFlashQuerySize), 0);
    EXPECT_TRUE(SameQuery(*q, back));
  }
}

TEST(QueryImage, UntrustedImagesGiveTheDefaultQuery) {
  FlashQueryRecord standard;
  InitFlashQuery(&standard);
  FlashQueryRecord q = Query({{kQueryCategory, 4}, {kQueryScore, 50}});
  q.conditions[0].connector = kQueryAnd;
  uint8_t good[kFlashQuerySize];
  EncodeFlashQuery(&q, good);
  struct Case {
    const char* name;
    uint32_t offset;  // a word to overwrite, or the size to give when size is set
    int32_t value;
    uint32_t size;
  } cases[] = {
      {"100 bytes", 0, 0, 100},
      {"one byte more", 0, 0, kFlashQuerySize + 1},
      {"count 1000", kCountAt, 1000, kFlashQuerySize},
      {"count 0", kCountAt, 0, kFlashQuerySize},
      {"count 11", kCountAt, 11, kFlashQuerySize},
      {"count -1", kCountAt, -1, kFlashQuerySize},
      {"display count 3", kDisplayCountAt, 3, kFlashQuerySize},
      {"display count -1", kDisplayCountAt, -1, kFlashQuerySize},
      {"kind 26", ConditionAt(1) + 4, 26, kFlashQuerySize},
      {"kind -1", ConditionAt(0) + 4, -1, kFlashQuerySize},
      {"connector 3", ConditionAt(0) + 100, 3, kFlashQuerySize},
      {"connector -1", ConditionAt(1) + 100, -1, kFlashQuerySize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image(good, good + kFlashQuerySize);
    image.resize(std::max<uint32_t>(c.size, kFlashQuerySize));
    if (c.offset) PutImageWord(image.data() + c.offset, static_cast<uint32_t>(c.value));
    FlashQueryRecord back = q;
    EXPECT_EQ(DecodeFlashQuery(image.data(), c.size, &back), 1);
    EXPECT_TRUE(SameQuery(back, standard));
  }
  // Conditions past the count are not checked: they are never searched.
  std::vector<uint8_t> image(good, good + kFlashQuerySize);
  PutImageWord(image.data() + ConditionAt(5) + 4, 999);
  FlashQueryRecord back;
  EXPECT_EQ(DecodeFlashQuery(image.data(), kFlashQuerySize, &back), 0);
  EXPECT_EQ(back.count, 2);
}

TEST(QueryImage, AnUnterminatedTextReadsAsItsFirst39Units) {
  FlashQueryRecord q = Query({{kQueryHeadword, 0}});
  uint8_t image[kFlashQuerySize];
  EncodeFlashQuery(&q, image);
  for (uint32_t i = 0; i < kQueryTextMax; ++i) {
    image[ConditionAt(0) + 20 + 2 * i] = static_cast<uint8_t>('a' + i % 26);
    image[ConditionAt(0) + 20 + 2 * i + 1] = 0;
  }
  FlashQueryRecord back;
  ASSERT_EQ(DecodeFlashQuery(image, kFlashQuerySize, &back), 0);
  EXPECT_EQ(back.conditions[0].text[38], 'a' + 38 % 26);
  EXPECT_EQ(back.conditions[0].text[39], 0);
}

}  // namespace
