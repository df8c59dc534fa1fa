/*
 * Tests the property-set store: the fixture creates the property table, checks its CREATE text in
 * the trace of executed SQL, and builds a list over the first six of seven names, freeing it
 * afterwards. Each test saves lists with SqlSavePropertySet and checks the traced SQL, row counts,
 * and values loaded back into fresh lists. The cases cover round trips, saves with nothing to
 * write, failed inserts and commits, deleting and updating sets, and loading from a missing table.
 * Heap block counts show whether texts leak.
 */
#include "engine/sql_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "tests/engine_sql/sql_fixture.h"

namespace {

// Created by SetUp before every test; every save, load and count uses this table.
constexpr char kProps[] = "sorvi_dict_properties";
// Sorted differently from "propid" order on purpose; "Extra" has no entry
// in the lists below (they hold the first six names).
const char* const kNames[] = {"FormatString", "FormatVersion", "DictName", "Zero", "Negative", "Unset", "Extra"};
// Indices into the list's entries, in kNames order; "Extra" has none, so index 6 lies past a
// six-entry list.
enum { kFormatString, kFormatVersion, kDictName, kZero, kNegative, kUnset };

// Gives a marker instead of the text when the entry is not text or holds no text pointer, so a
// wrong load fails the comparison rather than crashing.
std::u16string TextOf(const SqlPropertyList* list, int entry) {
  const SqlPropertyEntry& e = list->entries[entry];
  return e.isText && e.text ? std::u16string(e.text) : u"<not text>";
}

class SqlPropertyTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    ASSERT_EQ(SqlCreatePropertyTable(db, kProps), SQLITE_OK);
    // Creating the table runs exactly one statement; clearing the trace afterwards leaves each
    // test only its own statements to check.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0],
              "CREATE TABLE 'sorvi_dict_properties' (\"propset\" INTEGER, \"propid\" TEXT, \"propvalue\" TEXT, "
              "\"propisstring\" INTEGER, UNIQUE (\"propset\", \"propid\") )");
    trace.clear();
    // Six entries over seven names: the seventh name exists but has no entry.
    list = SqlNewPropertyList(6, kNames, 7);
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    SqlFreePropertyList(list);
    SqlTest::TearDown();
  }

  // Sets five of the six entries and leaves kUnset without a value; the zero, the negative number,
  // the quote and the character beyond the basic plane each need to survive the round trip.
  void FillList() {
    ASSERT_EQ(SqlSetPropertyText(list, kFormatString, u"Sorvi SQL Dictionary Database"), 0);
    ASSERT_EQ(SqlSetPropertyInt(list, kFormatVersion, 8), 0);
    ASSERT_EQ(SqlSetPropertyText(list, kDictName, u"it's \U00020000\u4E2D"), 0);
    ASSERT_EQ(SqlSetPropertyInt(list, kZero, 0), 0);
    ASSERT_EQ(SqlSetPropertyInt(list, kNegative, -42), 0);
  }

  // Columns follow the CREATE order: 0 propset, 1 propid, 2 propvalue, 3 propisstring.
  int64_t Rows(const std::vector<SqlTerm>& where) { return CountItemsIn(kProps, where, kSqlPropertyColumns); }

  SqlPropertyList* list = nullptr;
};

TEST_F(SqlPropertyTest, APropertySetRoundTrips) {
  FillList();
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_OK);
  // A save wraps its inserts in its own BEGIN IMMEDIATE and COMMIT.
  EXPECT_EQ(trace.front(), "BEGIN IMMEDIATE");
  EXPECT_EQ(trace[1],
            "INSERT OR REPLACE INTO sorvi_dict_properties (\"propset\", \"propid\", \"propvalue\", \"propisstring\") "
            "VALUES (1, 'FormatString', 'Sorvi SQL Dictionary Database', 1)");
  EXPECT_EQ(trace[2],
            "INSERT OR REPLACE INTO sorvi_dict_properties (\"propset\", \"propid\", \"propvalue\", \"propisstring\") "
            "VALUES (1, 'FormatVersion', '8', 0)");
  EXPECT_EQ(trace.back(), "COMMIT");
  // Seven is BEGIN, five inserts and COMMIT.
  EXPECT_EQ(trace.size(), 7u);  // the unset entry is not written
  // 0 is stored as NULL.
  EXPECT_EQ(Rows({TextTerm(1, kSqlOpEqual, "Zero", kSqlAnd), IntTerm(2, kSqlOpEqual, 0)}), 1);
  // Another set in the same table stays apart; a row no entry names and a
  // row named in the table but without an entry are passed over.
  SqlPropertyList* other = SqlNewPropertyList(6, kNames, 7);
  // Only FormatVersion has a value in this list, so set 2 gets a single row.
  ASSERT_EQ(SqlSetPropertyInt(other, kFormatVersion, 99), 0);
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 2, other), SQLITE_OK);
  SqlFreePropertyList(other);
  SqlTerm stranger[4] = {IntTerm(0, 0, 1), TextTerm(1, 0, "Stranger"), TextTerm(2, 0, "?"), IntTerm(3, 0, 1)};
  ASSERT_EQ(SqlInsert(db, kProps, kSqlPropertyColumns, stranger, 4, nullptr, 0), SQLITE_OK);
  // "Extra" is in the name table, but this six-entry list has no entry for it.
  stranger[1].text = "Extra";  // sorts before "FormatString"
  ASSERT_EQ(SqlInsert(db, kProps, kSqlPropertyColumns, stranger, 4, nullptr, 0), SQLITE_OK);

  SqlPropertyList* loaded = SqlNewPropertyList(6, kNames, 7);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(SqlLoadPropertySet(db, kProps, 1, loaded), SQLITE_OK);
  EXPECT_EQ(TextOf(loaded, kFormatString), u"Sorvi SQL Dictionary Database");
  EXPECT_EQ(TextOf(loaded, kDictName), u"it's \U00020000\u4E2D");
  EXPECT_EQ(loaded->entries[kFormatVersion].value, 8);
  EXPECT_EQ(loaded->entries[kFormatVersion].isText, 0);
  EXPECT_EQ(loaded->entries[kZero].value, 0);
  EXPECT_EQ(loaded->entries[kZero].hasValue, 1);
  EXPECT_EQ(loaded->entries[kNegative].value, -42);
  EXPECT_EQ(loaded->entries[kUnset].hasValue, 0);
  // Each entry keeps the name index of its own position, whatever order the rows came back in.
  for (uint32_t i = 0; i < loaded->count; ++i) EXPECT_EQ(loaded->entries[i].nameIndex, i);

  // Loading again replaces texts without leaking them; another set loads
  // its own values.
  const SIZE_T blocks = GetLocalHeapBlockCount();
  // An unchanged block count shows that the old texts were freed when the new ones replaced them.
  ASSERT_EQ(SqlLoadPropertySet(db, kProps, 1, loaded), SQLITE_OK);
  EXPECT_EQ(GetLocalHeapBlockCount(), blocks);
  ASSERT_EQ(SqlLoadPropertySet(db, kProps, 2, loaded), SQLITE_OK);
  EXPECT_EQ(loaded->entries[kFormatVersion].value, 99);
  SqlFreePropertyList(loaded);

  // A text that becomes a number.
  ASSERT_EQ(SqlSetPropertyInt(list, kDictName, 5), 0);
  // The UNIQUE (propset, propid) constraint lets INSERT OR REPLACE overwrite the earlier text row
  // for DictName.
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_OK);
  SqlPropertyList* reloaded = SqlNewPropertyList(6, kNames, 7);
  ASSERT_EQ(SqlLoadPropertySet(db, kProps, 1, reloaded), SQLITE_OK);
  EXPECT_EQ(reloaded->entries[kDictName].isText, 0);
  EXPECT_EQ(reloaded->entries[kDictName].value, 5);
  SqlFreePropertyList(reloaded);
}

TEST_F(SqlPropertyTest, SavingNothingRunsOnlyTheTransaction) {
  ASSERT_EQ(SqlSetPropertyInt(list, kFormatVersion, 8), 0);
  // Only entries that are both changed and valued are written, so neither of these produces an
  // insert.
  list->entries[kFormatVersion].changed = 0;  // has a value, not changed
  list->entries[kZero].changed = 1;           // changed, no value
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_OK);
  EXPECT_EQ(trace, (std::vector<std::string>{"BEGIN IMMEDIATE", "COMMIT"}));
}

TEST_F(SqlPropertyTest, AFailedInsertRollsTheWholeSaveBack) {
  // Each insert is checked: the second one fails, the first is undone.
  ASSERT_EQ(SqlExecRaw(db,
                       "CREATE TRIGGER refuse BEFORE INSERT ON sorvi_dict_properties WHEN NEW.propid = 'DictName' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            SQLITE_OK);
  FillList();
  // The trigger aborts the DictName insert; the save returns that code, ends its transaction, and
  // the FormatString row already inserted is undone.
  EXPECT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_CONSTRAINT);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
  EXPECT_EQ(Rows({}), 0);

  // Inside a caller's transaction the caller's change goes too.
  ASSERT_EQ(SqlBegin(db), SQLITE_OK);
  SqlTerm row[4] = {IntTerm(0, 0, 7), TextTerm(1, 0, "Caller"), IntTerm(2, 0, 1), IntTerm(3, 0, 0)};
  ASSERT_EQ(SqlInsert(db, kProps, kSqlPropertyColumns, row, 4, nullptr, 0), SQLITE_OK);
  // The failed save rolls back its inner level, so the caller's commit turns into a rollback that
  // also removes the caller's own row.
  EXPECT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_CONSTRAINT);
  EXPECT_EQ(SqlCommit(db), SQLITE_ABORT);
  EXPECT_EQ(Rows({}), 0);
}

TEST_F(SqlPropertyTest, AFailedCommitIsReported) {
  FillList();
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(HostPath().c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sorvi_dict_properties;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The reader's open read holds a shared lock, so the save's COMMIT fails with SQLITE_BUSY and
  // the save leaves no transaction open.
  EXPECT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_BUSY);
  EXPECT_EQ(SqlTransactionDepth(db), 0u);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(Rows({}), 0);
  // Once the reader is gone the same save goes through.
  EXPECT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_OK);
  // Five rows, one for each entry FillList gave a value.
  EXPECT_EQ(Rows({}), 5);
}

TEST_F(SqlPropertyTest, DeleteAndUpdate) {
  FillList();
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 1, list), SQLITE_OK);
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 2, list), SQLITE_OK);
  ASSERT_EQ(SqlDeletePropertySet(db, kProps, 1), SQLITE_OK);
  // Only set 1's rows go; set 2's five rows remain.
  EXPECT_EQ(trace.back(), "DELETE FROM sorvi_dict_properties WHERE \"propset\" == 1");
  EXPECT_EQ(Rows({}), 5);

  // Re-pointing a value in every set: 8 -> 9 in "FormatVersion" only.
  ASSERT_EQ(SqlSavePropertySet(db, kProps, 3, list), SQLITE_OK);
  // Sets 2 and 3 both hold FormatVersion 8, so both become 9 and the count below is 2.
  ASSERT_EQ(SqlUpdateProperty(db, kProps, "FormatVersion", 8, 9), SQLITE_OK);
  EXPECT_EQ(trace.back(),
            "UPDATE sorvi_dict_properties SET \"propvalue\" = '9' WHERE \"propid\" == 'FormatVersion' AND "
            "\"propvalue\" == '8'");
  EXPECT_EQ(Rows({TextTerm(1, 0, "FormatVersion", kSqlAnd), IntTerm(2, 0, 9)}), 2);
  // An old value of 0 was saved as NULL and is found with IS NULL.
  ASSERT_EQ(SqlUpdateProperty(db, kProps, "Zero", 0, 4), SQLITE_OK);
  EXPECT_EQ(trace.back(),
            "UPDATE sorvi_dict_properties SET \"propvalue\" = '4' WHERE \"propid\" == 'Zero' AND \"propvalue\" IS NULL");
  SqlPropertyList* loaded = SqlNewPropertyList(6, kNames, 7);
  ASSERT_EQ(SqlLoadPropertySet(db, kProps, 3, loaded), SQLITE_OK);
  EXPECT_EQ(loaded->entries[kZero].value, 4);
  EXPECT_EQ(loaded->entries[kFormatVersion].value, 9);
  SqlFreePropertyList(loaded);
}

TEST_F(SqlPropertyTest, LoadingFromAMissingTableIsAnError) {
  EXPECT_NE(SqlLoadPropertySet(db, "no_such_table", 1, list), SQLITE_OK);
  for (uint32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->entries[i].hasValue, 0);
  // Index 6 is past the six entries, so the setter returns 1.
  EXPECT_EQ(SqlSetPropertyInt(list, 6, 1), 1);  // no such entry
  EXPECT_EQ(SqlSetPropertyText(nullptr, 0, u"x"), 1);
  // Lists free what they own.
  const SIZE_T blocks = GetLocalHeapBlockCount();
  SqlPropertyList* l = SqlNewPropertyList(3, kNames, 3);
  SqlSetPropertyText(l, 0, u"a");
  SqlSetPropertyText(l, 0, u"b");
  // A null text is stored as an empty text.
  SqlSetPropertyText(l, 1, nullptr);
  EXPECT_EQ(TextOf(l, 1), u"");
  SqlFreePropertyList(l);
  // Freeing the list returns the heap to its earlier block count, including both replaced texts.
  EXPECT_EQ(GetLocalHeapBlockCount(), blocks);
}

}  // namespace
