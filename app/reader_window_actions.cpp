#include "app/reader_window_actions.h"

#include <iterator>

#include "app/app_seams.h"
#include "app/audio_playback.h"
#include "app/reader_dialogs.h"
#include "app/reader_window_state.h"
#include "app/tool_buttons.h"
#include "engine/preferences.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_taphold.h"
#include "toolkit/draw_context.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_scale.h"

namespace {

constexpr int kLabel = -1;

constexpr ReaderButtonRow kRows[] = {
    {kReaderDictButton, kPopupDictButton, kReaderNextDictionary, kLabel, kReaderHoldNone},
    {kReaderPlayButton, kPopupPlayButton, kReaderCommandPlay, kToolImageSound, kReaderHoldNone},
    {kReaderCardButton, kPopupCardButton, kReaderAddCard, kToolImageAddCard, kReaderHoldCategories},
    {kReaderBookmarkButton, 0, kReaderCommandNewBookmark, kToolImageBookmark, kReaderHoldBookmarks},
    {kReaderCloseButton, 0, kReaderCommandClose, kToolImageClose, kReaderHoldNone},
    {kReaderPreviousCharButton, kPopupPreviousChar, kReaderPreviousChar, kToolImageLeft, kReaderHoldNone},
    {kReaderNextCharButton, kPopupNextChar, kReaderNextChar, kToolImageRight, kReaderHoldNone},
    {kReaderShrinkButton, kPopupShrink, kReaderShrink, kToolImageLeft, kReaderHoldNone},
    {kReaderExtendButton, kPopupExtend, kReaderExtend, kToolImageRight, kReaderHoldNone},
    {kReaderPreviousResultButton, kPopupPreviousResult, kReaderPreviousResult, kToolImageUp, kReaderHoldNone},
    {kReaderNextResultButton, kPopupNextResult, kReaderNextResult, kToolImageDown, kReaderHoldNone},
};

constexpr UINT kHoldMenuFlags = TPM_VERTICAL | TPM_RETURNCMD;
constexpr const WCHAR* kManageItem = u"Manage...";

void SetDictLabel(HWND button) {
  if (!button) return;
  ReaderDocument* doc = ReaderDoc();
  WCHAR icon[4] = {};
  uint32_t color = 0;
  if (doc) GetReaderDictIcon(doc, icon, &color);
  TapholdButtonInfo info{};
  info.imageIndex = -1;
  // Before the first look-up there is no dictionary to name: a blank face,
  // not an empty box.
  info.textLabel = icon[0] ? 1 : 0;
  info.maxSize = static_cast<uint16_t>(GetUiMetric() > 0 ? GetUiMetric() : 0);
  // The dictionary's colours are 0x00BBGGRR; the button draws 0xRRGGBB.
  info.color = SwapRgbBytes(color & 0xFFFFFF);
  for (int i = 0; i < 3 && icon[i]; ++i) info.label[i] = icon[i] < 0x80 ? static_cast<char>(icon[i]) : '?';
  SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
  InvalidateRect(button, nullptr, FALSE);
}

// The hold menu's items; the values the chosen item runs with.
struct HoldItems {
  HMENU menu;
  int count;
  int32_t values[kHoldMenuMaxValues];
};

void CategoryItems(HWND owner, HoldItems* items) {
  if (!AppSeams.appendCategoryMenuItems) return;
  items->count = AppSeams.appendCategoryMenuItems(owner, items->menu, kMenuFirstItemId, AppPref(kPrefDefaultCategory),
                                                  items->values, kHoldMenuMaxValues);
}

void BookmarkItems(HoldItems* items) {
  ReaderDocument* doc = ReaderDoc();
  const int32_t count = GetBookmarkCount(doc);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR name[kBookmarkNameChars + 1] = {};
    GetBookmarkName(doc, i, name, kBookmarkNameChars + 1);
    AppendMenuW(items->menu, MF_STRING, kMenuFirstItemId + static_cast<UINT>(i), name);
  }
  AppendMenuW(items->menu, MF_STRING, kMenuFirstItemId + static_cast<UINT>(count), kManageItem);
  items->count = count + 1;
}

void RunHoldChoice(ReaderHoldMenu hold, const HoldItems& items, int index) {
  if (hold == kReaderHoldCategories) {
    if (index < items.count && index < kHoldMenuMaxValues) RunReaderCommand(kReaderAddCard, items.values[index]);
    return;
  }
  ReaderDocument* doc = ReaderDoc();
  if (index < GetBookmarkCount(doc)) GoToBookmark(doc, index);
  else
    OpenManageBookmarksDialog();
}

}  // namespace

const ReaderButtonRow* ReaderButtonOf(int id) {
  if (id == 0) return nullptr;
  for (const ReaderButtonRow& row : kRows)
    if (row.windowId == id || row.popupId == id) return &row;
  return nullptr;
}

void RunReaderCommand(int command, int32_t argument) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  switch (command) {
    case kReaderCommandPlay:
      PlayReaderAudio(ReaderState.popup ? ReaderState.popup : ReaderState.window);
      return;
    case kReaderCommandNewBookmark:
      OpenNewBookmarkDialog();
      return;
    case kReaderCommandClose:
      if (ReaderState.window) SendMessageW(ReaderState.window, WM_COMMAND, IDOK, 0);
      return;
    case kReaderAddCard:
    case kReaderAddCardAlways:
    case kReaderAddCardReuse:
      ReaderWordCommand(doc, command, argument);
      return;
    default:
      if (command >= kReaderPreviousChar && command <= kReaderNextResult) ReaderWordCommand(doc, command, -1);
      return;
  }
}

void RunReaderButton(int id) {
  if (const ReaderButtonRow* row = ReaderButtonOf(id)) RunReaderCommand(row->command, -1);
}

void ShowReaderHoldMenu(HWND owner, HWND button, int id) {
  const ReaderButtonRow* row = ReaderButtonOf(id);
  if (!row || row->hold == kReaderHoldNone || !ReaderDoc()) return;
  HoldItems items{};
  items.menu = CreatePopupMenu();
  if (!items.menu) return;
  if (row->hold == kReaderHoldCategories) CategoryItems(owner, &items);
  else
    BookmarkItems(&items);
  if (GetMenuItemCount(items.menu) <= 0) {
    DestroyMenu(items.menu);
    return;
  }
  RECT rect{};
  GetWindowRect(button, &rect);
  TPMPARAMS params{sizeof(TPMPARAMS), rect};
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenuEx(items.menu, kHoldMenuFlags, rect.left, rect.bottom, owner, &params));
  DestroyMenu(items.menu);
  if (chosen < kMenuFirstItemId) return;
  RunHoldChoice(row->hold, items, static_cast<int>(chosen - kMenuFirstItemId));
}

void SetReaderButtonImages(HWND parent) {
  if (!parent) return;
  const bool popup = parent == ReaderState.popup;
  for (const ReaderButtonRow& row : kRows) {
    const int id = popup ? row.popupId : row.windowId;
    if (!id || row.image == kLabel) continue;
    // The main window's image list: the reader lives only while it does.
    SetButtonImage(GetDlgItem(parent, id), row.image, row.hold != kReaderHoldNone);
  }
  RefreshReaderDictButtons();
}

void RefreshReaderDictButtons() {
  SetDictLabel(ReaderChild(kReaderDictButton));
  SetDictLabel(PopupChild(kPopupDictButton));
}

void PlayReaderAudio(HWND owner) {
  AppContext* app = AppContextPointer;
  ReaderDocument* doc = ReaderDoc();
  if (!app || !doc || !StopAudio()) return;
  uint32_t lengths[kAudioMaxClips] = {};
  uint16_t sampleRate = 0;
  const int code = CollectReaderAudioClips(doc, app->clipBuffers, lengths, &sampleRate);
  if (code == 1) return;  // nothing looked up yet
  if (code != 0) {
    ShowAudioError(owner, code);
    return;
  }
  StartAudio(app->clipBuffers, lengths, kAudioMaxClips, sampleRate, false);
}
