// Configure Dictionary on the fixture's user dictionaries: its texts, the
// renaming on OK, locking with the count shown as it goes, the upgrade and
// its refusals, and the transfer dialog reached through the screens'
// table; and the About box.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/configure_dict.h"
#include "app/manage_dicts_state.h"
#include "engine/data_resources.h"
#include "engine/user_dict.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "tests/app/dict_dialogs_fixture.h"
#include "tests/app/field_probe.h"
#include "tests/flashui/refused_writes.h"

namespace {

using dictfix::DictDialogsTest;

// What the "Number of entries:" text was set to, in order.
std::vector<std::u16string>* gCountTexts = nullptr;
WNDPROC gCountProc = nullptr;
LRESULT RecordCount(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT && gCountTexts && lParam)
    gCountTexts->push_back(reinterpret_cast<const char16_t*>(reinterpret_cast<const WCHAR*>(lParam)));
  return CallWindowProcW(gCountProc, hwnd, msg, wParam, lParam);
}

// The transfer dialog as the flashcard screens would open it.
struct TransferCall {
  HWND owner;
  int list, item, mode;
};
std::vector<TransferCall>* gTransfers = nullptr;

class ConfigureDictTest : public DictDialogsTest {
 protected:
  void TearDown() override {
    gCountTexts = nullptr;
    gTransfers = nullptr;
    DictDialogsTest::TearDown();
  }
  // Configure Dictionary on `name` with `body`, then cancelled unless the
  // body ended it.
  void Configure(const std::u16string& name, std::function<void(HWND)> body) {
    bool seen = false;
    const int hook = AutoHookDialog(kConfigureDictDialog, [&](HWND dialog) {
      seen = true;
      body(dialog);
      if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Manage([&](HWND dialog) {
      ChooseRow(dialog, name);
      Click(dialog, kManageDictsConfigure);
      rowsAfter_ = Rows(dialog);
    });
    AutoUnhookDialog(hook);
    EXPECT_TRUE(seen);
  }
  // Records every text "Number of entries:" is given.
  static void WatchCount(HWND dialog, std::vector<std::u16string>* texts) {
    gCountTexts = texts;
    gCountProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(GetDlgItem(dialog, kConfigureEntryCount), GWLP_WNDPROC,
                                                             reinterpret_cast<LONG_PTR>(RecordCount)));
  }
  uint16_t SlotOf(const std::u16string& name) {
    return static_cast<uint16_t>(engine()->orderLists[0]->items[IndexOf(name)].slot);
  }
  std::u16string ItemText(const std::u16string& name, int kind) {
    WCHAR text[600] = {};
    GetDictListItemText(engine(), 0, static_cast<uint32_t>(IndexOf(name)), kind, text, 600);
    return reinterpret_cast<const char16_t*>(text);
  }

  std::vector<std::u16string> rowsAfter_;
};

// The six texts of the item; OK stores the four names and Manage
// Dictionaries shows the new one.
TEST_F(ConfigureDictTest, OkStoresTheFourNames) {
  const std::u16string kinds[4] = {u"Mine", u"My words", u"My own words, at length", u"(c) me"};
  Configure(u"Big", [&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kConfigureShortName), u"Big");
    EXPECT_EQ(Text(dialog, kConfigureMenuName), u"Big");
    EXPECT_EQ(Text(dialog, kConfigureFullName), u"Big");
    EXPECT_FALSE(Text(dialog, kConfigureCreated).empty());
    EXPECT_EQ(Text(dialog, kConfigureEntryCount), u"240");
    EXPECT_TRUE(Shown(dialog, kConfigureLock));
    EXPECT_FALSE(Shown(dialog, kConfigureUnlock));
    EXPECT_FALSE(Shown(dialog, kConfigureUpgrade)) << "it has its search tables";
    for (int i = 0; i < 4; ++i)
      SetDlgItemTextW(dialog, kConfigureShortName + i, reinterpret_cast<const WCHAR*>(kinds[i].c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  // The list names a dictionary by its menu name, as the menus do.
  EXPECT_EQ(rowsAfter_, (std::vector<std::u16string>{u"Words", u"My words", u"Old"}));
  for (int kind = 1; kind <= 4; ++kind) EXPECT_EQ(ItemText(u"My words", kind), kinds[kind - 1]) << kind;
}

// A dictionary whose short name is not its menu name (as a new user
// dictionary's "User Dictionary C-E" and "User C-E"): OK without a change
// leaves the list's name, which is the menu name, and the engine's.
TEST_F(ConfigureDictTest, OkWithoutAChangeKeepsTheListsName) {
  ASSERT_EQ(SetUserDictText(engine(), SlotOf(u"Big"), 0, u"Big Dictionary"), 0);
  Configure(u"Big", [&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kConfigureShortName), u"Big Dictionary");
    EXPECT_EQ(Text(dialog, kConfigureMenuName), u"Big");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(rowsAfter_, (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
  EXPECT_EQ(EngineNames(), (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
  EXPECT_EQ(ItemText(u"Big", kDictItemShortName), u"Big Dictionary");
  std::vector<std::u16string> reopened;
  Manage([&](HWND dialog) { reopened = Rows(dialog); });
  EXPECT_EQ(reopened, (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
}

// A dictionary file that takes no change (a full disk, a read-only file),
// or one another program holds past the wait: OK says so once, naming the
// other program when it was the cause (before a plain refusal, which that
// wait given up must not lead), and the list keeps the name the file holds.
TEST_F(ConfigureDictTest, ARefusedRenameIsSaid) {
  SqlDb* db = engine()->slots[SlotOf(u"Big")]->db;
  struct Case {
    bool held;
    const char16_t* text;
  } cases[] = {
      {true, u"Sorry, the user dictionary is in use by another program. The dictionary's names could not be saved."},
      {false, u"Sorry, the dictionary's names could not be saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held ? "held by another program" : "refused");
    AutoResetDialogScripts();
    AutoExpectMessageBox(c.text, u"Save Failed", IDOK);
    {
      std::optional<flashfix::HeldByAnotherProgram> held;
      std::optional<flashfix::RefusedWrites> refused;
      if (c.held) held.emplace(db);
      else
        refused.emplace(db);
      Configure(u"Big", [&](HWND dialog) {
        SetDlgItemTextW(dialog, kConfigureMenuName, u"Other");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      });
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
    EXPECT_EQ(rowsAfter_, (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
  }
}

TEST_F(ConfigureDictTest, CancelKeepsTheNames) {
  Configure(u"Big", [&](HWND dialog) { SetDlgItemTextW(dialog, kConfigureShortName, u"Other"); });
  EXPECT_EQ(ItemText(u"Big", 1), u"Big");
  EXPECT_EQ(rowsAfter_, (std::vector<std::u16string>{u"Words", u"Big", u"Old"}));
}

// Locking builds the line index, its count shown as it goes; the buttons
// swap, and "Unlock" swaps them back.
TEST_F(ConfigureDictTest, LockCountsUpAndTheButtonsSwap) {
  std::vector<std::u16string> counts;
  Configure(u"Big", [&](HWND dialog) {
    WatchCount(dialog, &counts);
    Click(dialog, kConfigureLock);
    EXPECT_FALSE(Shown(dialog, kConfigureLock));
    EXPECT_TRUE(Shown(dialog, kConfigureUnlock));
    EXPECT_EQ(Text(dialog, kConfigureEntryCount), u"240") << "refilled";
  });
  // One step per entry, counting up, then the refill's entry count.
  ASSERT_EQ(counts.size(), static_cast<size_t>(dictfix::kBigEntries) + 1);
  for (int i = 0; i < dictfix::kBigEntries; ++i)
    EXPECT_EQ(counts[static_cast<size_t>(i)], searchfix::Utf16(std::to_string(i + 1)));
  EXPECT_EQ(counts.back(), u"240");
  EXPECT_NE(GetUserDictEditLock(engine(), SlotOf(u"Big")), 0u);

  Configure(u"Big", [&](HWND dialog) {
    EXPECT_TRUE(Shown(dialog, kConfigureUnlock));
    Click(dialog, kConfigureUnlock);
    EXPECT_TRUE(Shown(dialog, kConfigureLock));
    EXPECT_FALSE(Shown(dialog, kConfigureUnlock));
  });
  EXPECT_EQ(GetUserDictEditLock(engine(), SlotOf(u"Big")), 0u);
}

// "Upgrade": refused while locked; after the warning's Yes the search
// tables are built with the count shown, then the dialog is refilled; a
// dictionary that has them is left alone; No does nothing.
TEST_F(ConfigureDictTest, TheUpgradeAndItsRefusals) {
  const char16_t* kWarning =
      u"PLEASE BACK UP THIS DICTIONARY BEFORE UPGRADING.\n\nUpgrade this dictionary to the newest database "
      u"format? (faster performance)";
  const char16_t* kLocked = u"Please unlock this dictionary by tapping on the \"Unlock\" button before you upgrade it.";
  struct Case {
    const char* what;
    std::u16string name;
    bool lockFirst;
    const char16_t* box;
    const char16_t* caption;
    int answer;
    bool passRuns;
  } const cases[] = {
      {"locked", u"Old", true, kLocked, u"Dictionary Locked", IDOK, false},
      {"No", u"Old", false, kWarning, u"Upgrade Dictionary?", IDNO, false},
      {"Yes without search tables", u"Old", false, kWarning, u"Upgrade Dictionary?", IDYES, true},
      {"Yes with them", u"Big", false, kWarning, u"Upgrade Dictionary?", IDYES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutoResetDialogScripts();
    const uint16_t slot = SlotOf(c.name);
    const int indexedBefore = IsUserDictIndexed(engine(), slot);
    std::vector<std::u16string> counts;
    bool upgradeShown = false, upgradeShownAfter = false;
    Configure(c.name, [&](HWND dialog) {
      if (c.lockFirst) Click(dialog, kConfigureLock);
      upgradeShown = Shown(dialog, kConfigureUpgrade);
      WatchCount(dialog, &counts);
      AutoExpectMessageBox(c.box, c.caption, c.answer);
      Click(dialog, kConfigureUpgrade);
      Pump();  // the posted pass
      upgradeShownAfter = Shown(dialog, kConfigureUpgrade);
      gCountTexts = nullptr;
      if (c.lockFirst) Click(dialog, kConfigureUnlock);
    });
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(upgradeShown, indexedBefore == 0);
    if (c.passRuns) {
      EXPECT_EQ(IsUserDictIndexed(engine(), slot), 1);
      ASSERT_GE(counts.size(), 2u);
      EXPECT_EQ(counts.front(), u"0") << "the pass's count";
      EXPECT_EQ(counts.back(), u"1") << "refilled with the entry count";
      EXPECT_FALSE(upgradeShownAfter);
    } else {
      EXPECT_EQ(IsUserDictIndexed(engine(), slot), indexedBefore);
      EXPECT_EQ(upgradeShownAfter, upgradeShown);
      // No pass: at most the refill after Yes, which shows the count.
      const std::vector<std::u16string> refill = {ItemText(c.name, kDictItemEntryCount)};
      EXPECT_EQ(counts, c.answer == IDYES ? refill : std::vector<std::u16string>{});
    }
  }
  // Indexed already: the engine refuses a second pass.
  EXPECT_EQ(IndexDictListItem(engine(), 0, static_cast<uint32_t>(IndexOf(u"Big")), nullptr), 1);
}

// "Import..." and "Export..." open the transfer dialog of the current item
// in mode 0 and 1; while the screens' table has no transfer dialog they do
// nothing.
TEST_F(ConfigureDictTest, ImportAndExportOpenTheTransferDialog) {
  std::vector<TransferCall> calls;
  gTransfers = &calls;
  AppSeams.openUserDictTransfer = [](HWND owner, int list, int item, int mode) {
    gTransfers->push_back({owner, list, item, mode});
  };
  HWND configure = nullptr;
  Configure(u"Old", [&](HWND dialog) {
    configure = dialog;
    Click(dialog, kConfigureImport);
    Click(dialog, kConfigureExport);
  });
  const int old = IndexOf(u"Old");
  ASSERT_EQ(calls.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].owner, configure);
    EXPECT_EQ(calls[i].list, 0);
    EXPECT_EQ(calls[i].item, old);
    EXPECT_EQ(calls[i].mode, i);
  }
  AppSeams.openUserDictTransfer = nullptr;
  Configure(u"Old", [&](HWND dialog) {
    Click(dialog, kConfigureImport);
    EXPECT_TRUE(IsWindow(dialog));
  });
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ConfigureDictTest, ProgressOfOtherKindsIsIgnored) {
  Configure(u"Big", [&](HWND dialog) {
    ShowEntryCountProgress(dialog, 2, 77);
    EXPECT_EQ(Text(dialog, kConfigureEntryCount), u"240");
    ShowEntryCountProgress(dialog, 1, 77);
    EXPECT_EQ(Text(dialog, kConfigureEntryCount), u"77");
  });
}

// Action 35: "About Sorvi", the program, its version and what it is, the
// engine's credits at the application's font and size 11; Done ends it.
TEST_F(DictDialogsTest, TheAboutBoxShowsTheCredits) {
  MemHandle* credits = NewMemHandle(2);
  ASSERT_EQ(BuildCreditsText(engine(), credits), 0);
  const std::u16string want = reinterpret_cast<const char16_t*>(static_cast<const WCHAR*>(LockMemHandle(credits)));
  UnlockMemHandle(credits);
  FreeMemHandle(credits);
  ASSERT_FALSE(want.empty());
  bool seen = false;
  const int hook = AutoHookDialog(kAboutDialog, [&](HWND dialog) {
    seen = true;
    EXPECT_EQ(AutoGetWindowText(dialog), u"About Sorvi");
    EXPECT_EQ(Text(dialog, kAboutName), u"Sorvi");
    EXPECT_EQ(Text(dialog, kAboutVersion), u"Version 1.0.0");
    EXPECT_FALSE(Text(dialog, kAboutWhat).empty());
    HWND field = GetDlgItem(dialog, kAboutCredits);
    EXPECT_EQ(mainfix::MainWindowTest::FieldText(field), want);
    uint16_t slot = 0, size = 0;
    ASSERT_TRUE(ProbeFieldFont(field, &slot, &size));
    EXPECT_EQ(size, 11);
    EXPECT_EQ(slot, AppContextPointer->fontId);
    EXPECT_FALSE(ProbeIsEditable(field));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  ExecuteAction(kActionAbout, 0);
  AutoUnhookDialog(hook);
  EXPECT_TRUE(seen);
  EXPECT_EQ(AutoWaitForDialog(kAboutDialog, 0), nullptr);
}

}  // namespace
