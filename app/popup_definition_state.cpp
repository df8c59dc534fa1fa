#include "app/popup_definition_state.h"

#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

PopupDefinitionState PopupDefinition = {};

HWND PopupItem(int id) { return PopupDefinition.dialog ? GetDlgItem(PopupDefinition.dialog, id) : nullptr; }
