// The dictionary management templates and the ids of their controls:
// Manage Dictionaries (4140), the new-dictionary dialog (7500), Configure
// Dictionary (7560), Choose Color (6800) and the About box (108). The
// application's dialogs (app/manage_dicts, app/configure_dict,
// app/choose_color, app/about_box) name their controls by these.
#pragma once

enum : int {
  kManageDictsDialog = 4140,
  kNewDictDialog = 7500,
  kConfigureDictDialog = 7560,
  kChooseColorDialog = 6800,
  kAboutDialog = 108,
};

// Manage Dictionaries.
enum : int {
  kManageDictsList = 4141,   // combo box: the dictionary lists
  kManageDictsItems = 4142,  // list box: the list's items
  kManageDictsMenu = 4144,
  kManageDictsToolbar = 4145,
  kManageDictsSearch = 4146,
  kManageDictsReader = 4147,
  kManageDictsAbbreviation = 4148,
  kManageDictsIcon = 4149,
  kManageDictsReset = 4150,
  kManageDictsRemove = 4151,
  kManageDictsUp = 4152,
  kManageDictsDown = 4153,
  kManageDictsCreate = 4154,
  kManageDictsConfigure = 4155,
  kManageDictsFallback = 4156,
};

// The new-dictionary dialog.
enum : int {
  kNewDictName = 7501,
  kNewDictLanguage = 7502,
  kNewDictCancel = 7503,
  kNewDictCreate = 7504,
};

// Configure Dictionary: 7561-7564 edits and 7565-7566 texts hold the item's
// texts of kinds 1 to 6 in order.
enum : int {
  kConfigureShortName = 7561,
  kConfigureMenuName = 7562,
  kConfigureFullName = 7563,
  kConfigureCopyright = 7564,
  kConfigureCreated = 7565,
  kConfigureEntryCount = 7566,
  kConfigureImport = 7567,
  kConfigureExport = 7568,
  kConfigureLock = 7569,
  kConfigureUnlock = 7570,
  kConfigureUpgrade = 7571,
};

// Choose Color's one control, a SorviColorPickerClass.
inline constexpr int kChooseColorPicker = 6801;

// The About box: the credits field, and the three lines above it.
enum : int {
  kAboutCredits = 1100,
  kAboutName = 1101,
  kAboutVersion = 1102,
  kAboutWhat = 1103,
};

// Registers the five templates as dialog resources; again is harmless.
void RegisterDictDialogs();
