// User dictionaries SQLite says are damaged. One the engine could not open
// (cut short, its header overwritten, a page zeroed) is found by the one
// scan for damage and keeps a new dictionary from being made in its place
// unasked. One damaged while open fails a read, a search, a delete and a
// save as damage (never as an entry that is missing), writes nothing, and
// the scan finds it as an open dictionary.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/entry_fetch.h"
#include "engine/lookup_services.h"
#include "tests/engine_userdict/userdict_fixture.h"
#include "tests/support/damaged_page.h"

namespace {

constexpr char kPath[] = "\\My Documents\\Words.kvb";

class DamageTest : public UserDictTest {
 protected:
  std::string Host() const { return root.host() + "/My Documents/Words.kvb"; }
  std::string Bytes() const {
    std::ifstream in(Host(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A Chinese dictionary "Words" with 好 and a hundred more entries (so
  // that its entries fill several pages); the uid of 好.
  int32_t MakeWords() {
    const uint16_t slot = NewDict(kLanguageChinese, u"Words");
    EXPECT_STREQ(Slot(slot)->db->path, kPath);
    const int32_t good = AddUserDictEntry(engine, slot, u"好", u"好", u"hao3", u"good");
    EXPECT_GT(good, 0);
    Exec(slot,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO sorvi_dict_entries "
         "(word, defn, sortkey) SELECT 'w' || i, printf('%.200c', 'd'), 'k' || i FROM n");
    return good;
  }
  // The scan: (path, kind) of every damaged database.
  std::vector<std::pair<std::string, uint8_t>> Scan() {
    std::vector<DamagedDatabase> found(FindDamagedDatabases(engine, nullptr, 0));
    EXPECT_EQ(FindDamagedDatabases(engine, found.data(), static_cast<uint32_t>(found.size())), found.size());
    std::vector<std::pair<std::string, uint8_t>> out;
    for (const DamagedDatabase& d : found) out.emplace_back(d.path, d.kind);
    return out;
  }
};

// Each way a file is found damaged as the engine opens it: left unopened,
// named by the scan, and no dictionary of either language is made beside
// it unasked; the file stays as it was. A sound file opens and takes the
// entries.
TEST_F(DamageTest, AFileThatCannotBeOpenedKeepsANewDictionaryFromBeingMade) {
  std::vector<FileDamage> cases = FileDamages({"sorvi_dict_entries", "sorvi_dict_properties"});
  cases.insert(cases.begin(), FileDamage{"sound", nullptr});
  for (const FileDamage& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWords();
    DestroyEngineAndFree();
    if (c.apply) {
      ASSERT_TRUE(c.apply(Host()));
    }
    const std::string before = Bytes();
    MakeEngine({kPath});
    if (!c.apply) {
      EXPECT_EQ(engine->slotCount, 1);
      EXPECT_TRUE(Scan().empty());
      EXPECT_EQ(FindOrCreateUserDict(engine, kLanguageChinese), 0) << "the dictionary there";
    } else {
      EXPECT_EQ(engine->slotCount, 0) << "left unopened";
      EXPECT_EQ(Scan(), (std::vector<std::pair<std::string, uint8_t>>{{kPath, kDamagedNotOpened}}));
      EXPECT_STREQ(FindUnopenedDamagedDatabase(engine), kPath);
      for (uint32_t language : {kLanguageChinese, kLanguageEnglish})
        EXPECT_EQ(FindOrCreateUserDict(engine, language), kNoDictSlot) << "it may be the one meant";
      EXPECT_EQ(engine->slotCount, 0);
      EXPECT_EQ(HostFiles(), std::vector<std::string>{"Words.kvb"}) << "no file made beside it";
      EXPECT_TRUE(Bytes() == before) << "the file is not written to";
    }
    DestroyEngineAndFree();
    std::filesystem::remove(Host());
  }
}

// The entries page of an open dictionary zeroed behind the program's back:
// every road to the entries meets it, fails as damage rather than as an
// entry gone, writes nothing into the file,
// and leaves the file named by the scan as an open dictionary; the next
// unasked entry goes nowhere else.
TEST_F(DamageTest, EveryRoadToADictionaryDamagedWhileOpenFailsAsDamage) {
  struct Road {
    const char* what;
    std::function<void(uint16_t slot, int32_t uid)> run;
  } roads[] = {
      {"a row's text",
       [&](uint16_t slot, int32_t uid) {
         WCHAR text[64] = {};
         EXPECT_EQ(FetchEntryPart(engine, slot, static_cast<uint32_t>(uid), text, 64, 0, 0), kFetchUnreadable)
             << "not an entry gone";
       }},
      {"the entry read for the editor",
       [&](uint16_t slot, int32_t uid) {
         MemHandle *word = nullptr, *altword = nullptr, *pron = nullptr, *defn = nullptr;
         const int rc = ReadUserDictEntry(engine, slot, uid, &word, &altword, &pron, &defn);
         EXPECT_NE(rc, 0);
         EXPECT_NE(rc, kUserDictNoEntry);
         for (MemHandle* h : {word, altword, pron, defn}) FreeMemHandle(h);
       }},
      {"a search and the rows it lists",
       [&](uint16_t slot, int32_t uid) {
         // The search tables are sound and find the entry; its row is not.
         const std::vector<uint32_t> found = SearchedUids(engine, u"hao", kLanguageChinese, slot);
         EXPECT_EQ(found, std::vector<uint32_t>{static_cast<uint32_t>(uid)});
         for (uint32_t entry : found) {
           WCHAR text[64] = {};
           EXPECT_EQ(FetchEntryPart(engine, slot, entry, text, 64, 0, 0), kFetchUnreadable);
         }
       }},
      {"a delete",
       [&](uint16_t slot, int32_t uid) {
         const int rc = DeleteUserDictEntry(engine, slot, uid);
         EXPECT_NE(rc, 0);
         EXPECT_NE(rc, kUserDictNoEntry);
       }},
      {"a save", [&](uint16_t slot,
                     int32_t) { EXPECT_EQ(AddUserDictEntry(engine, slot, u"中", u"中", u"zhong1", u"middle"), -1); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    const int32_t uid = MakeWords();
    ASSERT_TRUE(ZeroTablePage(Host(), "sorvi_dict_entries"));
    const std::string before = Bytes();
    const int32_t count = GetUserDictEntryCount(engine, 0);
    EXPECT_TRUE(Scan().empty()) << "not met yet";
    road.run(0, uid);
    EXPECT_EQ(SqlFileDamaged(Slot(0)->db), 1);
    EXPECT_EQ(Scan(), (std::vector<std::pair<std::string, uint8_t>>{{kPath, kDamagedUserDict}}));
    EXPECT_EQ(FindUnopenedDamagedDatabase(engine), nullptr);
    EXPECT_EQ(FindOrCreateUserDict(engine, kLanguageChinese), 0) << "the damaged one, where a save is refused";
    EXPECT_EQ(GetUserDictEntryCount(engine, 0), count);
    EXPECT_TRUE(Bytes() == before) << "nothing written";
    EXPECT_EQ(HostFiles(), std::vector<std::string>{"Words.kvb"});
    DestroyEngineAndFree();
    std::filesystem::remove(Host());
  }
}

}  // namespace
