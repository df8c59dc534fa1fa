// The preferences' constant tables and the decisions made over them: the
// control rows that bind each panel's controls to the preference store, the
// option lists their combo boxes offer, the six button-assignment
// sub-panels, and pure functions for the panel to open, an exclusion group's
// moves, a sub-panel's slots, a key's label and a colour face. Nothing here
// touches a window. The panels themselves (with their procedure) are in
// preferences_panel.
#pragma once

#include <cstdint>
#include <span>

#include "app/combo_fillers.h"
#include "platform/types.h"

inline constexpr int kPreferencePanelCount = 12;

// What a control row's control is.
enum : uint8_t {
  kControlCheck = 0,      // check box: checked when the preference is non-zero
  kControlCombo = 1,      // combo box of an option list, item data = value
  kControlSizeCombo = 2,  // the same, over the font size list
  kControlColor = 4,      // colour face, set through the colour dialog
  kControlSubPanel = 5,   // button that opens a button-assignment sub-panel
};

// One control bound to one preference (or, with item >= 0, to one item of a
// preference array).
struct PreferenceControlRow {
  int controlId;
  uint8_t kind;
  int32_t preference;  // -1 for none (sub-panel buttons)
  int32_t item;        // -1: the preference itself
  uint8_t invert;      // check boxes: checked when the preference is 0
  const OptionTable* options;
  uint32_t optionCount;
  uint8_t group;  // exclusion group (1 and up): its combos keep distinct values
};

// One button-assignment sub-panel, found by the button that opens it. In
// key mode the preference array holds pairs: item 2i the key code of slot i
// (0 none), item 2i + 1 its action; otherwise item i is button i's action.
struct ButtonSetupPanel {
  int openedBy;
  int dialogId;
  uint32_t slots;       // slots of the layout
  uint32_t dialogRows;  // rows of slot controls the template has
  uint8_t keyMode;
  int firstCombo;
  int firstLabel;    // labels, or key buttons in key mode
  int clearButton;   // 0 when none
  const OptionTable* options;
  uint32_t optionCount;
  int32_t array;
  int32_t countPreference;  // -1 when none
};

// The control rows of panel `panel` (0-11); empty for any other index.
std::span<const PreferenceControlRow> PanelControlRows(int panel);
// The row of a control on a panel, or null.
const PreferenceControlRow* FindControlRow(int panel, int controlId);
// The sub-panels, in order.
std::span<const ButtonSetupPanel> ButtonSetupPanels();
// The number of the sub-panel a button opens, or -1.
int ButtonSetupPanelOf(int buttonId);

// The option lists shared by several rows.
std::span<const OptionTable> PreferenceActionList();
std::span<const OptionTable> FlashcardButtonList();
std::span<const OptionTable> FontSizeList();
std::span<const OptionTable> WildcardList();

// The mask a combo's option list is filled with: 2 for the action list
// (leaving out the actions a key or button cannot run), else 0 (all rows).
uint32_t OptionMaskFor(const OptionTable* options);

// ---- Decisions ----
// The panel Preferences open on for the stored last panel: the panel itself
// when 0-11, else panel 0 (the value is stored data, negative ones too).
int PanelToOpen(int32_t lastPanel);
// Whether a "GO TO PANEL" choice (a combo selection, -1 for none) names a
// panel.
bool IsPanelIndex(int index);

// An exclusion group after one of its combos took option `chosen`: each of
// `others` (the option indices the group's other combos show) that equals
// it moves to the first option index that neither the chosen one nor any of
// the others shows (they are updated in place, one after the other, so two
// moved combos never land together). An index with nowhere to go stays.
void KeepGroupDistinct(int chosen, int* others, int count, int optionCount);

// The slots a sub-panel shows: its layout's slots as far as its template
// has rows, fewer when the count preference (`countValue`, ignored without
// one) holds less; never negative.
uint32_t ButtonSlotCount(const ButtonSetupPanel& panel, int32_t countValue);

// A key button's label: the key code in hexadecimal ("0x74"), or "(none)"
// for 0. `text` holds at least kKeyLabelUnits units.
inline constexpr uint32_t kKeyLabelUnits = 12;
void FormatKeyLabel(int32_t key, WCHAR* text);
// Keys a capture passes over (the two Windows keys).
bool IsIgnoredCaptureKey(UINT key);

// A stored colour (0xRRGGBB) as the colour reference the face is painted in
// (red and blue change places).
uint32_t FaceColorOf(int32_t stored);

// SpinBusyIndicator's turns: the character shown at call `counter` (mod 8,
// two turns of "-", "\", "|", "/").
WCHAR SpinGlyph(uint32_t counter);
