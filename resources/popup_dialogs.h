// The pop-up definition's two dialog templates and the ids of their
// controls: 6600 with a "Done" button, 6620 with a line to search in. The
// application's pop-up (app/popup_definition) names its controls by these.
#pragma once

enum : int {
  kPopupDialog = 6600,
  kPopupDialogWithLine = 6620,
};

// Controls of both templates, then those of 6600 or 6620 alone.
enum : int {
  kPopupDefinitionField = 6601,
  kPopupDictButton = 6602,
  kPopupAudioButton = 6603,
  kPopupCardButton = 6604,
  kPopupPreviousButton = 6605,
  kPopupPositionText = 6606,
  kPopupNextButton = 6607,
  kPopupOpenInMainButton = 6609,
  kPopupDoneButton = 6608,   // 6600
  kPopupInputLine = 6621,    // 6620
  kPopupClearButton = 6622,  // 6620
  kPopupInputSheetButton = 6623,
  kPopupSelectionButton = 6624,
  kPopupLanguageButton = 6625,
  kPopupCloseButton = 6626,
};

// Registers both templates as dialog resources.
void RegisterPopupDialogTemplates();
