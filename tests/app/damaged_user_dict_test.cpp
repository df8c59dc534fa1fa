// User dictionaries SQLite says are damaged, met through the main window and
// the entry editor as a user meets them. One that cannot be opened (a page
// zeroed, cut short, its header overwritten) is named once at the start and
// never replaced by a new one. One damaged while the program runs is said
// once, by name, by whichever read, search, delete or save meets it first;
// its entries are never shown as deleted, and nothing is written to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/app_actions.h"
#include "app/damaged_files.h"
#include "engine/sql_db.h"
#include "platform/msgbox.h"
#include "tests/app/entry_editor_fixture.h"
#include "tests/support/damaged_page.h"
#include "tests/support/utf16_print.h"

namespace {

constexpr char16_t kDeletedText[] = u"This entry appears to have been deleted from the dictionary.";

class DamagedUserDictTest : public EntryEditorTest {
 protected:
  void SetUp() override {
    EntryEditorTest::SetUp();
    SetPref(kPrefSearchDelay, 0);
  }
  // The program ended, as the user closes it.
  void End() {
    DestroyWindow(main_);
    Drain();
    ShutdownApplication();
  }
  // A built-in entry shown: the editor then starts a new entry, for the
  // user dictionary of its language.
  void ShowBuiltInEntry() {
    ASSERT_EQ(LookupShowEntry(session(), 0, 0), 0);
    Pump();
  }
};

// Each way a user dictionary is found damaged as the program starts: named
// in one box, once, and left unopened; a search then says nothing more, a
// new entry is refused naming the file (no dictionary is made in its place,
// it may be the one meant), and the file stays as it was. Moved away, as
// the box says, the next start is a sound one.
TEST_F(DamagedUserDictTest, ADictionaryThatCannotBeOpenedIsNamedOnceAndNeverReplaced) {
  for (const FileDamage& d : FileDamages({"sorvi_dict_entries", "sorvi_dict_properties"})) {
    SCOPED_TRACE(d.what);
    const auto [slot, device, host] = ShowUserEntryFile();
    End();
    ASSERT_TRUE(d.apply(host));
    const std::string damaged = Bytes(host);
    const DamagedFile unopened{device, DamagedFileKind::kNotOpened};
    AutoResetDialogScripts();
    AutoExpectMessageBox(DamagedFilesText({&unopened, 1}), u"Damaged File", IDOK);
    StartAgain();
    Type(u"hao");
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 1u) << "said once";
    EXPECT_EQ(GetDictCount(engine()), slot) << "left unopened";

    const int files = DatabaseFiles();
    AutoResetDialogScripts();
    AutoExpectMessageBox(EntrySaveFailureText(false, &unopened), u"Save Failed", IDCANCEL);
    EXPECT_EQ(RunEditor([&](HWND dialog) {
                Fill(dialog, kSimpField, u"苹果");
                Fill(dialog, kPronField, u"ping2 guo3");
                Fill(dialog, kChineseDefnField, u"apple");
                Press(dialog, kEditorDoneButton);
              }),
              IDCANCEL);
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
    EXPECT_EQ(DatabaseFiles(), files) << "no new dictionary beside the damaged one";
    EXPECT_EQ(GetDictCount(engine()), slot);
    EXPECT_TRUE(Bytes(host) == damaged) << "the damaged file is not written to";

    End();
    std::filesystem::remove(host);
    AutoResetDialogScripts();
    StartAgain();
    EXPECT_TRUE(AutoMessageBoxLog().empty());
  }
}

// The entries page of the user dictionary shown zeroed behind the program's
// back (another program's stray write). Whichever road meets it first says
// so once, naming the file: a search, the entry shown again (a tap on its
// row), Delete Entry, a new entry saved into it, the editor opened on the
// entry. The roads that follow say nothing more; no entry is shown as
// deleted, nothing is written, no other dictionary is made.
TEST_F(DamagedUserDictTest, ADictionaryDamagedWhileOpenIsSaidOnceWhereItIsMet) {
  struct Road {
    const char* what;
    std::function<void(uint16_t slot, uint32_t entry)> run;
    const char16_t* text;  // what the box says after the dictionary's own sentence
    const char16_t* title;
    int answer;
  } roads[] = {
      {"a search", [&](uint16_t, uint32_t) { Type(u"hao"); }, nullptr, u"Damaged File", IDOK},
      {"its entry shown again",
       [&](uint16_t slot, uint32_t entry) {
         ASSERT_EQ(LookupShowEntry(session(), slot, entry), 0);
         Pump();
       },
       nullptr, u"Damaged File", IDOK},
      {"Delete Entry",
       [&](uint16_t, uint32_t) {
         ExecuteAction(kActionDeleteEntry, -1);
         Pump();
       },
       u"Sorry, the entry could not be deleted.", u"Delete Failed", IDOK},
      {"a new entry saved into it",
       [&](uint16_t, uint32_t) {
         ShowBuiltInEntry();
         RunEditor([&](HWND dialog) {
           Fill(dialog, kSimpField, u"苹果");
           Fill(dialog, kChineseDefnField, u"apple");
           Press(dialog, kEditorDoneButton);
         });
       },
       u"Sorry, the entry could not be saved.", u"Save Failed", IDOK},
      {"the editor opened on its entry",
       [&](uint16_t, uint32_t) {
         RunEditor([&](HWND dialog) {
           Fill(dialog, kChineseDefnField, u"apple");
           Press(dialog, kEditorDoneButton);
         });
       },
       u"Sorry, the entry could not be read.", u"Read Failed", IDOK},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    const auto [slot, device, host] = ShowUserEntryFile();
    const uint32_t entry = session()->currentEntry;
    ASSERT_TRUE(ZeroTablePage(host, "sorvi_dict_entries"));
    const std::string damaged = Bytes(host);
    const int files = DatabaseFiles();
    const DamagedFile file{device, DamagedFileKind::kUserDictionary};
    AutoResetDialogScripts();
    if (road.title == std::u16string(u"Delete Failed"))
      AutoExpectMessageBox(u"Are you sure you want to delete this dictionary entry?", u"Delete Entry", IDYES);
    const DamagedFile one[] = {file};
    AutoExpectMessageBox(road.text ? UserDictFailureText(road.text, false, &file) : DamagedFilesText(one), road.title,
                         road.answer);
    road.run(slot, entry);
    // The roads that read, after it: nothing more is said.
    Type(u"good");
    Type(u"hao");
    ASSERT_EQ(LookupShowEntry(session(), slot, entry), 0);
    Pump();
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), road.title == std::u16string(u"Delete Failed") ? 2u : 1u) << "said once";
    EXPECT_EQ(DefinitionText().find(kDeletedText), std::u16string::npos) << "not shown as deleted";
    EXPECT_TRUE(Bytes(host) == damaged) << "nothing written";
    EXPECT_EQ(DatabaseFiles(), files) << "no other dictionary made";
    // Moved away, as the box says, before the next road.
    End();
    std::filesystem::remove(host);
    AutoResetDialogScripts();
    StartAgain();
  }
}

}  // namespace
