#include "toolkit/ui_notice.h"

#include <algorithm>

#include "engine/engine_host.h"
#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "toolkit/app_context.h"
#include "toolkit/control_flashtext.h"
#include "toolkit/control_frame.h"
#include "toolkit/text_service.h"
#include "toolkit/ui_scale.h"

namespace {

HWND CardToast(HWND parent, const WCHAR* text, bool inverted) {
  return ShowToast(parent, text, kCardToastTimeout, kCardToastSize, inverted);
}

// The category's toast for codes 1 and 5; false when the name cannot be had
// or is empty (the plain notice is shown instead).
bool CategoryToast(HWND parent, int code, int32_t category) {
  // Room for the mark, the name, and a terminator the store may write after
  // a name of the full length it was given.
  WCHAR text[kToastCategoryNameMax + 4] = {};
  WCHAR* name = code == kCardResultExistedFiled ? text + 1 : text;
  uint32_t length = kToastCategoryNameMax + 1;
  if (HostGetCategoryDisplayName(AppEngine(), category, name, &length) != 0 || !name[0]) return false;
  name[kToastCategoryNameMax] = 0;
  if (code == kCardResultExistedFiled) text[0] = u'*';
  CardToast(parent, text, code == kCardResultExistedFiled);
  return true;
}

}  // namespace

HWND ShowToast(HWND parent, const WCHAR* text, uint32_t timeout, int size, bool inverted) {
  if (!text) text = u"";
  DictEngine* engine = AppEngine();
  uint16_t slot = AppContextPointer ? AppContextPointer->fontId : 0;
  int h = GetLineHeight(engine, slot, static_cast<uint16_t>(size));
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  int availW = screenW;
  int availH = screenH;
  POINT origin{0, 0};
  HWND owner = nullptr;
  if (parent) {
    RECT client{};
    GetClientRect(parent, &client);
    availW = client.right;
    availH = client.bottom;
    ClientToScreen(parent, &origin);
    owner = GetAncestor(parent, GA_ROOT);
  }
  // Sized for what the pop-up draws: its first units, wrapped to the room
  // (the parent's width at most) rather than cut, as many lines as the
  // screen holds.
  WCHAR drawn[kFlashTextMaxChars + 1] = {};
  for (int i = 0; i < kFlashTextMaxChars && text[i]; ++i) drawn[i] = text[i];
  const int frame = 2 * FlashTextMargin() + 2;  // the margins and the border
  const int room = std::min(availW, screenW) - frame;
  const int maxLines = std::clamp((screenH - frame) / std::max(h, 1), 1, kFlashTextMaxChars);
  FlashTextLine lines[kFlashTextMaxChars];
  int count = WrapFlashText(drawn, size, room, lines, maxLines);
  int w = 0;
  for (int i = 0; i < count; ++i) w = std::max(w, lines[i].width);
  int width = w + frame;
  int height = std::max(count, 1) * h + frame;
  int x = std::clamp<int>(origin.x + (availW - width) / 2, 0, std::max(0, screenW - width));
  int y = std::clamp<int>(origin.y + (availH - height) / 2, 0, std::max(0, screenH - height));
  HWND popup = CreateWindowExW(WS_EX_TOPMOST, kFlashTextClassName, text, WS_POPUP | WS_BORDER, x, y, width, height,
                               owner, nullptr, AppInstance, nullptr);
  if (popup) {
    SetWindowLongPtrW(popup, GWL_USERDATA, inverted ? -size : size);
    SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (timeout) SetTimer(popup, kFlashTextTimerId, timeout, nullptr);
    // Shown, the toast is the program's active window, as the pop-up
    // definition is: it takes the program's keys and closes when another
    // window is activated. Like that pop-up it asks the desktop for
    // nothing: over another program, a tap on the pop-up's card button
    // leaves that program its focus and its place in front.
    ShowWindow(popup, SW_SHOW);
  }
  return popup;
}

HWND ShowToastText(HWND parent, const WCHAR* text, uint32_t length) {
  if (!text) text = u"";
  uint32_t whole = WideStrLen(text);
  uint32_t n = length == 0 || length > whole ? whole : length;
  auto* copy = static_cast<WCHAR*>(LocalAlloc(LPTR, (n + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  for (uint32_t i = 0; i < n; ++i) copy[i] = text[i];
  HWND popup = ShowToast(parent, copy, 0, AppPref(kPrefToastSize), false);
  LocalFree(copy);
  return popup;
}

int ReportCardAdded(HWND parent, int code, int32_t category) {
  constexpr UINT kOnTop = MB_TOPMOST | MB_SETFOREGROUND;
  switch (code) {
    case kCardResultAdded:
    case kCardResultExistedFiled:
      if (AppPref(kPrefCategoryToasts) && category != kUncategorized &&
          CategoryToast(parent, code, category)) {
        return 0;
      }
      if (code == kCardResultAdded) {
        CardToast(parent, u"Card Added", false);
      } else {
        CardToast(parent, u"Duplicate Card", true);
      }
      return 0;
    case kCardResultExisted:
      CardToast(parent, u"Duplicate Card", true);
      return 0;
    case kCardResultFailed:
      MessageBoxW(parent,
                  u"Sorry, the flashcard could not be created because your flashcard file could not be accessed - "
                  u"please exit and reopen Sorvi and try again.",
                  u"Flashcard Failure", MB_OK | MB_ICONERROR | kOnTop);
      return 0;
    case kCardResultFileInUse:
      MessageBoxW(parent,
                  HeldFileFailureText(u"Sorry, the flashcard could not be created.", true, HeldFile::kFlashcards).c_str(),
                  u"Flashcard Failure", MB_OK | MB_ICONERROR | kOnTop);
      return 0;
    case kCardResultDictCannot:
      MessageBoxW(parent, u"Sorry, flashcards are not currently supported in this dictionary database.",
                  u"Unsupported Dictionary", MB_OK | MB_ICONERROR | kOnTop);
      return 0;
    case kCardResultAsk: {
      int answer = MessageBoxW(parent,
                               u"Another card already exists with this same headword and pronunciation - would you "
                               u"like to create a new card anyway (Yes), add the existing card to the selected "
                               u"category (No), or leave it unchanged (Cancel)?",
                               u"Duplicate Card", MB_YESNOCANCEL | MB_ICONQUESTION | kOnTop);
      return answer == IDYES ? 1 : answer == IDNO ? 2 : 0;
    }
    default:
      return 0;
  }
}

std::u16string CauseThenFailureText(const std::u16string& cause, const char16_t* text) {
  std::u16string said = text ? text : u"";
  static constexpr char16_t kSorry[] = u"Sorry, ";
  if (said.starts_with(kSorry)) {
    said.erase(0, std::char_traits<char16_t>::length(kSorry));
    if (!said.empty() && said[0] >= u'a' && said[0] <= u'z') said[0] = static_cast<char16_t>(said[0] - u'a' + u'A');
  }
  return said.empty() ? cause : cause + u" " + said;
}

std::u16string HeldFileFailureText(const char16_t* text, bool heldElsewhere, HeldFile file) {
  if (!heldElsewhere) return text ? text : u"";
  return CauseThenFailureText(file == HeldFile::kUserDictionary
                                  ? u"Sorry, the user dictionary is in use by another program."
                                  : u"Sorry, the flashcard file is in use by another program.",
                              text);
}

std::u16string CodePageMissingText(uint32_t encoding, bool reading) {
  const std::u16string name = encoding == 2 ? u"Big5" : u"GB-2312";
  return u"Sorry, " + name + u" text cannot be " + (reading ? u"read" : u"written") +
         u": none of the installed data files carries the " + name + u" code page.";
}
