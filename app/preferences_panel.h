// Preferences: twelve full-screen modeless panels titled "Preferences", one
// shown at a time, each with a "GO TO PANEL" combo at the bottom that jumps
// to another. One procedure serves them all, driven by the panel table
// below and each panel's control rows (app/preference_tables). A panel
// loads its controls from the preference store when it opens and stores
// them when it is destroyed (by OK, by a jump, or before a sub-panel opens,
// so the sub-panel sees current values). OK sends kMainPrefsChanged to the
// main window, which lays itself out again.
//
// Panel 11 ("Misc") has the plain buttons (reset, clear the recent data,
// compact the databases); panel 9 ("Flashcards") the flashcard index upgrade
// while the store needs it, its progress turning in the status text.
// UI thread only.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dialog.h"
#include "platform/types.h"

struct PreferenceControlRow;

// One panel: its template, procedure, title, "GO TO PANEL" combo and rows.
struct PreferencePanel {
  int dialogId;
  DLGPROC proc;
  const WCHAR* title;
  int goToComboId;
  const PreferenceControlRow* rows;
  uint32_t rowCount;
};

// Posted by a panel to itself: run the flashcard index upgrade now that the
// panel has repainted.
inline constexpr UINT kPrefsUpgradeMessage = 0x8321;
// Posted by a panel to itself: switch to panel wParam once the "GO TO
// PANEL" combo has closed.
inline constexpr UINT kPrefsGoToPanelMessage = 0x8322;

// The twelve panels in order.
std::span<const PreferencePanel> PreferencePanels();

// Shows the panel stored as the last one (preference 81; panel 0 for a
// value outside 0-11) modelessly over `owner` and returns. The first time
// Preferences open on panel 0 a hint names the "GO TO PANEL" box; the hint's
// bit (4 in preference 86) is set on every opening. While a panel exists it
// is brought forward instead.
void OpenPreferences(HWND owner);
INT_PTR PreferencesPanelDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The panel that is open, or null.
HWND PreferencesPanelWindow();

// The panel's controls from the store, and back: check boxes and combo
// boxes (colour faces are repainted; sub-panel buttons have nothing).
void LoadPanelControls(HWND dialog, int panel);
void SavePanelControls(HWND dialog, int panel);

// A progress callback: writes the next of "-", "\", "|", "/" into the
// control (an HWND) and repaints it. 0: go on.
int SpinBusyIndicator(void* control);
