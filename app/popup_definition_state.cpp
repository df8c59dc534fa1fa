#include "app/popup_definition_state.h"

#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

PopupDefinitionState PopupDefinition = {};

int32_t PopupPref(int32_t id) {
  AppContext* app = AppContextPointer;
  return app && app->engine ? GetPref(app->engine, id) : 0;
}

HWND PopupItem(int id) { return PopupDefinition.dialog ? GetDlgItem(PopupDefinition.dialog, id) : nullptr; }
