#include "flashui/test_window_notify.h"

#include <string>

#include "app/app_seams.h"
#include "app/field_gestures.h"
#include "engine/text_encoding.h"
#include "flash/session.h"
#include "flash/session_queries.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_actions.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_buttons.h"
#include "flashui/test_window_layout.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_strokebox.h"
#include "toolkit/control_taphold.h"

namespace {

// A link of the definition, once the answer shows: its pinyin with tone
// digits, trailing blanks cut, in the pop-up definition over the window,
// searched in the card's dictionary.
void OnDefinitionLink(HWND window, const FieldNotify* notify) {
  if (!CurrentFlashSession || !IsSessionOver(CurrentFlashSession) || !AppSeams.showPopupDefinition) return;
  const WCHAR* link = notify->payload.link.text;
  if (!link || !link[0]) return;
  WCHAR* converted = ConvertPinyinToneMarks(link, nullptr);
  std::u16string text(reinterpret_cast<const char16_t*>(converted ? converted : link));
  if (converted) LocalFree(converted);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  if (text.empty()) return;
  const uint32_t slot = GetCardDictionarySlot(CurrentFlashSession);
  AppSeams.showPopupDefinition(window, text.c_str(), 0, 0,
                               slot == kSessionDictSlotNone ? -1 : static_cast<int32_t>(slot));
}

void OnActionHold(HWND window, HWND button, int id) {
  if (id < kTestIdFirstActionSlot || id > kTestIdLastActionSlot) return;
  const int slot = id - kTestIdFirstActionSlot;
  if (slot >= TestWindow.actionCount) return;
  if (ShowActionHoldMenu(window, button, TestWindow.actionRow[slot])) UpdateWindow(window);
}

}  // namespace

bool TakeTapOrKey() {
  const DWORD now = GetTickCount();
  if (TooSoonAfterLastTap(now, TestWindow.tapDebounceTime)) return false;
  TestWindow.tapDebounceTime = now;
  return true;
}

LRESULT OnTestWindowNotify(HWND window, const NMHDR* header) {
  if (!header) return 1;
  const int id = static_cast<int>(header->idFrom);
  const auto* control = reinterpret_cast<const ControlNotify*>(header);
  switch (header->code) {
    case kCaptureboxStrokeEnded:
    case kCaptureboxStrokeBegun:
      if (id == kTestIdWritingBox) OnWritingStroke(header->code == kCaptureboxStrokeEnded);
      break;
    case kTapholdTapCode:
      if (TakeTapOrKey()) RunTestWindowButton(id, -1);
      break;
    case kTapholdHoldCode:
      OnActionHold(window, header->hwndFrom, id);
      break;
    case kStrokeboxChosenCode:
      UpdateStrokeCountLabel(false);
      break;
    case kFieldPen:
      HandleTextTapHold(reinterpret_cast<const FieldNotify*>(header));
      break;
    case kFieldLink:
      if (id == kTestIdDefinition) OnDefinitionLink(window, reinterpret_cast<const FieldNotify*>(header));
      break;
    case kGridChosenCode:
      if (id == kTestIdCandidates) OnCandidateChosen(control->payload.grid.value1);
      else if (id == kTestIdKeyboard)
        OnKeyboardKey(control->payload.grid.value1);
      break;
    case kChoicesChosenCode:
      if (id == kTestIdChoices) SendTestCommand(kCmdCheckAnswer, static_cast<int32_t>(control->payload.index));
      break;
    case kSelectorKeyCode:
      OnSelectorKey(id, control->payload.selector.character, control->payload.selector.flag);
      break;
    default:
      break;
  }
  return 1;
}
