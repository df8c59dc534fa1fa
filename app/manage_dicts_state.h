// What the dictionary management dialogs share, at the bottom of their
// modules: the current dictionary list and item (Manage Dictionaries and
// Configure Dictionary work on the same one), the open Manage Dictionaries
// dialog that the others tell to refresh, the private messages, and the
// decisions their procedures act on, as pure functions. The control ids are
// the templates' (resources/dict_dialogs.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct DictEngine;

// Sent to Manage Dictionaries when another dialog changed a dictionary: it
// refills its list at the current item.
inline constexpr UINT kRefreshDictListMessage = 0x830D;
// Posted by Configure Dictionary to itself: the upgrade runs once the
// dialog has been repainted.
inline constexpr UINT kRunDictUpgradeMessage = 0x8320;

// The engine's dictionary list and the item in it the dialogs work on; both
// 0 whenever Manage Dictionaries opens. The list doubles as the language a
// new dictionary is proposed in.
extern uint16_t CurrentDictList;
extern uint16_t CurrentDictItem;
// The open Manage Dictionaries dialog, or null.
extern HWND ManageDictsDialog;
// Tells Manage Dictionaries (when open) that a dictionary changed.
void RefreshManageDictionaries();

// "Chinese" (4096), "English" (0), "None" (65535) or "Unknown".
const WCHAR* DictListLanguageName(uint16_t language);

// What the item buttons of Manage Dictionaries show: "Reset" for an
// installed dictionary, "Remove Placeholder" for one that is not, and
// "Configure..." for an open user dictionary.
struct DictItemButtons {
  bool reset;
  bool removePlaceholder;
  bool configure;
};
DictItemButtons DecideDictItemButtons(bool installed, bool openUserDict);

// Configure Dictionary's buttons from the dictionary's lock state (0
// unlocked) and whether it is a user dictionary still without its search
// tables: "Lock" or "Unlock", and "Upgrade".
struct ConfigureButtons {
  bool lock;
  bool unlock;
  bool upgrade;
};
ConfigureButtons DecideConfigureButtons(int lockState, bool upgradable);

// What "Create" does with the name as typed: an empty name closes the
// dialog, a blank one (IsBlankText) is refused, anything else is made.
enum class NewDictNameVerdict { kClose, kBlank, kCreate };
NewDictNameVerdict JudgeNewDictName(const WCHAR* name);

// The icon's letters from the abbreviation's text: up to three, a-z raised,
// anything outside ASCII as "?" (the letter strips draw its fallback).
void IconLabelFromText(const WCHAR* text, char label[4]);
