#include "flash/card_entries.h"

#include <cstring>
#include <string>

#include "engine/dict_set.h"
#include "engine/entry_fetch.h"
#include "engine/entry_formatter.h"
#include "engine/lookup_services.h"
#include "engine/mem_handle.h"
#include "engine/text_buffer.h"
#include "flash/card_rows.h"
#include "flash/flash_sql.h"
#include "flash/store.h"
#include "platform/engine_lock.h"

namespace {

// Longest entry text a card takes from a dictionary (headword, reading).
constexpr uint32_t kEntryPartMax = 512;

// A dictionary's reading marks do not belong in a card: superscript
// digits, parenthesised parts and "/" with the character after it.
std::u16string CleanBuiltinText(const std::u16string& text) {
  std::u16string out;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'(' || c == 0xFF08) {
      ++depth;
      continue;
    }
    if ((c == u')' || c == 0xFF09) && depth > 0) {
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if ((c >= 0x2070 && c <= 0x2079) || c == 0x00B2 || c == 0x00B3 || c == 0x00B9) continue;
    if (c == u'/') {
      ++i;  // the mark and the character it names
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string FetchPart(DictEngine* engine, uint16_t slot, uint32_t entry, int pronunciation) {
  WCHAR buffer[kEntryPartMax] = {};
  if (FetchEntryPart(engine, slot, entry, buffer, kEntryPartMax, pronunciation, 0) != 0) return {};
  buffer[kEntryPartMax - 1] = 0;
  return Str(buffer);
}

// The text after headword and reading (field classes 2-5) that a card of a
// text-lending dictionary keeps as its definition.
constexpr uint32_t kDefinitionClasses = 0x3C;
constexpr uint32_t kCardDefinitionMax = 4096;
std::u16string GetEntryCardDefinition(DictEngine* engine, uint16_t slot, uint32_t entry) {
  std::u16string buffer(kCardDefinitionMax, u'\0');
  EntryFetchRequest request{};
  request.slot = slot;
  request.entry = entry;
  request.options = kFetchClassMask;
  request.suppressStyles = 0xFFFFFFFFu;
  request.classMask = kDefinitionClasses;
  TextBuffer tb{reinterpret_cast<WCHAR*>(buffer.data()), kCardDefinitionMax, nullptr, 0};
  if (FetchDictEntryText(engine, &request, &tb) != 0) return {};
  buffer[kCardDefinitionMax - 1] = 0;
  return Str(reinterpret_cast<const WCHAR*>(buffer.c_str()));
}

bool IsSyllableCode(char16_t c) { return c >= 0xE000 && c <= 0xE9EF; }

// The second headword form of the entry; empty when the fetch fails.
std::u16string FetchSecondForm(DictEngine* engine, uint16_t slot, uint32_t entry) {
  WCHAR buffer[kEntryPartMax] = {};
  EntryFetchRequest request{};
  request.slot = slot;
  request.entry = entry;
  request.options = kFetchOneLine | kFetchClassMask | kFetchSecondFormFirst;
  request.suppressStyles = 0xFFFFFFFFu;
  request.classMask = 0x1;
  TextBuffer tb{buffer, kEntryPartMax, nullptr, 0};
  if (FetchDictEntryText(engine, &request, &tb) != 0) return {};
  buffer[kEntryPartMax - 1] = 0;
  return Str(buffer);
}

// A slot lends its entries while it is open and readable. A user
// dictionary locked for editing still counts: it stays readable. Kept in
// one place so that a narrower rule changes only here.
bool IsDictSlotFlagged(DictEngine* engine, uint16_t slot) { return engine && slot < GetDictCount(engine); }

WCHAR* NewText(const std::u16string& text) {
  if (text.empty()) return nullptr;
  auto* out = static_cast<WCHAR*>(MemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

}  // namespace

void ReadEntryTexts(DictEngine* engine, uint16_t slot, uint32_t entry, std::u16string* hw, std::u16string* althw,
                    std::u16string* pron) {
  *hw = FetchPart(engine, slot, entry, 0);
  althw->clear();
  pron->clear();
  if (GetDictLanguage(engine, slot) == kCardLanguageChinese) {
    *althw = FetchSecondForm(engine, slot, entry);
    *pron = FetchPart(engine, slot, entry, 1);
  }
  if (GetDictFlags(engine, slot) & kDictFlagCharDict) {
    for (size_t i = 0; i < pron->size(); ++i)
      if (IsSyllableCode((*pron)[i]) || (i > 0 && (*pron)[i] == u' ')) {
        pron->resize(IsSyllableCode((*pron)[i]) ? i + 1 : i);
        break;
      }
  }
  if (GetDictKind(engine, slot) != kDictKindUser) {
    *hw = CleanBuiltinText(*hw);
    *althw = CleanBuiltinText(*althw);
    *pron = CleanBuiltinText(*pron);
  }
}

int GetCardEntryTexts(FlashcardStore* store, uint16_t slot, uint32_t entry, WCHAR** hw, WCHAR** althw, WCHAR** pron) {
  for (WCHAR** out : {hw, althw, pron})
    if (out) *out = nullptr;
  if (!store || !IsDictSlotFlagged(store->engine, slot)) return 1;
  EngineLockGuard lock;
  std::u16string h, a, p;
  ReadEntryTexts(store->engine, slot, entry, &h, &a, &p);
  if (hw) *hw = NewText(h);
  if (althw) *althw = NewText(a);
  if (pron) *pron = NewText(p);
  return 0;
}

WCHAR* GetEntryDefinitionText(FlashcardStore* store, uint16_t slot, uint32_t entry) {
  if (!store || !IsDictSlotFlagged(store->engine, slot)) return nullptr;
  EngineLockGuard lock;
  return NewText(GetEntryCardDefinition(store->engine, slot, entry));
}

int ResolveCardEntry(FlashcardStore* store, int32_t card, uint16_t* slot, int32_t* entry) {
  if (slot) *slot = kNoCardSlot;
  if (entry) *entry = -1;
  int32_t creator = -1, dictId = -1, key = -1;
  if (!store || GetCardDictRef(store, card, &creator, &dictId, &key) != 0) return 1;
  if (dictId == 0 || dictId == -1 || creator == -1) return 1;
  EngineLockGuard lock;
  const uint16_t found = FindDictSlot(store->engine, static_cast<uint32_t>(creator), static_cast<uint32_t>(dictId));
  if (found >= GetDictCount(store->engine)) return 1;
  if (slot) *slot = found;
  if (entry) *entry = MapDictEntryId(store->engine, found, key);
  return 0;
}

int IsCardLinkedToUserDict(FlashcardStore* store, int32_t card) {
  uint16_t slot = kNoCardSlot;
  if (ResolveCardEntry(store, card, &slot, nullptr) != 0) return 0;
  EngineLockGuard lock;
  return GetDictKind(store->engine, slot) == kDictKindUser ? 1 : 0;
}


std::u16string GetLinkedEntryDefinition(DictEngine* engine, uint16_t slot, uint32_t entry) {
  if (!IsDictSlotFlagged(engine, slot)) return {};
  return GetEntryCardDefinition(engine, slot, entry);
}

