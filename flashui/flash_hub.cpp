#include "flashui/flash_hub.h"

#include "app/app_records.h"
#include "app/app_seams.h"
#include "app/damaged_files.h"
#include "engine/preferences.h"
#include "engine/user_dict.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/session.h"
#include "flash/session_file.h"
#include "flashui/flash_fillers.h"
#include "flashui/new_session_sheet.h"
#include "flashui/setting_binders.h"
#include "flashui/store_failure.h"
#include "flashui/test_window.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_events.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/flash_session_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_notice.h"

FlashHubScreens HubScreens;

namespace {


constexpr char16_t kFailureText[] =
    u"Sorry, the flashcard system failed to initialize correctly - please exit Sorvi, soft reset (reboot) your "
    u"handheld and try again.";
constexpr char16_t kResumeText[] =
    u"Would you like to resume (Yes) or delete (No) the previously-saved flashcard session?";
constexpr char16_t kHubCaption[] = u"Sorvi Flashcards";
constexpr char16_t kResumeUnreadText[] = u"Sorry, the saved session could not be resumed now; it is kept to resume later.";

// The buttons that open another screen, one row each. Every screen opens
// only once what it shows has been read (ReadBeforeScreen); a read that
// fails is said under the screen's caption with its text, and the screen
// stays shut. A row is made with all four (no row without its words).
struct HubButton {
  using Screen = void (*FlashHubScreens::*)(HWND owner);
  constexpr HubButton(int id, Screen screen, const char16_t* caption, const char16_t* unreadText)
      : id(id), screen(screen), caption(caption), unreadText(unreadText) {}
  int id;
  Screen screen;
  const char16_t* caption;
  const char16_t* unreadText;
};
constexpr HubButton kHubButtons[] = {
    {3004, &FlashHubScreens::advancedSettings, u"Advanced Settings", kSettingsUnreadText},
    {3005, &FlashHubScreens::organizeFlashcards, u"Organize Flashcards", kCardsUnreadText},
    {3006, &FlashHubScreens::manageFlashcards, u"Manage Flashcards", kCardsUnreadText},
    {3007, &FlashHubScreens::manageCategories, u"Manage Categories", kCategoriesUnreadText},
    {3008, &FlashHubScreens::manageProfiles, u"Manage Profiles", kProfilesUnreadText},
    {3009, &FlashHubScreens::importCards, u"Import", kCardsUnreadText},
    {3010, &FlashHubScreens::exportCards, u"Export", kCardsUnreadText},
    {3011, &FlashHubScreens::statistics, u"Statistics", kStatisticsUnreadText},
};

// A session writes the store, which takes no write of ours while a batch
// command runs: nothing starts then, a saved session staying saved.
bool RefusedForBatchCommand(HWND owner) { return RefuseStoreChange(owner); }

// Yes, No or Cancel; Cancel too when the program's close ended the
// question unanswered: nothing is resumed or deleted then.
int AskResume(HWND owner) {
  const int answer =
      MessageBoxW(owner, kResumeText, u"Saved Session", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
  return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

// The saved-session prompt, where preference 207 puts it. True when the
// caller goes on (no saved session, No, or a resume that failed); false
// when the action ends here (Cancel, the session taken up, or kept for a
// store that could not be read).
bool DealWithSavedSession(HWND owner, bool fromMain) {
  if (!HasSavedFlashSession()) return true;
  const int answer = AskResume(owner);
  if (answer == IDCANCEL) return false;
  if (answer == IDNO) {
    DeleteSavedFlashSession();
    return true;
  }
  if (RefusedForBatchCommand(owner)) return false;
  return ResumeIntoTestWindow(owner, fromMain) == kResumeFailed;
}

void OnNewSession(HWND hub) {
  if (AppPref(kPrefNoResumeOffer) != 0 && !DealWithSavedSession(hub, false)) return;
  if (AppTestWindow) return;  // resumed over the hub
  OpenNewSessionSheet(hub, 0);
}

// The profiles read again by the hub's gate, and the combo filled from
// them; a read that fails is said, and the combo keeps its rows.
void ReadProfileChoices(HWND hub) {
  if (ReadBeforeScreen(hub, kHubCaption, kProfilesUnreadText)) FillProfileCombo(GetDlgItem(hub, 3003));
}

void OnProfileChosen(HWND hub) {
  HWND combo = GetDlgItem(hub, 3003);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  FlashcardStore* store = AppStore();
  if (at < 0 || !store) return;
  const auto id = static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // A row kept while the list could not be read is no profile to choose.
  if (ProfileExists(store, id) != 1) return;
  // The settings of the profile being left; a failed write is said.
  WriteProfileSettings(hub);
  SelectFlashProfile(store, id);
}

void OnHubCommand(HWND hub, int id, int code) {
  if (id == 3003) {
    if (code == CBN_DROPDOWN) ReadProfileChoices(hub);
    else if (code == CBN_CLOSEUP)
      OnProfileChosen(hub);
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == IDOK) {
    EndDialog(hub, 1);
    return;
  }
  if (id == 3002) {
    OnNewSession(hub);
    return;
  }
  for (const HubButton& b : kHubButtons)
    if (b.id == id) {
      if (!(HubScreens.*b.screen) || !ReadBeforeScreen(hub, b.caption, b.unreadText)) return;
      // The profiles are read now: shown as they are, after a read that
      // failed before too.
      FillProfileCombo(GetDlgItem(hub, 3003));
      (HubScreens.*b.screen)(hub);
      return;
    }
}

}  // namespace

ResumeOutcome ResumeIntoTestWindow(HWND owner, bool fromMain) {
  FlashcardStore* store = AppStore();
  if (!store) return kResumeFailed;
  FlashSession* session = ResumeFlashSession(store, TestWindowSessionEvent, SessionFieldsCallback, nullptr);
  if (!session && HasSavedFlashSession()) {
    // The engine kept the file for a store it could not read.
    SayStoreFailure(owner, kResumeUnreadText, u"Saved Session", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return kResumeUnread;
  }
  if (!session) return kResumeFailed;
  if (!OpenTestWindow(session, owner, fromMain)) {
    // The resume took the file: put the session back rather than lose it.
    SaveFlashSession(session);
    FreeFlashSession(session);
    CurrentFlashSession = nullptr;
    return kResumeWindowFailed;
  }
  return kResumeOpened;
}

void OpenFlashcards() {
  if (!AppStore()) {
    // No store, for a damaged file left unopened that may be the flashcard
    // file (none is made beside it): that file named, as start-up names it.
    if (const char* unopened = FindUnopenedDamagedDatabase(AppEngine())) {
      const DamagedFile file{Utf8ToUtf16(unopened), DamagedFileKind::kNotOpened};
      const std::u16string text =
          CauseThenFailureText(DamagedFilesText({&file, 1}), u"Sorry, the flashcards could not be opened.");
      MessageBoxW(AppMainWindow, text.c_str(), DamagedFilesTitle({&file, 1}), MB_OK | MB_ICONERROR | MB_TOPMOST);
      return;
    }
    MessageBoxW(AppMainWindow, kFailureText, u"Flashcard Failure", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  if (AppTestWindow) {
    SetForegroundWindow(AppTestWindow);
    return;
  }
  TestWindowOpenedFromMain = 0;
  if (AppPref(kPrefNoResumeOffer) == 0 && HasSavedFlashSession()) {
    const int answer = AskResume(AppMainWindow);
    if (answer == IDCANCEL) return;
    if (answer == IDNO) {
      DeleteSavedFlashSession();
    } else {
      if (RefusedForBatchCommand(AppMainWindow)) return;
      const ResumeOutcome outcome = ResumeIntoTestWindow(AppMainWindow, true);
      if (outcome != kResumeFailed) return;
    }
  }
  ShowFlashHub(AppMainWindow);
}

void OpenFlashcardsFromMain(HWND) { OpenFlashcards(); }

INT_PTR ShowFlashHub(HWND owner) {
  if (FlashHubWindow && IsWindow(FlashHubWindow)) {
    SetForegroundWindow(FlashHubWindow);
    return 0;
  }
  // The hub shows the profiles: read first, as every screen it opens is.
  if (!ReadBeforeScreen(owner, kHubCaption, kProfilesUnreadText)) return 0;
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kFlashHubDialogId), owner, FlashcardsHubDlgProc, 0);
}

void ShowFlashHubOverMain(HWND mainWindow) { ShowFlashHub(mainWindow); }

INT_PTR FlashcardsHubDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      TestWindowOpenedFromMain = 0;
      FlashHubWindow = dialog;
      FillProfileCombo(GetDlgItem(dialog, 3003));
      InitFullScreenDialog(dialog);
      return TRUE;
    case FlashListsChangedMessage:
      if (wParam != kListsWriteRefused || !StoreFileRefused()) ReadProfileChoices(dialog);
      return TRUE;
    case WM_COMMAND:
      OnHubCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 16);
      return TRUE;
    case WM_DESTROY:
      SaveStateToRegistry(false);
      FlashHubWindow = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
