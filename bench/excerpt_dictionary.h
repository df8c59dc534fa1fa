// A small dictionary data file for the benchmarks that need words but not
// the device data: the rows of a CC-CEDICT excerpt (a tab-separated file of
// the tests' fixtures), written through tools/databuild as dictionary 1,
// "Excerpt".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/databuild/cedict_entry.h"
#include "tools/databuild/data_file_builder.h"
#include "tools/databuild/dict_tables.h"

namespace bench {

// False when the excerpt cannot be read into a data file at `path`.
inline bool WriteExcerptDictionary(const std::filesystem::path& path, const char* excerptTsv) {
  namespace db = databuild;
  db::DictionarySpec dict = db::CedictDictionary();
  dict.info.dictId = 1;
  dict.info.shortName = u"Excerpt";
  dict.info.menuName = u"Excerpt";
  std::ifstream in(excerptTsv);
  for (db::CedictRow& r : db::ReadCedictTsv(in)) {
    db::DictEntrySpec entry;
    std::string error;
    if (db::MakeCedictEntry(r, &entry, &error) == 0) dict.entries.push_back(entry);
  }
  db::DataFileSpec file;
  file.shortName = dict.info.shortName;
  std::string error;
  if (db::AddDictionaryTables(dict, &file, &error) != 0) return false;
  return db::WriteDataFile(file, path.string(), &error) == 0;
}

}  // namespace bench
