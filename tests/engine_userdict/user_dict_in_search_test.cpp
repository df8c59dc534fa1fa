// Search reaches user dictionaries like any other dictionary.
#include "tests/engine_userdict/userdict_fixture.h"

namespace {

TEST_F(UserDictTest, SearchFindsUserEntries) {
  const uint16_t zh = NewDict(kLanguageChinese);
  const int32_t hello = AddUserDictEntry(engine, zh, u"你好", u"妳好", u"ni3hao3", u"hello");
  const int32_t good = AddUserDictEntry(engine, zh, u"好", nullptr, u"hao3", u"good");
  ASSERT_GT(hello, 0);
  ASSERT_GT(good, 0);
  const uint16_t en = NewDict(kLanguageEnglish);
  const int32_t apple = AddUserDictEntry(engine, en, u"apple", nullptr, nullptr, u"苹果");
  ASSERT_GT(apple, 0);

  struct Case {
    const char16_t* query;
    uint16_t language;
    uint16_t slot;
    int32_t uid;
  } cases[] = {
      {u"你好", kLanguageChinese, zh, hello},
      {u"nihao", kLanguageChinese, zh, hello},
      {u"ni3 hao3", kLanguageChinese, zh, hello},
      {u"hao", kLanguageChinese, zh, good},
      {u"apple", kLanguageEnglish, en, apple},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> uids = SearchedUids(engine, c.query, c.language, c.slot);
    ASSERT_FALSE(uids.empty()) << Utf8(c.query);
    EXPECT_EQ(uids[0], static_cast<uint32_t>(c.uid)) << Utf8(c.query);
  }
  EXPECT_TRUE(SearchedUids(engine, u"xyzzy", kLanguageEnglish, en).empty());
}

}  // namespace
