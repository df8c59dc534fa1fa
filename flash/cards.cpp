#include "flash/cards.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/entry_fetch.h"
#include "engine/entry_formatter.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/card_content.h"
#include "flash/card_entries.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/flash_sql.h"
#include "flash/profile_lists.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"

namespace {

SqlTerm Int(uint32_t column, int32_t value, uint32_t connector = kSqlAnd) {
  return FlashIntTerm(column, value, connector);
}

// Step 2/3 of saving: the row's texts (not yet in key form) and reference
// from the entry or from the record. 0, or -1 when the card cannot be made.
int GatherTexts(FlashcardStore* store, const CardEditRecord* r, CardRowValues* t) {
  DictEngine* engine = store->engine;
  if (r->linked) {
    const uint16_t slot = static_cast<uint16_t>(r->dictSlot);
    if (slot >= GetDictCount(engine)) return -1;
    const uint32_t flags = GetDictFlags(engine, slot);
    if (flags & kDictFlagNoCards) return -1;
    t->language =
        GetDictLanguage(engine, slot) == kCardLanguageChinese ? static_cast<uint32_t>(kCardLanguageChinese) : 0u;
    ReadEntryTexts(engine, slot, r->entry, &t->hw, &t->althw, &t->pron);
    if (t->hw.empty() && t->althw.empty() && t->pron.empty()) return -1;
    if (t->language == kCardLanguageChinese) t->wordLength = GetEntryWordLength(engine, slot, r->entry);
    if (flags & kDictFlagLendsText) {
      t->defn = GetLinkedEntryDefinition(engine, slot, r->entry);
      if (t->defn.empty()) return -1;
    } else {
      t->creator = static_cast<int32_t>(GetDictCreator(engine, slot));
      t->dictId = GetDictId(engine, slot);
      t->entryKey = static_cast<int32_t>(GetDictEntryKey(engine, slot, r->entry));
    }
    return 0;
  }
  t->language = r->language == kCardLanguageChinese ? static_cast<uint32_t>(kCardLanguageChinese) : 0u;
  t->hw = Str(r->headword);
  t->althw = Str(r->altHeadword);
  t->pron = Str(r->pronunciation);
  t->defn = Str(r->definition);
  if (t->hw.empty() && t->althw.empty() && t->pron.empty()) return -1;
  if (t->language == kCardLanguageChinese) {
    const std::u16string& counted = t->hw.empty() ? t->althw : t->hw;
    const uint32_t n = counted.empty() ? 0 : CountKeyChars(counted.c_str(), 0);
    t->wordLength = n ? static_cast<int32_t>(n) : 1;
  }
  return 0;
}

int WriteScoreRows(FlashcardStore* store, const CardEditRecord* r, int32_t card) {
  CardScoreRecord score;
  InitCardScoreRecord(&score);
  score.score = r->initialScore;
  score.difficulty = r->initialDifficulty;
  if (r->scorefile != -2) return WriteCardScore(store, r->scorefile, card, &score);
  const int32_t n = GetScorefileCount(store);
  // Unread, the card would have no score row in any scorefile.
  if (n == kFlashUnread) return SQLITE_ERROR;
  for (int32_t i = 0; i < n; ++i) {
    CardScoreRecord copy = score;
    const int rc = WriteCardScore(store, GetScorefileIdByIndex(store, i), card, &copy);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int32_t SaveInTransaction(FlashcardStore* store, CardEditRecord* r, int32_t cardId) {
  CardRowValues row;
  if (GatherTexts(store, r, &row) != 0) return -1;
  row.hw = HeadwordKey(row.hw, row.language);
  row.althw = HeadwordKey(row.althw, row.language);
  row.pron = PronunciationKey(store->engine, row.pron, row.language);
  if (row.hw.empty() && row.althw.empty() && row.pron.empty()) return -1;

  int32_t card = cardId;
  bool duplicate = false;
  if (r->duplicateMode == kDuplicateSkip || r->duplicateMode == kDuplicateMerge ||
      r->duplicateMode == kDuplicatePrompt) {
    const int32_t hit = FindCardsByTexts(store, W(row.hw), W(row.althw), W(row.pron), cardId, 0, nullptr, nullptr);
    if (hit >= 0 && hit != cardId) {
      duplicate = true;
      r->usedExisting = 1;
      card = hit;
    }
  }
  if (!duplicate) {
    if (cardId >= 0) {
      if (UpdateCardRow(store, cardId, &row) != SQLITE_OK) return -1;
    } else {
      card = InsertCardRow(store, &row);
      if (card < 0) return -1;
    }
  }
  if (!duplicate || r->duplicateMode == kDuplicateMerge) {
    for (uint32_t i = 0; r->categories && i < r->categoryCount; ++i) {
      if (r->categories[i] < 0) continue;
      if (AddCardsToCategory(store, &card, 1, 1, r->categories[i]) == 0) r->filed = 1;
    }
  }
  if (cardId < 0 && !duplicate && r->scorefile != -1 && WriteScoreRows(store, r, card) != SQLITE_OK) return -1;
  return card;
}

int Delete(SqlDb* db, const char* table, const SqlColumnDef* columns, const SqlTerm* where, uint32_t n) {
  return SqlDelete(db, table, columns, where, n);
}

}  // namespace

int32_t SaveCard(FlashcardStore* store, CardEditRecord* record, int32_t cardId) {
  if (!store || !store->database || !record) return -1;
  EngineLockGuard lock;
  record->usedExisting = 0;
  record->filed = 0;
  SqlDb* db = store->database;
  if (SqlBegin(db) != SQLITE_OK) return -1;
  const int32_t card = SaveInTransaction(store, record, cardId);
  if (card < 0) {
    SqlRollback(db);
    record->usedExisting = 0;
    record->filed = 0;
    return -1;
  }
  if (SqlCommit(db) != SQLITE_OK) {
    if (SqlTransactionDepth(db) > 0) SqlRollback(db);
    record->usedExisting = 0;
    record->filed = 0;
    return -1;
  }
  return card;
}

int DeleteCard(FlashcardStore* store, int32_t card) {
  if (!store || !store->database) return 1;
  EngineLockGuard lock;
  SqlDb* db = store->database;
  int rc = SqlBegin(db);
  if (rc != SQLITE_OK) return rc;
  const SqlTerm byCard = Int(kAssignCard, card);
  rc = Delete(db, kFlashCategoryAssignsTable, kFlashAssignColumns, &byCard, 1);
  // Unread, the card's score rows would stay behind it.
  const int32_t n = GetScorefileCount(store);
  if (rc == SQLITE_OK && n == kFlashUnread) rc = SQLITE_ERROR;
  for (int32_t i = 0; rc == SQLITE_OK && i < n; ++i)
    rc = DeleteCardScores(store, &card, 1, 0, GetScorefileIdByIndex(store, i), nullptr, nullptr);
  const SqlTerm byId = Int(kCardId, card);
  if (rc == SQLITE_OK) rc = Delete(db, kFlashCardsTable, kFlashCardColumns, &byId, 1);
  if (rc != SQLITE_OK) {
    SqlRollback(db);
    return rc;
  }
  return SqlCommit(db);
}







int ConvertCardToUserDictEntry(FlashcardStore* store, int32_t card) {
  if (!store || !store->database || !store->engine) return 1;
  int32_t creator = -1, dictId = -1;
  if (GetCardDictRef(store, card, &creator, &dictId, nullptr) != 0) return 1;
  if (!(dictId == 0 || dictId == -1 || creator == -1)) return 0;
  EngineLockGuard lock;
  DictEngine* engine = store->engine;
  const uint32_t language =
      GetCardLanguage(store, card) == kCardLanguageChinese ? static_cast<uint32_t>(kCardLanguageChinese) : 0u;
  const uint16_t slot = FindOrCreateUserDict(engine, language);
  if (slot == kNoCardSlot) return 1;
  std::u16string texts[4];
  MemHandle* h = NewMemHandle(2);
  if (!h) return 1;
  for (uint32_t field = 0; field < 4; ++field) {
    if (GetCardFieldText(store, card, field, h) != 0) {
      FreeMemHandle(h);
      return 1;
    }
    texts[field] = static_cast<const char16_t*>(h->data);
  }
  FreeMemHandle(h);
  auto text = [](const std::u16string& t) { return t.empty() ? nullptr : reinterpret_cast<const WCHAR*>(t.c_str()); };
  const int32_t uid = AddUserDictEntry(engine, slot, text(texts[0]), text(texts[1]), text(texts[2]), text(texts[3]));
  if (uid < 0) return 1;
  const int32_t entry = MapDictEntryId(engine, slot, uid);
  // The card now takes its texts from the new entry. A card that cannot be
  // relinked keeps its own texts, and the entry made for it goes again: a
  // refused conversion leaves nothing behind.
  CardEditRecord r{};
  r.scorefile = -1;
  r.linked = 1;
  r.dictSlot = slot;
  r.entry = static_cast<uint32_t>(entry);
  r.duplicateMode = kDuplicateAllow;
  if (entry >= 0 && SaveCard(store, &r, card) == card) return 0;
  DeleteUserDictEntry(engine, slot, uid);
  return 1;
}







