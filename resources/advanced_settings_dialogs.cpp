/*
 * Builds the dialog templates of the Advanced Settings sheet's five pages and of its Parameters
 * and Dicts dialogs as constant tables, and registers each one as an RT_DIALOG resource under its
 * id. Each page or dialog is an array of item templates that give the item's id, class, text and
 * style, then its position and size in dialog units. Two macros stamp out repeated groups: the
 * manual scoring rows and the per-level edits. kTemplates ties each array to its id, caption,
 * style and size, and RegisterAdvancedSettingsDialogs is the one call that hands them on; nothing
 * here creates a window.
 */
#include "resources/advanced_settings_dialogs.h"

#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "resources/flash_dialog_styles.h"

namespace {

using namespace flashdlg;

// Cards: language and selection, the selection's own rows (one set shows
// at a time), the day, and the limits of unlearned cards.
const DialogItemTemplate kCardsItems[] = {
    {-1, u"STATIC", u"Card Language:", kLabel, 0, 4, 6, 62, 10},
    {3551, u"COMBOBOX", u"", kCombo, 0, 68, 4, 88, 60},
    {-1, u"STATIC", u"Card Selection:", kLabel, 0, 4, 20, 62, 10},
    {3541, u"COMBOBOX", u"", kCombo, 0, 68, 18, 88, 80},
    // Random.
    {3560, u"BUTTON", u"Unlearned card ratio:", kCheck, 0, 4, 34, 96, 10},
    {3561, u"COMBOBOX", u"", kCombo, 0, 102, 32, 40, 100},
    // Frequency adjust.
    {3542, u"BUTTON", u"Don't repeat cards in session", kCheck, 0, 4, 34, 152, 10},
    // Repetition-spaced.
    {3543, u"STATIC", u"Points / day (default 100):", kLabel, 0, 4, 34, 108, 10},
    {3544, u"EDIT", u"", kEdit | ES_NUMBER, 0, 114, 32, 34, 13},
    {3562, u"BUTTON", u"Rand sort", kCheck, 0, 4, 48, 80, 10},
    // Fixed.
    {3549, u"STATIC", u"Sort by:", kLabel, 0, 4, 34, 32, 10},
    {3552, u"COMBOBOX", u"", kCombo, 0, 38, 32, 56, 60},
    {3553, u"COMBOBOX", u"", kCombo, 0, 98, 32, 40, 60},
    // The day.
    {3545, u"STATIC", u"Day type:", kLabel, 0, 4, 62, 40, 10},
    {3546, u"COMBOBOX", u"", kCombo, 0, 46, 60, 56, 60},
    {3547, u"STATIC", u"Start:", kLabel, 0, 14, 76, 28, 10},
    {3548, WC_DATETIMEPICKW, u"", DTS_TIMEFORMAT | WS_TABSTOP | kShown, 0, 46, 74, 70, 13},
    // Unlearned cards.
    {3554, u"BUTTON", u"Limit # of unlearned cards to:", kCheck, 0, 4, 90, 152, 10},
    {3555, u"COMBOBOX", u"", kCombo, 0, 14, 102, 40, 100},
    {3550, u"STATIC", u"Learned if:", kLabel, 0, 4, 118, 44, 10},
    {3556, u"COMBOBOX", u"", kCombo, 0, 50, 116, 70, 60},
    {3557, u"EDIT", u"", kEdit | ES_NUMBER, 0, 124, 116, 32, 13},
    {3559, u"STATIC", u"Prioritize by:", kLabel, 0, 4, 132, 56, 10},
    {3558, u"COMBOBOX", u"", kCombo, 0, 62, 130, 80, 60},
};

// Display: labels that are never looked up take id -1, so several items share it. The two Top
// fields combos sit edge to edge: the first starts at 46 and is 56 wide, ending at 102 where the
// second starts, and the second ends at 158 of the 160-unit width. Rows step down by 16 to 18
// units.
const DialogItemTemplate kDisplayItems[] = {
    {-1, u"STATIC", u"Test Subject Selection:", kLabel, 0, 4, 6, 88, 10},
    {3510, u"COMBOBOX", u"", kCombo, 0, 94, 4, 62, 60},
    {3511, u"BUTTON", u"Force defns from dicts:", kCheck, 0, 4, 22, 102, 10},
    {3512, u"BUTTON", u"Choose dicts", kButton, 0, 106, 20, 52, 14},
    {3513, u"BUTTON", u"Show statistics at end of session", kCheck, 0, 4, 40, 152, 10},
    {-1, u"STATIC", u"Top fields:", kLabel, 0, 4, 58, 42, 10},
    {3501, u"COMBOBOX", u"", kCombo, 0, 46, 56, 56, 100},
    {3502, u"COMBOBOX", u"", kCombo, 0, 102, 56, 56, 100},
    {3505, u"BUTTON", u"Force character set:", kCheck, 0, 4, 74, 90, 10},
    {3506, u"COMBOBOX", u"", kCombo, 0, 94, 72, 62, 60},
    {-1, u"STATIC", u"Defn size:", kLabel, 0, 4, 90, 42, 10},
    {3507, u"COMBOBOX", u"", kCombo, 0, 46, 88, 32, 100},
    {-1, u"STATIC", u"Head size:", kLabel, 0, 82, 90, 42, 10},
    {3508, u"COMBOBOX", u"", kCombo, 0, 124, 88, 32, 100},
    {-1, u"STATIC", u"Definition parts:", kLabel, 0, 4, 106, 64, 10},
    {3509, u"COMBOBOX", u"", kCombo, 0, 70, 104, 70, 60},
};

// Controls: audio, the test window's buttons, and the score and category
// buttons with what they do.
const DialogItemTemplate kControlsItems[] = {
    {3521, u"STATIC", u"Maximum audio plays:", kLabel, 0, 4, 6, 88, 10},
    {3522, u"COMBOBOX", u"", kCombo, 0, 94, 4, 60, 100},
    {3523, u"BUTTON", u"Enable audio in all cards", kCheck, 0, 4, 20, 152, 10},
    {3524, u"BUTTON", u"(auto-play)", kCheck, 0, 14, 32, 80, 10},
    {-1, u"STATIC", u"Buttons:", kLabel, 0, 4, 48, 40, 10},
    {3525, u"BUTTON", u"Back", kCheck, 0, 10, 60, 44, 10},
    {3539, u"BUTTON", u"Undo", kCheck, 0, 58, 60, 44, 10},
    {3526, u"BUTTON", u"Card Info", kCheck, 0, 104, 60, 52, 10},
    {3527, u"BUTTON", u"Delete Card", kCheck, 0, 10, 72, 56, 10},
    {3535, u"BUTTON", u"Skip Card", kCheck, 0, 70, 72, 52, 10},
    {3529, u"BUTTON", u"Score:", kCheck, 0, 10, 88, 38, 10},
    {3530, u"COMBOBOX", u"", kCombo, 0, 48, 86, 30, 60},
    {3538, u"STATIC", u"by", kLabel, 0, 80, 88, 12, 10},
    {3537, u"STATIC", u"to", kLabel, 0, 80, 88, 12, 10},
    {3531, u"EDIT", u"", kEdit, 0, 94, 86, 28, 13},
    {3532, u"COMBOBOX", u"", kCombo, 0, 124, 86, 32, 60},
    {3536, u"STATIC", u"pts", kLabel, 0, 124, 88, 20, 10},
    {3533, u"BUTTON", u"Toggle category:", kCheck, 0, 10, 104, 78, 10},
    {3534, u"COMBOBOX", u"", kCombo, 0, 88, 102, 68, 100},
};

// Tests: the multiple-choice group runs from y 4 to 98 and the free-answer group from 104; its
// lowest row (y 128, 10 high) ends at 138 in a page that kTemplates makes 142 high. The array
// follows the layout, not the ids: 3583 (taller) sits beside 3575 and 3584 beside 3579.
const DialogItemTemplate kTestsItems[] = {
    {-1, u"STATIC", u"Multiple-choice:", kLabel, 0, 4, 4, 152, 10},
    {-1, u"STATIC", u"number of choices:", kLabel, 0, 10, 18, 76, 10},
    {3571, u"COMBOBOX", u"", kCombo, 0, 88, 16, 30, 60},
    {-1, u"STATIC", u"from:", kLabel, 0, 10, 34, 24, 10},
    {3573, u"COMBOBOX", u"", kCombo, 0, 36, 32, 72, 60},
    {3574, u"BUTTON", u"Set", kButton, 0, 112, 31, 30, 14},
    {3575, u"BUTTON", u"show sketchbox", kCheck, 0, 4, 52, 80, 10},
    {3583, u"BUTTON", u"(taller)", kCheck, 0, 88, 52, 60, 10},
    {3576, u"BUTTON", u"reveal separately", kCheck, 0, 4, 64, 152, 10},
    {3585, u"BUTTON", u"allow missing sections", kCheck, 0, 4, 76, 152, 10},
    {3586, u"BUTTON", u"head/pron from dicts", kCheck, 0, 4, 88, 152, 10},
    {-1, u"STATIC", u"Free-answer:", kLabel, 0, 4, 104, 152, 10},
    {3579, u"BUTTON", u"score immediately", kCheck, 0, 10, 116, 86, 10},
    {3584, u"BUTTON", u"no kbd", kCheck, 0, 96, 116, 60, 10},
    {3582, u"BUTTON", u"ignore tones", kCheck, 0, 10, 128, 86, 10},
    {3580, u"BUTTON", u"require filled", kCheck, 0, 96, 128, 60, 10},
};

// Scoring: the scorefile and the scoring type, then the groups the type
// shows; the manual group and the automatic ones share their place.
#define SORVI_MANUAL_ROWS(base, y, check, counted, label1, label2)                            \
  {(base), u"BUTTON", (check), kCheck, 0, 4, (y) + 2, 52, 10},                                \
      {(base) + 2, u"COMBOBOX", u"", kCombo, 0, 56, (y), 26, 40},                             \
      {(base) + 1, u"EDIT", u"", kEdit | ES_NUMBER, 0, 86, (y), 32, 13},                      \
      {(base) + 3, u"STATIC", u"pts", kLabel, 0, 122, (y) + 2, 20, 10},                       \
      {(base) + 4, u"COMBOBOX", u"", kCombo, 0, 122, (y), 30, 40},                            \
      {(label1), u"STATIC", u"after", kLabel, 0, 14, (y) + 16, 22, 10},                       \
      {(base) + 5, u"COMBOBOX", u"", kCombo, 0, 38, (y) + 14, 26, 100},                       \
      {(label2), u"STATIC", (counted), kLabel, 0, 68, (y) + 16, 40, 10},                      \
      {(base) + 6, u"COMBOBOX", u"", kCombo, 0, 38, (y) + 28, 76, 60},                        \
      {(base) + 7, u"COMBOBOX", u"", kCombo, 0, 118, (y) + 28, 26, 100}
// SORVI_MANUAL_ROWS(3405, 46, ...) gives the check 3405 at y 48; combo 3407, edit 3406, label 3408
// and combo 3409 on y 46; the "after" label 3421 and combo 3410 a row lower; the "correct" label
// 3422; and combos 3411 and 3412 at y 74. The Decrease rows from 3413 at y 88 take 3413 to 3420
// and the labels 3423 and 3424 the same way. The manual rows run from y 46 to 116, over the 48 to
// 126 that the automatic groups use, and Min lies below both at 130.
const DialogItemTemplate kScoringItems[] = {
    {-1, u"STATIC", u"Scorefile:", kLabel, 0, 4, 6, 40, 10},
    {3401, u"COMBOBOX", u"", kCombo, 0, 46, 4, 72, 100},
    {3428, u"BUTTON", u"Manage", kButton, 0, 122, 3, 34, 14},
    {-1, u"STATIC", u"Scoring type:", kLabel, 0, 4, 20, 52, 10},
    {3402, u"COMBOBOX", u"", kCombo, 0, 58, 18, 70, 80},
    {3429, u"BUTTON", u"Only change once per day", kCheck, 0, 4, 34, 152, 10},
    // Both automatic kinds.
    {3434, u"BUTTON", u"Show score buttons:", kCheck, 0, 4, 50, 88, 10},
    {3435, u"COMBOBOX", u"", kCombo, 0, 92, 48, 66, 100},
    // Old Automatic.
    {3404, u"STATIC", u"Aggressiveness:", kLabel, 0, 4, 66, 62, 10},
    {3403, u"COMBOBOX", u"", kCombo, 0, 68, 64, 70, 100},
    {3432, u"STATIC", u"Difficulty scaling:", kLabel, 0, 4, 82, 70, 10},
    {3433, u"COMBOBOX", u"", kCombo, 0, 76, 80, 70, 60},
    // Automatic.
    {3436, u"BUTTON", u"Tweak Parameters...", kButton, 0, 4, 64, 84, 14},
    {3437, u"STATIC", u"If rep-spaced is early:", kLabel, 0, 4, 84, 100, 10},
    {3438, u"COMBOBOX", u"", kCombo, 0, 14, 96, 100, 60},
    {3439, u"STATIC", u"late:", kLabel, 0, 4, 114, 100, 10},
    {3440, u"COMBOBOX", u"", kCombo, 0, 14, 126, 100, 60},
    // Manual.
    SORVI_MANUAL_ROWS(3405, 46, u"Increase:", u"correct", 3421, 3422),
    SORVI_MANUAL_ROWS(3413, 88, u"Decrease:", u"incorrect", 3423, 3424),
    {3430, u"BUTTON", u"Min:", kCheck, 0, 4, 132, 30, 10},
    {3431, u"EDIT", u"", kEdit, 0, 36, 130, 36, 13},
};
#undef SORVI_MANUAL_ROWS

// Parameters: the changes per grade level (1-6, in columns), the scores
// and the difficulty's limits.
constexpr short kLevelX = 36;
// Each level's column starts 20 units after the previous one, and its edit is 18 wide, leaving 2
// units between columns. Level 6 starts at 36 + 5 × 20 = 136 and ends at 154, inside the 160-unit
// width.
constexpr short kLevelStep = 20;
// An edit for one level on row y, at x = kLevelX + (level − 1) × kLevelStep; level 4, for example,
// gives 36 + 3 × 20 = 96. The sum is computed as int and cast back to short for the position
// field.
#define SORVI_LEVEL(id, level, y) \
  { (id), u"EDIT", u"", kEdit, 0, static_cast<short>(kLevelX + ((level) - 1) * kLevelStep), (y), 18, 13 }
// A column heading at y 4 with the same x and width as that level's edits below it. SS_CENTER
// centres the digit over its column.
#define SORVI_LEVEL_HEAD(text, level) \
  { -1, u"STATIC", (text), kLabel | SS_CENTER, 0, static_cast<short>(kLevelX + ((level) - 1) * kLevelStep), 4, 18, 10 }
// Parameters: Difficulty change has an edit for all six levels, Initial score and Scale score inc
// % only for levels 4 to 6, and dec % only for levels 1 to 3. Each edit sits in its own level's
// column under the headings. The ids do not follow the rows: dec % (3470 to 3472) comes before
// Scale score inc (3473 to 3475). The multiline check at y 144, 20 high, ends at 164, within the
// 166 this dialog gets in kTemplates.
const DialogItemTemplate kParametersItems[] = {
    {-1, u"STATIC", u"Level:", kLabel, 0, 4, 4, 30, 10},
    SORVI_LEVEL_HEAD(u"1", 1), SORVI_LEVEL_HEAD(u"2", 2), SORVI_LEVEL_HEAD(u"3", 3),
    SORVI_LEVEL_HEAD(u"4", 4), SORVI_LEVEL_HEAD(u"5", 5), SORVI_LEVEL_HEAD(u"6", 6),
    {-1, u"STATIC", u"Difficulty change:", kLabel, 0, 4, 18, 100, 10},
    SORVI_LEVEL(3461, 1, 30), SORVI_LEVEL(3462, 2, 30), SORVI_LEVEL(3463, 3, 30),
    SORVI_LEVEL(3464, 4, 30), SORVI_LEVEL(3465, 5, 30), SORVI_LEVEL(3466, 6, 30),
    {-1, u"STATIC", u"Initial score:", kLabel, 0, 4, 48, 90, 10},
    SORVI_LEVEL(3467, 4, 46), SORVI_LEVEL(3468, 5, 46), SORVI_LEVEL(3469, 6, 46),
    {-1, u"STATIC", u"Scale score inc %:", kLabel, 0, 4, 64, 90, 10},
    SORVI_LEVEL(3473, 4, 62), SORVI_LEVEL(3474, 5, 62), SORVI_LEVEL(3475, 6, 62),
    {-1, u"STATIC", u"dec %:", kLabel, 0, 4, 80, 30, 10},
    SORVI_LEVEL(3470, 1, 78), SORVI_LEVEL(3471, 2, 78), SORVI_LEVEL(3472, 3, 78),
    {-1, u"STATIC", u"Min score:", kLabel, 0, 4, 98, 42, 10},
    {3476, u"EDIT", u"", kEdit, 0, 48, 96, 32, 13},
    {-1, u"STATIC", u"Max score:", kLabel, 0, 84, 98, 42, 10},
    {3477, u"EDIT", u"", kEdit, 0, 126, 96, 32, 13},
    {-1, u"STATIC", u"Min difficulty:", kLabel, 0, 4, 114, 60, 10},
    {3478, u"EDIT", u"", kEdit, 0, 64, 112, 28, 13},
    {-1, u"STATIC", u"Max:", kLabel, 0, 100, 114, 22, 10},
    {3479, u"EDIT", u"", kEdit, 0, 126, 112, 32, 13},
    {-1, u"STATIC", u"Divisor:", kLabel, 0, 4, 130, 36, 10},
    {3480, u"EDIT", u"", kEdit, 0, 42, 128, 32, 13},
    {3481, u"BUTTON", u"Don't double-decrease unlearned difficulty", kCheck | BS_MULTILINE, 0, 4, 144, 152, 20},
};
#undef SORVI_LEVEL
#undef SORVI_LEVEL_HEAD

// Dicts: the chosen dictionaries in order above the others, each list as
// wide as the dialog for the dictionaries' names, the moves between them,
// and how custom cards' definitions are used.
const DialogItemTemplate kDictsItems[] = {
    {-1, u"STATIC", u"Chosen:", kLabel, 0, 4, 4, 100, 10},
    {3592, u"LISTBOX", u"", kList, 0, 4, 14, 152, 42},
    {3596, u"BUTTON", u"Up", kButton, 0, 4, 60, 36, 14},
    {3597, u"BUTTON", u"Down", kButton, 0, 44, 60, 40, 14},
    {3595, u"BUTTON", u"> Remove", kButton, 0, 104, 60, 52, 14},
    {-1, u"STATIC", u"Available:", kLabel, 0, 4, 82, 60, 10},
    {3594, u"BUTTON", u"< Add", kButton, 0, 104, 78, 52, 14},
    {3593, u"LISTBOX", u"", kList, 0, 4, 94, 152, 34},
    {3598, u"BUTTON", u"Use custom card defns", kCheck, 0, 4, 134, 152, 10},
    {3599, u"BUTTON", u"(as a fallback)", kCheck, 0, 14, 146, 142, 10},
};

// Every page is 160 units wide, with a height that leaves room under its lowest item; Cards, for
// example, has its last combo row at y 130 in a page 146 high. Parameters and Dicts use kFull
// rather than kPage, since they are dialogs of their own opened from the Scoring and Display
// pages.
const DialogTemplate kTemplates[] = {
    Make(kCardsPageId, u"Cards", kPage, 160, 146, kCardsItems),
    Make(kDisplayPageId, u"Display", kPage, 160, 120, kDisplayItems),
    Make(kControlsPageId, u"Controls", kPage, 160, 116, kControlsItems),
    Make(kTestsPageId, u"Tests", kPage, 160, 142, kTestsItems),
    Make(kScoringPageId, u"Scoring", kPage, 160, 146, kScoringItems),
    Make(kScoreParametersDialogId, u"Parameters", kFull, 160, 166, kParametersItems),
    Make(kChooseDictsDialogId, u"Dicts", kFull, 160, 158, kDictsItems),
};

}  // namespace

// Registers each template in kTemplates as an RT_DIALOG resource under its id cast to WORD. All
// ids here lie between 3400 and 3590, so none is cut. What is registered is the DialogTemplate
// itself, which points at this file's item arrays; those have static storage, so the pointers stay
// valid for the whole run of the program.
void RegisterAdvancedSettingsDialogs() {
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}
