#include "app/char_info_strokes.h"

#include <algorithm>
#include <cstring>

#include "app/char_info_state.h"
#include "app/char_info_text.h"
#include "app/tool_buttons.h"
#include "engine/preferences.h"
#include "engine/radical_table.h"
#include "engine/stroke_index.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_strokebox.h"
#include "toolkit/control_taphold.h"

namespace {

// The box's capacities: outline segments and strokes.
constexpr uint16_t kStrokePoints = 2000;
constexpr uint16_t kStrokeCapacity = 50;
// A step animates one stroke (bit 0 clear); a restart shows none.
constexpr WPARAM kAnimatedStep = 2;
constexpr LPARAM kOneStroke = 1;

struct ButtonImage {
  int id;
  int image;
};
constexpr ButtonImage kButtonImages[] = {
    {kStrokeRestartButton, kToolImageRestart},     {kStrokeBackButton, kToolImageLeft},
    {kStrokePlayButton, kToolImagePlay},           {kStrokeStepButton, kToolImageRight},
    {kStrokeShowStepButton, kToolImageArrowToBar},
};
constexpr const WCHAR* kSpeeds[] = {u"Slow", u"Medium", u"Fast"};

HWND Box(HWND page) { return GetDlgItem(page, kStrokebox); }

uint32_t Counts(HWND page) { return static_cast<uint32_t>(SendMessageW(Box(page), kStrokeboxGetCounts, 0, 0)); }

void ShowProgress(HWND page, bool playing) {
  WCHAR text[16];
  FormatStrokeProgress(Counts(page), playing, text);
  SetDlgItemTextW(page, kStrokeProgressText, text);
  // Shown at once: a play keeps the UI thread until its last stroke.
  UpdateWindow(GetDlgItem(page, kStrokeProgressText));
}

StrokeboxOptions OptionsFromPrefs() {
  StrokeboxOptions options{};
  options.duration = GetStrokeAnimationDelay(AppEngine());
  options.outlineRest = AppPref(kPrefStrokeOutline) ? 1 : 0;
  options.gradient = AppPref(kPrefStrokeFade) ? 1 : 0;
  return options;
}

void ApplyOptions(HWND page) {
  const StrokeboxOptions options = OptionsFromPrefs();
  SendMessageW(Box(page), kStrokeboxSetOptions, 0, reinterpret_cast<LPARAM>(&options));
}

// The box made square inside its place: the strokes are drawn to scale.
void SquareBox(HWND page) {
  HWND box = Box(page);
  RECT r{};
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  const int side = std::min(r.right - r.left, r.bottom - r.top);
  MoveWindow(box, r.left, r.top, side, side, FALSE);
}

void FreeStrokes() {
  LocalFree(CharInfo.strokes);
  CharInfo.strokes = nullptr;
  CharInfo.strokeValues = 0;
}

// The character's strokes scaled to the box, kept for restarts; a
// character the stroke data lacks leaves the box empty.
void LoadCharacterStrokes(HWND page) {
  FreeStrokes();
  DictEngine* engine = AppEngine();
  RECT client{};
  GetClientRect(Box(page), &client);
  if (!engine || LoadAuxIndexRecord(engine, CharInfoChar, static_cast<uint32_t>(client.right),
                                    static_cast<uint32_t>(client.bottom)) != 0)
    return;
  uint32_t count = 0;
  const uint16_t* items = GetAuxIndexRecord(engine, &count);
  count = std::min<uint32_t>(count, 0xFFFF);
  if (!items || count == 0) return;
  CharInfo.strokes = static_cast<uint16_t*>(LocalAlloc(LMEM_FIXED, count * sizeof(uint16_t)));
  if (!CharInfo.strokes) return;
  std::memcpy(CharInfo.strokes, items, count * sizeof(uint16_t));
  CharInfo.strokeValues = count;
}

// Loading the data again shows none of its strokes; a load without data
// would leave the box as it is.
void Restart(HWND page) {
  if (CharInfo.strokes)
    SendMessageW(Box(page), kStrokeboxLoad, CharInfo.strokeValues, reinterpret_cast<LPARAM>(CharInfo.strokes));
}

void Play(HWND page) {
  uint32_t counts = Counts(page);
  if ((counts >> 16) >= (counts & 0xFFFF)) Restart(page);
  counts = Counts(page);
  // At most one step per stroke: the box ends with the last one.
  for (uint32_t step = 0; step <= (counts & 0xFFFF); ++step) {
    ShowProgress(page, true);
    if (SendMessageW(Box(page), kStrokeboxAdvance, kAnimatedStep, kOneStroke)) break;
  }
}

// One stroke drawn at once, whatever the speed.
void ShowStep(HWND page) {
  StrokeboxOptions options = OptionsFromPrefs();
  options.duration = 0;
  SendMessageW(Box(page), kStrokeboxSetOptions, 0, reinterpret_cast<LPARAM>(&options));
  SendMessageW(Box(page), kStrokeboxAdvance, 0, kOneStroke);
  ApplyOptions(page);
}

void OnButton(HWND page, int id) {
  switch (id) {
    case kStrokeRestartButton:
      Restart(page);
      break;
    case kStrokeBackButton:
      SendMessageW(Box(page), kStrokeboxStepBack, 0, 0);
      break;
    case kStrokePlayButton:
      Play(page);
      break;
    case kStrokeStepButton:
      SendMessageW(Box(page), kStrokeboxAdvance, kAnimatedStep, kOneStroke);
      break;
    case kStrokeShowStepButton:
      ShowStep(page);
      break;
    default:
      return;
  }
  ShowProgress(page, false);
}

void ShowRadical(HWND page) {
  HWND selector = GetDlgItem(page, kStrokeRadicalSelector);
  if (!selector) return;
  DictEngine* engine = AppEngine();
  const uint32_t number = engine ? LookupRadicalCode(engine, CharInfoChar) : 0;
  const WCHAR text[2] = {static_cast<WCHAR>(number ? FindRadicalIndex(engine, number) : 0), 0};
  SendMessageW(selector, kSelectorSetMode, kSelectorPlain, 0);
  SendMessageW(selector, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void InitStrokePage(HWND page) {
  SquareBox(page);
  StrokeboxCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = kInfoFieldSize;
  params.pointCapacity = kStrokePoints;
  params.strokeCapacity = kStrokeCapacity;
  SendMessageW(Box(page), kStrokeboxRecreate, 0, reinterpret_cast<LPARAM>(&params));
  LoadCharacterStrokes(page);
  Restart(page);
  ShowProgress(page, false);
  ApplyOptions(page);
  for (const ButtonImage& b : kButtonImages) SetButtonImage(GetDlgItem(page, b.id), b.image, false);
  ShowRadical(page);
  FindReferenceEntry();
  SetUpInfoField(page, kStrokeEntryField);
  ShowReferenceHeadline(GetDlgItem(page, kStrokeEntryField));
  HWND speeds = GetDlgItem(page, kStrokeSpeedCombo);
  for (const WCHAR* speed : kSpeeds) SendMessageW(speeds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(speed));
  const int32_t speed = AppPref(kPrefStrokeSpeed);
  SendMessageW(speeds, CB_SETCURSEL, speed >= 1 && speed <= 3 ? speed - 1 : 1, 0);
  CheckDlgButton(page, kStrokeOutlineCheck, AppPref(kPrefStrokeOutline) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kStrokeFadeCheck, AppPref(kPrefStrokeFade) ? BST_CHECKED : BST_UNCHECKED);
}

bool OnCommand(HWND page, int id, int code) {
  if (id == kStrokeSpeedCombo && code == CBN_SELCHANGE) {
    const LRESULT chosen = SendDlgItemMessageW(page, kStrokeSpeedCombo, CB_GETCURSEL, 0, 0);
    if (chosen < 0) return true;
    SetPref(AppEngine(), kPrefStrokeSpeed, static_cast<int32_t>(chosen) + 1);
  } else if ((id == kStrokeOutlineCheck || id == kStrokeFadeCheck) && code == BN_CLICKED) {
    SetPref(AppEngine(), id == kStrokeOutlineCheck ? kPrefStrokeOutline : kPrefStrokeFade,
            IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0);
  } else {
    return false;
  }
  ApplyOptions(page);
  return true;
}

}  // namespace

INT_PTR StrokeOrderPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitStrokePage(page);
      return FALSE;
    case WM_COMMAND:
      return OnCommand(page, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == kTapholdTapCode) {
        OnButton(page, static_cast<int>(header->idFrom));
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      FreeStrokes();
      return FALSE;
    default:
      break;
  }
  INT_PTR result = FALSE;
  return HandleCharInfoPageNotice(page, kStrokeOrderPage, msg, lParam, &result) ? result : FALSE;
}

INT_PTR StrokeOrderMissingPageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  INT_PTR result = FALSE;
  return HandleCharInfoPageNotice(page, kStrokeOrderPage, msg, lParam, &result) ? result : FALSE;
}
