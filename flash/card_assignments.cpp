#include "flash/card_assignments.h"

#include <sqlite3.h>

#include <vector>

#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "flash/card_rows.h"
#include "flash/flash_sql.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"

namespace {

SqlTerm Int(uint32_t column, int32_t value, uint32_t connector = kSqlAnd) {
  return FlashIntTerm(column, value, connector);
}

int32_t Inserted(int64_t id) { return id > 0 && id <= INT32_MAX ? static_cast<int32_t>(id) : -1; }

}  // namespace

int64_t CountCategoryCards(FlashcardStore* store, int32_t category) {
  if (!store || !store->database) return -1;
  const SqlTerm where = Int(kAssignCat, category);
  const SqlQuery q = FlashSelect(kAssignRows, &where, 1, nullptr, 0);
  return SqlCount(store->database, kFlashCategoryAssignsTable, &q);
}

int32_t AssignCard(FlashcardStore* store, int32_t card, int32_t category) {
  if (!store || !store->database || category < 0) return -1;
  EngineLockGuard lock;
  // Every road that files a card comes here: none files it under an id
  // the store does not hold (a category deleted since it was chosen, or a
  // pseudo id). Asked of the file, which a deletion has already left.
  const SqlTerm held = Int(kCategoryId, category);
  const SqlQuery heldQuery = FlashSelect(kCategoryRows, &held, 1, nullptr, 0);
  if (SqlCount(store->database, kFlashCategoriesTable, &heldQuery) != 1) return -1;
  const SqlTerm values[2] = {Int(kAssignCard, card), Int(kAssignCat, category)};
  int64_t id = 0;
  const int rc = SqlInsert(store->database, kFlashCategoryAssignsTable, kFlashAssignColumns, values, 2, &id, 0);
  if (rc != SQLITE_OK) return -1;
  TouchCard(store, card);
  return Inserted(id);
}

int RemoveCardsFromCategory(FlashcardStore* store, const int32_t* cards, uint32_t count, uint32_t stride,
                            int32_t category) {
  if (!store || !store->database) return 1;
  EngineLockGuard lock;
  if (!cards) {
    const SqlTerm where = Int(kAssignCat, category);
    return SqlDelete(store->database, kFlashCategoryAssignsTable, kFlashAssignColumns, &where, 1);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t card = cards[i * (stride ? stride : 1)];
    const SqlTerm where[2] = {Int(kAssignCat, category), Int(kAssignCard, card)};
    const int rc = SqlDelete(store->database, kFlashCategoryAssignsTable, kFlashAssignColumns, where, 2);
    if (rc != SQLITE_OK) return rc;
    TouchCard(store, card);
  }
  return 0;
}

int UpdateCardCategories(FlashcardStore* store, int32_t card, const int32_t* oldIds, uint32_t oldCount,
                         const int32_t* newIds, uint32_t newCount) {
  if (!store || !store->database) return 1;
  EngineLockGuard lock;
  SqlDb* db = store->database;
  int rc = SqlBegin(db);
  if (rc != SQLITE_OK) return rc;
  uint32_t i = 0, j = 0;
  auto remove = [&](int32_t category) {
    const SqlTerm where[2] = {Int(kAssignCat, category), Int(kAssignCard, card)};
    return SqlDelete(db, kFlashCategoryAssignsTable, kFlashAssignColumns, where, 2);
  };
  while (rc == SQLITE_OK && (i < oldCount || j < newCount)) {
    if (j >= newCount || (i < oldCount && oldIds[i] < newIds[j])) {
      rc = remove(oldIds[i++]);
    } else if (i < oldCount && oldIds[i] == newIds[j]) {
      ++i;
      ++j;
    } else {
      // An id that is already filed is no failure: the list was stale.
      AssignCard(store, card, newIds[j++]);
    }
  }
  if (rc == SQLITE_OK) rc = TouchCard(store, card);
  if (rc != SQLITE_OK) {
    SqlRollback(db);
    return rc;
  }
  return SqlCommit(db);
}

int RemoveCardFromAllCategories(FlashcardStore* store, int32_t card) {
  if (!store || !store->database) return 1;
  const SqlTerm where = Int(kAssignCard, card);
  return SqlDelete(store->database, kFlashCategoryAssignsTable, kFlashAssignColumns, &where, 1);
}

int TouchCategoryCards(FlashcardStore* store, int32_t category) {
  if (!store || !store->database) return 1;
  EngineLockGuard lock;
  // "modified" of every card whose id is among the category's cards.
  std::vector<int32_t> cards;
  if (SelectFlashInts(store->database, kFlashCategoryAssignsTable, kFlashAssignColumns, kAssignColumnCount, kAssignCat,
                      category, kAssignCard, &cards) != 0)
    return 1;
  for (int32_t card : cards) {
    const int rc = TouchCard(store, card);
    if (rc != SQLITE_OK) return rc;
  }
  return 0;
}
