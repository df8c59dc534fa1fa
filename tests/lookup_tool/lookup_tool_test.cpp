// sorvi-lookup over a device root made by the test: a small Chinese-English
// dictionary written by tools/databuild into "Program Files/Sorvi".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_device_root.h"
#include "tests/engine_search/search_fixture.h"
#include "tools/databuild/data_file_builder.h"
#include "tools/devicedata/cedict_file.h"
#include "tools/devicedata/word_frequency.h"

namespace {

namespace fs = std::filesystem;
namespace db = databuild;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  // The tab-separated columns of each row line.
  std::vector<std::vector<std::string>> rows;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& env = "") {
  std::string command = env + " " + Quote(SORVI_LOOKUP_TOOL);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>/dev/null";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) break;  // the definition follows an empty line
    std::vector<std::string> cols;
    std::istringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    if (cols.size() == 5) run.rows.push_back(cols);
  }
  return run;
}

class LookupTool : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempDeviceRoot>();
    root_ = temp_->path();
    fs::create_directories(root_ / "Program Files" / "Sorvi");
  }
  void TearDown() override { temp_.reset(); }

  void WriteDictionary() {
    using searchfix::Row;
    WriteDictionary({
        Row(u"你", u"你", "ni3", {u"you (informal)"}),
        Row(u"好", u"好", "hao3", {u"good", u"well"}),
        Row(u"好", u"好", "hao4", {u"to be fond of"}),
        Row(u"你好", u"你好", "ni3 hao3", {u"hello; hi"}),
        Row(u"您好", u"您好", "nin2 hao3", {u"hello (polite)"}),
        Row(u"喂", u"喂", "wei2", {u"hello (when answering the phone)"}),
        Row(u"中国", u"中國", "Zhong1 guo2", {u"China"}),
        Row(u"中", u"中", "zhong1", {u"within; among"}),
        Row(u"泥", u"泥", "ni2", {u"mud"}),
        Row(u"号", u"號", "hao4", {u"number"}),
        Row(u"绿", u"綠", "lu:4", {u"green"}),
    });
  }
  void WriteDictionary(const std::vector<searchfix::CedictRow>& rows) {
    db::DictionarySpec dict = searchfix::ChineseDict(rows, 1, u"Test");
    db::DataFileSpec file;
    file.shortName = u"Test";
    std::string error;
    ASSERT_EQ(db::AddDictionaryTables(dict, &file, &error), 0) << error;
    db::ByteVec bytes;
    ASSERT_EQ(db::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    std::ofstream(root_ / "Program Files" / "Sorvi" / "test.pdb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The dictionary as `make data` builds it, with word counts: the shapes
  // whose order a learner notices. Each row with its count (0: none).
  void WriteRankedDictionary() {
    const struct {
      const char16_t* traditional;
      const char16_t* simplified;
      const char* pinyin;
      std::vector<std::u16string> definitions;
      std::uint64_t count;
    } rows[] = {
        // "study": a rare word whose first sense it is, a common one whose
        // second sense it is.
        {u"書齋", u"书斋", "shu1 zhai1", {u"study (room)"}, 40},
        {u"學習", u"学习", "xue2 xi2", {u"to learn", u"to study"}, 13482},
        // "money": the first sense of rarer words, the second of 钱.
        {u"幣", u"币", "bi4", {u"money; coins"}, 590},
        {u"鈔", u"钞", "chao1", {u"money", u"paper money"}, 747},
        {u"錢", u"钱", "qian2", {u"coin; money"}, 17871},
        // Letter-words: after the words of their syllable, however common.
        {u"T恤", u"T恤", "T xu4", {u"T-shirt"}, 9000},
        {u"需", u"需", "xu1", {u"to require"}, 5000},
        {u"須", u"须", "xu1", {u"must"}, 4000},
        {u"Q彈", u"Q弹", "Q tan2", {u"springy"}, 9000},
        {u"他", u"他", "ta1", {u"he or him"}, 90000},
        {u"塔", u"塔", "ta3", {u"pagoda"}, 3000},
        {u"墖", u"塔", "ta3", {u"old variant of 塔[ta3]"}, 0},  // 塔's count is the main row's
        // "wo ai ni" is no word: the entries of "wo", commonest first.
        {u"窩", u"窝", "wo1", {u"nest"}, 800},
        {u"我", u"我", "wo3", {u"I; me"}, 90000},
        {u"我們", u"我们", "wo3 men5", {u"we; us"}, 60000},
    };
    std::vector<db::CedictRow> given;
    devicedata::WordCounts counts;
    for (const auto& r : rows) {
      given.push_back(db::CedictRow{r.traditional, r.simplified, r.pinyin, r.definitions, {}});
      if (r.count) counts.words[r.simplified] = r.count;
    }
    db::DataFileSpec file;
    std::string error;
    ASSERT_EQ(devicedata::BuildCedictData(given, u"", &file, nullptr, nullptr, &error, &counts), 0) << error;
    db::ByteVec bytes;
    ASSERT_EQ(db::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
    std::ofstream(root_ / "Program Files" / "Sorvi" / "cedict.pdb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The headwords of a lookup's rows, in order.
  std::vector<std::string> Heads(const std::string& query) {
    std::vector<std::string> args = {"--root", Root(), "--limit", "0"};
    std::istringstream words(query);
    for (std::string w; words >> w;) args.push_back(w);
    const ToolRun run = RunTool(args);
    std::vector<std::string> heads;
    for (const auto& r : run.rows) heads.push_back(r[2]);
    return heads;
  }

  std::string Root() const { return root_.string(); }

  std::unique_ptr<TempDeviceRoot> temp_;

  fs::path root_;
};

TEST_F(LookupTool, FindsTheWordByCharactersPinyinAndEnglish) {
  WriteDictionary();
  struct Case {
    std::vector<std::string> query;
  } cases[] = {{{"你好"}}, {{"nihao"}}, {{"ni3 hao3"}}, {{"ni3", "hao3"}}, {{"hello"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query[0]);
    std::vector<std::string> args = {"--root", Root()};
    args.insert(args.end(), c.query.begin(), c.query.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    ASSERT_FALSE(run.rows.empty()) << run.out;
    bool found = false;
    for (size_t i = 0; i < run.rows.size() && i < 3; ++i) {
      const auto& r = run.rows[i];
      EXPECT_EQ(r[0], std::to_string(i));
      EXPECT_EQ(r[1], "Test");
      if (r[2] == "你好") {
        found = true;
        EXPECT_EQ(r[3], "nǐhǎo");
        EXPECT_EQ(r[4], "hello; hi");
      }
    }
    EXPECT_TRUE(found) << run.out;
  }
}

TEST_F(LookupTool, EntryPrintsThePlainDefinition) {
  WriteDictionary();
  const ToolRun run = RunTool({"--root", Root(), "--entry", "0", "你好"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const size_t gap = run.out.find("\n\n");
  ASSERT_NE(gap, std::string::npos) << run.out;
  const std::string definition = run.out.substr(gap + 2);
  EXPECT_NE(definition.find("你好"), std::string::npos) << definition;
  EXPECT_NE(definition.find("nǐhǎo"), std::string::npos) << definition;
  EXPECT_NE(definition.find("hello; hi"), std::string::npos) << definition;
  // No private-use unit (U+E000-U+F8FF: UTF-8 EE 80 80 - EF A3 BF) is left.
  for (size_t i = 0; i < definition.size(); ++i) {
    const auto b = static_cast<unsigned char>(definition[i]);
    const bool privateUse =
        b == 0xEE || (b == 0xEF && i + 1 < definition.size() && static_cast<unsigned char>(definition[i + 1]) < 0xA4);
    EXPECT_FALSE(privateUse) << "private-use unit at byte " << i << ": " << definition;
  }
  // Tone numbers on request.
  const ToolRun numbers = RunTool({"--root", Root(), "--numbers", "--entry", "0", "你好"});
  ASSERT_FALSE(numbers.rows.empty()) << numbers.out;
  EXPECT_EQ(numbers.rows[0][3], "ni3hao3");
  // The environment names the root when no --root is given.
  const ToolRun byEnv = RunTool({"hao"}, "SORVI_ROOT=" + Quote(Root()));
  EXPECT_EQ(byEnv.exitCode, 0) << byEnv.out;
  EXPECT_GE(byEnv.rows.size(), 2u);
}

TEST_F(LookupTool, BadArgumentsAndMissingDataExitWith2) {
  WriteDictionary();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {"no query", {"--root", Root()}, 2},
      {"unknown option", {"--root", Root(), "--bogus", "hao"}, 2},
      {"root without value", {"--root"}, 2},
      {"entry not a number", {"--root", Root(), "--entry", "x", "hao"}, 2},
      {"entry past the rows", {"--root", Root(), "--entry", "40", "hao"}, 2},
      {"missing root", {"--root", Root() + "/nowhere", "hao"}, 2},
      {"no data folder", {"--root", (root_ / "Program Files").string(), "hao"}, 2},
      {"no matches", {"--root", Root(), "qqqxxx"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunTool(c.args).exitCode, c.exitCode);
  }
}

// Whether any of the first rows is the headword.
bool HasHeadword(const ToolRun& run, const std::string& headword) {
  for (size_t i = 0; i < run.rows.size() && i < 3; ++i)
    if (run.rows[i][2] == headword) return true;
  return false;
}

TEST_F(LookupTool, QueriesAreTakenAsTheMainWindowsFieldTakesThem) {
  WriteDictionary();
  struct Case {
    const char* query;
    const char* headword;  // null: nothing matches
    const char* why;
  } cases[] = {
      {"nǐhǎo", "你好", "tone marks become tone digits"},
      {"zhōngguó", "中国", "also on a word with a capital in the data"},
      {"Nǐ", "你", "a capital tone-marked letter"},
      {"lǜ", "绿", "ü with a tone mark"},
      {"lü", "绿", "ü without one"},
      {"LÜ", "绿", "a capital Ü is the same letter"},
      {"#", nullptr, "the full-text prefix alone searches nothing"},
      {"\xEE\x80\x80", nullptr, "a lone private-use unit is no text"},
      {"\xEF\xA3\xBF", nullptr, "nor the last one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.query);
    const ToolRun run = RunTool({"--root", Root(), c.query});
    if (!c.headword) {
      EXPECT_EQ(run.exitCode, 1) << run.out;
      EXPECT_TRUE(run.rows.empty()) << run.out;
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(HasHeadword(run, c.headword)) << run.out;
  }
}

// The session selects a row of its own for a query with a leading capital
// (a capitalised reading) and the window shows the list from there; the
// tool lists from row 0 and names that row, so that both agree.
TEST_F(LookupTool, NamesTheRowTheWindowSelects) {
  using searchfix::Row;
  WriteDictionary({
      Row(u"里", u"裡", "li3", {u"inside"}),
      Row(u"理", u"理", "li3", {u"reason"}),
      Row(u"李", u"李", "Li3", {u"surname Li"}),
      Row(u"礼", u"禮", "li3", {u"gift"}),
  });
  struct Case {
    const char* query;
    const char* selected;  // the headword of the row named; null: none named
  } cases[] = {
      {"Li", "李"},
      {"li", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const ToolRun run = RunTool({"--root", Root(), c.query});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ASSERT_GE(run.rows.size(), 2u) << run.out;
    const std::string marker = "(the window selects row ";
    const size_t at = run.out.find(marker);
    if (!c.selected) {
      EXPECT_EQ(at, std::string::npos) << run.out;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << run.out;
    const size_t row = std::stoul(run.out.substr(at + marker.size()));
    ASSERT_LT(row, run.rows.size());
    EXPECT_NE(row, 0u);
    EXPECT_EQ(run.rows[row][2], c.selected) << run.out;
  }
}

TEST_F(LookupTool, DataFilesThatAreLinksAreFound) {
  WriteDictionary();
  // The real files live elsewhere; the device root holds only links to them,
  // one of them in a sub-folder.
  const fs::path store = root_ / "elsewhere";
  fs::create_directories(store);
  const fs::path data = root_ / "Program Files" / "Sorvi";
  fs::rename(data / "test.pdb", store / "test.pdb");
  fs::copy_file(store / "test.pdb", store / "copy.pdb");
  fs::create_symlink(store / "test.pdb", data / "test.pdb");
  fs::create_directories(data / "more");
  fs::create_symlink(fs::relative(store / "copy.pdb", data / "more"), data / "more" / "copy.pdb");
  const ToolRun run = RunTool({"--root", Root(), "你好"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(HasHeadword(run, "你好")) << run.out;
}

TEST_F(LookupTool, ARootWithoutDataIsLeftAsItWas) {
  struct Case {
    const char* why;
    std::function<void(const fs::path& folder)> make;
  } cases[] = {
      {"an empty folder", [](const fs::path&) {}},
      {"a folder of other things", [](const fs::path& f) { std::ofstream(f / "notes.txt") << "x"; }},
      {"Program Files without Sorvi", [](const fs::path& f) { fs::create_directories(f / "Program Files"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path folder = root_ / "other";
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.make(folder);
    std::vector<fs::path> before;
    for (const auto& e : fs::recursive_directory_iterator(folder)) before.push_back(e.path());
    EXPECT_EQ(RunTool({"--root", folder.string(), "hao"}).exitCode, 2);
    std::vector<fs::path> after;
    for (const auto& e : fs::recursive_directory_iterator(folder)) after.push_back(e.path());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
  // An empty root is an error, not the default root.
  WriteDictionary();
  EXPECT_EQ(RunTool({"--root", "", "hao"}, "SORVI_ROOT=" + Quote(Root())).exitCode, 2);
}

TEST_F(LookupTool, EmptyDataFolderExitsWith2) {
  const ToolRun run = RunTool({"--root", Root(), "hao"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.rows.empty());
}

TEST_F(LookupTool, ResultsComeInTheOrderALearnerExpects) {
  WriteRankedDictionary();
  const struct {
    const char* query;
    std::vector<std::string> first;  // the first rows, in order
  } cases[] = {
      {"study", {"学习", "书斋"}},        // the common word leads, whichever sense is the word
      {"to study", {"学习"}},
      {"money", {"钱", "钞", "币"}},
      {"xu", {"需", "须", "T恤"}},         // the letter-word after the words of its syllable
      {"ta", {"他", "塔", "Q弹", "塔"}},   // the main 塔 before its old variant, which counts 0 and
                                          // so follows a far commoner word of tan
      {"wo ai ni", {"我", "窝"}},          // as "wo" gives them, not tone by tone
      {"wo", {"我", "窝"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> heads = Heads(c.query);
    ASSERT_GE(heads.size(), c.first.size()) << c.query;
    EXPECT_EQ(std::vector<std::string>(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
              c.first)
        << c.query;
  }
  // The variant row is the second 塔.
  const ToolRun ta = RunTool({"--root", Root(), "ta3"});
  ASSERT_GE(ta.rows.size(), 2u) << ta.out;
  EXPECT_EQ(ta.rows[0][4], "pagoda");
  EXPECT_NE(ta.rows[1][4].find("old variant of"), std::string::npos) << ta.out;
}

}  // namespace
