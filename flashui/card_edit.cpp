/*
 * Edits one flashcard, either linked to a dictionary entry or custom with its own texts.
 * OpenEditCardDialog reads an existing card through ReadEditedCard into the file-level
 * EditCard.read, then runs the dialog. StartEditCard keeps those texts, creates a link lookup and
 * calls ShowMode, which shows either the lookup controls or the Chinese (four fields) or English
 * (two fields) custom fields. KindChanged and the language button switch modes. SaveEditedCard
 * builds a CardEditRecord from whichever mode is showing and writes it with SaveCard. WM_DESTROY
 * frees the lookup and the entry block and resets EditCard; the opener clears the read texts again
 * afterwards.
 */
#include "flashui/card_edit.h"

#include <cstring>
#include <string>
#include <utility>

#include "app/combo_fillers.h"
#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "app/tool_buttons.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/link_lookup.h"
#include "engine/lookup_services.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/card_content.h"
#include "flash/card_entries.h"
#include "flash/card_rows.h"
#include "flash/cards.h"
#include "flashui/card_screens_state.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_pen.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr uint16_t kEditTextSize = 18;
constexpr uint16_t kEntryTextSize = 14;
constexpr uint32_t kSearchUnits = 40;  // 39 characters and the terminator
// Size of the entry block that ShowEntry allocates the first time it is needed. The block is kept
// until WM_DESTROY.
constexpr uint32_t kEntryBlockBytes = 2048;
// Marks "no dictionary slot". When the lookup reports this slot, SaveEditedCard treats a linked
// card as having nothing to save.
constexpr uint16_t kNoSlot = 65535;

// Item order matters: on a refused conversion, KindChanged selects index 0, which must be the
// "from dictionary" item.
const OptionTable kCardKindTable[] = {{"from dictionary", kEditCardFromDictionary, 1}, {"custom", kEditCardCustom, 1}};

// Parallel to kChineseFieldKinds, item by item. SaveEditedCard relies on the fixed order: headword
// first, definition last, alternate headword and pronunciation in between.
constexpr int kChineseFields[] = {kEditSimp, kEditTrad, kEditPron, kEditChineseDefn};
constexpr uint32_t kChineseFieldKinds[] = {kCardFieldHeadword, kCardFieldAltHeadword, kCardFieldPronunciation,
                                           kCardFieldDefinition};
constexpr int kEnglishFields[] = {kEditWord, kEditEnglishDefn};
constexpr uint32_t kEnglishFieldKinds[] = {kCardFieldHeadword, kCardFieldDefinition};

// The card being edited as read before the editor opens (ReadEditedCard),
// so that the editor shows, and Done writes back, only what was read.
struct EditedCardTexts {
  // These defaults are what a new card gets, because OpenEditCardDialog resets this record. A new
  // card therefore opens as a custom Chinese card with empty fields.
  uint8_t custom = 1;
  uint8_t english = 0;
  std::u16string texts[4];  // by kCardField…
};

// The dialog's working state. It lives at file level because the dialog procedure and its helpers
// share it; WM_DESTROY resets it.
struct EditCardState {
  LinkLookup* lookup = nullptr;
  MemHandle* entryText = nullptr;
  uint8_t custom = 0;
  uint8_t english = 0;
  // Set once the stored texts have been copied into both languages' fields. Later ShowMode calls
  // then leave typed text alone.
  uint8_t textsLoaded = 0;
  // Read before the dialog opens, kept until it has gone.
  EditedCardTexts read;
};
EditCardState EditCard{};

// The callback handed to ReadCardBeforeScreen. It returns false when the unlinked flag, the
// language or any of the four field texts cannot be read. A language of 0 marks the card English;
// any other readable language gets the Chinese fields.
bool ReadEditedCard(int32_t card) {
  EditedCardTexts& edited = EditCard.read;
  edited = EditedCardTexts{};
  FlashcardStore* store = AppStore();
  int unlinked = 1;
  const int32_t language = GetCardLanguage(store, card);
  // GetCardLanguage's 1 is a card it could not read.
  if (ReadCardUnlinked(store, card, &unlinked) != 0 || language == 1) return false;
  edited.custom = unlinked ? 1 : 0;
  edited.english = language == 0 ? 1 : 0;
  // One handle is reused for every field. The text is copied into the std::u16string while the
  // handle is locked.
  MemHandle* text = NewMemHandle(256);
  bool read = text != nullptr;
  // Stops at the first field that fails. A failure means either GetCardFieldText did not return 0
  // or the handle could not be locked.
  for (uint32_t kind = kCardFieldHeadword; read && kind <= kCardFieldDefinition; ++kind) {
    read = GetCardFieldText(store, card, kind, text) == 0;
    const void* locked = read ? LockMemHandle(text) : nullptr;
    if (locked) edited.texts[kind] = static_cast<const char16_t*>(locked);
    if (locked) UnlockMemHandle(text);
    read = read && locked;
  }
  // Freed on success and on failure alike.
  if (text) FreeMemHandle(text);
  return read;
}

// Owns a buffer from GetDlgItemTextAlloc and frees it with LocalFree at the end of scope. Empty()
// counts a null buffer as blank, the same as a zero-length text.
struct OwnedText {
  WCHAR* text = nullptr;
  ~OwnedText() { LocalFree(text); }
  bool Empty() const { return !text || !text[0]; }
};

bool LatinIcons() { return AppPref(kPrefLatinIcons) != 0; }

// Chooses one of four images from the language and the Latin-icons preference.
void SetLanguageImage(HWND dialog) {
  const bool latin = LatinIcons();
  SetCardToolImage(dialog, kEditLanguage,
                   EditCard.english ? (latin ? kToolImageEnglish : kToolImageEnglishHan)
                                    : (latin ? kToolImageChinese : kToolImageChineseHan));
}

// Redraws the lookup's current entry. It does nothing without a lookup, and a format failure
// leaves the field and the buttons as they were. Previous and next appear only in linked mode and
// only where a move is possible. Example: index 0 of 3 shows only next; index 2 of 3 shows only
// previous. The count > 0 test matters because count - 1 is unsigned: with 0 it would wrap, and
// next would show.
void ShowEntry(HWND dialog) {
  if (!EditCard.lookup) return;
  if (!EditCard.entryText && !(EditCard.entryText = NewMemHandle(kEntryBlockBytes))) return;
  if (LinkLookupFormatEntry(EditCard.lookup, EditCard.entryText, 2) != 0) return;
  if (const void* text = LockMemHandle(EditCard.entryText)) {
    SendDlgItemMessageW(dialog, kEditEntry, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
    UnlockMemHandle(EditCard.entryText);
  }
  LookupButtonInfo dict{};
  LinkLookupGetDictInfo(EditCard.lookup, &dict);
  SetDictButtonLabel(GetDlgItem(dialog, kEditDictionary), dict, false);
  uint32_t index = 0, count = 0;
  LinkLookupGetPosition(EditCard.lookup, &index, &count);
  const bool linkMode = !EditCard.custom;
  ShowDlgItem(dialog, kEditPrevious, linkMode && index > 0);
  ShowDlgItem(dialog, kEditNext, linkMode && count > 0 && index < count - 1);
}

// Copies the read texts into the current language's fields, pairing each field with its kind.
void FillCustomFields(HWND dialog) {
  const int* fields = EditCard.english ? kEnglishFields : kChineseFields;
  const uint32_t* kinds = EditCard.english ? kEnglishFieldKinds : kChineseFieldKinds;
  const int n = EditCard.english ? 2 : 4;
  for (int i = 0; i < n; ++i)
    SendDlgItemMessageW(dialog, fields[i], WM_SETTEXT, 1,
                        reinterpret_cast<LPARAM>(EditCard.read.texts[kinds[i]].c_str()));
}

// Relies on contiguous control-id ranges: the lookup controls, the Chinese fields, the English
// fields and the custom-only controls. An id moved outside its range would be shown or hidden with
// the wrong group.
void ShowMode(HWND dialog) {
  const bool custom = EditCard.custom != 0, english = EditCard.english != 0;
  for (int id = kEditSearchInput; id <= kEditEntry; ++id) ShowDlgItem(dialog, id, !custom);
  for (int id = kEditSimpLabel; id <= kEditChineseDefn; ++id) ShowDlgItem(dialog, id, custom && !english);
  for (int id = kEditWordLabel; id <= kEditEnglishDefn; ++id) ShowDlgItem(dialog, id, custom && english);
  for (int id = kEditInput; id <= kEditToUser; ++id) ShowDlgItem(dialog, id, custom);
  if (custom) {
    // The stored texts fill the fields once: a language switch keeps what
    // the user typed.
    if (!EditCard.textsLoaded) {
      // FillCustomFields reads EditCard.english, so it is set to 0, then to 1, then restored. This
      // fills both languages' fields, so a later language switch shows the stored texts too.
      EditCard.english = 0;
      FillCustomFields(dialog);
      EditCard.english = 1;
      FillCustomFields(dialog);
      EditCard.english = english ? 1 : 0;
      EditCard.textsLoaded = 1;
    }
    SetFocus(GetDlgItem(dialog, english ? kEditWord : kEditSimp));
    SetLanguageImage(dialog);
    return;
  }
  SetFocus(GetDlgItem(dialog, kEditSearchInput));
  // In linked mode, points the lookup at the dictionary slot and entry of the card being edited.
  // For a new card (EditCardId -1), or an entry that cannot be resolved, the lookup stays where it
  // was.
  uint16_t slot = kNoSlot;
  int32_t entry = -1;
  if (EditCardId >= 0 && ResolveCardEntry(AppStore(), EditCardId, &slot, &entry) == 0 && entry >= 0)
    LinkLookupReset(EditCard.lookup, slot, static_cast<uint32_t>(entry));
  ShowEntry(dialog);
}

// Reads at most 39 characters of the search field, queries the lookup and redraws the entry.
void RunLookupWithSearchText(HWND dialog) {
  WCHAR text[kSearchUnits];
  GetCardItemText(dialog, kEditSearch, text, kSearchUnits);
  LinkLookupSetQuery(EditCard.lookup, text, 1, 0, kNoSlot);
  ShowEntry(dialog);
}

// Sets up the dialog. It also sets the focus itself, which is why WM_INITDIALOG returns FALSE.
void StartEditCard(HWND dialog) {
  InitFullScreenDialog(dialog);
  // What was read before the dialog opened stays.
  EditedCardTexts read = std::move(EditCard.read);
  EditCard = EditCardState{};
  EditCard.read = std::move(read);
  EditCard.lookup = NewLinkLookup(AppEngine(), nullptr);
  EditCard.custom = EditCard.read.custom;
  EditCard.english = EditCard.read.english;
  // Selects the combo item whose data equals EditCard.custom (0 or 1).
  FillComboFromOptionTable(dialog, kEditKind, EditCard.custom, kCardKindTable, 2, 0);
  SetUpCardField(dialog, kEditSearch, kEditTextSize, true, true);
  SetUpCardField(dialog, kEditEntry, kEntryTextSize, false, false);
  for (int id : kChineseFields) SetUpCardField(dialog, id, kEditTextSize, true, id != kEditChineseDefn);
  for (int id : kEnglishFields) SetUpCardField(dialog, id, kEditTextSize, true, id != kEditEnglishDefn);
  const int input = LatinIcons() ? kToolImageInputSheet : kToolImageInputSheetHan;
  SetCardToolImage(dialog, kEditSearchInput, input);
  SetCardToolImage(dialog, kEditInput, input);
  SetCardToolImage(dialog, kEditClear, kToolImageClear);
  SetCardToolImage(dialog, kEditPrevious, kToolImageUp);
  SetCardToolImage(dialog, kEditNext, kToolImageDown);
  // ShowMode has to run first, so the lookup already points at the card's entry before its
  // headword is fetched below.
  ShowMode(dialog);
  // For a linked card, fetches the entry's headword, trims trailing spaces, sets it as the lookup
  // terms and puts it in the search field. Example: "abc  " becomes "abc".
  if (!EditCard.custom && EditCard.lookup) {
    // One unit larger than the size passed to the fetch, and zeroed, so the headword is always
    // terminated.
    WCHAR headword[kLinkTextUnits + 1] = {};
    LinkLookupFetchEntry(EditCard.lookup, headword, kLinkTextUnits, 0);
    for (int i = static_cast<int>(std::char_traits<char16_t>::length(headword)) - 1; i >= 0 && headword[i] == u' '; --i)
      headword[i] = 0;
    LinkLookupSetTerms(EditCard.lookup, headword, nullptr, 0);
    if (headword[0]) SendDlgItemMessageW(dialog, kEditSearch, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(headword));
    ShowEntry(dialog);
  }
}

// Runs when the kind combo closes; it acts only when the kind actually changes. Making a card
// custom asks first when the card links to a user-dictionary entry; No puts the combo back to the
// dictionary kind. Going back to dictionary mode carries the first field (word, or simplified)
// into the search field and runs the lookup on it.
void KindChanged(HWND dialog) {
  const auto index = SendDlgItemMessageW(dialog, kEditKind, CB_GETCURSEL, 0, 0);
  const auto kind = static_cast<int32_t>(SendDlgItemMessageW(dialog, kEditKind, CB_GETITEMDATA, index, 0));
  if (kind == kEditCardCustom && !EditCard.custom) {
    if (EditCardId >= 0 && IsCardLinkedToUserDict(AppStore(), EditCardId)) {
      const int answer = MessageBoxW(
          dialog,
          u"This will cause the card to maintain its own definition and no longer link to the user dictionary. Are "
          u"you sure you want to continue? (to edit the user dictionary entry, use the Add/Edit Custom Entry command "
          u"in the main dictionary screen)",
          u"Convert to Custom Card", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
      if (answer != IDYES) {
        SendDlgItemMessageW(dialog, kEditKind, CB_SETCURSEL, 0, 0);
        return;
      }
    }
    EditCard.custom = 1;
    ShowMode(dialog);
  } else if (kind == kEditCardFromDictionary && EditCard.custom) {
    WCHAR first[kSearchUnits];
    GetCardItemText(dialog, EditCard.english ? kEditWord : kEditSimp, first, kSearchUnits);
    if (first[0]) SendDlgItemMessageW(dialog, kEditSearch, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(first));
    EditCard.custom = 0;
    ShowMode(dialog);
    RunLookupWithSearchText(dialog);
  }
}

// After the input sheet opens, focus returns to the field it types into.
void OpenSheetFor(HWND dialog, HWND target) {
  OpenInputSheet(dialog, target);
  if (target) SetFocus(target);
}

// Uses the focused control only if it is one of the six custom fields, a child of this dialog and
// visible. Visibility matters because the hidden language's fields keep their texts. Otherwise it
// falls back to the current language's first field.
void InputForCustomField(HWND dialog) {
  HWND focus = GetFocus();
  const int id = focus && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
  for (int field : {kEditSimp, kEditTrad, kEditPron, kEditChineseDefn, kEditWord, kEditEnglishDefn})
    if (field == id && IsWindowVisible(focus)) return OpenSheetFor(dialog, focus);
  OpenSheetFor(dialog, GetDlgItem(dialog, EditCard.english ? kEditWord : kEditSimp));
}

// Works only for an existing card in custom mode. The edits are saved first, so the user entry is
// built from what is shown. If the conversion fails, the saved card stays and the dialog stays
// open.
void ToUser(HWND dialog) {
  if (EditCardId == -1 || !EditCard.custom) return;
  const int answer = MessageBoxW(dialog, u"Are you sure you want to convert this card to a user dictionary entry?",
                                 u"Convert to User Dict", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_TOPMOST);
  if (answer != IDYES) return;
  // A refused save keeps the user's edits open rather than turning the old
  // texts into the entry.
  if (SaveEditedCard(dialog) == 1) return;
  if (ConvertCardToUserDictEntry(AppStore(), EditCardId) != 0) return;
  EndDialog(dialog, kEditToUser);
}

// Each lookup command is followed by ShowEntry, so the entry field and the buttons follow the
// lookup's new position. The language button works only in custom mode, and XOR flips english
// between 0 and 1.
void OnTap(HWND dialog, int id) {
  switch (id) {
    case kEditSearchInput: OpenSheetFor(dialog, GetDlgItem(dialog, kEditSearch)); break;
    case kEditClear: SendDlgItemMessageW(dialog, kEditSearch, WM_CLEAR, 0, 0); break;
    case kEditDictionary:
      LinkLookupCommand(EditCard.lookup, 3, -1);
      ShowEntry(dialog);
      break;
    case kEditPrevious:
      LinkLookupCommand(EditCard.lookup, 8, 0);
      ShowEntry(dialog);
      break;
    case kEditNext:
      LinkLookupCommand(EditCard.lookup, 7, 0);
      ShowEntry(dialog);
      break;
    case kEditInput: InputForCustomField(dialog); break;
    case kEditLanguage:
      if (!EditCard.custom) break;
      EditCard.english ^= 1;
      ShowMode(dialog);
      break;
    default: break;
  }
}

// Handles taps from tap-hold controls. Every change to the search text reruns the lookup, and a
// held pen on a field opens the edit menu.
void OnNotify(HWND dialog, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  if (header->code == kTapholdTapCode) {
    OnTap(dialog, id);
  } else if (header->code == kFieldChanged && id == kEditSearch) {
    RunLookupWithSearchText(dialog);
  } else if (header->code == kFieldPen) {
    const auto* pen = reinterpret_cast<const FieldNotify*>(header);
    if (pen->payload.pen.flags & kFieldPenHeld) ShowEditContextMenu(dialog, pen);
  }
}

}  // namespace

// In custom mode, only the current language's fields are read. A Chinese headword counts as blank
// only when simplified, traditional and pronunciation are all empty; filling only the
// pronunciation is enough. A blank headword with an empty definition returns 0 without writing
// anything. A blank headword with a definition is refused.
int SaveEditedCard(HWND dialog) {
  CardEditRecord record{};
  OwnedText texts[4];
  FlashcardStore* store = AppStore();
  if (EditCard.custom) {
    const int* fields = EditCard.english ? kEnglishFields : kChineseFields;
    const int n = EditCard.english ? 2 : 4;
    for (int i = 0; i < n; ++i) texts[i].text = GetDlgItemTextAlloc(dialog, fields[i]);
    OwnedText& definition = texts[n - 1];
    const bool blank = EditCard.english ? texts[0].Empty() : texts[0].Empty() && texts[1].Empty() && texts[2].Empty();
    if (blank) {
      if (definition.Empty()) return 0;
      MessageBoxW(dialog, u"Sorry, you cannot create a flashcard with a blank headword.", u"Save Failed", kErrorBox);
      return 1;
    }
    record.language = EditCard.english ? 0 : kLanguageChinese;
    record.headword = texts[0].text;
    if (!EditCard.english) {
      record.altHeadword = texts[1].text;
      record.pronunciation = texts[2].text;
    }
    record.definition = definition.text;
  } else {
    // In linked mode, the lookup's current entry is what gets stored. With no entry, 0 is returned
    // and nothing is written.
    uint16_t slot = kNoSlot;
    uint32_t entry = 0xFFFFFFFF;
    LinkLookupGetEntry(EditCard.lookup, &slot, &entry);
    if (slot == kNoSlot || entry == 0xFFFFFFFF) return 0;
    record.linked = 1;
    record.dictSlot = slot;
    record.entry = entry;
  }
  record.scorefile = -1;
  // The first save follows the duplicate preference. If SaveCard reports that it used an existing
  // card, the user is asked, and Yes saves again with kDuplicateAllow.
  record.duplicateMode = static_cast<uint32_t>(AppPref(kPrefCardMode));
  // Refused: the dialog stays open with the user's edits.
  if (RefuseStoreChange(dialog)) return 1;
  // Only a new card gets a category. It is NewCardCategory, or the default-category preference
  // when that is -1; a negative result attaches none. Example: NewCardCategory -1 and a preference
  // of 3 put the card in category 3.
  int32_t category = -1;
  if (EditCardId == -1) {
    category = NewCardCategory == -1 ? AppPref(kPrefDefaultCategory) : NewCardCategory;
    if (category >= 0) {
      record.categories = &category;
      record.categoryCount = 1;
    }
  }
  int32_t id = SaveCard(store, &record, EditCardId);
  if (record.usedExisting) {
    const int answer = MessageBoxW(dialog, u"This will result in a duplicated card - are you sure you want to continue?",
                                   u"Duplicate Card", MB_YESNO | MB_ICONERROR | MB_TOPMOST);
    if (answer != IDYES) return 1;
    record.duplicateMode = kDuplicateAllow;
    record.usedExisting = 0;
    id = SaveCard(store, &record, EditCardId);
  }
  // The record held a headword or an entry, so nothing written is a
  // failure: the dialog stays with the user's edits.
  if (id == -1) {
    SayStoreFailure(dialog, u"Sorry, the flashcard could not be saved.", u"Save Failed", kErrorBox);
    return 1;
  }
  // A new card's id is kept in EditCardId. OpenNewCardEditor uses it to open Card Info on that
  // card.
  if (EditCardId == -1) EditCardId = id;
  return 0;
}

INT_PTR EditCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: StartEditCard(dialog); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kEditKind && HIWORD(wParam) == CBN_CLOSEUP) {
        KindChanged(dialog);
      } else if (HIWORD(wParam) == BN_CLICKED) {
        // Done and IDOK end the dialog only when the save returns 0; otherwise the user's edits
        // stay open.
        if (id == kEditDone || id == IDOK) {
          if (SaveEditedCard(dialog) == 0) EndDialog(dialog, kEditDone);
        } else if (id == kEditCancel) {
          EndDialog(dialog, kEditCancel);
        } else if (id == kEditToUser) {
          ToUser(dialog);
        }
      }
      return TRUE;
    }
    case WM_NOTIFY:
      if (lParam) OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    // Frees what the dialog owns. The reset also drops the read texts.
    case WM_DESTROY:
      if (EditCard.lookup) DestroyLinkLookup(EditCard.lookup, nullptr);
      if (EditCard.entryText) FreeMemHandle(EditCard.entryText);
      EditCard = EditCardState{};
      return TRUE;
    default: return FALSE;
  }
}

// Clearing the read texts first makes a new card start as custom Chinese with empty fields. If an
// existing card cannot be read, this returns kEditCancel and the dialog never opens.
INT_PTR OpenEditCardDialog(HWND owner) {
  EditCard.read = EditedCardTexts{};
  if (EditCardId >= 0 &&
      !ReadCardBeforeScreen(owner, EditCardId, u"Edit Card", kCardUnreadText, ReadEditedCard))
    return kEditCancel;
  const INT_PTR result = DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kEditCardDialogId), owner, EditCardDlgProc, 0);
  EditCard.read = EditedCardTexts{};
  return result;
}
