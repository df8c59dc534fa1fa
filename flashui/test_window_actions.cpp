#include "flashui/test_window_actions.h"

#include <array>

#include "engine/preferences.h"
#include "flash/categories.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/flash_fillers.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_state.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_menu.h"

namespace {

// Images of an action: with preference 170 (Latin icons), else with
// preference 50 (display mode), else plain; and its hold menu.
struct TestActionRow {
  int16_t latinImage;
  int16_t displayImage;
  int16_t plainImage;
  TestHoldMenu holdMenu;
};

constexpr int kLastTestAction = 31;
constexpr TestActionRow Same(int16_t image, TestHoldMenu menu = kTestHoldNone) { return {image, image, image, menu}; }
constexpr TestActionRow Latin(int16_t latin, int16_t other) { return {latin, other, other, kTestHoldNone}; }

// Indexed by session command; a command with no picture of its own keeps
// index 0's. Action 23's picture follows the card's category (a folder with
// a minus while the card is in it, TestActionImageFor).
constexpr std::array<TestActionRow, kLastTestAction + 1> TestActionTable() {
  std::array<TestActionRow, kLastTestAction + 1> t{};
  for (TestActionRow& row : t) row = Same(kToolImageAddCard);
  // clang-format off
  t[kCmdReveal]               = Same(kToolImageQuestionMark);
  t[kCmdRevealOrCorrect]      = Same(kToolImageCorrect);
  t[kCmdCorrect]              = Same(kToolImageCorrect);
  t[kCmdRevealOrIncorrect]    = Same(kToolImageIncorrect);
  t[kCmdIncorrect]            = Same(kToolImageIncorrect);
  t[kCmdRevealHeadword]       = {kToolImageHeadword, kToolImageHeadwordHanTraditional, kToolImageHeadwordHan,
                                 kTestHoldNone};
  t[5]                        = {kToolImageHeadword, kToolImageHeadwordHanTraditional, kToolImageHeadwordHan,
                                 kTestHoldNone};
  t[kCmdRevealPron]           = Latin(kToolImagePronunciation, kToolImagePronunciationHan);
  t[kCmdRevealDefinition]     = Latin(kToolImageDefinition, kToolImageDefinitionHan);
  t[kCmdCheckAnswer]          = Latin(kToolImageCheckAnswer, kToolImageCheckAnswerHan);
  t[kCmdNext]                 = Same(kToolImageRight);
  t[kCmdForward]              = Same(kToolImageRight);
  for (int grade = 0; grade < 6; ++grade)
    t[kCmdGrade1 + grade] = Latin(static_cast<int16_t>(kToolImageGrade1 + grade),
                                  static_cast<int16_t>(kToolImageGrade1Han + grade));
  t[kCmdBack]                 = Same(kToolImageLeft);
  t[kCmdReturn]               = Same(kToolImageReturn);
  t[kCmdDeleteCard]           = Same(kToolImageClear);
  t[kCmdRemoveCard]           = Same(kToolImageSkip);
  t[kCmdCategory]             = Same(kToolImageFolderPlus, kTestHoldCategory);
  t[kCmdReplaySound]          = Same(kToolImageSound, kTestHoldAudio);
  t[kCmdCardInfo]             = Same(kToolImageInfo);
  t[kCmdScoreChange]          = Same(kToolImagePlusMinus, kTestHoldScore);
  t[kCmdEnd]                  = Same(kToolImageClose);
  t[kCmdUndo]                 = Same(kToolImageUndo);
  // clang-format on
  return t;
}
constexpr std::array<TestActionRow, kLastTestAction + 1> kTestActions = TestActionTable();

const TestActionRow& RowOf(int32_t action) {
  return kTestActions[action >= 0 && action <= kLastTestAction ? action : 0];
}

// The menu at the button, beside it and never over it; the chosen id or 0.
UINT TrackBeside(HMENU menu, HWND window, HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  TPMPARAMS params{sizeof(TPMPARAMS), rect};
  return static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_VERTICAL | TPM_RETURNCMD, rect.left, rect.bottom, window, &params));
}

bool CategoryMenu(HWND window, HWND button) {
  int32_t card = -1;
  if (CurrentFlashSession) GetSessionCardId(CurrentFlashSession, &card);
  HMENU menu = CreatePopupMenu();
  if (!menu) return true;
  int32_t count = 0;
  int32_t* list = nullptr;
  // Without an item (the categories could not be read, which was said)
  // no empty menu opens.
  const UINT chosen = AppendCategoryMenuItems(window, menu, kCategoryChoicesOfCard, card, &count, &list) > 0
                          ? TrackBeside(menu, window, button)
                          : 0;
  DestroyMenu(menu);
  int32_t category = -1;
  const bool picked = chosen >= kMenuFirstItemId;
  if (picked && chosen - kMenuFirstItemId < static_cast<UINT>(count)) category = list[chosen - kMenuFirstItemId];
  if (list) LocalFree(list);
  if (!picked) return true;
  return SendTestCommand(kCmdCategory, category);
}

bool AudioMenu(HWND window, HWND button) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return true;
  AppendNumberedMenuItems(menu, 1, 10, AppPref(kPrefAudioVolume));
  const UINT chosen = TrackBeside(menu, window, button);
  DestroyMenu(menu);
  if (chosen < kMenuFirstItemId || chosen > kMenuFirstItemId + 9) return true;
  return SendTestCommand(kCmdReplaySound, static_cast<int32_t>(chosen - kMenuFirstItemId));
}

bool ScoreMenu(HWND window, HWND button) {
  if (!CurrentFlashSession) return true;
  HMENU menu = CreatePopupMenu();
  if (!menu) return true;
  WCHAR label[64] = {};
  FormatDefaultScoreChangeLabel(&CurrentFlashSession->display, label, 64, 0);
  static constexpr const WCHAR* kChanges[] = {u"Double", u"Quadruple", u"Halve", u"Quarter", u"Tenth",
                                              u"Ignore Answer", u"Reset Stats"};
  AppendMenuW(menu, MF_STRING, kMenuFirstItemId, label);
  for (int i = 0; i < 7; ++i) AppendMenuW(menu, MF_STRING, kMenuFirstItemId + 1 + static_cast<UINT>(i), kChanges[i]);
  const UINT chosen = TrackBeside(menu, window, button);
  DestroyMenu(menu);
  if (chosen < kMenuFirstItemId || chosen >= kMenuFirstItemId + kScoreMenuItems) return true;
  const int32_t change = static_cast<int32_t>(chosen - kMenuFirstItemId);
  if (change == kScoreChangeReset &&
      MessageBoxW(window, u"Are you sure you want to reset this card's statistics?", u"Reset Statistics?",
                  MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return true;
  return SendTestCommand(kCmdScoreChange, change);
}

}  // namespace

int TestActionImageFor(int32_t action, bool latinIcons, bool displayMode, bool inCategory) {
  if (action == kCmdCategory && inCategory) return kToolImageFolderMinus;
  const TestActionRow& row = RowOf(action);
  return latinIcons ? row.latinImage : displayMode ? row.displayImage : row.plainImage;
}

int GetActionImageIndex(int32_t action) {
  if (action == kCmdCategory && CurrentFlashSession && !TestWindow.categoryButtonRead) {
    TestWindow.categoryButtonIn = IsCurrentCardInSessionCategory(CurrentFlashSession, action) == 1 ? 1 : 0;
    TestWindow.categoryButtonRead = 1;
  }
  const bool inCategory = action == kCmdCategory && CurrentFlashSession && TestWindow.categoryButtonIn;
  return TestActionImageFor(action, AppPref(kPrefLatinIcons) != 0, AppPref(kPrefDisplayMode) != 0, inCategory);
}

TestHoldMenu TestActionHoldMenu(int32_t action) { return RowOf(action).holdMenu; }

bool ShowActionHoldMenu(HWND window, HWND button, int32_t action) {
  switch (TestActionHoldMenu(action)) {
    case kTestHoldCategory:
      return CategoryMenu(window, button);
    case kTestHoldAudio:
      return AudioMenu(window, button);
    case kTestHoldScore:
      return ScoreMenu(window, button);
    case kTestHoldNone:
      break;
  }
  return true;
}
