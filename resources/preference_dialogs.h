// The preferences' dialog templates: twelve full-screen panels, each with
// its "GO TO PANEL" combo at the bottom, and the two button-assignment
// sub-panels (7140 the tool-bar buttons, 7180 the keys). The application
// binds the panels' controls by their ids (app/preference_tables); the ids
// it names on its own are here.
#pragma once

// The panels' templates, in panel order.
enum : int {
  kDisplayPanelDialog = 7250,
  kFontsPanelDialog = 7270,
  kQueryPanelDialog = 7040,
  kResultsPanelDialog = 7020,
  kInputPanelDialog = 7280,
  kLayoutPanelDialog = 7060,
  kToolbarPanelDialog = 7080,
  kButtonActionsPanelDialog = 7100,
  kStylusActionsPanelDialog = 7120,
  kFlashcardsPanelDialog = 7300,
  kExternalPanelDialog = 7350,
  kMiscPanelDialog = 7340,
};

// Each panel's "GO TO PANEL" combo, in panel order.
enum : int {
  kDisplayGoTo = 7267,
  kFontsGoTo = 7272,
  kQueryGoTo = 7050,
  kResultsGoTo = 7035,
  kInputGoTo = 7292,
  kLayoutGoTo = 7068,
  kToolbarGoTo = 7091,
  kButtonActionsGoTo = 7105,
  kStylusActionsGoTo = 7128,
  kFlashcardsGoTo = 7312,
  kExternalGoTo = 7357,
  kMiscGoTo = 7347,
};

// The plain buttons and the upgrade's status text.
enum : int {
  kResetPrefsButton = 7344,
  kClearRecentButton = 7345,
  kCompactButton = 7346,
  kUpgradeDbButton = 7314,
  kUpgradeStatusText = 7315,
};

// The sub-panels: the first of each run of slot controls (slot i is the
// first id + i) and the key sub-panel's clear button.
enum : int {
  kToolButtonSetupDialog = 7140,
  kKeySetupDialog = 7180,
  kToolButtonFirstCombo = 7141,
  kToolButtonFirstLabel = 7160,
  kKeyFirstButton = 7181,
  kKeyFirstCombo = 7195,
  kKeyClearButton = 7210,
};

// Rows of slot controls each sub-panel's template holds.
inline constexpr int kToolButtonSetupRows = 14;
inline constexpr int kKeySetupRows = 6;

// Registers the fourteen templates as dialog resources.
void RegisterPreferenceDialogs();
