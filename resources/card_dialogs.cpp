#include "resources/card_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr const char16_t* kField = u"SorviFieldClass";
constexpr const char16_t* kTaphold = u"SorviTapholdClass";
constexpr const char16_t* kList = u"SorviListClass";

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kText = WS_VISIBLE | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDate = WS_TABSTOP | DTS_SHORTDATEFORMAT;
constexpr DWORD kTime = WS_TABSTOP | DTS_TIMEFORMAT;
constexpr DWORD kPage = WS_CHILD;
// The condition operators' combo: the arrow takes as much as the field is
// high (half the combo when narrower), so ">=" needs 30 units at 96 dpi
// (27 at 192).
constexpr short kOperatorWidth = 30;

// The quick row and Search on top, the list, the card buttons and the
// category below; "Settings", "Batch" and the count are placed by the
// window's layout. The value combo shows only for kinds without an
// operator, so it takes the operator's place too: category names need it.
// The operator combo is as wide as ">=" and "<=" need beside its arrow
// (kOperatorWidth).
const DialogItemTemplate kManageItems[] = {
    {3701, u"COMBOBOX", u"", kCombo, 0, 2, 2, 60, 120},
    {3702, u"COMBOBOX", u"", kCombo, 0, 64, 2, kOperatorWidth, 80},
    {3703, u"COMBOBOX", u"", kCombo, 0, 64, 2, 94, 120},
    {3704, WC_DATETIMEPICKW, u"", kDate, 0, 96, 2, 62, 12},
    {3705, kField, u"", kText, 0, 96, 2, 46, 12},
    {3706, kTaphold, u"", kShown, 0, 144, 1, 14, 13},
    {3707, u"BUTTON", u"Configure...", kPush, 0, 54, 2, 60, 12},
    {3708, u"BUTTON", u"Search", kPush, 0, 2, 16, 50, 12},
    {3719, kList, u"", kShown | WS_VSCROLL | WS_BORDER, 0, 2, 30, 156, 100},
    {3715, kTaphold, u"", kShown, 0, 2, 134, 14, 13},
    {3716, kTaphold, u"", kShown, 0, 17, 134, 14, 13},
    {3717, u"COMBOBOX", u"", kCombo, 0, 33, 134, 60, 120},
    {3710, kTaphold, u"", kShown, 0, 97, 134, 14, 13},
    {3711, kTaphold, u"", kShown, 0, 112, 134, 14, 13},
    {3709, kTaphold, u"", kShown, 0, 127, 134, 14, 13},
    {3718, u"BUTTON", u"Settings", kPush, 0, 2, 150, 60, 12},
    {3712, u"BUTTON", u"Batch", kPush, 0, 70, 150, 60, 12},
    {3720, u"STATIC", u"0", SS_RIGHT | WS_VISIBLE, 0, 134, 152, 22, 8},
};

// Three condition rows; the third has no connector. A row's second line
// holds its connector and, under the date, the time. As in the quick row,
// the value combo shows only without an operator and takes its place.
#define SORVI_CONDITION_ROW(first, y)                                           \
  {first, u"COMBOBOX", u"", kCombo, 0, 2, y, 58, 120},                          \
      {first + 1, u"COMBOBOX", u"", kCombo, 0, 62, y, kOperatorWidth, 80},      \
      {first + 2, u"COMBOBOX", u"", kCombo, 0, 62, y, 96, 120},                 \
      {first + 3, WC_DATETIMEPICKW, u"", kDate, 0, 94, y, 64, 12},              \
      {first + 4, WC_DATETIMEPICKW, u"", kTime, 0, 94, y + 14, 64, 12},         \
      {first + 5, kField, u"", kText, 0, 94, y, 48, 12},                        \
      {first + 6, kTaphold, u"", kShown, 0, 144, y - 1, 14, 13}

const DialogItemTemplate kSearchForItems[] = {
    SORVI_CONDITION_ROW(3802, 4),
    {3809, u"COMBOBOX", u"", kCombo, 0, 2, 18, 40, 60},
    SORVI_CONDITION_ROW(3810, 34),
    {3817, u"COMBOBOX", u"", kCombo, 0, 2, 48, 40, 60},
    SORVI_CONDITION_ROW(3818, 64),
    {3829, u"STATIC", u"Sort by:", kLabel, 0, 2, 94, 30, 10},
    {3825, u"COMBOBOX", u"", kCombo, 0, 34, 92, 64, 120},
    {3826, u"COMBOBOX", u"", kCombo, 0, 100, 92, 58, 60},
    {3830, u"STATIC", u"Display:", kLabel, 0, 2, 110, 30, 10},
    {3827, u"COMBOBOX", u"", kCombo, 0, 34, 108, 58, 120},
    {3831, u"STATIC", u"and", kLabel, 0, 94, 110, 14, 10},
    {3828, u"COMBOBOX", u"", kCombo, 0, 108, 108, 50, 120},
};
#undef SORVI_CONDITION_ROW

const DialogItemTemplate kCardTextItems[] = {
    {4001, kField, u"", kText | WS_VSCROLL, 0, 2, 2, 156, 60},
    {4018, u"STATIC", u"Categories:", kLabel, 0, 2, 66, 60, 10},
    {4003, kField, u"", kText | WS_VSCROLL, 0, 2, 77, 156, 24},
    {4004, u"BUTTON", u"Edit Card", kPush, 0, 2, 104, 76, 13},
    {4012, u"BUTTON", u"Edit Cats", kPush, 0, 82, 104, 76, 13},
};

// Each statistic is a label and its value beside it.
const DialogItemTemplate kCardStatsItems[] = {
    {4021, u"STATIC", u"Scorefile:", kLabel, 0, 2, 4, 40, 10},
    {4002, u"COMBOBOX", u"", kCombo, 0, 44, 2, 114, 80},
    {4023, u"STATIC", u"Created:", kLabel, 0, 2, 18, 40, 8},
    {4006, u"STATIC", u"", kLabel, 0, 44, 18, 114, 8},
    {4024, u"STATIC", u"Reviewed:", kLabel, 0, 2, 26, 40, 8},
    {4007, u"STATIC", u"", kLabel, 0, 44, 26, 114, 8},
    {4025, u"STATIC", u"Score:", kLabel, 0, 2, 34, 40, 8},
    {4008, u"STATIC", u"", kLabel, 0, 44, 34, 114, 8},
    {4026, u"STATIC", u"Diff:", kLabel, 0, 2, 42, 40, 8},
    {4011, u"STATIC", u"", kLabel, 0, 44, 42, 114, 8},
    {4027, u"STATIC", u"Record:", kLabel, 0, 2, 50, 40, 8},
    {4010, u"STATIC", u"", kLabel, 0, 44, 50, 114, 8},
    {4028, u"STATIC", u"History:", kLabel, 0, 2, 58, 40, 8},
    {4009, u"STATIC", u"", kLabel, 0, 44, 58, 114, 8},
    {4022, u"STATIC", u"Priority:", kLabel, 0, 2, 70, 40, 10},
    {4013, u"COMBOBOX", u"", kCombo, 0, 44, 68, 114, 80},
    {4016, u"BUTTON", u"Force add to pool", kPush, 0, 2, 82, 156, 12},
    {4017, u"BUTTON", u"Don't force add to pool", kPush, 0, 2, 82, 156, 12},
    {4014, u"BUTTON", u"Exclude from all sessions", kPush, 0, 2, 95, 156, 12},
    {4015, u"BUTTON", u"Don't exclude from sessions", kPush, 0, 2, 95, 156, 12},
    {4005, u"BUTTON", u"Reset Stats", kPush, 0, 2, 108, 60, 12},
};

const DialogItemTemplate kEditCardItems[] = {
    {4056, u"STATIC", u"Card Text:", kLabel, 0, 2, 4, 40, 10},
    {4031, u"COMBOBOX", u"", kCombo, 0, 44, 2, 114, 60},
    // Linked to a dictionary entry.
    {4032, kTaphold, u"", kShown, 0, 2, 17, 14, 13},
    {4033, kField, u"", kText, 0, 18, 17, 94, 13},
    {4034, kTaphold, u"", kShown, 0, 114, 17, 14, 13},
    {4035, kTaphold, u"", kShown, 0, 130, 17, 28, 13},
    {4036, kTaphold, u"", kShown, 0, 2, 32, 14, 13},
    {4037, kTaphold, u"", kShown, 0, 18, 32, 14, 13},
    {4038, kField, u"", kText | WS_VSCROLL, 0, 2, 47, 156, 66},
    // A custom Chinese card.
    {4039, u"STATIC", u"Simp:", kLabel, 0, 2, 19, 24, 10},
    {4040, kField, u"", kText, 0, 28, 17, 130, 13},
    {4041, u"STATIC", u"Trad:", kLabel, 0, 2, 34, 24, 10},
    {4042, kField, u"", kText, 0, 28, 32, 130, 13},
    {4043, u"STATIC", u"Pron:", kLabel, 0, 2, 49, 24, 10},
    {4044, kField, u"", kText, 0, 28, 47, 130, 13},
    {4045, u"STATIC", u"Defn:", kLabel, 0, 2, 64, 24, 10},
    {4046, kField, u"", kText | WS_VSCROLL, 0, 28, 62, 130, 51},
    // A custom English card.
    {4047, u"STATIC", u"Word:", kLabel, 0, 2, 19, 24, 10},
    {4048, kField, u"", kText, 0, 28, 17, 130, 13},
    {4049, u"STATIC", u"Defn:", kLabel, 0, 2, 34, 24, 10},
    {4050, kField, u"", kText | WS_VSCROLL, 0, 28, 32, 130, 81},
    {4051, kTaphold, u"", kShown, 0, 2, 116, 14, 13},
    {4052, kTaphold, u"", kShown, 0, 18, 116, 14, 13},
    {4053, u"BUTTON", u"To User", kPush, 0, 34, 116, 40, 13},
    {4054, u"BUTTON", u"Cancel", kPush, 0, 2, 132, 76, 14},
    {4055, u"BUTTON", u"Done", kPush, 0, 82, 132, 76, 14},
};

const DialogItemTemplate kStatisticsItems[] = {
    {3752, u"STATIC", u"Category:", kLabel, 0, 2, 4, 40, 10},
    {3753, u"COMBOBOX", u"", kCombo, 0, 44, 2, 114, 120},
    // Short enough for the landscape screen's page (about 115 units high):
    // the statistics scroll inside the field, never the page.
    {3754, kField, u"", kText | WS_VSCROLL, 0, 2, 18, 156, 96},
};

template <size_t N>
constexpr DialogTemplate Full(int id, const char16_t* caption, const DialogItemTemplate (&items)[N], short cy) {
  return DialogTemplate{id, caption, WS_POPUP, 0, 0, 0, 160, cy, items, static_cast<int>(N)};
}
template <size_t N>
constexpr DialogTemplate Page(int id, const char16_t* caption, const DialogItemTemplate (&items)[N]) {
  return DialogTemplate{id, caption, kPage, 0, 0, 0, 160, 120, items, static_cast<int>(N)};
}

const DialogTemplate kTemplates[] = {
    Full(kManageCardsDialogId, u"Manage Flashcards", kManageItems, 166),
    Full(kSearchForDialogId, u"Search For...", kSearchForItems, 124),
    Page(kCardTextPageId, u"Text / Categories", kCardTextItems),
    Page(kCardStatsPageId, u"Statistics", kCardStatsItems),
    Full(kEditCardDialogId, u"Edit Card", kEditCardItems, 148),
    Full(kCardStatisticsDialogId, u"Statistics", kStatisticsItems, 130),
};

}  // namespace

void RegisterCardDialogs() {
  // As RegisterDialogTemplate would, without the window half of the platform.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, static_cast<DWORD>(sizeof t));
}
