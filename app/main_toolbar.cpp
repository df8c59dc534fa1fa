#include "app/main_toolbar.h"

#include <algorithm>

#include "app/main_actions.h"
#include "app/main_input.h"
#include "app/main_state.h"
#include "app/tool_buttons.h"
#include "engine/lookup_services.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_taphold.h"
#include "toolkit/draw_context.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/ui_scale.h"

namespace {

// The most buttons a row has (and so the most a preference may ask for).
constexpr int32_t kFirstRowMax = kMainFirstRowButtons;
constexpr int32_t kSecondRowMax = kMainSecondRowButtons;

}  // namespace

// ---- Tool bar ----

int ToolActionOfButton(int id) {
  DictEngine* engine = AppEngine();
  if (!engine) return 0;
  const bool wide = UseLandscapeKeyLists(engine);
  if (id >= kMainFirstToolButton && id < kMainFirstToolButton + kFirstRowMax)
    return GetPrefArrayItem(engine, wide ? kPrefArrayFirstRowWide : kPrefArrayFirstRow,
                            static_cast<uint32_t>(id - kMainFirstToolButton));
  if (id >= kMainSecondToolButton && id <= kMainLastToolButton)
    return GetPrefArrayItem(engine, wide ? kPrefArraySecondRowWide : kPrefArraySecondRow,
                            static_cast<uint32_t>(id - kMainSecondToolButton));
  return 0;
}

int NavStateImage(int state) { return NavStateImageFor(state, AppPref(kPrefLatinIcons) != 0); }

int ActionImage(int action) {
  DictEngine* engine = AppEngine();
  if (!engine) return -1;
  int state = 0;
  const int which = ActionNavState(action);
  if (which >= 0 && AppContextPointer->lookupSession) {
    LookupButtonInfo info{};
    LookupGetNavState(AppContextPointer->lookupSession, static_cast<uint32_t>(which), &info);
    state = static_cast<int>(info.code);
  }
  return ActionImageFor(action, GetPref(engine, kPrefLatinIcons) != 0, GetPref(engine, kPrefDisplayMode) != 0, state);
}

void RefreshToolBar() {
  DictEngine* engine = AppEngine();
  if (!engine || !MainWindow.window) return;
  const bool wide = UseLandscapeKeyLists(engine);
  const int32_t wanted1 =
      std::clamp(GetPref(engine, wide ? kPrefFirstRowInUseWide : kPrefFirstRowInUse), 0, kFirstRowMax);
  const int32_t wanted2 =
      std::clamp(GetPref(engine, wide ? kPrefSecondRowInUseWide : kPrefSecondRowInUse), 0, kSecondRowMax);
  uint16_t fit1 = 0, fit2 = 0;
  GetButtonRowCounts(&fit1, &fit2);
  for (int32_t i = 0; i < wanted1 + wanted2; ++i) {
    int id;
    if (i < wanted1) {
      if (i >= fit1) continue;
      id = kMainFirstToolButton + i;
    } else {
      if (i - wanted1 >= fit2) continue;
      id = kMainSecondToolButton + (i - wanted1);
    }
    const int action = ToolActionOfButton(id);
    if (action == kActionSwitchDictionary) continue;  // its label comes below
    SetButtonImage(Child(id), ActionImage(action), ActionHasHoldMenu(action));
  }
  RefreshDictButtonLabel();
}

void RunToolButton(int id, int argument) {
  if (!AppEngine()) return;
  if (id >= kMainFirstToolButton && id <= kMainLastToolButton) {
    const int action = ToolActionOfButton(id);
    if (action) ExecuteAction(action, argument);
    return;
  }
  RunInputButton(id, argument);
}
