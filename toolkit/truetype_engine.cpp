/*
 * Wraps FreeType and its cache subsystem to find, measure and draw glyphs from a set of font files
 * read through a UTF-8 path stream of the program's own. The cache manager loads faces on demand
 * through RequestFreeTypeFace, which opens the record's stream and notes its style bits and
 * Unicode charmap. FindGlyph then chooses a file by style preference. Advances live in a sorted
 * table with least-recently-used eviction, and per-size metrics live in arrays indexed by pixel
 * size; adding a file resets both. Drawing walks the text, applies style codes, renders each glyph
 * through the SBit or image cache and hands the bitmaps to the draw context between BeginTextDraw
 * and EndTextDraw.
 */
#include "toolkit/truetype_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_LCD_FILTER_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/chinese_units.h"
#include "engine/dict_engine.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

// One font file. Its address is the cache manager's face id, and FreeType
// keeps the address of `stream` while the face lives, so records live in the
// engine block and never move.
struct FontFileRecord {
  char path[kFontPathMax];
  int32_t faceIndex;     // always 0
  int32_t styleFlags;    // FreeType's: bit 0 italic, bit 1 bold
  int32_t charmapIndex;  // of the face's Unicode charmap
  FT_StreamRec stream;   // open while the manager holds the face
};

// One cached advance: the table stays sorted by key so lookups can use binary search.
struct AdvanceEntry {
  uint32_t key;  // size (bits 0-13) | italic (14) | bold (15) | character (16-31)
  int32_t advance;
  // The engine's useCounter at the entry's last hit or insert; the smallest stamp is evicted
  // first.
  uint32_t stamp;
};

// Pixel sizes 0 to 95 have cached metrics; any other size is measured again on every call.
inline constexpr int kMetricSizes = 96;
inline constexpr int kSbitLimit = 48;  // smaller glyphs come from the SBit cache

}  // namespace

struct TrueTypeEngine {
  FT_MemoryRec_ memory;  // zero-filling allocator of the library (see CreateTrueTypeEngine)
  FT_Library library;
  FTC_Manager manager;
  FTC_SBitCache sbits;
  FTC_ImageCache images;
  FTC_CMapCache charmaps;
  FontFileRecord files[kMaxFontFiles];
  uint32_t fileCount;
  uint32_t mode;
  // The first advanceCount entries are valid and sorted ascending by key.
  AdvanceEntry advances[kAdvanceCacheLimit + 1];
  uint32_t useCounter;
  uint16_t advanceCount;
  uint8_t metricsReady;
  // Indexed by pixel size; once metricsReady is set, a height of -1 marks a size not yet measured.
  int16_t maxAdvance[kMetricSizes];
  int16_t height[kMetricSizes];
  int16_t ascent[kMetricSizes];
  int16_t descent[kMetricSizes];
  uint64_t hits;  // advance-cache statistics
  uint64_t misses;
};

// ---- The font stream ----

FILE* OpenFontFileUtf8(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  size_t length = std::strlen(path);
  // LPTR zero-fills the block, and one unit per input byte plus the terminator is always enough,
  // since no sequence yields more units than it has bytes.
  auto* wide = static_cast<WCHAR*>(LocalAlloc(LPTR, (length + 1) * sizeof(WCHAR)));
  if (!wide) return nullptr;
  const auto* s = reinterpret_cast<const unsigned char*>(path);
  size_t i = 0, n = 0;
  while (i < length) {
    unsigned char b = s[i];
    if (b < 0x80) {
      wide[n++] = b;
      ++i;
    } else if ((b & 0xC0) == 0x80) {
      // A continuation where a lead belongs: dropped with those after it.
      ++i;
      while (i < length && !(s[i] & 0x40)) ++i;
    } else {
      // A lead byte of 0xF0 or above takes three trailing bytes, 0xE0 to 0xEF two, and anything
      // else one. For example, E4 B8 AD gives (4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D.
      int trail = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      // A truncated sequence at the end stops decoding, so the wide path ends before it.
      if (i + static_cast<size_t>(trail) >= length) break;  // the path ends inside the sequence
      uint32_t code = trail == 1 ? (b & 0x1F) : trail == 2 ? (b & 0x0F) : (b & 0x07);
      for (int t = 1; t <= trail; ++t) code = (code << 6) | (s[i + t] & 0x3F);
      i += static_cast<size_t>(trail) + 1;
      // Code points above the Basic Multilingual Plane become a surrogate pair. For example,
      // 0x1F600 becomes 0xF600, which gives D83D DE00.
      if (trail == 3 && code >= 0x10000) {
        code -= 0x10000;
        wide[n++] = static_cast<WCHAR>(0xD800 + (code >> 10));
        wide[n++] = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
      } else {
        wide[n++] = static_cast<WCHAR>(code);
      }
    }
  }
  wide[n] = 0;
  WCHAR wideMode[8] = {};
  // The mode is widened byte by byte and is limited to 7 characters, so the array keeps its
  // terminator.
  for (int m = 0; m < 7 && mode[m]; ++m) wideMode[m] = static_cast<unsigned char>(mode[m]);
  FILE* file = _wfopen(wide, wideMode);
  LocalFree(wide);
  return file;
}

static void FontStreamClose(FT_Stream stream) {
  if (stream->descriptor.pointer) std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
  stream->descriptor.pointer = nullptr;
  // Size and base are cleared too, so the stream reads as empty after closing.
  stream->size = 0;
  stream->base = nullptr;
}

// Closes the stream's file, opens it again by path and seeks; false when the
// file does not come back.
static bool ReopenAndSeek(FT_Stream stream, unsigned long offset) {
  if (stream->descriptor.pointer) std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
  FILE* file = OpenFontFileUtf8(static_cast<const char*>(stream->pathname.pointer), "rb");
  stream->descriptor.pointer = file;
  return file && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

static unsigned long FontStreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                    unsigned long count) {
  // FreeType checks its seeks with reads of 0 bytes and wants 0 back.
  if (count == 0) return 0;
  auto* file = static_cast<FILE*>(stream->descriptor.pointer);
  if (!file || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    if (!ReopenAndSeek(stream, offset)) return 0;
    file = static_cast<FILE*>(stream->descriptor.pointer);
  }
  size_t got = std::fread(buffer, 1, count, file);
  if (got == count && !std::ferror(file)) return got;
  if (!ReopenAndSeek(stream, offset)) return 0;
  file = static_cast<FILE*>(stream->descriptor.pointer);
  got = std::fread(buffer, 1, count, file);
  if (got != count || std::ferror(file)) return 0;
  return got;
}

// The program's own stream over a device path (FreeType's FT_Stream_Open is
// not exported by the system library). The path stays the record's.
static FT_Error OpenFontStream(FT_Stream stream, const char* path) {
  if (!stream) return FT_Err_Invalid_Stream_Handle;
  FILE* file = OpenFontFileUtf8(path, "rb");
  if (!file) return FT_Err_Cannot_Open_Resource;
  // The size comes from seeking to the end; a failed ftell (-1) gives a size of 0.
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::memset(stream, 0, sizeof(*stream));
  stream->descriptor.pointer = file;
  // FreeType keeps this pointer, so the path must stay in the record for as long as the face
  // lives.
  stream->pathname.pointer = const_cast<char*>(path);
  stream->size = size > 0 ? static_cast<unsigned long>(size) : 0;
  stream->pos = 0;
  stream->read = FontStreamRead;
  stream->close = FontStreamClose;
  return FT_Err_Ok;
}

// This is the cache manager's face requester: the face id is the record's own address, as set by
// AddFontFile and by the lookups that fill in face_id.
static FT_Error RequestFreeTypeFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face) {
  auto* record = static_cast<FontFileRecord*>(faceId);
  *face = nullptr;
  FT_Error error = OpenFontStream(&record->stream, record->path);
  if (error) return error;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &record->stream;
  error = FT_Open_Face(library, &args, record->faceIndex, face);
  if (error) {
    *face = nullptr;
    FontStreamClose(&record->stream);  // FreeType may have closed it already; then this does nothing
    return error;
  }
  error = FT_Select_Charmap(*face, FT_ENCODING_UNICODE);
  if (error) {
    FT_Done_Face(*face);
    *face = nullptr;
    return error;
  }
  // The low two FreeType style bits (italic 1, bold 2) match the style numbers that FindGlyph
  // compares.
  record->styleFlags = static_cast<int32_t>((*face)->style_flags & 3);
  record->charmapIndex = FT_Get_Charmap_Index((*face)->charmap);
  return FT_Err_Ok;
}

// ---- Engine ----

uint32_t RenderModeFromPref(int32_t pref) {
  // Preference values 1 to 4 select a mode; any other value, including 0, gives light hinting for
  // Chinese text.
  switch (pref) {
    case 1:
      return kRenderMonochrome;
    case 2:
      return kRenderLight;
    case 3:
      return kRenderWide;
    case 4:
      return kRenderDefault;
    default:
      return kRenderLightCjk;
  }
}

// FreeType's cache manager leaves its running weight uninitialised when its
// record comes from recycled memory (Debian's 2.12 allocates it without
// clearing); the weight then starts as garbage above the 1 MiB limit, and
// every lookup flushes the whole cache and loads its glyph from the file
// again. The library therefore gets an allocator that clears every block.
static void* ZeroAlloc(FT_Memory, long size) { return std::calloc(1, static_cast<size_t>(size)); }
static void FreeBlock(FT_Memory, void* block) { std::free(block); }
static void* ReallocBlock(FT_Memory, long, long size, void* block) {
  return std::realloc(block, static_cast<size_t>(size));
}

TrueTypeEngine* CreateTrueTypeEngine(DictEngine*, uint32_t mode) {
  // LPTR zero-fills the engine, so the counts, the caches and metricsReady all start at 0.
  auto* tt = static_cast<TrueTypeEngine*>(LocalAlloc(LPTR, sizeof(TrueTypeEngine)));
  if (!tt) return nullptr;
  // The offscreens are created before the library and deleted on each failure path, so that
  // creation and deletion stay paired.
  CreateTextOffscreens();
  tt->memory.alloc = ZeroAlloc;
  tt->memory.free = FreeBlock;
  tt->memory.realloc = ReallocBlock;
  // The library keeps a pointer to tt->memory, so the engine block must outlive the library, as
  // FreeTrueTypeEngine ensures.
  bool ok = FT_New_Library(&tt->memory, &tt->library) == 0;
  if (ok) {
    FT_Add_Default_Modules(tt->library);
    FT_Set_Default_Properties(tt->library);
    // The manager holds at most 6 faces, 12 sizes and 1 MiB of cached data, and it calls
    // RequestFreeTypeFace with tt as its request data.
    ok = FTC_Manager_New(tt->library, 6, 12, 0x100000, RequestFreeTypeFace, tt, &tt->manager) == 0 &&
         FTC_SBitCache_New(tt->manager, &tt->sbits) == 0 && FTC_ImageCache_New(tt->manager, &tt->images) == 0 &&
         FTC_CMapCache_New(tt->manager, &tt->charmaps) == 0;
    if (!ok) FT_Done_Library(tt->library);  // also ends a manager made
  }
  if (!ok) {
    DeleteTextOffscreens();
    LocalFree(tt);
    return nullptr;
  }
  // Nothing renders LCD; builds without subpixel support refuse this, which
  // must not cost the font.
  (void)FT_Library_SetLcdFilter(tt->library, FT_LCD_FILTER_DEFAULT);
  SetRenderMode(tt, mode);
  return tt;
}

void FreeTrueTypeEngine(TrueTypeEngine* tt) {
  if (!tt) return;
  // The manager is ended before the library, whose memory record lives inside tt, and tt is freed
  // last.
  FTC_Manager_Done(tt->manager);
  FT_Done_Library(tt->library);
  DeleteTextOffscreens();
  LocalFree(tt);
}

void SetRenderMode(TrueTypeEngine* tt, uint32_t mode) {
  // A mode of 0 falls back to kRenderLightCjk, the same default that RenderModeFromPref uses.
  if (tt) tt->mode = mode == 0 ? kRenderLightCjk : mode;
}

uint32_t GetRenderMode(const TrueTypeEngine* tt) { return tt ? tt->mode : 0; }

// Cached advances and metrics depend on which files exist, so they are dropped here and rebuilt
// lazily; metricsReady being 0 makes GetSizeMetrics reset its heights to -1.
static void ClearMeasureCaches(TrueTypeEngine* tt) {
  tt->advanceCount = 0;
  tt->useCounter = 0;
  tt->metricsReady = 0;
}

// Returns 1 only when the file table is full; otherwise it returns 0, and a file that fails to
// load is simply not counted.
int AddFontFile(TrueTypeEngine* tt, const char* path) {
  if (tt->fileCount >= kMaxFontFiles) return 1;
  if (!path || std::strlen(path) >= kFontPathMax) return 0;
  FontFileRecord* record = &tt->files[tt->fileCount];
  std::memset(record, 0, sizeof(*record));
  std::strcpy(record->path, path);
  FT_Face face = nullptr;
  // The lookup runs RequestFreeTypeFace, which fills the record's styleFlags and charmapIndex.
  if (FTC_Manager_LookupFace(tt->manager, record, &face) != 0) {
    // The record is reused by the next file under the same face id.
    FTC_Manager_RemoveFaceID(tt->manager, record);
    std::memset(record, 0, sizeof(*record));
    return 0;
  }
  ++tt->fileCount;
  ClearMeasureCaches(tt);
  return 0;
}

uint32_t GetFontFileCount(const TrueTypeEngine* tt) { return tt ? tt->fileCount : 0; }

const char* GetFontFilePath(const TrueTypeEngine* tt, uint32_t file) {
  return tt && file < tt->fileCount ? tt->files[file].path : nullptr;
}

// Returns the index of the first file, in style-preference order, that maps the character,
// together with its glyph index; otherwise it returns kNoFontFile with a glyph index of 0.
uint16_t FindGlyph(TrueTypeEngine* tt, uint32_t character, int bold, int italic, uint32_t* glyphIndex) {
  if (glyphIndex) *glyphIndex = 0;
  int wanted = (bold ? 2 : 0) + (italic ? 1 : 0);
  static constexpr int kFlips[4] = {0, 2, 1, 3};  // as asked, bold flipped, italic flipped, both
  for (int flip : kFlips) {
    // For bold italic (wanted 3), the styles tried are 3, 1, 2 and 0: both, italic only, bold
    // only, then regular.
    int style = wanted ^ flip;
    for (uint32_t i = 0; i < tt->fileCount; ++i) {
      FontFileRecord* record = &tt->files[i];
      if (record->styleFlags != style) continue;
      FT_UInt index = FTC_CMapCache_Lookup(tt->charmaps, record, record->charmapIndex, character);
      if (index != 0) {
        if (glyphIndex) *glyphIndex = index;
        return static_cast<uint16_t>(i);
      }
    }
  }
  return kNoFontFile;
}

// Text is kept as UTF-16 units, measured and drawn one by one. A character
// beyond the Basic Multilingual Plane is a pair of surrogates that no
// charmap maps: its high unit shows the missing-glyph box (glyph 0) of the
// first file of the best style, so that the character never vanishes, and
// its low unit, found in no file, is zero width.
static uint16_t FindGlyphToShow(TrueTypeEngine* tt, uint32_t character, int bold, int italic, uint32_t* glyphIndex) {
  uint16_t file = FindGlyph(tt, character, bold, italic, glyphIndex);
  // Only a high surrogate takes the fallback; a low surrogate, or any other unmapped unit, stays
  // kNoFontFile and measures 0.
  if (file != kNoFontFile || character < 0xD800 || character > 0xDBFF) return file;
  int wanted = (bold ? 2 : 0) + (italic ? 1 : 0);
  static constexpr int kFlips[4] = {0, 2, 1, 3};
  for (int flip : kFlips)
    for (uint32_t i = 0; i < tt->fileCount; ++i)
      if (tt->files[i].styleFlags == (wanted ^ flip)) return static_cast<uint16_t>(i);
  return kNoFontFile;
}

// Size 20, bold, U+4E2D gives 0x14 | 0x8000 | 0x4E2D0000 = 0x4E2D8014. Sizes above 0x3FFF alias
// lower sizes.
static uint32_t AdvanceKey(int size, uint32_t character, int bold, int italic) {
  return (static_cast<uint32_t>(size) & 0x3FFF) | (italic ? 0x4000u : 0) | (bold ? 0x8000u : 0) |
         ((character & 0xFFFF) << 16);
}

// The index of the first entry with a key not below `key`.
static uint32_t AdvanceSlot(const TrueTypeEngine* tt, uint32_t key) {
  const AdvanceEntry* first = tt->advances;
  const AdvanceEntry* found = std::lower_bound(first, first + tt->advanceCount, key,
                                               [](const AdvanceEntry& e, uint32_t k) { return e.key < k; });
  return static_cast<uint32_t>(found - first);
}

// The result is in whole pixels. SBit advances are already integral, while image advances are
// 16.16 fixed point, rounded by adding 0x8000.
static int32_t MeasureGlyphAdvance(TrueTypeEngine* tt, int size, uint32_t character, int bold, int italic) {
  uint32_t glyph = 0;
  uint16_t file = FindGlyphToShow(tt, character, bold, italic, &glyph);
  if (file == kNoFontFile) return 0;
  FTC_ImageTypeRec type{};
  type.face_id = &tt->files[file];
  type.width = size;
  type.height = size;
  type.flags = 0;  // measured advances never depend on the render mode
  if (size < kSbitLimit) {
    FTC_SBit sbit = nullptr;
    // FreeType marks a glyph it could not load (or that is too large for a
    // small bitmap) with width 255 and no pixels, leaving the rest unset:
    // that one is asked of the image cache instead.
    if (FTC_SBitCache_Lookup(tt->sbits, &type, glyph, &sbit, nullptr) == 0 && sbit &&
        !(sbit->width == 255 && !sbit->buffer))
      return sbit->xadvance;
  }
  FT_Glyph image = nullptr;
  if (FTC_ImageCache_Lookup(tt->images, &type, glyph, &image, nullptr) == 0 && image)
    return static_cast<int32_t>((image->advance.x + 0x8000) >> 16);
  return 0;
}

// Returns the cached advance, or measures the glyph and inserts it at its sorted position; each
// hit or insert takes a new stamp.
int16_t GetGlyphAdvance(TrueTypeEngine* tt, int size, uint32_t character, int bold, int italic) {
  uint32_t key = AdvanceKey(size, character, bold, italic);
  uint32_t at = AdvanceSlot(tt, key);
  if (at < tt->advanceCount && tt->advances[at].key == key) {
    ++tt->hits;
    tt->advances[at].stamp = tt->useCounter++;
    return static_cast<int16_t>(tt->advances[at].advance);
  }
  ++tt->misses;
  // When the table is full, the entry with the smallest stamp is removed before inserting.
  if (tt->advanceCount >= kAdvanceCacheLimit) {
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < tt->advanceCount; ++i)
      if (tt->advances[i].stamp < tt->advances[oldest].stamp) oldest = i;
    std::memmove(&tt->advances[oldest], &tt->advances[oldest + 1],
                 (tt->advanceCount - oldest - 1) * sizeof(AdvanceEntry));
    --tt->advanceCount;
    // Removing an entry below the insertion point shifts that point down by one. For example, with
    // the oldest entry at 2 and at = 5, the new entry goes to 4.
    if (oldest < at) --at;
  }
  // The array has one spare entry, so shifting up by one never writes past it even when the count
  // is at its limit.
  std::memmove(&tt->advances[at + 1], &tt->advances[at], (tt->advanceCount - at) * sizeof(AdvanceEntry));
  ++tt->advanceCount;
  int32_t advance = MeasureGlyphAdvance(tt, size, character, bold, italic);
  tt->advances[at] = AdvanceEntry{key, static_cast<int16_t>(advance), tt->useCounter++};
  return static_cast<int16_t>(advance);
}

uint32_t GetAdvanceCacheCount(const TrueTypeEngine* tt) { return tt->advanceCount; }

// Looks up the key without touching the stamps or the hit counters.
bool AdvanceCacheHas(const TrueTypeEngine* tt, int size, uint32_t character, int bold, int italic) {
  uint32_t key = AdvanceKey(size, character, bold, italic);
  uint32_t at = AdvanceSlot(tt, key);
  return at < tt->advanceCount && tt->advances[at].key == key;
}

void GetAdvanceCacheStats(const TrueTypeEngine* tt, uint64_t* hits, uint64_t* misses) {
  if (hits) *hits = tt->hits;
  if (misses) *misses = tt->misses;
}

// Rounds a 26.6 fixed-point value up to whole pixels. For example, 1090 (17.03) gives (1090 + 63)
// >> 6 = 18.
static int16_t Ceil26_6(FT_Pos v) { return static_cast<int16_t>((v + 63) >> 6); }

// Combines every file's metrics at a pixel size: the largest height, max advance and ascender, and
// the lowest descender, which is never above 0.
void GetSizeMetrics(TrueTypeEngine* tt, int size, int16_t* maxAdvance, int16_t* height, int16_t* ascent,
                    int16_t* descent) {
  if (!tt->metricsReady) {
    for (int16_t& h : tt->height) h = -1;
    tt->metricsReady = 1;
  }
  if (size >= 0 && size < kMetricSizes && tt->height[size] != -1) {
    *maxAdvance = tt->maxAdvance[size];
    *height = tt->height[size];
    *ascent = tt->ascent[size];
    *descent = tt->descent[size];
    return;
  }
  int16_t a = 0, h = 0, up = 0, down = 0;
  for (uint32_t i = 0; i < tt->fileCount; ++i) {
    FTC_ScalerRec scaler{};
    scaler.face_id = &tt->files[i];
    scaler.width = static_cast<FT_UInt>(size);
    scaler.height = static_cast<FT_UInt>(size);
    scaler.pixel = 1;
    FT_Size ftSize = nullptr;
    // A file whose size cannot be set up is skipped rather than failing the whole result.
    if (FTC_Manager_LookupSize(tt->manager, &scaler, &ftSize) != 0 || !ftSize) continue;
    const FT_Size_Metrics& m = ftSize->metrics;
    h = std::max(h, Ceil26_6(m.height));
    a = std::max(a, Ceil26_6(m.max_advance));
    up = std::max(up, Ceil26_6(m.ascender));
    down = std::min(down, Ceil26_6(m.descender));
  }
  *maxAdvance = a;
  *height = h;
  *ascent = up;
  *descent = down;
  if (size >= 0 && size < kMetricSizes) {
    tt->maxAdvance[size] = a;
    tt->height[size] = h;
    tt->ascent[size] = up;
    tt->descent[size] = down;
  }
}

int ClampFontSize(int size) {
  // Sizes are limited to the larger screen dimension, or to 640 when the system reports none.
  int limit = std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (limit <= 0) limit = 640;
  return std::clamp(size, 0, limit);
}

// When scaling is on, the size is multiplied by numerator / denominator and then clamped. For
// example, with 3/2, size 20 becomes 30.
int ScaleFontSize(const DictEngine* engine, int size) {
  if (engine && engine->scaled && engine->scaleDenominator != 0)
    size = static_cast<int>(static_cast<uint16_t>(static_cast<uint32_t>(size) * engine->scaleNumerator) /
                            engine->scaleDenominator);
  return ClampFontSize(size);
}

// Uses the same scaling as ScaleFontSize but without clamping; it applies to metrics that were
// measured at the unscaled size.
static int ScaleResult(const DictEngine* engine, int value) {
  if (engine && engine->scaled && engine->scaleDenominator != 0)
    return static_cast<int>(static_cast<uint16_t>(static_cast<uint32_t>(value) * engine->scaleNumerator) /
                            engine->scaleDenominator);
  return value;
}

int16_t GetSlotCharAdvance(DictEngine* engine, TrueTypeEngine* tt, int size, uint32_t character,
                           const TextStyleState* style) {
  // An active style size replaces the call's size and is capped at 0xFFFF before scaling.
  if (style && style->sizeOn) size = static_cast<int>(std::min<uint32_t>(style->size, 0xFFFF));
  size = ScaleFontSize(engine, size);
  int advance = GetGlyphAdvance(tt, size, character, style && style->bold, style && style->italic);
  // Wide mode adds one pixel per glyph, and DrawTrueTypeText adds the same pixel so that measuring
  // and drawing agree.
  if (tt->mode == kRenderWide) ++advance;
  return static_cast<int16_t>(advance);
}

uint16_t GetTrueTypeLineHeight(DictEngine* engine, TrueTypeEngine* tt, int size) {
  int16_t a, h, up, down;
  GetSizeMetrics(tt, ClampFontSize(size), &a, &h, &up, &down);
  // The line height is the font height plus one pixel, then scaled. For example, 17 becomes 18, or
  // 27 with scale 3/2.
  return static_cast<uint16_t>(ScaleResult(engine, h + 1));
}

int GetTrueTypeMetrics(DictEngine* engine, TrueTypeEngine* tt, int size, uint16_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  int16_t a, h, up, down;
  GetSizeMetrics(tt, ClampFontSize(size), &a, &h, &up, &down);
  // The cell width is the smaller of the max advance and the height; the descent entry stays 0.
  out[0] = static_cast<uint16_t>(ScaleResult(engine, std::min(a, h)));
  out[1] = out[2] = static_cast<uint16_t>(ScaleResult(engine, h));
  return 0;
}

namespace {

// One glyph ready to draw, and what owns its pixels.
struct RenderedGlyph {
  GlyphBitmap bitmap;
  int left;
  int top;
  int advance;
  FT_Glyph owned;  // freed after drawing, or null
};

// Fills out with a bitmap that belongs either to the SBit cache or to the image cache, or to a new
// glyph recorded in owned that the caller must free. Returns false when neither cache yields a
// bitmap.
bool RenderGlyph(TrueTypeEngine* tt, uint16_t file, uint32_t glyph, uint32_t character, int size, RenderedGlyph* out) {
  *out = RenderedGlyph{};
  FT_Int32 flags = 0;
  switch (tt->mode) {
    case kRenderMonochrome:
      flags = FT_LOAD_TARGET_MONO;
      break;
    case kRenderLight:
      flags = FT_LOAD_TARGET_LIGHT;
      break;
    case kRenderLightCjk:
      // In this mode, only Chinese units up to 48 pixels get light hinting; everything else keeps
      // FreeType's default hinting.
      if (IsChineseUnit(character) && size <= 48) flags = FT_LOAD_TARGET_LIGHT;
      break;
    default:
      break;
  }
  FTC_ImageTypeRec type{};
  type.face_id = &tt->files[file];
  type.width = size;
  type.height = size;
  type.flags = flags;
  if (size < kSbitLimit) {
    FTC_SBit sbit = nullptr;
    // A glyph with no pixels or zero width falls through to the image cache.
    if (FTC_SBitCache_Lookup(tt->sbits, &type, glyph, &sbit, nullptr) == 0 && sbit && sbit->buffer && sbit->width > 0) {
      out->bitmap = GlyphBitmap{sbit->height, sbit->width,         sbit->pitch,
                                sbit->buffer, sbit->max_grays + 1, sbit->format == FT_PIXEL_MODE_MONO ? 1 : 2};
      out->left = sbit->left;
      out->top = sbit->top;
      out->advance = sbit->xadvance;
      return true;
    }
  }
  FT_Glyph cached = nullptr;
  if (FTC_ImageCache_Lookup(tt->images, &type, glyph, &cached, nullptr) != 0 || !cached) return false;
  FT_Glyph image = cached;
  FT_Render_Mode renderMode = tt->mode == kRenderMonochrome ? FT_RENDER_MODE_MONO
                              : tt->mode == kRenderLight    ? FT_RENDER_MODE_LIGHT
                                                            : FT_RENDER_MODE_NORMAL;
  // With destroy set to 0, the cached glyph is kept: an outline yields a new bitmap glyph, while a
  // glyph that is already a bitmap leaves image equal to cached.
  if (FT_Glyph_To_Bitmap(&image, renderMode, nullptr, 0) != 0) return false;
  if (image != cached) out->owned = image;
  if (image->format != FT_GLYPH_FORMAT_BITMAP) {
    if (out->owned) FT_Done_Glyph(out->owned);
    out->owned = nullptr;
    return false;
  }
  auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
  const FT_Bitmap& b = bitmapGlyph->bitmap;
  out->bitmap = GlyphBitmap{static_cast<int32_t>(b.rows),
                            static_cast<int32_t>(b.width),
                            b.pitch,
                            b.buffer,
                            b.num_grays,
                            b.pixel_mode == FT_PIXEL_MODE_MONO ? 1 : 2};
  out->left = bitmapGlyph->left;
  out->top = bitmapGlyph->top;
  // The advance is read from the cached glyph and rounded from 16.16 fixed point as in
  // MeasureGlyphAdvance.
  out->advance = static_cast<int>((cached->advance.x + 0x8000) >> 16);
  return true;
}

}  // namespace

// Draws one run onto the context and returns the pen distance in pixels. Style codes update style
// and the local hidden flag as the loop goes.
int DrawTrueTypeText(DictEngine* engine, DrawContext* context, TrueTypeEngine* tt, int size, const WCHAR* text,
                     int count, int x, int y, int height, TextStyleState* style, ColorWord textColor,
                     ColorWord background) {
  if (!context || !tt || !text) return 0;
  bool scaled = engine && engine->scaled;
  int runSize = ScaleFontSize(engine, size);
  int16_t maxAdvance, fontHeight, ascent, descent;
  GetSizeMetrics(tt, runSize, &maxAdvance, &fontHeight, &ascent, &descent);
  BeginTextDraw(context, x, y, std::max<int>(fontHeight, height), textColor, background);
  // With a given row height, the baseline sits one pixel above its bottom, or two when scaled. For
  // example, height 20 unscaled gives a baseline of 19 and a lineBottom of y + 19; with no height,
  // the font height is used.
  int baseline = height > 0 ? height - (scaled ? 2 : 1) : fontHeight;
  int lineBottom = y + baseline;
  int pen = x;
  uint8_t hidden = 0;
  // Only text that carries both the system and the highlight bits counts as selected.
  const bool selected = (textColor & (kColorSystem | kColorHighlight)) == (kColorSystem | kColorHighlight);
  for (int i = 0; i < count && text[i] != 0; ++i) {
    WCHAR unit = text[i];
    if (IsStyleCode(unit)) {
      uint32_t payload = 0;
      // A payload is taken only when both following units lie inside count and are non-zero;
      // otherwise the code is applied with a payload of 0.
      if (StyleCodeHasPayload(unit) && i + 2 < count && text[i + 1] != 0 && text[i + 2] != 0) {
        payload = StylePayload(text[i + 1], text[i + 2]);
        i += 2;
      }
      ApplyStyleCode(unit, payload, style, &hidden);
      continue;
    }
    if (IsMarkupCode(unit) || hidden) continue;
    int glyphSize = runSize;
    int16_t glyphHeight = fontHeight, glyphAscent = ascent;
    if (style && style->sizeOn) {
      glyphSize = ScaleFontSize(engine, static_cast<int>(std::min<uint32_t>(style->size, 0xFFFF)));
      int16_t a, d;
      GetSizeMetrics(tt, glyphSize, &a, &glyphHeight, &glyphAscent, &d);
    }
    bool underline = style && (style->underline || style->linkUnderlined);
    // Selected text keeps the highlight text colour: a tone colour on the
    // highlight could be unreadable (blue on navy).
    ColorWord colour = style && style->colour != 0 && !selected ? style->colour : textColor;
    uint32_t glyph = 0;
    uint16_t file = FindGlyphToShow(tt, unit, style && style->bold, style && style->italic, &glyph);
    if (file == kNoFontFile) continue;
    RenderedGlyph g;
    int advance;
    if (!RenderGlyph(tt, file, glyph, unit, glyphSize, &g)) {
      // Measuring counted this glyph: keep its room and draw the rest.
      pen += GetSlotCharAdvance(engine, tt, size, unit, style);
      continue;
    }
    advance = g.advance + (tt->mode == kRenderWide ? 1 : 0);
    int gx = std::max(0, pen + g.left);
    // A glyph's top row is ascent minus bearing; a taller line pushes it down to the shared
    // baseline. For example, y 100, ascent 14 and top 12 give 102, and height 24, glyphHeight 17
    // and baseline 23 add 6, giving 108.
    int gy = y + glyphAscent - g.top;
    if (height > glyphHeight) gy += baseline - glyphHeight;
    gy = std::max(0, gy);
    // Rows are cut at lineBottom; a glyph starting at or below it gets the baseline as its limit
    // instead.
    int rowLimit = gy < lineBottom ? lineBottom - gy : baseline;
    DrawGlyphRun(context, &g.bitmap, gx, gy, pen, advance, rowLimit, colour, background,
                 underline ? kDecorationUnderline : 0, g.left);
    // Only a bitmap made by FT_Glyph_To_Bitmap is freed; cache-owned pixels are left alone.
    if (g.owned) FT_Done_Glyph(g.owned);
    pen += advance;
  }
  EndTextDraw(context);
  return pen - x;
}
