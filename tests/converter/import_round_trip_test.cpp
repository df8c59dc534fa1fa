// The converter's document read back by the flashcard import: the sample
// user data converted with the dialog's defaults, then imported into an
// empty flashcard database over a dictionary built from the same rows.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "converter/converter_xml.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/sql_db.h"
#include "flash/exchange_import.h"
#include "flash/flash_host.h"
#include "flash/store.h"
#include "platform/files.h"
#include "resources/resources.h"
#include "tests/converter/reader_fixture.h"
#include "tests/engine_search/search_fixture.h"
#include "tests/support/virtual_clock.h"
#include "tools/databuild/data_file_builder.h"

namespace reader_test {
namespace {

using namespace converter;

constexpr char kStore[] = "\\My Documents\\Sorvi Flashcards.kvb";
// The first-generation product code the sample's dictionary carries; the
// dictionary built here uses it as its id so that `dictref` links to it.
constexpr uint32_t kSampleDictId = 0x53434543;  // "SCEC"
const std::vector<uint32_t> kDialogOptions = {kOptionFreeDefinitions, kOptionUserDefinitions, kOptionUncarded,
                                              kOptionRankSpaced,      kOptionFlagCategories,  kOptionRankCategories};

int Append(void* user, const uint8_t* bytes, uint32_t length) {
  static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(bytes), length);
  return 0;
}
void NoProgress(void*, uint32_t) {}
uint32_t TakeDefaults(uint32_t, const void*, const void*, uint32_t, uint32_t defaultIndex, void*) {
  return defaultIndex;
}

class ImportRoundTripTest : public ReaderTest {
 protected:
  void SetUp() override {
    InstallTestClock();
    RegisterSorviResources();
    FillFlashcardHost(&host_);
  }
  void TearDown() override {
    if (engine_) FreeEngineSaveBlock(DestroyEngine(engine_));
    if (dict_) CloseDbFile(dict_);
  }

  // The sample converted with `options` (by default those the dialog starts
  // with, and the rank categories); `change`, when given, alters the user
  // file first. `cards` is the count the converter reports.
  std::string ConvertSample(uint32_t* cards, std::vector<uint32_t> options = kDialogOptions,
                            const std::function<void(firstgen::UserFileSpec*)>& change = {}) {
    std::string error;
    EXPECT_TRUE(firstgen::WriteSample(root_.host(), CedictRows(), &error)) << error;
    if (change) {
      firstgen::UserFileSpec spec = firstgen::SampleUserFile(CedictRows());
      change(&spec);
      EXPECT_TRUE(firstgen::WriteDatabase(firstgen::UserFile(spec), false,
                                          root_.host() + "/Program Files/Old Sorvi Data/userdata.pdb", &error))
          << error;
    }
    for (const char* name :
         {"My Documents\\cedict.pdb", "My Documents\\headwords.pdb", "Program Files\\Old Sorvi Data\\userdata.pdb"}) {
      const std::u16string path = u"\\" + firstgen::Utf16(name);
      EXPECT_EQ(OfferFirstGenContainer(&set_, path.c_str(), cache_), kFirstGenAdded) << name;
    }
    EXPECT_EQ(OfferFirstGenBundle(&set_, u"\\My Documents\\mywords.kve"), kFirstGenAdded);
    ExportOptions o{};
    for (uint32_t i : options) o.bytes[i] = 1;
    std::string xml;
    const ConverterOutput output{Append, NoProgress, &xml};
    EXPECT_EQ(WriteConverterXml(&set_, &o, u"sample.xml", &output, cards), 0);
    return xml;
  }

  // An engine over a dictionary of the excerpt's rows and a new, empty
  // flashcard database.
  void OpenEngine() {
    databuild::DataFileSpec file;
    databuild::DictionarySpec dict = searchfix::ChineseDict(searchfix::LoadCedictExcerpt(), kSampleDictId, u"CEDICT");
    dict.info.creator = 0;  // as a dictionary the converter's readers knew carries none
    file.shortName = dict.info.shortName;
    std::string error;
    ASSERT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
    databuild::ByteVec bytes;
    ASSERT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    Put("cedict.dat", firstgen::Bytes(bytes.begin(), bytes.end()));
    HANDLE h = CreateFileW(u"\\cedict.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int kind = 0;
    dict_ = OpenDbFile(h, u"\\cedict.dat", &kind);
    ASSERT_NE(dict_, nullptr);
    EngineParams p{};
    p.noFonts = 1;
    p.flashcardArg = const_cast<char*>(kStore);
    p.host = &host_;
    p.scaleNumerator = 3;
    p.scaleDenominator = 3;
    engine_ = CreateEngine(&dict_, 1, &p);
    ASSERT_NE(engine_, nullptr);
    ASSERT_NE(GetFlashcardStore(engine_), nullptr);
  }

  int Import(const std::string& xml) {
    ImportSettingsRecord s;
    InitImportSettings(&s);
    s.format = kImportFormatXml;
    s.run.callback = TakeDefaults;
    // The file's definition, when it has one, would spare the look-up and
    // leave the card unlinked.
    s.definitionSource = kDefnPreferDicts;
    FlashImport* im = CreateFlashImport(engine_, &s, kImportDefaultLineLimit);
    if (!im) return -1;
    uint32_t length = static_cast<uint32_t>(xml.size());
    return ImportDataBlock(im, reinterpret_cast<const uint8_t*>(xml.data()), &length, 1);
  }

  // The first column of every row, from the flashcard database.
  std::vector<std::string> Rows(const std::string& sql) {
    sqlite3* c = nullptr;
    std::vector<std::string> out;
    EXPECT_EQ(
        sqlite3_open_v2(root_.Host("My Documents/Sorvi Flashcards.kvb").c_str(), &c, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(c) << "\n" << sql;
    while (s && sqlite3_step(s) == SQLITE_ROW)
      out.push_back(sqlite3_column_text(s, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "<null>");
    sqlite3_finalize(s);
    sqlite3_close(c);
    return out;
  }
  std::string One(const std::string& sql) {
    const std::vector<std::string> rows = Rows(sql);
    return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
  }

  // Imports the sample's document `xml` into a new store and checks what
  // came in; `cards` is the count the converter reported.
  void ExpectSampleImported(const std::string& xml, uint32_t cards, bool rankCategories);

  EngineHost host_{};
  DictEngine* engine_ = nullptr;
  DbFile* dict_ = nullptr;
};

void ImportRoundTripTest::ExpectSampleImported(const std::string& xml, uint32_t cards, bool rankCategories) {
  ASSERT_GT(cards, 0u);
  OpenEngine();
  ASSERT_EQ(Import(xml), 0);
  FreeEngineSaveBlock(DestroyEngine(engine_));
  engine_ = nullptr;

  // Every card element is one card, except that cards with the same texts
  // merge. Pronunciations are compared as syllables, and a syllable is the
  // same whatever the case of its letters: "Bai2" (the surname) and "bai2"
  // (white) under the one headword 白 are one card.
  std::set<std::string> distinct, uncarded;
  size_t elements = 0;
  for (size_t at = xml.find("<card "); at != std::string::npos; at = xml.find("<card ", at + 1), ++elements) {
    const size_t hw = xml.find("<headword", at), pron = xml.find("<pron", at);
    std::string key =
        xml.substr(hw, xml.find("</headword>", hw) - hw) + "|" + xml.substr(pron, xml.find("</pron>", pron) - pron);
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    distinct.insert(key);
    if (xml.substr(at, xml.find("</card>", at) - at).find("category=\"User Dict Entries\"") != std::string::npos)
      uncarded.insert(key);
  }
  EXPECT_EQ(elements, cards);
  EXPECT_LT(distinct.size(), elements);
  EXPECT_EQ(One("SELECT count(*) FROM sorvi_flash_cards"), std::to_string(distinct.size()));
  // Readings that differ only in tone stay apart, each linked to its entry.
  EXPECT_EQ(
      One("SELECT group_concat(pron, ',') FROM (SELECT pron FROM sorvi_flash_cards WHERE hw = '好' ORDER BY pron)"),
      "hao3,hao4");
  EXPECT_EQ(One("SELECT count(*) FROM sorvi_flash_cards WHERE dictid = " + std::to_string(kSampleDictId)),
            std::to_string(distinct.size()));

  // Category paths, "/" separating levels and "\\" an ordinary letter: the
  // flags under "Flags", the list "A/B" one category at the top.
  const std::vector<std::string> paths = Rows(
      "SELECT coalesce((SELECT p.name || '/' FROM sorvi_flash_categories p WHERE p.id = c.parent), '') || c.name "
      "FROM sorvi_flash_categories c ORDER BY 1");
  for (const char* name : {"A\\B", "Flags/Important", "Flags/Tones", "Flags/a\\b", "Lesson 1", "Verbs",
                           "User Dict Cards", "Free Dict Cards", "User Dict Entries"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), name), paths.end()) << name;
  for (const char* name : {"Ranks/Rank1", "Ranks/Rank3", "Ranks/Rank5"})
    EXPECT_EQ(std::find(paths.begin(), paths.end(), name) != paths.end(), rankCategories) << name;

  // The reviewed 中国 card in "Lesson 1" (flags 0 and 2, rank 2; its copy
  // in "A/B" merged into it) links to its entry in the dictionary by the
  // product code, and keeps its review record as one row in the default
  // scorefile: 35 reviews, of which the last 32 in its history, written as
  // "C" and "I" and read back as grades 6 and 2.
  const std::string inLesson =
      "FROM sorvi_flash_cards k WHERE k.hw = '中@国' AND k.id IN (SELECT a.card FROM sorvi_flash_categoryassigns a "
      "JOIN sorvi_flash_categories c ON c.id = a.cat WHERE c.name = 'Lesson 1')";
  const std::string card = One("SELECT k.id " + inLesson);
  ASSERT_EQ(card.find('<'), std::string::npos) << card;
  EXPECT_EQ(One("SELECT dictid || ' ' || althw " + inLesson), std::to_string(kSampleDictId) + " 中@國");
  EXPECT_EQ(One("SELECT group_concat(c.name, ',') FROM (SELECT c.name FROM sorvi_flash_categoryassigns a JOIN "
                "sorvi_flash_categories c ON c.id = a.cat WHERE a.card = " +
                card + " ORDER BY c.name) c"),
            rankCategories ? "A\\B,Free Dict Cards,Important,Lesson 1,Rank3,Tones"
                           : "A\\B,Free Dict Cards,Important,Lesson 1,Tones");
  const std::string scorefile = One("SELECT min(id) FROM sorvi_flash_scorefiles");
  EXPECT_EQ(One("SELECT count(*) FROM sorvi_flash_scorefiles"), "1");
  EXPECT_EQ(One("SELECT score || ' ' || correct || ' ' || incorrect || ' ' || reviewed || ' ' || "
                "firstreviewedtime || ' ' || lastreviewedtime FROM sorvi_flash_scores_" +
                scorefile + " WHERE card = " + card),
            "400 20 15 35 1700000000 1702592000");
  EXPECT_NE(xml.find("history=\"ICICICICICICICICICICICICICICICII\""), std::string::npos);
  EXPECT_EQ(One("SELECT history FROM sorvi_flash_scores_" + scorefile + " WHERE card = " + card),
            "26262626262626262626262626262622");

  // A user card keeps its own definition; uncarded entries come in once
  // (those with a card merge into it).
  EXPECT_EQ(One("SELECT substr(k.defn, 1, 15) FROM sorvi_flash_cards k JOIN sorvi_flash_categoryassigns a ON "
                "a.card = k.id JOIN sorvi_flash_categories c ON c.id = a.cat WHERE c.name = 'User Dict Cards'"),
            "big; large; gre");
  EXPECT_EQ(One("SELECT count(DISTINCT a.card) FROM sorvi_flash_categoryassigns a JOIN sorvi_flash_categories c ON "
                "c.id = a.cat WHERE c.name = 'User Dict Entries'"),
            std::to_string(uncarded.size()));
}

TEST_F(ImportRoundTripTest, SampleComesBackWithCategoriesScoresAndEntries) {
  uint32_t cards = 0;
  const std::string xml = ConvertSample(&cards);
  ExpectSampleImported(xml, cards, true);
}

// The file mendrel wrote in a real window (tests/converter/mendrel_xvfb.sh
// names it in SORVI_MENDREL_XML): it holds as many cards as the same
// conversion here, with the dialog's own defaults, and imports as above.
TEST_F(ImportRoundTripTest, FileWrittenInTheWindow) {
  const char* path = std::getenv("SORVI_MENDREL_XML");
  if (!path) GTEST_SKIP() << "SORVI_MENDREL_XML names no file";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint32_t cards = 0;
  ConvertSample(&cards, {kOptionFreeDefinitions, kOptionUserDefinitions, kOptionUncarded, kOptionRankSpaced,
                         kOptionFlagCategories});
  ExpectSampleImported(xml, cards, false);
}

TEST_F(ImportRoundTripTest, AScoreComputedAsZeroKeepsItsRow) {
  // Frequency-adjusted scores with the divisor 200: rank 7 halves 100 down
  // to 0 on the device. The converter writes 1, and the import keeps the
  // card's review record with the store's lowest score, 10.
  uint32_t cards = 0;
  const std::string xml = ConvertSample(&cards, {kOptionFreeDefinitions, kOptionUserDefinitions, kOptionRankFrequency},
                                        [](firstgen::UserFileSpec* spec) {
                                          spec->rankTableSwitch = 0;
                                          for (firstgen::CardListSpec& list : spec->lists)
                                            for (firstgen::CardSpec& card : list.cards)
                                              if (card.correct == 20) card.rank = 7;  // the reviewed 中国 card
                                        });
  const size_t china = xml.find("<headword charset=\"sc\">\xE4\xB8\xAD\xE5\x9B\xBD</headword>");
  ASSERT_NE(china, std::string::npos);
  EXPECT_EQ(xml.compare(xml.find("<scoreinfo ", china), 20, "<scoreinfo score=\"1\""), 0);
  OpenEngine();
  ASSERT_EQ(Import(xml), 0);
  FreeEngineSaveBlock(DestroyEngine(engine_));
  engine_ = nullptr;
  const std::string scorefile = One("SELECT min(id) FROM sorvi_flash_scorefiles");
  EXPECT_EQ(One("SELECT s.score || ' ' || s.correct || ' ' || s.incorrect || ' ' || s.reviewed FROM "
                "sorvi_flash_scores_" +
                scorefile + " s JOIN sorvi_flash_cards k ON k.id = s.card WHERE k.hw = '中@国'"),
            "10 20 15 35");
}

}  // namespace
}  // namespace reader_test
