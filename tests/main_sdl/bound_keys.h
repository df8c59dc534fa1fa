// Characters the X server's keyboard lacks, bound to keys that carry
// nothing for as long as a BoundKeys lives.
//
// xdotool types such a character through a spare key it binds for the one
// keystroke and unbinds right after. The program looks the key up only
// when it reads the event: one slow to read it (a sanitizer build on a
// busy machine) looks it up after the unbinding and gets nothing, or the
// next character bound there. A character already on a key is typed
// through that key, so bound for the whole typing it cannot be lost.
#pragma once

#include <string>
#include <vector>

namespace newcomer {

class BoundKeys {
 public:
  // Binds every character of `text` outside ASCII that no key carries;
  // nothing when the display cannot be reached (the typing then goes as
  // xdotool does it alone).
  explicit BoundKeys(const std::u16string& text);
  // The keys given back bare.
  ~BoundKeys();
  BoundKeys(const BoundKeys&) = delete;
  BoundKeys& operator=(const BoundKeys&) = delete;

 private:
  void* display_ = nullptr;
  int symbolsPerKey_ = 0;
  std::vector<int> keys_;
};

}  // namespace newcomer
