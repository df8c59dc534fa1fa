#include "flashui/test_window_layout.h"

#include <algorithm>
#include <string>

#include "app/tool_buttons.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flash/session_queries.h"
#include "flashui/test_window_actions.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/controls.h"
#include "platform/paint.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_field.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"
#include "toolkit/control_taphold.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/pane_windows.h"
#include "toolkit/text_service.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

namespace {

// The content's font slot; text sizes of the children's create records.
constexpr uint16_t kContentSlot = 0;
constexpr uint16_t kStatusSize = 14;
constexpr uint16_t kDefinitionDefaultSize = 14;
constexpr uint16_t kAnswerFieldSize = 18;
constexpr uint16_t kChoicesSize = 18;
constexpr uint16_t kStrokeTextSize = 14;
constexpr uint16_t kSyllableSize = 13;
constexpr uint16_t kCharacterSize = 18;
constexpr uint16_t kCandidateSize = 18;
constexpr uint16_t kKeyboardSize = 14;
// Stroke box capacities.
constexpr uint16_t kStrokePoints = 2000;
constexpr uint16_t kStrokeCount = 50;
// Status texts are formatted into this many units.
constexpr uint32_t kInfoUnits = 60;
constexpr size_t kDefinitionBlockBytes = 64;

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<intptr_t>(id)); }

HWND Child(HWND parent, const WCHAR* className, const WCHAR* text, int id, DWORD style, int width, int height,
           void* params) {
  return CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, width, height, parent, IdOf(id), AppInstance,
                         params);
}

HWND Field(HWND parent, int id, uint16_t slot, uint16_t size, bool editable, DWORD style) {
  FieldCreateParams p{};
  p.fontSlot = slot;
  p.fontSize = size;
  p.editable = editable ? 1 : 0;
  p.singleLine = editable ? 1 : 0;
  return Child(parent, kFieldClassName, u"", id, style, 0, 0, &p);
}

// The choices' tick and cross for the application's picture size.
void ChoiceMarks(uint32_t iconSize, uint32_t* right, uint32_t* wrong) {
  if (iconSize == 32) {
    *right = 4692;
    *wrong = 4712;
  } else if (iconSize == 22) {
    *right = 5549;
    *wrong = 5551;
  } else {
    *right = 4691;
    *wrong = 4711;
  }
}

void BeginTestLayout(HWND window, bool) { HideChildWindowsExceptInput(window); }

// The short fields' rows are a few units high: their text takes the size
// asked for when its line fits the field, else the largest that fits. The
// two top fields beside each other sit edge to edge: their size also lets
// the widest status text (a clock's) end a gap short of the next one.
constexpr uint16_t kSmallestFittedSize = 8;
constexpr char16_t kWidestStatusText[] = u"00:00 PM";
constexpr int kStatusGapUnits = 6;
void FitFieldText(int id, uint16_t size, const char16_t* widest = nullptr) {
  HWND field = TestItem(id);
  if (!field) return;
  RECT client{};
  GetClientRect(field, &client);
  const uint16_t slot = AppContextPointer->fontId;
  auto tooWide = [&](uint16_t at) {
    if (!widest) return false;
    const auto* text = reinterpret_cast<const WCHAR*>(widest);
    const auto count = static_cast<uint16_t>(std::char_traits<char16_t>::length(widest));
    return MeasureText(AppEngine(), slot, at, text, count, nullptr) + ScaleByDpi(kStatusGapUnits) > client.right;
  };
  while (size > kSmallestFittedSize && (GetLineHeight(AppEngine(), slot, size) > client.bottom || tooWide(size)))
    --size;
  SendMessageW(field, kFieldSetFont, slot, size);
}

// One line of the content's larger text, the headword at the head size or
// the definition, in layout units: the pass leaves the content that much.
uint16_t ContentLineUnits(int32_t factor) {
  if (!CurrentFlashSession) return 0;
  const DisplaySettings& d = CurrentFlashSession->display;
  uint16_t line = 0;
  for (int32_t size : {d.headwordSize, d.definitionSize})
    if (size > 0)
      line = std::max(line, GetLineHeight(AppEngine(), kContentSlot, static_cast<uint16_t>(std::min(size, 0xFFFF))));
  return static_cast<uint16_t>((line + factor - 1) / factor);
}

HIMAGELIST ToolImages() { return ToolButtonImages; }

RECT WindowRectOf(int id) {
  RECT r{};
  GetWindowRect(TestItem(id), &r);
  return r;
}

std::u16string Digits(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void SetButtonPicture(HWND button, int image, bool hold) {
  if (!button) return;
  TapholdButtonInfo info{};
  info.imageList = ToolImages();
  info.imageIndex = image;
  info.holdEnabled = hold ? 1 : 0;
  SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
  InvalidateRect(button, nullptr, TRUE);
}

// The keyboard of the answer entry kinds 2-4 (4: the tone row) into 1123.
void SetUpAnswerKeyboard(uint32_t form) {
  HWND grid = TestItem(kTestIdKeyboard);
  if (!grid || form < 2 || form > 4) return;
  KeyboardLayoutRecord record{};
  const uint16_t* keys = nullptr;
  uint16_t count = 0;
  SetupPinyinKeyboardLayout(AppEngine(), &record, &keys, &count,
                            form == 4 ? kPinyinTonesOnly : static_cast<int>(kKeyboardPinyin));
  if (!keys || count == 0) return;
  record.fontSlot = AppContextPointer->fontId;
  record.fontSize = kKeyboardSize;
  // Rows the pass made shorter to leave the question its line take the
  // largest text that still fits them.
  RECT client{};
  GetClientRect(grid, &client);
  const int rowHeight = record.fixedRows ? (client.bottom - 1) / record.fixedRows : 0;
  auto tooTall = [&](uint16_t size) {
    uint16_t metrics[4] = {};
    GetFontMetrics(AppEngine(), record.fontSlot, size, metrics);
    return metrics[1] >= rowHeight;
  };
  while (rowHeight > 0 && record.fontSize > kSmallestFittedSize && tooTall(record.fontSize)) --record.fontSize;
  GridItems items{keys, nullptr, count, 0};
  SendMessageW(grid, kGridReconfigure, reinterpret_cast<WPARAM>(&record), reinterpret_cast<LPARAM>(&items));
}

}  // namespace

void CreateTestWindowControls(HWND window) {
  AppContext* app = AppContextPointer;
  const uint16_t slot = app->fontId;
  TestWindow.window = window;

  int32_t definitionSize = GetSessionSettingInt(AppStore(), kProDefnsize);
  if (definitionSize <= 0) definitionSize = kDefinitionDefaultSize;
  Field(window, kTestIdDefinition, kContentSlot, static_cast<uint16_t>(definitionSize), false, WS_VSCROLL);
  Field(window, kTestIdAnswerField, slot, kAnswerFieldSize, true, WS_BORDER | WS_TABSTOP);
  for (int id : {kTestIdCounter, kTestIdStatus1, kTestIdStatus2}) Field(window, id, slot, kStatusSize, false, 0);
  Field(window, kTestIdStrokePron, slot, kStrokeTextSize, false, 0);
  Field(window, kTestIdStrokeCount, slot, kStrokeTextSize, false, 0);

  Child(window, kCaptureboxClassName, u"", kTestIdSketch, 0, 0, 0, nullptr);
  EnableWindow(TestItem(kTestIdSketch), TRUE);
  Child(window, kCaptureboxClassName, u"", kTestIdWritingBox, 0, 0, 0, nullptr);

  StrokeboxCreateParams strokes{};
  strokes.fontSlot = slot;
  strokes.fontSize = kStrokeTextSize;
  strokes.pointCapacity = kStrokePoints;
  strokes.strokeCapacity = kStrokeCount;
  HWND box = Child(window, kStrokeboxClassName, u"", kTestIdStrokeBox, 0, 0, 0, &strokes);
  StrokeboxOptions options{};
  options.duration = GetStrokeAnimationDelay(AppEngine());
  SendMessageW(box, kStrokeboxSetOptions, 0, reinterpret_cast<LPARAM>(&options));
  UpdateStrokeCountLabel(false);

  const int width = ScaleByDpi(54), height = ScaleByDpi(18);
  Child(window, u"BUTTON", u"Undo", kTestIdStrokeUndo, BS_PUSHBUTTON, width, height, nullptr);
  Child(window, u"BUTTON", u"Clear", kTestIdStrokeClear, BS_PUSHBUTTON, width, height, nullptr);
  Child(window, u"STATIC", u"Replay:", kTestIdReplayLabel, SS_LEFT, width, height, nullptr);
  Child(window, u"BUTTON", u"Correct", kTestIdReplayCorrect, BS_PUSHBUTTON | BS_CENTER, width, height, nullptr);
  Child(window, u"BUTTON", u"Entered", kTestIdReplayEntered, BS_PUSHBUTTON | BS_CENTER, width, height, nullptr);

  HWND sketchClear = CreateToolButton(window, kTestIdSketchClear, ToolImages(), kToolImageClear, false);
  SetWindowPos(sketchClear, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const bool latin = AppPref(kPrefLatinIcons) != 0;
  CreateToolButton(window, kTestIdRecognize, ToolImages(), latin ? kToolImageRecognize : kToolImageRecognizeHan, false);
  CreateToolButton(window, kTestIdWritingUndo, ToolImages(), kToolImageUndo, false);
  CreateToolButton(window, kTestIdWritingClear, ToolImages(), kToolImageClear, false);
  for (int id = kTestIdFirstActionSlot; id <= kTestIdLastActionSlot; ++id)
    CreateToolButton(window, id, ToolImages(), -1, true);
  // The answer buttons get their pictures when shown (ShowAnswerButtons).
  for (int id = kTestIdFirstAnswerButton; id <= kTestIdLastAnswerButton; ++id)
    CreateToolButton(window, id, ToolImages(), kToolImageAddCard, true);

  ChoicesCreateParams choices{};
  choices.fontSlot = slot;
  choices.fontSize = kChoicesSize;
  ChoiceMarks(app->iconSize, &choices.correctBitmap, &choices.wrongBitmap);
  Child(window, kChoicesClassName, u"", kTestIdChoices, 0, 0, 0, &choices);

  GridCreateParams candidates{};
  candidates.fontSlot = slot;
  candidates.fontSize = kCandidateSize;
  candidates.frame = 1;
  Child(window, kGridClassName, u"", kTestIdCandidates, WS_VSCROLL, 0, 0, &candidates);
  GridCreateParams keyboard{};
  keyboard.fontSlot = slot;
  keyboard.fontSize = kKeyboardSize;
  Child(window, kGridClassName, u"", kTestIdKeyboard, 0, 0, 0, &keyboard);

  for (int i = 0; i < kTestSelectorCount; ++i) {
    SelectorCreateParams p{};
    p.fontSlot = slot;
    p.fontSize = kCharacterSize;
    Child(window, kSelectorClassName, u"", kTestIdFirstCharacter + i, 0, ScaleByDpi(27), ScaleByDpi(27), &p);
  }
  for (int i = 0; i < kTestSelectorCount; ++i) {
    SelectorCreateParams p{};
    p.fontSlot = slot;
    p.fontSize = kSyllableSize;
    Child(window, kSelectorClassName, u"", kTestIdFirstSyllable + i, 0, ScaleByDpi(60), ScaleByDpi(21), &p);
  }
  TestWindow.definitionText = nullptr;
  TestWindow.definitionLocked = nullptr;
  TestWindow.selectorCount = 0;
  TestWindow.tapDebounceTime = 0;
}

namespace {

// The action row from the kept layout record. With `keepPictures` a slot
// whose action stays keeps its picture: a picture may be read from the
// store (the category button's), and neither a new size nor a step whose
// reads another program's lock held off changes it or may wait again.
void PlaceActionRow(HWND window, bool keepPictures) {
  int32_t actions[kTestActionSlotCount] = {};
  const int count = PlanActionRow(TestWindow.layout, actions, kTestActionSlotCount);
  const int before = TestWindow.actionCount;
  TestWindow.actionCount = count;
  for (int i = 0; i < count; ++i) {
    const bool kept = keepPictures && i < before && TestWindow.actionRow[i] == actions[i];
    TestWindow.actionRow[i] = actions[i];
    if (!kept)
      SetButtonPicture(GetDlgItem(window, kTestIdFirstActionSlot + i), GetActionImageIndex(actions[i]),
                       ActionRowHolds(actions[i]));
  }
}

bool SessionReadsHeldOff() { return CurrentFlashSession && CurrentFlashSession->readsHeldOff; }

void PlaceTestWindow(HWND window, const SessionDisplayLayout* layout, bool keepPictures) {
  AppContext* app = AppContextPointer;
  if (!window || !layout || !app) return;
  KillTimer(window, kTestStatusTimer);
  TestWindow.layout = *layout;
  RECT client{};
  GetClientRect(window, &client);
  TestWindow.lastWidth = client.right - client.left;
  TestWindow.lastHeight = client.bottom - client.top;
  const int32_t factor = app->dpiFactor ? app->dpiFactor : 3;
  const PaneRect units{0, 0, TestWindow.lastWidth / factor, TestWindow.lastHeight / factor};
  TestWindow.sink = LayoutSink{PlaceDlgItemScaled, MoveDlgItemScaled, SetDlgItemShown, BeginTestLayout, window,
                               kTestWindowControls};
  LayoutTestWindow(AppEngine(), &TestWindow.sink, layout, units, ContentLineUnits(factor));

  TestWindow.entryKind = static_cast<int32_t>(GetPaneLayoutValue(AppEngine()));
  TestWindow.firstSelector = TestWindow.entryKind == kTestEntrySyllables    ? kTestIdFirstSyllable
                             : TestWindow.entryKind == kTestEntryCharacters ? kTestIdFirstCharacter
                                                                             : 0;
  const uint32_t testType = layout->fields[kLayoutAnswerMode];
  const uint32_t choices = testType == kTestMultipleChoice ? layout->fields[kLayoutChoiceRows] : 0;
  SendMessageW(TestItem(kTestIdChoices), kChoicesLayout, choices, 0);
  if (testType == kTestFreeAnswer || testType == kTestTonePractice) {
    SetUpAnswerKeyboard(layout->fields[kLayoutForm]);
    TestWindow.tonePractice = testType == kTestTonePractice ? 1 : 0;
    ShowAnswerSelectors(TestWindow.selectorCount, false);
  } else {
    TestWindow.tonePractice = 0;
  }
  for (int id : {kTestIdCounter, kTestIdStrokePron, kTestIdStrokeCount}) FitFieldText(id, kStatusSize);
  for (int id : {kTestIdStatus1, kTestIdStatus2}) FitFieldText(id, kStatusSize, kWidestStatusText);
  if (testType != kTestStrokeOrder) RepaintTestItem(kTestIdDefinition, true);
  PlaceActionRow(window, keepPictures);
  ShowAnswerButtons(window);
  if (testType == kTestStrokeOrder) {
    // With the stroke box above its row the pass leaves "Replay:" no place;
    // the replay buttons then go without it.
    const RECT box = WindowRectOf(kTestIdStrokeBox), pron = WindowRectOf(kTestIdStrokePron);
    TestWindow.replayLabelPlaced = pron.top < box.bottom ? 1 : 0;
    SetStrokeButtonMode(TestWindow.strokeMode);
  }
  const uint32_t* f = layout->fields;
  TestWindow.timedStatus1 = (f[kLayoutTop1Clock] || f[kLayoutTop1Timer]) ? 1 : 0;
  TestWindow.timedStatus2 = (f[kLayoutTop2Clock] || f[kLayoutTop2Timer]) ? 1 : 0;
  if (TestWindow.timedStatus1 || TestWindow.timedStatus2) SetTimer(window, kTestStatusTimer, kTestStatusPeriod, nullptr);
  // Painted now: the controls that draw straight away afterwards (the
  // stroke box's marks, the choices) would be covered by it later.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

}  // namespace

void LayoutTestWindow(HWND window, const SessionDisplayLayout* layout) {
  PlaceTestWindow(window, layout, SessionReadsHeldOff());
}

void RelayoutTestWindow(HWND window) {
  const SessionDisplayLayout layout = TestWindow.layout;
  PlaceTestWindow(window, &layout, true);
}

void LayoutActionRow(HWND window) { PlaceActionRow(window, SessionReadsHeldOff()); }

void ShowAnswerButtons(HWND window) {
  const AnswerButtonPlan plan = PlanAnswerButtons(TestWindow.buttons);
  TestWindow.answerCount = plan.count;
  for (int id = kTestIdFirstAnswerButton; id <= kTestIdLastAnswerButton; ++id) {
    HWND button = GetDlgItem(window, id);
    const int* at = std::find(plan.ids, plan.ids + plan.count, id);
    if (at == plan.ids + plan.count) {
      ShowWindow(button, SW_HIDE);
      continue;
    }
    const int32_t action = TestWindow.buttons.commands[at - plan.ids];
    TestWindow.answerActions[at - plan.ids] = action;
    SetButtonPicture(button, GetActionImageIndex(action), false);
    ShowWindow(button, SW_SHOWNA);
    SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void ShowAnswerSelectors(int32_t count, bool clear) {
  const int first = TestWindow.firstSelector;
  if (first == 0) return;
  const bool tones = TestWindow.tonePractice && first == kTestIdFirstSyllable;
  for (int i = 0; i < kTestSelectorCount; ++i) {
    HWND selector = TestItem(first + i);
    if (i >= count) {
      ShowWindow(selector, SW_HIDE);
      continue;
    }
    if (clear) {
      SendMessageW(selector, WM_CLEAR, 0, 0);
      SendMessageW(selector, kSelectorSetMode, tones ? kSelectorTone : kSelectorTyping, 0);
    }
    ShowWindow(selector, SW_SHOWNA);
    InvalidateRect(selector, nullptr, TRUE);
  }
  if (count <= 0) return;
  // A new card's answer begins in the first box; laid out again (a new
  // size, a box gone), the answer goes on in the box being filled.
  FocusAnswerSelector(clear ? 0 : std::min(SelectorBeingFilled(), count - 1));
}

int32_t SelectorBeingFilled() {
  const int first = TestWindow.firstSelector;
  HWND focus = GetFocus();
  const int at = focus && GetParent(focus) == TestWindow.window ? GetDlgCtrlID(focus) - first : -1;
  if (first != 0 && at >= 0 && at < TestWindow.selectorCount) return at;
  return std::clamp(TestWindow.selectorFilled, 0, std::max(TestWindow.selectorCount - 1, 0));
}

void NoteSelectorBeingFilled() { TestWindow.selectorFilled = SelectorBeingFilled(); }

void FocusAnswerSelector(int32_t index) {
  const int first = TestWindow.firstSelector;
  if (first == 0 || index < 0 || index >= TestWindow.selectorCount) return;
  TestWindow.selectorFilled = index;
  // Behind another window (a box, say), the window takes no focus: that
  // would take the activation back from the window in front.
  if (TestWindow.inactive) return;
  HWND focused = TestItem(first + index);
  const bool had = GetFocus() == focused;
  SetFocus(focused);
  // A box that kept the focus (the dialog hands it back to its last
  // control) gets no focus message: its mode, set anew, takes the focused
  // form here.
  if (had) SendMessageW(focused, kSelectorFocusMode, 0, 0);
}

void SetStrokeButtonMode(int32_t mode) {
  const StrokeButtonPlan plan = PlanStrokeButtons(mode);
  if (!plan.changes) return;
  const struct {
    int id;
    bool shown;
  } buttons[] = {{kTestIdStrokeUndo, plan.undo},
                 {kTestIdStrokeClear, plan.clear},
                 {kTestIdReplayLabel, plan.replayLabel && TestWindow.replayLabelPlaced},
                 {kTestIdReplayEntered, plan.entered},
                 {kTestIdReplayCorrect, plan.correct}};
  for (const auto& b : buttons) ShowWindow(TestItem(b.id), b.shown ? SW_SHOWNA : SW_HIDE);
  SetStrokeChoosingShown(mode == 1);
}

void SetStrokeChoosingShown(bool on) {
  SendMessageW(TestItem(kTestIdStrokeBox), kStrokeboxSetChoosing, on ? 1 : 0, 0);
  RepaintTestItem(kTestIdStrokeBox, false);
}

void UpdateStrokeCountLabel(bool next) {
  HWND box = TestItem(kTestIdStrokeBox);
  const auto counts = static_cast<uint32_t>(SendMessageW(box, kStrokeboxGetCounts, 0, 0));
  const uint32_t shown = (counts >> 16) + (next ? 1 : 0), total = counts & 0xFFFF;
  const std::u16string text = Digits(shown) + u"/" + Digits(total);
  SendMessageW(TestItem(kTestIdStrokeCount), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
  RepaintTestItem(kTestIdStrokeCount, false);
}

void RefreshInfoField(int32_t item) {
  if (!CurrentFlashSession || item < 0 || item > 2) return;
  WCHAR text[kInfoUnits] = {};
  FormatSessionInfoText(CurrentFlashSession, item, text, kInfoUnits);
  SendMessageW(TestItem(kTestIdCounter + item), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}

bool RefreshDefinitionField() {
  if (!CurrentFlashSession) return true;
  if (!TestWindow.definitionText) {
    TestWindow.definitionText = NewMemHandle(kDefinitionBlockBytes);
    if (!TestWindow.definitionText) return true;
  } else if (TestWindow.definitionLocked) {
    UnlockMemHandle(TestWindow.definitionText);
    TestWindow.definitionLocked = nullptr;
  }
  // The text of the card before stays in the handle when this one's
  // cannot be had: nothing is shown rather than that.
  const bool read = PrepareCurrentCardContent(CurrentFlashSession, TestWindow.definitionText, 0) == 0;
  TestWindow.definitionLocked = LockMemHandle(TestWindow.definitionText);
  SendMessageW(TestItem(kTestIdDefinition), WM_SETTEXT, 1,
               reinterpret_cast<LPARAM>(read ? TestWindow.definitionLocked : u""));
  return read || GetSessionCurrentCardId(CurrentFlashSession) <= 0;
}

void ReleaseDefinitionText() {
  if (!TestWindow.definitionText) return;
  SendMessageW(TestItem(kTestIdDefinition), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  if (TestWindow.definitionLocked) UnlockMemHandle(TestWindow.definitionText);
  FreeMemHandle(TestWindow.definitionText);
  TestWindow.definitionText = nullptr;
  TestWindow.definitionLocked = nullptr;
}
