// The search indexes of a dictionary, derived from its entries, so that any
// word list becomes a searchable dictionary:
//   0x1100 prefix index of the headwords and pronunciations (completing the
//          entry bitmap of dict_tables.h, which stays its subtable record 0),
//   0x1120 character pairs of the entry texts,
//   0x1130 / 0x1131 English words of the definitions (0x1131 with relevance
//          bits above the entry id),
//   0x1140 letter triples of English headwords.
// Every value that names an entry is its entry number: its row in table
// 0x1000, i.e. its position in the entries given here.
//
// Prefix index 0x1100 (bit-packed, 16-bit keys, sorted):
//   The keys of an entry: each headword form (simplified, traditional) less
//   its parenthesised parts, blanks (U+0020, U+3000), U+00B7 and units of
//   U+E000-U+F8FF; and its pronunciation as the run of its syllable codes
//   (U+E000 + 5s + t, t 0-4; word breaks and any other unit dropped).
//   Equal keys of one entry count once.
//   Column c >= 1 holds one node per key of at least c characters, its rows
//   keyed by the key's c-th character; a row's record is the run of its
//   nodes ordered by value. A node's value in column 1 is the entry number;
//   in column c >= 2 it is the position (value index) of the same key's node
//   in column c - 1. Columns go as deep as the longest key, at most
//   SearchIndexOptions::maxKeyDepth.
//   Column 0 (the one-character reading): row c lists, ascending and once
//   each, the entries that have a key that is exactly the one character c —
//   a one-character headword or a one-syllable pronunciation. So a
//   one-character query answered from column 0 finds the entries whose whole
//   key is that character, the same entries a whole-key prefix search finds,
//   which is what the single-character result flag promises.
//   Value widths: columns 0 and 1 the bits of the largest entry number;
//   column c >= 2 the bits of the largest position of column c - 1.
//
// Numeric posting indexes 0x1120 and 0x1140 (bit-packed, 32-bit keys, sorted,
// one column): row k's record lists, ascending and once each, the entries
// that contain key k. The value width w leaves 2^w - 1 free: a record of
// that single value marks a key too common to be listed.
//   0x1120 keys are c1 * 65536 + c2 for two neighbouring units of one text of
//   the entry (a headword form, a sense, another text): neither a blank
//   (U+0020, U+3000), a control unit (below U+0020) nor a unit of
//   U+E000-U+F8FF (syllable codes and markup); with cjkPairsOnly at least
//   one of them from U+3400 to U+D7FF.
//   0x1140 keys are letter triples b0 * 65536 + b1 * 256 + b2 of the English
//   headwords, each byte the low 8 bits of a unit, taken LOWER-CASED (A-Z and
//   U+00C0-U+00DE but U+00D7 lowered); the index and the query are both
//   lower-cased. Which units enter: the headword less its parenthesised
//   parts, trimmed of blanks, in three spellings whose triples are all
//   listed (a query typed in any of them finds the entry; the search checks
//   every candidate against the headword anyway):
//     1. as written: every unit below U+3000 (blanks, hyphens, apostrophes,
//        digits and accented letters included);
//     2. letters only (A-Z, a-z and U+00C0-U+024F), blanks and punctuation
//        dropped;
//     3. letters only with accents folded to their base letters (FoldToKey).
//   A spelling t of n >= 2 units gives (1, t0, t1) (the byte 1 marks the
//   start), every (ti, ti+1, ti+2), and (tn-2, tn-1, 1) (the end).
//
// Word posting indexes 0x1130 and 0x1131 (byte units, text block index,
// rows in the order of search mode 5): one row per word; its record is the
// word as 0-terminated UTF-16LE text, zero-padded to a multiple of 4 bytes,
// then the postings: w-bit values, most significant bit first, the last
// byte padded with zero bits (w >= 8, so the padding never reads as a
// value). Info area: 9 little-endian words, word 7 = w, word 8 = x (the
// rank bits; 0 in 0x1130).
//   Words: each text of the entry (its senses; for an English-headword
//   dictionary its headword first, then the senses) is cut at every unit
//   that is not a letter, a digit, an apostrophe or a hyphen, after "(" and
//   ")" become blanks; each piece is turned into its letter key (FoldToKey,
//   the same key the search makes of a query: lower case, accents folded,
//   non-letters dropped); empty keys are dropped.
//   Values: the entry number, ascending; in 0x1131 with the rank in the top
//   x bits: value = rank << (w - x) | entry, postings ascending by entry (the
//   low w - x bits). A lower rank is better, so results sorted by whole
//   value put the best first. With s = SearchIndexOptions::rankScoreBits
//   (1 when it is 0), x = s + 2 and
//     rank = c << (s + 1) | score << 1 | m      (WordPostingRank)
//   taken from the entry's best text for the word: the first text that IS
//   the word wholly, else the first that is it in part, else the first
//   text that holds it.
//     c      0 a text is the word, 1 the word is only inside texts or
//            the text that is it is narrowed by a register's note ("(literary)
//            king": a learner says another word for it, so it ranks among
//            the entries that hold the word, by its count) (and
//            an uncounted entry whose headword holds a character outside
//            the common set, U+4E00-U+9FFF, or is one character that no
//            count knows (WordMatch::characterCount 0), even where a text
//            is the word: it follows the counted entries, its score
//            2^s - 2 where a text is the word, else 2^s - 1);
//     score  the frequency band of the entry (RankScale) plus a handicap:
//            each place after the first weighs as much as halving the
//            frequency, a text that is the word only in part as one place
//            more, and an entry of n senses counts as frequency / sqrt(n)
//            (its count is shared among them); capped at 2^s - 1. So the
//            commoner entry leads whichever sense is the word, and the
//            place decides between entries of about the same frequency.
//            A one-character entry whose character is rare has each
//            halving of its count below the last common character's
//            (SearchIndexOptions::commonCharacterFloor) weigh twice, and ranks
//            no higher than that count: rare is a character that a standard
//            list of common characters leaves out (SearchIndexEntry::
//            commonCharacter), or without a list one counted below it;
//     m      1 when that text only names a surname, a variant or a
//            classifier (IsMinorSense): such an entry follows a main entry
//            of the same headword and frequency.
//   A text "is" the word when it holds no Chinese character (a reference
//   "see 广州" is no sense "see") and its letter key with spaces, less a
//   leading "to ", "a ", "an " or "the ", equals the word ("to eat" is
//   "eat"). It is the word in part when it is the word but for a linking
//   verb before it (be, become, get, fall, feel: "to be afraid", "to fall
//   ill") and object markers or stand-ins after it (at, to, of, sth, sb
//   ...: "to listen to", "to look at"), when it is a later sense that a
//   parenthesised note of a field narrows ("(sports) to draw"), or when a
//   note of a register narrows it, the first sense too ("(literary) dog",
//   "(classical) to say"; SearchIndexEntry::narrowed; a note of stand-ins,
//   "(sth)", of the word's subject, "(of people)", or a reading narrows
//   nothing). A register's sense ranks as holding the word (c above).
//   A word listed for more than tooCommonEntries entries (when not 0), or
//   one of tooCommonWords, gets the single value 2^w - 1 instead.
//
// English-headword dictionaries (DictionarySpec::searchIndexes in
// dict_tables.h): the entry table 0x1000 is the headword index itself; its
// entries are put in the order of search mode 0 (the letter key of the
// record text, digit runs as numbers) and it carries first-key texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/databuild/data_file_builder.h"
#include "tools/databuild/table_builder.h"

namespace databuild {

constexpr std::uint32_t kTypeCharPairIndex = 0x1120;
constexpr std::uint32_t kTypeWordIndex = 0x1130;
constexpr std::uint32_t kTypeRankedWordIndex = 0x1131;
constexpr std::uint32_t kTypeTripleIndex = 0x1140;

constexpr std::uint32_t kWordIndexInfoWords = 9;

// How a parenthesised note narrows the sense it stands in.
enum class SenseNarrowing : std::uint8_t {
  None,
  // A field or a manner ("(sports) to draw", "(respectfully)"): a later
  // sense is a narrower use, the word in part; on the first sense the note
  // says what the entry is.
  Field,
  // A register outside the common modern language ("(literary) dog",
  // "(classical) to say", "(dialect)"): a learner meets the word in
  // another, so the sense is the word in part wherever it stands.
  Register,
};

// Whether a standard list of common characters (the 3,500 common ones of
// modern Chinese) names a character; Unknown where no list was given, and
// then its count against the commonest ones tells.
enum class CommonCharacter : std::uint8_t { Unknown, Listed, Unlisted };

// What the indexes are made of, per entry. The entry number is the position
// in the list.
struct SearchIndexEntry {
  std::vector<std::u16string> headwords;  // plain forms: simplified, traditional (or the English headword)
  std::u16string pinyin;                  // syllable codes; other units are ignored
  std::vector<std::u16string> senses;     // the definitions, in order
  // Per sense (missing: None): how a parenthesised note narrowed it, so
  // that it is the word only in part.
  std::vector<SenseNarrowing> narrowed;
  // Asides of the definitions (their parenthesised notes): words of the
  // entry and character pairs, never a sense the entry "is".
  std::vector<std::u16string> notes;
  std::vector<std::u16string> moreTexts;  // other shown text (classifiers, examples): character pairs only
  std::uint64_t frequency = 0;            // how common the word is (a corpus count; 0: unknown)
  // How common the entry is for the order of typed pinyin (the bands,
  // EntryFrequencies), where that is another count on the same scale (0:
  // `frequency`): a character counted in text as well as as a word of its
  // own, while the English ranks weigh it as a word against the longer
  // words that hold it.
  std::uint64_t orderFrequency = 0;
  // For a one-character headword, how common the character is whatever its
  // reading (0: unknown; then its entries' frequencies tell).
  std::uint64_t characterFrequency = 0;
  // For a one-character headword, whether a standard list of common
  // characters names it.
  CommonCharacter commonCharacter = CommonCharacter::Unknown;
};
using DictionaryEntries = std::vector<SearchIndexEntry>;

enum class WordIndexKind {
  None,
  Plain,   // 0x1130
  Ranked,  // 0x1131 (the search prefers it)
  Both,
};

struct SearchIndexOptions {
  bool englishHeadwords = false;  // the headword language is English (0)
  bool prefixIndex = true;        // 0x1100 columns
  bool charPairs = true;          // 0x1120
  WordIndexKind words = WordIndexKind::Ranked;
  bool triples = false;  // 0x1140
  std::uint32_t maxKeyDepth = 39;   // deepest prefix column (a query holds at most 39 units)
  std::uint32_t tooCommonEntries = 0;  // 0: no key or word is too common
  std::vector<std::u16string> tooCommonWords;  // letter keys marked too common in the word index
  bool cjkPairsOnly = false;
  // Bits of the score in 0x1131 ranks (x = score bits + 2). 0: the
  // entries' frequencies are not used and the score is one bit, the first
  // text or a later one. From 3 bits on, the score holds frequency bands.
  // Each bit widens every posting by one bit.
  std::uint32_t rankScoreBits = 0;
  // The count of the last of the characters a learner meets as words of
  // their own (0: no such rule), as the dictionary's builder worked it out
  // once for its own order too (CommonCharacterFloor): below it a rare
  // character's frequency weighs double (see WordPostingRank), and its
  // count in the bands goes no higher (EntryFrequencies); without a list
  // (SearchIndexEntry::commonCharacter) the characters counted below it
  // are the rare ones.
  std::uint64_t commonCharacterFloor = 0;
  std::uint32_t maxBlockRows = 0;  // 0: no limit (tests use small values for many blocks)
};

// The defaults of a headword language: Chinese (4096) prefix index, pairs
// and ranked words; English (0) pairs, ranked words and triples.
SearchIndexOptions SearchIndexOptionsFor(std::uint32_t language);

// How the score of a 0x1131 rank is made from a frequency and a place,
// chosen from the dictionary's own frequencies: counts from 1 to the
// largest one fall on a geometric scale of `bands` bands, band 0 the
// commonest; an unknown frequency (0) takes band `bands`, below every
// counted word; a place after the first adds `step` bands per place, as
// much as halving the frequency. Without frequencies (or under 3 bits)
// every band is 0 and a place adds 1.
struct RankScale {
  std::uint32_t bits = 1;      // of the score
  std::uint64_t top = 0;       // the largest frequency (0: none known)
  std::uint32_t bands = 0;     // bands of counted words
  std::uint32_t step = 1;      // bands a place costs
  double bandsPerLog = 0;      // bands per unit of ln(top / frequency)
  // The count of the last common character (SearchIndexOptions::
  // commonCharacterFloor; 0: none): a one-character entry below it is a
  // rare character.
  std::uint64_t commonCharacterFloor = 0;
};
RankScale MakeRankScale(std::uint64_t top, std::uint32_t bits);
// The scale of a dictionary's word index: its largest count, the options'
// score bits and common character floor.
RankScale MakeWordRankScale(const DictionaryEntries& entries, const SearchIndexOptions& options);
// The count of the last common character from each character's count (0
// for one no count knows): the n-th largest, or 0 when fewer are counted.
// A dictionary builder works it out here once, orders its entries with it
// and passes it on as SearchIndexOptions::commonCharacterFloor.
std::uint64_t CommonCharacterFloor(std::vector<std::uint64_t> characterCounts, std::uint32_t commonCharacters);
std::uint32_t FrequencyBand(const RankScale& scale, std::uint64_t frequency);
// How common each entry is for the order of the words a cut-short syllable
// may become (table 0x1310, dict_tables.h): its orderFrequency, else its
// frequency, but that of a one-character entry whose character the
// standard list leaves out at most options.commonCharacterFloor, as the
// ranks weigh it: names and stray text inflate some counts (杩 3,505).
std::vector<std::uint64_t> EntryFrequencies(const DictionaryEntries& entries, const SearchIndexOptions& options);

// Where an entry holds a word: its best text (the first that is the word,
// else the first that holds it).
struct WordMatch {
  bool whole = false;          // the text is the word
  std::uint32_t place = 0;     // the text's position among the entry's texts
  bool minor = false;          // the text only names a surname, a variant or a classifier
  std::uint32_t senses = 1;    // the entry's texts that may be a sense (notes are not)
  bool narrowed = false;       // a whole text narrowed by its note ("(sports) to draw" later, "(literary) dog")
  bool padded = false;         // a whole text but for filling words ("to be afraid", "to listen to")
  bool rareForm = false;       // the entry's headword holds a character outside the common set (䠀)
  bool oneCharacter = false;   // the entry's headword is one Chinese character
  // Then how common that character is: its own frequency, or its
  // commonest entry's where that is more (MakeWordIndexTable reads every
  // entry of it; EntryWordMatch this one).
  std::uint64_t characterCount = 0;
  CommonCharacter commonCharacter = CommonCharacter::Unknown;  // that character on the standard list
  bool registerNote = false;  // the whole text is narrowed by a register's note ("(literary) dog")
};
// The rank of a posting (lower first), x = scale.bits + 2 bits.
std::uint32_t WordPostingRank(const WordMatch& match, std::uint64_t frequency, const RankScale& scale);

// A text that only names a surname ("surname Wang"), only a variant
// ("variant of 丰", "old variant of 塔") or a classifier ("classifier for
// horses").
bool IsMinorSense(std::u16string_view text);

// Keys as the indexes hold them (for callers and tests that check them).
std::vector<std::u16string> PrefixIndexKeys(const SearchIndexEntry& entry);
// Character pairs (c1 << 16) | c2, and c << 16 for a Chinese character that
// begins no pair of the entry; sorted, distinct.
std::vector<std::uint32_t> CharPairKeys(const SearchIndexEntry& entry, bool cjkPairsOnly);
std::vector<std::uint32_t> TripleKeys(std::u16string_view headword);                      // sorted, distinct
std::vector<std::u16string> IndexWords(std::u16string_view text);  // in text order, with repeats
// The texts the word index reads, in order (headword first when English,
// the notes last).
std::vector<std::u16string> WordIndexTexts(const SearchIndexEntry& entry, bool englishHeadwords);
// Where the entry holds the word; false when it does not.
bool EntryWordMatch(const SearchIndexEntry& entry, std::u16string_view word, bool englishHeadwords, WordMatch* out);
// The same for entries[e] as the word index reads it: a one-character
// entry's characterCount is over every entry of its character.
bool DictionaryWordMatch(const DictionaryEntries& entries, std::size_t e, std::u16string_view word,
                         bool englishHeadwords, WordMatch* out);

// One table each; 0, or 1 with a message.
// 0x1100 with the entry bitmap of `bitmapChars` as subtable record 0.
int MakeSearchPrefixIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options,
                               const std::vector<char16_t>& bitmapChars, TableSpec* out, std::string* error);
int MakeCharPairIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, TableSpec* out,
                           std::string* error);
int MakeWordIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, bool ranked,
                       TableSpec* out, std::string* error);
int MakeTripleIndexTable(const DictionaryEntries& entries, const SearchIndexOptions& options, TableSpec* out,
                         std::string* error);

// Every index the options ask for, in the order 0x1100, 0x1120, 0x1130,
// 0x1131, 0x1140. The 0x1100 bitmap is of the one-character headwords.
int MakeSearchIndexTables(const DictionaryEntries& entries, const SearchIndexOptions& options,
                          std::vector<TableSpec>* out, std::string* error);

// Adds the indexes to a file that holds the dictionary's tables. A 0x1100
// table already there (the bitmap that AddDictionaryTables writes) is
// completed in place, its subtable records kept; the others are appended.
int AddSearchIndexes(DataFileSpec& file, const DictionaryEntries& entries, const SearchIndexOptions& options,
                     std::string* error);

}  // namespace databuild
