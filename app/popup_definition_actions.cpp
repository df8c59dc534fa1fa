#include "app/popup_definition_actions.h"

#include "app/app_seams.h"
#include "app/audio_playback.h"
#include "app/field_selection.h"
#include "app/popup_definition_state.h"
#include "app/popup_definition_view.h"
#include "app/store_held.h"
#include "app/tool_buttons.h"
#include "engine/link_lookup.h"
#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "engine/text_encoding.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_notice.h"

namespace {

// Session commands of the lookup.
enum : uint32_t {
  kOtherLanguage = 2,
  kNextDictionary = 3,
  kAddCard = 6,
  kNextEntry = 7,
  kPreviousEntry = 8,
  kAddCardAnyway = 21,
  kAddCardExisting = 22,
};
// Answers of the duplicate question (ReportCardAdded).
constexpr int kAnswerNewCard = 1, kAnswerExistingCard = 2;
// The category of a card added to none.
constexpr int32_t kNoCategory = -3;
// A selection is read this far before it is cleaned and cut to a query.
constexpr uint32_t kSelectionUnits = 256;

LinkLookup* Lookup() { return PopupDefinition.lookup; }
HWND Dialog() { return PopupDefinition.dialog; }
HWND Line() { return PopupItem(kPopupInputLine); }

void Command(uint32_t command, int32_t argument) {
  if (!Lookup()) return;
  LinkLookupCommand(Lookup(), command, argument);
  RefreshPopupDefinition();
}

int FetchClips(void* lookup, MemHandle* const* clips, uint32_t* lengths, uint16_t* rate) {
  return GetLinkLookupEntryAudio(static_cast<LinkLookup*>(lookup), clips, lengths, rate);
}

// Blanks off both ends, in place; the text's new start.
WCHAR* Trim(WCHAR* text) {
  while (*text == u' ' || *text == u'\t' || *text == 0x3000) ++text;
  uint32_t n = 0;
  while (text[n]) ++n;
  while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t' || text[n - 1] == 0x3000)) text[--n] = 0;
  return text;
}

// ---- Taps ----

void SwitchDictionary() { Command(kNextDictionary, -1); }
void SwitchLanguage() { Command(kOtherLanguage, 0); }
void AddToDefaultCategory() { AddPopupCard(-1); }
void Previous() { Command(kPreviousEntry, -1); }
void Next() { Command(kNextEntry, -1); }
void Close() { EndDialog(Dialog(), IDCANCEL); }

// The query goes to the main window, which comes forward as the launcher's
// activation would bring it. The query goes in last: the activation may put
// the clipboard's text into the input field.
void OpenInMainWindow() {
  // Only a pop-up that offers it: one opened over a box leaves the window
  // behind the box as it is.
  if (!PopupDefinition.openInMain) return;
  EndDialog(Dialog(), IDOK);
  HWND main = AppMainWindow;
  if (!main) return;
  SendMessageW(main, kMainAvizodActivated, 0, 0);
  SetForegroundWindow(main);
  HWND input = GetDlgItem(main, kMainInputField);
  if (input && PopupDefinition.query)
    SendMessageW(input, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(PopupDefinition.query));
}

void ClearLine() {
  SetPopupLineText(u"");
  SetFocus(Line());
}

// The Input sheet over the pop-up, its text going to the line.
void OpenLineInputSheet() {
  if (AppSeams.openInputSheet && Line()) AppSeams.openInputSheet(Dialog(), Line());
}

// The definition's selection, cleaned as a query, searched from the line.
void LookUpSelection() {
  WCHAR selection[kSelectionUnits] = {};
  if (!GetFieldSelectionText(PopupItem(kPopupDefinitionField), selection, kSelectionUnits)) return;
  WCHAR* plain = ConvertPinyinToneMarks(selection, nullptr);
  if (!plain) return;
  WCHAR* query = Trim(plain);
  uint32_t n = 0;
  while (query[n] && n < kPopupLineMax) ++n;
  query[n] = 0;
  if (query[0] && Lookup()) {
    SetPopupLineText(query);
    LinkLookupClearAudioSet(Lookup());
    LinkLookupSetQuery(Lookup(), query, 1, 0, kPopupNoSearchOption);
    RefreshPopupDefinition();
  }
  LocalFree(plain);
}

// ---- Hold menus ----

// The volumes 1-10, the current one checked.
void VolumeMenu(HoldMenuItems* items) { AppendNumberedMenuItems(items->menu, 1, 10, AppPref(kPrefAudioVolume)); }
// Item i is volume i + 1: stored, then played.
void ChooseVolume(int argument) {
  if (Lookup()) PlayEntryAudioFrom(Dialog(), argument, FetchClips, Lookup());
}

// The categories below the default one; each item carries its category.
void CategoryMenu(HoldMenuItems* items) {
  if (!AppSeams.appendCategoryMenuItems) return;
  items->carriesValues = true;
  items->valueCount = AppSeams.appendCategoryMenuItems(
      items->owner, items->menu, kMenuFirstItemId, AppPref(kPrefDefaultCategory), items->values, kHoldMenuMaxValues);
}
void ChooseCategory(int argument) { AddPopupCard(argument); }

// clang-format off
constexpr PopupButtonRow kButtons[] = {
    {kPopupDictButton, -1, -1, SwitchDictionary, nullptr, nullptr},
    {kPopupAudioButton, kToolImageSound, kToolImageSound, PlayPopupAudio, VolumeMenu, ChooseVolume},
    {kPopupCardButton, kToolImageAddCard, kToolImageAddCard, AddToDefaultCategory, CategoryMenu, ChooseCategory},
    {kPopupPreviousButton, kToolImageUp, kToolImageUp, Previous, nullptr, nullptr},
    {kPopupNextButton, kToolImageDown, kToolImageDown, Next, nullptr, nullptr},
    {kPopupOpenInMainButton, kToolImageOpenInMain, kToolImageOpenInMain, OpenInMainWindow, nullptr, nullptr},
    {kPopupClearButton, kToolImageClear, kToolImageClear, ClearLine, nullptr, nullptr},
    {kPopupInputSheetButton, kToolImageInputSheetHan, kToolImageInputSheet, OpenLineInputSheet, nullptr, nullptr},
    {kPopupSelectionButton, kToolImageCopyToInput, kToolImageCopyToInput, LookUpSelection, nullptr, nullptr},
    {kPopupLanguageButton, -1, -1, SwitchLanguage, nullptr, nullptr},
    {kPopupCloseButton, kToolImageClose, kToolImageClose, Close, nullptr, nullptr},
};
// clang-format on

}  // namespace

const PopupButtonRow* FindPopupButton(int id) {
  for (const PopupButtonRow& row : kButtons)
    if (row.id == id) return &row;
  return nullptr;
}

void SetPopupButtonImages() {
  const bool latin = AppPref(kPrefLatinIcons) != 0;
  for (const PopupButtonRow& row : kButtons)
    if (row.image >= 0) SetButtonImage(PopupItem(row.id), latin ? row.latinImage : row.image, row.holdMenu != nullptr);
  if (!PopupDefinition.openInMain) ShowWindow(PopupItem(kPopupOpenInMainButton), SW_HIDE);
}

void RunPopupButton(int id) {
  const PopupButtonRow* row = FindPopupButton(id);
  if (row && row->tap) row->tap();
}

void BuildPopupHoldMenu(int id, HoldMenuItems* items) {
  const PopupButtonRow* row = FindPopupButton(id);
  if (row && row->holdMenu) row->holdMenu(items);
}

void ChoosePopupHoldItem(int id, int argument) {
  const PopupButtonRow* row = FindPopupButton(id);
  if (row && row->choose) row->choose(argument);
}

void PlayPopupAudio() {
  AppContext* app = AppContextPointer;
  if (!app || !Lookup()) return;
  // A tap while a clip plays only stops it.
  if (app->audioBusy.load()) {
    StopAudio();
    return;
  }
  PlayEntryAudioFrom(Dialog(), -1, FetchClips, Lookup());
}

void AddPopupCard(int32_t category) {
  if (!Lookup()) return;
  // The category the card goes to, as the lookup files it: the default one
  // for a negative argument other than "none"; a negative default is none.
  int32_t filed = category;
  if (filed < 0 && filed != kNoCategory) filed = AppPref(kPrefDefaultCategory);
  if (filed < 0) filed = kNoCategory;
  const int result = LinkLookupCommand(Lookup(), kAddCard, category);
  const int answer = ReportCardResult(Dialog(), result, filed);
  if (result != kCardResultAsk) return;
  if (answer == kAnswerNewCard) ReportCardResult(Dialog(), LinkLookupCommand(Lookup(), kAddCardAnyway, category), filed);
  else if (answer == kAnswerExistingCard)
    LinkLookupCommand(Lookup(), kAddCardExisting, category);
}

void SearchPopupLine() {
  HWND line = Line();
  if (PopupDefinition.settingLine || !line || !Lookup()) return;
  WCHAR text[kPopupLineMax + 1] = {};
  SendMessageW(line, WM_GETTEXT, kPopupLineMax + 1, reinterpret_cast<LPARAM>(text));
  if (!text[0]) return;
  LinkLookupSetQuery(Lookup(), text, 1, 0, kPopupNoSearchOption);
  RefreshPopupDefinition();
  SetFocus(line);
}

void TakePopupLink(const WCHAR* link) {
  HWND line = Line();
  if (!link || !line) return;
  WCHAR* converted = ConvertPinyinToneMarks(link, nullptr);
  if (!converted) return;
  WideTrimRight(converted);
  // Not quietly: the line's change notice searches it.
  SendMessageW(line, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(converted));
  SetFocus(line);
  LocalFree(converted);
}
