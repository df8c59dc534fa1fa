// The card screens' decisions: pool buttons, edits during a session, when
// a changed card needs a new search or leaves a category result, display
// fields, the wide layout and the first search.
#include "flashui/card_rules.h"

#include <gtest/gtest.h>

#include "flash/card_search.h"
#include "flash/query_image.h"

namespace {

FlashQueryRecord OneCondition(int32_t kind, int32_t value) {
  FlashQueryRecord q{};
  q.count = 1;
  q.conditions[0].kind = kind;
  q.conditions[0].value = value;
  return q;
}

TEST(CardRules, PoolButtonsByNewAndPool) {
  struct Case {
    bool isNew;
    int32_t pool;
    PoolButtons shown;
  } cases[] = {
      {true, 1, {true, false, false, true}},   {true, 2, {false, true, true, false}},
      {true, 0, {true, false, true, false}},   {false, 2, {false, true, false, false}},
      {false, 0, {true, false, false, false}}, {false, 1, {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "new " << c.isNew << " pool " << c.pool);
    const PoolButtons b = PlanPoolButtons(c.isNew, c.pool);
    EXPECT_EQ(b.exclude, c.shown.exclude);
    EXPECT_EQ(b.dontExclude, c.shown.dontExclude);
    EXPECT_EQ(b.forceAdd, c.shown.forceAdd);
    EXPECT_EQ(b.dontForceAdd, c.shown.dontForceAdd);
  }
}

TEST(CardRules, EditsDuringASession) {
  EXPECT_TRUE(CardEditsAllowed(false, false, false));
  EXPECT_FALSE(CardEditsAllowed(true, false, true));
  EXPECT_FALSE(CardEditsAllowed(true, true, false));
  EXPECT_TRUE(CardEditsAllowed(true, true, true));
}

TEST(CardRules, SearchAgainOnlyWhenTheQueryReadsWhatChanged) {
  struct Case {
    uint32_t changes;
    bool score, category, text, expected;
  } cases[] = {
      {0, true, true, true, false},
      {kCardChangedStatistics, true, false, false, true},
      {kCardChangedStatistics, false, true, true, false},
      {kCardChangedCategories, false, true, false, true},
      {kCardChangedCategories, true, false, true, false},
      {kCardChangedTexts, false, false, true, true},
      {kCardChangedTexts, true, true, false, false},
      {kCardChangedTexts | kCardChangedCategories, false, true, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CardChangeNeedsSearch(c.changes, c.score, c.category, c.text), c.expected) << c.changes;
}

TEST(CardRules, CategoryChangesThatDropTheCard) {
  struct Case {
    const char* name;
    FlashQueryRecord query;
    int32_t category;
    bool removing, leaves;
  } cases[] = {
      {"added somewhere, uncategorized listed", OneCondition(1, -3), 5, false, true},
      {"removed from the listed category", OneCondition(1, 5), 5, true, true},
      {"all removed, category listed", OneCondition(1, 5), -2, true, true},
      {"added to the listed category", OneCondition(1, 5), 5, false, false},
      {"all removed, uncategorized listed", OneCondition(1, -3), -2, true, false},
      {"all removed, exact uncategorized listed", OneCondition(18, -3), -2, true, false},
      {"all cards listed", OneCondition(17, -3), -2, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CardLeavesCategoryResult(&c.query, c.category, c.removing), c.leaves) << c.name;
}

TEST(CardRules, DisplayFields) {
  struct Case {
    int32_t first, second, wantFirst, wantSecond, count;
  } cases[] = {
      {0, 13, 13, 0, 1}, {0, 0, 0, 0, 0}, {12, 0, 12, 0, 1}, {12, 2, 12, 2, 2},
  };
  for (const auto& c : cases) {
    FlashQueryRecord q{};
    CommitDisplayFields(&q, c.first, c.second);
    EXPECT_EQ(q.displayFirst, c.wantFirst);
    EXPECT_EQ(q.displaySecond, c.wantSecond);
    EXPECT_EQ(q.displayCount, c.count);
  }
}

TEST(CardRules, LayoutQuickRowAndFirstSearch) {
  EXPECT_FALSE(IsWideManageLayout(480, 640, 296));
  EXPECT_TRUE(IsWideManageLayout(640, 480, 296));
  EXPECT_FALSE(IsWideManageLayout(290, 280, 296));

  FlashQueryRecord two = OneCondition(1, 4);
  two.count = 2;
  EXPECT_FALSE(QuickRowShowsQuery(&two, true));
  const FlashQueryRecord one = OneCondition(2, 4);
  EXPECT_TRUE(QuickRowShowsQuery(&one, true));
  EXPECT_FALSE(QuickRowShowsQuery(&one, false));

  FlashQueryRecord standard;
  InitFlashQuery(&standard);
  EXPECT_TRUE(SearchesAtOnce(&standard));
  const FlashQueryRecord category = OneCondition(1, 4);
  EXPECT_TRUE(SearchesAtOnce(&category));
  const FlashQueryRecord uncategorized = OneCondition(1, -3);
  EXPECT_FALSE(SearchesAtOnce(&uncategorized));
  const FlashQueryRecord score = OneCondition(2, 50);
  EXPECT_FALSE(SearchesAtOnce(&score));
  EXPECT_FALSE(SearchesAtOnce(&two));
}

}  // namespace
