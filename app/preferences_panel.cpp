/*
 * Runs the Preferences panels: one modeless dialog at a time, built from a panel's template and
 * bound to the preference store through that panel's control rows. OpenPreferences or a jump calls
 * CreatePanel, which passes the panel index to WM_INITDIALOG. There the index is kept in DWLP_USER
 * and the controls are loaded. Later messages read the index back to find their rows. Every way
 * out (OK, Cancel, a jump, the window going away) passes through WM_DESTROY, which writes the
 * controls back to the store. The file-level state remembers the one open panel, its owner and the
 * colour-face brush.
 */
#include "app/preferences_panel.h"

#include <array>

#include "app/app_registry.h"
#include "app/app_seams.h"
#include "app/button_setup.h"
#include "app/choose_color.h"
#include "app/preference_tables.h"
#include "engine/dict_engine.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "flash/store.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/preference_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr const WCHAR* kHintText =
    u"To jump to a different section of Preferences, select the one you want to use from the \"GO TO PANEL\" box at "
    u"the bottom of the screen.";
constexpr const WCHAR* kPreferencesTitle = u"Preferences";
constexpr const WCHAR* kResetText = u"Reset all preferences to their default values?";
constexpr const WCHAR* kResetTitle = u"Reset Preferences?";
constexpr const WCHAR* kClearText = u"Clear all recent searches, entry history, and recently-opened files?";
constexpr const WCHAR* kClearTitle = u"Clear Recent Searches?";
constexpr const WCHAR* kCompactText =
    u"Compact all flashcard / user dictionary databases? This will save disk space but may take a while.";
constexpr const WCHAR* kCompactTitle = u"Compact Databases?";
constexpr const WCHAR* kUpgradeText =
    u"PLEASE BACK UP YOUR FLASHCARD DATABASE BEFORE UPGRADING.\n\nUpgrade your flashcard database to the latest "
    u"format version? This will improve the speed of new test session starts, and allow you to edit user dictionary "
    u"entries without \"unlocking\" them first.";
constexpr const WCHAR* kUpgradeTitle = u"Upgrade Database?";

// Bit of preference 86: the "GO TO PANEL" hint has been shown.
constexpr int32_t kPanelHintBit = 4;
// Index of the panel whose template has the database upgrade button and its status text.
constexpr int kFlashcardsPanel = 9;

// The one panel of the program and what it keeps.
struct PanelState {
  // The open panel, cleared in WM_DESTROY only when it is this same dialog; PreferencesPanelWindow
  // also checks it with IsWindow.
  HWND panel;
  // Kept so a jump can create the next panel over the same owner after the old one is destroyed.
  HWND owner;
  HBRUSH faceBrush;  // the last colour face's brush, replaced on each request
};
// A single instance serves the whole program, so only one panel and one face brush exist at a
// time.
PanelState state{nullptr, nullptr, nullptr};

// Position in SpinBusyIndicator's eight-step cycle. It is shared by every call and carries on from
// one upgrade run to the next.
uint32_t spinCounter = 0;

// The panel a dialog shows: index + 1 in DWLP_USER (0: none yet).
int PanelIndexOf(HWND dialog) { return static_cast<int>(GetWindowLongPtrW(dialog, DWLP_USER)) - 1; }

// A row with item >= 0 reads one element of a preference array; any other row reads the whole
// preference.
int32_t RowValue(const PreferenceControlRow& row) {
  return row.item >= 0 ? GetPrefArrayItem(AppEngine(), row.preference, static_cast<uint32_t>(row.item))
                       : AppPref(row.preference);
}

void SetRowValue(const PreferenceControlRow& row, int32_t value) {
  if (row.item >= 0)
    SetPrefArrayItem(AppEngine(), row.preference, static_cast<uint32_t>(row.item), value);
  else
    SetPref(AppEngine(), row.preference, value);
}

// True only when a store exists and the check returns exactly 1; any other result hides the
// upgrade button.
bool StoreNeedsUpgrade() {
  FlashcardStore* store = AppStore();
  return store && NeedsFlashcardIndexUpgrade(store) == 1;
}

// PanelToOpen clamps the index, so an out-of-range index builds panel 0. Both the template and the
// lParam handed to WM_INITDIALOG come from that same clamped value. Returns null when the dialog
// is not created.
HWND CreatePanel(HWND owner, int index) {
  const PreferencePanel& panel = PreferencePanels()[static_cast<size_t>(PanelToOpen(index))];
  HWND dialog = CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(panel.dialogId), owner, PreferencesPanelDlgProc,
                                   PanelToOpen(index));
  if (!dialog) return nullptr;
  state.panel = dialog;
  state.owner = owner;
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}

// Destroying the window first runs WM_DESTROY, which saves the controls, so the main window reads
// the new values when it relays out.
void ClosePanel(HWND dialog) {
  DestroyWindow(dialog);
  if (AppMainWindow) SendMessageW(AppMainWindow, kMainPrefsChanged, 0, 0);
}

// A choice that is not a panel, or is the panel already shown, does nothing. The owner is captured
// first and the old dialog destroyed (saving its controls) before the new last-panel value is
// stored and the new panel built.
void GoToPanel(HWND dialog, int index) {
  if (!IsPanelIndex(index) || index == PanelIndexOf(dialog)) return;
  HWND owner = state.owner;
  DestroyWindow(dialog);
  SetPref(AppEngine(), kPrefLastPanel, index);
  CreatePanel(owner, index);
}

// Lists every panel title in table order, so combo item i is panel i, and selects the current
// panel.
void FillGoToCombo(HWND dialog, int index) {
  const int combo = PreferencePanels()[static_cast<size_t>(index)].goToComboId;
  SendDlgItemMessageW(dialog, combo, CB_RESETCONTENT, 0, 0);
  for (const PreferencePanel& p : PreferencePanels())
    SendDlgItemMessageW(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.title));
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The group's other combos (at most four) keep values apart from the one
// just chosen.
void KeepGroupApart(HWND dialog, int index, const PreferenceControlRow& chosen) {
  // Only the first four other combos of a group take part; further members are skipped.
  constexpr int kMaxOthers = 4;
  int ids[kMaxOthers] = {};
  int selections[kMaxOthers] = {};
  int count = 0;
  for (const PreferenceControlRow& row : PanelControlRows(index)) {
    if (row.group != chosen.group || row.controlId == chosen.controlId || count == kMaxOthers) continue;
    ids[count] = row.controlId;
    selections[count] = static_cast<int>(SendDlgItemMessageW(dialog, row.controlId, CB_GETCURSEL, 0, 0));
    ++count;
  }
  const int choice = static_cast<int>(SendDlgItemMessageW(dialog, chosen.controlId, CB_GETCURSEL, 0, 0));
  // With no current selection (CB_ERR) nothing is moved.
  if (choice < 0) return;
  // The chosen combo's item count is used as the option count for the whole group.
  const int options = static_cast<int>(SendDlgItemMessageW(dialog, chosen.controlId, CB_GETCOUNT, 0, 0));
  int moved[kMaxOthers] = {};
  // A copy is moved so that afterwards only the combos whose index changed get CB_SETCURSEL.
  // CB_SETCURSEL sends no CBN_SELCHANGE, so moving a combo does not start this again. Example:
  // with 4 options, choosing 2 while the others show 2 and 0 moves the first to 1.
  for (int i = 0; i < count; ++i) moved[i] = selections[i];
  KeepGroupDistinct(choice, moved, count, options);
  for (int i = 0; i < count; ++i)
    if (moved[i] != selections[i]) SendDlgItemMessageW(dialog, ids[i], CB_SETCURSEL, static_cast<WPARAM>(moved[i]), 0);
}

// Saving first stores this panel's values so the sub-panel works on current data.
void OpenSubPanel(HWND dialog, int index, int buttonId) {
  SavePanelControls(dialog, index);
  OpenButtonSetup(dialog, ButtonSetupPanelOf(buttonId));
}

// The colour dialog's choice goes into the row's preference; no choice
// (below 0) changes nothing.
void ChooseFaceColor(HWND dialog, const PreferenceControlRow& row) {
  // The returned colour is stored as is. Repainting the face makes WM_CTLCOLORSTATIC paint it with
  // the new value.
  const int32_t color = OpenChooseColor(dialog);
  if (color < 0) return;
  SetRowValue(row, color);
  InvalidateRect(GetDlgItem(dialog, row.controlId), nullptr, TRUE);
}

void OnReset(HWND dialog, int index) {
  if (MessageBoxW(dialog, kResetText, kResetTitle, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  ResetPreferences(AppEngine());
  // Reloading shows the defaults at once. The later save in WM_DESTROY then writes those same
  // values back.
  LoadPanelControls(dialog, index);
}

void OnClearRecent(HWND dialog) {
  if (MessageBoxW(dialog, kClearText, kClearTitle, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  // The lookup session's recent data is cleared only when a context and session exist; the saved
  // state is cleared either way.
  if (AppContextPointer && AppContextPointer->lookupSession) LookupClearRecentData(AppContextPointer->lookupSession);
  ClearSavedState();
}

void OnCompact(HWND dialog) {
  if (MessageBoxW(dialog, kCompactText, kCompactTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  VacuumUserDatabases(AppEngine());
}

void OnUpgradeButton(HWND dialog) {
  if (MessageBoxW(dialog, kUpgradeText, kUpgradeTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Repaints the area the message box covered. The upgrade itself is posted, so it runs from the
  // message loop after this handler returns.
  UpdateWindow(dialog);
  PostMessageW(dialog, kPrefsUpgradeMessage, 0, 0);
}

void RunUpgrade(HWND dialog) {
  FlashcardStore* store = AppStore();
  if (!store) return;
  HWND status = GetDlgItem(dialog, kUpgradeStatusText);
  // The status text stays visible only while the upgrade runs; SpinBusyIndicator turns its glyph
  // on each progress call.
  ShowDlgItem(dialog, kUpgradeStatusText, true);
  RunFlashcardIndexUpgrade(store, SpinBusyIndicator, status);
  ShowDlgItem(dialog, kUpgradeStatusText, false);
  // A failed upgrade leaves the button for another try.
  ShowDlgItem(dialog, kUpgradeDbButton, StoreNeedsUpgrade());
}

// The colour a face is painted in: a solid brush of the row's colour,
// the one kept brush replaced.
INT_PTR FaceColor(HDC dc, const PreferenceControlRow& row) {
  // FaceColorOf gives a colour reference with red in the low byte, so r, g and b below are taken
  // from the low, middle and high bytes.
  const uint32_t color = FaceColorOf(RowValue(row));
  if (state.faceBrush) DeleteObject(state.faceBrush);
  state.faceBrush = CreateSolidBrush(color);
  // The weights add up to 1000, so 128000 is mid-grey. Example: pure blue gives 114*255 = 29070,
  // below the threshold, so the text is white. Yellow gives (299+587)*255 = 225930, so the text is
  // black.
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  // The digit stays readable on dark and light faces alike.
  SetTextColor(dc, r * 299 + g * 587 + b * 114 < 128000 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SetBkColor(dc, color);
  // The brush stays in state until the next face request or WM_DESTROY deletes it, so the returned
  // handle remains valid while the face is painted.
  return reinterpret_cast<INT_PTR>(state.faceBrush);
}

// Returns true when the command was handled here. Any control that has a row counts as handled,
// even when its notification needs no action, such as a check box click.
bool OnCommand(HWND dialog, int index, int id, int code) {
  // OK and Cancel both close, and both keep the changes, because closing saves through WM_DESTROY.
  if (id == IDOK || id == IDCANCEL) {
    ClosePanel(dialog);
    return true;
  }
  if (id == PreferencePanels()[static_cast<size_t>(index)].goToComboId) {
    if (code == CBN_SELCHANGE) {
      // The switch waits until the combo has closed: it destroys the combo.
      const auto choice = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
      if (IsPanelIndex(choice)) PostMessageW(dialog, kPrefsGoToPanelMessage, static_cast<WPARAM>(choice), 0);
    }
    return true;
  }
  if (const PreferenceControlRow* row = FindControlRow(index, id)) {
    if (row->group && code == CBN_SELCHANGE) KeepGroupApart(dialog, index, *row);
    if (row->kind == kControlSubPanel && code == BN_CLICKED) OpenSubPanel(dialog, index, id);
    if (row->kind == kControlColor && code == STN_CLICKED) ChooseFaceColor(dialog, *row);
    return true;
  }
  // Buttons without a row act only on a click.
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kResetPrefsButton:
      OnReset(dialog, index);
      return true;
    case kClearRecentButton:
      OnClearRecent(dialog);
      return true;
    case kCompactButton:
      OnCompact(dialog);
      return true;
    case kUpgradeDbButton:
      OnUpgradeButton(dialog);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Built once, on first use, as a function-local static; later calls return the same array.
std::span<const PreferencePanel> PreferencePanels() {
  // The rows come from the control-row tables, which another unit defines.
  static const std::array<PreferencePanel, kPreferencePanelCount> panels = [] {
    std::array<PreferencePanel, kPreferencePanelCount> t = {{
        {kDisplayPanelDialog, PreferencesPanelDlgProc, u"Display", kDisplayGoTo, nullptr, 0},
        {kFontsPanelDialog, PreferencesPanelDlgProc, u"Fonts", kFontsGoTo, nullptr, 0},
        {kQueryPanelDialog, PreferencesPanelDlgProc, u"Query", kQueryGoTo, nullptr, 0},
        {kResultsPanelDialog, PreferencesPanelDlgProc, u"Results", kResultsGoTo, nullptr, 0},
        {kInputPanelDialog, PreferencesPanelDlgProc, u"Input", kInputGoTo, nullptr, 0},
        {kLayoutPanelDialog, PreferencesPanelDlgProc, u"Layout", kLayoutGoTo, nullptr, 0},
        {kToolbarPanelDialog, PreferencesPanelDlgProc, u"Toolbar", kToolbarGoTo, nullptr, 0},
        {kButtonActionsPanelDialog, PreferencesPanelDlgProc, u"Button Actions", kButtonActionsGoTo, nullptr, 0},
        {kStylusActionsPanelDialog, PreferencesPanelDlgProc, u"Stylus Actions", kStylusActionsGoTo, nullptr, 0},
        {kFlashcardsPanelDialog, PreferencesPanelDlgProc, u"Flashcards", kFlashcardsGoTo, nullptr, 0},
        {kExternalPanelDialog, PreferencesPanelDlgProc, u"External", kExternalGoTo, nullptr, 0},
        {kMiscPanelDialog, PreferencesPanelDlgProc, u"Misc", kMiscGoTo, nullptr, 0},
    }};
    // Each panel's rows pointer and count are copied from PanelControlRows, so the table and the
    // lookups use the same rows.
    for (int i = 0; i < kPreferencePanelCount; ++i) {
      const auto rows = PanelControlRows(i);
      t[static_cast<size_t>(i)].rows = rows.data();
      t[static_cast<size_t>(i)].rowCount = static_cast<uint32_t>(rows.size());
    }
    return t;
  }();
  return panels;
}

// IsWindow guards against a handle whose window has already been destroyed.
HWND PreferencesPanelWindow() { return state.panel && IsWindow(state.panel) ? state.panel : nullptr; }

void LoadPanelControls(HWND dialog, int panel) {
  for (const PreferenceControlRow& row : PanelControlRows(panel)) {
    switch (row.kind) {
      case kControlCheck: {
        // invert flips the test. Example: an inverted row with value 0 is checked, and with value
        // 5 it is unchecked.
        const bool on = (RowValue(row) != 0) != (row.invert != 0);
        CheckDlgButton(dialog, row.controlId, on ? BST_CHECKED : BST_UNCHECKED);
        break;
      }
      // The combo is refilled on every load with the current value selected; the action list is
      // masked to leave out the actions a key or button cannot run.
      case kControlCombo:
      case kControlSizeCombo:
        FillComboFromOptionTable(dialog, row.controlId, RowValue(row), row.options, row.optionCount,
                                 OptionMaskFor(row.options));
        break;
      case kControlColor:
        InvalidateRect(GetDlgItem(dialog, row.controlId), nullptr, TRUE);
        break;
      default:
        break;
    }
  }
}

void SavePanelControls(HWND dialog, int panel) {
  for (const PreferenceControlRow& row : PanelControlRows(panel)) {
    if (row.kind == kControlCheck) {
      const bool checked = IsDlgButtonChecked(dialog, row.controlId) == BST_CHECKED;
      // The stored value is always 0 or 1, whatever non-zero value was loaded.
      SetRowValue(row, checked != (row.invert != 0) ? 1 : 0);
    } else if (row.kind == kControlCombo || row.kind == kControlSizeCombo) {
      const LRESULT at = SendDlgItemMessageW(dialog, row.controlId, CB_GETCURSEL, 0, 0);
      if (at < 0) continue;  // hidden: nothing to choose from
      // The item data, not the position, is stored, so a masked list still saves the option's real
      // value.
      SetRowValue(row, static_cast<int32_t>(
                           SendDlgItemMessageW(dialog, row.controlId, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
    }
  }
}

INT_PTR PreferencesPanelDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto index = static_cast<int>(lParam);
      // Panel numbers outside 0-11 are refused. So is an lParam that only matches after being cut
      // to int. In both cases the dialog is destroyed before it is used.
      if (!IsPanelIndex(index) || lParam != index) {
        DestroyWindow(dialog);
        return FALSE;
      }
      // Stored as index + 1 so that 0 means not yet set; PanelIndexOf then gives -1, which every
      // later handler checks for.
      SetWindowLongPtrW(dialog, DWLP_USER, index + 1);
      InitFullScreenDialog(dialog);
      LoadPanelControls(dialog, index);
      FillGoToCombo(dialog, index);
      // The status text is cleared and shown together with the button only while the store needs
      // the upgrade.
      if (index == kFlashcardsPanel) {
        const bool upgrade = StoreNeedsUpgrade();
        ShowDlgItem(dialog, kUpgradeDbButton, upgrade);
        SetDlgItemTextW(dialog, kUpgradeStatusText, u"");
        ShowDlgItem(dialog, kUpgradeStatusText, upgrade);
      }
      return TRUE;
    }
    // Only static controls with a colour row get a brush. FALSE leaves every other static control
    // to the dialog's default painting.
    case WM_CTLCOLORSTATIC: {
      const PreferenceControlRow* row =
          FindControlRow(PanelIndexOf(dialog), GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      if (!row || row->kind != kControlColor) return FALSE;
      return FaceColor(reinterpret_cast<HDC>(wParam), *row);
    }
    case WM_COMMAND: {
      const int index = PanelIndexOf(dialog);
      if (!IsPanelIndex(index)) return FALSE;
      return OnCommand(dialog, index, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    case kPrefsGoToPanelMessage:
      GoToPanel(dialog, static_cast<int>(wParam));
      return TRUE;
    case kPrefsUpgradeMessage:
      RunUpgrade(dialog);
      return TRUE;
    // Saving here covers every way the panel ends. The brush is freed and the open-panel slot
    // released only if it still names this dialog.
    case WM_DESTROY: {
      const int index = PanelIndexOf(dialog);
      if (IsPanelIndex(index)) SavePanelControls(dialog, index);
      if (state.faceBrush) {
        DeleteObject(state.faceBrush);
        state.faceBrush = nullptr;
      }
      if (state.panel == dialog) state.panel = nullptr;
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Brings an open panel forward rather than creating a second one.
void OpenPreferences(HWND owner) {
  if (HWND open = PreferencesPanelWindow()) {
    // One panel at a time: the one there comes forward.
    SetForegroundWindow(open);
    return;
  }
  // The stored last panel decides where Preferences open, clamped to 0-11.
  const int index = PanelToOpen(AppPref(kPrefLastPanel));
  HWND panel = CreatePanel(owner, index);
  const int32_t hints = AppPref(kPrefHintsShown);
  // The hint is shown only when a panel was created on panel 0 and the bit is still clear. It runs
  // as a modal box over the new panel.
  if (panel && index == 0 && (hints & kPanelHintBit) == 0)
    MessageBoxW(panel, kHintText, kPreferencesTitle, MB_OK | MB_ICONINFORMATION);
  // The bit is stored whether or not the hint appeared or the panel was created.
  SetPref(AppEngine(), kPrefHintsShown, hints | kPanelHintBit);
}

// The glyph comes from the counter before it advances. The window is repainted at once, because
// the upgrade runs without returning to the message loop.
int SpinBusyIndicator(void* control) {
  auto window = static_cast<HWND>(control);
  const WCHAR text[2] = {SpinGlyph(spinCounter), 0};
  spinCounter = (spinCounter + 1) % 8;
  SetWindowTextW(window, text);
  UpdateWindow(window);
  return 0;
}
