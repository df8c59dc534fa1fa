#include "flashui/test_window_answer.h"

#include <algorithm>

#include "app/app_handwriting.h"
#include "engine/pinyin.h"
#include "engine/preferences.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_layout.h"
#include "flashui/test_window_state.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_field.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"

namespace {

// A selector's text as read for the answer.
constexpr int kSelectorTextUnits = 15;
constexpr WCHAR kBackspace = 8;

void SelectorText(int id, WCHAR* text, int units) {
  text[0] = 0;
  SendMessageW(TestItem(id), WM_GETTEXT, static_cast<WPARAM>(units), reinterpret_cast<LPARAM>(text));
}

bool IsToneDigit(uint32_t c) { return c >= '0' && c <= '5'; }

// Exactly one syllable, as the query parser reads it.
bool ParsesAsSyllable(const WCHAR* text) {
  WCHAR codes[kSelectorTextUnits * 2 + 1] = {};
  ParsePinyinQuery(AppEngine(), text, codes, nullptr, kSelectorTextUnits * 2 + 1, kParseWholeSyllables);
  return codes[0] >= kSyllableFirst && codes[0] <= kSyllableLastArea && codes[1] == 0;
}

void FocusWindow() {
  if (TestWindow.window) SetFocus(TestWindow.window);
}

// Strokes the user chose, each number + 1; the rest of the character as
// unfilled items.
int StrokeAnswer(WCHAR* buffer, int room) {
  HWND box = TestItem(kTestIdStrokeBox);
  const auto counts = static_cast<uint32_t>(SendMessageW(box, kStrokeboxGetCounts, 0, 0));
  const int total = static_cast<int>(counts & 0xFFFF);
  uint16_t chosen[50] = {};
  const int n = std::min(static_cast<int>(SendMessageW(box, kStrokeboxGetChoices, 50, reinterpret_cast<LPARAM>(chosen))),
                         50);
  int written = 0;
  for (int i = 0; i < n && written < room; ++i) buffer[written++] = static_cast<WCHAR>(chosen[i] + 1);
  if (n < total)
    for (int i = n; i < total && written < room; ++i) buffer[written++] = kUnfilledItem;
  return written;
}

// The strokes a stroke box entry holds: at most its capacity.
constexpr int kStrokeChoicesMax = 50;
// The item after the selectors' texts: this plus the box being filled
// (never 0, which would end the entry).
constexpr WCHAR kFilledItemBase = 1;

// Appends one item and its end; false when it does not fit.
bool PutEntryItem(WCHAR* entry, int* at, const WCHAR* text, int length) {
  if (*at + length + 1 >= kAnswerEntryUnits) return false;
  for (int i = 0; i < length; ++i) entry[(*at)++] = text[i];
  entry[(*at)++] = kAnswerItemEnd;
  return true;
}

// The entry as shown (SessionFieldsCallback), by the entry kind.
void WriteAnswerEntry(WCHAR* entry) {
  entry[0] = 0;
  const int32_t kind = TestWindow.entryKind;
  if (kind != kTestEntryStrokes && kind != kTestEntryField && kind != kTestEntrySyllables &&
      kind != kTestEntryCharacters)
    return;
  int at = 0;
  entry[at++] = static_cast<WCHAR>(kind);
  if (kind == kTestEntryStrokes) {
    uint16_t chosen[kStrokeChoicesMax] = {};
    const int n = std::min(static_cast<int>(SendMessageW(TestItem(kTestIdStrokeBox), kStrokeboxGetChoices,
                                                         kStrokeChoicesMax, reinterpret_cast<LPARAM>(chosen))),
                           kStrokeChoicesMax);
    for (int i = 0; i < n; ++i) {
      const WCHAR number = static_cast<WCHAR>(chosen[i] + 1);
      if (!PutEntryItem(entry, &at, &number, 1)) break;
    }
  } else if (kind == kTestEntryField) {
    WCHAR text[kAnswerEntryUnits] = {};
    SendMessageW(TestItem(kTestIdAnswerField), WM_GETTEXT, kAnswerEntryUnits - 2, reinterpret_cast<LPARAM>(text));
    int length = 0;
    while (text[length]) ++length;
    PutEntryItem(entry, &at, text, length);
  } else {
    bool whole = true;
    for (int i = 0; i < TestWindow.selectorCount && whole; ++i) {
      WCHAR text[kSelectorTextUnits + 1] = {};
      SelectorText(TestWindow.firstSelector + i, text, kSelectorTextUnits + 1);
      int length = 0;
      while (text[length]) ++length;
      whole = PutEntryItem(entry, &at, text, length);
    }
    // After the boxes, the one being filled: the answer goes on there.
    const WCHAR filled = static_cast<WCHAR>(kFilledItemBase + SelectorBeingFilled());
    if (whole) PutEntryItem(entry, &at, &filled, 1);
  }
  entry[at] = 0;
}

// An item as a terminated text of at most `units` - 1 units.
void ItemText(const AnswerEntryItem& item, WCHAR* text, int units) {
  const int n = std::min(static_cast<int>(item.length), units - 1);
  for (int i = 0; i < n; ++i) text[i] = item.text[i];
  text[n] = 0;
}

}  // namespace

void PutBackAnswerEntry(FlashSession* session) {
  if (!TestWindow.window || !session) return;
  AnswerEntryItem items[kStrokeChoicesMax] = {};
  int32_t kind = 0;
  const int32_t n = GetSessionAnswerEntry(session, &kind, items, kStrokeChoicesMax);
  // An entry of another form than the one laid out has no place here.
  if (kind == 0 || kind != TestWindow.entryKind) return;
  if (kind == kTestEntryStrokes) {
    uint16_t chosen[kStrokeChoicesMax] = {};
    int count = 0;
    for (int i = 0; i < n; ++i) {
      if (items[i].length != 1 || items[i].text[0] < 1 || items[i].text[0] > kStrokeChoicesMax) break;
      chosen[count++] = static_cast<uint16_t>(items[i].text[0] - 1);
    }
    SendMessageW(TestItem(kTestIdStrokeBox), kStrokeboxSetChoices, static_cast<WPARAM>(count),
                 reinterpret_cast<LPARAM>(chosen));
    UpdateStrokeCountLabel(false);
    return;
  }
  if (kind == kTestEntryField) {
    if (n < 1) return;
    WCHAR text[kAnswerEntryUnits] = {};
    ItemText(items[0], text, kAnswerEntryUnits);
    SendMessageW(TestItem(kTestIdAnswerField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return;
  }
  const int32_t count = TestWindow.selectorCount;
  for (int i = 0; i < std::min<int32_t>(n, count); ++i) {
    WCHAR text[kSelectorTextUnits + 1] = {};
    ItemText(items[i], text, kSelectorTextUnits + 1);
    SendMessageW(TestItem(TestWindow.firstSelector + i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    RepaintTestItem(TestWindow.firstSelector + i, true);
  }
  // The box that was being filled takes the focus back (an entry kept
  // before it was noted has none: the first box).
  const AnswerEntryItem* filled = n > count ? &items[count] : nullptr;
  if (filled && filled->length == 1 && filled->text[0] >= kFilledItemBase && filled->text[0] < kFilledItemBase + count)
    FocusAnswerSelector(filled->text[0] - kFilledItemBase);
}

int SessionFieldsCallback(WCHAR* buffer, WCHAR* entry, void* userData) {
  (void)userData;
  if (entry) WriteAnswerEntry(entry);
  if (!buffer) return 0;
  const int room = kTypedAnswerMax;
  int written = 0;
  switch (TestWindow.entryKind) {
    case kTestEntryStrokes:
      written = StrokeAnswer(buffer, room);
      break;
    case kTestEntryField: {
      WCHAR text[kTypedAnswerMax + 1] = {};
      SendMessageW(TestItem(kTestIdAnswerField), WM_GETTEXT, kTypedAnswerMax + 1, reinterpret_cast<LPARAM>(text));
      while (written < room && text[written]) {
        buffer[written] = text[written];
        ++written;
      }
      break;
    }
    case kTestEntrySyllables: {
      const int32_t length = CurrentFlashSession ? GetCurrentCardWordLength(CurrentFlashSession) : 0;
      const int n = std::min({TestWindow.selectorCount, static_cast<int32_t>(length), room});
      for (int i = 0; i < n && written < room; ++i) {
        WCHAR text[kSelectorTextUnits + 1] = {};
        SelectorText(TestWindow.firstSelector + i, text, kSelectorTextUnits + 1);
        if (!text[0]) {
          buffer[written++] = kUnfilledItem;
          continue;
        }
        for (int k = 0; text[k] && written < room; ++k) buffer[written++] = text[k];
      }
      break;
    }
    case kTestEntryCharacters:
      for (int i = 0; i < TestWindow.selectorCount && written < room; ++i) {
        WCHAR text[kSelectorTextUnits + 1] = {};
        SelectorText(TestWindow.firstSelector + i, text, kSelectorTextUnits + 1);
        buffer[written++] = text[0] ? text[0] : kUnfilledItem;
      }
      break;
    default:
      break;
  }
  if (written <= room) buffer[written] = 0;
  return written;
}

void RecognizeTestInk() {
  AppContext* app = AppContextPointer;
  if (!app || !TestWindow.window) return;
  if (!app->hwrEngine) {
    ShowNoHandwritingEngineMessage(TestWindow.window);
    return;
  }
  if (!RecognizeBoxInk(app->hwrEngine, TestItem(kTestIdWritingBox), kHwrScreenMaximum, 1, 1, 1)) return;
  if (AppPref(kPrefAutoRecognize) != -1) ClearTestWritingBox();
  HWND grid = TestItem(kTestIdCandidates);
  GridItems items{app->hwrEngine->candidates, nullptr, app->hwrEngine->count, 0};
  SendMessageW(grid, kGridSetItems, 0, reinterpret_cast<LPARAM>(&items));
  RepaintTestItem(kTestIdCandidates, true);
}

void OnWritingStroke(bool ended) {
  HWND window = TestWindow.window;
  if (!window) return;
  if (!ended) {
    KillTimer(window, kTestRecognizeTimer);
    return;
  }
  const int32_t delay = AppPref(kPrefAutoRecognize);
  if (delay == -1) RecognizeTestInk();
  else if (delay > 0)
    SetTimer(window, kTestRecognizeTimer, static_cast<UINT>(delay), nullptr);
}

void ClearTestWritingBox() {
  SendMessageW(TestItem(kTestIdWritingBox), kCaptureboxClear, 0, 0);
  RepaintTestItem(kTestIdWritingBox, true);
}

void UndoTestWritingStroke() {
  SendMessageW(TestItem(kTestIdWritingBox), kCaptureboxUndoStroke, 0, 0);
  RepaintTestItem(kTestIdWritingBox, true);
}

void OnCandidateChosen(WCHAR character) {
  if (!TestWindow.window) return;
  if (AppPref(kPrefAutoRecognize) == -1) ClearTestWritingBox();
  // Into the character box being filled (the focus may be in a window
  // over this one).
  const int id = kTestIdFirstCharacter + SelectorBeingFilled();
  HWND selector = TestItem(id);
  SendMessageW(selector, WM_CLEAR, 0, 0);
  SendMessageW(selector, kSelectorInput, character, 0);
  InvalidateRect(selector, nullptr, TRUE);
  bool filled = TestWindow.selectorCount > 0;
  for (int i = 0; i < TestWindow.selectorCount && filled; ++i) {
    WCHAR text[2] = {};
    SelectorText(kTestIdFirstCharacter + i, text, 2);
    filled = text[0] != 0;
  }
  if (filled && CurrentFlashSession && GetSessionMode(CurrentFlashSession) != 0) {
    if (!SendTestCommand(kCmdCheckAnswer, 0)) return;
  } else if (id - kTestIdFirstCharacter + 1 < TestWindow.selectorCount) {
    SetFocus(TestItem(id + 1));
  }
  ClearTestWritingBox();
}

void OnKeyboardKey(WCHAR key) {
  if (!TestWindow.window) return;
  if (key >= 'A' && key <= 'Z') key = static_cast<WCHAR>(key - 'A' + 'a');
  if (TestWindow.entryKind == kTestEntryField) {
    HWND field = TestItem(kTestIdAnswerField);
    SetFocus(field);
    SendMessageW(field, WM_CHAR, key, 0);
    return;
  }
  // Into the syllable box being filled, which takes the focus back from a
  // window that took it.
  HWND selector = TestItem(kTestIdFirstSyllable + SelectorBeingFilled());
  if (selector != GetFocus()) SetFocus(selector);
  SendMessageW(selector, WM_CHAR, key, 0);
}

bool SubmitSyllablesIfComplete() {
  if (!CurrentFlashSession || GetSessionMode(CurrentFlashSession) == 0 || TestWindow.selectorCount <= 0) return false;
  for (int i = 0; i < TestWindow.selectorCount; ++i) {
    WCHAR text[kSelectorTextUnits + 1] = {};
    SelectorText(kTestIdFirstSyllable + i, text, kSelectorTextUnits + 1);
    if (!text[0] || !ParsesAsSyllable(text)) return false;
    if (TestWindow.tonePractice) {
      int last = 0;
      while (text[last + 1]) ++last;
      if (!IsToneDigit(text[last])) return false;
    }
  }
  SendTestCommand(kCmdCheckAnswer, 0);
  return true;
}

void OnSelectorKey(int id, uint32_t character, uint32_t flag) {
  const int index = id - kTestIdFirstSyllable;
  if (index < 0 || index >= kTestSelectorCount || !TestWindow.window) return;
  const bool last = index + 1 >= TestWindow.selectorCount;
  HWND self = TestItem(id);
  if (IsToneDigit(character)) {
    if (SubmitSyllablesIfComplete()) {
      FocusWindow();
      return;
    }
    if (!last) SetFocus(TestItem(id + 1));
    else
      FocusWindow();
    return;
  }
  if (character == kBackspace) {
    if ((flag & 1) && index > 0) {
      HWND previous = TestItem(id - 1);
      SetFocus(previous);
      WCHAR text[2] = {};
      SelectorText(id - 1, text, 2);
      if (text[0]) SendMessageW(previous, kSelectorBackspace, 0, 0);
    }
    return;
  }
  if (character == ' ') {
    // The space ends the syllable; it is no part of it.
    SendMessageW(self, kSelectorBackspace, 0, 0);
    if (!last) SetFocus(TestItem(id + 1));
    else if (SubmitSyllablesIfComplete())
      FocusWindow();
  }
}

void RunStrokeBoxButton(int id) {
  HWND box = TestItem(kTestIdStrokeBox);
  if (!box || !CurrentFlashSession) return;
  switch (id) {
    case kTestIdStrokeUndo:
      SendMessageW(box, kStrokeboxStepBack, 0, 0);
      if (TestWindow.strokeMode == 1) SetStrokeChoosingShown(true);
      UpdateStrokeCountLabel(false);
      return;
    case kTestIdStrokeClear:
    case kTestIdReplayCorrect:
    case kTestIdReplayEntered: {
      RECT client{};
      GetClientRect(box, &client);
      uint32_t count = 0;
      const uint16_t* data = GetCurrentCardStrokeData(CurrentFlashSession, static_cast<uint32_t>(client.right),
                                                      static_cast<uint32_t>(client.bottom), &count);
      if (!data || count == 0) return;
      const uint32_t flags = id == kTestIdReplayEntered ? kStrokeLoadOrdered : 0;
      SendMessageW(box, kStrokeboxLoad, (count & 0xFFFF) | flags, reinterpret_cast<LPARAM>(data));
      if (id == kTestIdStrokeClear) {
        if (TestWindow.strokeMode == 1) SetStrokeChoosingShown(true);
        UpdateStrokeCountLabel(false);
        return;
      }
      // One stroke at a time, the counter showing the stroke being drawn.
      for (int step = 0; step < 64; ++step) {
        UpdateStrokeCountLabel(true);
        if (SendMessageW(box, kStrokeboxAdvance, 0, 1) != 0) break;
      }
      UpdateStrokeCountLabel(false);
      return;
    }
    default:
      return;
  }
}

void RefitStrokeBox(const RECT& before) {
  HWND box = TestItem(kTestIdStrokeBox);
  const StrokeboxState* state = GetStrokeboxState(box);
  if (!state || !CurrentFlashSession || state->strokeCount == 0) return;
  RECT client{};
  GetClientRect(box, &client);
  if (client.right == before.right && client.bottom == before.bottom) return;
  uint32_t count = 0;
  const uint16_t* data = GetCurrentCardStrokeData(CurrentFlashSession, static_cast<uint32_t>(client.right),
                                                  static_cast<uint32_t>(client.bottom), &count);
  if (!data || count == 0) return;
  // What the box shows now, put back once loaded (loading keeps the list
  // of chosen strokes, and clears the marks and the strokes shown).
  const bool choosing = state->choosing != 0;
  const uint16_t strokes = state->strokeCount, shown = state->shown;
  uint16_t chosen[kStrokeChoicesMax] = {};
  const int n = std::min(static_cast<int>(SendMessageW(box, kStrokeboxGetChoices, kStrokeChoicesMax,
                                                       reinterpret_cast<LPARAM>(chosen))),
                         kStrokeChoicesMax);
  uint16_t marks[kStrokeChoicesMax] = {};
  const uint16_t marked = std::min<uint16_t>(strokes, kStrokeChoicesMax);
  std::copy(state->marks, state->marks + marked, marks);
  const uint32_t all = shown >= strokes && !choosing ? kStrokeLoadShowAll : 0;
  SendMessageW(box, kStrokeboxLoad, (count & 0xFFFF) | all | kStrokeLoadNoRepaint, reinterpret_cast<LPARAM>(data));
  SendMessageW(box, kStrokeboxSetMarks, marked, reinterpret_cast<LPARAM>(marks));
  if (choosing) {
    SendMessageW(box, kStrokeboxSetChoices, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(chosen));
    SetStrokeChoosingShown(true);
  }
  UpdateStrokeCountLabel(false);
}
