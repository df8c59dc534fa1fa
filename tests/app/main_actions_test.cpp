// The action dispatcher and the menu commands on the headless main window:
// the menu items and the entry points of the screens built on their own,
// the actions that do nothing, the input-field actions (full-text prefix,
// clear, copy to input), deleting a custom entry, full screen, quitting and
// playing the pronunciation.
#include "app/main_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app_registry.h"
#include "app/audio_playback.h"
#include "engine/dict_set.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/app/audio_clips.h"
#include "tests/app/field_probe.h"
#include "tests/app/main_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/support/utf16_print.h"
#include "toolkit/control_flashtext.h"
#include "tools/databuild/audio_tables.h"
#include "tools/databuild/entry_markup.h"

namespace {

using mainfix::MainWindowTest;

// The exact text the no-audio test scripts its message box to expect; any difference in wording
// makes the scripted box fail to match.
constexpr char16_t kNoAudioDataText[] =
    u"Sorry, the audio data files could not be found - please make sure you've installed them correctly.";

// Waits in real time for the audio worker.
template <typename Pred>
bool WaitUntil(Pred pred, int ms = 5000) {
  // Polls the predicate about once a millisecond for at most `ms` rounds, so the real wait can run
  // longer than `ms` when sleeps overshoot. The final `pred()` call means a condition that turns
  // true during the last sleep still counts as met.
  for (int i = 0; i < ms && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

// What the screens' entry points were asked, in order.
std::vector<std::string> gSeamCalls;

// Replaces each screen entry point in AppSeams with a lambda that only appends a line to
// gSeamCalls. Tests can then check which screen a command would open, and with what, without
// building any window. A test must call this before sending its commands.
void RecordSeams() {
  gSeamCalls.clear();
  AppSeams.showPopupDefinition = [](HWND, const WCHAR* text, int main, int plain, int32_t option) {
    // The three numbers are joined with no separator, so main 0, plain 0 and option -1 come out as
    // "00-1".
    gSeamCalls.push_back("popup " + Utf8Of(text) + " " + std::to_string(main) + std::to_string(plain) +
                         std::to_string(option));
  };
  AppSeams.showCharInfo = [](HWND, WCHAR c, int page) {
    gSeamCalls.push_back("charinfo " + Utf8Of(std::u16string(1, c)) + " " + std::to_string(page));
  };
  AppSeams.openInputSheet = [](HWND, HWND target) {
    // Records only whether the sheet's receiver is the main window's input field.
    gSeamCalls.push_back(std::string("inputsheet") + (target == MainWindow.inputField ? " input" : " other"));
  };
  AppSeams.openAddEditEntryDialog = [](HWND) { gSeamCalls.push_back("addedit"); };
  AppSeams.openPreferences = [](HWND) { gSeamCalls.push_back("preferences"); };
  AppSeams.openManageDictionaries = [](HWND) { gSeamCalls.push_back("managedicts"); };
  AppSeams.openAboutDialog = [](HWND) { gSeamCalls.push_back("about"); };
  AppSeams.openReaderOnText = [](HWND, const WCHAR* text, uint32_t bytes) {
    const std::u16string t(text);
    // Checks that the byte count is UTF-16 units plus the terminator, times two. For example,
    // "abc" must arrive with 8 bytes.
    gSeamCalls.push_back(std::string("readertext ") + ((t.size() + 1) * 2 == bytes ? "bytes-ok" : "bytes-wrong"));
  };
  AppSeams.openReaderStartDialog = [](HWND) { gSeamCalls.push_back("readerstart"); };
  AppSeams.openFlashcards = [](HWND) { gSeamCalls.push_back("flashcards"); };
}

// Every top-level window of the process.
int TopLevelWindows() {
  int n = 0;
  // The callback counts each window through the int that lParam points to. Through the comma
  // operator it returns TRUE, so enumeration runs to the end.
  EnumWindows([](HWND, LPARAM p) -> BOOL { return ++*reinterpret_cast<int*>(p), TRUE; }, reinterpret_cast<LPARAM>(&n));
  return n;
}

class ActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Every test in this fixture starts with a search delay of 0. The search-now test sets 65535
    // itself.
    SetPref(kPrefSearchDelay, 0);
  }
  void TearDown() override {
    gSeamCalls.clear();
    MainWindowTest::TearDown();
  }
  // Searches the word and makes the entry whose definition holds `gloss`
  // current.
  void ShowEntry(const std::u16string& typed, const std::u16string& gloss) {
    // Typing runs the search. The loop then steps through result entries 0 to 11 until the
    // definition shows `gloss`. The check comes before each step, so the entry shown right after
    // typing counts too.
    SetInputText(typed);
    for (uint32_t i = 0; i < 12; ++i) {
      if (mainfix::Shows(DefinitionText(), gloss)) return;
      LookupShowEntryAt(session(), i);
      Pump();
    }
    // Reached only when none of the twelve entries showed the gloss.
    ASSERT_TRUE(mainfix::Shows(DefinitionText(), gloss));
  }
  void SelectInDefinition(uint32_t start, uint32_t end) { ProbeSetSelection(definition(), start, end); }
  // The definition's offset of `text`.
  uint32_t DefinitionOffset(const std::u16string& text) {
    // Gives the first occurrence, so a text that appears twice always resolves to its earlier
    // place.
    const size_t at = DefinitionText().find(text);
    EXPECT_NE(at, std::u16string::npos);
    return static_cast<uint32_t>(at);
  }
  // The preference holds the prefix as one UTF-16 code unit.
  std::u16string Prefix() const { return std::u16string(1, static_cast<char16_t>(Pref(kPrefFullTextPrefix))); }
  // The id goes in wParam with lParam 0, as a menu sends it. Pump then runs whatever the handler
  // posted.
  void Command(UINT id) {
    SendMessageW(main_, WM_COMMAND, id, 0);
    Pump();
  }
};

TEST_F(ActionsTest, MenuItemsReachTheScreensThroughTheirEntryPoints) {
  RecordSeams();
  ShowEntry(u"nihao", u"hello");
  const uint32_t hello = DefinitionOffset(u"hello");
  const uint32_t ni = DefinitionOffset(u"你");
  // A start equal to the end means nothing is selected in the definition.
  const struct {
    UINT id;
    uint32_t start, end;  // the definition's selection
    const char* call;
  } cases[] = {
      {kMenuPreferences, 0, 0, "preferences"},
      {kMenuManageDicts, 0, 0, "managedicts"},
      {kMenuAbout, 0, 0, "about"},
      {kMenuOpenFlashcards, 0, 0, "flashcards"},
      {kMenuOpenReader, 0, 0, "readerstart"},
      {kMenuAddEditEntry, 0, 0, "addedit"},
      {kMenuSendToReader, 0, 0, "readertext bytes-ok"},
      // The pop-up definition of the selection, with no options.
      {kMenuPopupDefinition, hello, hello + 5, "popup hello 00-1"},
      // Character information at page 1: the selection's first character,
      // else the headword's.
      {kMenuCharInfo, ni, ni + 2, "charinfo 你 1"},
      {kMenuCharInfo, hello, hello + 5, "charinfo 你 1"},
      // "Input Text...": the input section asked for side 3, which is the
      // Input sheet, with the input field as its receiver.
      {kMenuInputText, 0, 0, "inputsheet input"},
  };
  // Each case clears the record first, so the expectation demands exactly one entry-point call,
  // and nothing else, for that command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    gSeamCalls.clear();
    SelectInDefinition(c.start, c.end);
    Command(c.id);
    EXPECT_EQ(gSeamCalls, std::vector<std::string>{c.call});
  }
  // Without a selection the pop-up definition has nothing to show.
  gSeamCalls.clear();
  SelectInDefinition(0, 0);
  // With an empty selection the pop-up definition command must reach no entry point at all.
  Command(kMenuPopupDefinition);
  EXPECT_TRUE(gSeamCalls.empty());
}

TEST_F(ActionsTest, ScreensNotBuiltYetOpenNothing) {
  ShowEntry(u"nihao", u"hello");
  SelectInDefinition(DefinitionOffset(u"hello"), DefinitionOffset(u"hello") + 5);
  // The checks below compare against this window count and input text, taken with "hello"
  // selected.
  const int windows = TopLevelWindows();
  const std::u16string input = InputText();
  // Each of these actions runs with argument -1. It must create no top-level window and must leave
  // the input field's text alone.
  for (int action : {17, 18, 19, 22, 23, 25, 33, 34, 35}) {
    SCOPED_TRACE(action);
    ExecuteAction(action, -1);
    Pump();
    EXPECT_EQ(TopLevelWindows(), windows);
    EXPECT_EQ(InputText(), input);
  }
  // RecordSeams is not called in this test, so this command goes through whatever AppSeams holds.
  // It must still open no window and raise no message box.
  Command(kMenuInputText);
  EXPECT_EQ(TopLevelWindows(), windows);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(ActionsTest, TheActionsWithoutAMeaningDoNothingFromMenusKeysOrCalls) {
  ShowEntry(u"nihao", u"hello");
  // Four application keys bound to the four actions in key list 6.
  const int32_t keys[] = {VK_APP1, 15, VK_APP1 + 1, 31, VK_APP1 + 2, 32, VK_APP1 + 3, 37};
  SetPrefArray(engine(), kPrefArrayActionKeys, keys, 8);
  // The snapshot covers the input, definition, query, list rows, every preference and the window
  // count. Comparing tuples with == fails on any change to any of them.
  auto snapshot = [&] {
    std::vector<int32_t> prefs;
    for (int32_t id = 0; id < kPrefCount; ++id) prefs.push_back(Pref(id));
    return std::make_tuple(InputText(), DefinitionText(), Query(), ListRows(), prefs, TopLevelWindows());
  };
  const auto before = snapshot();
  // Besides the four bound actions, 0, 41 and -1 are tried. Each runs once with argument -1 and
  // once with 2.
  for (int action : {15, 31, 32, 37, 0, 41, -1}) {
    SCOPED_TRACE(action);
    ExecuteAction(action, -1);
    ExecuteAction(action, 2);
    Pump();
    EXPECT_TRUE(snapshot() == before);
  }
  // The same four actions, now reached through their bound keys as WM_KEYDOWN messages.
  for (UINT key = VK_APP1; key < VK_APP1 + 4; ++key) {
    SendMessageW(main_, WM_KEYDOWN, key, 0);
    Pump();
    EXPECT_TRUE(snapshot() == before) << key;
  }
  Command(kMenuUnused);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

TEST_F(ActionsTest, FullTextPrefixTwiceGivesTheTextBack) {
  // Includes an empty text. The first toggle must leave the prefix alone, and the second must
  // leave an empty field.
  for (const std::u16string text : {u"hao", u"", u"你好"}) {
    SCOPED_TRACE(Utf8Of(text));
    SetInputText(text);
    ExecuteAction(38, -1);
    EXPECT_EQ(InputText(), Prefix() + text);
    Command(kMenuFullText);
    EXPECT_EQ(InputText(), text);
  }
}

TEST_F(ActionsTest, ClearKeepsTheFullTextPrefixWhenAsked) {
  const std::u16string p = Prefix();
  // Worked case {1, p+"hao", 1, 3}: the prefix sits at offset 0 and the selection from 1 to 3
  // covers "ha". Only that goes, which leaves the prefix followed by "o".
  const struct {
    int32_t keep;  // preference 123
    std::u16string text;
    uint32_t start, end;  // the input field's selection
    std::u16string after;
  } cases[] = {
      {1, p + u"hao", 4, 4, p},         // the prefix alone stays
      {0, p + u"hao", 4, 4, u""},       // everything goes
      {1, u"hao", 3, 3, u""},           // no prefix to keep
      {1, p + u"hao", 1, 3, p + u"o"},  // a selection: only it goes
      {0, u"nihao", 0, 2, u"hao"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    SetPref(kPrefLockFullTextPrefix, c.keep);
    SetInputText(c.text);
    ProbeSetSelection(input(), c.start, c.end);
    ExecuteAction(11, -1);
    Pump();
    EXPECT_EQ(InputText(), c.after);
    // Whatever was cleared, focus ends in the input field.
    EXPECT_EQ(GetFocus(), input());
  }
}

TEST_F(ActionsTest, CopyToInputTakesTheSelectionElseTheHeadwordElseItsPinyin) {
  ShowEntry(u"nihao", u"hello");
  // The definition's selection.
  const uint32_t hello = DefinitionOffset(u"hello");
  SelectInDefinition(hello, hello + 5);
  // With "hello" selected in the definition, action 21 puts exactly that text into the input
  // field.
  ExecuteAction(21, -1);
  EXPECT_EQ(InputText(), u"hello");
  EXPECT_EQ(GetFocus(), input());
  // No selection: the headword.
  ShowEntry(u"nihao", u"hello");
  SelectInDefinition(0, 0);
  ExecuteAction(21, -1);
  EXPECT_EQ(InputText(), u"你好");
  // The headword is what was searched: its other form.
  ShowEntry(u"你好", u"hello");
  SelectInDefinition(0, 0);
  WCHAR pinyin[64] = {};
  // Reads a string of the current entry into the buffer, which must not come back empty. The
  // command below is expected to copy exactly this string.
  LookupFetchEntry(session(), pinyin, 41, 1);
  ASSERT_NE(pinyin[0], 0);
  Command(kMenuCopyToInput);
  EXPECT_EQ(InputText(), std::u16string(pinyin));
  EXPECT_NE(InputText(), u"你好");
  // The copied text becomes the query straight away, with no typing delay involved.
  EXPECT_EQ(Query(), InputText());  // and it was searched at once
  // A full-text query keeps its prefix with preference 123.
  SetPref(kPrefLockFullTextPrefix, 1);
  ShowEntry(u"nihao", u"hello");
  SetInputText(Prefix() + u"hello");
  SelectInDefinition(hello, hello + 5);
  ExecuteAction(21, -1);
  EXPECT_EQ(InputText(), Prefix() + u"hello");
  // In the input field with the focus, only its selection stays, behind the
  // prefix.
  SetInputText(Prefix() + u"abcdef");
  SetFocus(input());
  ProbeSetSelection(input(), 3, 5);
  ExecuteAction(21, -1);
  EXPECT_EQ(InputText(), Prefix() + u"cd");
}

TEST_F(ActionsTest, DeletingFromABuiltInDictionaryIsRefused) {
  ShowEntry(u"nihao", u"hello");
  // Scripts the box's text and caption, and answers it with IDOK. AutoScriptFailures records a box
  // that did not match.
  AutoExpectMessageBox(u"Sorry, entries can only be deleted from editable dictionaries.", u"Can't Delete Entry", IDOK);
  Command(kMenuDeleteEntry);
  EXPECT_TRUE(AutoScriptFailures().empty());
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  // The box's style flags are checked exactly, not just its text.
  EXPECT_EQ(AutoMessageBoxLog()[0].type, 0x40010u);
  // Re-running ShowEntry asserts again that the entry can still be found and shown.
  ShowEntry(u"nihao", u"hello");  // still there
}

TEST_F(ActionsTest, DeletingFromAUserDictionaryAsksFirst) {
  const uint16_t before = GetDictCount(engine());
  // The new dictionary is expected in the slot numbered by the old count, which `slot` takes
  // below.
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  const uint16_t slot = before;
  const auto uid = AddUserDictEntry(engine(), slot, u"好", u"好", u"hao3", u"good");
  ASSERT_GE(uid, 0);
  // IDNO runs first so the entry still exists when the IDYES pass asks about it.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    // Shows the entry directly by slot and uid on each pass, not through a search.
    ASSERT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(uid)), 0);
    Pump();
    AutoExpectMessageBox(u"Are you sure you want to delete this dictionary entry?", u"Delete Entry", answer);
    ExecuteAction(20, -1);
    Pump();
    EXPECT_TRUE(AutoScriptFailures().empty());
    // HasUserDictEntry gives 1 while the entry exists and 0 once it is deleted.
    EXPECT_EQ(HasUserDictEntry(engine(), slot, uid), answer == IDYES ? 0 : 1);
  }
}

// A delete the user dictionary refuses is said, not taken for done: by the
// other program holding the file past the wait when that was the cause,
// else plainly. The entry stays.
TEST_F(ActionsTest, ADeleteTheFileRefusesIsToldByItsCause) {
  const uint16_t slot = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  const auto uid = AddUserDictEntry(engine(), slot, u"好", u"好", u"hao3", u"good");
  ASSERT_GE(uid, 0);
  // Both fault fixtures below act on this dictionary's database handle.
  SqlDb* db = engine()->slots[slot]->db;
  struct Case {
    bool held;
    const char16_t* text;
  } cases[] = {
      {true, u"Sorry, the user dictionary is in use by another program. The entry could not be deleted."},
      {false, u"Sorry, the entry could not be deleted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held ? "held by another program" : "refused");
    ASSERT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(uid)), 0);
    Pump();
    // Clears the previous case's scripts and log, so the size check below counts only this case's
    // two boxes.
    AutoResetDialogScripts();
    AutoExpectMessageBox(u"Are you sure you want to delete this dictionary entry?", u"Delete Entry", IDYES);
    AutoExpectMessageBox(c.text, u"Delete Failed", IDOK);
    {
      // Only one of the two fixtures is created. Both are destroyed at the closing brace, before
      // the checks, so the database is free again for the next case.
      std::optional<flashfix::HeldByAnotherProgram> held;
      std::optional<flashfix::RefusedWrites> refused;
      if (c.held) held.emplace(db);
      else
        refused.emplace(db);
      ExecuteAction(20, -1);
      Pump();
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), 2u);
    // Whichever way the write failed, the entry is still present.
    EXPECT_EQ(HasUserDictEntry(engine(), slot, uid), 1);
  }
}

// The question names the entry shown when it is asked: Yes deletes that
// one, whatever the window behind the box shows by the time Yes comes.
TEST_F(ActionsTest, DeleteEntryDeletesTheEntryItAskedAbout) {
  const uint16_t slot = GetDictCount(engine());
  ASSERT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
  const int32_t xigua = AddUserDictEntry(engine(), slot, u"西瓜", u"西瓜", u"xi1 gua1", u"watermelon");
  const int32_t xiangjiao = AddUserDictEntry(engine(), slot, u"香蕉", u"香蕉", u"xiang1 jiao1", u"banana");
  ASSERT_GE(xigua, 0);
  ASSERT_GE(xiangjiao, 0);
  // `change` runs while the question box is up, to move the window to a different entry before Yes
  // is given.
  struct Behind {
    const char* what;
    std::function<void()> change;
  };
  const Behind behind[] = {
      {"another entry of the dictionary shown",
       [&] { ASSERT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(xigua)), 0); }},
      // What the pop-up's "open in main window" does.
      {"another word put into the input field",
       [&] { SendMessageW(input(), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"西瓜")); }},
  };
  for (const Behind& b : behind) {
    SCOPED_TRACE(b.what);
    // A fresh entry is added on each pass, because the previous pass deleted its own.
    const int32_t putao = AddUserDictEntry(engine(), slot, u"葡萄", u"葡萄", u"pu2 tao2", u"grape");
    ASSERT_GE(putao, 0);
    ASSERT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(putao)), 0);
    Pump();
    ASSERT_TRUE(mainfix::Shows(DefinitionText(), u"grape"));
    std::u16string shownAtYes;
    // The hook runs once the box appears. It changes what the window shows, pumps so the change
    // lands, records the definition, then posts a Yes click to the box.
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      b.change();
      Pump();
      shownAtYes = DefinitionText();
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    });
    ExecuteAction(20, -1);
    Pump();
    AutoUnhookDialog(hook);
    // Confirms the change really took effect before Yes. Without this, the deletion check below
    // would prove nothing.
    EXPECT_TRUE(mainfix::Shows(shownAtYes, u"watermelon")) << "the window showed another entry when Yes came";
    EXPECT_EQ(HasUserDictEntry(engine(), slot, putao), 0) << "the entry asked about is gone";
    EXPECT_EQ(HasUserDictEntry(engine(), slot, xigua), 1);
    EXPECT_EQ(HasUserDictEntry(engine(), slot, xiangjiao), 1);
  }
}

// The default window is portrait. Zeroing the landscape flag shows that action 40 touches only the
// portrait choice and the overall flag.
TEST_F(ActionsTest, FullScreenFollowsOnlyThePortraitChoice) {
  AppContext* app = AppContextPointer;
  app->fullScreenLandscape = 0;
  ExecuteAction(40, -1);
  EXPECT_EQ(app->fullScreenPortrait, 1);
  EXPECT_EQ(app->fullScreen, 1);
  EXPECT_EQ(app->fullScreenLandscape, 0);
  ExecuteAction(40, -1);
  EXPECT_EQ(app->fullScreenPortrait, 0);
  EXPECT_EQ(app->fullScreen, 0);
  EXPECT_EQ(app->fullScreenLandscape, 0);
}

class LandscapeActionsTest : public ActionsTest {
 protected:
  // Sets a 640 by 480 window, wider than it is tall, before the base fixture starts the
  // application.
  LandscapeActionsTest() {
    width_ = 640;
    height_ = 480;
  }
};

TEST_F(LandscapeActionsTest, FullScreenFollowsOnlyTheLandscapeChoice) {
  AppContext* app = AppContextPointer;
  app->fullScreenPortrait = 0;
  ExecuteAction(40, -1);
  EXPECT_EQ(app->fullScreenLandscape, 1);
  EXPECT_EQ(app->fullScreen, 1);
  EXPECT_EQ(app->fullScreenPortrait, 0);
}

TEST_F(ActionsTest, QuitClosesTheWindowAndTheRecordsAreSaved) {
  ShowEntry(u"nihao", u"hello");
  Command(kMenuQuit);
  // Drain runs what the quit left queued, after which the main window must be destroyed.
  Drain();
  EXPECT_FALSE(IsWindow(main_));
  ShutdownApplication();
  HKEY key = nullptr;
  ASSERT_EQ(OpenAppRegistryKey(&key), ERROR_SUCCESS);
  // Each record must be loadable from the application's registry key after shutdown. Each handle
  // is freed.
  for (const RegistryRecordName* r : {&kEngineRecord, &kRecentQueriesRecord, &kRecentEntriesRecord}) {
    MemHandle* h = LoadRegistryRecord(key, *r);
    EXPECT_NE(h, nullptr) << Utf8Of(r->name);
    FreeMemHandle(h);
  }
  RegCloseKey(key);
}

// Action 13 over an audio data file whose one clip is 好's.
class PlayAudioActionTest : public ActionsTest {
 protected:
  // Runs before the application starts. It switches to the null wave device with instant
  // consumption and clears its record, so the test reads what was played without any real audio.
  void BeforeStart() override {
    SetWaveDeviceKind(WAVE_DEVICE_NULL);
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    ClearNullWaveRecord();
    // NoAudioActionTest clears this flag in its constructor, so no audio file is written.
    if (!withAudio_) return;
    {
      // The scratch root lives only while the clip is made. clip_ keeps the bytes.
      TempDeviceRoot scratch;
      // The clip is two whole buffers plus 100 samples long.
      clip_ = audiofix::MakeClip(scratch.path(), "hao3", 2 * audiofix::kBufferSamples + 100);
    }
    const databuild::ByteVec bytes = audiofix::AudioFileOf({{"hao3", clip_}});
    ASSERT_FALSE(bytes.empty());
    tree_.Write("Program Files/Sorvi/audio.pdb", bytes);
  }
  void TearDown() override {
    // Stops the audio worker before the base teardown, but only while an application context
    // exists.
    if (AppContextPointer) StopAudio();
    ActionsTest::TearDown();
    SetWaveDeviceKind(WAVE_DEVICE_AUTO);
  }
  bool withAudio_ = true;
  audiofix::Bytes clip_;
};

TEST_F(PlayAudioActionTest, TheLevelIsSetBeforePlayingAndMinusOneKeepsIt) {
  AppContext* app = AppContextPointer;
  ShowEntry(u"hao", u"good");
  const struct {
    int argument;
    int32_t before, after;
  } cases[] = {{4, 8, 5}, {-1, 8, 8}, {9, 3, 10}, {0, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ClearNullWaveRecord();
    SetPref(kPrefAudioVolume, c.before);
    ExecuteAction(13, c.argument);
    EXPECT_EQ(Pref(kPrefAudioVolume), c.after);
    // Playback runs on a worker, so its record is read only once the busy flag drops to 0.
    ASSERT_TRUE(WaitUntil([&] { return app->audioBusy.load() == 0; }));
    const NullWaveRecord record = GetNullWaveRecord();
    // A single rate in the record means the clip was played exactly once.
    EXPECT_EQ(record.rates, std::vector<DWORD>{audiofix::kRate});
    EXPECT_EQ(record.volumes, std::vector<DWORD>{AudioVolumeFor(c.after).volumeWord});
    EXPECT_FALSE(record.pcm.empty());
  }
  EXPECT_TRUE(AutoMessageBoxLog().empty());
}

class NoAudioActionTest : public PlayAudioActionTest {
 protected:
  // Set in the constructor so that BeforeStart, which runs later, skips writing the audio file.
  NoAudioActionTest() { withAudio_ = false; }
};

TEST_F(NoAudioActionTest, WithoutAudioDataTheBoxSaysSo) {
  ShowEntry(u"hao", u"good");
  SetPref(kPrefAudioVolume, 8);
  AutoExpectMessageBox(kNoAudioDataText, u"Audio Unavailable", IDOK);
  Command(kMenuPlayAudio);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  // The failed play must leave the volume unchanged and send nothing to the wave device.
  EXPECT_EQ(Pref(kPrefAudioVolume), 8);
  EXPECT_TRUE(GetNullWaveRecord().rates.empty());
}

}  // namespace

namespace {

TEST_F(ActionsTest, PaneActionsReadASigned16BitSide) {
  RecordSeams();
  // The list pane: -1 (also as 0xFFFF from a 16-bit source) hides it and
  // gives it back.
  SetPref(kPrefListSide, 0);
  // Lays out the window once with the list on side 0, before any list-pane action runs.
  LayoutMainWindow(main_, false);
  const struct {
    int argument;
    int32_t side;
  } listCases[] = {{-1, 4}, {0xFFFF, 0}, {2, 2}, {0x1FFFF, 4}, {-1, 2}};
  for (const auto& c : listCases) {
    SCOPED_TRACE(c.argument);
    ExecuteAction(26, c.argument);
    Pump();
    EXPECT_EQ(Pref(kPrefListSide), c.side);
    bool laid = false, shown = false;
    GetPaneLayoutFlags(engine(), &laid, &shown);
    // The shown flag must follow whether the list is hidden (side 4) or not.
    EXPECT_EQ(shown, c.side != 4) << "laid out again";
  }
  // The input section, with its kind for 28-30.
  SetPref(kPrefInputSide, 4);
  SetPref(kPrefInputSideSaved, 3);
  SetPref(kPrefInputKind, 2);
  const struct {
    int action, argument;
    int32_t side, saved, kind;
  } inputCases[] = {
      {27, 0, 0, 0, 2},       // shown on the right, remembered there
      {27, 0xFFFF, 4, 0, 2},  // -1: hidden, its side remembered
      {27, -1, 0, 0, 2},      // back
      {28, 2, 2, 0, 0},       // handwriting at the bottom
      {29, 2, 4, 0, 1},       // the same side again hides it
      {30, 1, 1, 0, 2},       // the keyboard on the left
  };
  for (const auto& c : inputCases) {
    SCOPED_TRACE(testing::Message() << c.action << " " << c.argument);
    ExecuteAction(c.action, c.argument);
    Pump();
    EXPECT_EQ(Pref(kPrefInputSide), c.side);
    EXPECT_EQ(Pref(kPrefInputSideSaved), c.saved);
    EXPECT_EQ(Pref(kPrefInputKind), c.kind);
    bool laid = false, shown = false;
    GetPaneLayoutFlags(engine(), &laid, &shown);
    // The layout must be redone whenever the section ends up visible.
    EXPECT_EQ(laid, c.side != 4) << "laid out again";
  }
  // None of the pane actions may open a screen.
  EXPECT_TRUE(gSeamCalls.empty());
}

TEST_F(ActionsTest, TheInputSheetGetsTheDefinitionsCharacterAndAClearedField) {
  RecordSeams();
  ShowEntry(u"nihao", u"hello");
  const uint32_t ni = DefinitionOffset(u"好");
  SelectInDefinition(ni, ni + 1);
  SetPref(kPrefClearBeforeInput, 1);
  ProbeSetSelection(input(), 0, 2);
  // Action 27 with argument 3 asks for the Input sheet. With the clear preference set, the input
  // field is emptied for the sheet's text.
  ExecuteAction(27, 3);
  EXPECT_EQ(gSeamCalls, std::vector<std::string>{"inputsheet input"});
  // The sheet receives the single character selected in the definition.
  EXPECT_EQ(AppContextPointer->inputSheetChar, u'好');
  EXPECT_EQ(InputText(), u"") << "the field was cleared for the sheet's text";
}

TEST_F(ActionsTest, SwitchLanguageTakesTheDefinitionsSelectionOrTidiesTheInput) {
  ShowEntry(u"nihao", u"hello");
  const uint32_t before = session()->language;
  const uint32_t hello = DefinitionOffset(u"hello");
  SelectInDefinition(hello, hello + 5);
  // With the highlight off, the definition's selection counts as the user's own choice.
  highlightShown = 0;
  ExecuteAction(1, -1);
  // Action 1 switches the session's language and puts the selection into the input field.
  EXPECT_NE(session()->language, before);
  EXPECT_EQ(InputText(), u"hello");
  EXPECT_EQ(Query(), u"hello") << "searched at once";
  EXPECT_EQ(GetFocus(), input());
  // No selection: the full-text prefix goes, or with preference 116 the
  // whole text.
  SelectInDefinition(0, 0);
  // The prefix is stripped and the text after it is kept.
  SetInputText(Prefix() + u"abc");
  ExecuteAction(1, -1);
  EXPECT_EQ(InputText(), u"abc");
  SetPref(kPrefClearOnLanguageSwitch, 1);
  ExecuteAction(1, -1);
  EXPECT_EQ(InputText(), u"");
  // While the highlight shows, the selection is the search's, not the user's.
  ShowEntry(u"nihao", u"hello");
  SelectInDefinition(hello, hello + 5);
  SetInputText(u"xyz");
  // Now the same selection is treated as the highlight's, so the input keeps "xyz".
  highlightShown = 1;
  SetPref(kPrefClearOnLanguageSwitch, 0);
  ExecuteAction(1, -1);
  EXPECT_EQ(InputText(), u"xyz");
}

TEST_F(ActionsTest, SearchNowRunsWhatTypingDoesNotWithTheOnDemandDelay) {
  // With a delay of 65535, typing alone never starts a search, even after 5000 of advanced time.
  SetPref(kPrefSearchDelay, 65535);
  LookupResetQuery(session());
  Type(u"hao");
  Advance(5000);
  EXPECT_EQ(Query(), u"");
  ExecuteAction(12, -1);
  Pump();
  EXPECT_EQ(Query(), u"hao");
}

TEST_F(ActionsTest, CutPasteAndBackspaceWorkOnTheInputField) {
  SetInputText(u"abc");
  SetFocus(input());
  ProbeSetSelection(input(), 0, 1);
  // Action 8 cuts the selected "a". Action 10 then pastes it back at offset 0, giving "abc" again.
  ExecuteAction(8, -1);
  EXPECT_EQ(InputText(), u"bc");
  ProbeSetSelection(input(), 0, 0);
  ExecuteAction(10, -1);
  EXPECT_EQ(InputText(), u"abc");
  // Copy takes the definition's selection when nothing has the pen.
  ShowEntry(u"nihao", u"hello");
  const uint32_t hello = DefinitionOffset(u"hello");
  SelectInDefinition(hello, hello + 5);
  // Action 9 copies "hello" from the definition, since that is where the selection is. The paste
  // into the emptied field shows it.
  ExecuteAction(9, -1);
  SetInputText(u"");
  SetFocus(input());
  ExecuteAction(10, -1);
  EXPECT_EQ(InputText(), u"hello");
  // Action 39 removes the last character, "hello" to "hell", and leaves focus in the input field.
  ExecuteAction(39, -1);
  EXPECT_EQ(InputText(), u"hell");
  EXPECT_EQ(GetFocus(), input());
}

TEST_F(ActionsTest, MagnifyShowsTheSelectionsChineseElseTheHeadword) {
  ShowEntry(u"nihao", u"hello");
  const uint32_t ni = DefinitionOffset(u"你");
  const uint32_t hello = DefinitionOffset(u"hello");
  const struct {
    uint32_t start, end;
    std::u16string shown;
  } cases[] = {
      {ni, ni + 2, u"你好"},        // the selection
      {hello, hello + 5, u"你好"},  // no Chinese in it: the headword
      {0, 0, u"你好"},              // no selection: the headword
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // Any earlier flash window is destroyed first, so FindWindowW below can only find the one
    // action 24 creates.
    if (HWND old = FindWindowW(kFlashTextClassName, nullptr)) DestroyWindow(old);
    SelectInDefinition(c.start, c.end);
    ExecuteAction(24, -1);
    HWND toast = FindWindowW(kFlashTextClassName, nullptr);
    ASSERT_NE(toast, nullptr);
    // In every case the flash window shows "你好": the selected Chinese text, or the headword when
    // the selection has no Chinese or there is no selection.
    EXPECT_EQ(AutoGetWindowText(toast), c.shown);
    DestroyWindow(toast);
  }
}

}  // namespace
