// The condition rows of a card query on screen: the quick row of Manage
// Flashcards and the three rows of Search For, each a set of controls
// (kind, operator, value combo, text field and its input button, date and
// time pickers, connector) that show one condition and read it back; the
// option tables the rows and the sort and display combos are filled from.
#pragma once

#include <cstdint>

#include "app/combo_fillers.h"
#include "platform/types.h"

struct FlashQueryCondition;
struct FlashQueryRecord;

// The control ids of one row; 0 where the row has no such control.
struct CriteriaRowControls {
  uint16_t quick;  // 1 the quick row, 0 a Search For row
  uint16_t kind, op, value, text, input, date, time, connector;
};
extern const CriteriaRowControls SearchForRows[3];
extern const CriteriaRowControls QuickCriteriaRow;

// Flags of ConditionKindTable: where a row is offered.
enum : uint32_t {
  kOfferQuickRow = 1,
  kOfferSearchRows = 2,
  kOfferSortKey = 4,
  kOfferDisplay = 8,
};
inline constexpr uint32_t kConditionKindRows = 25;
extern const OptionTable ConditionKindTable[kConditionKindRows];
extern const OptionTable ConditionOperatorTable[9];
extern const OptionTable ConditionConnectorTable[3];
extern const OptionTable SortDirectionTable[2];
extern const OptionTable SearchPriorityTable[7];
// The index of "Advanced..." in the quick row's kind combo stands for a
// query the quick row cannot show.
inline constexpr int32_t kAdvancedKind = 0;

// Whether the kind is one of the date kinds (created, modified, first and
// last review).
bool IsDateKind(int32_t kind);
// The value a condition takes when its kind changes: -3 (uncategorized)
// on entering a category kind, `dateValue` on entering a date kind, else
// the old value.
int32_t ValueForKindChange(int32_t oldKind, int32_t newKind, int32_t oldValue, int32_t dateValue);
// Whether the quick row offers the kind.
bool QuickRowOffers(int32_t kind);

// The item data of the combo's selection; -1 when none.
int32_t SelectedItemData(HWND dialog, int comboId);

// Shows the condition in its row; 1 when the row has a connector set to
// AND or OR (a further row follows).
int LoadCriteriaRow(HWND dialog, const CriteriaRowControls& row, const FlashQueryCondition& condition);
// Shows min(count, rows) conditions from `first`, stopping after a row
// without a following one; hides the rows after the last shown.
void LoadCriteriaRows(HWND dialog, const FlashQueryRecord* query, int first, const CriteriaRowControls* rows,
                      int rowCount);
// Reads the row into the condition; 1 when a further row follows.
int SaveCriteriaRow(HWND dialog, const CriteriaRowControls& row, FlashQueryCondition* condition);
// Reads rows into the conditions from `first` until a row without a
// following one; the query's count becomes the number read.
void SaveCriteriaRows(HWND dialog, FlashQueryRecord* query, int first, const CriteriaRowControls* rows,
                      int rowCount);
