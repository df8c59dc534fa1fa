#include "app/entry_editor_fill.h"

#include "app/combo_fillers.h"
#include "app/damaged_files.h"
#include "app/tool_buttons.h"
#include "engine/dict_engine.h"
#include "engine/engine_host.h"
#include "engine/lookup_session.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/user_dict.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_notice.h"
#include "toolkit/ui_scale.h"

EntryEditorState EntryEditor = {};

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr int kMargin = 3;
constexpr int kLabelWidth = 34;
constexpr int kLabelHeight = 16;
constexpr int kLineHeight = 24;
constexpr int kRowHeight = 22;
constexpr int kGap = 2;
constexpr int kComboDrop = 100;

// Reads one of the four texts the session hands over.
struct LockedText {
  MemHandle* handle = nullptr;
  const WCHAR* text = nullptr;
  ~LockedText() {
    if (text) UnlockMemHandle(handle);
    FreeMemHandle(handle);
  }
  void Lock() {
    if (handle) text = static_cast<const WCHAR*>(LockMemHandle(handle));
  }
};

void Place(EditorPlace* places, int* n, int id, int x, int y, int width, int height) {
  places[(*n)++] = EditorPlace{id, x, y, width, height};
}

void ApplyPlaces(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  EditorPlace places[kEditorPlaces] = {};
  const int n = PlaceEntryEditor(UnscaleByDpi(client.right - client.left), UnscaleByDpi(client.bottom - client.top),
                                 EntryEditor.switches.chinese, places);
  for (int i = 0; i < n; ++i) {
    HWND control = GetDlgItem(dialog, places[i].id);
    if (!control) continue;
    MoveWindow(control, ScaleByDpi(places[i].x), ScaleByDpi(places[i].y), ScaleByDpi(places[i].width),
               ScaleByDpi(places[i].height), TRUE);
  }
}

void SetEditorButtonImage(HWND dialog, int id, int image) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return;
  TapholdButtonInfo info{};
  info.imageList = ToolButtonImages;
  info.imageIndex = image;
  SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
  InvalidateRect(button, nullptr, TRUE);
}

}  // namespace

std::u16string EntrySaveFailureText(bool heldElsewhere, const DamagedFile* damaged) {
  if (!heldElsewhere && !damaged) return u"The entry could not be saved due to an unknown error.";
  return UserDictFailureText(u"Sorry, the entry could not be saved.", heldElsewhere, damaged);
}

std::u16string EntryCardsNotRefreshedText(bool heldElsewhere, const DamagedFile* damaged) {
  constexpr char16_t kText[] =
      u"Sorry, the entry was saved, but the flashcards made from it could not be updated; save the entry again to "
      u"update them.";
  if (heldElsewhere || !damaged) return HeldFileFailureText(kText, heldElsewhere, HeldFile::kFlashcards);
  return CauseThenFailureText(DamagedFilesText({damaged, 1}), kText);
}

EditorSwitches DecideEditorSwitches(uint32_t language, bool slotSet, bool slotOpen, uint32_t entry, uint32_t link,
                                    bool cardIndexCurrent) {
  EditorSwitches s{};
  s.chinese = language != 0;
  s.newEntry = entry == kNoEntry;
  s.definitionEditable = slotOpen || !slotSet;
  // An entry whose headword flashcards may hold stays as it is while the
  // card index waits for its upgrade.
  const bool tiedToCards = !s.newEntry && link == kNoEntry && !cardIndexCurrent;
  s.headwordEditable = s.definitionEditable && !tiedToCards;
  s.showNew = !s.newEntry;
  s.showUnlock = tiedToCards;
  s.showDictionaries = s.newEntry && slotSet;
  return s;
}

int PlaceEntryEditor(int width, int height, bool chinese, EditorPlace* places) {
  int n = 0;
  const int fieldX = kMargin + kLabelWidth + kGap;
  const int fieldWidth = width - fieldX - kMargin;
  const int lastRow = height - kMargin - kRowHeight;
  const int firstRow = lastRow - kGap - kRowHeight;
  const int words[2][4] = {{kSimpLabel, kTradLabel, kPronLabel, kChineseDefnLabel},
                           {kWordLabel, kEnglishDefnLabel, 0, 0}};
  const int lines = chinese ? 3 : 1;
  int y = kMargin;
  for (int i = 0; i < lines; ++i) {
    const int label = words[chinese ? 0 : 1][i];
    Place(places, &n, label, kMargin, y + (kLineHeight - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
    Place(places, &n, label + 1, fieldX, y, fieldWidth, kLineHeight);
    y += kLineHeight + kMargin;
  }
  const int defnLabel = chinese ? kChineseDefnLabel : kEnglishDefnLabel;
  Place(places, &n, defnLabel, kMargin, y + (kLineHeight - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
  Place(places, &n, defnLabel + 1, fieldX, y, fieldWidth, firstRow - kMargin - y);

  Place(places, &n, kEditorInputButton, kMargin, firstRow, kRowHeight, kRowHeight);
  Place(places, &n, kEditorLanguageButton, kMargin + kRowHeight + kGap, firstRow, kRowHeight, kRowHeight);
  const int comboX = kMargin + 2 * (kRowHeight + kGap) + kGap;
  Place(places, &n, kEditorDictCombo, comboX, firstRow, width - comboX - kMargin, kComboDrop);
  const int buttons[4] = {kEditorNewButton, kEditorUnlockButton, kEditorCancelButton, kEditorDoneButton};
  const int buttonWidth = (width - 2 * kMargin - 3 * kGap) / 4;
  for (int i = 0; i < 4; ++i)
    Place(places, &n, buttons[i], kMargin + i * (buttonWidth + kGap), lastRow, buttonWidth, kRowHeight);
  return n;
}

void SetupEditorField(HWND dialog, int labelId, int fieldId, const WCHAR* text, bool editable) {
  HWND field = GetDlgItem(dialog, fieldId);
  if (!field) return;
  ShowDlgItem(dialog, labelId, true);
  ShowDlgItem(dialog, fieldId, true);
  // Editable first: the new text then places the caret, which a field that
  // was read-only would keep where its old text ended.
  SendMessageW(field, kFieldSetEditable, editable ? 1 : 0, 0);
  const LONG style = GetWindowLongW(field, GWL_STYLE);
  const LONG border = static_cast<LONG>(WS_BORDER);
  SetWindowLongW(field, GWL_STYLE, editable ? (style | border) : (style & ~border));
  SetWindowPos(field, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text ? text : u""));
  if (!text) SendMessageW(field, kFieldRelayout, 1, 0);
  InvalidateRect(field, nullptr, TRUE);
}

bool FillEntryEditor(HWND dialog) {
  LookupSession* session = AppSession();
  DictEngine* engine = AppEngine();
  if (!session || !engine) return true;
  uint32_t language = 0, entry = kNoEntry, link = kNoEntry;
  uint16_t slot = kNoDictSlot;
  LookupGetEditTarget(session, &language, &slot, &entry, &link);
  const bool slotSet = slot != kNoDictSlot;
  const EditorSwitches s = DecideEditorSwitches(language, slotSet, slotSet && IsDictSlotOpen(engine, slot) != 0,
                                                entry, link, HostIsFlashcardIndexCurrent(engine) != 0);
  EntryEditor.switches = s;
  EntryEditor.entryUnread = false;
  HideChildWindows(dialog);
  ApplyPlaces(dialog);

  LockedText word, altword, pron, defn;
  if (!s.newEntry) {
    // An entry that could not be read is not shown empty: Done would write
    // the empty fields over it. (One gone since is saved anew by Done.)
    const int read = LookupReadEditEntry(session, &word.handle, &altword.handle, &pron.handle, &defn.handle);
    EntryEditor.entryUnread = read != 0 && read != kUserDictNoEntry;
    if (EntryEditor.entryUnread) return false;
    word.Lock();
    altword.Lock();
    pron.Lock();
    defn.Lock();
  }
  int focus = 0;
  if (s.chinese) {
    SetupEditorField(dialog, kSimpLabel, kSimpField, word.text, s.headwordEditable);
    SetupEditorField(dialog, kTradLabel, kTradField, altword.text, s.headwordEditable);
    SetupEditorField(dialog, kPronLabel, kPronField, pron.text, s.headwordEditable);
    SetupEditorField(dialog, kChineseDefnLabel, kChineseDefnField, defn.text, s.definitionEditable);
    focus = !s.headwordEditable ? kChineseDefnField : AppPref(kPrefDisplayMode) ? kTradField : kSimpField;
  } else {
    SetupEditorField(dialog, kWordLabel, kWordField, word.text, s.headwordEditable);
    SetupEditorField(dialog, kEnglishDefnLabel, kEnglishDefnField, defn.text, s.definitionEditable);
    focus = s.headwordEditable ? kWordField : kEnglishDefnField;
  }
  EntryEditor.focusField = focus;
  SetFocus(GetDlgItem(dialog, focus));

  ShowDlgItem(dialog, kEditorNewButton, s.showNew);
  ShowDlgItem(dialog, kEditorUnlockButton, s.showUnlock);
  HWND combo = GetDlgItem(dialog, kEditorDictCombo);
  if (s.showDictionaries) {
    ShowDlgItem(dialog, kEditorDictCombo, true);
    const uint32_t flags = kDictComboHideEmpty | kDictComboWritable | (s.chinese ? kDictComboChinese : kDictComboEnglish);
    FillDictionaryCombo(combo, slot, flags);
  } else if (combo) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  }
  const bool latin = AppPref(kPrefLatinIcons) != 0;
  SetEditorButtonImage(dialog, kEditorLanguageButton,
                       s.chinese ? (latin ? kToolImageChinese : kToolImageChineseHan)
                                 : (latin ? kToolImageEnglish : kToolImageEnglishHan));
  for (int id : {kEditorInputButton, kEditorLanguageButton, kEditorCancelButton, kEditorDoneButton})
    ShowDlgItem(dialog, id, true);
  return true;
}
