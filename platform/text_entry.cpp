#include "platform/text_entry.h"

namespace {

bool IsSeparator(WCHAR u) { return u == 0x2028 || u == 0x2029; }

bool IsLineBreak(const TextEntryField& field, WCHAR u) {
  return u == 13 || u == 10 || IsSeparator(u) || (field.ownBreak && u == field.ownBreak);
}

}  // namespace

bool IsControlUnit(WCHAR u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

// The format characters (general category Cf) of the basic plane that take
// no room: the soft hyphen, which fonts draw as a hyphen, is not among them.
bool IsZeroWidthFormatUnit(WCHAR u) {
  return u == 0x061C || u == 0x180E || (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2060 && u <= 0x206F) || u == 0xFEFF || (u >= 0xFFF9 && u <= 0xFFFB);
}

uint32_t TakeEnteredText(const TextEntryField& field, const WCHAR* text, uint32_t count, WCHAR* out) {
  uint32_t n = 0;
  auto put = [&](WCHAR u) {
    if (out) out[n] = u;
    ++n;
  };
  // A single-line field's breaks after a taken unit: a space once another
  // unit is taken (none in a number field, where a space is no digit).
  bool breakPending = false;
  for (uint32_t i = 0; i < count;) {
    uint32_t own = field.ownUnits ? field.ownUnits(text + i, count - i) : 0;
    if (own > count - i) own = count - i;
    WCHAR u = text[i];
    if (!own && IsLineBreak(field, u)) {
      if (!field.multiLine) {
        breakPending = n > 0 && !field.digitsOnly;
      } else if (IsSeparator(u)) {
        put(13);
        put(10);
      } else {
        put(u);
      }
      ++i;
      continue;
    }
    if (!own && (IsControlUnit(u) || IsZeroWidthFormatUnit(u) || (field.digitsOnly && (u < u'0' || u > u'9')))) {
      ++i;
      continue;
    }
    if (breakPending) put(u' ');
    breakPending = false;
    for (uint32_t k = 0; k < (own ? own : 1); ++k) put(text[i + k]);
    i += own ? own : 1;
  }
  return n;
}
