/*
 * Fills combos and menus from the application's flashcard store. AddRow and SelectData keep each
 * row's id in its item data and select a row by that data. The scorefile and profile fillers first
 * check that their list is loaded in memory and return kFlashUnread without touching the combo if
 * not. The category menu fillers load the categories themselves and report a failed read through
 * SayMenuUnread. The id lists from ListCategoryChoices are LocalAlloc'd and freed here, unless
 * AppendCategoryMenuItems hands its list to the caller.
 */
#include "flashui/flash_fillers.h"

#include "flash/categories.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "flashui/store_failure.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_menu.h"

namespace {


// Adds a row; its index, or -1.
int AddRow(HWND combo, const WCHAR* text, int32_t data) {
  const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // CB_ERR and CB_ERRSPACE are negative, so a row that was not added gets no data.
  if (at < 0) return -1;
  SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  return static_cast<int>(at);
}

// Selects the row whose data is `wanted`, else the first; its data.
int32_t SelectData(HWND combo, int32_t wanted) {
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  if (count <= 0) return CB_ERR;
  LRESULT at = 0;
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == wanted) {
      at = i;
      break;
    }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  return static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// A category menu whose categories could not be read is said, never shown
// as a menu without them.
void SayMenuUnread(HWND owner) {
  SayStoreFailure(owner, kCategoriesUnreadText, u"Categories", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace

int32_t FillSettingCombo(HWND dialog, int comboId, uint32_t settingId, const OptionTable* table, int rows,
                         uint32_t mask) {
  ProfileSettingValue setting{-1, nullptr};
  FlashcardStore* store = AppStore();
  // With no store the read counts as failed, as does any nonzero answer. The value then falls back
  // to -1, and the setting's text is freed unused.
  const int read = store ? GetProfileSetting(store, settingId, &setting) : 1;
  if (read != 0) setting.value = -1;
  if (setting.text) LocalFree(const_cast<WCHAR*>(setting.text));
  const int32_t shown = FillComboFromOptionTable(dialog, comboId, setting.value, table, rows, mask);
  // Only kFlashUnread clears the selection. Other failures show the table's row for -1.
  if (read != kFlashUnread) return shown;
  SendDlgItemMessageW(dialog, comboId, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return -1;
}

int32_t FillScorefileCombo(HWND combo, int32_t scorefile, bool createNew) {
  if (!combo) return CB_ERR;
  FlashcardStore* store = AppStore();
  // With no store the combo is still emptied. Only the create-new row, if asked for, is added, and
  // the loop never runs.
  if (store && !store->scorefiles.loaded) return kFlashUnread;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (createNew) AddRow(combo, u"(create new)", kCreateNewScorefile);
  for (int32_t i = 0; store; ++i) {
    const int32_t id = GetScorefileIdByIndex(store, i);
    WCHAR name[kScorefileNameUnits] = {};
    uint32_t length = kScorefileNameUnits;
    // length goes in as the buffer's capacity. The loop ends at the first negative id or
    // unreadable name.
    if (id < 0 || GetScorefileName(store, id, name, &length) != 0) break;
    AddRow(combo, name, id);
  }
  return SelectData(combo, scorefile);
}

int32_t FillProfileCombo(HWND combo) {
  if (!combo) return CB_ERR;
  FlashcardStore* store = AppStore();
  // With no store the combo ends empty, so SelectData returns CB_ERR.
  if (store && !store->profiles.loaded) return kFlashUnread;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; store; ++i) {
    const int32_t id = GetProfileIdByIndex(store, i);
    WCHAR name[kProfileNameUnits + 1] = {};
    uint32_t length = kProfileNameUnits + 1;
    if (id < 0 || GetProfileName(store, id, name, &length) != 0) break;
    AddRow(combo, name, id);
  }
  return SelectData(combo, store ? GetCurrentProfileId(store) : -1);
}

int32_t FillCategoryCombo(HWND combo, int32_t mode, int32_t card, int32_t selected) {
  if (!combo) return CB_ERR;
  // The combo is always emptied first. If the listing fails, the combo stays empty and the
  // function returns CB_ERR.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  FlashcardStore* store = AppStore();
  int32_t count = 0;
  int32_t* ids = nullptr;
  if (store && ListCategoryChoices(store, mode, card, &count, &ids) == 0) {
    for (int32_t i = 0; i < count; ++i) {
      WCHAR label[kCategoryLabelUnits] = {};
      FormatCategoryListLabel(store, ids[i], label, kCategoryLabelUnits);
      AddRow(combo, label, ids[i]);
    }
  }
  if (ids) LocalFree(ids);
  return SelectData(combo, selected);
}

int AppendCategoryMenuItems(HWND owner, HMENU menu, int32_t mode, int32_t card, int32_t* count, int32_t** list) {
  if (count) *count = 0;
  if (list) *list = nullptr;
  FlashcardStore* store = AppStore();
  int32_t n = 0;
  int32_t* ids = nullptr;
  if (!store) return 0;
  // A menu is a road of its own: read on purpose, also after a read that
  // failed elsewhere.
  if (LoadCategories(store) != 0 || ListCategoryChoices(store, mode, card, &n, &ids) != 0) {
    SayMenuUnread(owner);
    return 0;
  }
  int added = 0;
  bool checked = false;
  // Header positions still count toward the ids, so an item's id is kMenuFirstItemId plus its
  // position in the full list. For example, the list [-4, 12, -5, 30] makes 12 checked with offset
  // 1 and 30 unchecked with offset 3.
  for (int32_t i = 0; i < n; ++i) {
    if (ids[i] == kCategoryCurrentHeader || ids[i] == kCategoryAvailableHeader) {
      checked = ids[i] == kCategoryCurrentHeader;
      continue;
    }
    WCHAR label[kCategoryLabelUnits] = {};
    FormatCategoryListLabel(store, ids[i], label, kCategoryLabelUnits);
    // With a null menu the list is still walked and handed out, but added stays 0.
    if (menu && AppendMenuW(menu, checked ? MF_CHECKED : MF_STRING, kMenuFirstItemId + static_cast<UINT>(i), label))
      ++added;
  }
  if (list) {
    *list = ids;
    if (count) *count = n;
  } else if (ids) {
    LocalFree(ids);
  }
  return added;
}

int AppendCategorySeamItems(HWND owner, HMENU menu, UINT firstId, int32_t category, int32_t* values, int maxValues) {
  FlashcardStore* store = AppStore();
  int32_t n = 0;
  int32_t* ids = nullptr;
  // A missing menu or store returns 0 without any message.
  if (!menu || !store) return 0;
  // The main window reads no tree before: read on purpose, also after a
  // read that failed elsewhere.
  if (LoadCategories(store) != 0 || ListCategoryChoices(store, kCategoryChoicesUncategorizedFirst, -1, &n, &ids) != 0) {
    SayMenuUnread(owner);
    return 0;
  }
  int added = 0;
  // Ids are consecutive from firstId by the count added, unlike AppendCategoryMenuItems. values
  // stays parallel to the items. The walk stops at maxValues or at the first append that fails.
  for (int32_t i = 0; i < n && added < maxValues; ++i) {
    WCHAR label[kCategoryLabelUnits] = {};
    FormatCategoryListLabel(store, ids[i], label, kCategoryLabelUnits);
    if (!AppendMenuW(menu, ids[i] == category ? MF_CHECKED : MF_STRING, firstId + static_cast<UINT>(added), label))
      break;
    if (values) values[added] = ids[i];
    ++added;
  }
  if (ids) LocalFree(ids);
  return added;
}
