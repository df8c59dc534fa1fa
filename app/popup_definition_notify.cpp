#include "app/popup_definition_notify.h"

#include "app/popup_definition_actions.h"
#include "app/popup_definition_state.h"
#include "app/popup_definition_view.h"
#include "app/tool_buttons.h"
#include "engine/link_lookup.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_menu.h"

namespace {

constexpr uint32_t kNextEntry = 7, kPreviousEntry = 8;

// An arrow key at the definition's edge steps to the next or previous entry.
void OnArrowAtEdge(const FieldNotify* n) {
  if (!PopupDefinition.lookup) return;
  LinkLookupCommand(PopupDefinition.lookup, n->payload.up ? kPreviousEntry : kNextEntry, -1);
  RefreshPopupDefinition();
}

void OnLink(const FieldNotify* n) {
  if (!PopupDefinition.inputLine) return;
  TakePopupLink(n->payload.link.text ? n->payload.link.text : n->payload.link.target);
}

}  // namespace

LRESULT HandlePopupNotify(HWND dialog, const NMHDR* header) {
  if (!header) return 1;
  const int id = static_cast<int>(header->idFrom);
  const auto* field = reinterpret_cast<const FieldNotify*>(header);
  switch (header->code) {
    case kFieldChanged:
      if (id == kPopupInputLine) SearchPopupLine();
      break;
    case kFieldArrowAtEdge:
      if (id == kPopupDefinitionField) OnArrowAtEdge(field);
      break;
    case kFieldCharInReadOnly:
      if (field->payload.character == 13) EndDialog(dialog, IDOK);
      break;
    case kFieldLink:
      if (id == kPopupDefinitionField) OnLink(field);
      break;
    case kFieldPen:
      if (id == kPopupDefinitionField && (field->payload.pen.flags & kFieldPenHeld)) ShowEditContextMenu(dialog, field);
      break;
    case kTapholdTapCode:
      RunPopupButton(id);
      break;
    case kTapholdHoldCode:
      ShowPopupButtonMenu(dialog, header->hwndFrom, id);
      break;
    default:
      break;
  }
  return 1;
}

void ShowPopupButtonMenu(HWND dialog, HWND button, int id) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  HoldMenuItems items{};
  items.menu = menu;
  items.owner = dialog;
  BuildPopupHoldMenu(id, &items);
  const int index = TrackHoldMenu(dialog, button, menu);
  if (index >= 0) ChoosePopupHoldItem(id, HoldMenuArgument(items, index));
}
