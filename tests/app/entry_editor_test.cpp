// The Add/Edit Entry dialog opened by action 19 of the headless main window
// with the application's screens filled in: what it shows and focuses for
// new and existing entries (with the card index current, waiting for its
// upgrade, or no flashcard store), Unlock, New and the language switch, the
// dictionary list of a new entry and where the entry goes, the checks and
// results of Done, the input sheet it opens, and pictures of the locked
// entry at two screen sizes. Also the input sheet through the main window's
// "&Input Text...".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/damaged_files.h"
#include "app/entry_editor.h"
#include "app/entry_editor_fill.h"
#include "app/main_actions.h"
#include "app/main_state.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "engine/user_dict_import.h"
#include "flash/card_content.h"
#include "flash/card_rows.h"
#include "flash/cards.h"
#include "flash/store.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "resources/tool_images.h"
#include "tests/app/entry_editor_fixture.h"
#include "tests/app/input_sheet_fixture.h"
#include "tests/app/reader_probe.h"
#include "tests/support/other_program_lock.h"
#include "tests/support/utf16_print.h"
#include "toolkit/control_taphold.h"

namespace {

using sheetfix::GridOf;
using sheetfix::GridText;

constexpr char16_t kUnlockText[] =
    u"Unlock this entry? This will allow you to edit the headword / pronunciation fields, but will also invalidate any "
    u"flashcards linked to this entry.";

// The controls that show, in id order.
std::vector<int> Shown(HWND dialog) {
  std::vector<int> ids;
  for (int id = kSimpLabel; id <= kEditorDictCombo; ++id)
    if (IsWindowVisible(GetDlgItem(dialog, id))) ids.push_back(id);
  return ids;
}

const std::vector<int> kChineseNew = {kSimpLabel,         kSimpField,         kTradLabel,          kTradField,
                                      kPronLabel,         kPronField,         kChineseDefnLabel,   kChineseDefnField,
                                      kEditorInputButton, kEditorLanguageButton, kEditorCancelButton, kEditorDoneButton};

TEST_F(EntryEditorTest, ANewEntryShowsTheFieldsOfItsLanguage) {
  for (int32_t traditional : {0, 1}) {
    SCOPED_TRACE(traditional);
    SetPref(kPrefDisplayMode, traditional);
    std::vector<int> shown;
    int focus = 0;
    EXPECT_EQ(RunEditor([&](HWND dialog) {
                shown = Shown(dialog);
                focus = Focus(dialog);
              }),
              IDCANCEL);
    EXPECT_EQ(shown, kChineseNew) << "no New, no Unlock, no list without a user dictionary";
    EXPECT_EQ(focus, traditional ? kTradField : kSimpField);
  }
  // The language button switches the editor to English (command 18).
  std::vector<int> shown;
  int focus = 0;
  RunEditor([&](HWND dialog) {
    Tap(dialog, kEditorLanguageButton);
    shown = Shown(dialog);
    focus = Focus(dialog);
  });
  EXPECT_EQ(shown, (std::vector<int>{kWordLabel, kWordField, kEnglishDefnLabel, kEnglishDefnField, kEditorInputButton,
                                     kEditorLanguageButton, kEditorCancelButton, kEditorDoneButton}));
  EXPECT_EQ(focus, kWordField);
}

// An existing entry's headword stays as it is while flashcards may hold it
// and the card index waits for its upgrade; with the index current, or with
// no flashcard store, it may change.
TEST_F(EntryEditorTest, AnExistingEntryIsLockedOnlyWhileTheCardIndexWaits) {
  ShowUserEntry();
  ASSERT_NE(Store(), nullptr) << "start-up makes the flashcard store";
  struct Case {
    const char* what;
    int pending;  // -1: no store
    bool locked;
  };
  for (const Case& c : {Case{"upgrade pending", 1, true}, Case{"index current", 0, false}, Case{"no store", -1, false}}) {
    SCOPED_TRACE(c.what);
    FlashcardStore* store = Store();
    if (c.pending >= 0) store->needsIndexUpgrade = static_cast<uint8_t>(c.pending);
    if (c.pending < 0) engine()->flashcards = nullptr;
    std::vector<int> shown;
    int focus = 0;
    bool simpEditable = false, simpBorder = false, defnEditable = false;
    std::u16string simp, defn;
    RunEditor([&](HWND dialog) {
      shown = Shown(dialog);
      focus = Focus(dialog);
      simpEditable = Editable(dialog, kSimpField);
      simpBorder = Bordered(dialog, kSimpField);
      defnEditable = Editable(dialog, kChineseDefnField);
      simp = FieldText(GetDlgItem(dialog, kSimpField));
      defn = FieldText(GetDlgItem(dialog, kChineseDefnField));
    });
    engine()->flashcards = store;
    store->needsIndexUpgrade = 0;
    EXPECT_EQ(simp, u"好");
    EXPECT_EQ(defn, u"good");
    EXPECT_EQ(simpEditable, !c.locked);
    EXPECT_EQ(simpBorder, !c.locked);
    EXPECT_TRUE(defnEditable);
    EXPECT_EQ(focus, c.locked ? kChineseDefnField : kSimpField);
    std::vector<int> expected = kChineseNew;
    expected.insert(expected.begin() + 10, kEditorNewButton);
    if (c.locked) expected.insert(expected.begin() + 13, kEditorUnlockButton);
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(EntryEditorTest, UnlockAsksAndOpensTheHeadword) {
  ShowUserEntry();
  Store()->needsIndexUpgrade = 1;
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    AutoExpectMessageBox(kUnlockText, u"Unlock Entry?", answer);
    bool editable = false, unlockShown = true;
    uint32_t replaced = 0, entry = 0;
    RunEditor([&](HWND dialog) {
      Press(dialog, kEditorUnlockButton);
      editable = Editable(dialog, kSimpField) && Bordered(dialog, kPronField);
      unlockShown = IsWindowVisible(GetDlgItem(dialog, kEditorUnlockButton));
      LookupGetEditTarget(session(), nullptr, nullptr, &entry, &replaced);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(editable, answer == IDYES);
    EXPECT_EQ(unlockShown, answer == IDNO);
    EXPECT_EQ(replaced, answer == IDYES ? entry : 0xFFFFFFFFu) << "command 20 marks the entry to replace";
  }
  EXPECT_EQ(AutoMessageBoxLog().back().type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  Store()->needsIndexUpgrade = 0;
}

TEST_F(EntryEditorTest, NewStartsAFreshEntryInTheSameDictionary) {
  const uint16_t slot = ShowUserEntry();
  std::vector<int> shown;
  std::u16string simp;
  uint32_t entry = 0;
  uint16_t editSlot = 0;
  std::vector<LRESULT> listed;
  RunEditor([&](HWND dialog) {
    Press(dialog, kEditorNewButton);
    shown = Shown(dialog);
    HWND combo = GetDlgItem(dialog, kEditorDictCombo);
    for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i)
      listed.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    simp = FieldText(GetDlgItem(dialog, kSimpField));
    LookupGetEditTarget(session(), nullptr, &editSlot, &entry, nullptr);
  });
  EXPECT_EQ(entry, 0xFFFFFFFFu);
  EXPECT_EQ(editSlot, slot);
  EXPECT_EQ(simp, u"");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), kEditorNewButton), 0);
  EXPECT_EQ(listed, std::vector<LRESULT>{slot}) << "the one dictionary the entry can go to";
}

// A new Chinese entry with two Chinese user dictionaries open (and an
// English one) chooses between exactly those two, and goes to the one chosen.
TEST_F(EntryEditorTest, ANewEntryGoesToTheDictionaryChosen) {
  const uint16_t first = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Mine"), 0);
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageEnglish, 65535, u"English"), 0);
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Yours"), 0);
  const uint16_t second = first + 2;
  std::vector<LRESULT> slots;
  LRESULT chosen = -1;
  uint16_t editSlot = 0;
  EXPECT_EQ(RunEditor([&](HWND dialog) {
              HWND combo = GetDlgItem(dialog, kEditorDictCombo);
              ASSERT_TRUE(IsWindowVisible(combo));
              for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i)
                slots.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
              LookupGetEditTarget(session(), nullptr, &editSlot, nullptr, nullptr);
              chosen = SendMessageW(combo, CB_GETITEMDATA, SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
              // The other one.
              SendMessageW(combo, CB_SETCURSEL, slots[0] == editSlot ? 1 : 0, 0);
              Fill(dialog, kSimpField, u"我");
              Press(dialog, kEditorDoneButton);
            }),
            IDOK);
  EXPECT_EQ(slots, (std::vector<LRESULT>{first, second}));
  EXPECT_EQ(chosen, editSlot) << "the session's dictionary is chosen at first";
  const uint16_t other = editSlot == first ? second : first;
  EXPECT_EQ(GetUserDictEntryCount(engine(), other), 1);
  EXPECT_EQ(GetUserDictEntryCount(engine(), editSlot), 0);
}

// What Done does with the fields: (language, the texts typed) -> a save,
// a message, or nothing.
TEST_F(EntryEditorTest, DoneSavesOnlyAnEntryWithAHeadword) {
  struct Case {
    const char* what;
    bool english;
    std::u16string word, pron, defn;
    const char16_t* message;  // null: none
    bool closes;
    bool saved;
  };
  const Case cases[] = {
      {"Chinese, only a pronunciation", false, u"", u"ni3", u"", nullptr, true, true},
      {"English, only a definition", true, u"", u"", u"a word", u"Sorry, you cannot create a dictionary entry with a blank headword.", false, false},
      {"all empty", false, u"", u"", u"", nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutoResetDialogScripts();
    if (c.message) AutoExpectMessageBox(c.message, u"Save Failed", IDOK);
    const int32_t before = UserEntries();
    const INT_PTR result = RunEditor([&](HWND dialog) {
      if (c.english) Tap(dialog, kEditorLanguageButton);
      Fill(dialog, c.english ? kWordField : kSimpField, c.word);
      if (!c.english) Fill(dialog, kPronField, c.pron);
      Fill(dialog, c.english ? kEnglishDefnField : kChineseDefnField, c.defn);
      Press(dialog, kEditorDoneButton);
    });
    EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_EQ(UserEntries() - before, c.saved ? 1 : 0);
    if (c.saved) {
      uint16_t slot = kNoDictSlot;
      uint32_t entry = 0;
      LookupGetEditTarget(session(), nullptr, &slot, &entry, nullptr);
      EXPECT_EQ(LookupGetCurrentDict(session()), slot) << "command 19 shows the new entry";
      EXPECT_EQ(session()->currentEntry, entry);
    }
  }
}

// Text copied in another program with control characters, a CR LF and
// zero-width units in it, pasted through a field's own menu (the pen held
// on it, "Paste"): into the headword (one line) and the definition (a text
// box), the field and the entry saved hold what the field shows.
TEST_F(EntryEditorTest, PastedTextLeavesItsControlCharactersOut) {
  const struct {
    const char* what;
    int field;
    std::u16string copied, shown, saved;
  } cases[] = {
      {"headword", kSimpField, u"\t你\x1B好\u200B\r\n", u"你好", u"你好"},
      {"definition", kChineseDefnField, u"good\tperson\x1B;\r\nfriend\x01 line2\u2029\uFEFFend",
       u"goodperson;\r\nfriend line2\r\nend", u"goodperson;\r\nfriend line2\r\nend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mainfix::PutOnClipboard(c.copied);
    std::u16string shown;
    const INT_PTR result = RunEditor([&](HWND dialog) {
      if (c.field != kSimpField) Fill(dialog, kSimpField, u"好人");
      HWND field = GetDlgItem(dialog, c.field);
      SetFocus(field);
      AutoMenuClearHistory();
      AutoMenuScriptChooseText(u"Paste");
      ProbeFieldPen(field, 0, 0, kProbeHold);
      Pump();
      EXPECT_EQ(AutoMenuHistory().size(), 1u) << "the field's menu";
      shown = FieldText(field);
      Press(dialog, kEditorDoneButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, c.shown);
    uint16_t slot = kNoDictSlot;
    uint32_t entry = 0;
    LookupGetEditTarget(session(), nullptr, &slot, &entry, nullptr);
    MemHandle *word = nullptr, *altword = nullptr, *pron = nullptr, *defn = nullptr;
    ASSERT_EQ(ReadUserDictEntry(engine(), slot, static_cast<int32_t>(entry), &word, &altword, &pron, &defn), 0);
    MemHandle* saved = c.field == kSimpField ? word : defn;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(saved->data)), c.saved);
    for (MemHandle* text : {word, altword, pron, defn}) FreeMemHandle(text);
  }
}

TEST_F(EntryEditorTest, AFailedSaveAsksWhetherToStay) {
  const uint16_t slot = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    AutoResetDialogScripts();
    AutoExpectMessageBox(u"The entry could not be saved due to an unknown error.", u"Save Failed", answer);
    const INT_PTR result = RunEditor([&](HWND dialog) {
      Fill(dialog, kSimpField, u"好");
      // The dictionary locked under the open dialog: the save is refused.
      ASSERT_EQ(SetUserDictEditLock(engine(), slot, 1, nullptr), 0);
      Press(dialog, kEditorDoneButton);
      SetUserDictEditLock(engine(), slot, 0, nullptr);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(result, answer == IDCANCEL ? IDCANCEL : IDOK) << "Cancel stays, OK closes";
    EXPECT_EQ(GetUserDictEntryCount(engine(), slot), 0);
  }
}

// A save while another program holds the user dictionary's file: a lock
// let go while the save waits for it is waited for and the entry saved; one
// kept past the wait (short here) is named in the box, not taken for an
// unknown error.
TEST_F(EntryEditorTest, ASaveUnderAnotherProgramsLockSaysWhatHoldsIt) {
  const uint16_t slot = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  SqlDb* db = engine()->slots[slot]->db;
  std::string path;
  ASSERT_TRUE(DevicePathToHostPath(Utf8ToUtf16(db->path).c_str(), &path));
  struct Case {
    int waitMs;
    const char16_t* message;  // null: let go once waited for, saved without one
  } cases[] = {
      {kSqlBusyTimeoutMs, nullptr},
      {100, u"Sorry, the user dictionary is in use by another program. The entry could not be saved."},
  };
  int32_t entries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? "kept" : "let go once waited for");
    AutoResetDialogScripts();
    if (c.message) AutoExpectMessageBox(c.message, u"Save Failed", IDCANCEL);
    SqlSetBusyWait(db, c.waitMs);
    const INT_PTR result = RunEditor([&](HWND dialog) {
      Fill(dialog, kSimpField, u"好");
      OtherProgramLock other(path, "BEGIN IMMEDIATE", c.message ? nullptr : db);
      ASSERT_TRUE(other.held());
      Press(dialog, kEditorDoneButton);
      if (!c.message) {
        EXPECT_EQ(other.waitsBegun(), 1) << "the save waited";
      }
    });
    SqlSetBusyWait(db, kSqlBusyTimeoutMs);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.message ? 1u : 0u);
    EXPECT_EQ(result, c.message ? IDCANCEL : IDOK);
    if (!c.message) ++entries;
    EXPECT_EQ(GetUserDictEntryCount(engine(), slot), entries);
  }
}

// An edit refused while another program holds the file, saved again once
// it has let go: the entry is changed, and there is still one of it.
TEST_F(EntryEditorTest, AnEditRefusedForAnotherProgramsLockIsSavedOnceOnRetry) {
  int32_t uid = -1;
  const uint16_t slot = ShowUserEntry(&uid);
  SqlDb* db = engine()->slots[slot]->db;
  std::string path;
  ASSERT_TRUE(DevicePathToHostPath(Utf8ToUtf16(db->path).c_str(), &path));
  AutoExpectMessageBox(EntrySaveFailureText(true), u"Save Failed", IDCANCEL);
  SqlSetBusyWait(db, 100);
  const INT_PTR result = RunEditor([&](HWND dialog) {
    Fill(dialog, kChineseDefnField, u"good; fine");
    {
      OtherProgramLock other(path, "BEGIN IMMEDIATE");
      ASSERT_TRUE(other.held());
      Press(dialog, kEditorDoneButton);
    }
    Press(dialog, kEditorDoneButton);
  });
  SqlSetBusyWait(db, kSqlBusyTimeoutMs);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(result, IDOK) << "the second Done saved and closed";
  EXPECT_EQ(GetUserDictEntryCount(engine(), slot), 1);
  MemHandle *word = nullptr, *altword = nullptr, *pron = nullptr, *defn = nullptr;
  ASSERT_EQ(ReadUserDictEntry(engine(), slot, uid, &word, &altword, &pron, &defn), 0);
  ASSERT_NE(defn, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(defn->data)), u"good; fine");
  for (MemHandle* text : {word, altword, pron, defn}) FreeMemHandle(text);
}

// An entry corrected while another program holds the flashcard file past
// the wait: the entry is saved and the editor ends as after a save, but the
// box says that the flashcards made from it could not be updated, naming
// what holds the file; the card keeps its reading. Saved again once the
// file is free, the entry brings its card up to date, with nothing said.
TEST_F(EntryEditorTest, CardsTheFlashcardFileRefusedAreSaidAndUpdatedByTheNextSave) {
  int32_t uid = -1;
  const uint16_t slot = ShowUserEntry(&uid);
  FlashcardStore* store = Store();
  ASSERT_NE(store, nullptr);
  CardEditRecord record{};
  record.scorefile = -1;
  record.linked = 1;
  record.dictSlot = slot;
  record.entry = static_cast<uint32_t>(MapDictEntryId(engine(), slot, uid));
  record.duplicateMode = kDuplicateAllow;
  const int32_t card = SaveCard(store, &record, -1);
  ASSERT_GT(card, 0);
  const auto cardReading = [&] {
    MemHandle* text = NewMemHandle(2);
    const bool read = GetCardFieldText(store, card, kCardFieldPronunciation, text) == 0;
    const std::u16string reading = read ? static_cast<const char16_t*>(text->data) : u"(not read)";
    FreeMemHandle(text);
    return reading;
  };
  const auto entryReading = [&] {
    MemHandle *word = nullptr, *altword = nullptr, *pron = nullptr, *defn = nullptr;
    EXPECT_EQ(ReadUserDictEntry(engine(), slot, uid, &word, &altword, &pron, &defn), 0);
    const std::u16string reading = pron ? static_cast<const char16_t*>(pron->data) : u"";
    for (MemHandle* text : {word, altword, pron, defn}) FreeMemHandle(text);
    return reading;
  };
  ASSERT_EQ(cardReading(), u"hao3");
  std::string host;
  ASSERT_TRUE(DevicePathToHostPath(Utf8ToUtf16(store->database->path).c_str(), &host));
  AutoExpectMessageBox(EntryCardsNotRefreshedText(true), u"Flashcards Not Updated", IDOK);
  SqlSetBusyWait(store->database, 100);
  INT_PTR result = RunEditor([&](HWND dialog) {
    Fill(dialog, kPronField, u"hao4");
    OtherProgramLock other(host, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    Press(dialog, kEditorDoneButton);
  });
  SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "said once";
  EXPECT_EQ(result, IDOK) << "the entry saved";
  EXPECT_EQ(entryReading(), u"hao4");
  EXPECT_EQ(cardReading(), u"hao3") << "the card as it was";

  result = RunEditor([&](HWND dialog) { Press(dialog, kEditorDoneButton); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "nothing more to say";
  EXPECT_EQ(cardReading(), u"hao4") << "the card follows its entry";
}

// The editor opened on an entry while another program holds the file: a
// lock that keeps readers out past the wait is said, the editor never shows
// (no empty form bound to the entry), and Done, were it pressed once the
// lock is gone, writes nothing over the entry; a lock that keeps only
// writers out lets the entry be read. The entry is unchanged either way.
TEST_F(EntryEditorTest, TheEditorOpenedUnderAnotherProgramsLockShowsNoEmptyForm) {
  int32_t uid = -1;
  const uint16_t slot = ShowUserEntry(&uid);
  SqlDb* db = engine()->slots[slot]->db;
  std::string path;
  ASSERT_TRUE(DevicePathToHostPath(Utf8ToUtf16(db->path).c_str(), &path));
  struct Case {
    const char* begin;
    bool refused;
  } cases[] = {{"BEGIN EXCLUSIVE", true}, {"BEGIN IMMEDIATE", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    AutoResetDialogScripts();
    if (c.refused)
      AutoExpectMessageBox(u"Sorry, the user dictionary is in use by another program. The entry could not be read.",
                           u"Read Failed", IDOK);
    SqlSetBusyWait(db, 100);
    bool shown = false;
    std::u16string simp;
    INT_PTR result = 0;
    {
      OtherProgramLock other(path, c.begin);
      ASSERT_TRUE(other.held());
      result = RunEditor([&](HWND dialog) {
        shown = IsWindowVisible(dialog) != 0;
        simp = FieldText(GetDlgItem(dialog, kSimpField));
        Fill(dialog, kSimpField, u"苹果");
        Fill(dialog, kPronField, u"ping2 guo3");
        Fill(dialog, kChineseDefnField, u"apple");
        other.Release();
        if (c.refused) Press(dialog, kEditorDoneButton);
      });
    }
    SqlSetBusyWait(db, kSqlBusyTimeoutMs);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), c.refused ? 1u : 0u);
    if (c.refused && !AutoMessageBoxLog().empty()) {
      EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_EQ(shown, !c.refused);
    EXPECT_EQ(simp, c.refused ? u"" : u"好") << "nothing shown but what was read";
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(GetUserDictEntryCount(engine(), slot), 1);
    MemHandle *word = nullptr, *altword = nullptr, *pron = nullptr, *defn = nullptr;
    ASSERT_EQ(ReadUserDictEntry(engine(), slot, uid, &word, &altword, &pron, &defn), 0);
    ASSERT_NE(word, nullptr);
    ASSERT_NE(defn, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(word->data)), u"好") << "the entry is unchanged";
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(defn->data)), u"good");
    for (MemHandle* text : {word, altword, pron, defn}) FreeMemHandle(text);
  }
}

TEST(EntryEditorSwitches, ASaveFailureNamesAnotherProgramHoldingTheFileOrItsDamage) {
  EXPECT_EQ(std::u16string(EntrySaveFailureText(true)),
            u"Sorry, the user dictionary is in use by another program. The entry could not be saved.");
  EXPECT_EQ(std::u16string(EntrySaveFailureText(false)), u"The entry could not be saved due to an unknown error.");
  // A damaged file is named, as the dictionary written to or as the file
  // left unopened that kept a new one from being made, with what the user
  // can do; a wait given up since is the newer cause.
  const DamagedFile open{u"\\My Documents\\Words.kvb", DamagedFileKind::kUserDictionary};
  const DamagedFile unopened{u"\\My Documents\\Words.kvb", DamagedFileKind::kNotOpened};
  EXPECT_EQ(
      EntrySaveFailureText(false, &open),
      u"Sorry, the user dictionary \\My Documents\\Words.kvb is damaged: some of its entries or settings cannot be "
      u"read, so Sorvi makes no changes to it. Please close Sorvi and replace the file with a backup copy, or move "
      u"it elsewhere. The entry could not be saved.");
  EXPECT_EQ(EntrySaveFailureText(false, &unopened),
            u"Sorry, the file \\My Documents\\Words.kvb is damaged and cannot be read, so Sorvi has not opened it. "
            u"Please close Sorvi and replace the file with a backup copy, or move it elsewhere. The entry could not be "
            u"saved.");
  EXPECT_EQ(EntrySaveFailureText(true, &open), EntrySaveFailureText(true));
}

// The task bar's ok belongs to the window in front: with the "Save Failed"
// box up it closes the box and leaves the editor open; it never reaches
// the editor behind (which would answer Done with another box).
TEST_F(EntryEditorTest, TheTaskBarOkClosesTheBoxInFront) {
  int boxes = 0;
  bool editorOpenAfter = false;
  const INT_PTR result = RunEditor([&](HWND dialog) {
    Fill(dialog, kChineseDefnField, u"good");
    HWND done = SHFindDoneButton(dialog);
    ASSERT_NE(done, nullptr);
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      if (++boxes == 1) AutoTapWindow(done, 3, 3);
      // Ends a box the tap left up (a stacked one, or the first when the
      // ok went elsewhere); one the ok closed is gone by then.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Press(dialog, kEditorDoneButton);
    AutoUnhookDialog(hook);
    editorOpenAfter = IsWindow(dialog) && IsWindowEnabled(dialog);
  });
  EXPECT_EQ(boxes, 1) << "the ok went to the editor behind the box";
  EXPECT_TRUE(editorOpenAfter);
  EXPECT_EQ(result, IDCANCEL) << "the editor stayed open until cancelled";
}

// The input sheet serves the focused field, or, when the focus is on a
// control that takes no text (the dictionary list), the field the dialog
// focused first.
TEST_F(EntryEditorTest, TheInputSheetServesAnEditableField) {
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Mine"), 0);
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, u"Yours"), 0);
  SetPref(kPrefInputKindWide, kHandwritingPage);
  std::u16string simp, pron;
  RunEditor([&](HWND dialog) {
    struct Step {
      int focus;
      int served;
      char16_t typed;
    };
    for (const Step& s : {Step{kPronField, kPronField, u'x'}, Step{kEditorDictCombo, kSimpField, u'你'}}) {
      SetFocus(GetDlgItem(dialog, s.focus));
      HWND served = nullptr;
      const int hook = AutoHookDialog(-3, [&](HWND sheet) {
        served = InputSheet.target;
        TapCell(Page(sheet, kHandwritingPage), kCandidateGrid, s.typed);
        PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      Tap(dialog, kEditorInputButton);
      AutoUnhookDialog(hook);
      EXPECT_EQ(served, GetDlgItem(dialog, s.served));
    }
    simp = FieldText(GetDlgItem(dialog, kSimpField));
    pron = FieldText(GetDlgItem(dialog, kPronField));
  });
  EXPECT_EQ(simp, u"你");
  EXPECT_EQ(pron, u"x");
}

// The two small buttons follow "Don't use Chinese character icons": 入 and
// 中 without it, the pencil and the Latin letters with it.
TEST_F(EntryEditorTest, TheButtonImagesFollowTheLatinIconsSetting) {
  struct Case {
    int32_t latin;
    int input;
    int language;
  };
  for (const Case& c : {Case{0, 34, kToolImageChineseHan}, Case{1, 50, kToolImageChinese}}) {
    SCOPED_TRACE(c.latin);
    SetPref(kPrefLatinIcons, c.latin);
    int input = -1, language = -1;
    RunEditor([&](HWND dialog) {
      input = ProbeTapholdImage(GetDlgItem(dialog, kEditorInputButton));
      language = ProbeTapholdImage(GetDlgItem(dialog, kEditorLanguageButton));
    });
    EXPECT_EQ(input, c.input);
    EXPECT_EQ(language, c.language);
  }
  SetPref(kPrefLatinIcons, 0);
}

// Pictures of the locked entry, kept to be looked at, at the two screens;
// every control that shows lies inside the dialog and clear of the others.
class EntryEditorShotTest : public EntryEditorTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {
 protected:
  EntryEditorShotTest() {
    width_ = std::get<0>(GetParam());
    height_ = std::get<1>(GetParam());
    dpi_ = std::get<2>(GetParam());
  }
};

TEST_P(EntryEditorShotTest, TheLockedEntryFitsTheScreen) {
  ShowUserEntry();
  Store()->needsIndexUpgrade = 1;
  const std::string folder = std::string(SORVI_MAIN_SHOT_DIR) + "/../entry-editor-shots";
  std::filesystem::create_directories(folder);
  const std::string shot =
      folder + "/locked-" + std::to_string(width_) + "x" + std::to_string(height_) + "-" + std::to_string(dpi_) + ".png";
  RunEditor([&](HWND dialog) {
    Fill(dialog, kChineseDefnField, u"good; well; (used after a verb) done");
    sheetfix::ExpectChildrenFitApart(dialog);
    EXPECT_TRUE(AutoSaveWindowPng(dialog, shot.c_str()));
    // A new entry: its dictionary list beside the two small buttons.
    Press(dialog, kEditorNewButton);
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(dialog, kEditorDictCombo)));
    sheetfix::ExpectChildrenFitApart(dialog);
    const std::string fresh = folder + "/new-" + std::to_string(width_) + "x" + std::to_string(height_) + "-" +
                              std::to_string(dpi_) + ".png";
    EXPECT_TRUE(AutoSaveWindowPng(dialog, fresh.c_str()));
  });
  Store()->needsIndexUpgrade = 0;
  EXPECT_TRUE(std::filesystem::exists(shot));
}

INSTANTIATE_TEST_SUITE_P(Screens, EntryEditorShotTest,
                         ::testing::Values(std::make_tuple(480, 640, 192), std::make_tuple(240, 320, 96)));

TEST(EntryEditorSwitches, TheEditTargetDecidesWhatMayChange) {
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    uint32_t language;
    bool slotSet, slotOpen;
    uint32_t entry, link;
    bool indexCurrent;
    bool definition, headword, unlock, dictionaries;
  };
  const Case cases[] = {
      {"new, no dictionary yet", 4096, false, false, kNone, kNone, true, true, true, false, false},
      {"new in a user dictionary", 4096, true, true, kNone, kNone, false, true, true, false, true},
      {"existing, index current", 4096, true, true, 5, kNone, true, true, true, false, false},
      {"existing, index waiting", 0, true, true, 5, kNone, false, true, false, true, false},
      {"existing, unlocked", 4096, true, true, 5, 5, false, true, true, false, false},
      {"a dictionary that is gone", 4096, true, false, 5, kNone, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EditorSwitches s = DecideEditorSwitches(c.language, c.slotSet, c.slotOpen, c.entry, c.link, c.indexCurrent);
    EXPECT_EQ(s.chinese, c.language != 0);
    EXPECT_EQ(s.definitionEditable, c.definition);
    EXPECT_EQ(s.headwordEditable, c.headword);
    EXPECT_EQ(s.showUnlock, c.unlock);
    EXPECT_EQ(s.showNew, c.entry != kNone);
    EXPECT_EQ(s.showDictionaries, c.dictionaries);
  }
}

// The main window's "&Input Text..." with 好 selected in the definition: the
// sheet, its radical page on 女, and the text back in the input field, which
// is searched.
TEST_F(EntryEditorTest, InputTextFromTheMenuComposesIntoTheInputField) {
  SetPref(kPrefSearchDelay, 0);
  Type(u"hao");
  Advance(1);
  const std::u16string shown = DefinitionText();
  const size_t at = shown.find(u'好');
  ASSERT_NE(at, std::u16string::npos);
  ProbeSetSelection(definition(), static_cast<uint32_t>(at), static_cast<uint32_t>(at + 1));
  SetPref(kPrefClearBeforeInput, 1);
  SetPref(kPrefInputKindWide, kHandwritingPage);
  std::u16string radical;
  const int hook = AutoHookDialog(-3, [&](HWND sheet) {
    ShowPage(sheet, kRadicalPage);
    HWND page = Page(sheet, kRadicalPage);
    WCHAR text[8] = {};
    SendDlgItemMessageW(page, kRadicalSelector, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text));
    radical = text;
    TapCell(page, kRadicalGrid, u'好');
    PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  SendMessageW(main_, WM_COMMAND, MAKEWPARAM(kMenuInputText, 0), 0);
  AutoUnhookDialog(hook);
  Advance(1);
  EXPECT_EQ(radical, u"女");
  EXPECT_EQ(InputText(), u"好");
  EXPECT_EQ(Query(), u"好") << "the text that came back is searched";
}

}  // namespace
