// "Create New..." in Manage Dictionaries: the proposed name, what each
// typed name does, the name handed to the engine as typed, and a creation
// that fails.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/manage_dicts_state.h"
#include "app/new_dictionary.h"
#include "engine/engine_time.h"
#include "engine/string_utils.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "tests/app/dict_dialogs_fixture.h"

namespace {

using dictfix::DictDialogsTest;

class NewDictionaryTest : public DictDialogsTest {
 protected:
  // The new-dictionary dialog over Manage Dictionaries: `name` typed over
  // its proposal and "Create" tapped. A dialog still running afterwards is
  // ended with 77 (EndDialog keeps the first result given), so stayed_ says
  // whether "Create" ended it. The rows Manage Dictionaries shows
  // afterwards.
  std::vector<std::u16string> Create(const std::u16string& name) {
    const int hook = AutoHookDialog(kNewDictDialog, [&](HWND dialog) {
      SetDlgItemTextW(dialog, kNewDictName, reinterpret_cast<const WCHAR*>(name.c_str()));
      Click(dialog, kNewDictCreate);
      stayedWith_ = Text(dialog, kNewDictName);
      EndDialog(dialog, 77);
    });
    std::vector<std::u16string> rows;
    INT_PTR result = 0;
    Manage([&](HWND dialog) {
      result = OpenNewDictionaryDialog(dialog);
      rows = Rows(dialog);
    });
    AutoUnhookDialog(hook);
    stayed_ = result == 77;
    return rows;
  }
  std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree_.root().path() / folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  bool stayed_ = false;
  std::u16string stayedWith_;
};

// The proposal: "New-" and the UTC time in 8 hexadecimal digits, all of it
// selected in a focused field of at most 31 characters, the current list's
// language chosen; the dialog keeps its small size.
TEST_F(NewDictionaryTest, TheProposedNameAndLanguage) {
  WCHAR want[13] = {};
  ProposeNewDictName(GetUtcSeconds(), want);
  std::u16string shown, language;
  DWORD start = 99, end = 0;
  LRESULT limit = 0;
  bool focused = false, small = false;
  ClearShellCalls();
  const int hook = AutoHookDialog(kNewDictDialog, [&](HWND dialog) {
    shown = Text(dialog, kNewDictName);
    SendDlgItemMessageW(dialog, kNewDictName, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    limit = SendDlgItemMessageW(dialog, kNewDictName, EM_GETLIMITTEXT, 0, 0);
    focused = GetFocus() == GetDlgItem(dialog, kNewDictName);
    WCHAR text[16] = {};
    HWND combo = GetDlgItem(dialog, kNewDictLanguage);
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0)),
                 reinterpret_cast<LPARAM>(text));
    language = reinterpret_cast<const char16_t*>(text);
    RECT r{};
    GetWindowRect(dialog, &r);
    small = r.right - r.left < GetSystemMetrics(SM_CXSCREEN);
    EXPECT_EQ(AutoGetWindowText(dialog), u"Sorvi");
    Click(dialog, kNewDictCancel);
  });
  Manage([&](HWND dialog) { Click(dialog, kManageDictsCreate); });
  AutoUnhookDialog(hook);
  EXPECT_EQ(shown, reinterpret_cast<const char16_t*>(want));
  EXPECT_EQ(shown.size(), 12u);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 12u);
  EXPECT_EQ(limit, 31);
  EXPECT_TRUE(focused);
  EXPECT_EQ(language, u"Chinese");
  EXPECT_TRUE(small);
  bool flags28 = false;
  for (const ShellCall& call : GetShellCalls())
    if (call.name == "SHInitDialog" && call.value == 0x28) flags28 = true;
  EXPECT_TRUE(flags28);
  EXPECT_EQ(GetDictListLength(engine(), 0), 3) << "cancelled: nothing made";
}

// What each name does: empty closes without making anything, blank ones
// are refused with the dialog kept, others are made under the name as
// typed (the engine keeps it in UTF-16 and makes the file name safe) and
// listed once Manage Dictionaries has been told.
TEST_F(NewDictionaryTest, WhatEachNameDoes) {
  struct Case {
    std::u16string name;
    bool made;
    const char16_t* box;  // the message shown, if any
  } const cases[] = {
      {u"", false, nullptr},
      {u"   ", false, u"A dictionary name cannot contain only spaces."},
      {u"\u3000", false, u"A dictionary name cannot contain only spaces."},
      {u"我的词典", true, nullptr},
      {u"..\\x", true, nullptr},
      {u"1234567890123456789012345678901", true, nullptr},
  };
  const std::vector<std::string> rootBefore = Files("");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    AutoResetDialogScripts();
    if (c.box) AutoExpectMessageBox(c.box, u"Blank Name", IDOK);
    const uint16_t before = GetDictListLength(engine(), 0);
    const size_t filesBefore = Files("My Documents").size();
    const std::vector<std::u16string> rows = Create(c.name);
    EXPECT_EQ(GetDictListLength(engine(), 0), before + (c.made ? 1 : 0));
    EXPECT_EQ(Files("My Documents").size(), filesBefore + (c.made ? 1 : 0));
    EXPECT_EQ(stayed_, c.box != nullptr);
    if (c.box) {
      EXPECT_EQ(stayedWith_, c.name);
    }
    EXPECT_EQ(std::find(rows.begin(), rows.end(), c.name) != rows.end(), c.made) << "listed";
    if (c.made) {
      // Kept as typed: the short name, menu name and full name alike.
      const int at = IndexOf(c.name);
      ASSERT_GE(at, 0);
      WCHAR full[600] = {};
      GetDictListItemText(engine(), 0, static_cast<uint32_t>(at), kDictItemLongName, full, 600);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(full)), c.name);
    }
    const auto log = AutoMessageBoxLog();
    ASSERT_EQ(log.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(log[0].type, 0x50010u);
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
  }
  EXPECT_EQ(Files(""), rootBefore) << "nothing made outside My Documents";
}

// When the file cannot be made the user is told, and the dialog stays with
// the name as typed.
TEST_F(NewDictionaryTest, ACreationThatFailsIsReported) {
  // My Documents is taken by a file: no database can be made in it.
  const std::filesystem::path documents = tree_.root().path() / "My Documents";
  const std::filesystem::path away = tree_.root().path() / "documents-away";
  std::filesystem::rename(documents, away);
  tree_.WriteText("My Documents", "not a folder");
  AutoExpectMessageBox(
      u"Could not create the dictionary - please make sure that there isn't already another file in your My "
      u"Documents folder with the same name.",
      u"Can't Create Dictionary", IDOK);
  const std::vector<std::u16string> rows = Create(u"Mine");
  std::filesystem::remove(documents);
  std::filesystem::rename(away, documents);
  EXPECT_TRUE(stayed_);
  EXPECT_EQ(stayedWith_, u"Mine");
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(GetDictListLength(engine(), 0), 3);
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type, 0x50010u);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// The new dictionary takes the language chosen: an English one goes to the
// English list.
TEST_F(NewDictionaryTest, TheChosenLanguagesListGetsIt) {
  const int hook = AutoHookDialog(kNewDictDialog, [&](HWND dialog) {
    SetDlgItemTextW(dialog, kNewDictName, u"Words E");
    HWND combo = GetDlgItem(dialog, kNewDictLanguage);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0) << "item data: the list's language";
    Click(dialog, kNewDictCreate);
  });
  std::vector<std::u16string> english;
  Manage([&](HWND dialog) {
    Click(dialog, kManageDictsCreate);
    ChooseList(dialog, 1);
    english = Rows(dialog);
  });
  AutoUnhookDialog(hook);
  EXPECT_EQ(english, std::vector<std::u16string>{u"Words E"});
  EXPECT_EQ(GetDictListLength(engine(), 0), 3);
}

}  // namespace
