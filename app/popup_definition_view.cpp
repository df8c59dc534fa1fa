#include "app/popup_definition_view.h"

#include <cstdio>

#include "app/popup_definition_state.h"
#include "app/tool_buttons.h"
#include "engine/dict_set.h"
#include "engine/link_lookup.h"
#include "engine/lookup_services.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"

namespace {

// The definition's first block; the lookup grows it as an entry needs.
constexpr uint32_t kTextBlockBytes = 256;

}  // namespace

PopupArrows DecidePopupArrows(uint32_t index, uint32_t count) { return {index != 0, count != 0 && index < count - 1}; }

void FormatPopupPosition(uint32_t index, uint32_t count, WCHAR* out) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%u/%u", index + 1, count);
  int i = 0;
  for (; digits[i]; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
}

int PopupLanguageImage(uint32_t language, bool latinIcons) {
  if (language == kLanguageChinese) return latinIcons ? kToolImageChinese : kToolImageChineseHan;
  return latinIcons ? kToolImageEnglish : kToolImageEnglishHan;
}

void RefreshPopupDefinition() {
  PopupDefinitionState& p = PopupDefinition;
  if (!p.lookup || !p.dialog) return;
  if (!p.text && !(p.text = NewMemHandle(kTextBlockBytes))) return;
  if (LinkLookupFormatEntry(p.lookup, p.text, 0) != 0) return;
  const void* text = LockMemHandle(p.text);
  if (!text) return;
  SendMessageW(PopupItem(kPopupDefinitionField), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
  UnlockMemHandle(p.text);

  uint32_t index = 0, count = 0;
  LinkLookupGetPosition(p.lookup, &index, &count);
  WCHAR position[24];
  FormatPopupPosition(index, count, position);
  SetDlgItemTextW(p.dialog, kPopupPositionText, position);
  const PopupArrows arrows = DecidePopupArrows(index, count);
  ShowWindow(PopupItem(kPopupPreviousButton), arrows.previous ? SW_SHOW : SW_HIDE);
  ShowWindow(PopupItem(kPopupNextButton), arrows.next ? SW_SHOW : SW_HIDE);

  LookupButtonInfo dict{};
  LinkLookupGetDictInfo(p.lookup, &dict);
  SetDictButtonLabel(PopupItem(kPopupDictButton), dict, false);
  if (p.inputLine)
    SetButtonImage(PopupItem(kPopupLanguageButton),
                   PopupLanguageImage(LinkLookupGetDictLanguage(p.lookup), AppPref(kPrefLatinIcons) != 0), false);
}

void SetPopupLineText(const WCHAR* text) {
  HWND line = PopupItem(kPopupInputLine);
  if (!line) return;
  PopupDefinition.settingLine = 1;
  SendMessageW(line, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
  PopupDefinition.settingLine = 0;
}
