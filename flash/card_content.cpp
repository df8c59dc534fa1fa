#include "flash/card_content.h"

#include <cstring>
#include <string>

#include "engine/entry_formatter.h"
#include "engine/lookup_services.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/card_entries.h"
#include "flash/card_rows.h"
#include "flash/store.h"
#include "platform/engine_lock.h"

namespace {

// FormatEntryText's flags: the one-line form and the second display mode,
// which puts the entry's other headword form first.
constexpr uint32_t kEntryOneLine = 0x2;
constexpr uint32_t kEntrySecondMode = 0x1000000;

int Put(MemHandle* handle, const std::u16string& text) {
  const uint32_t bytes = static_cast<uint32_t>((text.size() + 1) * sizeof(WCHAR));
  if (GetMemHandleSize(handle) < bytes && ResizeMemHandle(handle, bytes) != 0) return 1;
  std::memcpy(handle->data, text.c_str(), bytes);
  return 0;
}

struct CardTexts {
  std::u16string field[4];  // headword, alternative headword, pronunciation (as shown), stored definition
};

int ReadTexts(FlashcardStore* store, int32_t card, CardTexts* t) {
  MemHandle* h = NewMemHandle(2);
  if (!h) return 1;
  for (uint32_t f = kCardFieldHeadword; f <= kCardFieldDefinition; ++f) {
    if (GetCardStoredText(store, card, f, h) != 0) {
      FreeMemHandle(h);
      return 1;
    }
    t->field[f] = static_cast<const char16_t*>(h->data);
  }
  FreeMemHandle(h);
  // Shown, a Chinese card's pronunciation is pinyin as the program writes
  // it, not the key form it is stored and searched in.
  std::u16string& pron = t->field[kCardFieldPronunciation];
  if (!pron.empty() && GetCardLanguage(store, card) == kCardLanguageChinese)
    pron = ReadablePronunciation(store->engine, pron);
  return 0;
}

// The size code's payload: two units with bit 15 set, high 15 bits first.
std::u16string Sized(const std::u16string& text, uint32_t size) {
  if (size == 0 || text.empty()) return text;
  std::u16string out{kStyleSizeOn, static_cast<char16_t>(0x8000 | ((size >> 15) & 0x7FFF)),
                     static_cast<char16_t>(0x8000 | (size & 0x7FFF))};
  return out + text + kStyleSizeOff;
}

// The card's own lines under the field bits.
std::u16string OwnText(const CardTexts& t, uint32_t fields, uint32_t headwordSize) {
  const char16_t separator = (fields & kContentOneLine) ? u' ' : u'\n';
  std::u16string out;
  auto line = [&](const std::u16string& s) {
    if (s.empty()) return;
    if (!out.empty()) out += separator;
    out += s;
  };
  if (fields & kContentHeadword) {
    const std::u16string& hw = t.field[kCardFieldHeadword];
    const std::u16string& alt = t.field[kCardFieldAltHeadword];
    const bool altFirst = (fields & kContentAltFirst) && !alt.empty();
    std::u16string head = altFirst ? alt : hw;
    const std::u16string& other = altFirst ? hw : alt;
    if (!other.empty() && other != head) head += u" [" + other + u"]";
    line((fields & kContentOneLine) ? head : Sized(head, headwordSize));
  }
  if (fields & kContentPronunciation) line(t.field[kCardFieldPronunciation]);
  if (fields & kContentDefinition) line(t.field[kCardFieldDefinition]);
  return out;
}

// The linked entry's rendering, or false when the card has no link that
// can be read (the dictionary is closed or the entry is gone).
bool LinkedText(FlashcardStore* store, int32_t card, uint32_t fields, uint32_t headwordSize, MemHandle* handle,
                std::u16string* out) {
  uint16_t slot = kNoCardSlot;
  int32_t entry = -1;
  if (ResolveCardEntry(store, card, &slot, &entry) != 0 || entry < 0) return false;
  if (fields & kContentDefinitionOnly) {
    EngineLockGuard lock;
    *out = GetLinkedEntryDefinition(store->engine, slot, static_cast<uint32_t>(entry));
    return true;
  }
  uint32_t flags = 0;
  if (fields & kContentOneLine) flags |= kEntryOneLine;
  if (fields & kContentAltFirst) flags |= kEntrySecondMode;
  EngineLockGuard lock;
  if (FormatEntryTextAtHeadSize(store->engine, handle, slot, static_cast<uint32_t>(entry), flags, headwordSize) != 0)
    return false;
  *out = static_cast<const char16_t*>(handle->data);
  return true;
}

}  // namespace

int BuildCardContent(FlashcardStore* store, const CardContentRecord* content) {
  if (!store || !content || !content->text) return 1;
  CardTexts t;
  if (ReadTexts(store, content->card, &t) != 0) return 1;
  const uint32_t fields = content->fields;
  const bool wantsLink =
      (fields & kContentLinkedEntry) && !((fields & kContentStoredFirst) && !t.field[kCardFieldDefinition].empty());
  const uint32_t head = content->headwordSize;
  if (!wantsLink) return Put(content->text, OwnText(t, fields, head));
  std::u16string linked;
  if (LinkedText(store, content->card, fields, head, content->text, &linked)) return Put(content->text, linked);
  // An unlinked card simply shows its fields; a link that leads nowhere
  // says so before them.
  std::u16string own = OwnText(t, fields, head);
  if (!IsCardUnlinked(store, content->card) && !(fields & kContentNoNote))
    own = std::u16string(kMissingLinkNote) + (own.empty() ? u"" : u"\n") + own;
  return Put(content->text, own);
}

int CardAltHeadwordFirst(FlashcardStore* store) {
  return store && store->engine && GetPref(store->engine, kPrefDisplayMode) ? 1 : 0;
}

int GetCardDisplayText(FlashcardStore* store, int32_t card, MemHandle* handle) {
  CardContentRecord content{};
  content.card = card;
  content.fields = kCardListMask | (CardAltHeadwordFirst(store) ? kContentAltFirst : 0u);
  content.text = handle;
  return BuildCardContent(store, &content);
}

int GetCardFieldText(FlashcardStore* store, int32_t card, uint32_t field, MemHandle* handle) {
  if (GetCardStoredText(store, card, field, handle) != 0) return 1;
  if (field != kCardFieldDefinition || static_cast<const char16_t*>(handle->data)[0] != 0) return 0;
  // No stored definition: a linked card shows its entry's, while the
  // dictionary can be read.
  CardContentRecord content{};
  content.card = card;
  content.fields = kLinkedDefinitionMask | (CardAltHeadwordFirst(store) ? kContentAltFirst : 0u);
  content.text = handle;
  return BuildCardContent(store, &content);
}
