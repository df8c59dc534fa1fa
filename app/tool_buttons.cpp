#include "app/tool_buttons.h"

#include <algorithm>

#include "engine/lookup_services.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_taphold.h"
#include "toolkit/draw_context.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_scale.h"

HIMAGELIST ToolButtonImages = nullptr;

HWND CreateToolButton(HWND parent, int id, HIMAGELIST images, int image, bool bordered) {
  TapholdButtonInfo info{};
  info.imageList = images;
  info.imageIndex = image;
  const int side = ScaleByDpi(24);
  return CreateWindowExW(0, kTapholdClassName, u"", WS_CHILD | (bordered ? WS_BORDER : 0), 0, 0, side, side, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), AppInstance, &info);
}

void SetButtonImage(HWND button, int image, bool hold) {
  if (!button) return;
  TapholdButtonInfo info{};
  info.imageList = ToolButtonImages;
  info.imageIndex = image;
  info.holdEnabled = hold ? 1 : 0;
  SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
}

void SetDictButtonLabel(HWND button, const LookupButtonInfo& dict, bool hold) {
  if (!button) return;
  TapholdButtonInfo info{};
  info.imageIndex = -1;
  info.holdEnabled = hold ? 1 : 0;
  info.textLabel = 1;
  info.maxSize = static_cast<uint16_t>(std::max<int16_t>(GetUiMetric(), 0));
  // The dictionary's colours are 0x00BBGGRR; the button draws 0xRRGGBB.
  info.color = SwapRgbBytes(dict.iconFillColor & 0xFFFFFF);
  for (int i = 0; i < 3 && dict.iconText[i]; ++i)
    info.label[i] = dict.iconText[i] < 0x80 ? static_cast<char>(dict.iconText[i]) : '?';
  SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
}

int HoldMenuArgument(const HoldMenuItems& items, int index) {
  if (!items.carriesValues) return index;
  return index < items.valueCount ? items.values[index] : -1;
}

int TrackHoldMenu(HWND owner, HWND button, HMENU menu) {
  if (!menu) return -1;
  UINT chosen = 0;
  if (GetMenuItemCount(menu) > 0) {
    RECT rect{};
    GetWindowRect(button, &rect);
    TPMPARAMS params{sizeof(TPMPARAMS), rect};
    chosen =
        static_cast<UINT>(TrackPopupMenuEx(menu, TPM_VERTICAL | TPM_RETURNCMD, rect.left, rect.bottom, owner, &params));
  }
  DestroyMenu(menu);
  return chosen >= kMenuFirstItemId ? static_cast<int>(chosen - kMenuFirstItemId) : -1;
}
