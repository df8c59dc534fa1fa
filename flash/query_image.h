// The stored form of a card query: the 1076-byte image kept as the registry
// record "LastFlashQuery", written and read word by word at fixed
// little-endian offsets (flash/settings_image.h), and the query a first
// use starts from. The registry may hold anything: an image that does not
// fit the query's bounds is not used.
#pragma once

#include <cstdint>

struct FlashQueryRecord;

inline constexpr uint32_t kFlashQuerySize = 1076;
inline constexpr uint32_t kFlashQueryVersion = 5;

// All cards (kind 17, value -3), no sort, descending, display fields
// headword and pron (count 2); every other word 0.
void InitFlashQuery(FlashQueryRecord* query);
// The image; each text is cut to 39 units and terminated.
void EncodeFlashQuery(const FlashQueryRecord* query, uint8_t out[kFlashQuerySize]);
// 0 with the query read; 1 with the default query when the image is not
// 1076 bytes, its condition count is outside 1-10, its display count
// outside 0-2, a kind of the counted conditions outside 0-25 or a
// connector outside 0-2. Texts end at their first 0 or after 39 units.
int DecodeFlashQuery(const uint8_t* image, uint32_t size, FlashQueryRecord* query);
