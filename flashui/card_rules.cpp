#include "flashui/card_rules.h"

#include "flash/card_search.h"
#include "flash/categories.h"

PoolButtons PlanPoolButtons(bool isNew, int32_t pool) {
  const bool excluded = pool == 2;
  PoolButtons b{};
  b.exclude = !excluded;
  b.dontExclude = excluded;
  if (isNew) {
    b.forceAdd = pool != 1;
    b.dontForceAdd = pool == 1;
  }
  return b;
}

bool CardEditsAllowed(bool sessionExists, bool allowDuringSessions, bool sessionOver) {
  return !sessionExists || (allowDuringSessions && sessionOver);
}

bool CardChangeNeedsSearch(uint32_t changes, bool scoreJoin, bool categoryJoin, bool textColumns) {
  return ((changes & kCardChangedStatistics) && scoreJoin) || ((changes & kCardChangedCategories) && categoryJoin) ||
         ((changes & kCardChangedTexts) && textColumns);
}

bool CardLeavesCategoryResult(const FlashQueryRecord* query, int32_t category, bool removing) {
  if (!IsSingleCategoryQuery(query, 0, category, removing ? 1 : 0)) return false;
  return !(removing && category == kCategoryRoot && query->conditions[0].value == kCategoryUncategorized);
}

void CommitDisplayFields(FlashQueryRecord* query, int32_t first, int32_t second) {
  if (first == 0 && second != 0) {
    query->displayFirst = second;
    query->displaySecond = 0;
    query->displayCount = 1;
    return;
  }
  query->displayFirst = first;
  query->displaySecond = second;
  query->displayCount = first == 0 ? 0 : second != 0 ? 2 : 1;
}

bool IsWideManageLayout(int width, int height, int wideMinimum) { return width > height && width > wideMinimum; }

bool QuickRowShowsQuery(const FlashQueryRecord* query, bool kindOffered) {
  return query->count < 2 && kindOffered;
}

bool SearchesAtOnce(const FlashQueryRecord* query) {
  if (query->count != 1) return false;
  const FlashQueryCondition& c = query->conditions[0];
  return c.kind == kQueryAllCards || (c.kind == kQueryCategory && c.value != kCategoryUncategorized);
}
