#include "app/char_info_state.h"

#include <algorithm>
#include <cstdio>

#include "engine/dict_set.h"
#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/propsheet.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"

WCHAR CharInfoChar = 0;
uint8_t CharInfoGoToFlag = 0;
CharInfoState CharInfo = {};

namespace {

constexpr int kMargin = 2;
constexpr int kLabelHeight = 14;
constexpr int kBottomRow = 20;
constexpr int kDictButtonWidth = 30;
constexpr int kWordButtonWidth = 81;

void Answer(HWND page, INT_PTR* result, LONG_PTR value) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
  *result = TRUE;
}

}  // namespace

bool HasReferenceEntry() { return CharInfo.referenceSlot != kNoReferenceSlot && CharInfo.referenceEntry >= 0; }

void FindReferenceEntry() {
  if (CharInfo.referenceSlot != kNoReferenceSlot) return;
  uint16_t slot = kNoReferenceSlot;
  int32_t entry = -1;
  if (DictEngine* engine = AppEngine()) FindEntryInFlaggedDicts(engine, CharInfoChar, &slot, &entry);
  CharInfo.referenceSlot = slot;
  CharInfo.referenceEntry = entry;
}

void DecideDetailSlots(const uint32_t* listed, uint32_t count, const int32_t stored[kDetailSlots],
                       int32_t positions[kDetailSlots]) {
  for (int s = 0; s < kDetailSlots; ++s) {
    positions[s] = -1;
    for (uint32_t i = 0; i < count && positions[s] < 0; ++i)
      if (stored[s] >= 0 && listed[i] == static_cast<uint32_t>(stored[s])) positions[s] = static_cast<int32_t>(i);
    // A slot past the end of a short list stays empty rather than name a
    // field that is not there.
    if (positions[s] < 0 && static_cast<uint32_t>(s) < count) positions[s] = s;
  }
}

int CharInfoStartPage(int32_t stored) { return stored == 0 || stored == 1 ? stored : 2; }

void FormatStrokeProgress(uint32_t counts, bool playing, WCHAR out[16]) {
  const uint32_t total = counts & 0xFFFF;
  uint32_t shown = counts >> 16;
  if (playing && shown < total) ++shown;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u/%u", shown, total);
  int i = 0;
  for (; digits[i]; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
}

void FormatCharCode(WCHAR character, WCHAR out[9]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 8; ++i) out[i] = static_cast<WCHAR>(kHex[(uint32_t{character} >> (28 - 4 * i)) & 0xF]);
  out[8] = 0;
}

CompoundsPagePlace PlaceCompoundsPage(int width, int height) {
  CompoundsPagePlace p{};
  const int inner = std::max(width - 2 * kMargin, 0);
  const int bottom = std::max(height - kMargin - kBottomRow, 0);
  const int listTop = kMargin + kLabelHeight + 1;
  // Both lists share what the labels and gaps leave above the bottom row.
  const int lists = std::max(bottom - kMargin - listTop - (kMargin + kLabelHeight + 1), 0);
  const int list = lists / 2;
  p.startLabel = {kMargin, kMargin, inner, kLabelHeight};
  p.startList = {kMargin, listTop, inner, list};
  p.otherLabel = {kMargin, listTop + list + kMargin, inner, kLabelHeight};
  p.otherList = {kMargin, p.otherLabel.y + kLabelHeight + 1, inner, lists - list};
  p.dictButton = {kMargin, bottom, kDictButtonWidth, kBottomRow};
  const int restX = kMargin + kDictButtonWidth;
  const int rest = width - kMargin - restX;
  const int gap = std::max((rest - 2 * kWordButtonWidth) / 3, kMargin);
  p.popupWord = {restX + gap, bottom, kWordButtonWidth, kBottomRow};
  p.goToWord = {p.popupWord.x + kWordButtonWidth + gap, bottom, kWordButtonWidth, kBottomRow};
  return p;
}

bool HandleCharInfoPageNotice(HWND page, int index, UINT msg, LPARAM lParam, INT_PTR* result) {
  if (msg != WM_NOTIFY || !lParam) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case PSN_SETACTIVE:
      SetPref(AppEngine(), kPrefCharInfoPage, index);
      // Controls that drew while the page was still hidden left their
      // pixels on the sheet: it paints anew.
      InvalidateRect(GetParent(page), nullptr, TRUE);
      Answer(page, result, 0);
      return true;
    case PSN_KILLACTIVE:
      Answer(page, result, FALSE);
      return true;
    case PSN_PAGEFOCUS:
      SetFocus(page);
      Answer(page, result, 0);
      return true;
    default:
      return false;
  }
}

void SetUpInfoField(HWND page, int id) {
  HWND field = GetDlgItem(page, id);
  if (!field) return;
  FieldCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = kInfoFieldSize;
  SendMessageW(field, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&params));
}
