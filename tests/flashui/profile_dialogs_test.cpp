// "Manage Profiles", "Manage Scorefiles" and the name dialog over the
// fixture's store: names proposed, what New, Duplicate, Rename, Reset and
// the moves do, the refusals, and who is told when a list closes.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/string_utils.h"
#include "flash/profile_lists.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_hub.h"
#include "flashui/profile_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"

namespace {

using flashfix::FlashWindowTest;

// Formats `value` as eight hex digits through WideFromHex8 into a zeroed nine-unit buffer: eight
// digits plus the terminator. The proposed-name test shows the digits are zero-padded and
// upper-case, as in 0xABCD giving "0000ABCD". Tests use it to build the suffix expected from
// GetUtcSeconds().
std::u16string Hex8(uint32_t value) {
  WCHAR text[9] = {};
  WideFromHex8(text, value);
  return reinterpret_cast<const char16_t*>(text);
}

// ProposeCopyName joins the source's first 30 characters, a hyphen and the eight hex digits of the
// number. The 35-character source keeps only 30, and an empty source leaves just "-0000ABCD".
TEST(ProfileNames, ACopyKeepsThirtyCharactersOfItsSource) {
  struct Case {
    std::u16string source, want;
  } const cases[] = {
      {u"Simple", u"Simple-0000ABCD"},
      {u"12345678901234567890123456789012345", u"123456789012345678901234567890-0000ABCD"},
      {u"", u"-0000ABCD"},
  };
  for (const Case& c : cases) {
    // Forty units hold the longest result: 30 characters, the hyphen, eight digits and the
    // terminator.
    WCHAR out[40] = {};
    ProposeCopyName(reinterpret_cast<const WCHAR*>(c.source.c_str()), 0xABCD, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), c.want);
  }
}

// Drives the profile, scorefile and name dialogs through dialog hooks that run a callback when a
// template opens. Hooks from Hook() last until TearDown. Name-dialog hooks from NextName() go into
// nameHooks_, so each test must call Unhook() after the dialog that used them.
class ProfileDialogsTest : public FlashWindowTest {
 protected:
  // Removes the Hook() hooks before the base fixture tears the window down.
  void TearDown() override {
    for (int id : hooks_) AutoUnhookDialog(id);
    FlashWindowTest::TearDown();
  }
  // The hook stays registered until TearDown, so it also fires on later openings of the same
  // template.
  void Hook(int templateId, std::function<void(HWND)> body) { hooks_.push_back(AutoHookDialog(templateId, body)); }
  // The profiles dialog with `body`, then Done.
  INT_PTR Profiles(std::function<void(HWND)> body) {
    // The body's clicks are sent and complete first; the posted IDOK is then taken by the dialog's
    // own loop and closes it. The hook is removed as soon as OpenProfilesDialog returns.
    const int id = AutoHookDialog(kProfilesDialogId, [body](HWND dialog) {
      body(dialog);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const INT_PTR result = OpenProfilesDialog(main_);
    AutoUnhookDialog(id);
    return result;
  }
  // The name dialog's next opening: `body` sees it, then types `name` and
  // taps Done (empty: nothing more).
  void NextName(std::function<void(HWND)> body, const std::u16string& name, bool done = true) {
    // Captures `body`, `name` and `done` by value because the hook runs later, when some command
    // opens the name dialog, after NextName has returned. Control 4174 is the name field, 4178
    // Done and 4177 Cancel.
    const int id = AutoHookDialog(kListNameDialogId, [=, this](HWND dialog) {
      if (body) body(dialog);
      // With `done` false the dialog is left open, so the caller must close it another way, as the
      // Duplicate test does with its own Cancel hook.
      if (!done) return;
      SetDlgItemTextW(dialog, 4174, reinterpret_cast<const WCHAR*>(name.c_str()));
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(4178, BN_CLICKED), 0);
      // An accepted name closes the dialog during the sent Done. If the window still exists the
      // name was refused, so the text left in the field is recorded and a posted Cancel closes the
      // dialog.
      if (IsWindow(dialog)) {
        nameStayedWith_ = Text(dialog, 4174);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(4177, BN_CLICKED), 0);
      }
    });
    // Kept only until Unhook(), not until TearDown.
    nameHooks_.push_back(id);
  }
  // The name dialog's scorefile row with item data `data`.
  static void ChooseScorefile(HWND name, int32_t data) {
    // Picks the row by its item data, not its position. If no row matches, the selection is left
    // as it was; if several match, the last one stays selected.
    HWND combo = GetDlgItem(name, 4176);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
      if (static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data)
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // Sent rather than posted, so any message box or nested dialog the command opens has been
  // handled before this returns.
  static void Click(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Reads at most 63 characters; longer text comes back cut short.
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return reinterpret_cast<const char16_t*>(text);
  }
  // Returns the list box's rows in display order, read one by one with LB_GETTEXT.
  static std::vector<std::u16string> ListNames(HWND dialog, int id) {
    std::vector<std::u16string> names;
    HWND list = GetDlgItem(dialog, id);
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      names.push_back(reinterpret_cast<const char16_t*>(text));
    }
    return names;
  }
  // Selects the first row whose text equals `name`. If none does, a failure is recorded but the
  // test goes on with the selection unchanged.
  static void Select(HWND dialog, int list, const std::u16string& name) {
    const std::vector<std::u16string> names = ListNames(dialog, list);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) {
        SendDlgItemMessageW(dialog, list, LB_SETCURSEL, i, 0);
        return;
      }
    ADD_FAILURE() << "not listed";
  }
  // The buffer starts zeroed, so an id the store does not fill reads as an empty name. The delete
  // test relies on this to see that a deleted profile is gone.
  std::u16string ProfileName(int32_t id) {
    WCHAR name[40] = {};
    uint32_t length = 40;
    GetProfileName(store(), id, name, &length);
    return reinterpret_cast<const char16_t*>(name);
  }
  std::u16string ScorefileName(int32_t id) {
    WCHAR name[40] = {};
    uint32_t length = 40;
    GetScorefileName(store(), id, name, &length);
    return reinterpret_cast<const char16_t*>(name);
  }
  // Reads a setting of the current profile. A text value, when present, is released with
  // LocalFree, and only the number is returned.
  int32_t Value(uint32_t id) {
    ProfileSettingValue v{};
    GetProfileSetting(store(), id, &v);
    if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
    return v.value;
  }
  // The profile list before and after `name` is moved with Up (4087) or
  // Down (4088), and the selection then.
  struct Moved {
    std::vector<std::u16string> before, after;
    LRESULT selection;
  };
  Moved Move(const std::u16string& name, int button) {
    // The selection starts at -1, so a body that never ran is told apart from a real row.
    Moved m{{}, {}, -1};
    Profiles([&](HWND dialog) {
      m.before = ListNames(dialog, 4086);
      Select(dialog, 4086, name);
      Click(dialog, button);
      m.after = ListNames(dialog, 4086);
      m.selection = SendDlgItemMessageW(dialog, 4086, LB_GETCURSEL, 0, 0);
    });
    return m;
  }
  void Unhook() {
    for (int id : nameHooks_) AutoUnhookDialog(id);
    nameHooks_.clear();
  }

  // hooks_ holds hooks removed at TearDown and nameHooks_ those removed by Unhook().
  // nameStayedWith_ holds the text a refused name dialog kept.
  std::vector<int> hooks_, nameHooks_;
  std::u16string nameStayedWith_;
};

// Three New cases: a fresh scorefile named like the profile, a copy name when that name is already
// a scorefile's, and a chosen scorefile kept.
TEST_F(ProfileDialogsTest, ANewProfileBecomesCurrentWithItsScorefile) {
  // The hub's combo shows it once the dialog closes.
  std::u16string proposed;
  bool scorefileRowShown = false;
  std::vector<std::u16string> hubProfiles;
  int32_t firstOffered = 0;
  // Everything runs inside the hub, so the hub's profile combo (3003) can be read after Manage
  // Profiles closes and before the hub itself is closed.
  Hook(kFlashHubDialogId, [&](HWND hub) {
    NextName(
        [&](HWND name) {
          proposed = Text(name, 4174);
          scorefileRowShown = IsWindowVisible(GetDlgItem(name, 4176)) != 0;
          // Records which scorefile the combo offers before the hook switches it to "create new".
          firstOffered = static_cast<int32_t>(SendDlgItemMessageW(
              name, 4176, CB_GETITEMDATA, static_cast<WPARAM>(SendDlgItemMessageW(name, 4176, CB_GETCURSEL, 0, 0)), 0));
          ChooseScorefile(name, kCreateNewScorefile);
        },
        u"Alpha");
    // Button 4081 is New; it opens the name dialog hooked just above.
    Profiles([](HWND dialog) { Click(dialog, 4081); });
    HWND combo = GetDlgItem(hub, 3003);
    WCHAR text[64] = {};
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    hubProfiles.push_back(reinterpret_cast<const char16_t*>(text));
    PostMessageW(hub, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ShowFlashHub(main_);
  Unhook();
  // The proposal is "New-" plus the current UTC seconds in hex.
  EXPECT_EQ(proposed, u"New-" + Hex8(GetUtcSeconds()));
  EXPECT_TRUE(scorefileRowShown);
  EXPECT_EQ(firstOffered, GetScorefileIdByIndex(store(), 0)) << "the first scorefile is offered";
  const int32_t alpha = GetCurrentProfileId(store());
  EXPECT_EQ(ProfileName(alpha), u"Alpha");
  EXPECT_EQ(hubProfiles, std::vector<std::u16string>{u"Alpha"});
  // The current profile's kSetScorefile value is its scorefile's id.
  EXPECT_EQ(ScorefileName(Value(kSetScorefile)), u"Alpha") << "a new scorefile named like the profile";

  // The profile's name already names a scorefile: the copy name.
  ASSERT_GT(CreateScorefile(store(), u"Beta", -1), 0);
  NextName([](HWND name) { ChooseScorefile(name, kCreateNewScorefile); }, u"Beta");
  Profiles([](HWND dialog) { Click(dialog, 4081); });
  Unhook();
  EXPECT_EQ(ProfileName(GetCurrentProfileId(store())), u"Beta");
  EXPECT_EQ(ScorefileName(Value(kSetScorefile)), u"Beta-" + Hex8(GetUtcSeconds()));

  // A chosen scorefile is kept.
  const int32_t chosen = CreateScorefile(store(), u"Shared", -1);
  ASSERT_GT(chosen, 0);
  NextName(
      [&](HWND name) { ChooseScorefile(name, chosen); },
      u"Gamma");
  Profiles([](HWND dialog) { Click(dialog, 4081); });
  Unhook();
  EXPECT_EQ(ProfileName(GetCurrentProfileId(store())), u"Gamma");
  EXPECT_EQ(Value(kSetScorefile), chosen);
}

TEST_F(ProfileDialogsTest, DuplicateRenameAndTheirRefusals) {
  // Longer than 30 characters, so the Duplicate proposal must cut it.
  const std::u16string longName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";  // 35
  const int32_t source = CreateProfile(store(), reinterpret_cast<const WCHAR*>(longName.c_str()), -1);
  ASSERT_GT(source, 0);
  std::u16string proposed;
  // Only records the proposal; the extra Cancel hook inside the dialog closes the name dialog
  // without creating a copy.
  NextName([&](HWND name) { proposed = Text(name, 4174); }, u"", false);
  Profiles([&](HWND dialog) {
    Select(dialog, 4086, longName);
    // The name dialog is left with Cancel by the hook below.
    const int cancel = AutoHookDialog(kListNameDialogId, [](HWND name) {
      PostMessageW(name, WM_COMMAND, MAKEWPARAM(4177, BN_CLICKED), 0);
    });
    // Button 4082 is Duplicate.
    Click(dialog, 4082);
    AutoUnhookDialog(cancel);
  });
  Unhook();
  EXPECT_EQ(proposed, longName.substr(0, 30) + u"-" + Hex8(GetUtcSeconds()));

  // A blank name, and another profile's name: refused, the dialog stays
  // with the text.
  const std::u16string first = ProfileName(GetProfileIdByIndex(store(), 0));
  struct Case {
    std::u16string name;
    std::u16string caption;
  } const cases[] = {
      {u"   ", u"Blank Name"},
      {first, u"Duplicate Profile"},
  };
  for (const Case& c : cases) {
    // Each scripted message box is matched by text and caption and answered with the given button.
    if (c.caption == u"Blank Name")
      AutoExpectMessageBox(u"An item name cannot contain only spaces.", c.caption, IDOK);
    else
      AutoExpectMessageBox(u"Another profile with this name already exists - please choose a different name.",
                           c.caption, IDOK);
    nameStayedWith_.clear();
    NextName(nullptr, c.name);
    Profiles([&](HWND dialog) {
      Select(dialog, 4086, longName);
      // Button 4083 is Rename; the hook set just before types the case's name.
      Click(dialog, 4083);
    });
    Unhook();
    // The refused name is still in the field, and the profile keeps its long name.
    EXPECT_EQ(nameStayedWith_, c.name);
    EXPECT_EQ(ProfileName(source), longName);
  }
  // A good rename.
  NextName(nullptr, u"Short");
  Profiles([&](HWND dialog) {
    Select(dialog, 4086, longName);
    Click(dialog, 4083);
  });
  Unhook();
  EXPECT_EQ(ProfileName(source), u"Short");
  // Every scripted message box appeared as expected.
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A store that takes no change: a rename, written as the list closes, is
// said then and the list shows the stored name again; a deleted profile
// and a reset scorefile are said at once.
TEST_F(ProfileDialogsTest, RefusedListChangesAreSaid) {
  const int32_t other = CreateProfile(store(), u"Other", -1);
  ASSERT_GT(other, 0);
  const int32_t file = scorefile();
  const CardScoreRecord before = ScoreRow(cards_.ni);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete the profile \"Other\"?", u"Delete Profile?",
                       IDYES);
  AutoExpectMessageBox(u"Sorry, the profile could not be deleted.", u"Save Failed", IDOK);
  AutoExpectMessageBox(u"Sorry, the changes to the list could not be saved.", u"Save Failed", IDOK);
  {
    // Writes are refused only while `refused` is in scope. The delete (4084) is refused at once,
    // while the rename is refused only as the list closes, which is why the three boxes are
    // scripted in that order.
    flashfix::RefusedWrites refused(store());
    NextName(nullptr, u"Renamed");
    Profiles([&](HWND dialog) {
      Select(dialog, 4086, u"Other");
      Click(dialog, 4084);
      Select(dialog, 4086, u"Other");
      Click(dialog, 4083);
    });
    Unhook();
    EXPECT_EQ(ProfileName(other), u"Other");
  }
  // Writes work again here, so the score can be set to 150 before the refused reset.
  ASSERT_EQ(SetCardScore(store(), file, cards_.ni, 150), 0);
  {
    flashfix::RefusedWrites refused(store());
    std::u16string name = ScorefileName(file);
    // Button 4095 is Reset, in the scorefile list 4096.
    AutoExpectMessageBox(u"Delete all card statistics in the scorefile \"" + name + u"\"?", u"Reset Scorefile?", IDYES);
    AutoExpectMessageBox(u"Sorry, the scorefile could not be reset.", u"Save Failed", IDOK);
    const int id = AutoHookDialog(kScorefilesDialogId, [&](HWND dialog) {
      Select(dialog, 4096, name);
      Click(dialog, 4095);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    OpenScorefilesDialog(main_);
    AutoUnhookDialog(id);
  }
  // The refused reset leaves the row's score as it was read at the start.
  EXPECT_EQ(ScoreRow(cards_.ni).score, before.score);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

TEST_F(ProfileDialogsTest, ResetChoosesAPresetByTheAnswerAndDownStopsAtTheEnd) {
  // A setting whose value tells the three presets apart.
  const PresetSettingRow* rows[3] = {};
  uint32_t counts[3] = {};
  // Reads each preset's rows; a row with no text is a numeric setting.
  for (uint32_t p = 0; p < 3; ++p) counts[p] = GetPresetRows(p, &rows[p]);
  uint32_t setting = 0;
  std::map<uint32_t, int32_t> values[3];
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t i = 0; i < counts[p]; ++i)
      if (!rows[p][i].text) values[p][rows[p][i].id] = rows[p][i].value;
  // Looks for one numeric setting present in all three presets with three different values, so the
  // value after a reset shows which preset was used.
  for (const auto& [id, v0] : values[0])
    if (values[1].count(id) && values[2].count(id) && v0 != values[1][id] && v0 != values[2][id] &&
        values[1][id] != values[2][id]) {
      setting = id;
      break;
    }
  ASSERT_NE(setting, 0u) << "the presets differ somewhere";
  const int32_t current = GetCurrentProfileId(store());
  const std::u16string name = ProfileName(current);
  struct Case {
    int answer;
    uint32_t preset;
  } const cases[] = {{IDYES, 0}, {IDNO, 2}, {IDCANCEL, 1}};
  for (const Case& c : cases) {
    AutoExpectMessageBox(u"Reset all profile settings to defaults?", u"Reset Profile?", IDYES);
    AutoExpectMessageBox(
        u"Which set of default settings would you like to use?\n\nSimple = Yes\nAlternating = No\nSpaced Rep = "
        u"Cancel",
        u"Reset Profile?", c.answer);
    Profiles([&](HWND dialog) {
      Select(dialog, 4086, name);
      // Button 4085 is Reset.
      Click(dialog, 4085);
    });
    // Selects the profile again so that Value reads the settings written by the reset.
    ASSERT_EQ(SelectFlashProfile(store(), current), 0);
    EXPECT_EQ(Value(setting), values[c.preset][setting]) << c.answer;
  }

  // Down on the last profile: nothing moves, nothing stays selected.
  ASSERT_GT(CreateProfile(store(), u"Last", -1), 0);
  // A freshly created profile is last in the list, so Down (4088) has nowhere to go.
  const Moved down = Move(u"Last", 4088);
  EXPECT_EQ(down.after, down.before);
  EXPECT_EQ(down.selection, LB_ERR);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Delete asks with the profile's name: No keeps it, Yes deletes it; Up
// moves the selected profile one place and keeps it selected, and the
// order is the store's once the dialog closes.
TEST_F(ProfileDialogsTest, DeleteAndUpDoWhatTheySay) {
  const int32_t one = CreateProfile(store(), u"One", -1), two = CreateProfile(store(), u"Two", -1);
  ASSERT_GT(one, 0);
  ASSERT_GT(two, 0);
  const int32_t count = GetProfileCount(store());
  const std::u16string question = u"Are you sure you want to permanently delete the profile \"One\"?";
  // No first, so the profile still exists when Yes is tested.
  for (int answer : {IDNO, IDYES}) {
    AutoExpectMessageBox(question, u"Delete Profile?", answer);
    std::vector<std::u16string> names;
    Profiles([&](HWND dialog) {
      Select(dialog, 4086, u"One");
      Click(dialog, 4084);
      names = ListNames(dialog, 4086);
    });
    const bool kept = answer == IDNO;
    // The list read inside the dialog, the store's count and the stored name must all agree with
    // the answer.
    EXPECT_EQ(std::count(names.begin(), names.end(), u"One"), kept ? 1 : 0) << answer;
    EXPECT_EQ(GetProfileCount(store()), kept ? count : count - 1) << answer;
    EXPECT_EQ(ProfileName(one).empty(), !kept) << answer;
  }

  // "Two" must be last for the expected order to be the same list with its last two rows swapped.
  const Moved up = Move(u"Two", 4087);
  ASSERT_EQ(up.before.back(), u"Two");
  std::vector<std::u16string> moved = up.before;
  std::swap(moved[moved.size() - 1], moved[moved.size() - 2]);
  EXPECT_EQ(up.after, moved);
  EXPECT_EQ(up.selection, static_cast<LRESULT>(up.before.size()) - 2) << "Two stays selected";
  // The store's order already matches the list's by the time the dialog has closed.
  EXPECT_EQ(GetProfileIdByIndex(store(), static_cast<int32_t>(up.before.size()) - 2), two);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Scorefiles: Reset empties the chosen scorefile's statistics after its
// question, New adds an empty scorefile by the name given, Duplicate a copy
// of the chosen one with its statistics.
TEST_F(ProfileDialogsTest, ScorefilesResetNewAndDuplicate) {
  // The fixture's scorefile starts with a score of 150 for the card.
  const int32_t file = scorefile();
  ASSERT_GT(file, 0);
  const std::u16string name = ScorefileName(file);
  ASSERT_EQ(ScoreRow(cards_.ni).score, 150);
  auto scorefiles = [&](std::function<void(HWND)> body) {
    // Captures by reference, which holds because OpenScorefilesDialog returns only after the hook
    // has run.
    const int hook = AutoHookDialog(kScorefilesDialogId, [&](HWND dialog) {
      body(dialog);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    OpenScorefilesDialog(main_);
    AutoUnhookDialog(hook);
  };
  // Returns -1 when the scorefile has no row for the card.
  auto scoreIn = [&](int32_t in) {
    CardScoreRecord r{};
    return ReadCardScore(store(), in, cards_.ni, &r, 1) == 0 ? r.score : -1;
  };

  // Duplicate first, so that the copy has the statistics Reset takes away.
  NextName(nullptr, u"Copy");
  scorefiles([&](HWND dialog) {
    Select(dialog, 4096, name);
    // Button 4092 is Duplicate; the name dialog receives "Copy".
    Click(dialog, 4092);
  });
  Unhook();
  const int32_t copy = FindScorefileByName(store(), u"Copy", 0);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(scoreIn(copy), 150) << "the copy keeps the statistics";

  NextName(nullptr, u"Fresh");
  std::vector<std::u16string> names;
  scorefiles([&](HWND dialog) {
    // Button 4091 is New, used with nothing selected.
    Click(dialog, 4091);
    names = ListNames(dialog, 4096);
  });
  Unhook();
  const int32_t fresh = FindScorefileByName(store(), u"Fresh", 0);
  ASSERT_GT(fresh, 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), u"Fresh"), 1);
  EXPECT_EQ(scoreIn(fresh), -1) << "a new scorefile has no statistics";

  const std::u16string question = u"Delete all card statistics in the scorefile \"" + name + u"\"?";
  for (int answer : {IDNO, IDYES}) {
    AutoExpectMessageBox(question, u"Reset Scorefile?", answer);
    scorefiles([&](HWND dialog) {
      Select(dialog, 4096, name);
      Click(dialog, 4095);
    });
    // No keeps the 150; Yes removes the row, so the read fails.
    EXPECT_EQ(scoreIn(file), answer == IDNO ? 150 : -1) << answer;
  }
  EXPECT_EQ(scoreIn(copy), 150) << "only the chosen scorefile is reset";
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Reset, answered either way, leaves the scorefile chosen: the next
// command (Delete here) acts on it.
TEST_F(ProfileDialogsTest, ScorefilesKeepTheSelectionAfterReset) {
  for (int answer : {IDNO, IDYES}) {
    // Created anew on each pass, because the pass's Delete removes it.
    const int32_t spare = CreateScorefile(store(), u"Spare", -1);
    ASSERT_GT(spare, 0);
    AutoExpectMessageBox(u"Delete all card statistics in the scorefile \"Spare\"?", u"Reset Scorefile?", answer);
    AutoExpectMessageBox(u"Are you sure you want to permanently delete the scorefile \"Spare\"?", u"Delete Scorefile?",
                         IDYES);
    std::u16string chosen;
    std::vector<std::u16string> after;
    const int hook = AutoHookDialog(kScorefilesDialogId, [&](HWND dialog) {
      Select(dialog, 4096, u"Spare");
      Click(dialog, 4095);
      // Reads which row is selected after Reset, then Delete (4094) confirms that this row is the
      // one the command acts on.
      const LRESULT row = SendDlgItemMessageW(dialog, 4096, LB_GETCURSEL, 0, 0);
      if (row >= 0) chosen = ListNames(dialog, 4096)[static_cast<size_t>(row)];
      Click(dialog, 4094);
      after = ListNames(dialog, 4096);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    OpenScorefilesDialog(main_);
    AutoUnhookDialog(hook);
    EXPECT_EQ(chosen, u"Spare") << answer;
    EXPECT_EQ(std::count(after.begin(), after.end(), u"Spare"), 0) << answer;
    EXPECT_EQ(FindScorefileByName(store(), u"Spare", 0), -1) << answer;
    EXPECT_TRUE(AutoScriptFailures().empty()) << answer;
  }
}

// A global because a window procedure cannot capture test state; it is set to zero before each
// use.
int listsChanged = 0;
// Counts FlashListsChangedMessage and leaves every message to DefWindowProcW.
LRESULT OpenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == FlashListsChangedMessage) ++listsChanged;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(ProfileDialogsTest, ScorefilesRefuseATakenNameAndTellTheirOpener) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OpenerProc;
  wc.hInstance = AppInstance;
  wc.lpszClassName = u"SorviScoringPageProbe";
  RegisterClassW(&wc);
  // The probe is the dialog's opener, owned by the main window, so whatever the dialog sends its
  // opener reaches OpenerProc.
  HWND opener = CreateWindowExW(0, u"SorviScoringPageProbe", u"", WS_POPUP, 0, 0, 10, 10, main_, nullptr,
                                AppInstance, nullptr);
  ASSERT_NE(opener, nullptr);
  listsChanged = 0;
  const int32_t other = CreateScorefile(store(), u"Other", -1);
  ASSERT_GT(other, 0);
  // The first scorefile's name is already taken, so renaming "Other" to it is refused.
  const std::u16string first = ScorefileName(GetScorefileIdByIndex(store(), 0));
  AutoExpectMessageBox(u"Another scorefile with this name already exists - please choose a different name.",
                       u"Duplicate Scorefile", IDOK);
  NextName(nullptr, first);
  std::u16string caption;
  const int hook = AutoHookDialog(kScorefilesDialogId, [&](HWND dialog) {
    WCHAR text[64] = {};
    GetWindowTextW(dialog, text, 64);
    caption = reinterpret_cast<const char16_t*>(text);
    Select(dialog, 4096, u"Other");
    // Button 4093 is Rename.
    Click(dialog, 4093);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  // The dialog is closed with WM_CLOSE rather than Done, and the call's result is 16.
  EXPECT_EQ(OpenScorefilesDialog(opener), 16);
  AutoUnhookDialog(hook);
  Unhook();
  EXPECT_EQ(caption, u"Manage Scorefiles");
  EXPECT_EQ(nameStayedWith_, first);
  EXPECT_EQ(ScorefileName(other), u"Other");
  // The opener is told once, when the list closes.
  EXPECT_EQ(listsChanged, 1);
  DestroyWindow(opener);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace
