// The posting indexes: 0x1120 character pairs, 0x1130/0x1131 English words,
// 0x1140 letter triples (formats in index_tables.h).
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

#include "engine/chinese_units.h"
#include "engine/latin_fold.h"
#include "tools/databuild/bit_writer.h"
#include "tools/databuild/dict_tables.h"
#include "tools/databuild/index_internal.h"
#include "tools/databuild/index_tables.h"
#include "tools/databuild/row_sort.h"

namespace databuild {

namespace {

// Hidden-span marks, which the text search steps over.
bool IsTransparentMark(char16_t u) { return u >= 0xEA90 && u <= 0xEA9F; }

bool BreaksPair(char16_t u) { return u < 0x20 || IsIndexBlank(u) || (u >= 0xE000 && u <= 0xF8FF); }

// The letter key of a text (FoldToKey): lower-case letters, accents folded,
// with or without its blanks.
std::u16string LetterKey(std::u16string_view text, bool keepSpaces) {
  std::u16string src(text);
  std::u16string dst(kFoldKeyMaxUnits + 1, u'\0');
  const std::uint32_t n = FoldToKeyCopy(dst.data(), kFoldKeyMaxUnits + 1, src.c_str(), keepSpaces);
  dst.resize(n);
  return dst;
}

bool IsWordUnit(char16_t u) {
  if (u >= u'0' && u <= u'9') return true;
  if (u == u'\'' || u == 0x2019 || u == u'-') return true;
  WCHAR second = 0;
  WCHAR base = FoldLatinLetter(u, &second);
  if (base >= u'A' && base <= u'Z') base = static_cast<WCHAR>(base + 32);
  return base >= u'a' && base <= u'z';
}

bool IsWordJoiner(char16_t u) { return u == u'\'' || u == 0x2019 || u == u'-'; }

char16_t LowerForTriples(char16_t u) {
  if (u >= u'A' && u <= u'Z') return static_cast<char16_t>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char16_t>(u + 32);
  return u;
}

bool IsTripleLetter(char16_t u) {
  if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
  return u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7;
}

bool HoldsChinese(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t u) { return IsChineseTextUnit(u); });
}

// The letter key with single blanks and none at either end.
std::u16string SpacedKey(std::u16string_view text) {
  const std::u16string spaced = LetterKey(text, true);
  std::u16string key;
  for (char16_t u : spaced) {
    if (u == u' ' && (key.empty() || key.back() == u' ')) continue;
    key.push_back(u);
  }
  while (!key.empty() && key.back() == u' ') key.pop_back();
  return key;
}

bool StartsWith(std::u16string_view text, std::u16string_view lead) {
  return text.size() >= lead.size() && text.substr(0, lead.size()) == lead;
}

// The word a text "is": its spaced letter key less a leading "to ", "a ",
// "an " or "the "; empty for a text that refers to Chinese words.
std::u16string SenseKey(std::u16string_view text) {
  if (HoldsChinese(text)) return {};
  std::u16string key = SpacedKey(text);
  for (std::u16string_view lead : {u"to ", u"a ", u"an ", u"the "}) {
    if (key.size() > lead.size() && StartsWith(key, lead)) {
      key.erase(0, lead.size());
      break;
    }
  }
  return key;
}

// The word a text is but for words that only fill it out: a linking verb
// before it ("to be afraid", "to fall ill") and an object's marker or
// stand-in after it ("to listen to", "to look at", "to kill sb"). Empty
// when no single word is left.
std::u16string PaddedSenseKey(std::u16string_view text) {
  static const std::u16string_view kLinks[] = {u"be", u"become", u"get", u"fall", u"feel"};
  static const std::u16string_view kObjects[] = {u"at",  u"to",   u"of",      u"sth",       u"sb",
                                                 u"sbs", u"ones", u"oneself", u"something", u"someone"};
  auto in = [](const auto& list, std::u16string_view w) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
  };
  const std::u16string key = SenseKey(text);
  std::vector<std::u16string_view> words;
  for (std::size_t at = 0; at < key.size();) {
    std::size_t end = key.find(u' ', at);
    if (end == std::u16string::npos) end = key.size();
    words.emplace_back(std::u16string_view(key).substr(at, end - at));
    at = end + 1;
  }
  std::size_t first = 0, last = words.size();
  if (last - first > 1 && in(kLinks, words[first])) ++first;
  while (last - first > 1 && in(kObjects, words[last - 1])) --last;
  return last - first == 1 && words.size() > 1 ? std::u16string(words[first]) : std::u16string();
}

// The unified ideographs every Chinese font and input method has; CJK
// Extension A, the compatibility ideographs and the characters beyond the
// BMP are outside.
bool IsCommonHan(char16_t u) { return u >= 0x4E00 && u <= 0x9FFF; }

bool HasRareForm(const SearchIndexEntry& entry) {
  for (const std::u16string& h : entry.headwords)
    for (char16_t u : h)
      if (IsChineseUnit(u) && !IsCommonHan(u)) return true;
  return false;
}

bool IsOneCharacter(const SearchIndexEntry& entry) {
  return !entry.headwords.empty() && entry.headwords[0].size() == 1 && IsChineseUnit(entry.headwords[0][0]);
}

// Each one-character headword with how common it is: its own frequency or
// its commonest entry's, the larger (0: counted by neither).
std::map<char16_t, std::uint64_t> CharacterCounts(const DictionaryEntries& entries) {
  std::map<char16_t, std::uint64_t> characters;
  for (const SearchIndexEntry& e : entries) {
    if (!IsOneCharacter(e)) continue;
    std::uint64_t& count = characters[e.headwords[0][0]];
    count = std::max({count, e.frequency, e.characterFrequency});
  }
  return characters;
}

// Every word of the entry with its best text.
std::map<std::u16string, WordMatch> EntryWords(const SearchIndexEntry& entry, bool englishHeadwords) {
  std::map<std::u16string, WordMatch> words;
  const bool rareForm = HasRareForm(entry);
  const bool oneCharacter = IsOneCharacter(entry);
  const std::uint64_t characterCount = oneCharacter ? std::max(entry.frequency, entry.characterFrequency) : 0;
  const CommonCharacter listed = oneCharacter ? entry.commonCharacter : CommonCharacter::Unknown;
  const std::vector<std::u16string> texts = WordIndexTexts(entry, englishHeadwords);
  const auto senses = static_cast<std::uint32_t>(texts.size() - entry.notes.size());
  const std::size_t lead = senses - entry.senses.size();  // English headwords before the senses
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto place = static_cast<std::uint32_t>(i);
    bool minorKnown = false, minor = false;
    auto isMinor = [&]() {
      if (!minorKnown) minor = IsMinorSense(texts[i]);
      minorKnown = true;
      return minor;
    };
    for (std::u16string& w : IndexWords(texts[i])) {
      // The first text that holds the word, until one is the word.
      if (words.count(w) == 0)
        words.emplace(std::move(w), WordMatch{false, place, isMinor(), senses, false, false, rareForm, oneCharacter,
                                              characterCount, listed});
    }
    if (place >= senses) continue;  // a note is no sense
    // A sense narrowed by its note, or padded with words that fill it out,
    // is the word in part: the first text that is the word wholly wins,
    // else the first that is it in part. A field's note on the first sense
    // says what the entry is; on a later one it marks a narrower use, a
    // lesser part of the entry's count. A register's note narrows any
    // sense: "(literary) dog" is not the word a learner says.
    const SenseNarrowing note =
        i >= lead && i - lead < entry.narrowed.size() ? entry.narrowed[i - lead] : SenseNarrowing::None;
    const bool narrowed = note == SenseNarrowing::Register || (note == SenseNarrowing::Field && i > lead);
    auto take = [&](const std::u16string& is, bool padded) {
      auto it = words.find(is);
      if (it == words.end()) return;
      const WordMatch m{true,         place,        isMinor(),      senses, narrowed, padded, rareForm,
                        oneCharacter, characterCount, listed, note == SenseNarrowing::Register};
      const WordMatch& had = it->second;
      if (!had.whole || (had.narrowed || had.padded) > (m.narrowed || m.padded)) it->second = m;
    };
    take(SenseKey(texts[i]), false);
    const std::u16string padded = PaddedSenseKey(texts[i]);
    if (!padded.empty()) take(padded, true);
  }
  return words;
}

std::uint32_t AllOnes(std::uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// A numeric posting table from key -> entries.
int MakeNumericPostingTable(std::uint32_t type, const std::map<std::uint32_t, std::set<std::uint32_t>>& postings,
                            std::size_t entryCount, const SearchIndexOptions& options, TableSpec* out) {
  // The width leaves the all-ones value free for the too-common mark.
  const std::uint32_t bits = BitsFor(entryCount);
  const std::uint32_t limit = MaxValuesPerRecord(bits);
  ColumnSpec col;
  col.unitSize = bits;
  for (const auto& [key, ids] : postings) {
    const bool tooCommon =
        ids.size() > limit || (options.tooCommonEntries != 0 && ids.size() > options.tooCommonEntries);
    col.rows.push_back(MakeValuesRow(key, tooCommon ? std::vector<std::uint32_t>{AllOnes(bits)}
                                                    : std::vector<std::uint32_t>(ids.begin(), ids.end())));
  }
  TableSpec t;
  t.type = type;
  t.flags = kTableBitPacked | kTableKeyed | kTableKey32 | kTableSorted;
  t.maxBlockBytes = BitPackedBlockBytes(col);
  t.maxBlockRows = options.maxBlockRows;
  t.hasEntryCount = true;
  t.entryCount = static_cast<std::uint32_t>(entryCount);
  t.columns.push_back(std::move(col));
  *out = std::move(t);
  return 0;
}

}  // namespace

RankScale MakeRankScale(std::uint64_t top, std::uint32_t bits) {
  RankScale s;
  s.bits = std::max<std::uint32_t>(bits, 1);
  if (s.bits < 3 || top == 0) return s;  // the place alone
  s.top = top;
  const std::uint32_t last = AllOnes(s.bits);
  if (top == 1) {
    s.bands = 1;
    s.step = 1;
    return s;
  }
  // The step from the scale that would use every score, then the bands
  // that leave the step's room for the unknown frequency below them.
  const double logTop = std::log(static_cast<double>(top));
  const double nominal = (last - 1) / logTop;
  s.step = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(std::log(2.0) * nominal)), 1, last / 4);
  s.bands = last - s.step;
  s.bandsPerLog = (s.bands - 1) / logTop;
  return s;
}

std::uint32_t FrequencyBand(const RankScale& scale, std::uint64_t frequency) {
  if (scale.top == 0) return 0;
  if (frequency == 0) return scale.bands;
  if (frequency >= scale.top) return 0;
  // A hair over, so that a count of 1 is the last band, not one before it.
  const double below = std::log(static_cast<double>(scale.top) / static_cast<double>(frequency)) * scale.bandsPerLog;
  return std::min<std::uint32_t>(static_cast<std::uint32_t>(below + 1e-9), scale.bands - 1);
}

std::uint64_t CommonCharacterFloor(std::vector<std::uint64_t> characterCounts, std::uint32_t commonCharacters) {
  if (commonCharacters == 0) return 0;
  std::erase(characterCounts, std::uint64_t{0});
  if (characterCounts.size() < commonCharacters) return 0;  // too few to tell a rare one
  const auto last = characterCounts.begin() + (commonCharacters - 1);
  std::nth_element(characterCounts.begin(), last, characterCounts.end(), std::greater<>());
  return *last;
}

RankScale MakeWordRankScale(const DictionaryEntries& entries, const SearchIndexOptions& options) {
  std::uint64_t top = 0;
  for (const SearchIndexEntry& e : entries) top = std::max(top, e.frequency);
  RankScale scale = MakeRankScale(top, options.rankScoreBits);
  if (scale.top != 0) scale.commonCharacterFloor = options.commonCharacterFloor;
  return scale;
}

std::vector<std::uint64_t> EntryFrequencies(const DictionaryEntries& entries, const SearchIndexOptions& options) {
  const std::uint64_t floor = options.commonCharacterFloor;
  std::vector<std::uint64_t> out;
  out.reserve(entries.size());
  for (const SearchIndexEntry& e : entries) {
    const std::uint64_t count = e.orderFrequency != 0 ? e.orderFrequency : e.frequency;
    const bool rare = floor != 0 && IsOneCharacter(e) && e.commonCharacter == CommonCharacter::Unlisted;
    out.push_back(rare ? std::min(count, floor) : count);
  }
  return out;
}

std::uint32_t WordPostingRank(const WordMatch& match, std::uint64_t frequency, const RankScale& scale) {
  const std::uint32_t last = AllOnes(scale.bits);
  // A text that is the word only in part (narrowed by a note or padded)
  // weighs as one place more.
  std::uint64_t handicap = std::uint64_t{scale.step} * (match.place + (match.narrowed || match.padded ? 1 : 0));
  // A word's count is shared among its senses, the common sense taking
  // more: a sense of n counts as frequency / sqrt(n). Else "teacher" would
  // give 先生 (gentleman, sir, husband, doctor) before 老师 and 教师.
  if (scale.bandsPerLog > 0 && match.senses > 1)
    handicap += static_cast<std::uint64_t>(std::lround(scale.bandsPerLog * 0.5 * std::log(static_cast<double>(match.senses))));
  std::uint64_t band = FrequencyBand(scale, frequency);
  // A character rarer than the common ones is met alone mostly in names,
  // quotations and its other readings, so its count overstates the sense:
  // it ranks no higher than the last common character, and below that
  // each halving weighs twice (虺 "sick", counted 38, after 害病 "to fall
  // sick", 60, which is the word in part). Rare is what the standard list
  // leaves out, however often names use it (杩, 3,505), or without a list
  // a character counted below the last common one.
  const bool rare = match.commonCharacter == CommonCharacter::Unlisted ||
                    (match.commonCharacter == CommonCharacter::Unknown &&
                     match.characterCount < scale.commonCharacterFloor);
  if (match.oneCharacter && frequency != 0 && scale.commonCharacterFloor != 0 && rare) {
    const std::uint64_t floor = FrequencyBand(scale, scale.commonCharacterFloor);
    band = std::max(band, floor);
    band += band - floor;
  }
  std::uint64_t score = std::min<std::uint64_t>(band + handicap, last);
  // An uncounted entry written with a character outside the common set,
  // or with one character that no corpus counts, is one a learner hardly
  // meets (every character of everyday text has a count of its own): even
  // where it is the word, it follows the counted entries that hold it (䠀
  // "to squat; to sit" after 坐下 "to sit down", 痻 "to be ill" after 抱病),
  // though before the uncounted ones that only hold it.
  const bool unmet =
      scale.top != 0 && frequency == 0 && (match.rareForm || (match.oneCharacter && match.characterCount == 0));
  if (unmet) score = match.whole ? last - 1 : last;
  // A register's sense ("(literary) king") is not the word a learner says:
  // it ranks among the entries that hold the word, by its count, after
  // every entry that is the word (辟 "(literary) king" after 王 "king or
  // monarch").
  const bool first = match.whole && !unmet && !match.registerNote;
  return (first ? 0u : 1u) << (scale.bits + 1) | static_cast<std::uint32_t>(score) << 1 | (match.minor ? 1u : 0u);
}

bool IsMinorSense(std::u16string_view text) {
  const std::u16string key = SpacedKey(WithoutParentheses(text));
  if (StartsWith(key, u"surname ") || StartsWith(key, u"classifier for ") || key == u"classifier") return true;
  // "variant of", "old variant of", "archaic variant of" ...
  std::u16string_view rest(key);
  if (!StartsWith(rest, u"variant of")) {
    const std::size_t blank = rest.find(u' ');
    if (blank == std::u16string_view::npos) return false;
    const std::u16string_view first = rest.substr(0, blank);
    if (first == u"a" || first == u"an" || first == u"the") return false;
    rest.remove_prefix(blank + 1);
  }
  return StartsWith(rest, u"variant of") && (rest.size() == 10 || rest[10] == u' ');
}

std::vector<std::uint32_t> CharPairKeys(const SearchIndexEntry& entry, bool cjkPairsOnly) {
  std::set<std::uint32_t> keys;
  std::set<char16_t> chinese;  // every Chinese character of the entry's texts
  auto scan = [&](const std::u16string& text) {
    char16_t prev = 0;
    bool havePrev = false;
    for (char16_t u : text) {
      if (IsTransparentMark(u)) continue;
      if (BreaksPair(u)) {
        havePrev = false;
        continue;
      }
      if (IsChineseUnit(u)) chinese.insert(u);
      if (havePrev && (!cjkPairsOnly || IsChineseUnit(prev) || IsChineseUnit(u))) {
        keys.insert(static_cast<std::uint32_t>(prev) << 16 | u);
      }
      prev = u;
      havePrev = true;
    }
  };
  for (const std::u16string& t : entry.headwords) scan(t);
  for (const std::u16string& t : entry.senses) scan(t);
  for (const std::u16string& t : entry.notes) scan(t);
  for (const std::u16string& t : entry.moreTexts) scan(t);
  // A one-character text search reads every key from c << 16 to
  // (c << 16) | 0xFFFF: the pairs that begin with c, and c << 16 itself,
  // which is kept for the entries where c begins no pair (it ends a run of
  // text or stands alone), so that between them they list every entry
  // holding c at the cost of one posting where no pair would do.
  for (char16_t c : chinese) {
    const std::uint32_t first = static_cast<std::uint32_t>(c) << 16;
    auto next = keys.lower_bound(first);
    if (next == keys.end() || *next > (first | 0xFFFF)) keys.insert(first);
  }
  return {keys.begin(), keys.end()};
}

std::vector<std::uint32_t> TripleKeys(std::u16string_view headword) {
  std::u16string text = WithoutParentheses(headword);
  while (!text.empty() && IsIndexBlank(text.back())) text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && IsIndexBlank(text[lead])) ++lead;
  text.erase(0, lead);

  std::u16string written, letters;
  for (char16_t u : text) {
    const char16_t low = LowerForTriples(u);
    if (u < 0x3000) written.push_back(low);
    if (IsTripleLetter(u)) letters.push_back(low);
  }
  const std::u16string folded = LetterKey(text, false);

  std::set<std::uint32_t> keys;
  for (const std::u16string* s : std::initializer_list<const std::u16string*>{&written, &letters, &folded}) {
    const std::size_t n = s->size();
    if (n < 2) continue;
    auto b = [s](std::size_t i) { return static_cast<std::uint32_t>((*s)[i] & 0xFF); };
    keys.insert(1u << 16 | b(0) << 8 | b(1));
    for (std::size_t i = 0; i + 2 < n; ++i) keys.insert(b(i) << 16 | b(i + 1) << 8 | b(i + 2));
    keys.insert(b(n - 2) << 16 | b(n - 1) << 8 | 1u);
  }
  return {keys.begin(), keys.end()};
}

std::vector<std::u16string> IndexWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::u16string piece;
  auto flush = [&]() {
    if (piece.empty()) return;
    const std::u16string whole = LetterKey(piece, false);
    if (!whole.empty()) words.push_back(whole);
    // "well-known" is also "well" and "known": a query typed with a blank
    // finds it too.
    if (std::any_of(piece.begin(), piece.end(), IsWordJoiner)) {
      std::u16string part;
      for (std::size_t i = 0; i <= piece.size(); ++i) {
        if (i == piece.size() || IsWordJoiner(piece[i])) {
          const std::u16string key = LetterKey(part, false);
          if (!key.empty() && key != whole) words.push_back(key);
          part.clear();
        } else {
          part.push_back(piece[i]);
        }
      }
    }
    piece.clear();
  };
  for (char16_t u : text) {
    if (IsWordUnit(u)) {
      piece.push_back(u);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

std::vector<std::u16string> WordIndexTexts(const SearchIndexEntry& entry, bool englishHeadwords) {
  std::vector<std::u16string> texts;
  if (englishHeadwords) texts = entry.headwords;
  texts.insert(texts.end(), entry.senses.begin(), entry.senses.end());
  texts.insert(texts.end(), entry.notes.begin(), entry.notes.end());
  return texts;
}

bool EntryWordMatch(const SearchIndexEntry& entry, std::u16string_view word, bool englishHeadwords, WordMatch* out) {
  const std::map<std::u16string, WordMatch> words = EntryWords(entry, englishHeadwords);
  auto it = words.find(std::u16string(word));
  if (it == words.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool DictionaryWordMatch(const DictionaryEntries& entries, std::size_t e, std::u16string_view word,
                         bool englishHeadwords, WordMatch* out) {
  WordMatch m;
  if (!EntryWordMatch(entries[e], word, englishHeadwords, &m)) return false;
  if (m.oneCharacter) m.characterCount = CharacterCounts(entries).at(entries[e].headwords[0][0]);
  if (out) *out = m;
  return true;
}

int MakeCharPairIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, TableSpec* out,
                           std::string* error) {
  (void)error;
  std::map<std::uint32_t, std::set<std::uint32_t>> postings;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    for (std::uint32_t k : CharPairKeys(entries[e], options.cjkPairsOnly)) {
      postings[k].insert(static_cast<std::uint32_t>(e));
    }
  }
  return MakeNumericPostingTable(kTypeCharPairIndex, postings, entries.size(), options, out);
}

int MakeTripleIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, TableSpec* out,
                         std::string* error) {
  (void)error;
  std::map<std::uint32_t, std::set<std::uint32_t>> postings;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    for (const std::u16string& h : entries[e].headwords) {
      for (std::uint32_t k : TripleKeys(h)) postings[k].insert(static_cast<std::uint32_t>(e));
    }
  }
  return MakeNumericPostingTable(kTypeTripleIndex, postings, entries.size(), options, out);
}

int MakeWordIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, bool ranked,
                       TableSpec* out, std::string* error) {
  // word -> entry -> rank; entries ascend.
  const std::map<char16_t, std::uint64_t> characters = CharacterCounts(entries);
  const RankScale scale = MakeWordRankScale(entries, options);
  std::map<std::u16string, std::map<std::uint32_t, std::uint32_t>> postings;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    for (auto& [word, match] : EntryWords(entries[e], options.englishHeadwords)) {
      if (match.oneCharacter) match.characterCount = characters.at(entries[e].headwords[0][0]);
      postings[word][static_cast<std::uint32_t>(e)] = ranked ? WordPostingRank(match, entries[e].frequency, scale) : 0;
    }
  }
  std::set<std::u16string> common;
  for (const std::u16string& w : options.tooCommonWords) common.insert(LetterKey(w, false));

  // Entry numbers leave their all-ones value free, so no posting is ever
  // the too-common mark; at least 8 bits, so a record's padding (less than
  // a byte) never reads as a value.
  const std::uint32_t entryBits = BitsFor(entries.size());
  const std::uint32_t extra = ranked ? scale.bits + 2 : 0;
  const std::uint32_t bits = std::max<std::uint32_t>(8, entryBits + extra);
  if (entryBits + extra > 32) {
    if (error) *error = "word index: " + std::to_string(entryBits + extra) + " bits a posting (more than 32)";
    return 1;
  }

  ColumnSpec col;
  col.unitSize = 1;
  std::size_t largest = 0;
  for (const auto& [word, ids] : postings) {
    RowSpec row;
    AppendUtf16LE(row.bytes, word);
    AppendU16LE(row.bytes, 0);
    PadTo(row.bytes, 4);
    const std::size_t textBytes = row.bytes.size();
    const std::size_t valueBytes = (ids.size() * bits + 7) / 8;
    const bool tooCommon = common.count(word) != 0 || textBytes + valueBytes > kMaxBlockBytes ||
                           (options.tooCommonEntries != 0 && ids.size() > options.tooCommonEntries);
    BitWriter w;
    if (tooCommon) {
      WriteBits(w, AllOnes(bits), bits);
    } else {
      for (const auto& [id, rank] : ids) WriteBits(w, ranked ? rank << (bits - extra) | id : id, bits);
    }
    AlignBits(w, 8);
    AppendBytes(row.bytes, w.bytes);
    largest = std::max(largest, row.bytes.size());
    col.rows.push_back(std::move(row));
  }
  SortRowsByText(col, 5, false, 0);

  TableSpec t;
  t.type = ranked ? kTypeRankedWordIndex : kTypeWordIndex;
  t.flags = kTableTextIndex;
  t.info.assign(4 * kWordIndexInfoWords, 0);
  PutU32LE(t.info, 4 * 7, bits);
  PutU32LE(t.info, 4 * 8, extra);
  t.maxBlockBytes = static_cast<std::uint32_t>(std::clamp<std::size_t>(largest, 8192, kMaxBlockBytes));
  t.maxBlockRows = options.maxBlockRows;
  t.hasEntryCount = true;
  t.entryCount = static_cast<std::uint32_t>(entries.size());
  t.columns.push_back(std::move(col));
  *out = std::move(t);
  return 0;
}

}  // namespace databuild
