// The fixture's data files (tests/flashui/flash_window_fixture.h); apart
// from the header because the data-file writer's markup names clash with
// the toolkit's style codes, which the tests include.
#include "tests/flashui/flash_window_fixture.h"

#include "tests/app/audio_clips.h"
#include "tools/devicedata/device_files.h"

namespace flashfix {

std::vector<searchfix::CedictRow> FlashRows() {
  std::vector<searchfix::CedictRow> rows = mainfix::FixtureRows();
  rows.push_back(Row(u"中国人", u"中國人", "Zhong1 guo2 ren2", {u"Chinese person"}));
  rows.push_back(Row(u"永", u"永", "yong3", {u"forever", u"always"}));
  return rows;
}

databuild::ByteVec FlashDictionary() {
  databuild::DataFileSpec file;
  file.shortName = u"Words";
  databuild::DictionarySpec dict = searchfix::ChineseDict(FlashRows(), 1, u"Words");
  dict.info.iconText = u"WD";
  std::string error;
  EXPECT_EQ(databuild::AddDictionaryTables(dict, &file, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

databuild::ByteVec StrokeFile() {
  databuild::DataFileSpec file;
  databuild::StrokeIndexSpec index;
  std::string error;
  EXPECT_EQ(devicedata::BuildStrokeFile(SORVI_STROKE_EXCERPTS, u"", &file, &index, nullptr, &error), 0) << error;
  databuild::ByteVec bytes;
  EXPECT_EQ(databuild::BuildDataFile(file, &bytes, nullptr, &error), 0) << error;
  return bytes;
}

const databuild::ByteVec& ClipFile() {
  static const databuild::ByteVec bytes = [] {
    TempDeviceRoot scratch;
    std::vector<std::pair<std::string, audiofix::Bytes>> clips;
    const struct {
      const char* syllable;
      double hertz;
    } tones[] = {{"ni2", 330}, {"ni3", 350}, {"hao3", 520}, {"zhong1", 440}, {"yong3", 600}};
    for (const auto& t : tones)
      clips.emplace_back(t.syllable, audiofix::MakeClip(scratch.path(), t.syllable, 3000, t.hertz));
    return audiofix::AudioFileOf(clips);
  }();
  return bytes;
}

}  // namespace flashfix
