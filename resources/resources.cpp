#include "resources/resources.h"

#include "platform/resources.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/bitmap_data.h"
#include "resources/char_info_dialogs.h"
#include "resources/input_dialogs.h"
#include "resources/flash_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/dict_dialogs.h"
#include "resources/menus.h"
#include "resources/popup_dialogs.h"
#include "resources/preference_dialogs.h"
#include "resources/reader_dialogs.h"
#include "resources/syllables.h"
#include "resources/transfer_dialogs.h"

namespace {

void RegisterTable(LPCWSTR type, int id, std::span<const unsigned char> bytes) {
  RegisterResource(type, static_cast<WORD>(id), bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace

void RegisterSorviResources() {
  // The main window's title and class: a second start finds the first by them.
  RegisterStringResource(1, u"Sorvi");
  RegisterStringResource(2, u"SORVIENGINE");
  RegisterTable(u"ASTR", kPinyinSpellingTableId, PinyinSpellingTableBytes());
  RegisterTable(u"USTR", kZhuyinSpellingTableId, ZhuyinSpellingTableBytes());
  RegisterTable(u"USTR", kZhuyinIndexTableId, ZhuyinIndexTableBytes());
  RegisterTable(u"USTR", kPinyinFinalsTableId, PinyinFinalsTableBytes());
  RegisterMenuResources();
  RegisterPopupDialogTemplates();
  RegisterInputDialogs();
  RegisterCharInfoDialogs();
  RegisterReaderDialogs();
  RegisterFlashcardDialogs();
  RegisterFlashSessionDialogs();
  RegisterCardDialogs();
  RegisterAdvancedSettingsDialogs();
  RegisterCategoryDialogs();
  RegisterDictDialogs();
  RegisterPreferenceDialogs();
  RegisterTransferDialogs();
  for (const BitmapResource& b : SorviBitmapResources())
    RegisterResource(RT_BITMAP, b.id, b.data, static_cast<DWORD>(b.size));
}
