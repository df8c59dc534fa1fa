// The Add/Edit Entry dialog's state and filling, below its procedure: the
// control ids, the switches the session's edit target decides (which fields
// may change, which buttons show), the placement of the controls as a pure
// function of the dialog's size, and FillEntryEditor, which lays out and
// fills the dialog from the main lookup session. UI thread only; one
// dialog at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct DamagedFile;
struct LookupSession;

enum : int {
  kEntryEditorDialog = 2900,
  kSimpLabel = 2901,
  kSimpField = 2902,
  kTradLabel = 2903,
  kTradField = 2904,
  kPronLabel = 2905,
  kPronField = 2906,
  kChineseDefnLabel = 2907,
  kChineseDefnField = 2908,
  kWordLabel = 2909,
  kWordField = 2910,
  kEnglishDefnLabel = 2911,
  kEnglishDefnField = 2912,
  kEditorInputButton = 2913,
  kEditorLanguageButton = 2914,
  kEditorNewButton = 2915,
  kEditorCancelButton = 2916,
  kEditorDoneButton = 2917,
  kEditorUnlockButton = 2918,
  kEditorDictCombo = 2919,
};

// What the session's edit target allows.
struct EditorSwitches {
  bool chinese;             // the Chinese layout (Simp, Trad, Pron, Defn)
  bool newEntry;
  bool definitionEditable;  // the slot is open, or there is none
  bool headwordEditable;
  bool showNew;
  bool showUnlock;
  bool showDictionaries;    // a new entry with a slot: choose where it goes
};
// language 0 English, else Chinese; entry -1 new; link -1 when the headword
// may be tied to flashcards.
EditorSwitches DecideEditorSwitches(uint32_t language, bool slotSet, bool slotOpen, uint32_t entry, uint32_t link,
                                    bool cardIndexCurrent);

// What a save the dictionary refused says: that another program holds the
// user dictionary's file (past the wait), which is the user's to end; that
// SQLite reports the file `damaged` (null: not: the dictionary written to,
// or a file left unopened that kept a new one from being made), named as
// start-up names a damaged file, with what the user can do
// (UserDictFailureText); or the unknown error.
std::u16string EntrySaveFailureText(bool heldElsewhere, const DamagedFile* damaged = nullptr);
// What a save says whose entry went in but whose flashcards the store did
// not refresh (kUserDictCardsNotRefreshed): the flashcard file's cause
// first, as the flashcard screens name it (another program holds it; SQLite
// reports it `damaged`), then that the entry was saved and how its cards
// are brought up to date.
std::u16string EntryCardsNotRefreshedText(bool heldElsewhere, const DamagedFile* damaged = nullptr);

// The controls' rectangles in 96-dpi units, by control id (absent: zero).
struct EditorPlace {
  int id;
  int x, y, width, height;
};
inline constexpr int kEditorPlaces = 16;
// Every control of the layout inside width x height, none overlapping.
int PlaceEntryEditor(int width, int height, bool chinese, EditorPlace* places);

// The dialog's state while it is open.
struct EntryEditorState {
  EditorSwitches switches;
  int focusField;  // the field FillEntryEditor gave the focus
  bool entryUnread;  // the entry edited could not be read: Done writes nothing
};
extern EntryEditorState EntryEditor;

// Lays out and fills the dialog from the session's edit state. False when
// the entry edited could not be read (another program holds the file past
// the wait, or it is damaged): nothing is filled, and the dialog must not
// stay bound to the entry.
bool FillEntryEditor(HWND dialog);
// Shows the label and the field, puts `text` in (none: an empty field) and
// makes the field editable with a border, or read-only without.
void SetupEditorField(HWND dialog, int labelId, int fieldId, const WCHAR* text, bool editable);
