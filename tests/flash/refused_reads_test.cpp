// The reads the flashcard screens rely on, refused by another program that
// holds the file exclusively past the wait: each is a failure its caller
// sees, never an absent setting, an empty result, a wrong scorefile or a
// store without cards; and each reads again once the file is free.
#include <sqlite3.h>

#include <functional>
#include <string>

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
    ASSERT_GT(SaveCard(store, &r, -1), 0);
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
};

TEST_F(RefusedReadsTest, SettingsUnreadAreNoAbsentSettings) {
  HeldThenFree(false, [&](bool held) {
    SCOPED_TRACE(held ? "held" : "free");
    ProfileSettingValue v{};
    EXPECT_EQ(GetProfileSetting(store, kSetCardSelection, &v), held ? kSettingUnread : 0);
    EXPECT_EQ(GetProfileSetting(store, kSetButtonWhichCat, &v), held ? kSettingUnread : 1) << "absent when read";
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

// The category tree and the profile and scorefile lists, first read while
// the file is held: no empty tree or list taken for the store's, which the
// screens would go on showing once the file is free.
TEST_F(RefusedReadsTest, CategoriesAndListsUnreadAreNoEmptyOnes) {
  ASSERT_GE(CreateCategory(store, u"fruit", -1, kCategoryRoot, -1), 0);
  HeldThenFree(true, [&](bool held) {
    SCOPED_TRACE(held ? "held" : "free");
    if (held) {
      UnloadCategories(store);
      FreeFlashList(LoadFlashList(store, kFlashListProfiles));
      FreeFlashList(LoadFlashList(store, kFlashListScorefiles));
    }
    EXPECT_EQ(LoadCategories(store), held ? 1 : 0);
    EXPECT_EQ(GetCategoryCount(store), held ? 0 : 1);
    for (const uint32_t kind : {kFlashListProfiles, kFlashListScorefiles}) {
      const FlashList* list = LoadFlashList(store, kind);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->loaded, held ? 0 : 1) << "kind " << kind;
      EXPECT_EQ(list->count > 0, !held) << "kind " << kind;
    }
  });
}

}  // namespace
