// The pop-up definition's templates. Both are 152 x 140 dialog units, which
// is the same share of a 240 x 320 screen at 96 dpi as of a 480 x 640 one
// at 192 dpi. The buttons are 14 x 13 units, room for a 16-pixel image at 96
// dpi and a 32-pixel one at 192. 6600 has its buttons above the definition
// and the arrows with the position below it; 6620 has the search line with
// its buttons above and every other button below.
#include "resources/popup_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr const WCHAR* kField = u"SorviFieldClass";
constexpr const WCHAR* kTaphold = u"SorviTapholdClass";
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kDefinitionStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kPositionStyle = WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
constexpr short kWidth = 152, kHeight = 140;
constexpr short kButton = 14, kButtonHeight = 13;

const DialogItemTemplate kPlainItems[] = {
    {kPopupDictButton, kTaphold, u"", kShown, 0, 2, 2, kButton, kButtonHeight},
    {kPopupAudioButton, kTaphold, u"", kShown, 0, 17, 2, kButton, kButtonHeight},
    {kPopupCardButton, kTaphold, u"", kShown, 0, 32, 2, kButton, kButtonHeight},
    {kPopupOpenInMainButton, kTaphold, u"", kShown, 0, 47, 2, kButton, kButtonHeight},
    {kPopupDoneButton, u"BUTTON", u"Done", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 116, 2, 34, kButtonHeight},
    {kPopupDefinitionField, kField, u"", kDefinitionStyle, 0, 2, 17, 148, 106},
    {kPopupPreviousButton, kTaphold, u"", kShown, 0, 2, 125, kButton, kButtonHeight},
    {kPopupPositionText, u"STATIC", u"", kPositionStyle, 0, 18, 125, 116, kButtonHeight},
    {kPopupNextButton, kTaphold, u"", kShown, 0, 136, 125, kButton, kButtonHeight},
};

const DialogItemTemplate kLineItems[] = {
    {kPopupInputLine, kField, u"", kShown | WS_BORDER | WS_TABSTOP, 0, 2, 2, 73, kButtonHeight},
    {kPopupClearButton, kTaphold, u"", kShown, 0, 77, 2, kButton, kButtonHeight},
    {kPopupInputSheetButton, kTaphold, u"", kShown, 0, 92, 2, kButton, kButtonHeight},
    {kPopupSelectionButton, kTaphold, u"", kShown, 0, 107, 2, kButton, kButtonHeight},
    {kPopupLanguageButton, kTaphold, u"", kShown, 0, 122, 2, kButton, kButtonHeight},
    {kPopupCloseButton, kTaphold, u"", kShown, 0, 137, 2, kButton, kButtonHeight},
    {kPopupDefinitionField, kField, u"", kDefinitionStyle, 0, 2, 17, 148, 106},
    {kPopupDictButton, kTaphold, u"", kShown, 0, 2, 125, kButton, kButtonHeight},
    {kPopupAudioButton, kTaphold, u"", kShown, 0, 17, 125, kButton, kButtonHeight},
    {kPopupCardButton, kTaphold, u"", kShown, 0, 32, 125, kButton, kButtonHeight},
    {kPopupPreviousButton, kTaphold, u"", kShown, 0, 47, 125, kButton, kButtonHeight},
    {kPopupPositionText, u"STATIC", u"", kPositionStyle, 0, 62, 125, 58, kButtonHeight},
    {kPopupNextButton, kTaphold, u"", kShown, 0, 121, 125, kButton, kButtonHeight},
    {kPopupOpenInMainButton, kTaphold, u"", kShown, 0, 136, 125, kButton, kButtonHeight},
};

const DialogTemplate kPlainDialog = {kPopupDialog,
                                     u"Sorvi",
                                     kDialogStyle,
                                     0,
                                     0,
                                     0,
                                     kWidth,
                                     kHeight,
                                     kPlainItems,
                                     static_cast<int>(std::size(kPlainItems))};
const DialogTemplate kLineDialog = {kPopupDialogWithLine,
                                    u"Sorvi",
                                    kDialogStyle,
                                    0,
                                    0,
                                    0,
                                    kWidth,
                                    kHeight,
                                    kLineItems,
                                    static_cast<int>(std::size(kLineItems))};

// As RegisterDialogTemplate (platform/dialog) stores a template; this
// library stays on the platform's core, which the engine links too.
void Register(const DialogTemplate& t) {
  RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}

}  // namespace

void RegisterPopupDialogTemplates() {
  Register(kPlainDialog);
  Register(kLineDialog);
}
