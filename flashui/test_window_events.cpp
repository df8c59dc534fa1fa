#include "flashui/test_window_events.h"

#include <algorithm>

#include "app/app_seams.h"
#include "app/audio_playback.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/flash_screens.h"
#include "flashui/store_failure.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_layout.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint32_t kChoiceUnits = 80;
constexpr uint32_t kSyllableUnits = 20;
constexpr uint32_t kPronUnits = 16;
constexpr int32_t kStrokeMarksMax = 50;

constexpr char16_t kRetestText[] =
    u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.";
// A card's row the store would not give, or a change it refused: said
// over the window, the file named when another program holds it or it is
// damaged (store_failure).
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR;
constexpr char16_t kNextUnreadText[] = u"Sorry, the next flashcard could not be read.";
constexpr char16_t kShownUnreadText[] = u"Sorry, this flashcard could not be read.";

// Word 6: the command whose change of the shown card the store refused.
struct ChangeFailure {
  int32_t command;
  const char16_t* text;
  const char16_t* caption;
};
constexpr ChangeFailure kChangeFailures[] = {
    {kCmdScoreChange, u"Sorry, the card's score could not be changed.", u"Save Failed"},
    {kCmdUndo, u"Sorry, the answer could not be undone.", u"Cannot Undo"},
    {kCmdDeleteCard, u"Sorry, the card could not be deleted.", u"Delete Failed"},
    {kCmdCategory, u"Sorry, the card's category could not be changed.", u"Save Failed"},
};
void SayChangeFailed(HWND window, int32_t command) {
  for (const ChangeFailure& f : kChangeFailures)
    if (f.command == command) SayStoreFailure(window, f.text, f.caption, kErrorBox);
}

constexpr char16_t kOutOfDueText[] =
    u"No more cards are due for review right now. Would you like to:\n- continue reviewing cards that aren't due "
    u"yet (Yes)\n- stop reviewing (No)\n- review those not-due-yet cards without extending their due dates "
    u"(Cancel)?";

// The card's sheet; its result flags (FlashScreens), 0 when it changed
// nothing or could not read the card.
uint32_t ShowCardInformation(FlashSession* session) {
  int32_t card = -1;
  if (!FlashScreens.showCardInfoSheet || GetSessionCardId(session, &card) != 0 || card < 0) return 0;
  HWND window = TestWindow.window;
  const bool hide = ShouldHideMenuBars();
  if (hide) SetFullScreenMode(window, false);
  const uint32_t changes = FlashScreens.showCardInfoSheet(window, card);
  if (hide && TestWindow.window) SetFullScreenMode(window, true);
  return changes;
}

void LoadCardStrokes(FlashSession* session) {
  HWND box = TestItem(kTestIdStrokeBox);
  RECT client{};
  GetClientRect(box, &client);
  uint32_t count = 0;
  const uint16_t* data = GetCurrentCardStrokeData(session, static_cast<uint32_t>(client.right),
                                                  static_cast<uint32_t>(client.bottom), &count);
  // Without the character's strokes the box is emptied: the data's end
  // alone.
  static constexpr uint16_t kNoStrokes[] = {kStrokeDataEnd, kStrokeDataEnd};
  if (count == 0 || !data) {
    data = kNoStrokes;
    count = 2;
  }
  SendMessageW(box, kStrokeboxLoad, count & 0xFFFF, reinterpret_cast<LPARAM>(data));
  RepaintTestItem(kTestIdStrokeBox, false);
  WCHAR pron[kPronUnits] = {};
  GetCurrentCardPronText(session, pron, kPronUnits);
  SendMessageW(TestItem(kTestIdStrokePron), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(pron));
  UpdateStrokeCountLabel(false);
}

// Each stroke right (1) or wrong (2) by the marks of the check, the whole
// character then shown.
void ShowStrokeMarks(FlashSession* session) {
  HWND box = TestItem(kTestIdStrokeBox);
  const int32_t total =
      std::min<int32_t>(static_cast<int32_t>(SendMessageW(box, kStrokeboxGetCounts, 0, 0) & 0xFFFF), kStrokeMarksMax);
  uint8_t marks[kStrokeMarksMax] = {};
  GetSessionAnswerMarks(session, marks, total);
  uint16_t values[kStrokeMarksMax] = {};
  for (int32_t i = 0; i < total; ++i) values[i] = marks[i] == kMarkRight ? kStrokeRight : kStrokeWrong;
  SendMessageW(box, kStrokeboxSetMarks, static_cast<WPARAM>(total), reinterpret_cast<LPARAM>(values));
  SendMessageW(box, kStrokeboxAdvance, 1, 0);
  UpdateStrokeCountLabel(false);
}

void FillChoices(FlashSession* session, int32_t option) {
  HWND choices = TestItem(kTestIdChoices);
  const int32_t cells = static_cast<int32_t>(SendMessageW(choices, kChoicesGetCount, 0, 0));
  int32_t filled = 0;
  for (int32_t i = 0; i < cells; ++i) {
    WCHAR text[kChoiceUnits] = {};
    const bool has = GetSessionChoiceText(session, i, text, kChoiceUnits) == 0;
    SendMessageW(choices, kChoicesSetText, static_cast<WPARAM>(i), has ? reinterpret_cast<LPARAM>(text) : 0);
    SendMessageW(choices, kChoicesSetKind, static_cast<WPARAM>(i), has ? kChoiceActive : kChoiceEmpty);
    if (has) filled = i + 1;
  }
  SendMessageW(choices, kChoicesSetShown, static_cast<WPARAM>(filled), 0);
  TestWindow.choicesFilled = filled;
  SendMessageW(choices, kChoicesExpandAll, static_cast<WPARAM>(option), 0);
}

void MarkChoices(FlashSession* session) {
  HWND choices = TestItem(kTestIdChoices);
  const int32_t cells = std::min<int32_t>(static_cast<int32_t>(SendMessageW(choices, kChoicesGetCount, 0, 0)),
                                          kMaxChoices);
  uint8_t marks[kMaxChoices] = {};
  GetSessionAnswerMarks(session, marks, cells);
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t kind = ChoiceKindForMark(marks[i]);
    if (kind >= 0) SendMessageW(choices, kChoicesSetKind, static_cast<WPARAM>(i), kind);
  }
}

// Word 21 shows the card's selectors empty in their input mode, word 22
// then puts its syllables into them (the tones are entered behind them),
// and word 23 marks them after a check.
void RefreshSelectors(FlashSession* session, const int32_t* w) {
  const int32_t n = std::min<int32_t>(GetCurrentCardWordLength(session), kTestSelectorCount);
  const int first = TestWindow.entryKind == kTestEntrySyllables    ? kTestIdFirstSyllable
                    : TestWindow.entryKind == kTestEntryCharacters ? kTestIdFirstCharacter
                                                                    : 0;
  if (first == 0) return;
  if (w[kEventSelectors]) {
    TestWindow.selectorCount = n;
    ShowAnswerSelectors(n, true);
  }
  if (w[kEventSelectorTexts] && n >= 1) {
    for (int32_t i = 0; i < n; ++i) {
      WCHAR text[kSyllableUnits] = {};
      GetCardSyllableText(session, i, text, kSyllableUnits);
      SendMessageW(TestItem(first + i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  if (w[kEventSelectorMarks]) {
    uint8_t marks[kTestSelectorCount] = {};
    GetSessionAnswerMarks(session, marks, n);
    bool firstTaken = false;
    for (int32_t i = 0; i < n; ++i) {
      HWND selector = TestItem(first + i);
      const bool takes = SelectorMarkTakesFocus(marks[i]);
      SendMessageW(selector, kSelectorSetMode, static_cast<WPARAM>(SelectorModeForMark(marks[i], takes && !firstTaken)),
                   0);
      if (takes && !firstTaken) {
        firstTaken = true;
        SetFocus(selector);
      }
      RepaintTestItem(first + i, true);
    }
  }
}

// Word 28: the card's sound; with word 29 what plays stops first, without
// it a sound that plays is left alone.
void PlayCardSound(FlashSession* session, bool stopFirst) {
  AppContext* app = AppContextPointer;
  if (!app) return;
  if (stopFirst) {
    if (!StopAudio()) return;
  } else if (app->audioBusy.load() != 0) {
    return;
  }
  uint32_t sizes[kAudioMaxClips] = {};
  uint16_t rate = 0;
  if (GetCurrentCardAudio(session, &TestWindow.audioSet, app->clipBuffers, sizes, &rate) != 0) return;
  StartAudio(app->clipBuffers, sizes, kAudioMaxClips, rate, false);
}

}  // namespace

void TestWindowSessionEvent(const SessionEventRecord* e, void* userData, int32_t refresh) {
  (void)userData;
  (void)refresh;
  if (!e) return;
  const int32_t* w = e->words;
  FlashSession* session = e->session;
  HWND window = TestWindow.window;
  // The counts first: the boxes below show over them (the end's too), and
  // they include the answer just given. Under the card's sheet they wait
  // for what the sheet changes: read before it, they would wait for
  // another program's lock once more than the sheet does.
  if (window && session && !w[kEventCardInfo])
    for (int32_t item = 0; item < 3; ++item)
      if (w[kEventTopField1 + item]) RefreshInfoField(item);
  if (w[kEventEnded]) {
    TestSessionEnded(e);
    return;
  }
  if (!window || !session) return;
  if (w[kEventScoresNotSaved]) TellScoresNotSaved(window);
  if (w[kEventCardUnread])
    SayStoreFailure(window, w[kEventCardUnread] == kUnreadNextCard ? kNextUnreadText : kShownUnreadText, u"Read Failed",
                    kErrorBox);
  if (w[kEventChangeFailed]) SayChangeFailed(window, w[kEventChangeFailed]);
  if (TestWindow.window != window) return;
  // A question the program's close ended has no answer (0): the close
  // settles the session, and the event is left there.
  if (w[kEventRetest]) {
    TestSessionRetestBegun();
    const int answer = MessageBoxW(window, kRetestText, u"Session Complete", MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer == IDCANCEL) EndTestSessionUnsaved();
    if (answer != IDOK) return;
  }
  if (w[kEventOutOfDue]) {
    const int answer = MessageBoxW(window, kOutOfDueText, u"Session Complete", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
      if (!SendTestCommand(kCmdScoringOff, 0)) return;
    } else if (answer == IDNO) {
      EndTestSessionUnsaved();
      return;
    } else if (answer != IDYES) {
      // The program's close ended it unanswered: the session ends under
      // the question, which a resume asks again.
      EndTestSessionUnderQuestion();
      return;
    }
  }
  bool definition = w[kEventDefinition] != 0;
  if (w[kEventCardInfo]) {
    // A sheet that changed nothing (or could not read the card, and said
    // so) leaves the window as it was: nothing is read again. Else the top
    // fields show the card as the sheet left it, and its text is drawn
    // again when the sheet changed it.
    const uint32_t changes = ShowCardInformation(session);
    if (TestWindow.window != window || changes == 0) return;
    for (int32_t item = 0; item < 3; ++item)
      if (w[kEventTopField1 + item]) RefreshInfoField(item);
    definition = (changes & 1) != 0;
  }
  if (w[kEventLayout] || w[kEventActionRow] || w[kEventButtons]) TestWindow.categoryButtonRead = 0;
  if (w[kEventLayout]) {
    SessionDisplayLayout layout{};
    GetSessionDisplayLayout(session, &layout);
    LayoutTestWindow(window, &layout);
  } else if (w[kEventActionRow]) {
    GetSessionDisplayLayout(session, &TestWindow.layout);
    LayoutActionRow(window);
  }
  if (w[kEventButtons]) {
    GetSessionActionButtons(session, &TestWindow.buttons);
    ShowAnswerButtons(window);
  }
  // A card whose text the store would not give is shown empty, and said
  // (once: not again under the box that said the next card was not read).
  if (definition && !RefreshDefinitionField() && !w[kEventCardUnread])
    SayStoreFailure(window, kShownUnreadText, u"Read Failed", kErrorBox);
  if (w[kEventClearSketch]) {
    SendMessageW(TestItem(kTestIdSketch), kCaptureboxClear, 0, 0);
    RepaintTestItem(kTestIdSketch, true);
  }
  if (w[kEventStrokes]) LoadCardStrokes(session);
  else if (w[kEventStrokeMarks])
    ShowStrokeMarks(session);
  if (w[kEventStrokeButtons]) {
    TestWindow.strokeMode = w[kEventStrokeButtons];
    SetStrokeButtonMode(TestWindow.strokeMode);
  }
  if (w[kEventChoices] || w[kEventChoiceMarks]) {
    if (w[kEventChoices]) FillChoices(session, w[kEventChoiceOption]);
    if (w[kEventChoiceMarks]) MarkChoices(session);
    RepaintTestItem(kTestIdChoices, true);
  }
  if (w[kEventSelectors] || w[kEventSelectorTexts] || w[kEventSelectorMarks]) RefreshSelectors(session, w);
  if (w[kEventAnswerEntry]) PutBackAnswerEntry(session);
  if (w[kEventPlayAudio]) PlayCardSound(session, w[kEventStopAudio] != 0);
}
