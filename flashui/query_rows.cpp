#include "flashui/query_rows.h"

#include <cstring>
#include <string>

#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "flash/card_search.h"
#include "flash/categories.h"
#include "flashui/card_screens_state.h"
#include "flashui/flash_fillers.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

const CriteriaRowControls SearchForRows[3] = {
    {0, 3802, 3803, 3804, 3807, 3808, 3805, 3806, 3809},
    {0, 3810, 3811, 3812, 3815, 3816, 3813, 3814, 3817},
    {0, 3818, 3819, 3820, 3823, 3824, 3821, 3822, 0},
};
const CriteriaRowControls QuickCriteriaRow = {1, 3701, 3702, 3703, 3705, 3706, 3704, 0, 0};

const OptionTable ConditionKindTable[kConditionKindRows] = {
    {"none", 0, 4 | 8},
    {"all cards", 17, 1 | 2},
    {"full card", 22, 8},
    {"category", 1, 1 | 2},
    {"exact category", 18, 2},
    {"score", 2, 1 | 2 | 4 | 8},
    {"length", 3, 2 | 4 | 8},
    {"difficulty", 4, 2 | 4 | 8},
    {"created", 5, 1 | 2 | 4 | 8},
    {"modified", 23, 2 | 4 | 8},
    {"reviewed", 7, 1},
    {"first review", 6, 2 | 4 | 8},
    {"last review", 7, 2 | 4 | 8},
    {"# reviewed", 8, 2 | 4 | 8},
    {"# correct", 9, 2 | 4 | 8},
    {"last correct", 15, 1 | 2},
    {"dictionary", 11, 2 | 8},
    {"headword", 12, 1 | 2 | 4 | 8},
    {"pron", 13, 1 | 2 | 4 | 8},
    {"defn", 21, 8},
    {"language", 14, 2 | 4 | 8},
    {"priority", 25, 2 | 8},
    {"incomplete", 16, 2},
    {"duplicate", 24, 2},
    {"Advanced...", 0, 1},
};
const OptionTable ConditionOperatorTable[9] = {
    {"=", 0, 1 | 2}, {"!=", 1, 1 | 2}, {">", 2, 1 | 8}, {"<", 3, 1 | 8}, {">=", 4, 1},
    {"<=", 5, 1},    {"~", 8, 2},      {"Y", 6, 4},     {"N", 7, 4},
};
const OptionTable ConditionConnectorTable[3] = {{"--", 0, 1}, {"AND", 1, 1}, {"OR", 2, 1}};
const OptionTable SortDirectionTable[2] = {{"ascending", 0, 1}, {"descending", 1, 1}};
const OptionTable SearchPriorityTable[7] = {
    {"1 (very high)", 2, 1}, {"2 (high)", 1, 1}, {"3 (normal)", 0, 1}, {"4 (low)", 3, 1},
    {"5 (very low)", 4, 1},  {"(excluded)", 6, 1}, {"(force added)", 5, 1},
};

namespace {

constexpr uint32_t kRowTextUnits = 40;    // 39 characters and the terminator
constexpr uint32_t kNumberUnits = 20;     // 19 characters
constexpr uint32_t kNoOperatorMask = 16;  // offered by no operator row
constexpr uint32_t kHiddenOperatorMask = 32;
// Category choices: "Uncategorized" first, then the categories.
constexpr int32_t kRowCategoryChoices = 4;

uint32_t OperatorMask(int32_t kind) {
  switch (kind) {
    case kQueryCategory: case kQueryExactCategory: case kQueryDictionary: case kQueryLanguage: case kQueryPriority:
      return kNoOperatorMask;
    case kQueryHeadword: case kQueryPron: return 2;
    case kQueryLastCorrect: return 4;
    case kQueryCreated: case kQueryModified: case kQueryFirstReview: case kQueryLastReview: return 8;
    case kQueryAllCards: case kQueryIncomplete: case kQueryDuplicate: return kHiddenOperatorMask;
    default: return 1;
  }
}

void Show(HWND dialog, int id, bool show) {
  if (id) ShowDlgItem(dialog, id, show);
}

void HideValueControls(HWND dialog, const CriteriaRowControls& row) {
  for (int id : {row.value, row.text, row.input, row.date, row.time}) Show(dialog, id, false);
}

void HideRow(HWND dialog, const CriteriaRowControls& row) {
  for (int id : {row.kind, row.op, row.connector}) Show(dialog, id, false);
  HideValueControls(dialog, row);
}

void SetPicker(HWND dialog, int id, uint32_t utc) {
  if (!id) return;
  SYSTEMTIME st{};
  SecondsToSystemTime(UtcToLocalSeconds(utc), &st);
  SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  Show(dialog, id, true);
}

}  // namespace

bool IsDateKind(int32_t kind) {
  return kind == kQueryCreated || kind == kQueryModified || kind == kQueryFirstReview || kind == kQueryLastReview;
}

int32_t ValueForKindChange(int32_t oldKind, int32_t newKind, int32_t oldValue, int32_t dateValue) {
  const auto isCategory = [](int32_t k) { return k == kQueryCategory || k == kQueryExactCategory; };
  if (isCategory(newKind) && !isCategory(oldKind)) return kCategoryUncategorized;
  if (IsDateKind(newKind) && !IsDateKind(oldKind)) return dateValue;
  return oldValue;
}

bool QuickRowOffers(int32_t kind) {
  return kind != kAdvancedKind && OptionTableHasValue(ConditionKindTable, kConditionKindRows, kind, kOfferQuickRow);
}

int32_t SelectedItemData(HWND dialog, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo) return -1;
  const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return -1;
  return static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
}

int LoadCriteriaRow(HWND dialog, const CriteriaRowControls& row, const FlashQueryCondition& c) {
  const uint32_t offer = row.quick ? kOfferQuickRow : kOfferSearchRows;
  // A kind the row does not offer selects the first row.
  int32_t kind = OptionTableHasValue(ConditionKindTable, kConditionKindRows, c.kind, offer) ? c.kind : -9999;
  kind = FillComboFromOptionTable(dialog, row.kind, kind, ConditionKindTable, kConditionKindRows, offer);
  // "Advanced..." is the quick row's last item, value 0 like "none".
  if (row.quick && c.kind == kAdvancedKind)
    SendDlgItemMessageW(dialog, row.kind, CB_SETCURSEL,
                        SendDlgItemMessageW(dialog, row.kind, CB_GETCOUNT, 0, 0) - 1, 0);
  HideValueControls(dialog, row);
  Show(dialog, row.connector, false);
  if (kind == kAdvancedKind || (row.quick && c.kind == kAdvancedKind)) {
    Show(dialog, row.op, false);
    return 0;
  }
  FillComboFromOptionTable(dialog, row.op, c.op, ConditionOperatorTable, 9, OperatorMask(kind));
  HWND value = GetDlgItem(dialog, row.value);
  switch (kind) {
    case kQueryCategory: case kQueryExactCategory:
      FillCategoryCombo(value, kRowCategoryChoices, -1, c.value);
      Show(dialog, row.value, true);
      break;
    case kQueryDictionary: {
      const uint16_t slot = FindDictSlot(AppEngine(), static_cast<uint32_t>(c.value), static_cast<uint32_t>(c.value2));
      FillDictionaryCombo(value, slot, kDictComboNone);
      Show(dialog, row.value, true);
      break;
    }
    case kQueryPriority: FillComboFromOptionTable(dialog, row.value, c.value, SearchPriorityTable, 7, 0); break;
    case kQueryLanguage:
      FillLanguageCombo(value, static_cast<uint32_t>(c.value));
      Show(dialog, row.value, true);
      break;
    case kQueryCreated: case kQueryModified: case kQueryFirstReview: case kQueryLastReview:
      SetPicker(dialog, row.date, static_cast<uint32_t>(c.value));
      SetPicker(dialog, row.time, static_cast<uint32_t>(c.value));
      break;
    case kQueryIncomplete: case kQueryAllCards: case kQueryDuplicate: break;
    default: {
      std::u16string number;
      const WCHAR* text = c.text;
      if (kind != kQueryHeadword && kind != kQueryPron) {
        const std::string digits = std::to_string(c.value);
        number.assign(digits.begin(), digits.end());
        text = number.c_str();
      }
      SendDlgItemMessageW(dialog, row.text, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
      Show(dialog, row.text, true);
      Show(dialog, row.input, true);
      InvalidateRect(GetDlgItem(dialog, row.text), nullptr, TRUE);
      break;
    }
  }
  if (!row.connector) return 0;
  FillComboFromOptionTable(dialog, row.connector, c.connector, ConditionConnectorTable, 3, 0);
  return c.connector != 0 ? 1 : 0;
}

void LoadCriteriaRows(HWND dialog, const FlashQueryRecord* query, int first, const CriteriaRowControls* rows,
                      int rowCount) {
  const int n = query->count < rowCount ? query->count : rowCount;
  int shown = 0;
  while (shown < n) {
    const int more = LoadCriteriaRow(dialog, rows[shown], query->conditions[first + shown]);
    ++shown;
    if (!more) break;
  }
  for (int i = shown; i < rowCount; ++i) HideRow(dialog, rows[i]);
}

int SaveCriteriaRow(HWND dialog, const CriteriaRowControls& row, FlashQueryCondition* c) {
  c->kind = SelectedItemData(dialog, row.kind);
  if (c->kind < 0) c->kind = 0;
  c->op = SelectedItemData(dialog, row.op);
  switch (c->kind) {
    case kQueryCategory: case kQueryExactCategory: case kQueryDictionary: case kQueryLanguage: case kQueryPriority: {
      if (SendDlgItemMessageW(dialog, row.value, CB_GETCURSEL, 0, 0) == CB_ERR) break;
      const int32_t data = SelectedItemData(dialog, row.value);
      if (c->kind != kQueryDictionary) {
        c->value = data;
      } else if (SendDlgItemMessageW(dialog, row.value, CB_GETCURSEL, 0, 0) == 0) {
        c->value = c->value2 = -1;
      } else {
        c->value = static_cast<int32_t>(GetDictCreator(AppEngine(), static_cast<uint16_t>(data)));
        c->value2 = GetDictId(AppEngine(), static_cast<uint16_t>(data));
      }
      break;
    }
    case kQueryIncomplete: case kQueryAllCards: case kQueryDuplicate: c->value = 0; break;
    case kQueryCreated: case kQueryModified: case kQueryFirstReview: case kQueryLastReview: {
      SYSTEMTIME date{}, time{};
      SendDlgItemMessageW(dialog, row.date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
      if (row.time) SendDlgItemMessageW(dialog, row.time, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
      // The quick row has no time picker: its date means local midnight.
      date.wHour = row.time ? time.wHour : 0;
      date.wMinute = row.time ? time.wMinute : 0;
      date.wSecond = row.time ? time.wSecond : 0;
      date.wMilliseconds = 0;
      c->value = static_cast<int32_t>(LocalToUtcSeconds(SystemTimeToSeconds(date)));
      break;
    }
    case kQueryHeadword: case kQueryPron:
      std::memset(c->text, 0, sizeof c->text);
      GetCardItemText(dialog, row.text, c->text, kRowTextUnits);
      break;
    case 0: break;
    default: {
      WCHAR text[kNumberUnits];
      GetCardItemText(dialog, row.text, text, kNumberUnits);
      std::string digits;
      for (const WCHAR* p = text; *p; ++p) digits += static_cast<char>(*p < 128 ? *p : '?');
      c->value = digits.empty() ? 0 : static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
      break;
    }
  }
  c->connector = row.connector && SendDlgItemMessageW(dialog, row.connector, CB_GETCURSEL, 0, 0) != CB_ERR
                     ? SelectedItemData(dialog, row.connector)
                     : 0;
  return c->connector != 0 ? 1 : 0;
}

void SaveCriteriaRows(HWND dialog, FlashQueryRecord* query, int first, const CriteriaRowControls* rows,
                      int rowCount) {
  const int n = rowCount < static_cast<int>(kQueryConditionMax) ? rowCount : static_cast<int>(kQueryConditionMax);
  int read = 0;
  while (read < n) {
    const int more = SaveCriteriaRow(dialog, rows[read], &query->conditions[first + read]);
    ++read;
    if (!more) break;
  }
  query->count = read;
}
