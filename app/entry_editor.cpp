#include "app/entry_editor.h"

#include "app/damaged_files.h"
#include "app/entry_editor_fill.h"
#include "app/input_sheet.h"
#include "app/store_held.h"
#include "app/tool_buttons.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "flash/store.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"

namespace {

constexpr uint16_t kEditorFieldSize = 18;
constexpr UINT kErrorBox = MB_ICONERROR | MB_TOPMOST;
constexpr int32_t kRefreshEntry = -1;

constexpr int kEditorFields[] = {kSimpField, kTradField, kPronField, kChineseDefnField, kWordField, kEnglishDefnField};

// Owns the texts read from the fields for one Done.
struct FieldText {
  WCHAR* text = nullptr;
  ~FieldText() { LocalFree(text); }
  bool Empty() const { return !text || !text[0]; }
};

void SetupFields(HWND dialog) {
  for (int id : kEditorFields) {
    FieldCreateParams params{};
    params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
    params.fontSize = kEditorFieldSize;
    params.editable = 1;
    params.singleLine = id != kChineseDefnField && id != kEnglishDefnField;
    SendDlgItemMessageW(dialog, id, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&params));
  }
  TapholdButtonInfo info{};
  info.imageList = ToolButtonImages;
  info.imageIndex = AppPref(kPrefLatinIcons) ? kToolImageInputSheet : kToolImageInputSheetHan;
  SendDlgItemMessageW(dialog, kEditorInputButton, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
}

bool IsEditableField(HWND dialog, HWND window) {
  if (!window || GetParent(window) != dialog || !IsWindowVisible(window)) return false;
  const int id = GetDlgCtrlID(window);
  for (int field : kEditorFields)
    if (field == id) return SendMessageW(window, kFieldIsEditable, 0, 0) != 0;
  return false;
}

// The input sheet serves the focused field when it is one of the dialog's
// editable fields, else the field the dialog focused when it was filled: a
// button or the dictionary list cannot take the text.
void OpenSheetForFocus(HWND dialog) {
  HWND focus = GetFocus();
  HWND target = IsEditableField(dialog, focus) ? focus : GetDlgItem(dialog, EntryEditor.focusField);
  OpenInputSheet(dialog, target);
  if (target) SetFocus(target);
}

// Fills the dialog; an entry that could not be read is said, and the dialog
// ends without writing anything, rather than stay bound to the entry with
// its fields empty.
void Fill(HWND dialog) {
  if (FillEntryEditor(dialog)) return;
  uint16_t slot = kNoDictSlot;
  LookupGetEditTarget(AppSession(), nullptr, &slot, nullptr, nullptr);
  HWND owner = GetWindow(dialog, GW_OWNER);
  SayUserDictFailure(owner ? owner : dialog, slot, u"Sorry, the entry could not be read.", u"Read Failed",
                     MB_OK | kErrorBox);
  EndDialog(dialog, IDCANCEL);
}

void Unlock(HWND dialog) {
  const int answer =
      MessageBoxW(dialog,
                  u"Unlock this entry? This will allow you to edit the headword / pronunciation fields, but will also "
                  u"invalidate any flashcards linked to this entry.",
                  u"Unlock Entry?", MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) return;
  LookupHandleCommand(AppSession(), kLookupEditReplace, 1);
  Fill(dialog);
}

void Done(HWND dialog) {
  LookupSession* session = AppSession();
  if (!session || EntryEditor.entryUnread) return;
  const EditorSwitches& s = EntryEditor.switches;
  if (s.newEntry) {
    HWND combo = GetDlgItem(dialog, kEditorDictCombo);
    const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) > 1 && chosen >= 0)
      LookupSetEditDict(session, static_cast<uint16_t>(SendMessageW(combo, CB_GETITEMDATA, chosen, 0)));
  }
  FieldText word, altword, pron, defn;
  if (s.chinese) {
    word.text = GetDlgItemTextAlloc(dialog, kSimpField);
    altword.text = GetDlgItemTextAlloc(dialog, kTradField);
    pron.text = GetDlgItemTextAlloc(dialog, kPronField);
    defn.text = GetDlgItemTextAlloc(dialog, kChineseDefnField);
  } else {
    word.text = GetDlgItemTextAlloc(dialog, kWordField);
    defn.text = GetDlgItemTextAlloc(dialog, kEnglishDefnField);
  }
  const bool headword = !word.Empty() || !altword.Empty() || !pron.Empty();
  if (headword) {
    const int saved = LookupSaveEditEntry(session, word.text ? word.text : u"", altword.text ? altword.text : u"",
                                          pron.text ? pron.text : u"", defn.text ? defn.text : u"");
    if (saved == kUserDictCardsNotRefreshed) {
      // The entry stands: said, and the editor ends as after a save.
      DamagedFile store;
      const bool damaged = FlashcardFileDamaged();
      if (damaged) store = DamagedFile{Utf8ToUtf16(AppStore()->database->path), DamagedFileKind::kFlashcards};
      const std::u16string text = EntryCardsNotRefreshedText(FlashcardFileHeldElsewhere(), damaged ? &store : nullptr);
      MessageBoxW(dialog, text.c_str(), u"Flashcards Not Updated", MB_OK | kErrorBox);
    } else if (saved != 0) {
      const uint16_t slot = session->editSlot;
      // The dictionary written to, or, without one, the file left unopened
      // that kept a new one from being made.
      DamagedFile damaged;
      bool isDamaged = DamagedUserDict(slot, &damaged);
      if (!isDamaged && !GetUserDictSlot(session->engine, slot))
        if (const char* unopened = FindUnopenedDamagedDatabase(session->engine)) {
          damaged = DamagedFile{Utf8ToUtf16(unopened), DamagedFileKind::kNotOpened};
          isDamaged = true;
        }
      if (isDamaged) MarkDamagedFileSaid(damaged.path);
      const std::u16string text = EntrySaveFailureText(UserDictHeldElsewhere(slot), isDamaged ? &damaged : nullptr);
      if (MessageBoxW(dialog, text.c_str(), u"Save Failed", MB_OKCANCEL | kErrorBox) == IDCANCEL) return;
    }
    LookupHandleCommand(session, kLookupEditShow, kRefreshEntry);
    EndDialog(dialog, IDOK);
    return;
  }
  if (!defn.Empty()) {
    MessageBoxW(dialog, u"Sorry, you cannot create a dictionary entry with a blank headword.", u"Save Failed",
                MB_OK | kErrorBox);
    return;
  }
  EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
    case kEditorDoneButton:
      Done(dialog);
      break;
    case IDCANCEL:
    case kEditorCancelButton:
      EndDialog(dialog, IDCANCEL);
      break;
    case kEditorNewButton:
      LookupHandleCommand(AppSession(), kLookupEditPrepare, 1);
      Fill(dialog);
      break;
    case kEditorUnlockButton:
      Unlock(dialog);
      break;
    default:
      break;
  }
}

void OnNotify(HWND dialog, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  if (header->code == kTapholdTapCode && id == kEditorInputButton) {
    OpenSheetForFocus(dialog);
  } else if (header->code == kTapholdTapCode && id == kEditorLanguageButton) {
    if (LookupHandleCommand(AppSession(), kLookupEditLanguage, 0) == 0) Fill(dialog);
  } else if (header->code == kFieldPen) {
    const auto* pen = reinterpret_cast<const FieldNotify*>(header);
    if (pen->payload.pen.flags & kFieldPenHeld) ShowEditContextMenu(dialog, pen);
  }
}

}  // namespace

INT_PTR EntryEditorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      EntryEditor = EntryEditorState{};
      InitFullScreenDialog(dialog);
      SetupFields(dialog);
      Fill(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(dialog, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      if (lParam) OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR OpenAddEditEntryDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kEntryEditorDialog), owner, EntryEditorDlgProc, 0);
}
