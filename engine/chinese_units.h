// Which UTF-16 units count as Chinese. Text is tested against one of four
// ranges, each named here once with the reason for its width; every "is this
// Chinese?" in the program is one of them.
#pragma once

#include <cstdint>

struct UnitRange {
  uint32_t first;
  uint32_t last;
  constexpr bool Holds(uint32_t u) const { return u >= first && u <= last; }
};

// A Chinese character in one unit: CJK extension A up to the last unit
// below the surrogates. The block also holds Yi and Hangul, which no
// dictionary carries, so one comparison serves wherever a headword's
// characters are counted, keyed, compared or looked for.
inline constexpr UnitRange kChineseUnits{0x3400, 0xD7FF};

// Any unit of Chinese text: the above, the surrogates (characters beyond
// the basic plane come as pairs), the private-use area (the data files'
// own glyphs at 0xEE00-0xEFFF) and the compatibility ideographs. For
// whether a text holds Chinese at all, and for which units take a tone
// colour.
inline constexpr UnitRange kChineseTextUnits{0x3400, 0xFAFF};

// Ideographs alone: extension A and the unified block as far as the code
// pages reach. For what is done to one character: its variant, a tap on it.
inline constexpr UnitRange kIdeographUnits{0x3400, 0x9FAF};

// The unified block alone: the span of the code pages' character grid, and
// where Chinese starts in a compare key.
inline constexpr UnitRange kUnifiedIdeographs{0x4E00, 0x9FAF};

inline constexpr bool IsChineseUnit(uint32_t u) { return kChineseUnits.Holds(u); }
inline constexpr bool IsChineseTextUnit(uint32_t u) { return kChineseTextUnits.Holds(u); }
inline constexpr bool IsIdeographUnit(uint32_t u) { return kIdeographUnits.Holds(u); }
