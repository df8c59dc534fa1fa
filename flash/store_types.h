// The records the flashcard store holds for the modules above it: the
// profile and scorefile lists, the current profile's settings cache and
// the category array. The store owns them; profile_lists, profile_settings
// and categories fill and read them. They sit below the store so that its
// header names none of those modules.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct MemHandle;

// Profile and scorefile lists (profile_lists).
inline constexpr uint32_t kFlashNameMax = 40;  // units, terminator included

struct FlashListRecord {
  WCHAR name[kFlashNameMax];
  int32_t id;
  int32_t sort;
  uint8_t dirty;
};

struct FlashList {
  FlashListRecord* records;  // local heap, grows 16 records at a time
  int32_t capacity;
  int32_t count;
  uint8_t loaded;
  // The last read failed: the accessors answer "not read" without reading
  // again until the list is loaded on purpose (LoadFlashList).
  uint8_t unread;
};

// What every accessor of the store (lists, settings, categories) answers
// for what could not be read (another program's lock past the wait, a
// damaged page): no id, count, position, level, "none" (-1, and the 0, -1
// and -2 a profile's scorefile setting holds), pseudo category id (-1 to
// -5) or refusal (-9, -10), so never taken for one. A result, never stored.
inline constexpr int32_t kFlashUnread = -8;

// One setting of a profile (profile_settings).
inline constexpr uint32_t kProfileSettingCount = 171;

struct ProfileSettingRecord {
  uint32_t id;
  int32_t value;
  WCHAR* text;  // owned (local heap); null for a number
  uint32_t present;
  // 0 saved; kSettingChanged set since the load or the last save;
  // kSettingPresetFill a preset value given to a setting the file lacks
  // (saved at the next save, but dropping it loses nothing).
  uint32_t dirty;
};
inline constexpr uint32_t kSettingChanged = 1;
inline constexpr uint32_t kSettingPresetFill = 2;

// Categories and their tree rows are filled by the category module; the
// store only owns the fields so that closing can write them back.
struct FlashCategoryList {
  void* records;
  MemHandle* handle;
  int32_t count;
  uint8_t loaded;
  // The last read failed: the accessors answer "not read" without reading
  // again until the tree is loaded on purpose (LoadCategories).
  uint8_t unread;
};
