#include "app/app_keys.h"

#include "engine/preferences.h"
#include "platform/shell.h"

namespace {

// Application keys VK_APP1..VK_APP6.
constexpr int kFirstAppKey = 0xC1;
constexpr int kAppKeyCount = 6;

}  // namespace

void RegisterAppKeys(DictEngine* engine, HWND window, int32_t listId, uint8_t saved[6]) {
  UnregisterAppKeys(saved);
  const uint32_t count = GetPrefArrayCount(engine, listId);
  for (uint32_t i = 0; i + 1 < count; i += 2) {
    const int32_t key = GetPrefArrayItem(engine, listId, i);
    if (key < kFirstAppKey || key >= kFirstAppKey + kAppKeyCount) continue;
    SHSetAppKeyWndAssoc(static_cast<BYTE>(key), window);
    saved[key - kFirstAppKey] = 1;
  }
}

void UnregisterAppKeys(uint8_t saved[6]) {
  for (int i = 0; i < kAppKeyCount; ++i) {
    if (!saved[i]) continue;
    SHSetAppKeyWndAssoc(static_cast<BYTE>(kFirstAppKey + i), nullptr);
    saved[i] = 0;
  }
}
