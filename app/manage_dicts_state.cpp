#include "app/manage_dicts_state.h"

#include "engine/string_utils.h"
#include "platform/message.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

uint16_t CurrentDictList = 0;
uint16_t CurrentDictItem = 0;
HWND ManageDictsDialog = nullptr;

void RefreshManageDictionaries() {
  if (ManageDictsDialog && IsWindow(ManageDictsDialog)) SendMessageW(ManageDictsDialog, kRefreshDictListMessage, 0, 0);
}

const WCHAR* DictListLanguageName(uint16_t language) {
  switch (language) {
    case 4096:
      return u"Chinese";
    case 0:
      return u"English";
    case 65535:
      return u"None";
    default:
      return u"Unknown";
  }
}

DictItemButtons DecideDictItemButtons(bool installed, bool openUserDict) {
  return DictItemButtons{installed, !installed, installed && openUserDict};
}

ConfigureButtons DecideConfigureButtons(int lockState, bool upgradable) {
  return ConfigureButtons{lockState == 0, lockState != 0, upgradable};
}

NewDictNameVerdict JudgeNewDictName(const WCHAR* name) {
  if (!name || !name[0]) return NewDictNameVerdict::kClose;
  return IsBlankText(name) ? NewDictNameVerdict::kBlank : NewDictNameVerdict::kCreate;
}

void IconLabelFromText(const WCHAR* text, char label[4]) {
  int n = 0;
  for (; text && n < 3 && text[n]; ++n) {
    const WCHAR c = text[n];
    if (c >= u'a' && c <= u'z') label[n] = static_cast<char>(c - u'a' + 'A');
    else
      label[n] = c < 0x80 ? static_cast<char>(c) : '?';
  }
  for (; n < 4; ++n) label[n] = 0;
}
