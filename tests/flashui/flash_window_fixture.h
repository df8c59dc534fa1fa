// The flashcard screens over the real application, for every test of the
// flashcard user interface: the main window made by the program's start-up
// (tests/app/main_window_fixture.h, which opens the flashcard store) with
// the flashcard screens' entries filled before it starts, over a dictionary
// with stroke orders and pronunciation clips, and a set of cards made
// through the flashcard engine:
//
//   card          kind                     categories
//   你 ni         linked, 1 character      A
//   好 hao        linked                   A/B
//   中 zhong      linked                   A/B/C
//   永 yong       linked (5 strokes)       D
//   你好 nihao    linked, 2 characters     A, D
//   中国 zhongguo linked                   A/B
//   中国人        linked, 3 characters     A/B/C
//   水 shui       custom Chinese           D
//   apple         custom English           (none)
//   好 again      a duplicate of 好        (none)
//
// Scores: 你 150, 好 300, 中 100 in the profile's scorefile. Categories A
// (top), B (under A), C (under B), D (top). The test window is opened on a
// session built from the current profile, set up by the helpers below, on
// the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/app_seams.h"
#include "app/audio_playback.h"
#include "app/damaged_files.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/card_entries.h"
#include "flash/profile_lists.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_select.h"
#include "flash/store.h"
#include "flashui/flash_hub.h"
#include "flashui/flash_screens.h"
#include "flashui/flash_seams.h"
#include "flashui/test_window.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_buttons.h"
#include "flashui/test_window_events.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/automation.h"
#include "platform/controls.h"
#include "platform/device_paths.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/propsheet.h"
#include "platform/wave.h"
#include "resources/flash_session_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"

namespace flashfix {

using searchfix::Row;

// The main window's words, with a word of three characters and a
// character of five strokes, as a data file.
std::vector<searchfix::CedictRow> FlashRows();
databuild::ByteVec FlashDictionary();
// The stroke orders of 一, 丶, 中 and 永 from the device data's committed
// excerpts, as a data file.
databuild::ByteVec StrokeFile();
// Pronunciation clips of the fixture's syllables (ni2, ni3, hao3, zhong1,
// yong3), made once per process: each is an oggenc run.
const databuild::ByteVec& ClipFile();

// The local time zone pinned (with daylight time) for a test's life.
struct PinnedZone {
  explicit PinnedZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had = old != nullptr;
    if (old) previous = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~PinnedZone() {
    if (had) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool had = false;
  std::string previous;
};

// Chooses the combo's item whose data is `value` as the user would: the
// selection, then the notification the dialog acts on (by default the
// close-up).
inline void Choose(HWND dialog, int id, int32_t value, WORD code = CBN_CLOSEUP) {
  HWND combo = GetDlgItem(dialog, id);
  for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
    if (static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(combo));
      return;
    }
  ADD_FAILURE() << "no item " << value << " in combo " << id;
}
// A button clicked, and a Taphold control tapped, as the user would.
inline void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
inline void Tap(HWND dialog, int id) {
  ControlNotify tap{};
  tap.header.hwndFrom = GetDlgItem(dialog, id);
  tap.header.idFrom = static_cast<UINT_PTR>(id);
  tap.header.code = kTapholdTapCode;
  SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&tap.header));
}

struct FixtureCards {
  int32_t ni, hao, zhong, yong, nihao, zhongguo, zhongguoren, shui, apple, haoAgain;
};
struct FixtureCategories {
  int32_t a, b, c, d;
};

class FlashWindowTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillFlashcardSeams(&AppSeams);
    // The hub a session opened over the main window comes back to is
    // modal: only the tests that answer it ask for it.
    FlashScreens.showHubOverMainWindow = nullptr;
    tree_.Write("Program Files/Sorvi/words.pdb", FlashDictionary());
    tree_.Write("Program Files/Sorvi/s2stroke.pdb", StrokeFile());
    tree_.Write("Program Files/Sorvi/audio.pdb", ClipFile());
  }
  void SetUp() override {
    mainfix::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(store(), nullptr) << "start-up opens the flashcard store";
    // A message box no test expected is answered (Cancel, No or OK) rather
    // than left waiting; TearDown fails the test for it.
    AutoHookDialog(-1, [](HWND box) {
      const int id = GetDlgItem(box, IDCANCEL) ? IDCANCEL : GetDlgItem(box, IDNO) ? IDNO : IDOK;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    });
    MakeFixtureCards();
  }
  void TearDown() override {
    if (hubHook_) AutoUnhookDialog(hubHook_);
    hubHook_ = 0;
    hubSteps_.clear();
    if (stepWindow_ && IsWindow(stepWindow_)) DestroyWindow(stepWindow_);
    stepWindow_ = nullptr;
    for (const AutoMessageBoxRecord& box : AutoMessageBoxLog())
      EXPECT_TRUE(box.scripted) << "a message box no test expected: " << std::string(box.caption.begin(), box.caption.end());
    CloseWindow();
    // A session whose window never opened is the test's to free.
    if (pending_) FreeFlashSession(pending_);
    pending_ = nullptr;
    if (AppContextPointer) ShutdownAudio(AppContextPointer);
    SetWaveDeviceKind(WAVE_DEVICE_AUTO);
    SetNullWaveConsumption(WAVE_NULL_INSTANT);
    ClearFileErrorInjection();
    FlashHubWindow = nullptr;
    FlashScreens.showHubOverMainWindow = nullptr;
    FlashScreens.showCardInfoSheet = nullptr;
    AppSeams.testFieldSheetsAllowed = nullptr;
    mainfix::MainWindowTest::TearDown();
  }

  FlashcardStore* store() const { return AppContextPointer ? AppContextPointer->flashcardStore : nullptr; }
  // What the program says first of its flashcard file damaged: the file
  // named as start-up names it.
  std::u16string StoreDamagedText() const {
    const DamagedFile file{Utf8ToUtf16(store()->database->path), DamagedFileKind::kFlashcards};
    return DamagedFilesText({&file, 1});
  }
  // The store's file on the host (a failure, and empty, without one).
  std::string StoreHostPath() const {
    std::string host;
    EXPECT_TRUE(DevicePathToHostPath(Utf8ToUtf16(store()->database->path).c_str(), &host));
    return host;
  }
  int32_t scorefile() { return GetProfileScorefileId(store()); }

  // ---- The fixture's cards ----
  // The row of the dictionary entry whose headword is `headword`.
  uint32_t EntryRow(const std::u16string& headword) {
    const uint16_t slot = 0;
    const uint32_t count = GetDictEntryCount(engine(), slot);
    for (uint32_t row = 0; row < count; ++row) {
      std::u16string hw, alt, pron;
      ReadEntryTexts(engine(), slot, row, &hw, &alt, &pron);
      if (hw == headword) return row;
    }
    ADD_FAILURE() << "no entry for the headword";
    return 0;
  }
  int32_t Linked(const std::u16string& headword, std::vector<int32_t> categories, uint32_t mode = kDuplicateSkip) {
    CardEditRecord r{};
    r.scorefile = -1;
    r.linked = 1;
    r.dictSlot = 0;
    r.entry = EntryRow(headword);
    r.duplicateMode = mode;
    r.categories = categories.data();
    r.categoryCount = static_cast<uint32_t>(categories.size());
    const int32_t id = SaveCard(store(), &r, -1);
    EXPECT_GT(id, 0);
    return id;
  }
  int32_t Custom(uint32_t language, const std::u16string& hw, const std::u16string& pron, const std::u16string& defn,
                 std::vector<int32_t> categories) {
    CardEditRecord r{};
    r.scorefile = -1;
    r.language = language;
    r.headword = hw.c_str();
    r.pronunciation = pron.c_str();
    r.definition = defn.c_str();
    r.duplicateMode = kDuplicateAllow;
    r.categories = categories.data();
    r.categoryCount = static_cast<uint32_t>(categories.size());
    const int32_t id = SaveCard(store(), &r, -1);
    EXPECT_GT(id, 0);
    return id;
  }
  int32_t Category(const char16_t* name, int32_t parent) {
    const int32_t id = CreateCategory(store(), reinterpret_cast<const WCHAR*>(name), -1, parent, -1);
    EXPECT_GT(id, 0);
    return id;
  }
  void MakeFixtureCards() {
    cat_.a = Category(u"A", kCategoryRoot);
    cat_.b = Category(u"B", cat_.a);
    cat_.c = Category(u"C", cat_.b);
    cat_.d = Category(u"D", kCategoryRoot);
    cards_.ni = Linked(u"你", {cat_.a});
    cards_.hao = Linked(u"好", {cat_.b});
    cards_.zhong = Linked(u"中", {cat_.c});
    cards_.yong = Linked(u"永", {cat_.d});
    cards_.nihao = Linked(u"你好", {cat_.a, cat_.d});
    cards_.zhongguo = Linked(u"中国", {cat_.b});
    cards_.zhongguoren = Linked(u"中国人", {cat_.c});
    cards_.shui = Custom(4096, u"水", u"shui3", u"water", {cat_.d});
    cards_.apple = Custom(0, u"apple", u"", u"a round fruit", {});
    cards_.haoAgain = Linked(u"好", {}, kDuplicateAllow);
    const int32_t file = scorefile();
    ASSERT_EQ(SetCardScore(store(), file, cards_.ni, 150), 0);
    ASSERT_EQ(SetCardScore(store(), file, cards_.hao, 300), 0);
    ASSERT_EQ(SetCardScore(store(), file, cards_.zhong, 100), 0);
  }

  // A headword as the test window's card text holds it: in the size code
  // of the profile's head size (28 unless a test sets another).
  static std::u16string AtHeadSize(const std::u16string& headword, uint32_t size = 28) {
    return std::u16string{u'\xEAC5', static_cast<char16_t>(0x8000 | (size >> 15)),
                          static_cast<char16_t>(0x8000 | (size & 0x7FFF))} +
           headword + u'\xEAC6';
  }

  // Whether the card is still in the store.
  bool CardExists(int32_t card) {
    MemHandle* h = NewMemHandle(2);
    const bool found = GetCardStoredText(store(), card, kCardFieldHeadword, h) == 0;
    FreeMemHandle(h);
    return found;
  }
  // The card's score row in the profile's scorefile.
  CardScoreRecord ScoreRow(int32_t card) {
    CardScoreRecord r{};
    EXPECT_EQ(ReadCardScore(store(), scorefile(), card, &r, 0), 0);
    return r;
  }
  // A score row reviewed `daysAgo` days before now, with one answer.
  void Reviewed(int32_t card, int32_t score, int32_t daysAgo) {
    CardScoreRecord r{};
    InitCardScoreRecord(&r);
    r.score = score;
    r.history[0] = 5;
    r.reviewed = 1;
    r.correct = 1;
    r.firstReviewedTime = r.lastReviewedTime = static_cast<int32_t>(GetUtcSeconds() - daysAgo * 86400u);
    ASSERT_EQ(WriteCardScore(store(), scorefile(), card, &r), 0);
  }
  // The key map of the test window (preference array 7): (key, action)
  // pairs.
  void KeyMap(std::vector<int32_t> pairs) {
    SetPrefArray(engine(), kPrefArrayTestKeys, pairs.data(), static_cast<uint32_t>(pairs.size()));
  }

  // ---- The profile a session is built from ----
  void Set(uint32_t id, int32_t value) {
    const ProfileSettingValue v{value, nullptr};
    ASSERT_EQ(SetProfileSetting(store(), id, &v), 0);
  }
  void SetText(uint32_t id, const std::u16string& text) {
    const ProfileSettingValue v{0, reinterpret_cast<const WCHAR*>(text.c_str())};
    ASSERT_EQ(SetProfileSetting(store(), id, &v), 0);
  }
  // A test of `type` over the Chinese cards of `categories` (subcategories
  // included), asked in card order, every card once, scored automatically
  // without a prompt, ended without saving and without statistics.
  void Profile(int32_t type, std::vector<int32_t> categories) {
    Set(kProLanguage, 4096);
    Set(kProType, type);
    Set(kProFieldselection, 0);
    Set(kProCardselection, kSelectFixed);
    Set(kProFixedcardsortfield, 0);
    Set(kProCardcount, -1);
    Set(kProLimitunlearned, 0);
    Set(kProSelectionnorepeat, 1);
    Set(kProCardrepeatincorrect, 0);
    Set(kProScoretype, kScoringAutomatic);
    Set(kProScoreprompt, 0);
    Set(kProSavesessionprompttype, 2);
    Set(kProShowstats, 0);
    Set(kProShowdrawbox, 0);
    Set(kProScoreimmediately, 1);
    Set(kProRequirefilled, 0);
    Set(kProLimitlength, 0);
    Set(kProAllowinvalid, 0);
    std::u16string list;
    for (int32_t id : categories) {
      const std::string n = std::to_string(id);
      list += std::u16string(n.begin(), n.end()) + u",";
    }
    SetText(kProCategories, list);
  }
  // Only cards of `from` to `to` characters.
  void WordLength(int32_t from, int32_t to) {
    Set(kProLimitlength, 1);
    Set(kProLimitlengthstart, from);
    Set(kProLimitlengthend, to);
  }
  // Multiple-choice over the one-character cards of `categories`: the
  // definition shown, the headword asked among `choices` choices drawn from
  // every card of the language (fromOwnCategories: of the session's own).
  void OneCharacterChoices(std::vector<int32_t> categories, int32_t choices, bool fromOwnCategories = false) {
    Profile(kTestMultipleChoice, categories);
    WordLength(1, 1);
    Set(kProNumchoices, choices);
    Set(kProChoicesfrom, fromOwnCategories ? 1 : 0);
    Set(kProSimpleMultishow, 2);
    Set(kProSimpleMultiask, 1);
  }
  // Builds the session from the profile with the test window's callbacks.
  FlashSession* Build() {
    int32_t status = -1;
    FlashSession* s = BuildFlashSession(store(), TestWindowSessionEvent, SessionFieldsCallback, nullptr, &status);
    EXPECT_EQ(status, s ? 0 : 1);
    return s;
  }
  // The test window over the main window on a new session; its first
  // activation has shown the first card.
  HWND Open(bool fromMain = true) {
    FlashSession* s = Build();
    EXPECT_NE(s, nullptr) << "the profile finds cards";
    if (!s) return nullptr;
    pending_ = s;
    HWND window = OpenTestWindow(s, main_, fromMain);
    if (window) pending_ = nullptr;
    Pump();
    return AppTestWindow;
  }

  // ---- A session started from the hub, as a learner starts one ----
  // `steps` run one after another in the loop of the next hub that opens,
  // each posted once the one before has returned, as a learner's taps
  // arrive: what a step leaves pending (the program's close too) is the
  // hub's loop's to dispatch before the next step, and a step waits while
  // a box is over the hub. Inside a step Pump()
  // leaves the queue to that loop. After the last step the hub is ended
  // (its test window first), unless the program is closing.
  void InNextHub(std::vector<std::function<void()>> steps) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = StepWindowProc;
      wc.lpszClassName = u"FlashFixtureSteps";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    if (!stepWindow_ || !IsWindow(stepWindow_))
      stepWindow_ = CreateWindowExW(0, u"FlashFixtureSteps", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(stepWindow_, nullptr);
    hubSteps_ = std::move(steps);
    hubNext_ = 0;
    if (hubHook_) AutoUnhookDialog(hubHook_);
    hubHook_ = AutoHookDialog(kFlashHubDialogId, [this](HWND) {
      AutoUnhookDialog(hubHook_);
      hubHook_ = 0;
      PostMessageW(stepWindow_, kRunHubStep, 0, reinterpret_cast<LPARAM>(this));
    });
  }
  // The same with the hub opened now as Modules > Open Flashcards opens it
  // (no saved session is offered first); returns once the hub has gone.
  void InTheHub(std::vector<std::function<void()>> steps) {
    ASSERT_NO_FATAL_FAILURE(InNextHub(std::move(steps)));
    ASSERT_NE(AppSeams.openFlashcards, nullptr);
    AppSeams.openFlashcards(main_);
  }
  // In a step: New Flashcard Session, then the sheet's Start Session; the
  // test window over the hub on its first card, or null.
  HWND StartFromHub() {
    HWND hub = FlashHubWindow;
    EXPECT_NE(hub, nullptr) << "no hub";
    if (!hub) return nullptr;
    const int hook = AutoHookDialog(-3, [](HWND sheet) {
      HWND page = AutoGetPropertySheetPage(sheet, 0);
      PostMessageW(page, WM_COMMAND, MAKEWPARAM(3104, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 3104)));
    });
    Press(hub, 3002);
    AutoUnhookDialog(hook);
    PumpPendingMessages();
    EXPECT_NE(AppTestWindow, nullptr) << "Start Session opened no test window";
    EXPECT_EQ(AppTestWindow ? GetWindow(AppTestWindow, GW_OWNER) : nullptr, hub);
    return AppTestWindow;
  }
  // Everything pending, unless a step in the hub runs (its loop pumps).
  static void Pump() {
    if (!insideHub_) mainfix::MainWindowTest::Pump();
  }

  // Closes the window without ending its session through it; the window
  // frees the session.
  void CloseWindow() {
    if (AppTestWindow && IsWindow(AppTestWindow)) DestroyWindow(AppTestWindow);
    Pump();
  }

  // ---- The window ----
  HWND test() const { return AppTestWindow; }
  FlashSession* session() const { return CurrentFlashSession; }
  HWND Item(int id) const { return AppTestWindow ? GetDlgItem(AppTestWindow, id) : nullptr; }
  bool Shown(int id) const {
    HWND item = Item(id);
    return item && IsWindowVisible(item);
  }
  // Dark pixels (every channel below half) of a control, as drawn, in its
  // own rows top..bottom.
  int DarkInRows(int id, int top, int bottom) const {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(AutoCaptureWindow(Item(id), &pixels, &w, &h));
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
        n += ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
      }
    return n;
  }
  std::u16string TextOf(int id) const {
    WCHAR text[512] = {};
    SendMessageW(Item(id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return std::u16string(reinterpret_cast<const char16_t*>(text));
  }
  // A notification as the child `id` of the test window sends it.
  LRESULT NotifyTest(int id, UINT code, NMHDR* record) {
    record->hwndFrom = Item(id);
    record->idFrom = static_cast<UINT_PTR>(id);
    record->code = code;
    return SendMessageW(test(), WM_NOTIFY, record->idFrom, reinterpret_cast<LPARAM>(record));
  }
  // A tap on a button of the window, past the debounce time of the last.
  void TapButton(int id) {
    Advance(kTestDebounceMs + 1);
    ControlNotify tap{};
    NotifyTest(id, kTapholdTapCode, &tap.header);
    Pump();
  }
  // The same with the pen, at the button's middle.
  void PenTapButton(int id) {
    Advance(kTestDebounceMs + 1);
    RECT r{};
    GetClientRect(Item(id), &r);
    ASSERT_TRUE(AutoTapWindow(Item(id), r.right / 2, r.bottom / 2));
    Pump();
  }
  // Keys as the keyboard sends them, each to the window with the focus
  // when it comes.
  static void TypeKeys(const std::u16string& keys) {
    for (char16_t c : keys) {
      AutoTypeText(std::u16string(1, c));
      Pump();
    }
  }
  // A key-down for the test window, past the debounce time.
  void Key(UINT vk) {
    Advance(kTestDebounceMs + 1);
    SendMessageW(test(), WM_KEYDOWN, vk, 0);
    Pump();
  }
  // The shown answer buttons' ids.
  std::vector<int> ShownAnswerButtons() const {
    std::vector<int> ids;
    for (int id = kTestIdFirstAnswerButton; id <= kTestIdLastAnswerButton; ++id)
      if (Shown(id)) ids.push_back(id);
    return ids;
  }
  // The shown answer button that sends `command`, or 0.
  int AnswerButtonFor(int32_t command) const {
    for (int id : ShownAnswerButtons()) {
      const int i = AnswerButtonIndex(id);
      if (i >= 0 && i < TestWindow.answerCount && TestWindow.answerActions[i] == command) return id;
    }
    return 0;
  }
  // The slot of the action row that runs `action`, or 0.
  int ActionSlotFor(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // The taphold's picture.
  int32_t ImageOf(int id) const {
    auto* state = static_cast<TapholdState*>(GetControlState(Item(id), u"SorviTapholdInfo"));
    return state ? state->info.imageIndex : -2;
  }

  FixtureCards cards_{};
  FixtureCategories cat_{};
  FlashSession* pending_ = nullptr;

 private:
  static constexpr UINT kRunHubStep = WM_APP + 0x74;
  static LRESULT StepWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kRunHubStep) return DefWindowProcW(window, msg, wParam, lParam);
    reinterpret_cast<FlashWindowTest*>(lParam)->RunHubStep();
    return 0;
  }
  // One step, then the next posted; the hub ended after the last. A box
  // over the hub holds the learner's next tap: the step waits behind what
  // is queued for the box.
  void RunHubStep() {
    if (hubNext_ > hubSteps_.size()) return;
    if (FlashHubWindow && IsWindow(FlashHubWindow) && !IsWindowEnabled(FlashHubWindow)) {
      PostMessageW(stepWindow_, kRunHubStep, 0, reinterpret_cast<LPARAM>(this));
      return;
    }
    insideHub_ = true;
    if (hubNext_ < hubSteps_.size() && !HasFatalFailure()) {
      const std::function<void()> step = hubSteps_[hubNext_++];
      step();
    } else {
      hubNext_ = hubSteps_.size() + 1;
      HWND hub = FlashHubWindow;
      if (hub && IsWindow(hub) && GetProgramClosing() == kProgramRunning) {
        if (AppTestWindow && IsWindow(AppTestWindow)) DestroyWindow(AppTestWindow);
        EndDialog(hub, IDOK);
      }
    }
    insideHub_ = false;
    if (hubNext_ <= hubSteps_.size()) PostMessageW(stepWindow_, kRunHubStep, 0, reinterpret_cast<LPARAM>(this));
  }
  static inline bool insideHub_ = false;
  HWND stepWindow_ = nullptr;
  int hubHook_ = 0;
  std::vector<std::function<void()>> hubSteps_;
  size_t hubNext_ = 0;
};

}  // namespace flashfix
