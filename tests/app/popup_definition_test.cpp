// The pop-up definition over the main window made by the real start-up,
// with the application's screens filled in (FillAppSeams): the position and
// its arrows, which template a call gets, the input line, the dictionary
// kept from one pop-up to the next, the way to the main window, cards with
// their duplicate question, the pronunciation on the recording device, the
// blocked flag and the query copy's one free; then the main window's ways
// in (its menu and a tapped link).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/app_screens.h"
#include "app/main_state.h"
#include "app/popup_definition.h"
#include "app/popup_definition_state.h"
#include "app/popup_definition_view.h"
#include "engine/dict_set.h"
#include "engine/link_lookup.h"
#include "engine/search_results.h"
#include "flash/card_assignments.h"
#include "flash/categories.h"
#include "flash/store_types.h"
#include "platform/dialog.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"
#include "platform/wave.h"
#include "tests/app/audio_clips.h"
#include "tests/app/card_file_failures.h"
#include "tests/app/field_probe.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/popup_field_probe.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"

namespace {

using mainfix::Shows;

class PopupTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override { FillAppSeams(&AppSeams); }
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SetPref(kPrefSearchDelay, 0);
    WNDCLASSW closer{};
    closer.lpfnWndProc = CloserProc;
    closer.lpszClassName = kCloserClass;
    RegisterClassW(&closer);
    closer_ = CreateWindowExW(0, kCloserClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(closer_, nullptr);
    for (int id : {kPopupDialog, kPopupDialogWithLine})
      hooks_.push_back(AutoHookDialog(id, [this, id](HWND dialog) {
        shown_ = id;
        ++opened_;
        closedByTest = false;
        if (inside_) inside_(dialog);
        // A dialog the test left open is closed once its loop runs; one the
        // test closed ends before that, and the request finds it gone.
        PostMessageW(closer_, kCloseRequest, 0, reinterpret_cast<LPARAM>(dialog));
      }));
  }
  void TearDown() override {
    for (int id : hooks_) AutoUnhookDialog(id);
    if (closer_) DestroyWindow(closer_);
    UnregisterClassW(kCloserClass, nullptr);
    popupDefinitionBlocked = 0;
    mainfix::MainWindowTest::TearDown();
  }

  // Opens the pop-up of `text` over the main window and runs `inside` on it
  // while it is up; the template it was made from.
  int Show(const std::u16string& text, int openInMain, int plainMode, int32_t option,
           std::function<void(HWND)> inside = nullptr) {
    inside_ = std::move(inside);
    shown_ = 0;
    ShowPopupDefinition(main_, text.c_str(), openInMain, plainMode, option);
    inside_ = nullptr;
    return shown_;
  }
  int ShowResults(const SearchResultList* list, uint32_t index, std::function<void(HWND)> inside) {
    inside_ = std::move(inside);
    shown_ = 0;
    ShowPopupDefinitionForResults(main_, list, index);
    inside_ = nullptr;
    return shown_;
  }

  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
  }
  static std::u16string Definition(HWND dialog) { return FieldText(GetDlgItem(dialog, kPopupDefinitionField)); }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
  // A tap on a button, through the stylus.
  static void Tap(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    RECT r{};
    GetClientRect(button, &r);
    ASSERT_TRUE(AutoTapWindow(button, r.right / 2, r.bottom / 2)) << id;
    Pump();
  }
  // A hold on a button, as the button reports it.
  static void Hold(HWND dialog, int id) {
    ControlNotify n{};
    n.header.hwndFrom = GetDlgItem(dialog, id);
    n.header.idFrom = static_cast<UINT_PTR>(id);
    n.header.code = kTapholdHoldCode;
    SendMessageW(dialog, WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
    Pump();
  }
  uint16_t WordsSlot() const { return FindDictSlot(engine(), GetDictCreator(engine(), 0), 1); }

  static constexpr const WCHAR* kCloserClass = u"PopupTestCloser";
  static constexpr UINT kCloseRequest = WM_APP + 1;
  static LRESULT CloserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kCloseRequest) return DefWindowProcW(hwnd, msg, wParam, lParam);
    HWND dialog = reinterpret_cast<HWND>(lParam);
    if (IsWindow(dialog)) {
      closedByTest = true;
      EndDialog(dialog, IDCANCEL);
    }
    return 0;
  }
  // The last pop-up was still open after the test's part, so the fixture
  // closed it.
  static inline bool closedByTest = false;
  HWND closer_ = nullptr;
  std::vector<int> hooks_;
  std::function<void(HWND)> inside_;
  int shown_ = 0;
  int opened_ = 0;
};

// ---- What the pop-up shows ----

TEST(PopupView, PositionArrowsAndLanguageImage) {
  struct Case {
    uint32_t index, count;
    const char16_t* position;
    bool previous, next;
  };
  const Case cases[] = {
      {0, 1, u"1/1", false, false}, {0, 3, u"1/3", false, true},  {1, 3, u"2/3", true, true},
      {2, 3, u"3/3", true, false},  {0, 0, u"1/0", false, false},
  };
  for (const Case& c : cases) {
    WCHAR text[24];
    FormatPopupPosition(c.index, c.count, text);
    EXPECT_EQ(std::u16string(text), c.position);
    const PopupArrows arrows = DecidePopupArrows(c.index, c.count);
    EXPECT_EQ(arrows.previous, c.previous) << c.index << "/" << c.count;
    EXPECT_EQ(arrows.next, c.next) << c.index << "/" << c.count;
  }
  // What a tap switches from: Chinese 6 (41 in Latin letters), English 18 (44).
  EXPECT_EQ(PopupLanguageImage(4096, false), 6);
  EXPECT_EQ(PopupLanguageImage(4096, true), 41);
  EXPECT_EQ(PopupLanguageImage(0, false), 18);
  EXPECT_EQ(PopupLanguageImage(0, true), 44);
}

TEST_F(PopupTest, CountsAndArrowsFollowTheResults) {
  // One result: nothing to step to.
  Show(u"中国", 0, 0, -1, [](HWND d) {
    EXPECT_EQ(Text(d, kPopupPositionText), u"1/1");
    EXPECT_FALSE(Shown(d, kPopupPreviousButton));
    EXPECT_FALSE(Shown(d, kPopupNextButton));
    EXPECT_TRUE(Shows(Definition(d), u"China"));
  });
  // Three results handed over, at 0 and at 2; the next arrow steps on.
  SearchResultList* list = NewResultList(0);
  const uint16_t slot = WordsSlot();
  for (uint32_t entry : {3u, 4u, 5u}) AddResultListItem(list, slot, entry);  // 好, 好人, 中
  ShowResults(list, 0, [](HWND d) {
    EXPECT_EQ(Text(d, kPopupPositionText), u"1/3");
    EXPECT_FALSE(Shown(d, kPopupPreviousButton));
    EXPECT_TRUE(Shown(d, kPopupNextButton));
    EXPECT_TRUE(Shows(Definition(d), u"good"));
    Tap(d, kPopupNextButton);
    EXPECT_EQ(Text(d, kPopupPositionText), u"2/3");
    EXPECT_TRUE(Shows(Definition(d), u"good person"));
    EXPECT_TRUE(Shown(d, kPopupPreviousButton));
  });
  ShowResults(list, 2, [](HWND d) {
    EXPECT_EQ(Text(d, kPopupPositionText), u"3/3");
    EXPECT_TRUE(Shown(d, kPopupPreviousButton));
    EXPECT_FALSE(Shown(d, kPopupNextButton));
    EXPECT_TRUE(Shows(Definition(d), u"middle"));
    // The arrow key at the definition's edge steps back too.
    ProbeNotifyArrowAtEdge(GetDlgItem(d, kPopupDefinitionField), true);
    Pump();
    EXPECT_EQ(Text(d, kPopupPositionText), u"2/3");
  });
  // The caller keeps its list.
  EXPECT_EQ(GetResultListCount(list), 3u);
  FreeResultList(list);
}

TEST_F(PopupTest, TheTemplateFollowsTheInputLinePreferenceAndThePlainMode) {
  SearchResultList* list = NewResultList(0);
  AddResultListItem(list, WordsSlot(), 3);
  struct Case {
    int32_t inputLine;
    int plainMode;
    bool results;
    int dialog;
  };
  const Case cases[] = {
      {0, 0, false, kPopupDialog},
      {1, 0, false, kPopupDialogWithLine},
      {1, 1, false, kPopupDialog},
      {1, 0, true, kPopupDialog},
  };
  for (const Case& c : cases) {
    SetPref(kPrefPopupInputLine, c.inputLine);
    bool line = false;
    const auto look = [&](HWND d) { line = GetDlgItem(d, kPopupInputLine) != nullptr; };
    const int shown = c.results ? ShowResults(list, 0, look) : Show(u"好", 0, c.plainMode, -1, look);
    EXPECT_EQ(shown, c.dialog) << c.inputLine << c.plainMode << c.results;
    EXPECT_EQ(line, c.dialog == kPopupDialogWithLine);
  }
  FreeResultList(list);
}

TEST_F(PopupTest, TheInputLineSearchesWhatIsTypedAndTheLinksTapped) {
  SetPref(kPrefPopupInputLine, 1);
  const int shown = Show(u"中国", 0, 0, -1, [](HWND d) {
    HWND line = GetDlgItem(d, kPopupInputLine);
    EXPECT_EQ(FieldText(line), u"中国");
    EXPECT_TRUE(Shows(Definition(d), u"China"));
    // Typed: each change searches.
    SendMessageW(line, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u""));
    SetFocus(line);
    for (char16_t c : std::u16string(u"hao")) SendMessageW(line, WM_CHAR, c, 0);
    Pump();
    EXPECT_TRUE(Shows(Definition(d), u"good"));
    EXPECT_EQ(GetFocus(), line);
    // Emptied: the definition stays.
    SendMessageW(line, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u""));
    Pump();
    EXPECT_TRUE(Shows(Definition(d), u"good"));
    // A link in the definition goes into the line, tone marks as digits and
    // trailing blanks dropped, and is searched from there.
    WCHAR word[] = u"zhōngguó  ";
    ProbeNotifyLink(GetDlgItem(d, kPopupDefinitionField), word);
    Pump();
    EXPECT_EQ(FieldText(line), u"zhong1guo2");
    EXPECT_TRUE(Shows(Definition(d), u"China"));
  });
  EXPECT_EQ(shown, kPopupDialogWithLine);
}

TEST_F(PopupTest, TheSelectionButtonSearchesTheDefinitionsSelection) {
  SetPref(kPrefPopupInputLine, 1);
  SetPref(kPrefAudioFileSet, 0);  // the set alternates: the button starts it again
  Show(u"你好", 0, 0, -1, [](HWND d) {
    HWND definition = GetDlgItem(d, kPopupDefinitionField);
    const std::u16string text = Definition(d);
    const size_t at = text.find(u"hello");
    ASSERT_NE(at, std::u16string::npos);
    PopupDefinition.lookup->audioSet = 1;
    ProbeSetSelection(definition, static_cast<uint32_t>(at), static_cast<uint32_t>(at + 5));
    Tap(d, kPopupSelectionButton);
    EXPECT_EQ(FieldText(GetDlgItem(d, kPopupInputLine)), u"hello");
    EXPECT_EQ(PopupDefinition.lookup->audioSet, 0);
    EXPECT_EQ(std::u16string(PopupDefinition.lookup->headword), u"hello");
  });
}

TEST_F(PopupTest, TheInputSheetGetsTheLineAsItsTarget) {
  SetPref(kPrefPopupInputLine, 1);
  static HWND target;
  target = nullptr;
  AppSeams.openInputSheet = [](HWND, HWND t) {
    target = t;
    SendMessageW(t, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"hao"));
  };
  Show(u"中国", 0, 0, -1, [](HWND d) {
    Tap(d, kPopupInputSheetButton);
    EXPECT_EQ(target, GetDlgItem(d, kPopupInputLine));
    // What the sheet hands back is searched.
    EXPECT_TRUE(Shows(Definition(d), u"good"));
    Tap(d, kPopupClearButton);
    EXPECT_EQ(FieldText(target), u"");
    EXPECT_EQ(GetFocus(), target);
  });
}

TEST_F(PopupTest, EnterClosesAndAHoldOnTheDefinitionOffersTheEditMenu) {
  std::vector<AutoMenuInfo> menus;
  Show(u"好", 0, 0, -1, [&](HWND d) {
    HWND definition = GetDlgItem(d, kPopupDefinitionField);
    AutoMenuClearHistory();
    AutoMenuScriptDismiss();
    ProbeNotifyHold(definition, 0, 1);
    Pump();
    menus = AutoMenuHistory();
    ProbeNotifyChar(definition, u'x');
  });
  EXPECT_TRUE(closedByTest);  // another character left it open
  Show(u"好", 0, 0, -1, [](HWND d) { ProbeNotifyChar(GetDlgItem(d, kPopupDefinitionField), 13); });
  EXPECT_FALSE(closedByTest);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_FALSE(menus[0].items.empty());
  EXPECT_EQ(menus[0].items[0].text, u"Copy");
}

// ---- The dictionary from one pop-up to the next ----

class TwoDictionaryPopupTest : public PopupTest {
 protected:
  void BeforeStart() override {
    PopupTest::BeforeStart();
    // The fixture's words once more, under another id, name and letters.
    tree_.Write("Program Files/Sorvi/more.pdb", mainfix::FixtureDictionary(2, u"More", u"MO"));
  }
};

TEST_F(TwoDictionaryPopupTest, ReopeningShowsTheDictionaryChosenBefore) {
  uint16_t first = 0, chosen = 0;
  Show(u"你好", 0, 0, -1, [&](HWND d) {
    first = PopupDefinition.lookup->slot;
    Tap(d, kPopupDictButton);
    chosen = PopupDefinition.lookup->slot;
    EXPECT_TRUE(Shows(Definition(d), u"hello"));
  });
  ASSERT_NE(first, chosen);
  EXPECT_EQ(Pref(kPrefPopupDictId), GetDictId(engine(), chosen));
  EXPECT_EQ(static_cast<uint32_t>(Pref(kPrefPopupCreator)), GetDictCreator(engine(), chosen));
  uint16_t reopened = 0;
  Show(u"你好", 0, 0, -1, [&](HWND d) {
    reopened = PopupDefinition.lookup->slot;
    EXPECT_TRUE(Shows(Definition(d), u"hello"));
  });
  EXPECT_EQ(reopened, chosen);
}

// ---- To the main window ----

TEST_F(PopupTest, OpenInMainClosesAndPutsTheQueryIntoTheMainWindow) {
  Show(u"好", 0, 0, -1, [](HWND d) { EXPECT_FALSE(Shown(d, kPopupOpenInMainButton)); });
  // 0x8308 marks the main window's next activation as the launcher's: it
  // runs the activation's lookup steps, the first of which is skipped once.
  iaActivated = 0;
  skipRescanOnce = 1;
  Show(u"hǎo", 1, 0, -1, [&](HWND d) {
    ASSERT_TRUE(Shown(d, kPopupOpenInMainButton));
    Tap(d, kPopupOpenInMainButton);
  });
  Pump();
  EXPECT_FALSE(closedByTest);
  EXPECT_EQ(skipRescanOnce, 0);
  EXPECT_EQ(GetForegroundWindow(), main_);
  EXPECT_EQ(InputText(), u"hao3");
}

// ---- Cards ----

class PopupCardTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = AppContextPointer->flashcardStore;
    ASSERT_NE(store_, nullptr);
    words_ = CreateCategory(store_, u"Words", kCategoryNone, kCategoryNone, kCategoryNone);
    verbs_ = CreateCategory(store_, u"Verbs", kCategoryNone, kCategoryNone, kCategoryNone);
    ASSERT_GE(words_, 0);
    ASSERT_GE(verbs_, 0);
    SetPref(kPrefDefaultCategory, words_);
    SetPref(kPrefReportCards, 1);
  }
  static std::u16string Toast() {
    HWND toast = AutoFindWindow(nullptr, u"SorviFlashTextClass", -1);
    return toast && IsWindowVisible(toast) ? AutoGetWindowText(toast) : u"";
  }
  static void CloseToasts() {
    while (HWND toast = AutoFindWindow(nullptr, u"SorviFlashTextClass", -1)) DestroyWindow(toast);
  }
  void ExpectDuplicateQuestion(int answer) {
    AutoExpectMessageBox(
        u"Another card already exists with this same headword and pronunciation - would you like to create a new "
        u"card anyway (Yes), add the existing card to the selected category (No), or leave it unchanged (Cancel)?",
        u"Duplicate Card", answer);
  }
  FlashcardStore* store_ = nullptr;
  int32_t words_ = -1, verbs_ = -1;
};

TEST_F(PopupCardTest, ACardGoesToTheDefaultCategoryAndADuplicateIsAnswered) {
  static int32_t verbs;
  static HWND ownerAsked;
  verbs = verbs_;
  ownerAsked = nullptr;
  AppSeams.appendCategoryMenuItems = [](HWND owner, HMENU menu, UINT firstId, int32_t, int32_t* values, int) {
    ownerAsked = owner;
    AppendMenuW(menu, MF_STRING, firstId, u"Verbs");
    values[0] = verbs;
    return 1;
  };
  Show(u"好", 0, 0, -1, [&](HWND d) {
    Tap(d, kPopupCardButton);
    EXPECT_EQ(CountCategoryCards(store_, words_), 1);
    EXPECT_EQ(Toast(), u"Card Added");
    CloseToasts();

    SetPref(kPrefCardMode, 4);
    // Yes: a new card anyway (command 21), reported again.
    ExpectDuplicateQuestion(IDYES);
    Tap(d, kPopupCardButton);
    EXPECT_EQ(CountCategoryCards(store_, words_), 2);
    EXPECT_EQ(Toast(), u"Card Added");
    CloseToasts();
    // Cancel: nothing.
    ExpectDuplicateQuestion(IDCANCEL);
    Tap(d, kPopupCardButton);
    EXPECT_EQ(CountCategoryCards(store_, words_), 2);
    EXPECT_EQ(Toast(), u"");
    // No, from the hold menu's category: the existing card is filed there
    // (command 22) and nothing more is said.
    ExpectDuplicateQuestion(IDNO);
    AutoMenuScriptChooseText(u"Verbs");
    Hold(d, kPopupCardButton);
    EXPECT_EQ(ownerAsked, d) << "the pop-up, over which a refused read is said";
    EXPECT_EQ(CountCategoryCards(store_, verbs_), 1);
    EXPECT_EQ(CountCategoryCards(store_, words_), 2);
    EXPECT_EQ(Toast(), u"");
    EXPECT_EQ(AutoMessageBoxLog().size(), 3u);
    EXPECT_TRUE(AutoScriptFailures().empty());
  });
  // Without the category lists the hold shows nothing.
  AppSeams.appendCategoryMenuItems = nullptr;
  AutoMenuClearHistory();
  Show(u"好", 0, 0, -1, [](HWND d) { Hold(d, kPopupCardButton); });
  EXPECT_TRUE(AutoMenuHistory().empty());
}

TEST_F(PopupCardTest, ACardTheFileRefusesIsToldByItsCause) {
  Show(u"好", 0, 0, -1, [&](HWND d) {
    for (const cardfail::Case& c : cardfail::kCases) {
      SCOPED_TRACE(c.heldElsewhere ? "held by another program" : "refused");
      AutoResetDialogScripts();
      AutoExpectMessageBox(c.text, cardfail::kCaption, IDOK);
      {
        cardfail::Refusal refusal(store_, c);
        Tap(d, kPopupCardButton);
      }
      EXPECT_TRUE(AutoScriptFailures().empty());
      EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
      EXPECT_EQ(CountCategoryCards(store_, words_), 0);
      EXPECT_EQ(Toast(), u"");
    }
  });
}

// ---- The pronunciation ----

class PopupAudioTest : public PopupTest {
 protected:
  void BeforeStart() override {
    PopupTest::BeforeStart();
    SetWaveDeviceKind(WAVE_DEVICE_NULL);
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    ClearNullWaveRecord();
    {
      TempDeviceRoot scratch;
      clip_ = audiofix::MakeClip(scratch.path(), "hao3", 2 * audiofix::kBufferSamples + 300);
    }
    const databuild::ByteVec bytes = audiofix::AudioFileOf({{"hao3", clip_}});
    ASSERT_FALSE(bytes.empty());
    tree_.Write("Program Files/Sorvi/audio.pdb", bytes);
  }
  void TearDown() override {
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    if (AppContextPointer) WaitForSilence();
    PopupTest::TearDown();
    SetWaveDeviceKind(WAVE_DEVICE_AUTO);
  }
  // Real time: the worker plays on its own thread, which takes the engine
  // lock to read the volume.
  static bool WaitForSilence() {
    EngineLockReleaser idle;
    for (int i = 0; i < 2000; ++i) {
      if (AppContextPointer->audioBusy.load() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static size_t Count(const char* call) {
    size_t n = 0;
    for (const auto& c : GetNullWaveRecord().calls) n += c == call;
    return n;
  }
  template <typename Pred>
  static bool WaitFor(Pred pred, int ms = 5000) {
    EngineLockReleaser idle;
    for (int i = 0; i < ms; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  audiofix::Bytes clip_;
};

TEST_F(PopupAudioTest, TapPlaysATapWhilePlayingStopsAndTheHoldSetsTheVolume) {
  SetPref(kPrefAudioVolume, 10);
  Show(u"好", 0, 0, -1, [&](HWND d) {
    Tap(d, kPopupAudioButton);
    ASSERT_TRUE(WaitForSilence());
    const NullWaveRecord played = GetNullWaveRecord();
    EXPECT_EQ(played.rates, std::vector<DWORD>{audiofix::kRate});
    EXPECT_EQ(played.pcm, audiofix::Expected(clip_));
    EXPECT_TRUE(AutoMessageBoxLog().empty());

    // A tap while the clip plays only stops it.
    ClearNullWaveRecord();
    SetNullWaveConsumption(WAVE_NULL_STEPPED);
    Tap(d, kPopupAudioButton);
    ASSERT_TRUE(WaitFor([] { return Count("write") > 0; }));
    Tap(d, kPopupAudioButton);
    EXPECT_EQ(AppContextPointer->audioBusy.load(), 0);
    EXPECT_FALSE(WaitFor([] { return Count("open") > 1; }, 100)) << "a second playback began";

    // The hold's volume 7 is kept, then played at it.
    ClearNullWaveRecord();
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    AutoMenuClearHistory();
    AutoMenuScriptChooseText(u"7");
    Hold(d, kPopupAudioButton);
    EXPECT_EQ(Pref(kPrefAudioVolume), 7);
    ASSERT_TRUE(WaitForSilence());
    ASSERT_EQ(AutoMenuHistory().size(), 1u);
    EXPECT_EQ(AutoMenuHistory()[0].items.size(), 10u);
    EXPECT_EQ(GetNullWaveRecord().volumes, std::vector<DWORD>{AudioVolumeFor(7).volumeWord});
    EXPECT_EQ(GetNullWaveRecord().pcm.size(), audiofix::Expected(clip_).size());
  });
}

// ---- The flags and the query ----

TEST_F(PopupTest, TheBlockedFlagKeepsThePopupOutAndTheOpenFlagMarksItsRun) {
  uint8_t openInside = 0;
  Show(u"好", 0, 0, -1, [&](HWND) { openInside = popupDefinitionOpen; });
  EXPECT_EQ(openInside, 1);
  EXPECT_EQ(popupDefinitionOpen, 0);
  popupDefinitionBlocked = 1;
  opened_ = 0;
  Show(u"好", 0, 0, -1);
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(popupDefinitionOpen, 0);
}

TEST_F(PopupTest, TheQueryCopyIsFreedOnceAndNothingIsLeftBehind) {
  // The same pop-up twice: the first makes what stays for the program's
  // life (the label font's sizes, the dictionary's order records).
  SIZE_T after[2] = {};
  for (SIZE_T& blocks : after) {
    Show(u"zhōngguó", 1, 0, -1, [](HWND d) {
      ASSERT_NE(PopupDefinition.query, nullptr);
      EXPECT_EQ(std::u16string(PopupDefinition.query), u"zhong1guo2");
      Tap(d, kPopupNextButton);
    });
    EXPECT_EQ(PopupDefinition.query, nullptr);
    EXPECT_EQ(PopupDefinition.lookup, nullptr);
    blocks = GetLocalHeapBlockCount();
  }
  EXPECT_EQ(after[1], after[0]);
}

// ---- Another program's selection ----

class SelectionPopupTest : public PopupTest {
 protected:
  void BeforeStart() override {
    PopupTest::BeforeStart();
    std::vector<searchfix::CedictRow> rows = mainfix::FixtureRows();
    rows.push_back(mainfix::Row(u"北京", u"北京", "Bei3 jing1", {u"Beijing"}));
    rows.push_back(mainfix::Row(u"大学", u"大學", "da4 xue2", {u"university"}));
    rows.push_back(mainfix::Row(u"北京大学", u"北京大學", "Bei3 jing1 Da4 xue2", {u"Peking University"}));
    rows.push_back(mainfix::Row(u"学生", u"學生", "xue2 sheng5", {u"student"}));
    tree_.Write("Program Files/Sorvi/words.pdb", mainfix::FixtureDictionary(1, u"Words", u"WD", rows));
  }
};

// A selection as it came from another program: the pop-up searches what its
// input line shows of it, and the main window is handed the same. Each
// follows a pop-up of 好, which a selection that found nothing would show.
TEST_F(SelectionPopupTest, TheQueryIsWhatTheInputLineTakesOfTheSelection) {
  SetPref(kPrefPopupInputLine, 1);
  struct Case {
    const char16_t* selection;
    const char16_t* query;
    const char16_t* meaning;  // null: not looked at
  };
  const Case cases[] = {
      {u"北\u200B京\t大学", u"北京大学", u"Peking University"},
      {u"\u200B学生", u"学生", u"student"},
      {u"\u200E学生", u"学生", u"student"},
      {u"\u2060学生\uFEFF", u"学生", u"student"},
      {u"\u0001学生", u"学生", u"student"},
      {u"\t学生\r\n", u"学生", u"student"},
      // A no-break space is a blank the field shows and keeps; what the
      // search makes of it is the main field's as much as the pop-up's.
      {u"\u00A0学生", u"\u00A0学生", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    Show(u"好", 0, 0, -1);
    std::u16string query, line, shown;
    Show(c.selection, 1, 0, -1, [&](HWND d) {
      query = PopupDefinition.query ? PopupDefinition.query : u"";
      line = FieldText(GetDlgItem(d, kPopupInputLine));
      shown = Definition(d);
      Tap(d, kPopupOpenInMainButton);
    });
    Pump();
    EXPECT_EQ(query, c.query);
    EXPECT_EQ(line, c.query);
    EXPECT_EQ(InputText(), c.query);
    if (!c.meaning) continue;
    EXPECT_TRUE(Shows(shown, c.meaning));
    EXPECT_TRUE(Shows(DefinitionText(), c.meaning));
  }
}

// ---- The main window's ways in ----

TEST_F(PopupTest, TheMenuItemShowsThePopupOfTheDefinitionsSelection) {
  Type(u"nihao");
  const std::u16string text = DefinitionText();
  const size_t at = text.find(u"你好");
  ASSERT_NE(at, std::u16string::npos);
  ProbeSetSelection(definition(), static_cast<uint32_t>(at), static_cast<uint32_t>(at + 2));
  std::u16string position, shown;
  HWND owner = nullptr;
  inside_ = [&](HWND d) {
    position = Text(d, kPopupPositionText);
    shown = Definition(d);
    owner = GetWindow(d, GW_OWNER);
  };
  SendMessageW(main_, WM_COMMAND, kMenuPopupDefinition, 0);
  Pump();
  inside_ = nullptr;
  EXPECT_EQ(shown_, kPopupDialog);
  EXPECT_EQ(owner, main_);
  EXPECT_EQ(position.rfind(u"1/", 0), 0u) << "position shown: " << position.size() << " units";
  EXPECT_TRUE(Shows(shown, u"hello"));
}

TEST_F(PopupTest, ALinkTappedInTheMainDefinitionOpensThePlainPopupOnItsDictionary) {
  SetPref(kPrefLinkTapAction, 2);
  SetPref(kPrefPopupInputLine, 1);
  Type(u"nihao");
  const uint16_t current = LookupGetCurrentDict(session());
  ASSERT_EQ(GetDictLanguage(engine(), current), 4096u);
  uint8_t plain = 0;
  uint16_t option = 0;
  std::u16string shown;
  inside_ = [&](HWND d) {
    plain = PopupDefinition.plainMode;
    option = PopupDefinition.searchOption;
    shown = Definition(d);
  };
  WCHAR word[] = u"好";
  ProbeNotifyLink(definition(), word);
  Pump();
  inside_ = nullptr;
  EXPECT_EQ(shown_, kPopupDialog);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(option, current);
  EXPECT_TRUE(Shows(shown, u"good"));
}

}  // namespace
