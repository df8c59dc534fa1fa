// The reads the flashcard screens rely on, refused by another program that
// holds the file exclusively past the wait: each is a failure its caller
// sees, never an absent setting, an empty result, a wrong scorefile or a
// store without cards; and each reads again once the file is free.
#include <sqlite3.h>

#include <functional>
#include <string>

#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/text_buffer.h"
#include "flash/card_info.h"
#include "flash/card_search.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/query_image.h"
#include "flash_fixture.h"
#include "platform/heap.h"
#include "tests/support/damaged_page.h"
#include "tests/support/other_program_lock.h"
#include "tests/support/utf16_print.h"

namespace {

class RefusedReadsTest : public FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    ASSERT_NE(Open(), nullptr);
    CardEditRecord r{};
    r.scorefile = -1;
    r.language = 0;
    r.headword = u"apple";
    r.duplicateMode = kDuplicateAllow;
    card_ = SaveCard(store, &r, -1);
    ASSERT_GT(card_, 0);
    const ProfileSettingValue list{0, u"+7,~9,"};
    ASSERT_EQ(SetProfileSetting(store, kSetLimitCategories, &list), 0);
    ASSERT_EQ(SaveCurrentProfileSettings(store), 0);
  }
  // `read` with the file held (the settings as a program just started has
  // them: not read yet, unless `settingsRead`), then again once it is free.
  void HeldThenFree(bool settingsRead, const std::function<void(bool held)>& read) {
    UnloadProfileSettingsCache(store);
    if (settingsRead) {
      ASSERT_EQ(LoadCurrentProfileSettings(store), 0);
    }
    SqlSetBusyWait(store->database, 50);
    {
      OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN EXCLUSIVE");
      ASSERT_TRUE(other.held());
      read(true);
    }
    SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
    read(false);
  }
  int32_t card_ = 0;
};

// Settings that could not be read are no absent settings. The failed read
// is remembered: once the file is free an accessor still says "not read"
// rather than wait for a lock again, until the settings are read on
// purpose (a screen's read before it opens, a change, a session's start).
TEST_F(RefusedReadsTest, SettingsUnreadAreNoAbsentSettings) {
  HeldThenFree(false, [&](bool held) {
    SCOPED_TRACE(held ? "held" : "free");
    ProfileSettingValue v{};
    if (!held) {
      EXPECT_EQ(GetProfileSetting(store, kSetCardSelection, &v), kFlashUnread) << "not read again by an accessor";
      ASSERT_EQ(LoadCurrentProfileSettings(store), 0);
    }
    EXPECT_EQ(GetProfileSetting(store, kSetCardSelection, &v), held ? kFlashUnread : 0);
    EXPECT_EQ(GetProfileSetting(store, kSetButtonWhichCat, &v), held ? kFlashUnread : 1) << "absent when read";
    int32_t* ids = nullptr;
    uint32_t total = 0, checked = 0;
    EXPECT_EQ(ReadCategorySelection(store, &ids, &total, &checked), held ? 1 : 0);
    EXPECT_EQ(total, held ? 0u : 2u);
    if (ids) LocalFree(ids);
  });
}

// Start Session's check: a score table it could not look for is no
// invalid scorefile, and settings it could not read no wrong profile.
TEST_F(RefusedReadsTest, ValidationThatCouldNotReadSaysSoNotInvalidScorefile) {
  for (const bool settingsRead : {false, true}) {
    HeldThenFree(settingsRead, [&](bool held) {
      SCOPED_TRACE(std::string(held ? "held" : "free") + (settingsRead ? ", settings read" : ""));
      const WCHAR* message = ValidateProfileForSession(store);
      if (held) {
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::u16string(message), kProfileLoadFailedMessage);
      } else {
        EXPECT_EQ(message, nullptr);
      }
    });
  }
}

TEST_F(RefusedReadsTest, ACardSearchThatCouldNotReadIsNoEmptyResult) {
  FlashQueryRecord q{};
  InitFlashQuery(&q);
  q.scorefile = 1;
  HeldThenFree(true, [&](bool held) {
    ChunkedArray* found = SearchCards(store, &q);
    if (held) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->count, 1);
    }
    FreeChunkedArray(found);
  });
}

TEST_F(RefusedReadsTest, StatisticsThatCouldNotReadAreNoStoreWithoutCards) {
  for (const bool settingsRead : {false, true}) {
    HeldThenFree(settingsRead, [&](bool held) {
      SCOPED_TRACE(std::string(held ? "held" : "free") + (settingsRead ? ", settings read" : ""));
      TextBuffer tb{};
      TextBufInit(&tb);
      const int rc = FormatCategoryStatistics(store, -1, &tb);
      TextBufFinish(&tb);
      const auto* text = tb.handle && tb.length ? static_cast<const char16_t*>(LockMemHandle(tb.handle)) : nullptr;
      const std::u16string report = text ? text : u"";
      if (text) UnlockMemHandle(tb.handle);
      if (tb.handle) FreeMemHandle(tb.handle);
      if (held) {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(report, u"") << ShowUtf16(report);
      } else {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(report.substr(0, 14), u"Total Cards: 1") << ShowUtf16(report);
      }
    });
  }
}

// One accessor of the category tree, the profile and scorefile lists or the
// settings: what it answers while its data could not be read, and once the
// file is free and the data read again.
struct AccessorCase {
  const char* name;
  std::function<int64_t()> call;
  int64_t unread, read;
};

// The category tree, the profile and scorefile lists and the settings,
// first read while the file is held: every accessor answers "not read",
// distinct from every "none" of its own, and at once (the failed read is
// not tried again on each call, so that a screen or a session's step waits
// for the lock once: no wait at all, by the store's count); once the file
// is free they still say so, until each is read on purpose, and then give
// the store's own answers.
TEST_F(RefusedReadsTest, EveryAccessorUnreadSaysSoAtOnceNotNone) {
  const int32_t fruit = CreateCategory(store, u"fruit", -1, kCategoryRoot, -1);
  ASSERT_GE(fruit, 0);
  const int32_t card = card_;
  ASSERT_EQ(AddCardsToCategory(store, &card, 1, 1, fruit), 0);
  const int32_t profile = GetCurrentProfileId(store);
  const int32_t scorefile = GetScorefileIdByIndex(store, 0);
  const int32_t profiles = GetProfileCount(store);
  ASSERT_GT(profile, 0);
  ASSERT_GT(scorefile, 0);
  ASSERT_GT(profiles, 0);
  ASSERT_EQ(GetProfileScorefileId(store), scorefile);
  WCHAR text[64] = {};
  const auto name = [&](int rc) { return rc == 0 ? int64_t{text[0]} : int64_t{rc}; };
  const auto freed = [](void* block, int64_t answer) {
    if (block) LocalFree(block);
    return answer;
  };
  constexpr int64_t kRows = 1;  // a result given
  const AccessorCase cases[] = {
      {"GetCategoryCount", [&] { return GetCategoryCount(store); }, kFlashUnread, 1},
      {"FindCategoryByName", [&] { return FindCategoryByName(store, u"fruit", kCategoryRoot, 0); }, kFlashUnread,
       fruit},
      {"FindCategoryByName, none", [&] { return FindCategoryByName(store, u"pear", kCategoryRoot, 0); },
       kFlashUnread, -1},
      {"IsValidCategoryName", [&] { return IsValidCategoryName(store, u"pear", kCategoryRoot); }, kFlashUnread, 1},
      {"IsValidCategoryName, taken", [&] { return IsValidCategoryName(store, u"fruit", kCategoryRoot); },
       kFlashUnread, 0},
      {"GetCategoryParent", [&] { return GetCategoryParent(store, fruit); }, kFlashUnread, kCategoryRoot},
      {"GetCategoryDepth", [&] { return GetCategoryDepth(store, fruit); }, kFlashUnread, 0},
      {"GetChildRange", [&] { return GetChildRange(store, kCategoryRoot, nullptr, nullptr); }, kFlashUnread, 1},
      {"GetChildCategory", [&] { return GetChildCategory(store, kCategoryRoot, 0); }, kFlashUnread, fruit},
      {"CategoryExists", [&] { return CategoryExists(store, fruit); }, kFlashUnread, 1},
      {"CategoryExists, gone", [&] { return CategoryExists(store, fruit + 100); }, kFlashUnread, 0},
      {"GetCategoryDisplayName",
       [&] {
         uint32_t length = 64;
         return name(GetCategoryDisplayName(store, fruit, text, &length));
       },
       kFlashUnread, u'f'},
      {"FormatCategoryListLabel", [&] { return name(FormatCategoryListLabel(store, fruit, text, 64)); },
       kFlashUnread, u'f'},
      {"GetCategoryPath", [&] { return name(GetCategoryPath(store, fruit, text, 64)); }, kFlashUnread, u'f'},
      {"GetCategoryTreeRows",
       [&] {
         int32_t n = -1;
         CategoryTreeRow* rows = GetCategoryTreeRows(store, &n, 1);
         return freed(rows, rows ? n : 0);
       },
       0, 2},
      {"ExpandCategoryIds",
       [&] {
         uint32_t n = 0;
         int32_t* ids = ExpandCategoryIds(store, &fruit, 1, &n);
         return freed(ids, ids ? kRows : 0);
       },
       0, kRows},
      {"ListCategoryChoices",
       [&] {
         int32_t n = 0, *ids = nullptr;
         const int rc = ListCategoryChoices(store, 4, -1, &n, &ids);
         return freed(ids, rc == 0 ? n : -rc);
       },
       -1, 2},
      {"GetCardCategoryIds",
       [&] {
         int32_t n = 0, *ids = nullptr;
         const int rc = GetCardCategoryIds(store, card, &ids, &n);
         return freed(ids, rc == 0 ? n : -rc);
       },
       -1, 1},
      {"ExistingCategoryOrFirst, gone", [&] { return ExistingCategoryOrFirst(store, fruit + 100); }, fruit + 100,
       fruit},
      {"GetProfileCount", [&] { return GetProfileCount(store); }, kFlashUnread, profiles},
      {"GetScorefileCount", [&] { return GetScorefileCount(store); }, kFlashUnread, 1},
      {"GetProfileIdByIndex", [&] { return GetProfileIdByIndex(store, 0); }, kFlashUnread, profile},
      {"GetProfileIdByIndex, past the end", [&] { return GetProfileIdByIndex(store, 5); }, kFlashUnread, -1},
      {"GetScorefileIdByIndex", [&] { return GetScorefileIdByIndex(store, 0); }, kFlashUnread, scorefile},
      {"ProfileExists", [&] { return ProfileExists(store, profile); }, kFlashUnread, 1},
      {"ProfileExists, gone", [&] { return ProfileExists(store, profile + 100); }, kFlashUnread, 0},
      {"FindScorefileByName", [&] { return FindScorefileByName(store, u"nothing like it", 0); }, kFlashUnread, -1},
      {"GetProfileName",
       [&] {
         uint32_t length = 64;
         return GetProfileName(store, profile, text, &length) == 0 ? int64_t{length > 0} : kFlashUnread;
       },
       kFlashUnread, 1},
      {"GetScorefileName",
       [&] {
         uint32_t length = 64;
         return GetScorefileName(store, scorefile, text, &length) == 0 ? int64_t{length > 0} : kFlashUnread;
       },
       kFlashUnread, 1},
      {"CopyProfileList",
       [&] {
         int32_t n = 0;
         FlashListName* names = CopyProfileList(store, &n);
         return freed(names, n);
       },
       kFlashUnread, profiles},
      {"GetCurrentProfileId, none chosen",
       [&] {
         const int32_t chosen = store->currentProfile;
         store->currentProfile = 0;
         const int32_t id = GetCurrentProfileId(store);
         if (id == kFlashUnread) store->currentProfile = chosen;
         return id;
       },
       kFlashUnread, profile},
      {"GetProfileScorefileId", [&] { return GetProfileScorefileId(store); }, kFlashUnread, scorefile},
      {"GetProfileSetting",
       [&] {
         ProfileSettingValue v{};
         const int rc = GetProfileSetting(store, kSetCardCount, &v);
         return rc == 0 ? int64_t{0} : int64_t{rc};
       },
       kFlashUnread, 0},
      {"GetProfileSetting, a list",
       [&] {
         ProfileSettingValue v{};
         const int rc = GetProfileSetting(store, kSetLimitCategories, &v);
         return freed(const_cast<WCHAR*>(v.text), rc == 0 && v.text ? int64_t{v.text[0]} : int64_t{rc});
       },
       kFlashUnread, u'+'},
      {"ReadCategorySelection",
       [&] {
         int32_t* ids = nullptr;
         uint32_t total = 0, checked = 0;
         const int rc = ReadCategorySelection(store, &ids, &total, &checked);
         return freed(ids, rc == 0 ? int64_t{total * 10 + checked} : -int64_t{rc});
       },
       -1, 21},
      {"ReadScoreFilterSettings",
       [&] {
         int32_t *starts = nullptr, *shows = nullptr, *asks = nullptr;
         const int n = ReadScoreFilterSettings(store, 2, &starts, &shows, &asks);
         freed(shows, 0);
         freed(asks, 0);
         return freed(starts, n);
       },
       0, 8},
  };
  constexpr int kWaitMs = 50;
  UnloadProfileSettingsCache(store);
  UnloadCategories(store);
  FreeFlashList(&store->profiles);
  FreeFlashList(&store->scorefiles);
  SqlSetBusyWait(store->database, kWaitMs);
  {
    OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    // The reads a screen makes before it opens, each refused.
    EXPECT_NE(LoadCurrentProfileSettings(store), 0);
    EXPECT_NE(LoadCategories(store), 0);
    EXPECT_FALSE(LoadFlashList(store, kFlashListProfiles)->loaded);
    EXPECT_FALSE(LoadFlashList(store, kFlashListScorefiles)->loaded);
    const uint32_t waitsBefore = SqlLockWaitsGivenUp(store->database);
    for (const AccessorCase& c : cases) EXPECT_EQ(c.call(), c.unread) << c.name << ", held";
    EXPECT_EQ(SqlLockWaitsGivenUp(store->database), waitsBefore) << "no accessor waited for the lock again";
  }
  SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
  // Free, but the reads that failed are not tried again by the accessors.
  for (const AccessorCase& c : cases) EXPECT_EQ(c.call(), c.unread) << c.name << ", free, not read yet";
  ASSERT_EQ(LoadCurrentProfileSettings(store), 0);
  ASSERT_EQ(LoadCategories(store), 0);
  ASSERT_TRUE(LoadFlashList(store, kFlashListProfiles)->loaded);
  ASSERT_TRUE(LoadFlashList(store, kFlashListScorefiles)->loaded);
  for (const AccessorCase& c : cases) EXPECT_EQ(c.call(), c.read) << c.name << ", read";
}

// A read that failed is not tried again by the accessors, but the roads
// that start outside the screens' reads read on purpose once the file is
// free: the engine's name of a category (a filed card's notice) and a
// change that files a card.
TEST_F(RefusedReadsTest, RoadsOutsideTheScreensReadAgainOnceTheFileIsFree) {
  const int32_t fruit = CreateCategory(store, u"fruit", -1, kCategoryRoot, -1);
  ASSERT_GE(fruit, 0);
  const auto refuse = [&] {
    UnloadCategories(store);
    SqlSetBusyWait(store->database, 50);
    OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    EXPECT_NE(LoadCategories(store), 0);
    SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
  };
  refuse();
  EXPECT_EQ(GetCategoryCount(store), kFlashUnread) << "free, not read again by an accessor";
  WCHAR name[16] = {};
  uint32_t length = 16;
  EXPECT_EQ(HostGetCategoryDisplayName(engine, fruit, name, &length), 0);
  EXPECT_EQ(std::u16string(name), u"fruit");
  refuse();
  EXPECT_EQ(AddCardsToCategory(store, &card_, 1, 1, fruit), 0) << "filed, not refused for a tree not read";
}

// A record of a tree that could not be read would be taken for a category
// that is not there: the Debug build stops at a caller that skipped the
// read it owed first.
TEST_F(RefusedReadsTest, ARecordOfATreeNotReadIsAProgrammingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int32_t fruit = CreateCategory(store, u"fruit", -1, kCategoryRoot, -1);
  ASSERT_GE(fruit, 0);
  ASSERT_NE(GetCategoryRecord(store, fruit), nullptr);
  UnloadCategories(store);
  store->categories.unread = 1;  // as a read refused by another program leaves it
  EXPECT_DEBUG_DEATH(EXPECT_EQ(GetCategoryRecord(store, fruit), nullptr), "could not be read");
}

// The cards of a category or of several, read while the file is held or
// with the assignments' page zeroed: no list, never an empty one.
TEST_F(RefusedReadsTest, CardsOfACategoryUnreadAreNoEmptyList) {
  const int32_t fruit = CreateCategory(store, u"fruit", -1, kCategoryRoot, -1);
  ASSERT_GE(fruit, 0);
  ASSERT_EQ(AddCardsToCategory(store, &card_, 1, 1, fruit), 0);
  const auto lists = [&](bool expectRead, const char* how) {
    for (const int32_t category : {fruit, int32_t{kCategoryUncategorized}}) {
      ChunkedArray* one = ListCategoryCards(store, category);
      ChunkedArray* several = ListCardsOfCategories(store, &category, 1, 1);
      EXPECT_EQ(one != nullptr, expectRead) << how << ", category " << category;
      EXPECT_EQ(several != nullptr, expectRead) << how << ", category " << category;
      if (one) {
        EXPECT_EQ(one->count, category == fruit ? 1 : 0);
      }
      if (several) {
        EXPECT_EQ(several->count, category == fruit ? 1 : 0);
      }
      FreeChunkedArray(one);
      FreeChunkedArray(several);
    }
  };
  HeldThenFree(true, [&](bool held) { lists(!held, held ? "held" : "free"); });
  ASSERT_TRUE(ZeroTableAndIndexPages(HostOf(kDefaultKvb), "sorvi_flash_categoryassigns"));
  lists(false, "damaged");
}

}  // namespace
