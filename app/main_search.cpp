#include "app/main_search.h"

#include "app/main_state.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

namespace {

// The search delay that means "only on demand".
constexpr int32_t kSearchOnDemand = 65535;

}  // namespace

void StartSearch(HWND field, const WCHAR* text, bool searchEvenIfEmpty, bool immediate) {
  const int32_t delay = AppPref(kPrefSearchDelay);
  if (delay == kSearchOnDemand && !immediate) return;
  if (delay != 0) {
    KillTimer(MainWindow.window, kSearchTimer);
    if (!immediate) {
      SetTimer(MainWindow.window, kSearchTimer, static_cast<UINT>(delay), nullptr);
      return;
    }
  }
  // One buffer for both paths: at most 40 characters and the terminator.
  WCHAR query[kSearchTextMax + 1] = {};
  if (text) {
    for (int i = 0; i < kSearchTextMax && text[i]; ++i) query[i] = text[i];
  } else if (field) {
    SendMessageW(field, WM_GETTEXT, kSearchTextMax + 1, reinterpret_cast<LPARAM>(query));
    query[kSearchTextMax] = 0;
  }
  LookupSession* session = AppSession();
  if (!session) return;
  if (!query[0] && !searchEvenIfEmpty) {
    LookupResetQuery(session);
    return;
  }
  for (WCHAR& c : query)
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<WCHAR>(c - 0xFEE0);
  LookupSearchFor(session, query, searchEvenIfEmpty ? 1 : 0);
}
