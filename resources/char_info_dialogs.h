// The character information sheet's page templates and the ids of their
// controls: the details (2800, or 2818 without reference data), the stroke
// order (2820, or 2839 without stroke data) and the compounds (2840). The
// application's sheet (app/char_info_*) names its controls by these.
#pragma once

enum : int {
  kCharDetailsDialog = 2800,
  kCharDetailsMissingDialog = 2818,
  kStrokeOrderDialog = 2820,
  kStrokeOrderMissingDialog = 2839,
  kCompoundsDialog = 2840,
};

// Details: the magnified character, three slots of a field-name combo and
// its value (kDetailCombo + 2 s, kDetailValue + 2 s), all details in one
// field, the two view buttons (one shown at a time), "Rare" and the code.
enum : int {
  kDetailZoombox = 2801,
  kDetailCombo = 2802,
  kDetailValue = 2803,
  kAllDetailsField = 2808,
  kSelectedDetailsButton = 2809,
  kAllDetailsButton = 2810,
  kDetailRareCheck = 2811,
  kDetailCodeText = 2812,
  kDetailsMissingText = 2819,
};

// Stroke order: the box, its five buttons, the reference entry, the
// radical, the progress, the speed and the two options.
enum : int {
  kStrokebox = 2821,
  kStrokeRestartButton = 2822,
  kStrokeBackButton = 2823,
  kStrokePlayButton = 2824,
  kStrokeStepButton = 2825,
  kStrokeShowStepButton = 2826,  // one stroke drawn at once
  kStrokeEntryField = 2827,
  kStrokeRadicalSelector = 2828,
  kStrokeProgressText = 2829,
  kStrokeSpeedCombo = 2830,
  kStrokeOutlineCheck = 2831,
  kStrokeFadeCheck = 2832,
  kStrokeRadicalLabel = 2833,
  kStrokeSpeedLabel = 2834,
  kStrokeMissingText = 2838,
};

// Compounds: the two lists under their labels, the two buttons and the
// compounds dictionary's button.
enum : int {
  kCompoundsStartList = 2841,
  kCompoundsOtherList = 2842,
  kPopupWordButton = 2843,
  kGoToWordButton = 2844,
  kCompoundsStartLabel = 2846,
  kCompoundsOtherLabel = 2847,
  kCompoundsDictButton = 2848,
};

// Registers the five page templates as dialog resources.
void RegisterCharInfoDialogs();
