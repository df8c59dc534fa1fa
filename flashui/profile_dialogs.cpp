#include "flashui/profile_dialogs.h"

#include <string>

#include "engine/engine_time.h"
#include "engine/string_utils.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_hub.h"
#include "flashui/setting_binders.h"
#include "flashui/store_failure.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/flash_session_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

NameRequestRecord NameRequest{0, -1};

namespace {


constexpr uint32_t kNameUnits = 40;    // names as the lists keep them
constexpr int kNameReadUnits = 40;     // 39 characters and the terminator
constexpr int kCopyPrefixUnits = 30;   // a copy's name keeps this much of its source
constexpr uint32_t kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;

// A change the store refused (a full disk, a read-only file).
void NotSaved(HWND owner, const char16_t* text) { SayStoreFailure(owner, text, u"Save Failed", kErrorBox); }

// One list dialog: its control ids (from `base`), its name dialog modes,
// its engine calls and its texts.
struct ListKind {
  int base;  // +1 New, +2 Duplicate, +3 Rename, +4 Delete, +5 Reset, +6 list, +7 Up, +8 Down
  int32_t newMode, renameMode;
  FlashListName* (*copy)(FlashcardStore*, int32_t*);
  int (*remove)(FlashcardStore*, int32_t);
  int (*move)(FlashcardStore*, int32_t, int);
  int (*save)(FlashcardStore*);
  int (*name)(FlashcardStore*, int32_t, WCHAR*, uint32_t*);
  const char16_t* deleteQuestion;
  const char16_t* deleteCaption;
};
const ListKind kProfiles{4080,
                         kNameNewProfile,
                         kNameRenameProfile,
                         CopyProfileList,
                         DeleteProfile,
                         MoveProfile,
                         SaveProfileList,
                         GetProfileName,
                         u"Are you sure you want to permanently delete the profile",
                         u"Delete Profile?"};
const ListKind kScorefiles{4090,
                           kNameNewScorefile,
                           kNameRenameScorefile,
                           CopyScorefileList,
                           DeleteScorefile,
                           MoveScorefile,
                           SaveScorefileList,
                           GetScorefileName,
                           u"Are you sure you want to permanently delete the scorefile",
                           u"Delete Scorefile?"};

// Each list dialog's copy of its list.
FlashListName* ListCopy[2] = {};
int32_t ListCopyCount[2] = {};
// Who the scorefiles dialog tells when it closes.
HWND ScorefilesOpener = nullptr;

int Slot(const ListKind& kind) { return &kind == &kScorefiles ? 1 : 0; }
int ListId(const ListKind& kind) { return kind.base + 6; }

void FillList(HWND dialog, const ListKind& kind) {
  const int slot = Slot(kind);
  int32_t count = 0;
  FlashListName* copy = AppStore() ? kind.copy(AppStore(), &count) : nullptr;
  // A list that cannot be read again (a change refused, another program
  // holding the file) is no empty one: the rows shown stay.
  if (count == kFlashUnread) return;
  if (ListCopy[slot]) LocalFree(ListCopy[slot]);
  ListCopy[slot] = copy;
  ListCopyCount[slot] = count;
  HWND list = GetDlgItem(dialog, ListId(kind));
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; ListCopy[slot] && i < ListCopyCount[slot]; ++i) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ListCopy[slot][i].name));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), ListCopy[slot][i].id);
  }
  InvalidateRect(list, nullptr, TRUE);
}

// The selected entry's position and id; false without a selection.
bool Selection(HWND dialog, const ListKind& kind, int32_t* position, int32_t* id) {
  HWND list = GetDlgItem(dialog, ListId(kind));
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return false;
  *position = static_cast<int32_t>(at);
  *id = static_cast<int32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  return true;
}

// Selects the row of entry `id`, when the list holds it.
void SelectEntry(HWND dialog, const ListKind& kind, int32_t id) {
  HWND list = GetDlgItem(dialog, ListId(kind));
  for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i)
    if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == id) {
      SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
}

void RunNameDialog(HWND dialog, int32_t mode, int32_t id) {
  NameRequest = {mode, id};
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kListNameDialogId), dialog, NameDlgProc, 0);
}

// `lead` "name"?
std::u16string Question(const char16_t* lead, const ListKind& kind, int32_t id) {
  WCHAR name[kNameUnits] = {};
  uint32_t length = kNameUnits;
  if (!AppStore() || kind.name(AppStore(), id, name, &length) != 0) name[0] = 0;
  return std::u16string(lead) + u" \"" + reinterpret_cast<const char16_t*>(name) + u"\"?";
}

void ResetEntry(HWND dialog, const ListKind& kind, int32_t id) {
  FlashcardStore* store = AppStore();
  if (&kind == &kScorefiles) {
    const std::u16string q = Question(u"Delete all card statistics in the scorefile", kind, id);
    if (MessageBoxW(dialog, q.c_str(), u"Reset Scorefile?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES &&
        !RefuseStoreChange(dialog) && ClearScorefile(store, id) != 0)
      NotSaved(dialog, u"Sorry, the scorefile could not be reset.");
    return;
  }
  if (MessageBoxW(dialog, u"Reset all profile settings to defaults?", u"Reset Profile?",
                  MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  const int which = MessageBoxW(dialog,
                                u"Which set of default settings would you like to use?\n\nSimple = Yes\n"
                                u"Alternating = No\nSpaced Rep = Cancel",
                                u"Reset Profile?", MB_YESNOCANCEL | MB_ICONQUESTION);
  // Cancel chooses a preset too; no answer (the program's close ended the
  // question) resets nothing.
  if (which != IDYES && which != IDNO && which != IDCANCEL) return;
  const uint32_t mode = which == IDYES ? 0 : which == IDNO ? 2 : 1;
  if (!RefuseStoreChange(dialog) && ResetProfileToPreset(store, id, mode) != 0)
    NotSaved(dialog, u"Sorry, the profile could not be reset.");
}

void OnListCommand(HWND dialog, const ListKind& kind, int id) {
  FlashcardStore* store = AppStore();
  if (!store) return;
  int32_t position = -1, entry = -1;
  const bool selected = Selection(dialog, kind, &position, &entry);
  const int b = kind.base;
  // New, Duplicate, Rename, Up and Down change the list (the name dialog
  // is not offered while that would be refused); Delete and Reset ask
  // first.
  const bool changes = id == b + 1 || ((id == b + 2 || id == b + 3 || id == b + 7 || id == b + 8) && selected);
  if (changes && RefuseStoreChange(dialog)) return;
  if (id == b + 1) {
    // A new profile is offered the scorefiles: read first, as a screen
    // reads what it shows.
    if (&kind == &kProfiles && !ReadBeforeScreen(dialog, u"Manage Profiles", kProfilesUnreadText)) return;
    RunNameDialog(dialog, kind.newMode, -1);
  } else if (id == b + 2 && selected) {
    RunNameDialog(dialog, kind.newMode, entry);
  } else if (id == b + 3 && selected) {
    RunNameDialog(dialog, kind.renameMode, entry);
  } else if (id == b + 4 && selected) {
    const std::u16string q = Question(kind.deleteQuestion, kind, entry);
    // The last entry stays, as ever, without a word.
    const bool last = SendDlgItemMessageW(dialog, ListId(kind), LB_GETCOUNT, 0, 0) <= 1;
    if (MessageBoxW(dialog, q.c_str(), kind.deleteCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES &&
        !RefuseStoreChange(dialog) && kind.remove(store, entry) != 0 && !last)
      NotSaved(dialog, &kind == &kScorefiles ? u"Sorry, the scorefile could not be deleted."
                                             : u"Sorry, the profile could not be deleted.");
  } else if (id == b + 5 && selected) {
    ResetEntry(dialog, kind, entry);
    // A reset leaves the entry in the list: it stays chosen for the next
    // command, as Delete after Reset.
    FillList(dialog, kind);
    SelectEntry(dialog, kind, entry);
    return;
  } else if ((id == b + 7 || id == b + 8) && selected) {
    const bool up = id == b + 7;
    kind.move(store, position, up ? 1 : 0);
    FillList(dialog, kind);
    const int32_t next = up ? position - 1 : position + 1;
    if (!up || position > 0) SendDlgItemMessageW(dialog, ListId(kind), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    return;
  } else {
    return;
  }
  FillList(dialog, kind);
}

INT_PTR ListDlgProc(const ListKind& kind, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // A page of a sheet opens it, while the dialog's owner is the sheet.
      if (&kind == &kScorefiles)
        ScorefilesOpener = lParam ? reinterpret_cast<HWND>(lParam) : GetWindow(dialog, GW_OWNER);
      InitFullScreenDialog(dialog);
      FillList(dialog, kind);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      else if (HIWORD(wParam) == BN_CLICKED) OnListCommand(dialog, kind, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 16);
      return TRUE;
    case WM_DESTROY: {
      const int slot = Slot(kind);
      if (ListCopy[slot]) LocalFree(ListCopy[slot]);
      ListCopy[slot] = nullptr;
      ListCopyCount[slot] = 0;
      // Renames and the order are written as the list closes; refused, the
      // list is read again from the store, so that no screen shows them.
      bool refused = false;
      if (AppStore() && kind.save(AppStore()) != 0) {
        FreeFlashList(LoadFlashList(AppStore(), &kind == &kScorefiles ? kFlashListScorefiles : kFlashListProfiles));
        NotSaved(GetWindow(dialog, GW_OWNER), u"Sorry, the changes to the list could not be saved.");
        refused = true;
      }
      HWND told = &kind == &kScorefiles ? ScorefilesOpener : FlashHubWindow;
      if (told && IsWindow(told)) SendMessageW(told, FlashListsChangedMessage, refused ? kListsWriteRefused : 0, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- The name dialog ----

void Hex8(WCHAR* out) { WideFromHex8(out, GetUtcSeconds()); }

void StartNameDialog(HWND dialog) {
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
  SHInitDialog(&info);
  for (int id : {4171, 4172, 4173, 4175, 4176}) SetDlgItemShown(dialog, id, false);
  WCHAR proposed[kNameUnits] = u"New-";
  Hex8(proposed + 4);
  FlashcardStore* store = AppStore();
  const NameRequestRecord r = NameRequest;
  const bool profile = r.mode == kNameRenameProfile || r.mode == kNameNewProfile;
  SetDlgItemShown(dialog, profile ? 4172 : 4173, true);
  WCHAR name[kNameUnits] = {};
  uint32_t length = kNameUnits;
  const bool named = store && r.id != -1 &&
                     (profile ? GetProfileName(store, r.id, name, &length) : GetScorefileName(store, r.id, name, &length)) == 0;
  if ((r.mode == kNameRenameProfile || r.mode == kNameRenameScorefile) && named) {
    std::copy(name, name + kNameUnits, proposed);
  } else if (r.mode == kNameNewProfile && r.id == -1) {
    SetDlgItemShown(dialog, 4175, true);
    SetDlgItemShown(dialog, 4176, true);
    FillScorefileCombo(GetDlgItem(dialog, 4176), store ? GetScorefileIdByIndex(store, 0) : -1, true);
  } else if ((r.mode == kNameNewProfile || r.mode == kNameNewScorefile) && named) {
    ProposeCopyName(name, GetUtcSeconds(), proposed);
  }
  SetDlgItemTextW(dialog, 4174, proposed);
  SendDlgItemMessageW(dialog, 4174, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, 4174));
}

void DuplicateMessage(HWND dialog, bool profile) {
  if (profile)
    MessageBoxW(dialog, u"Another profile with this name already exists - please choose a different name.",
                u"Duplicate Profile", kErrorBox);
  else
    MessageBoxW(dialog, u"Another scorefile with this name already exists - please choose a different name.",
                u"Duplicate Scorefile", kErrorBox);
}

// A new profile's scorefile: the chosen one, or a new one named like the
// profile (or, when that is taken, the copy name).
void GiveNewProfileScorefile(HWND dialog, const WCHAR* name) {
  FlashcardStore* store = AppStore();
  int32_t scorefile = kCreateNewScorefile;
  const LRESULT at = SendDlgItemMessageW(dialog, 4176, CB_GETCURSEL, 0, 0);
  if (at >= 0)
    scorefile = static_cast<int32_t>(SendDlgItemMessageW(dialog, 4176, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  if (scorefile == kCreateNewScorefile) {
    scorefile = CreateScorefile(store, name, -1);
    if (scorefile == kFlashNameTaken) {
      WCHAR other[kNameUnits] = {};
      ProposeCopyName(name, GetUtcSeconds(), other);
      scorefile = CreateScorefile(store, other, -1);
    }
  }
  if (scorefile > 0) {
    const ProfileSettingValue v{scorefile, nullptr};
    SetProfileSetting(store, kSetScorefile, &v);
    WriteProfileSettings(dialog);
  }
}

void OnNameDone(HWND dialog) {
  FlashcardStore* store = AppStore();
  WCHAR name[kNameReadUnits] = {};
  GetDlgItemTextW(dialog, 4174, name, kNameReadUnits);
  if (!name[0]) {
    EndDialog(dialog, -1);
    return;
  }
  if (IsBlankText(name)) {
    MessageBoxW(dialog, u"An item name cannot contain only spaces.", u"Blank Name", kErrorBox);
    return;
  }
  const NameRequestRecord r = NameRequest;
  if (!store) {
    EndDialog(dialog, -1);
    return;
  }
  switch (r.mode) {
    case kNameRenameProfile:
    case kNameRenameScorefile: {
      const bool profile = r.mode == kNameRenameProfile;
      if (r.id != -1 &&
          (profile ? RenameProfile(store, r.id, name) : RenameScorefile(store, r.id, name)) == kFlashRenameTaken) {
        DuplicateMessage(dialog, profile);
        return;
      }
      break;
    }
    case kNameNewProfile: {
      const int32_t made = CreateProfile(store, name, r.id);
      if (made == kFlashNameTaken) {
        DuplicateMessage(dialog, true);
        return;
      }
      if (made < 0) {
        NotSaved(dialog, u"Sorry, the profile could not be made.");
        break;
      }
      WriteProfileSettings(dialog);
      SelectFlashProfile(store, made);
      if (r.id == -1) GiveNewProfileScorefile(dialog, name);
      break;
    }
    case kNameNewScorefile:
      if (const int32_t made = CreateScorefile(store, name, r.id); made == kFlashNameTaken) {
        DuplicateMessage(dialog, false);
        return;
      } else if (made < 0) {
        NotSaved(dialog, u"Sorry, the scorefile could not be made.");
      }
      break;
    default:
      break;
  }
  EndDialog(dialog, r.id);
}

}  // namespace

void ProposeCopyName(const WCHAR* source, uint32_t utcSeconds, WCHAR* out) {
  int n = 0;
  for (; source && source[n] && n < kCopyPrefixUnits; ++n) out[n] = source[n];
  out[n++] = u'-';
  WideFromHex8(out + n, utcSeconds);
}

INT_PTR OpenProfilesDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kProfilesDialogId), owner, ProfilesDlgProc, 0);
}
INT_PTR OpenScorefilesDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kScorefilesDialogId), owner, ScorefilesDlgProc,
                         reinterpret_cast<LPARAM>(owner));
}
void ShowProfilesDialog(HWND owner) { OpenProfilesDialog(owner); }

INT_PTR ProfilesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ListDlgProc(kProfiles, dialog, msg, wParam, lParam);
}
INT_PTR ScorefilesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ListDlgProc(kScorefiles, dialog, msg, wParam, lParam);
}

INT_PTR NameDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      StartNameDialog(dialog);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == 4178 || LOWORD(wParam) == IDOK) OnNameDone(dialog);
      else if (LOWORD(wParam) == 4177 || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, -1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 16);
      return TRUE;
    default:
      return FALSE;
  }
}
