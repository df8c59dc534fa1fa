#include "app/char_info_sheet.h"

#include "app/app_actions.h"
#include "app/app_seams.h"
#include "app/char_info_compounds.h"
#include "app/char_info_details.h"
#include "app/char_info_strokes.h"
#include "app/input_sheet.h"
#include "app/popup_definition.h"
#include "engine/dict_engine.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "platform/heap.h"
#include "platform/propsheet.h"
#include "toolkit/app_context.h"

namespace {

// Engine capabilities: stroke data, and a character reference.
constexpr int kCapabilityStrokes = 3;
constexpr int kCapabilityReference = 5;

// The word "Go to word" chose, in the main window: its entry shown, then
// the input field cleared and given the word.
void GoToChosenWord() {
  LookupSession* session = AppSession();
  if (!session || !AppMainWindow) return;
  LookupShowEntry(session, CharInfo.goToSlot, CharInfo.goToEntry);
  if (!AppMainSeams.runAction) return;
  AppMainSeams.runAction(kActionClear, -1);
  AppMainSeams.runAction(kActionCopyToInput, -1);
}

}  // namespace

INT_PTR OpenCharInfoSheet(HWND owner) {
  DictEngine* engine = AppEngine();
  if (!engine || popupDefinitionOpen) return -1;
  popupDefinitionBlocked = 1;
  CharInfo = CharInfoState{};
  CharInfo.referenceSlot = kNoReferenceSlot;
  CharInfo.referenceEntry = -1;

  const bool reference = QueryEngineCapability(engine, kCapabilityReference, 0) != 0;
  const bool strokes = QueryEngineCapability(engine, kCapabilityStrokes, 0) != 0;
  const int dialogs[kCharInfoPages] = {reference ? kCharDetailsDialog : kCharDetailsMissingDialog,
                                       strokes ? kStrokeOrderDialog : kStrokeOrderMissingDialog, kCompoundsDialog};
  const DLGPROC procs[kCharInfoPages] = {DetailsPageProc, strokes ? StrokeOrderPageProc : StrokeOrderMissingPageProc,
                                         CompoundsPageProc};
  const INT_PTR result = RunPageSheet(owner, u"Character Info", dialogs, procs, kCharInfoPages,
                                      CharInfoStartPage(AppPref(kPrefCharInfoPage)), CharInfoSheetCallback);
  popupDefinitionBlocked = 0;
  if (CharInfo.goTo) GoToChosenWord();
  // The pages freed what they made; nothing of this sheet stays.
  CharInfo = CharInfoState{};
  return result;
}

int CharInfoSheetCallback(HWND sheet, UINT message, LPARAM lParam) {
  if (message == PSCB_GETVERSION || message == PSCB_INITIALIZED) return InputSheetCallback(sheet, message, lParam);
  return 0;
}

void ShowCharInfo(HWND owner, WCHAR character, int) {
  CharInfoChar = character;
  CharInfoGoToFlag = owner && owner == AppMainWindow ? 1 : 0;
  OpenCharInfoSheet(owner);
}
