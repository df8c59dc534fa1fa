/*
 * Keeps the engine's two dictionary order lists, one Chinese and one English, with each
 * dictionary's display settings. BuildDictOrderLists matches records decoded from a saved "Dicts"
 * record to installed slots by creator and dictionary id and keeps their saved order. It then
 * appends newly seen dictionaries sorted by CompareDictOrderRecords and installs both lists on the
 * engine. FreeDictOrderLists encodes the lists before freeing them, so freeing and then building
 * again keeps order and settings. Item functions address entries by list and index, and they reach
 * user-dictionary operations only for open user dictionaries. DictSelection is a separate working
 * copy that splits one list into chosen and other id pairs.
 */
#include "engine/dict_order.h"

#include <algorithm>
#include <cstring>

#include "engine/code_pages.h"
#include "engine/data_file_db.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/string_utils.h"
#include "engine/table_cursor.h"
#include "engine/user_dict.h"
#include "engine/user_dict_import.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t kDefaultIconTextColor = 0xFFFFFF;

// Writes the least significant byte first: 0x11223344 becomes 44 33 22 11.
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Bounded both by orderListCount and by the two-element array, so this returns null while the
// lists do not exist.
DictOrderList* ListAt(DictEngine* engine, uint32_t list) {
  if (!engine || list >= engine->orderListCount || list >= 2) return nullptr;
  return engine->orderLists[list];
}

DictOrderRecord* ItemAt(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderList* l = ListAt(engine, list);
  if (!l || item >= l->count) return nullptr;
  return &l->items[item];
}

// Only these two languages have a list; every other language gives -1 and is kept out of both.
int ListIndexOfLanguage(uint32_t language) {
  if (language == kLanguageChinese) return 0;
  if (language == kLanguageEnglish) return 1;
  return -1;
}

void FreeList(DictOrderList* list) {
  if (!list) return;
  if (list->items) LocalFree(list->items);
  LocalFree(list);
}

// The saved part a newly seen dictionary starts with.
void FillDictOrderRecord(DictEngine* engine, uint16_t slot, DictOrderSaved* saved) {
  // The options start as menu plus search. Reader is added unless the dictionary is a user
  // dictionary without an index, and character dictionaries get fallback where others get toolbar.
  // Both positions start at -1.
  std::memset(saved, 0, sizeof *saved);
  saved->creator = GetDictCreator(engine, slot);
  saved->dictId = static_cast<uint32_t>(GetDictId(engine, slot));
  saved->language = GetDictLanguage(engine, slot);
  saved->transLanguage = GetDictTransLanguage(engine, slot);
  saved->savedPosition = -1;
  saved->savedEntry = -1;
  uint32_t options = kDictOptionMenu | kDictOptionSearch;
  DictSlot* s = engine->slots[slot];
  if (!(s->kind == kDictKindUser && !s->indexed)) options |= kDictOptionReader;
  options |= (GetDictFlags(engine, slot) & kDictFlagCharDict) ? kDictOptionFallback : kDictOptionToolbar;
  saved->options = options;
  GetDictIconText(engine, slot, saved->iconText, kDictIconBufferUnits);
  saved->iconTextColor = kDefaultIconTextColor;
  saved->iconFillColor = GetDictIconColor(engine, slot);
  GetDictMenuName(engine, slot, saved->name, 32);
}

void SetTableMarks(DictOrderRecord* r) {
  // A record with no slot keeps its marks as they are.
  if (r->slot == kOrderNoSlot) return;
  auto slot = static_cast<uint16_t>(r->slot);
  r->has1100 = static_cast<uint8_t>(DictHasTable1100(r->engine, slot));
  r->has1120 = static_cast<uint8_t>(DictHasTable1120(r->engine, slot));
  r->has1130 = static_cast<uint8_t>(DictHasTable1130(r->engine, slot));
}

// True only for a record whose slot is in range and is a user dictionary with a database handle. A
// null record gives false, so callers can pass ItemAt's result straight in.
bool IsOpenUserItem(const DictOrderRecord* r) {
  if (!r || r->slot == kOrderNoSlot) return false;
  DictEngine* engine = r->engine;
  if (r->slot >= engine->slotCount) return false;
  const DictSlot* s = engine->slots[r->slot];
  return s->kind == kDictKindUser && s->db;
}

// Copies exactly `units` values and adds no terminator.
void CopyUnits(WCHAR* dst, const WCHAR* src, uint32_t units) {
  for (uint32_t i = 0; i < units; ++i) dst[i] = src[i];
}

}  // namespace

// Fixed little-endian layout: creator at 0, dictId 4, language 8, transLanguage 12, the two
// positions at 16 and 20, options 24, four icon units from 28, colors at 36 and 40, and 32 name
// units from 44, ending at byte 108.
void DecodeDictOrderSaved(const uint8_t* p, DictOrderSaved* s) {
  s->creator = LoadLe32(p);
  s->dictId = LoadLe32(p + 4);
  s->language = LoadLe32(p + 8);
  s->transLanguage = LoadLe32(p + 12);
  s->savedPosition = static_cast<int32_t>(LoadLe32(p + 16));
  s->savedEntry = static_cast<int32_t>(LoadLe32(p + 20));
  s->options = LoadLe32(p + 24);
  for (int i = 0; i < 4; ++i) s->iconText[i] = LoadLe16(p + 28 + 2 * i);
  s->iconTextColor = LoadLe32(p + 36);
  s->iconFillColor = LoadLe32(p + 40);
  for (int i = 0; i < 32; ++i) s->name[i] = LoadLe16(p + 44 + 2 * i);
  // A record from elsewhere may fill both texts; they are read as texts.
  s->iconText[3] = 0;
  s->name[31] = 0;
}

// Uses the same layout as DecodeDictOrderSaved and writes all four icon units and 32 name units as
// stored, so a round trip keeps every field.
void EncodeDictOrderSaved(const DictOrderSaved* s, uint8_t* p) {
  PutLe32(p, s->creator);
  PutLe32(p + 4, s->dictId);
  PutLe32(p + 8, s->language);
  PutLe32(p + 12, s->transLanguage);
  PutLe32(p + 16, static_cast<uint32_t>(s->savedPosition));
  PutLe32(p + 20, static_cast<uint32_t>(s->savedEntry));
  PutLe32(p + 24, s->options);
  for (int i = 0; i < 4; ++i) PutLe16(p + 28 + 2 * i, s->iconText[i]);
  PutLe32(p + 36, s->iconTextColor);
  PutLe32(p + 40, s->iconFillColor);
  for (int i = 0; i < 32; ++i) PutLe16(p + 44 + 2 * i, s->name[i]);
}

// Non-character dictionaries come first. Then dictionaries whose language differs from their
// translation language, then those without the sort-last flag. Last comes the larger entry count:
// a with 500 and b with 2000 gives d = 1500, so 1 puts a after b. Records without a slot compare
// equal.
int CompareDictOrderRecords(const DictOrderRecord* a, const DictOrderRecord* b) {
  if (a->slot == kOrderNoSlot || b->slot == kOrderNoSlot) return 0;
  DictEngine* engine = a->engine;
  auto sa = static_cast<uint16_t>(a->slot);
  auto sb = static_cast<uint16_t>(b->slot);
  uint32_t fa = GetDictFlags(engine, sa);
  uint32_t fb = GetDictFlags(engine, sb);
  if ((fa ^ fb) & kDictFlagCharDict) return (fa & kDictFlagCharDict) ? 1 : -1;
  bool mixedA = GetDictLanguage(engine, sa) != GetDictTransLanguage(engine, sa);
  bool mixedB = GetDictLanguage(engine, sb) != GetDictTransLanguage(engine, sb);
  if (mixedA != mixedB) return mixedA ? -1 : 1;
  if ((fa ^ fb) & kDictFlagSortLast) return (fa & kDictFlagSortLast) ? 1 : -1;
  // The 64-bit difference cannot overflow for any pair of 32-bit counts.
  int64_t d = int64_t{GetDictEntryCount(engine, sb)} - int64_t{GetDictEntryCount(engine, sa)};
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int BuildDictOrderLists(DictEngine* engine, MemHandle* blob) {
  if (!engine) return 1;
  // Rebuilding discards the "Dicts" record of the old lists.
  if (engine->orderListCount) FreeMemHandle(FreeDictOrderLists(engine));  // never two sets
  DictOrderList* lists[2];
  for (int i = 0; i < 2; ++i) {
    lists[i] = static_cast<DictOrderList*>(LocalAlloc(LPTR, sizeof(DictOrderList)));
    if (!lists[i]) {
      // FreeList ignores null, so this works whichever of the two allocations failed.
      FreeList(lists[0]);
      return 1;
    }
    lists[i]->language = i == 0 ? kLanguageChinese : kLanguageEnglish;
    lists[i]->secondLanguage = 65535;
  }

  // The saved records, each waiting for its installed dictionary.
  uint32_t savedCount = 0;
  DictOrderRecord* saved = nullptr;
  // A record shorter than one part is ignored, and any trailing partial part is dropped. If the
  // allocation fails, every dictionary is treated as new.
  if (blob && GetMemHandleSize(blob) >= kDictOrderPartSize) {
    savedCount = GetMemHandleSize(blob) / kDictOrderPartSize;
    saved = static_cast<DictOrderRecord*>(LocalAlloc(LPTR, size_t{savedCount} * sizeof(DictOrderRecord)));
    if (saved) {
      auto* data = static_cast<const uint8_t*>(LockMemHandle(blob));
      for (uint32_t i = 0; i < savedCount; ++i) {
        saved[i].slot = kOrderNoSlot;
        saved[i].engine = engine;
        DecodeDictOrderSaved(data + size_t{i} * kDictOrderPartSize, &saved[i].saved);
        // These option bits never survive a load.
        saved[i].saved.options &= ~kDictOptionClearedOnLoad;
      }
      UnlockMemHandle(blob);
    } else {
      savedCount = 0;
    }
  }

  // Each slot adds at most one entry, so kMaxDictSlots entries are enough.
  uint16_t newSlots[kMaxDictSlots];
  uint32_t newCount = 0;
  uint32_t capacity[2] = {0, 0};
  for (uint16_t s = 0; s < engine->slotCount; ++s) {
    // Dictionaries with this flag appear in neither list.
    if (GetDictFlags(engine, s) & kDictFlagNoOrderList) continue;
    uint32_t creator = GetDictCreator(engine, s);
    auto id = static_cast<uint32_t>(GetDictId(engine, s));
    DictOrderRecord* match = nullptr;
    // A saved record of no list's language claims nothing: the dictionary
    // is taken as new rather than vanishing from both lists.
    for (uint32_t i = 0; i < savedCount && !match; ++i)
      if (saved[i].saved.creator == creator && saved[i].saved.dictId == id &&
          ListIndexOfLanguage(saved[i].saved.language) >= 0)
        match = &saved[i];
    // The first saved record with matching ids decides. If an earlier slot with the same ids
    // already claimed it, this slot is left out of both lists; capacity counts only the claim.
    if (match) {
      if (match->slot == kOrderNoSlot) {
        match->slot = s;
        int l = ListIndexOfLanguage(match->saved.language);
        if (l >= 0) ++capacity[l];
      }
      continue;
    }
    // A new dictionary of neither language is left out.
    int l = ListIndexOfLanguage(GetDictLanguage(engine, s));
    if (l < 0) continue;
    ++capacity[l];
    newSlots[newCount++] = s;
  }

  for (int l = 0; l < 2; ++l) {
    if (capacity[l] == 0) continue;
    lists[l]->items = static_cast<DictOrderRecord*>(LocalAlloc(LPTR, capacity[l] * sizeof(DictOrderRecord)));
    // If the allocation fails, capacity stays 0 and both fill loops skip that list.
    if (lists[l]->items) lists[l]->capacity = static_cast<uint16_t>(capacity[l]);
  }

  // Saved order first; a saved record whose dictionary is gone, a second
  // record of one dictionary and one of another language are dropped.
  for (uint32_t i = 0; i < savedCount; ++i) {
    if (saved[i].slot == kOrderNoSlot) continue;
    int l = ListIndexOfLanguage(saved[i].saved.language);
    if (l < 0 || lists[l]->count >= lists[l]->capacity) continue;
    lists[l]->items[lists[l]->count++] = saved[i];
  }
  if (saved) LocalFree(saved);

  // New items start here, so sorting moves only them and the saved order stays as it was.
  uint16_t firstNew[2] = {lists[0]->count, lists[1]->count};
  for (uint32_t k = 0; k < newCount; ++k) {
    uint16_t s = newSlots[k];
    int l = ListIndexOfLanguage(GetDictLanguage(engine, s));
    // Every entry in newSlots was checked for a list language above, so l is never -1 here.
    if (lists[l]->count >= lists[l]->capacity) continue;
    DictOrderRecord& r = lists[l]->items[lists[l]->count++];
    r.slot = s;
    r.engine = engine;
    FillDictOrderRecord(engine, s, &r.saved);
  }
  for (int l = 0; l < 2; ++l) {
    DictOrderRecord* begin = lists[l]->items + firstNew[l];
    DictOrderRecord* end = lists[l]->items + lists[l]->count;
    if (end - begin > 1)
      std::stable_sort(begin, end, [](const DictOrderRecord& a, const DictOrderRecord& b) {
        return CompareDictOrderRecords(&a, &b) < 0;
      });
    // Table marks are refreshed for every item, including those restored from saved records.
    for (uint16_t i = 0; i < lists[l]->count; ++i) SetTableMarks(&lists[l]->items[i]);
  }

  engine->orderLists[0] = lists[0];
  engine->orderLists[1] = lists[1];
  engine->orderListCount = 2;
  // Returns 1 when no slot exists, even though empty lists have been installed.
  return engine->slotCount == 0 ? 1 : 0;
}

// Returns null when the lists are missing or both are empty. Chinese items are written first, then
// English. Build assigns each record to a list by its language, not by its position.
MemHandle* SaveDictOrderLists(DictEngine* engine) {
  if (!engine || engine->orderListCount < 2) return nullptr;
  uint32_t total = uint32_t{engine->orderLists[0]->count} + engine->orderLists[1]->count;
  if (total == 0) return nullptr;
  MemHandle* blob = NewMemHandle(total * kDictOrderPartSize);
  if (!blob) return nullptr;
  auto* p = static_cast<uint8_t*>(LockMemHandle(blob));
  for (int l = 0; l < 2; ++l) {
    const DictOrderList* list = engine->orderLists[l];
    for (uint16_t i = 0; i < list->count; ++i, p += kDictOrderPartSize) EncodeDictOrderSaved(&list->items[i].saved, p);
  }
  UnlockMemHandle(blob);
  return blob;
}

// The returned record is the caller's to free, and may be null.
MemHandle* FreeDictOrderLists(DictEngine* engine) {
  if (!engine) return nullptr;
  MemHandle* blob = SaveDictOrderLists(engine);
  for (int l = 0; l < 2; ++l) {
    FreeList(engine->orderLists[l]);
    engine->orderLists[l] = nullptr;
  }
  engine->orderListCount = 0;
  return blob;
}

// Goes through the encoded record so saved order and settings survive while new slots are sorted
// in. Always returns 0.
int RebuildDictOrderLists(DictEngine* engine) {
  MemHandle* blob = FreeDictOrderLists(engine);
  BuildDictOrderLists(engine, blob);
  FreeMemHandle(blob);
  return 0;
}

int AddDictionaries(DictEngine* engine, DbFile* const* files, uint32_t count) {
  if (!engine) return 0;
  // New readers are appended up to kMaxEngineReaders, and files must hold count entries. Slots are
  // built for the new readers only.
  uint16_t first = engine->readerCount;
  for (uint32_t i = 0; i < count && engine->readerCount < kMaxEngineReaders; ++i) {
    if (!files[i]) continue;
    DataFileDb* db = OpenDataFileDb(files[i], engine->cache);
    if (db) engine->readers[engine->readerCount++] = db;
  }
  if (engine->readerCount == first) return 0;
  uint16_t slotsBefore = engine->slotCount;
  BuildDictSlots(engine, engine->readers + first, engine->readerCount - first, nullptr, 0);
  // The lists are rebuilt only when new slots appeared. Returns 0 whatever was added.
  if (engine->slotCount > slotsBefore) RebuildDictOrderLists(engine);
  // Rebuilt over every reader; callers fetch anything handed out before again.
  FreeCodePages(engine);
  LoadCodePages(engine, engine->readers, engine->readerCount);
  ReloadEngineResources(engine);
  return 0;
}

// Searches Chinese items, then English, and returns the first record with this slot.
DictOrderRecord* FindDictOrderRecord(DictEngine* engine, uint16_t slot) {
  for (uint32_t l = 0; engine && l < engine->orderListCount; ++l) {
    DictOrderList* list = engine->orderLists[l];
    for (uint16_t i = 0; i < list->count; ++i)
      if (list->items[i].slot == slot) return &list->items[i];
  }
  return nullptr;
}

uint16_t GetDictListCount(DictEngine* engine) { return engine ? engine->orderListCount : 0; }

uint16_t GetDictListLanguage(DictEngine* engine, uint32_t list) {
  DictOrderList* l = ListAt(engine, list);
  // Without a list, the language reported is 65534.
  return l ? l->language : 65534;
}

uint16_t GetDictListLength(DictEngine* engine, uint32_t list) {
  DictOrderList* l = ListAt(engine, list);
  // Without a list, the length reported is 1.
  return l ? l->count : 1;
}

int GetDictListItem(DictEngine* engine, uint32_t list, uint32_t item, DictListItemView* view) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!r || !view) return 1;
  // The view is zeroed first. Name and icon are copied to 31 and 3 units with forced terminators,
  // and only the user option bits are exposed.
  std::memset(view, 0, sizeof *view);
  CopyUnits(view->name, r->saved.name, 31);
  view->name[31] = 0;
  CopyUnits(view->iconText, r->saved.iconText, 3);
  view->iconText[3] = 0;
  view->iconTextColor = r->saved.iconTextColor;
  view->iconFillColor = r->saved.iconFillColor;
  view->options = r->saved.options & kDictOptionUserBits;
  return 0;
}

int SetDictListItem(DictEngine* engine, uint32_t list, uint32_t item, const DictListItemView* view) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!r || !view) return 1;
  // ASCII lowercase is uppercased, so "abc" is stored as "ABC"; other units are kept.
  for (int i = 0; i < 3; ++i) {
    WCHAR c = view->iconText[i];
    r->saved.iconText[i] = (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  }
  r->saved.iconText[3] = 0;
  r->saved.iconTextColor = view->iconTextColor;
  r->saved.iconFillColor = view->iconFillColor;
  // Option bits outside kDictOptionUserBits keep their stored values.
  r->saved.options = (r->saved.options & ~kDictOptionUserBits) | (view->options & kDictOptionUserBits);
  // For an open user dictionary the new icon is also passed to SetUserDictIcon.
  if (IsOpenUserItem(r)) {
    WCHAR text[4];
    CopyUnits(text, r->saved.iconText, 4);
    SetUserDictIcon(engine, static_cast<uint16_t>(r->slot), text, view->iconTextColor, view->iconFillColor);
  }
  return 0;
}

int ResetDictListItem(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!r || r->slot == kOrderNoSlot || r->slot >= engine->slotCount) return 1;
  auto slot = static_cast<uint16_t>(r->slot);
  // The user dictionary's icon is first cleared with null text and zero colors.
  if (IsOpenUserItem(r)) SetUserDictIcon(engine, slot, nullptr, 0, 0);
  DictOrderSaved defaults;
  FillDictOrderRecord(engine, slot, &defaults);
  // Only options, icon text and colors go back to defaults; name, ids and positions are kept.
  r->saved.options = defaults.options;
  CopyUnits(r->saved.iconText, defaults.iconText, 4);
  r->saved.iconFillColor = defaults.iconFillColor;
  r->saved.iconTextColor = defaults.iconTextColor;
  return 0;
}

int RemoveDictListPlaceholder(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  // Only an item without a dictionary can be removed.
  if (!r || r->slot != kOrderNoSlot) return 1;
  DictOrderList* l = engine->orderLists[list];
  // Shifts the later items down: with count 5 and item 1, three records move.
  std::memmove(r, r + 1, (l->count - item - 1) * sizeof(DictOrderRecord));
  --l->count;
  return 0;
}

int MoveDictListItemDown(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderList* l = ListAt(engine, list);
  // The last item cannot move down. Moving an item up is the same as moving down the one before
  // it.
  if (!l || item + 1 >= l->count) return 1;
  std::swap(l->items[item], l->items[item + 1]);
  return 0;
}

int IsDictListItemDict(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  return r && r->slot != kOrderNoSlot ? 1 : 0;
}

int IsDictListItemOpen(DictEngine* engine, uint32_t list, uint32_t item) {
  return IsOpenUserItem(ItemAt(engine, list, item)) ? 1 : 0;
}

int GetDictListItemState(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!r || r->slot == kOrderNoSlot || r->slot >= engine->slotCount) return 1;
  const DictSlot* s = engine->slots[r->slot];
  // User dictionaries report the low byte of editLock, other dictionaries 0, and items without a
  // dictionary 1.
  return s->kind == kDictKindUser ? static_cast<int>(s->editLock & 0xFF) : 0;
}

int IsDictListItemEditable(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  // Editable means an open user dictionary without a search index.
  return IsOpenUserItem(r) && !r->engine->slots[r->slot]->indexed ? 1 : 0;
}

int SetDictListItemText(DictEngine* engine, uint32_t list, uint32_t item, int what, const WCHAR* text) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  auto slot = static_cast<uint16_t>(r->slot);
  // A `what` outside the user-dictionary texts returns 0 without changing anything.
  if (what < kDictItemShortName || what > kDictItemCopyright) return 0;
  // The user-dictionary texts are numbered from 0 in the same order.
  if (SetUserDictText(engine, slot, what - kDictItemShortName, text) != 0) return 1;
  // The item's name is the menu name, as a new item takes it: the lists
  // and the menus name the dictionary alike.
  if (what == kDictItemMenuName) GetDictMenuName(engine, slot, r->saved.name, 32);
  return 0;
}

int GetDictListItemIds(DictEngine* engine, uint32_t list, uint32_t item, uint32_t* creator, uint32_t* dictId) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  auto slot = static_cast<uint16_t>(r->slot);
  if (creator) *creator = GetDictCreator(engine, slot);
  if (dictId) *dictId = static_cast<uint32_t>(GetDictId(engine, slot));
  return 0;
}

// Writes creator and then dictId as 8 bytes, starting at kExportRecordCreatorOffset.
int GetDictListItemIds2(DictEngine* engine, uint32_t list, uint32_t item, uint8_t* exportRecord) {
  uint32_t ids[2];
  if (!exportRecord || GetDictListItemIds(engine, list, item, &ids[0], &ids[1]) != 0) return 1;
  // Byte by byte: the record is little-endian whatever the host, and the
  // caller's buffer need not be aligned.
  uint8_t* out = exportRecord + kExportRecordCreatorOffset;
  for (uint32_t v : ids)
    for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(v >> (8 * i));
  return 0;
}

int GetDictListItemImportRange(DictEngine* engine, uint32_t list, uint32_t item, uint32_t* first, uint32_t* last,
                               uint32_t* count) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  return GetLastUserDictImport(engine, static_cast<uint16_t>(r->slot), first, last, count);
}

int UndoDictListItemImport(DictEngine* engine, uint32_t list, uint32_t item) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  return UndoLastUserDictImport(engine, static_cast<uint16_t>(r->slot));
}

int SetDictListItemEditLock(DictEngine* engine, uint32_t list, uint32_t item, int on, UserDictProgress* progress) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  return SetUserDictEditLock(engine, static_cast<uint16_t>(r->slot), on, progress);
}

int IndexDictListItem(DictEngine* engine, uint32_t list, uint32_t item, UserDictProgress* progress) {
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!IsOpenUserItem(r)) return 1;
  return BuildUserDictSearchIndex(engine, static_cast<uint16_t>(r->slot), progress);
}

int GetDictListItemText(DictEngine* engine, uint32_t list, uint32_t item, int what, WCHAR* buf, uint32_t n) {
  if (!buf || n == 0) return 1;
  // The buffer is emptied first, so every failure leaves an empty string.
  buf[0] = 0;
  DictOrderRecord* r = ItemAt(engine, list, item);
  if (!r || r->slot == kOrderNoSlot || r->slot >= engine->slotCount) return 1;
  auto slot = static_cast<uint16_t>(r->slot);
  DictSlot* s = engine->slots[slot];
  bool user = s->kind == kDictKindUser;
  switch (what) {
    case kDictItemShortName:
      return GetDictShortName(engine, slot, buf, n);
    case kDictItemMenuName:
      return GetDictMenuName(engine, slot, buf, n);
    case kDictItemLongName:
    case kDictItemCopyright: {
      // User dictionaries read these as named texts. Others take them from the primary data file,
      // and the copy returned is freed here.
      if (user) return GetUserDictTextByName(s, what == kDictItemLongName ? "DictName" : "DictCopyright", buf, n);
      WCHAR* text = nullptr;
      if (what == kDictItemLongName) {
        GetCursorDataFileTexts(s->primary, nullptr, &text, nullptr);
      } else {
        GetCursorDataFileTexts(s->primary, nullptr, nullptr, &text);
      }
      if (!text) return 1;
      WideStrCopyN(buf, text, n);
      LocalFree(text);
      return 0;
    }
    case kDictItemCreated: {
      if (!user) return 1;
      WCHAR text[kSecondsTextSize];
      FormatSecondsAsText(s->fileCreated, text, true, true);
      WideStrCopyN(buf, text, n);
      return 0;
    }
    case kDictItemEntryCount: {
      // Needs room for at least 20 units.
      if (n < 20) return 1;
      WideFromInt(buf, static_cast<int32_t>(GetDictEntryCount(engine, slot)));
      return 0;
    }
    default:
      return 1;
  }
}

DictSelection* NewDictSelection(DictEngine* engine, uint32_t language, const DictIdPair* pairs, uint32_t count) {
  auto* sel = static_cast<DictSelection*>(LocalAlloc(LPTR, sizeof(DictSelection)));
  if (!sel) return nullptr;
  sel->engine = engine;
  sel->language = language;
  DictOrderList* list = nullptr;
  for (uint32_t l = 0; engine && l < engine->orderListCount; ++l)
    if (engine->orderLists[l]->language == language) list = engine->orderLists[l];
  uint32_t size = list ? list->count : 0;
  // Room is for at least one pair, so an empty list still yields valid arrays. Both arrays hold
  // the whole list, since each item lands in exactly one of them.
  size_t room = (size ? size : 1) * sizeof(DictIdPair);
  sel->chosen = static_cast<DictIdPair*>(LocalAlloc(LPTR, room));
  sel->others = static_cast<DictIdPair*>(LocalAlloc(LPTR, room));
  auto* taken = static_cast<uint8_t*>(LocalAlloc(LPTR, size ? size : 1));
  if (!sel->chosen || !sel->others || !taken) {
    if (taken) LocalFree(taken);
    int32_t ignored;
    LocalFree(FreeDictSelection(sel, &ignored));
    return nullptr;
  }

  auto valid = [&](const DictIdPair& p) {
    // Rejects the two reserved ids, ids with no installed slot, and slots of another language
    // unless language is 65535.
    if (p.dictId == 0xFFFFFFFEu || p.dictId == 0xFFFFFFFFu) return false;
    uint16_t slot = FindDictSlot(engine, p.creator, p.dictId);
    if (slot == kNoDictSlot) return false;
    return language == 65535 || GetDictLanguage(engine, slot) == language;
  };
  uint32_t validCount = 0;
  for (uint32_t i = 0; pairs && i < count; ++i)
    if (valid(pairs[i])) ++validCount;

  // With no usable pair, every list item is chosen in list order.
  if (validCount == 0) {
    for (uint32_t i = 0; i < size; ++i) {
      sel->chosen[sel->chosenCount++] = {list->items[i].saved.creator, list->items[i].saved.dictId};
      taken[i] = 1;
    }
  } else {
    // Chosen items follow the order of `pairs`. A valid pair that matches no list item adds
    // nothing.
    for (uint32_t k = 0; k < count; ++k) {
      if (!valid(pairs[k])) continue;
      // Each list item is chosen at most once, however often it is named.
      for (uint32_t i = 0; i < size; ++i) {
        const DictOrderSaved& s = list->items[i].saved;
        if (taken[i] || s.creator != pairs[k].creator || s.dictId != pairs[k].dictId) continue;
        sel->chosen[sel->chosenCount++] = {s.creator, s.dictId};
        taken[i] = 1;
        break;
      }
    }
  }
  // Every item not chosen goes to others in list order, so chosenCount plus otherCount equals the
  // list length.
  for (uint32_t i = 0; i < size; ++i)
    if (!taken[i]) sel->others[sel->otherCount++] = {list->items[i].saved.creator, list->items[i].saved.dictId};
  LocalFree(taken);
  return sel;
}

DictIdPair* GetDictSelectionItems(DictSelection* selection, int others) {
  if (!selection) return nullptr;
  return others ? selection->others : selection->chosen;
}

// Op 0 moves up and op 1 moves down, with *index following the item. Op 2 moves from others to
// chosen and op 3 the reverse, appending at the end of the target. There *index stays at the same
// position in the source, stepping back if it fell off the end: with fromCount 3 and index 2,
// index becomes 1.
void MoveDictSelectionItem(DictSelection* sel, int op, int32_t* index) {
  if (!sel || !index || op < 0) return;
  int32_t i = *index;
  switch (op) {
    case 0:
      if (i >= 1 && i < sel->chosenCount) {
        std::swap(sel->chosen[i], sel->chosen[i - 1]);
        --*index;
      }
      break;
    case 1:
      if (i >= 0 && i + 1 < sel->chosenCount) {
        std::swap(sel->chosen[i], sel->chosen[i + 1]);
        ++*index;
      }
      break;
    case 2:
    case 3: {
      DictIdPair* from = op == 2 ? sel->others : sel->chosen;
      int32_t& fromCount = op == 2 ? sel->otherCount : sel->chosenCount;
      DictIdPair* to = op == 2 ? sel->chosen : sel->others;
      int32_t& toCount = op == 2 ? sel->chosenCount : sel->otherCount;
      if (i < 0 || i >= fromCount) break;
      DictIdPair moved = from[i];
      std::memmove(from + i, from + i + 1, size_t(fromCount - i - 1) * sizeof(DictIdPair));
      --fromCount;
      to[toCount++] = moved;
      if (*index >= fromCount) --*index;
      break;
    }
    default:
      break;
  }
}

// The caller owns the returned chosen array, and *count receives its length. A null selection
// gives null and 0.
DictIdPair* FreeDictSelection(DictSelection* selection, int32_t* count) {
  if (count) *count = 0;
  if (!selection) return nullptr;
  DictIdPair* chosen = selection->chosen;
  if (count) *count = selection->chosenCount;
  if (selection->others) LocalFree(selection->others);
  LocalFree(selection);
  return chosen;
}

int GetDictSelectionName(DictSelection* selection, int others, int32_t item, WCHAR* buf, uint32_t n) {
  if (!selection) return 1;
  int32_t count = others ? selection->otherCount : selection->chosenCount;
  if (item < 0 || item >= count) return 1;
  const DictIdPair& p = (others ? selection->others : selection->chosen)[item];
  // The slot is looked up again on each call, so a pair whose dictionary is no longer installed
  // returns 1.
  if (p.dictId == 0xFFFFFFFFu) return 1;
  uint16_t slot = FindDictSlot(selection->engine, p.creator, p.dictId);
  if (slot == kNoDictSlot) return 1;
  GetDictMenuName(selection->engine, slot, buf, n);
  return 0;
}
