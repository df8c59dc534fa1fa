// The dialog templates of the "Advanced Settings" sheet: its five pages
// (Cards, Display, Controls, Tests, Scoring) and the two dialogs they open,
// Dicts (from Display) and Parameters (from Scoring). Registered by
// RegisterSorviResources.
#pragma once

enum : int {
  kScoringPageId = 3400,
  kScoreParametersDialogId = 3460,
  kDisplayPageId = 3500,
  kControlsPageId = 3520,
  kCardsPageId = 3540,
  kTestsPageId = 3570,
  kChooseDictsDialogId = 3590,
};

void RegisterAdvancedSettingsDialogs();
