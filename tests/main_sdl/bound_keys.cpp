/*
 * Binds characters that no key on the X server's keyboard carries to spare keys, and gives those
 * keys back when the object dies. The constructor opens its own display connection, reads the
 * keyboard map, and binds each wanted keysym to a key with no symbols. The destructor clears those
 * keys and closes the connection.
 */
#include "tests/main_sdl/bound_keys.h"

#include <X11/Xlib.h>

namespace newcomer {

namespace {

// The keysym of a character: Latin-1 as it is, the rest of the basic plane
// at 0x01000000 above its code.
KeySym SymbolOf(char16_t c) { return c < 0x100 ? KeySym{c} : KeySym{0x01000000u | c}; }

}  // namespace

BoundKeys::BoundKeys(const std::u16string& text) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  display_ = display;
  int first = 0, last = 0;
  XDisplayKeycodes(display, &first, &last);
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &symbolsPerKey_);
  if (!map) return;
  std::vector<KeySym> wanted;
  for (char16_t c : text) {
    const KeySym symbol = SymbolOf(c);
    // ASCII, lone UTF-16 surrogate halves and symbols some key already carries are skipped. For
    // example, 你 (0x4F60) becomes keysym 0x01004F60 and is kept only when no keycode maps it.
    if (c < 0x80 || (c >= 0xD800 && c < 0xE000) || XKeysymToKeycode(display, symbol) != 0) continue;
    bool listed = false;
    for (KeySym w : wanted) listed = listed || w == symbol;
    if (!listed) wanted.push_back(symbol);
  }
  // keys_.size() is also the index of the next wanted symbol. The loop stops once each has a key;
  // if the bare keys run out, the remaining characters stay unbound.
  for (int key = first; key <= last && keys_.size() < wanted.size(); ++key) {
    bool bare = true;
    // The map is flat, one row of symbolsPerKey_ entries per keycode counted from `first`.
    for (int i = 0; i < symbolsPerKey_; ++i) bare = bare && map[(key - first) * symbolsPerKey_ + i] == NoSymbol;
    if (!bare) continue;
    // The same symbol goes in every column, so a held modifier still yields the character.
    std::vector<KeySym> symbols(static_cast<size_t>(symbolsPerKey_), wanted[keys_.size()]);
    XChangeKeyboardMapping(display, key, symbolsPerKey_, symbols.data(), 1);
    keys_.push_back(key);
  }
  XFree(map);
  // Flushed now so the bindings reach the server before any typing starts.
  XSync(display, False);
}

BoundKeys::~BoundKeys() {
  auto* display = static_cast<Display*>(display_);
  if (!display) return;
  std::vector<KeySym> bare(static_cast<size_t>(symbolsPerKey_), NoSymbol);
  // Only the keys this object bound are cleared.
  for (int key : keys_) XChangeKeyboardMapping(display, key, symbolsPerKey_, bare.data(), 1);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace newcomer
