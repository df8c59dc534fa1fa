// Export of cards and user-dictionary entries: the XML document, text in
// five encodings, the choice of what is written, definitions from the
// dictionaries, the block handling and the stored settings record.
#include "flash/exchange_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/db_file.h"
#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/exchange_import.h"
#include "flash/profile_lists.h"
#include "flash_fixture.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "resources/resources.h"
#include "tests/engine_text/text_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

// What the write callback was handed, and how it answers.
struct Sink {
  // Concatenation of the bytes of every write call that succeeded; the payload of a call made to
  // fail is not appended, so after a failure this holds only what came before it.
  std::string bytes;
  // A length is pushed even for the call that fails, so blocks.size() counts every call the export
  // made, including the failing one.
  std::vector<uint32_t> blocks;  // length of each call
  int failAtCall = -1;           // 0-based call that fails; -1 never
  int failWith = 0;
  bool failLast = false;  // fail the call that ends the export (checked after)
  // Each (written, total) pair handed to the progress callback, in the order reported.
  std::vector<std::pair<uint32_t, uint32_t>> progress;
};

// Write callback for ExportFlashcards. It finds its Sink through s->run.user, which Settings and
// Export point at the fixture's sink. It returns failWith on the chosen call and 0 otherwise, and
// the export hands a nonzero value back as its own result.
int WriteToSink(ExportSettingsRecord* s, const uint8_t* bytes, uint32_t length) {
  auto* sink = static_cast<Sink*>(s->run.user);
  // Taken before the push, so the first call is 0 and the index matches the 0-based failAtCall.
  const int call = static_cast<int>(sink->blocks.size());
  sink->blocks.push_back(length);
  if (call == sink->failAtCall) return sink->failWith;
  sink->bytes.append(reinterpret_cast<const char*>(bytes), length);
  return 0;
}
// Records each progress report unchanged; it has no way to fail the export.
void ProgressToSink(ExportSettingsRecord* s, uint32_t written, uint32_t total) {
  static_cast<Sink*>(s->run.user)->progress.push_back({written, total});
}

// Counts occurrences of what in text, overlaps included, because each search restarts one byte
// after the last match; for example Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fixture holding one engine over the flashcard store, with helpers that add cards and categories,
// build an export record wired to the sink, and run an export.
class ExportTest : public FlashTest {
 protected:
  // Every test starts with an engine that has no code-page data file; tests that need GB-2312 or
  // Big5 text call OpenExport(true) again.
  void SetUp() override {
    FlashTest::SetUp();
    RegisterSorviResources();
    OpenExport(false);
  }
  // Data files opened by OpenExport(true) stay in dataFiles across engine rebuilds and are closed
  // only here, after the base teardown.
  void TearDown() override {
    FlashTest::TearDown();
    for (DbFile* f : dataFiles) CloseDbFile(f);
  }
  // The engine over the store, the user folder and, when asked for, a data
  // file with the GB-2312 and Big5 code pages.
  void OpenExport(bool codePages) {
    // Drops any engine already made, so a second call, as after SetUp, replaces it rather than
    // adding one.
    Destroy();
    // The code-page file is built and opened only once per test; later calls reuse the handle
    // already in dataFiles.
    if (codePages && dataFiles.empty()) {
      const databuild::DataFileSpec desc = textfix::CodePageFile(
          {&textfix::CodePage(databuild::kCodePageGb2312), &textfix::CodePage(databuild::kCodePageBig5)});
      databuild::ByteVec bytes;
      std::string error;
      // A nonzero result means the build failed, and error then explains why; the assertion prints
      // it.
      ASSERT_EQ(databuild::BuildDataFile(desc, &bytes, nullptr, &error), 0) << error;
      // The file is written through the host path and then opened through the platform's file API
      // by its device path, which is how the engine sees it.
      std::ofstream(root.Host("pages.pdb"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      HANDLE h = CreateFileW(u"\\pages.pdb", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      int kind = 0;
      // The kind reported by OpenDbFile is not checked; only a non-null file is required.
      DbFile* f = OpenDbFile(h, u"\\pages.pdb", &kind);
      ASSERT_NE(f, nullptr);
      dataFiles.push_back(f);
    }
    EngineParams p{};
    // The store's file once it exists, or it would be made anew.
    const char* kvb = kDefaultKvb;
    if (std::filesystem::exists(HostOf(kDefaultKvb))) {
      p.userDbNames = &kvb;
      p.userDbCount = 1;
    }
    // Fonts are not loaded; the export tests need text and code pages only.
    p.noFonts = 1;
    p.flashcardArg = const_cast<char*>(kDefaultKvb);
    p.host = &host;
    p.userFolder = "\\My Documents\\";
    p.userExtension = ".kvb";
    // With no code pages, dataFiles is empty and the engine gets a count of 0.
    engine = CreateEngine(dataFiles.data(), static_cast<uint32_t>(dataFiles.size()), &p);
    ASSERT_NE(engine, nullptr);
    store = GetFlashcardStore(engine);
    ASSERT_NE(store, nullptr);
  }

  // Adds one card through SaveCard and returns its id, which must be positive. Duplicates are
  // allowed so a test can add the same headword more than once, as the definitions and block tests
  // do.
  int32_t AddCard(const char16_t* hw, const char16_t* althw, const char16_t* pron, const char16_t* defn,
                  uint32_t language = kCardLanguageChinese, std::vector<int32_t> categories = {}) {
    CardEditRecord r{};
    r.scorefile = -1;
    r.language = language;
    r.headword = hw;
    r.altHeadword = althw;
    r.pronunciation = pron;
    r.definition = defn;
    r.duplicateMode = kDuplicateAllow;
    // The vector is a by-value parameter, so its data stays valid until SaveCard returns.
    r.categories = categories.data();
    r.categoryCount = static_cast<uint32_t>(categories.size());
    const int32_t id = SaveCard(store, &r, -1);
    EXPECT_GT(id, 0);
    return id;
  }
  // Creates a category under parent, the root by default, and expects a positive id back.
  int32_t Category(const char16_t* name, int32_t parent = kCategoryRoot) {
    const int32_t id = CreateCategory(store, name, kCategoryNone, parent, kCategoryNone);
    EXPECT_GT(id, 0);
    return id;
  }
  // Sets card columns directly in SQL, for fields such as dictcreator and altdictrefs that AddCard
  // does not take; set is pasted into the statement as written.
  void Card(int32_t id, const std::string& set) {
    OnStore("UPDATE sorvi_flash_cards SET " + set + " WHERE id = " + std::to_string(id));
  }

  // Starts from InitExportSettings defaults and changes only format and encoding. The tests rely
  // on these defaults for scope, flags and charset. The write and progress callbacks are wired to
  // the fixture's sink.
  ExportSettingsRecord Settings(uint32_t format = kExportFormatXml, uint32_t encoding = kExportUtf8) {
    ExportSettingsRecord s;
    InitExportSettings(&s);
    s.format = format;
    s.encoding = encoding;
    s.run.write = WriteToSink;
    s.run.progress = ProgressToSink;
    s.run.user = &sink;
    return s;
  }
  // The sink is cleared first and run.user re-pointed at it, since the record may have been built
  // before an earlier export. The call's result must equal expected, and the bytes accepted by the
  // sink are returned.
  std::string Export(ExportSettingsRecord s, int expected = 0) {
    sink = Sink{};
    s.run.user = &sink;
    EXPECT_EQ(ExportFlashcards(engine, &s), expected);
    return sink.bytes;
  }
  // Text export of every card with the given layout and charset, in the default UTF-8. The
  // three-byte byte-order mark must lead the output and is cut off before returning. Output
  // shorter than the mark is returned whole, so the failed expectation shows it.
  std::string Text(uint32_t language = kExportChineseEnglish, uint32_t charset = kExportCharsetBoth) {
    ExportSettingsRecord s = Settings(kExportFormatText);
    s.language = language;
    s.charset = charset;
    const std::string out = Export(s);
    EXPECT_EQ(out.substr(0, 3), "\xEF\xBB\xBF");
    return out.size() >= 3 ? out.substr(3) : out;
  }
  // The cards part of an XML export.
  std::string Cards(ExportSettingsRecord s) {
    const std::string out = Export(s);
    const size_t from = out.find("<cards>"), to = out.rfind("</cards>");
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    return from == std::string::npos || to == std::string::npos ? out : out.substr(from + 7, to - from - 7);
  }
  // The scorefile at index 0, which the golden document names "Default".
  int32_t FirstScorefile() { return GetScorefileIdByIndex(store, 0); }

  // The fixture's sink; every write and progress callback of an export lands here.
  Sink sink;
  std::vector<DbFile*> dataFiles;
};

// The virtual clock's now: 2026-12-10 12:00 UTC.
constexpr char kNow[] = "1796904000";

// The document is compared byte for byte. The definition's <, &, " and > become entities while '@'
// stays. Category paths are joined with '/'. The two history bytes 6 and 2 appear as "62". The
// English card has no charset, pronunciation or scoreinfo because it has no score row.
TEST_F(ExportTest, TwoCardDocumentEqualsTheGoldenLine) {
  const int32_t top = Category(u"Top");
  const int32_t mid = Category(u"A", top);
  const int32_t chinese = AddCard(u"中国", u"中國", u"zhong1guo2", u"China <&\"> @home", kCardLanguageChinese, {mid});
  AddCard(u"cat", nullptr, nullptr, u"猫", kCardLanguageEnglish);
  CardScoreRecord score;
  InitCardScoreRecord(&score);
  score.score = 250;
  score.history[0] = 6;
  score.history[1] = 2;
  score.correct = 1;
  score.incorrect = 1;
  score.reviewed = 2;
  ASSERT_EQ(WriteCardScore(store, FirstScorefile(), chinese, &score), 0);
  ExportSettingsRecord s = Settings();
  // sizeof of the literal includes its terminator, so the name is copied ended.
  std::memcpy(s.documentName, u"flash.xml", sizeof(u"flash.xml"));
  const std::string golden =
      std::string(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<sorviflash formatversion=\"2\" name=\"flash.xml\" generator=\"Sorvi 2.0 Flashcard "
          "Exporter\" platform=\"Windows Mobile\" created=\"") +
      kNow +
      "\"><categories><category name=\"Top\"/><category name=\"Top/A\"/></categories>"
      "<cards><card language=\"chinese\" created=\"" +
      kNow + "\" modified=\"" + kNow +
      "\"><entry><headword charset=\"sc\">中国</headword><headword charset=\"tc\">中國</headword>"
      "<pron type=\"hypy\" tones=\"numbers\">zhong1guo2</pron>"
      "<defn>China &lt;&amp;&quot;&gt; @home</defn></entry>"
      "<catassign category=\"Top/A\"/>"
      "<scoreinfo scorefile=\"Default\" score=\"250\" difficulty=\"100\" history=\"62\" "
      "correct=\"1\" incorrect=\"1\" reviewed=\"2\" sincelast=\"0\" firstreviewedtime=\"" +
      kNow +
      "\" lastreviewedtime=\"0\"/></card>"
      "<card language=\"english\" created=\"" +
      kNow + "\" modified=\"" + kNow +
      "\"><entry><headword>cat</headword><defn>猫</defn></entry></card>"
      "</cards></sorviflash>";
  EXPECT_EQ(Export(s), golden);
}

// With default score fields, the tag from "<scoreinfo " up to "/>" holds ten name="value" pairs,
// the ten shown in the golden line.
TEST_F(ExportTest, ScoreInfoHasTenAttributesWithoutPriorityOrPool) {
  const int32_t card = AddCard(u"好", nullptr, u"hao3", nullptr);
  CardScoreRecord score;
  InitCardScoreRecord(&score);
  ASSERT_EQ(WriteCardScore(store, FirstScorefile(), card, &score), 0);
  std::string xml = Cards(Settings());
  const size_t at = xml.find("<scoreinfo ");
  ASSERT_NE(at, std::string::npos);
  // The tag runs up to, but not including, its closing "/>".
  const std::string tag = xml.substr(at, xml.find("/>", at) - at);
  EXPECT_EQ(Count(tag, "=\""), 10u) << tag;
  // Priority and pool go last, in that order, by name.
  score.priority = kPriorityVeryHigh;
  score.poolMark = kPoolForceAdd;
  ASSERT_EQ(WriteCardScore(store, FirstScorefile(), card, &score), 0);
  xml = Cards(Settings());
  EXPECT_NE(xml.find("lastreviewedtime=\"0\" priority=\"veryhigh\" forcepool=\"include\"/>"), std::string::npos) << xml;
  // A second scorefile with a row gives a second element; "Statistics" off
  // gives none.
  const int32_t second = CreateScorefile(store, u"Second", -1);
  ASSERT_GT(second, 0);
  ASSERT_EQ(WriteCardScore(store, second, card, &score), 0);
  EXPECT_EQ(Count(Cards(Settings()), "<scoreinfo "), 2u);
  ExportSettingsRecord s = Settings();
  // With statistics off, no scorefile's scores are written, although both rows exist.
  s.statistics = 0;
  EXPECT_EQ(Count(Cards(s), "<scoreinfo "), 0u);
}

TEST_F(ExportTest, HeadwordsPronunciationAndDates) {
  AddCard(nullptr, u"國", u"guo2", nullptr);
  ExportSettingsRecord s = Settings();
  // Without dates, the card element carries no created or modified attribute.
  s.dates = 0;
  // An alternative headword alone is "tc"; the key form's '@' is not written.
  EXPECT_EQ(Cards(s),
            "<card language=\"chinese\"><entry><headword charset=\"tc\">國</headword>"
            "<pron type=\"hypy\" tones=\"numbers\">guo2</pron></entry></card>");
}

// The card's own reference comes first, then the triples of altdictrefs. The own dictid is written
// as the four-character text the expected line shows, and a creator of 0 drops the dictcreator
// attribute.
TEST_F(ExportTest, DictionaryReferencesOwnThenAlternativesAtMost32) {
  const int32_t card = AddCard(u"好", nullptr, u"hao3", nullptr);
  // Own reference, then triples: a zero creator (omitted), a -1 entry (not
  // written), then enough to pass 32 in all.
  std::string alt = "0:12345:3,5:6:-1,";
  // Adds 40 triples, "1:7:0," through "40:7:39,". With the own reference and the two fixed triples
  // that makes 43, more than the 32 read.
  for (int i = 0; i < 40; ++i) alt += std::to_string(i + 1) + ":7:" + std::to_string(i) + ",";
  Card(card,
       "dictcreator = 77, dictid = " + std::to_string(0x41424344) + ", dictentry = 9, altdictrefs = '" + alt + "'");
  const std::string xml = Cards(Settings());
  // The reading order is kept: own reference, then 12345 without creator, then the first generated
  // triple, while the -1 triple between them is absent.
  EXPECT_NE(
      xml.find("</entry><dictref dictcreator=\"77\" dictid=\"ABCD\" entryid=\"9\"/>"
               "<dictref dictid=\"12345\" entryid=\"3\"/><dictref dictcreator=\"1\" dictid=\"7\" entryid=\"0\"/>"),
      std::string::npos)
      << xml;
  // 32 references are read; the one with entry -1 is among them, unwritten.
  EXPECT_EQ(Count(xml, "<dictref "), 31u);
  // dictid 6 appears only in the triple whose entry is -1.
  EXPECT_EQ(xml.find("dictid=\"6\""), std::string::npos);
}

// The card sits in L3 and in L1. Every category gets its full path in the block, and the card gets
// one catassign per category it is in, so 2.
TEST_F(ExportTest, CategoryBlockOnlyForAllCards) {
  const int32_t a = Category(u"L1");
  const int32_t b = Category(u"L2", a);
  const int32_t c = Category(u"L3", b);
  const int32_t card = AddCard(u"好", nullptr, u"hao3", nullptr, kCardLanguageChinese, {c, a});
  std::string out = Export(Settings());
  EXPECT_NE(out.find("<categories><category name=\"L1\"/><category name=\"L1/L2\"/><category name=\"L1/L2/L3\"/>"
                     "</categories>"),
            std::string::npos)
      << out;
  EXPECT_EQ(Count(out, "<catassign "), 2u);
  // Chosen categories: their cards only, no category block.
  AddCard(u"猫", nullptr, u"mao1", nullptr);
  // Choosing categories writes only the cards in them and no categories block. Here the
  // uncategorized card is left out, and the first card comes in through L3, a subcategory of L2.
  ExportSettingsRecord s = Settings();
  s.scope = kExportScopeCategories;
  s.run.categoryIds = &b;  // with its subcategory
  s.run.categoryCount = 1;
  out = Export(s);
  EXPECT_EQ(out.find("<categories>"), std::string::npos);
  EXPECT_EQ(Count(out, "<card "), 1u);
  EXPECT_NE(out.find("好"), std::string::npos);
  (void)card;
}

// XML text is always UTF-8 with the same declaration, whatever encoding is set. Code pages are
// opened so the GB-2312 and Big5 choices are not refused first.
TEST_F(ExportTest, XmlIsUtf8WhateverEncodingIsChosen) {
  OpenExport(true);
  AddCard(u"中", nullptr, u"zhong1", nullptr);
  // The expected bytes are the card's character in UTF-8.
  for (uint32_t encoding : {kExportGb2312, kExportBig5, kExportUtf16Le, kExportUtf16Be}) {
    const std::string out = Export(Settings(kExportFormatXml, encoding));
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash ", 0), 0u) << encoding;
    EXPECT_NE(out.find("\xE4\xB8\xAD"), std::string::npos) << encoding;
  }
}

// Each text encoding begins with its byte-order mark, except the two code pages, which have none.
// The UTF-16 cases compare only the first eight bytes: the mark, the character, the TAB and the
// pronunciation's first letter.
TEST_F(ExportTest, TextEncodingsAndTheirMarks) {
  OpenExport(true);
  AddCard(u"中", nullptr, u"zhong1", u"middle");
  // One encoding and the leading bytes its text export must begin with.
  struct Case {
    uint32_t encoding;
    std::string expected;
  } cases[] = {
      {kExportUtf8, "\xEF\xBB\xBF\xE4\xB8\xAD\tzhong1\tmiddle\r\n"},
      {kExportUtf16Le, std::string("\xFF\xFE\x2D\x4E\t\0z\0", 8)},
      {kExportUtf16Be, std::string("\xFE\xFF\x4E\x2D\0\t\0z", 8)},
      {kExportGb2312, "\xD6\xD0\tzhong1\tmiddle\r\n"},  // no mark
      {kExportBig5, "\xA4\xA4\tzhong1\tmiddle\r\n"},
  };
  for (const Case& c : cases) {
    const std::string out = Export(Settings(kExportFormatText, c.encoding));
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.encoding;
  }
  // In UTF-16 the CR LF ending each line is encoded in the chosen byte order, too.
  const std::string be = Export(Settings(kExportFormatText, kExportUtf16Be));
  EXPECT_EQ(be.substr(be.size() - 4), std::string("\0\r\0\n", 4));
  const std::string le = Export(Settings(kExportFormatText, kExportUtf16Le));
  EXPECT_EQ(le.substr(le.size() - 4), std::string("\r\0\n\0", 4));
}

// Memory that runs out anywhere in an export fails it: the export never
// reports success over a document with text left out.
TEST_F(ExportTest, MemoryRunningOutFailsTheExportOrLeavesItWhole) {
  // 20000 '<' characters each become the four bytes "&lt;", so the document is large enough to
  // need many allocations.
  AddCard(u"中", nullptr, u"zhong1", std::u16string(20000, u'<').c_str());
  const std::string whole = Export(Settings());
  ASSERT_EQ(Count(whole, "&lt;"), 20000u);
  // The armed failure moves from the first to the 400th allocation. A run that returns an error is
  // accepted; a run that returns 0 must have produced exactly the whole document.
  for (DWORD nth = 1; nth <= 400; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    sink = Sink{};
    ExportSettingsRecord s = Settings();
    s.run.user = &sink;
    SetLocalHeapFailure(nth, 1);
    const int rc = ExportFlashcards(engine, &s);
    // Cleared right after the export, so the checks below run on a normal heap.
    ClearLocalHeapFailure();
    if (rc == 0) {
      EXPECT_EQ(sink.bytes, whole);
    }
  }
}

// Text in a code page no data file carries: refused before anything is
// handed over, with cards or without, for cards or a user dictionary; XML
// (always UTF-8) and the built-in encodings go on.
TEST_F(ExportTest, AnEncodingWithoutItsCodePageFailsBeforeWriting) {
  // The fixture opened no code-page file, so GB-2312 and Big5 text cannot be made here.
  ASSERT_EQ(CreateUserDictFileNamed(engine, kCardLanguageChinese, 0, u"Mine"), 0);
  // 65535 is the value compared against below as no dictionary found.
  const uint16_t slot = FindDictByLanguages(engine, kCardLanguageChinese, 65535);
  ASSERT_NE(slot, 65535);
  ASSERT_GE(AddUserDictEntry(engine, slot, u"猫", nullptr, u"mao1", u"cat"), 0);
  // The refusal is checked with no card and with one card, for both targets and both code-page
  // encodings.
  for (bool cards : {false, true}) {
    if (cards) AddCard(u"中", nullptr, u"zhong1", u"middle");
    for (uint32_t target : {kExportTargetCards, kExportTargetUserDict})
      for (uint32_t encoding : {kExportGb2312, kExportBig5}) {
        SCOPED_TRACE(std::to_string(cards) + " " + std::to_string(target) + " " + std::to_string(encoding));
        ExportSettingsRecord s = Settings(kExportFormatText, encoding);
        s.target = target;
        // dictCreator and dictId name the user dictionary the user-dictionary target exports.
        s.dictCreator = GetDictCreator(engine, slot);
        s.dictId = static_cast<uint32_t>(GetDictId(engine, slot));
        EXPECT_EQ(CheckExportEncoding(engine, &s), kExportNoCodePage);
        // The export returns the same code as the check, and neither the write nor the progress
        // callback is called.
        Export(s, kExportNoCodePage);
        EXPECT_TRUE(sink.blocks.empty());
        EXPECT_TRUE(sink.progress.empty());
        // The same record with the XML format passes the check, since XML is written in UTF-8.
        s.format = kExportFormatXml;
        EXPECT_EQ(CheckExportEncoding(engine, &s), 0);
      }
  }
  for (uint32_t encoding : {kExportUtf8, kExportUtf16Le, kExportUtf16Be}) {
    const ExportSettingsRecord s = Settings(kExportFormatText, encoding);
    EXPECT_EQ(CheckExportEncoding(engine, &s), 0) << encoding;
  }
  EXPECT_FALSE(Export(Settings(kExportFormatXml, kExportGb2312)).empty());
}

// Text by category puts uncategorized cards first, with no header. Each category then gets a "//
// path" header followed by its cards, so a card in two categories is written twice. A category
// with no cards gets no header, as "Empty" shows.
TEST_F(ExportTest, TextByCategoryUncategorizedFirstAndCardsUnderEachCategory) {
  const int32_t a = Category(u"A");
  const int32_t b = Category(u"B", a);
  Category(u"Empty");
  AddCard(u"一", nullptr, u"yi1", nullptr, kCardLanguageChinese, {a, b});
  AddCard(u"二", nullptr, u"er4", nullptr);
  EXPECT_EQ(Text(), "二\ter4\r\n// A\r\n一\tyi1\r\n// A/B\r\n一\tyi1\r\n");
  // The chosen categories with the categories flag: expanded, -3 first.
  ExportSettingsRecord s = Settings(kExportFormatText);
  // B is listed before the uncategorized marker, yet the uncategorized card still comes first in
  // the output.
  const int32_t chosen[] = {b, kCategoryUncategorized};
  s.scope = kExportScopeCategories;
  s.run.categoryIds = chosen;
  s.run.categoryCount = 2;
  EXPECT_EQ(Export(s), "\xEF\xBB\xBF二\ter4\r\n// A/B\r\n一\tyi1\r\n");
  // Without it: one list, each card once, no headers.
  s.categories = 0;
  // Without the categories flag, choosing A still reaches the card that is also in A/B, and it is
  // written once.
  const int32_t top[] = {a};
  s.run.categoryIds = top;
  s.run.categoryCount = 1;
  EXPECT_EQ(Export(s), "\xEF\xBB\xBF一\tyi1\r\n");
}

// Each case is one card on its own, exported as text with the case's layout and charset and
// compared as the whole line after the mark.
TEST_F(ExportTest, TextLineByCharsetAndLayout) {
  struct Case {
    const char* what;
    const char16_t *hw, *althw, *pron, *defn;
    uint32_t language, layout, charset;
    const char* expected;
  } cases[] = {
      {"both forms", u"中国", u"中國", u"zhong1guo2", u"China", kCardLanguageChinese, kExportChineseEnglish,
       kExportCharsetBoth, "中国[中國]\tzhong1guo2\tChina\r\n"},
      {"simplified", u"中国", u"中國", nullptr, nullptr, kCardLanguageChinese, kExportChineseEnglish,
       kExportCharsetSimp, "中国\r\n"},
      {"traditional", u"中国", u"中國", nullptr, nullptr, kCardLanguageChinese, kExportChineseEnglish,
       kExportCharsetTrad, "中國\r\n"},
      {"traditional of a headword alone", u"中", nullptr, nullptr, nullptr, kCardLanguageChinese, kExportChineseEnglish,
       kExportCharsetTrad, "中\r\n"},
      {"simplified of an alternative alone", nullptr, u"國", nullptr, nullptr, kCardLanguageChinese,
       kExportChineseEnglish, kExportCharsetSimp, "國\r\n"},
      {"both of an alternative alone: no brackets", nullptr, u"國", nullptr, nullptr, kCardLanguageChinese,
       kExportChineseEnglish, kExportCharsetBoth, "國\r\n"},
      {"definition without pronunciation", u"中", nullptr, nullptr, u"middle", kCardLanguageChinese,
       kExportChineseEnglish, kExportCharsetBoth, "中\t\tmiddle\r\n"},
      {"TAB dropped, line breaks become blanks", u"中", nullptr, u"zhong1", u"a\tb\r\nc", kCardLanguageChinese,
       kExportChineseEnglish, kExportCharsetBoth, "中\tzhong1\tab  c\r\n"},
      {"English-Chinese: blank between pronunciation and definition", u"cat", nullptr, u"kat", u"猫",
       kCardLanguageEnglish, kExportEnglishChinese, kExportCharsetBoth, "cat\tkat 猫\r\n"},
      // A pronunciation without definition keeps its TAB: "catkat" would
      // read back as another headword.
      {"English-Chinese: pronunciation alone", u"cat", nullptr, u"kat", nullptr, kCardLanguageEnglish,
       kExportEnglishChinese, kExportCharsetBoth, "cat\tkat\r\n"},
      {"English-Chinese: definition alone", u"cat", nullptr, nullptr, u"猫", kCardLanguageEnglish,
       kExportEnglishChinese, kExportCharsetBoth, "cat\t猫\r\n"},
  };
  // The card is deleted after each case, so only one card is ever in the store when exporting.
  for (const Case& c : cases) {
    const int32_t id = AddCard(c.hw, c.althw, c.pron, c.defn, c.language);
    EXPECT_EQ(Text(c.layout, c.charset), c.expected) << c.what;
    ASSERT_EQ(DeleteCard(store, id), 0);
  }
}

// The text layout picks the cards of its language only; XML writes both cards whatever the
// language setting.
TEST_F(ExportTest, LanguageFilterOfTextButNotOfXml) {
  AddCard(u"中", nullptr, u"zhong1", nullptr);
  AddCard(u"cat", nullptr, nullptr, u"猫", kCardLanguageEnglish);
  EXPECT_EQ(Text(kExportEnglishChinese), "cat\t猫\r\n");
  EXPECT_EQ(Text(kExportChineseEnglish), "中\tzhong1\r\n");
  EXPECT_EQ(Count(Cards(Settings()), "<card "), 2u);
}

// Three cards: one linked to a user dictionary entry, one custom card with that entry's texts and
// no definition, and one typed card whose definition is in no dictionary.
TEST_F(ExportTest, DefinitionsFromTheCardOrFromTheDictionaries) {
  ASSERT_EQ(CreateUserDictFileNamed(engine, kCardLanguageChinese, 0, u"Mine"), 0);
  const uint16_t slot = FindDictByLanguages(engine, kCardLanguageChinese, 65535);
  ASSERT_NE(slot, 65535);
  const int32_t uid = AddUserDictEntry(engine, slot, u"猫", nullptr, u"mao1", u"cat (animal)");
  ASSERT_GE(uid, 0);
  // A card linked to the entry, and a custom card with the same texts and
  // no definition, which only a search by headword ties to the entry.
  CardEditRecord r{};
  r.scorefile = -1;
  r.linked = 1;
  r.dictSlot = slot;
  // MapDictEntryId turns the id returned by AddUserDictEntry into the entry number that the card
  // record takes.
  r.entry = static_cast<uint32_t>(MapDictEntryId(engine, slot, uid));
  r.duplicateMode = kDuplicateAllow;
  const int32_t linked = SaveCard(store, &r, -1);
  ASSERT_GT(linked, 0);
  const int32_t custom = AddCard(u"猫", nullptr, u"mao1", nullptr);
  const int32_t typed = AddCard(u"狗", nullptr, u"gou3", u"dog (typed)");
  // card, dict and remap are the three flags of the record. fromDict is how often the dictionary's
  // definition must appear, and typedShown whether the typed definition must.
  struct Case {
    const char* what;
    uint8_t card, dict, remap;
    size_t fromDict;
    bool typedShown;
  } cases[] = {
      {"card definitions only", 1, 0, 0, 0, true},
      {"dictionary fills the linked card", 1, 1, 0, 1, true},
      {"remap fills the custom card too", 1, 1, 1, 2, true},
      {"dictionaries only", 0, 1, 1, 2, false},
  };
  for (const Case& c : cases) {
    ExportSettingsRecord s = Settings(kExportFormatText);
    s.cardDefinitions = c.card;
    s.dictDefinitions = c.dict;
    s.remap = c.remap;
    const std::string out = Export(s);
    EXPECT_EQ(Count(out, "cat (animal)"), c.fromDict) << c.what << "\n" << out;
    EXPECT_EQ(Count(out, "dog (typed)"), c.typedShown ? 1u : 0u) << c.what;
  }
  (void)linked, (void)custom, (void)typed;
}

// The list holds b, an id of no card, and a, in that order. The export follows the list order and
// skips the missing id. The progress total is the list's size, 3, while reports come only for the
// two cards written.
TEST_F(ExportTest, ResultListSkipsVanishedCardsAndReportsItsSize) {
  const int32_t a = AddCard(u"一", nullptr, u"yi1", nullptr);
  const int32_t b = AddCard(u"二", nullptr, u"er4", nullptr);
  ChunkedArray* list = CreateChunkedArray(1, 2048, 32, 0);
  for (int32_t id : {b, 999999, a}) AppendChunkedArray(list, static_cast<uint32_t>(id), 0);
  ExportSettingsRecord s = Settings(kExportFormatText);
  s.scope = kExportScopeResults;
  s.run.resultCards = list;
  EXPECT_EQ(Export(s), "\xEF\xBB\xBF二\ter4\r\n一\tyi1\r\n");
  EXPECT_EQ(sink.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 3}}));
  FreeChunkedArray(list);
}

// The progress counts up to the total wherever it is known: every card,
// cards by category in text (a card under each of its categories, those of
// the language asked for), a user dictionary's entries.
TEST_F(ExportTest, ProgressCountsUpToAKnownTotal) {
  const int32_t a = Category(u"A");
  const int32_t b = Category(u"B", a);
  AddCard(u"一", nullptr, u"yi1", nullptr, kCardLanguageChinese, {a, b});
  AddCard(u"二", nullptr, u"er4", nullptr);
  AddCard(u"cat", nullptr, nullptr, u"猫", kCardLanguageEnglish, {a});
  ASSERT_EQ(CreateUserDictFileNamed(engine, kCardLanguageChinese, 0, u"Mine"), 0);
  const uint16_t slot = FindDictByLanguages(engine, kCardLanguageChinese, 65535);
  ASSERT_NE(slot, 65535);
  ASSERT_GE(AddUserDictEntry(engine, slot, u"猫", nullptr, u"mao1", u"cat"), 0);
  ASSERT_GE(AddUserDictEntry(engine, slot, u"狗", nullptr, u"gou3", u"dog"), 0);
  struct Case {
    const char* what;
    // A captureless lambda that changes the record from the defaults made by Settings.
    void (*set)(ExportSettingsRecord*);
    uint32_t total;
  } const cases[] = {
      {"every card, XML", [](ExportSettingsRecord*) {}, 3},
      {"by category: 二, 一 under A and under A/B",
       [](ExportSettingsRecord* s) {
         s->format = kExportFormatText;
         s->language = kExportChineseEnglish;
       },
       3},
      {"by category, the English ones: cat under A",
       [](ExportSettingsRecord* s) {
         s->format = kExportFormatText;
         s->language = kExportEnglishChinese;
       },
       1},
  };
  for (const Case& c : cases) {
    ExportSettingsRecord s = Settings();
    c.set(&s);
    Export(s);
    // Every report must carry the case's total, and the last one must have reached it.
    ASSERT_FALSE(sink.progress.empty()) << c.what;
    for (const auto& [written, total] : sink.progress) EXPECT_EQ(total, c.total) << c.what;
    EXPECT_EQ(sink.progress.back().first, c.total) << c.what;
  }
  // A user dictionary's export counts its two entries, and the one card is not counted.
  ExportSettingsRecord s = Settings();
  s.target = kExportTargetUserDict;
  s.dictCreator = GetDictCreator(engine, slot);
  s.dictId = static_cast<uint32_t>(GetDictId(engine, slot));
  Export(s);
  EXPECT_EQ(sink.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 2}}));
}

// One line far larger than a block plus thirty equal lines.
TEST_F(ExportTest, BlocksOfAFixedSizeAndOneCardLargerThanABlock) {
  const std::u16string big(9000, u'长');  // 27,000 bytes of UTF-8
  AddCard(u"一", nullptr, u"yi1", big.c_str());
  const std::u16string definition(1000, u'x');
  for (int i = 0; i < 30; ++i) AddCard(u"二", nullptr, u"er4", definition.c_str());
  const std::string out = Export(Settings(kExportFormatText));
  // The mark alone (the big card does not fit behind it), the big card from
  // an allocation of its own, then blocks of whole lines.
  constexpr uint32_t kBigLine = 3 + 1 + 3 + 1 + 27000 + 2, kLine = 3 + 1 + 3 + 1 + 1000 + 2;
  // Worked blocks: the 3-byte mark, the 27009-byte line, 16 lines of 1010 (16160 bytes), then the
  // remaining 14 lines. The total is 3 + 27009 + 30 * 1010 = 57312.
  ASSERT_EQ(sink.blocks.size(), 4u);
  EXPECT_EQ(sink.blocks[0], 3u);
  EXPECT_EQ(sink.blocks[1], kBigLine);
  EXPECT_EQ(sink.blocks[2], 16u * kLine);  // a 17th line would reach the block size
  EXPECT_EQ(sink.blocks[3], 14u * kLine);
  EXPECT_EQ(out.size(), 3u + kBigLine + 30u * kLine);
  EXPECT_EQ(Count(out, "\r\n"), 31u);
}

// Forty lines of 1010 bytes need several blocks, so a failure can be placed on the first call or
// on the last.
TEST_F(ExportTest, AFailingWriteEndsTheExportWithItsResult) {
  const std::u16string definition(1000, u'x');
  for (int i = 0; i < 40; ++i) AddCard(u"二", nullptr, u"er4", definition.c_str());
  ExportSettingsRecord s = Settings(kExportFormatText);
  sink = Sink{};
  sink.failAtCall = 0;
  sink.failWith = 7;
  s.run.user = &sink;
  // The write callback's own nonzero value is the export's result, and no further call is made
  // after it.
  EXPECT_EQ(ExportFlashcards(engine, &s), 7);
  EXPECT_EQ(sink.blocks.size(), 1u);
  // The last, partly filled block: its failure is the export's result too.
  sink = Sink{};
  // A clean run first, to learn how many calls the export makes with these cards.
  ASSERT_EQ(ExportFlashcards(engine, &s), 0);
  const int calls = static_cast<int>(sink.blocks.size());
  ASSERT_EQ(calls, 3);
  sink = Sink{};
  sink.failAtCall = calls - 1;
  sink.failWith = 28;  // no space left
  EXPECT_EQ(ExportFlashcards(engine, &s), 28);
  // Failing on the last call neither adds a call nor turns the result into 0.
  EXPECT_EQ(static_cast<int>(sink.blocks.size()), calls);
}

// Exporting a user dictionary writes its entries as cards, with no dictref element, and never the
// store's own cards.
TEST_F(ExportTest, EntriesOfOneUserDictionary) {
  ASSERT_EQ(CreateUserDictFileNamed(engine, kCardLanguageChinese, 0, u"Mine"), 0);
  const uint16_t slot = FindDictByLanguages(engine, kCardLanguageChinese, 65535);
  ASSERT_NE(slot, 65535);
  ASSERT_GE(AddUserDictEntry(engine, slot, u"猫", u"貓", u"mao1", u"cat"), 0);
  ASSERT_GE(AddUserDictEntry(engine, slot, u"狗", nullptr, u"gou3", u"dog"), 0);
  AddCard(u"一", nullptr, u"yi1", nullptr);  // a card is not an entry
  ExportSettingsRecord s = Settings(kExportFormatXml);
  s.target = kExportTargetUserDict;
  s.dictCreator = GetDictCreator(engine, slot);
  s.dictId = static_cast<uint32_t>(GetDictId(engine, slot));
  const std::string xml = Cards(s);
  EXPECT_EQ(Count(xml, "<card "), 2u) << xml;
  EXPECT_NE(xml.find("<headword charset=\"sc\">猫</headword><headword charset=\"tc\">貓</headword>"),
            std::string::npos);
  EXPECT_EQ(xml.find("<dictref"), std::string::npos);
  EXPECT_EQ(xml.find("一"), std::string::npos);
  // Text in the dictionary's layout, whatever the record's language says.
  s.format = kExportFormatText;
  s.language = kExportEnglishChinese;
  const std::string text = Export(s);
  EXPECT_EQ(Count(text, "\r\n"), 2u);
  EXPECT_NE(text.find("猫[貓]\tmao1\tcat\r\n"), std::string::npos) << text;
  // A dictionary that is not open.
  s.dictId += 1000;
  Export(s, 1);
  EXPECT_TRUE(sink.blocks.empty());
}

TEST_F(ExportTest, ARecordWithAValueOutsideItsEnumerationIsRefused) {
  AddCard(u"一", nullptr, u"yi1", nullptr);
  // Unary + turns each captureless lambda into a plain function pointer, so the braced list has
  // one element type.
  for (auto damage :
       {+[](ExportSettingsRecord* s) { s->encoding = 9; }, +[](ExportSettingsRecord* s) { s->format = 33; },
        +[](ExportSettingsRecord* s) { s->target = 0; }, +[](ExportSettingsRecord* s) { s->charset = 3; },
        +[](ExportSettingsRecord* s) { s->scope = 3; }, +[](ExportSettingsRecord* s) { s->language = 1; }}) {
    ExportSettingsRecord s = Settings();
    damage(&s);
    // Each record with one field out of range is refused with 1 before any write.
    Export(s, 1);
    EXPECT_TRUE(sink.blocks.empty());
  }
}

// --- The stored record ------------------------------------------------------

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Encodes a default record with a few changes and checks the stored image at fixed byte offsets,
// then decodes it back.
TEST(ExportSettings, DefaultsAndTheStoredImage) {
  ExportSettingsRecord s;
  InitExportSettings(&s);
  // The run fields set here are not part of the image: after decoding, write is null and
  // categoryCount is 0.
  s.run.write = WriteToSink;
  s.run.categoryCount = 5;
  s.dictCreator = 0x53525655;
  std::memcpy(s.documentName, u"名", sizeof(u"名"));
  uint8_t image[kExportSettingsSize];
  EncodeExportSettings(&s, image);
  struct Field {
    uint32_t offset, value;
  } fields[] = {{0, 1},  {4, 3},    {8, 49},          {12, 0x1000},     {16, 0},         {20, 0},
                {24, 0}, {28, 0},   {32, 0},          {36, 0},          {40, 0},         {44, 0},
                {64, 0}, {1092, 0}, {56, 0x53525655}, {48, 0x01010100}, {52, 0x00010000}};
  for (const Field& f : fields) EXPECT_EQ(Le32(image + f.offset), f.value) << f.offset;
  // The file path starts at byte 68 as UTF-16 in little-endian order, so bytes 68 and 70 are the
  // low bytes of its first two code units.
  EXPECT_EQ(image[68], '\\');
  EXPECT_EQ(image[70], 'M');
  // The document name starts at byte 580: the character's one code unit, then a zero terminator.
  EXPECT_EQ(image[580] | image[581] << 8, 0x540D);
  EXPECT_EQ(image[582] | image[583] << 8, 0);
  ExportSettingsRecord back;
  ASSERT_EQ(DecodeExportSettings(image, kExportSettingsSize, &back), 0);
  EXPECT_EQ(back.run.write, nullptr);
  EXPECT_EQ(back.run.categoryCount, 0u);
  EXPECT_EQ(back.dictCreator, s.dictCreator);
  EXPECT_EQ(std::u16string(back.filePath), u"\\My Documents\\flash.txt");
  EXPECT_EQ(std::u16string(back.documentName), u"名");
  // By default statistics, categories, card definitions and dates are on, and dictionary
  // definitions and remap are off.
  EXPECT_EQ(back.statistics + back.categories + back.cardDefinitions + back.dates, 4);
  EXPECT_EQ(back.dictDefinitions + back.remap, 0);
}

// An image of 0xEE bytes still decodes with 0. Every enumerated field comes back as a default
// value, and remap comes back as 1.
TEST(ExportSettings, ADamagedImageIsBoundedAndChecked) {
  uint8_t image[kExportSettingsSize + 8];
  std::memset(image, 0xEE, sizeof(image));  // no terminator anywhere, every value out of range
  ExportSettingsRecord s;
  ASSERT_EQ(DecodeExportSettings(image, sizeof(image), &s), 0);
  EXPECT_EQ(AreExportSettingsValid(&s), 1);
  EXPECT_EQ(s.encoding, static_cast<uint32_t>(kExportUtf8));
  EXPECT_EQ(s.format, static_cast<uint32_t>(kExportFormatXml));
  EXPECT_EQ(s.target, static_cast<uint32_t>(kExportTargetCards));
  EXPECT_EQ(s.charset, 0u);
  EXPECT_EQ(s.scope, 0u);
  EXPECT_EQ(s.language, static_cast<uint32_t>(kExportChineseEnglish));
  EXPECT_EQ(s.remap, 1);
  // With no terminator in the image, each text is cut to kExportTextMax - 1 code units and ended
  // in the last slot.
  EXPECT_EQ(std::u16string(s.filePath).size(), kExportTextMax - 1);
  EXPECT_EQ(s.filePath[kExportTextMax - 1], 0);
  EXPECT_EQ(std::u16string(s.documentName).size(), kExportTextMax - 1);
  EXPECT_EQ(s.run.resultCards, nullptr);
  // Text after a terminator is cleared, not kept behind it.
  EncodeExportSettings(&s, image);
  image[68] = 'x';
  image[69] = 0;
  image[70] = 0;
  image[71] = 0;
  ASSERT_EQ(DecodeExportSettings(image, kExportSettingsSize, &s), 0);
  EXPECT_EQ(std::u16string(s.filePath), u"x");
  // The code units after the terminator are zero in the decoded record.
  EXPECT_EQ(s.filePath[2], 0);
  // Too short: the defaults and 1.
  EXPECT_EQ(DecodeExportSettings(image, kExportSettingsSize - 1, &s), 1);
  EXPECT_EQ(std::u16string(s.filePath), u"\\My Documents\\flash.txt");
}

}  // namespace

// --- Export, then import into an empty database -----------------------------

class ExportImportTest : public ExportTest {
 protected:
  // What the database holds, independent of row ids: cards with their
  // texts and references, category paths, assignments by path and score
  // rows by scorefile name. A card's own reference and its alternatives
  // form one list: with no dictionary open the import links no card and
  // keeps every reference as an alternative, in the same order.
  std::string Snapshot() {
    // One line per card: language, the four texts, the own reference as "creator:id:entry," unless
    // dictid is -1, then altdictrefs. The own reference and the alternatives end up in one list,
    // as the class comment requires.
    const std::string card =
        "k.lang || '|' || coalesce(k.hw, '') || '|' || coalesce(k.althw, '') || '|' || "
        "coalesce(k.pron, '') || '|' || coalesce(k.defn, '') || '|' || CASE WHEN k.dictid = -1 THEN '' ELSE "
        "k.dictcreator || ':' || k.dictid || ':' || k.dictentry || ',' END || coalesce(k.altdictrefs, '')";
    // A category's path from its name, its parent's and its grandparent's, joined with '/', which
    // covers three levels such as Top/Mid/Low.
    const std::string path =
        "(SELECT coalesce((SELECT coalesce((SELECT g.name || '/' FROM sorvi_flash_categories g WHERE g.id = "
        "p.parent), '') || p.name || '/' FROM sorvi_flash_categories p WHERE p.id = c.parent), '') || c.name)";
    // Each part is ordered by its text rather than by row id, so a database rebuilt by import
    // gives the same text.
    std::string out = "cards:\n" + Query(kDefaultKvb, "SELECT group_concat(t, char(10)) FROM (SELECT " + card +
                                                          " AS t FROM sorvi_flash_cards k ORDER BY t)");
    out += "\ncategories:\n" + Query(kDefaultKvb, "SELECT group_concat(t, char(10)) FROM (SELECT " + path +
                                                      " AS t FROM sorvi_flash_categories c ORDER BY t)");
    out += "\nassignments:\n" +
           Query(kDefaultKvb, "SELECT group_concat(t, char(10)) FROM (SELECT " + card + " || ' in ' || " + path +
                                  " AS t FROM sorvi_flash_categoryassigns a JOIN sorvi_flash_cards k ON k.id = a.card "
                                  "JOIN sorvi_flash_categories c ON c.id = a.cat ORDER BY t)");
    // Score rows live in one table per scorefile id. The scorefile's name heads its rows, so the
    // ids may differ between databases.
    for (int32_t i = 0; i < GetScorefileCount(store); ++i) {
      const int32_t id = GetScorefileIdByIndex(store, i);
      out += "\nscores of " +
             Query(kDefaultKvb, "SELECT name FROM sorvi_flash_scorefiles WHERE id = " + std::to_string(id)) + ":\n" +
             Query(kDefaultKvb,
                   "SELECT group_concat(t, char(10)) FROM (SELECT k.hw || ' ' || s.score || ' ' || "
                   "hex(s.history) || ' ' || s.correct || ' ' || s.incorrect || ' ' || s.reviewed || ' ' || "
                   "s.firstreviewedtime || ' ' || s.lastreviewedtime AS t FROM sorvi_flash_scores_" +
                       std::to_string(id) + " s JOIN sorvi_flash_cards k ON k.id = s.card ORDER BY t)");
    }
    return out;
  }
  // Imports an XML document into the current store, taking definitions from the file only. The
  // whole document is passed in a single ImportDataBlock call, and -1 is returned if the import
  // cannot be created.
  int Import(const std::string& bytes) {
    ImportSettingsRecord s;
    InitImportSettings(&s);
    s.format = kImportFormatXml;
    s.definitionSource = kDefnFileOnly;
    FlashImport* im = CreateFlashImport(engine, &s, kImportDefaultLineLimit);
    if (!im) return -1;
    uint32_t length = static_cast<uint32_t>(bytes.size());
    return ImportDataBlock(im, reinterpret_cast<const uint8_t*>(bytes.data()), &length, 1);
  }
};

// Exports a store with categories three deep, references, two scorefiles and a character outside
// the basic plane. It then imports the document into an empty store and expects the same snapshot.
TEST_F(ExportImportTest, CardsCategoriesReferencesAndScoresComeBack) {
  const int32_t top = Category(u"Top");
  const int32_t mid = Category(u"Mid", top);
  const int32_t low = Category(u"Low", mid);
  const int32_t other = Category(u"Other");
  const int32_t china =
      AddCard(u"中国", u"中國", u"zhong1guo2", u"China <&\"> @home", kCardLanguageChinese, {low, top});
  const int32_t cat = AddCard(u"cat", nullptr, nullptr, u"猫", kCardLanguageEnglish, {other});
  // A character outside the basic plane, a surrogate pair in UTF-16.
  const int32_t rare = AddCard(u"\U00020000", nullptr, u"qiu1", u"rare \U00020001 sign", kCardLanguageChinese, {mid});
  // References: a four-letter and a decimal dictionary id, alternatives.
  Card(china, "dictcreator = 77, dictid = " + std::to_string(0x41424344) +
                  ", dictentry = 9, altdictrefs = '0:12345:3,1:7:0,'");
  // A creator of 0 with a decimal dictid, the case written without dictcreator.
  Card(rare, "dictcreator = 0, dictid = 12345, dictentry = 4");
  const int32_t second = CreateScorefile(store, u"Second", -1);
  ASSERT_GT(second, 0);
  CardScoreRecord score;
  InitCardScoreRecord(&score);
  score.score = 250;
  score.history[0] = 6;
  score.history[1] = 2;
  score.correct = 1;
  score.incorrect = 1;
  score.reviewed = 2;
  score.firstReviewedTime = 1700000000;
  score.lastReviewedTime = 1700086400;
  ASSERT_EQ(WriteCardScore(store, FirstScorefile(), china, &score), 0);
  score.score = 700;
  // A priority and a pool mark, kept in the history text.
  score.priority = kPriorityVeryHigh;
  score.poolMark = kPoolForceAdd;
  ASSERT_EQ(WriteCardScore(store, second, china, &score), 0);
  // The second scorefile's row for rare has no priority or pool, so its history differs from
  // china's.
  score.priority = 0;
  score.poolMark = 0;
  ASSERT_EQ(WriteCardScore(store, second, rare, &score), 0);
  score.score = 40;
  ASSERT_EQ(WriteCardScore(store, FirstScorefile(), cat, &score), 0);
  const std::string before = Snapshot();
  ASSERT_NE(before.find("Top/Mid/Low"), std::string::npos) << before;
  // The priority and pool letters make the history text differ.
  const auto history = [&](int32_t card) {
    return Query(kDefaultKvb, "SELECT hex(history) FROM sorvi_flash_scores_" + std::to_string(second) +
                                  " WHERE card = " + std::to_string(card));
  };
  ASSERT_NE(history(china), history(rare));
  // The snapshot must hold the rare character's four UTF-8 bytes before the round trip is worth
  // checking.
  ASSERT_NE(before.find("\xF0\xA0\x80\x80"), std::string::npos) << before;

  const std::string xml = Export(Settings());
  ASSERT_NE(xml.find("\xF0\xA0\x80\x80"), std::string::npos);
  // The engine is destroyed before the store file is removed. OpenExport then finds no file and
  // makes the store anew, so the import starts from an empty database.
  Destroy();
  std::filesystem::remove(HostOf(kDefaultKvb));
  OpenExport(false);
  ASSERT_EQ(Import(xml), 0);
  EXPECT_EQ(Snapshot(), before);
}
