#include "flashui/advanced_settings.h"

#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "engine/preferences.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flashui/advanced_bindings.h"
#include "flashui/advanced_subdialogs.h"
#include "flashui/category_picker.h"
#include "flashui/flash_hub.h"
#include "flashui/profile_dialogs.h"
#include "flashui/setting_binders.h"
#include "flashui/store_failure.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/propsheet.h"
#include "platform/window.h"
#include "resources/advanced_settings_dialogs.h"
#include "toolkit/app_context.h"

HWND AdvancedSettingsPageWindows[kAdvancedPageCount];

namespace {


constexpr uint32_t kAllGroups = ~0u;
constexpr char16_t kSheetTitle[] = u"Advanced Settings";

// ---- What each page decides by ----
// A page whose groups follow combos that write at once decides by the
// stored settings: while such a change is saved first, the page still
// shows (and writes) what the stored choice showed.

uint32_t CardsShown(HWND) {
  return PlanCardsPage(ProfileSettingNumber(kProCardselection), ProfileSettingNumber(kProCarddaytype));
}
// Every binding is written but the start time, which only a calendar day
// has.
uint32_t CardsSaved(uint32_t shown) { return (shown & kCardsCalendar) ? kAllGroups : kAllGroups & ~kCardsCalendar; }

// These follow their controls at once, without writing them.
uint32_t DisplayShown(HWND page) { return PlanDisplayPage(IsDlgItemChecked(page, 3511)); }
uint32_t TestsShown(HWND page) { return PlanTestsPage(SelectedComboData(page, 3573, -1)); }

uint32_t ControlsShown(HWND) { return PlanControlsPage(ProfileSettingNumber(kProButtonscorechange)); }
uint32_t EverythingSaved(uint32_t) { return kAllGroups; }

uint32_t ScoringShown(HWND) {
  ScoringChoices c{};
  c.type = ProfileSettingNumber(kProScoretype);
  c.increaseTarget = ProfileSettingNumber(kProScoreincreaseamttarget);
  c.increaseMode = ProfileSettingNumber(kProScoreincreasemode);
  c.decreaseTarget = ProfileSettingNumber(kProScoredecreaseamttarget);
  c.decreaseMode = ProfileSettingNumber(kProScoredecreasemode);
  return PlanScoringPage(c);
}
// The groups of the stored type, the alternative counts only for "of last".
uint32_t ScoringSaved(uint32_t shown) { return shown; }

// ---- Buttons that open something ----

void ChooseDicts(HWND page) { OpenChooseDicts(page); }

void SavePage(int index);

// The scorefiles dialog tells the page when it closes
// (FlashListsChangedMessage), which loads it again.
void ManageScorefiles(HWND page) {
  SavePage(kAdvancedScoringPage);
  OpenScorefilesDialog(page);
}

void TweakParameters(HWND page) { OpenScoreParameters(page); }

// "Set": the custom categories of the choices in the picker, the pseudo
// rows listed and a tap cascading; the list it hands back is stored, unless
// nobody answered it.
void SetCustomCategories(HWND page) {
  FlashcardStore* store = AppStore();
  if (!store) return;
  ProfileSettingValue v{0, nullptr};
  const int read = GetProfileSetting(store, kProChoicescustomcats, &v);
  // Not read, the picker would show none checked: the sheet says so once
  // (and then writes nothing back).
  if (read == kFlashUnread) {
    ReadSheetSettings(page);
    return;
  }
  if (read != 0 && v.text) {
    LocalFree(const_cast<WCHAR*>(v.text));
    v.text = nullptr;
  }
  // The text goes to the picker; what comes back (the checks, or the text
  // itself when the picker was not answered) is freed here.
  PickerRequest request{{nullptr, 0, const_cast<WCHAR*>(v.text)}, true, true, false};
  const INT_PTR answered = OpenCategoryPicker(page, &request);
  WCHAR* chosen = request.set.text;
  const ProfileSettingValue list{0, chosen ? chosen : u""};
  if (answered > 0) SetProfileSetting(store, kProChoicescustomcats, &list);
  if (chosen) LocalFree(chosen);
}

struct PageButton {
  int control;
  void (*run)(HWND page);
};
constexpr PageButton kButtons[] = {
    {3512, ChooseDicts},
    {3428, ManageScorefiles},
    {3436, TweakParameters},
    {3574, SetCustomCategories},
};

// ---- The pages ----

struct PageKind {
  int templateId;
  DLGPROC proc;
  uint32_t (*shown)(HWND page);
  uint32_t (*saved)(uint32_t shown);
  bool stacked;  // rows of hidden controls give up their place
};
const PageKind kPageKinds[kAdvancedPageCount] = {
    {kCardsPageId, CardsPageProc, CardsShown, CardsSaved, true},
    {kDisplayPageId, DisplayPageProc, DisplayShown, EverythingSaved, false},
    {kControlsPageId, ControlsPageProc, ControlsShown, EverythingSaved, false},
    {kTestsPageId, TestsPageProc, TestsShown, EverythingSaved, false},
    {kScoringPageId, ScoringPageProc, ScoringShown, ScoringSaved, false},
};

void ShowPage(int index, HWND page) {
  const AdvancedPageBindings b = AdvancedBindings(index);
  ShowBoundControls(page, b.rows, b.count, kPageKinds[index].shown(page));
  if (kPageKinds[index].stacked) StackShownRows(page, kPageKinds[index].templateId);
}

void LoadPage(int index) {
  HWND page = AdvancedSettingsPageWindows[index];
  if (!page || !ReadSheetSettings(page)) return;
  const AdvancedPageBindings b = AdvancedBindings(index);
  LoadBoundControls(page, b.rows, b.count);
  ShowPage(index, page);
}

void SavePage(int index) {
  HWND page = AdvancedSettingsPageWindows[index];
  if (!page || SheetSettingsUnread()) return;
  const AdvancedPageBindings b = AdvancedBindings(index);
  SaveBoundControls(page, b.rows, b.count, kPageKinds[index].saved(kPageKinds[index].shown(page)));
}

// The scorefile choice when its list could not be read again: no row
// chosen, which leaves the setting as it is (SaveComboToSetting), until its
// drop-down reads the list.
void UnchooseScorefile(int index, HWND page) {
  const AdvancedPageBindings b = AdvancedBindings(index);
  for (int i = 0; i < b.count; ++i)
    if (b.rows[i].kind == kBindScorefile)
      SendDlgItemMessageW(page, b.rows[i].control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void OnPageCommand(int index, HWND page, int id, int code) {
  if (code == BN_CLICKED)
    for (const PageButton& button : kButtons)
      if (button.control == id) {
        // Each shows or saves settings: none once a read has failed.
        if (ReadSheetSettings(page)) button.run(page);
        return;
      }
  const SettingBinding* b = FindAdvancedBinding(index, id);
  // The scorefiles read again by the sheet's gate, as the list may have
  // changed or not been read since the page loaded.
  if (b && b->kind == kBindScorefile && code == CBN_DROPDOWN) {
    if (ReadSheetSettings(page)) LoadBoundControls(page, b, 1);
    return;
  }
  if (b && (b->flags & kBindAtOnce) && code == CBN_SELCHANGE) {
    const LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    SavePage(index);
    if (at >= 0) SetProfileSettingNumber(b->setting, SelectedComboData(page, id, 0));
    LoadPage(index);
    return;
  }
  // A check box or a choice another control follows.
  if (b && (code == CBN_SELCHANGE || code == BN_CLICKED)) ShowPage(index, page);
}

INT_PTR PageProc(int index, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      AdvancedSettingsPageWindows[index] = page;
      LoadPage(index);
      return TRUE;
    case WM_COMMAND:
      OnPageCommand(index, page, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == PSN_SETACTIVE && AppContextPointer)
        SetPref(AppContextPointer->engine, kPrefAdvancedSettingsPage, index);
      if (header && header->code == PSN_PAGEFOCUS) {
        SetActiveWindow(page);
        SetFocus(page);
        return TRUE;
      }
      return FALSE;
    }
    case FlashListsChangedMessage:
      if (index != kAdvancedScoringPage) return TRUE;
      if (wParam == kListsWriteRefused && StoreFileRefused()) UnchooseScorefile(index, page);
      else
        LoadPage(index);
      return TRUE;
    case WM_DESTROY:
      // Into the cache; the sheet writes it once it has closed.
      SavePage(index);
      AdvancedSettingsPageWindows[index] = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CardsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PageProc(kAdvancedCardsPage, page, msg, wParam, lParam);
}
INT_PTR DisplayPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PageProc(kAdvancedDisplayPage, page, msg, wParam, lParam);
}
INT_PTR ControlsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PageProc(kAdvancedControlsPage, page, msg, wParam, lParam);
}
INT_PTR TestsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PageProc(kAdvancedTestsPage, page, msg, wParam, lParam);
}
INT_PTR ScoringPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PageProc(kAdvancedScoringPage, page, msg, wParam, lParam);
}

INT_PTR OpenAdvancedSettingsSheet(HWND owner) {
  for (HWND& w : AdvancedSettingsPageWindows) w = nullptr;
  if (!BeginSettingsSheet(owner, kSheetTitle)) return 0;
  int templates[kAdvancedPageCount];
  DLGPROC procs[kAdvancedPageCount];
  for (int i = 0; i < kAdvancedPageCount; ++i) {
    templates[i] = kPageKinds[i].templateId;
    procs[i] = kPageKinds[i].proc;
  }
  const int start =
      AdvancedStartPage(AppPref(kPrefAdvancedSettingsPage));
  const INT_PTR result =
      RunPageSheet(owner, kSheetTitle, templates, procs, kAdvancedPageCount, start, InputSheetCallback);
  FinishSettingsSheet(owner, result);
  return result;
}
