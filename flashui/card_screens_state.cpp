#include "flashui/card_screens_state.h"

#include "app/tool_buttons.h"
#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"

int32_t CardInfoCardId = -1;
uint32_t CardInfoChanges = 0;
int32_t EditCardId = -1;
int32_t NewCardCategory = -1;
ManageCardsRecord ManageCards{};

void SetCardPref(int32_t id, int32_t value) { SetPref(AppEngine(), id, value); }

void SetUpCardField(HWND dialog, int id, uint16_t size, bool editable, bool singleLine) {
  FieldCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = size;
  params.editable = editable ? 1 : 0;
  params.singleLine = singleLine ? 1 : 0;
  SendDlgItemMessageW(dialog, id, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&params));
}

void SetCardToolImage(HWND dialog, int id, int image) {
  TapholdButtonInfo info{};
  info.imageList = ToolButtonImages;
  info.imageIndex = image;
  SendDlgItemMessageW(dialog, id, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
}

void GetCardItemText(HWND dialog, int id, WCHAR* text, uint32_t units) {
  text[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  if (control) SendMessageW(control, WM_GETTEXT, units, reinterpret_cast<LPARAM>(text));
  text[units - 1] = 0;
}
