#include "resources/flash_dialogs.h"

#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

// A full-screen window on the device: the shell shows its caption, so the
// template asks for none of its own.
const DialogTemplate kFlashTestDialog{kFlashTestDialogId, u"Sorvi Flashcards", WS_POPUP, 0, 0, 0, 160, 112,
                                      nullptr, 0};

}  // namespace

// As RegisterDialogTemplate registers it; the resources link only the core
// of the platform, which holds the table.
void RegisterFlashcardDialogs() {
  RegisterResource(RT_DIALOG, static_cast<WORD>(kFlashTestDialog.id), &kFlashTestDialog, sizeof(DialogTemplate));
}
