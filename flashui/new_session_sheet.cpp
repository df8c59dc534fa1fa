#include "flashui/new_session_sheet.h"

#include <algorithm>

#include "app/app_seams.h"
#include "app/input_sheet.h"
#include "app/input_sheet_state.h"
#include "engine/dict_engine.h"
#include "engine/engine_time.h"
#include "engine/string_utils.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flash/session.h"
#include "flash/session_queries.h"
#include "flashui/category_tree.h"
#include "flashui/flash_fillers.h"
#include "flashui/session_setup_rules.h"
#include "flashui/setting_binders.h"
#include "flashui/store_failure.h"
#include "flashui/test_window.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_events.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "platform/window.h"
#include "resources/flash_session_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

HWND NewSessionPageWindows[kNewSessionPageCount];

namespace {


constexpr char16_t kSheetTitle[] = u"New Flashcard Session";

// The type and language the Fields dialog works on, taken when Customize
// was pressed.
int32_t FieldsType = 0;
int32_t FieldsLanguage = 0;

// The Categories page's own copy of the tree rows, and its last size.
CategoryTreeRow* CategoryRows = nullptr;
int32_t CategoryRowCount = 0;
RECT CategoryPageRect{};

bool EngineStrokes() { return QueryEngineCapability(AppEngine(), 3, 0) != 0; }
bool EngineAudio() { return QueryEngineCapability(AppEngine(), 4, 0) != 0; }

void Show(HWND dialog, int id, bool shown) { SetDlgItemShown(dialog, id, shown); }
// The control's own visibility: pages are saved while the sheet closes,
// when nothing of it is on the screen any more.
bool Shown(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item && (static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)) & WS_VISIBLE) != 0;
}

int32_t ComboValue(HWND dialog, int id, int32_t none) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (at < 0 || !Shown(dialog, id)) return none;
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

bool Checked(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND dialog, int id, bool on) {
  SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- Test Setup ----

struct SetupState {
  int32_t type;
  int32_t language;
  TestSetupCapabilities caps;
  TestSetupPlan plan;
};

SetupState CurrentSetup() {
  SetupState s{};
  s.type = ProfileSettingNumber(kProType);
  s.language = ProfileSettingNumber(kProLanguage);
  s.caps = TestSetupCapabilitiesFor(EngineStrokes(), EngineAudio(), s.language, s.type,
                                    ProfileSettingNumber(kProCardselection));
  s.plan = PlanTestSetup(s.caps, s.type, ProfileSettingNumber(kProFieldselection));
  return s;
}

// Fills 3131 for the show value; hides it (and its label) when the type
// asks nothing or the show value leaves nothing to ask.
void FillAskCombo(HWND page, const SetupState& s, int32_t show, int32_t keep) {
  uint32_t mask = 0;
  if (s.plan.askCombo) mask = GetFlashFieldMask(AppEngine(), s.language, s.type, 1, 1, show);
  const bool shown = mask != 0 && SimpleAskSetting(s.type) >= 0;
  if (shown) FillComboFromOptionTable(page, 3131, keep, kAskFieldTable, RowsOf(kAskFieldTable), mask);
  Show(page, 3130, shown);
  Show(page, 3131, shown);
}

void LoadTestSetupPage(HWND page) {
  if (!ReadSheetSettings(page)) return;
  const int32_t language = ProfileSettingNumber(kProLanguage);
  const int32_t type = FillSettingCombo(page, 3106, kProType, kTestTypeTable, RowsOf(kTestTypeTable),
                                        TestTypeMask(language, EngineStrokes()));
  // A stored type the card language does not offer (the language changed
  // since) is shown as the first one offered: that is the type the page
  // sets up and Start Session starts.
  if (type >= 0 && type != ProfileSettingNumber(kProType)) SetProfileSettingNumber(kProType, type);
  const SetupState s = CurrentSetup();
  const TestSetupPlan& p = s.plan;
  Show(page, 3132, p.cardCount);
  Show(page, 3124, p.cardCount);
  if (p.cardCount) FillSettingCombo(page, 3124, kProCardcount, kCardCountTable, RowsOf(kCardCountTable), 0);
  for (int id : {3126, 3127, 3133}) Show(page, id, p.repeat);
  LoadCheckFromSetting(page, 3126, kProCardrepeatincorrect, false);
  LoadCheckFromSetting(page, 3127, kProCardrepeatincorrectloop, false);
  LoadCheckFromSetting(page, 3133, kProCardrepeatincorrectshuffle, false);
  FillSettingCombo(page, 3134, kProSavesessionprompttype, kSaveSessionTable, RowsOf(kSaveSessionTable), 0);
  Show(page, 3128, p.showCombo);
  Show(page, 3129, p.showCombo);
  if (p.showCombo) {
    const uint32_t mask = GetFlashFieldMask(AppEngine(), s.language, s.type, 1, 0, 0);
    const int32_t show = FillSettingCombo(page, 3129, static_cast<uint32_t>(SimpleShowSetting(s.type)),
                                          kShowFieldTable, RowsOf(kShowFieldTable), mask);
    Show(page, 3128, show >= 0);
    const int32_t askSetting = SimpleAskSetting(s.type);
    FillAskCombo(page, s, show, askSetting >= 0 ? ProfileSettingNumber(static_cast<uint32_t>(askSetting)) : 0);
  } else {
    Show(page, 3130, false);
    Show(page, 3131, false);
  }
  Show(page, 3117, p.testOn);
  Show(page, 3119, p.testOn);
  Show(page, 3120, p.testOn);
  Show(page, 3121, p.writing);
  Show(page, 3122, p.listening);
  if (p.testOn) {
    LoadCheckFromSetting(page, 3120, kProTypeFieldReading, false);
    if (p.writing) LoadCheckFromSetting(page, 3121, kProTypeFieldWriting, false);
    if (p.listening) LoadCheckFromSetting(page, 3122, kProTypeFieldListening, false);
  }
  Show(page, 3125, p.ranges);
}

void SaveTestSetupPage(HWND page) {
  const SetupState s = CurrentSetup();
  const TestSetupPlan& p = s.plan;
  if (p.cardCount) SaveComboToSetting(page, 3124, kProCardcount);
  if (p.repeat) {
    SaveCheckToSetting(page, 3126, kProCardrepeatincorrect, false);
    SaveCheckToSetting(page, 3127, kProCardrepeatincorrectloop, false);
    SaveCheckToSetting(page, 3133, kProCardrepeatincorrectshuffle, false);
  }
  SaveComboToSetting(page, 3134, kProSavesessionprompttype);
  if (p.showCombo && Shown(page, 3129))
    SaveComboToSetting(page, 3129, static_cast<uint32_t>(SimpleShowSetting(s.type)));
  if (p.askCombo && SimpleAskSetting(s.type) >= 0 && Shown(page, 3131))
    SaveComboToSetting(page, 3131, static_cast<uint32_t>(SimpleAskSetting(s.type)));
  if (p.testOn) {
    SaveCheckToSetting(page, 3120, kProTypeFieldReading, false);
    if (p.writing) SaveCheckToSetting(page, 3121, kProTypeFieldWriting, false);
    if (p.listening) SaveCheckToSetting(page, 3122, kProTypeFieldListening, false);
  }
}

void OnTestSetupCommand(HWND page, int id, int code) {
  if (id == 3106 && code == CBN_SELCHANGE) {
    const int32_t type = ComboValue(page, 3106, -1);
    SaveTestSetupPage(page);
    if (type >= 0) SetProfileSettingNumber(kProType, type);
    LoadTestSetupPage(page);
  } else if (id == 3129 && code == CBN_SELCHANGE) {
    const int32_t show = ComboValue(page, 3129, -1);
    if (show < 0) return;
    FillAskCombo(page, CurrentSetup(), show, ComboValue(page, 3131, 0));
  } else if (id == 3119 && code == BN_CLICKED) {
    FieldsType = ProfileSettingNumber(kProType);
    FieldsLanguage = ProfileSettingNumber(kProLanguage);
    DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kSessionFieldsDialogId), page, SessionFieldsDlgProc, 0);
  } else if (id == 3125 && code == BN_CLICKED) {
    DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kScoreRangesDialogId), page, ScoreRangesDlgProc, 0);
  } else if (id == 3104 && code == BN_CLICKED) {
    StartNewSession(page);
  }
}

// ---- Categories ----

void LoadCategoriesPage(HWND page) {
  if (!ReadSheetSettings(page)) return;
  if (CategoryRows) LocalFree(CategoryRows);
  CategoryRows = GetCategoryTreeRows(AppStore(), &CategoryRowCount, 1);
  if (!CategoryRows) CategoryRowCount = 0;
  ProfileSettingValue v{0, nullptr};
  const int read = AppStore() ? GetProfileSetting(AppStore(), kProCategories, &v) : 1;
  if (read == kFlashUnread) {
    // No marks to show, and so none to save.
    if (CategoryRows) LocalFree(CategoryRows);
    CategoryRows = nullptr;
    CategoryRowCount = 0;
  } else if (read != 0) {
    // A profile without a category list tests every card: show that.
    for (int32_t i = 0; i < CategoryRowCount; ++i) CategoryRows[i].flags |= kCategoryRowMarked;
  } else {
    MarkCategoriesFromIdText(CategoryRows, CategoryRowCount, v.text, true);
  }
  if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
  HWND tree = GetDlgItem(page, 3305);
  UpdateCategoryTree(tree, CategoryRows, CategoryRowCount, nullptr, 0, true, false);
  RevealCheckedCategories(tree, CategoryRows, CategoryRowCount, false);
  GetClientRect(page, &CategoryPageRect);
  LayoutCategoryTreePage(page, kCategoryTreePage);
}

void SaveCategoriesPage(HWND page) {
  if (!CategoryRows || SheetSettingsUnread()) return;
  WCHAR* text = JoinMarkedCategoryIds(GetDlgItem(page, 3305), CategoryRows, CategoryRowCount);
  const ProfileSettingValue v{0, text ? text : u""};
  if (AppStore()) SetProfileSetting(AppStore(), kProCategories, &v);
  if (text) LocalFree(text);
}

void OnCategoriesNotify(HWND page, const NMHDR* hdr) {
  if (hdr->idFrom == 3305) PostCategoryCheckToggle(page, hdr);
}

// ---- Card Filter ----

struct CategoryFilterRow {
  int check, rule, combo;
};
constexpr CategoryFilterRow kCategoryFilterRows[2] = {{3220, 3221, 3222}, {3223, 3224, 3225}};

void SetPickers(HWND page, uint32_t utc) {
  SYSTEMTIME st{};
  SecondsToSystemTime(UtcToLocalSeconds(utc), &st);
  for (int id : {3211, 3212})
    SendDlgItemMessageW(page, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

uint32_t PickedUtc(HWND page) {
  SYSTEMTIME date{}, time{};
  SendDlgItemMessageW(page, 3211, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
  SendDlgItemMessageW(page, 3212, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  date.wHour = time.wHour;
  date.wMinute = time.wMinute;
  date.wSecond = time.wSecond;
  date.wMilliseconds = 0;
  return LocalToUtcSeconds(SystemTimeToSeconds(date));
}

bool WithinCompare(int32_t compare) { return compare == 2 || compare == 3; }

void LoadCardFilterPage(HWND page) {
  if (!ReadSheetSettings(page)) return;
  LoadCheckFromSetting(page, 3208, kProLimittime, false);
  FillSettingCombo(page, 3209, kProLimittimemode, kTimeKindTable, RowsOf(kTimeKindTable), 0);
  const int32_t compare =
      FillSettingCombo(page, 3210, kProLimittimecompare, kTimeCompareTable, RowsOf(kTimeCompareTable), 0);
  const bool within = WithinCompare(compare);
  Show(page, 3211, !within);
  Show(page, 3212, !within);
  Show(page, 3226, within);
  Show(page, 3227, within);
  if (within) {
    FillSettingCombo(page, 3226, kProLimittimeunits, kTimeUnitTable, RowsOf(kTimeUnitTable), 0);
    LoadEditFromSetting(page, 3227, kProLimittimetime);
  } else {
    SetPickers(page, static_cast<uint32_t>(ProfileSettingNumber(kProLimittimetime)));
  }
  LoadCheckFromSetting(page, 3213, kProLimitscore, false);
  LoadEditFromSetting(page, 3214, kProLimitscorestart);
  LoadEditFromSetting(page, 3215, kProLimitscoreend);
  LoadCheckFromSetting(page, 3216, kProLimitreviewed, false);
  FillSettingCombo(page, 3228, kProLimitreviewedtype, kReviewKindTable, RowsOf(kReviewKindTable), 0);
  FillSettingCombo(page, 3217, kProLimitreviewedcompare, kCountCompareTable, RowsOf(kCountCompareTable), 0);
  LoadEditFromSetting(page, 3218, kProLimitreviewedcount);
  LoadCheckFromSetting(page, 3229, kProLimitrow, false);
  FillSettingCombo(page, 3230, kProLimitrowtype, kRowKindTable, RowsOf(kRowKindTable), 0);
  LoadEditFromSetting(page, 3231, kProLimitrowamount);

  int32_t* ids = nullptr;
  uint32_t total = 0, required = 0;
  if (!AppStore() || ReadCategorySelection(AppStore(), &ids, &total, &required) != 0) total = required = 0;
  for (uint32_t r = 0; r < 2; ++r) {
    const CategoryFilterRow& row = kCategoryFilterRows[r];
    SetChecked(page, row.check, total >= r + 1);
    FillComboFromOptionTable(page, row.rule, required >= r + 1 ? 1 : 0, kCategoryRuleTable,
                             RowsOf(kCategoryRuleTable), 0);
    FillCategoryCombo(GetDlgItem(page, row.combo), 1, 0, ids && r < total ? ids[r] : 0);
  }
  if (ids) LocalFree(ids);
}

void SaveCardFilterPage(HWND page) {
  if (SheetSettingsUnread()) return;
  SaveCheckToSetting(page, 3208, kProLimittime, false);
  SaveComboToSetting(page, 3209, kProLimittimemode);
  const int32_t compare = SaveComboToSetting(page, 3210, kProLimittimecompare);
  if (WithinCompare(compare)) {
    SaveComboToSetting(page, 3226, kProLimittimeunits);
    SaveEditToSetting(page, 3227, kProLimittimetime);
  } else {
    SetProfileSettingNumber(kProLimittimetime, static_cast<int32_t>(PickedUtc(page)));
  }
  SaveCheckToSetting(page, 3213, kProLimitscore, false);
  SaveEditToSetting(page, 3214, kProLimitscorestart);
  SaveEditToSetting(page, 3215, kProLimitscoreend);
  SaveCheckToSetting(page, 3216, kProLimitreviewed, false);
  SaveComboToSetting(page, 3228, kProLimitreviewedtype);
  SaveComboToSetting(page, 3217, kProLimitreviewedcompare);
  SaveEditToSetting(page, 3218, kProLimitreviewedcount);
  SaveCheckToSetting(page, 3229, kProLimitrow, false);
  SaveComboToSetting(page, 3230, kProLimitrowtype);
  SaveEditToSetting(page, 3231, kProLimitrowamount);

  // Required rows first, then the excluded ones.
  int32_t ids[2] = {};
  uint32_t total = 0, required = 0;
  for (int pass = 1; pass >= 0; --pass)
    for (const CategoryFilterRow& row : kCategoryFilterRows) {
      if (!Checked(page, row.check) || ComboValue(page, row.rule, 0) != pass) continue;
      ids[total++] = ComboValue(page, row.combo, 0);
      if (pass == 1) ++required;
    }
  if (AppStore()) WriteCategorySelection(AppStore(), ids, total, required);
}

void OnCardFilterCommand(HWND page, int id, int code) {
  if (code != CBN_SELCHANGE) return;
  uint32_t setting = 0;
  switch (id) {
    case 3209: setting = kProLimittimemode; break;
    case 3210: setting = kProLimittimecompare; break;
    case 3217: setting = kProLimitreviewedcompare; break;
    case 3226: setting = kProLimittimeunits; break;
    default: return;
  }
  const int32_t value = ComboValue(page, id, -1);
  SaveCardFilterPage(page);
  if (value >= 0) SetProfileSettingNumber(setting, value);
  LoadCardFilterPage(page);
}

// ---- Pages ----

void SavePage(int index) {
  HWND page = NewSessionPageWindows[index];
  if (!page) return;
  if (index == kTestSetupPage) SaveTestSetupPage(page);
  else if (index == kCategoriesPage) SaveCategoriesPage(page);
  else SaveCardFilterPage(page);
}

// What every page does with the common messages; true when handled.
bool PageCommon(int index, HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    // Into the cache; the sheet writes it once it has closed.
    SavePage(index);
    NewSessionPageWindows[index] = nullptr;
    return false;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_PAGEFOCUS) {
    SetActiveWindow(page);
    SetFocus(page);
    return true;
  }
  return false;
}

}  // namespace

void SaveNewSessionPages() {
  for (int i = 0; i < kNewSessionPageCount; ++i) SavePage(i);
}

INT_PTR TestSetupPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (PageCommon(kTestSetupPage, page, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      NewSessionPageWindows[kTestSetupPage] = page;
      LoadTestSetupPage(page);
      return TRUE;
    case WM_COMMAND:
      OnTestSetupCommand(page, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CategoriesPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (PageCommon(kCategoriesPage, page, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      NewSessionPageWindows[kCategoriesPage] = page;
      LoadCategoriesPage(page);
      return TRUE;
    case WM_SIZE: {
      RECT r{};
      GetClientRect(page, &r);
      if (r.right != CategoryPageRect.right || r.bottom != CategoryPageRect.bottom) {
        CategoryPageRect = r;
        LayoutCategoryTreePage(page, kCategoryTreePage);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == 3301 || LOWORD(wParam) == 3302))
        SetAllTreeChecks(GetDlgItem(page, 3305), CategoryRows, CategoryRowCount, LOWORD(wParam) == 3301);
      return TRUE;
    case WM_NOTIFY:
      OnCategoriesNotify(page, reinterpret_cast<const NMHDR*>(lParam));
      return FALSE;
    case kToggleCategoryMessage:
      ToggleCategoryCheck(GetDlgItem(page, 3305), CategoryRows, CategoryRowCount,
                          reinterpret_cast<HTREEITEM>(lParam));
      return TRUE;
    case WM_NCDESTROY:
      if (CategoryRows) LocalFree(CategoryRows);
      CategoryRows = nullptr;
      CategoryRowCount = 0;
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CardFilterPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (PageCommon(kCardFilterPage, page, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG:
      NewSessionPageWindows[kCardFilterPage] = page;
      LoadCardFilterPage(page);
      return TRUE;
    case WM_COMMAND:
      OnCardFilterCommand(page, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Fields ----

namespace {

struct FieldsRow {
  int first;  // label; then Show label, Show combo, Ask label, Ask combo
  int32_t direction;
};
constexpr FieldsRow kFieldsRows[3] = {{3354, 1}, {3359, 2}, {3364, 3}};

bool FieldsRowShown(int32_t direction) {
  if (direction == 2) return FieldsType != kSheetTonePractice;
  if (direction == 3) return EngineAudio() && FieldsLanguage != 0;
  return true;
}
bool FieldsHasAsk() { return FieldsType == kSheetMultipleChoice || FieldsType == kSheetFreeAnswer; }

void FillFieldsAsk(HWND dialog, const FieldsRow& row, int32_t show) {
  const int32_t setting = MapPromptToCode(FieldsType, row.direction, 1);
  uint32_t mask = 0;
  if (FieldsHasAsk() && setting >= 0 && FieldsRowShown(row.direction))
    mask = GetFlashFieldMask(AppEngine(), FieldsLanguage, FieldsType, row.direction, 1, show);
  Show(dialog, row.first + 3, mask != 0);
  Show(dialog, row.first + 4, mask != 0);
  if (mask)
    FillSettingCombo(dialog, row.first + 4, static_cast<uint32_t>(setting), kAskFieldTable, RowsOf(kAskFieldTable),
                     mask);
}

void LoadFieldsDialog(HWND dialog) {
  if (!ReadSheetSettings(dialog)) return;
  SetDlgItemTextW(dialog, 3351, reinterpret_cast<const WCHAR*>(FieldsHeading(FieldsType)));
  for (const FieldsRow& row : kFieldsRows) {
    const bool shown = FieldsRowShown(row.direction);
    for (int id = row.first; id < row.first + 3; ++id) Show(dialog, id, shown);
    const int32_t setting = MapPromptToCode(FieldsType, row.direction, 0);
    int32_t show = -1;
    if (shown && setting >= 0) {
      const uint32_t mask = GetFlashFieldMask(AppEngine(), FieldsLanguage, FieldsType, row.direction, 0, 0);
      show = FillSettingCombo(dialog, row.first + 2, static_cast<uint32_t>(setting), kShowFieldTable,
                              RowsOf(kShowFieldTable), mask);
    }
    FillFieldsAsk(dialog, row, show);
  }
}

void SaveFieldsDialog(HWND dialog) {
  for (const FieldsRow& row : kFieldsRows) {
    const int32_t show = MapPromptToCode(FieldsType, row.direction, 0);
    const int32_t ask = MapPromptToCode(FieldsType, row.direction, 1);
    if (show >= 0 && Shown(dialog, row.first + 2))
      SaveComboToSetting(dialog, row.first + 2, static_cast<uint32_t>(show));
    if (ask >= 0 && Shown(dialog, row.first + 4))
      SaveComboToSetting(dialog, row.first + 4, static_cast<uint32_t>(ask));
  }
}

// ---- Score ranges ----

struct RangeRow {
  int label, start, showLabel, show, askLabel, ask;
};
constexpr RangeRow kRangeRowTable[kRangeRows] = {
    {3183, 0, 3184, 3150, 3192, 3160},    {0, 3141, 3185, 3151, 3193, 3161}, {0, 3142, 3186, 3152, 3194, 3162},
    {0, 3143, 3187, 3153, 3195, 3163},    {0, 3144, 3188, 3154, 3196, 3134}, {0, 3145, 3189, 3155, 3197, 3165},
    {0, 3146, 3190, 3156, 3198, 3166},    {0, 3147, 3191, 3157, 3199, 3167},
};

int32_t RangesType() { return ProfileSettingNumber(kProType); }
int32_t RangesLanguage() { return ProfileSettingNumber(kProLanguage); }

void FillRangeAsk(HWND dialog, const RangeRow& row, int32_t show, int32_t ask) {
  const uint32_t mask = GetFlashFieldMask(AppEngine(), RangesLanguage(), RangesType(), 1, 1, show);
  Show(dialog, row.askLabel, mask != 0);
  Show(dialog, row.ask, mask != 0);
  if (mask) FillComboFromOptionTable(dialog, row.ask, ask, kShortAskFieldTable, RowsOf(kShortAskFieldTable), mask);
}

void LoadRangesDialog(HWND dialog) {
  if (!ReadSheetSettings(dialog)) return;
  int32_t *starts = nullptr, *shows = nullptr, *asks = nullptr;
  const int n = AppStore() ? ReadScoreFilterSettings(AppStore(), static_cast<uint32_t>(RangesType()), &starts, &shows, &asks)
                        : 0;
  int32_t allStarts[kRangeRows] = {};
  ExtendRangeStarts(starts, n, allStarts);
  const uint32_t showMask = GetFlashFieldMask(AppEngine(), RangesLanguage(), RangesType(), 1, 0, 0);
  for (int i = 0; i < kRangeRows; ++i) {
    const RangeRow& row = kRangeRowTable[i];
    if (row.start) {
      WCHAR text[24] = {};
      WideFromInt(text, allStarts[i]);
      SetDlgItemTextW(dialog, row.start, text);
    }
    const int32_t show = FillComboFromOptionTable(dialog, row.show, shows && i < n ? shows[i] : 0, kShortShowFieldTable,
                                                  RowsOf(kShortShowFieldTable), showMask);
    Show(dialog, row.showLabel, show >= 0);
    FillRangeAsk(dialog, row, show, asks && i < n ? asks[i] : 0);
  }
  for (int32_t* p : {starts, shows, asks})
    if (p) LocalFree(p);
}

void SaveRangesDialog(HWND dialog) {
  if (SheetSettingsUnread()) return;
  int32_t starts[kRangeRows] = {}, shows[kRangeRows] = {}, asks[kRangeRows] = {};
  for (int i = 0; i < kRangeRows; ++i) {
    const RangeRow& row = kRangeRowTable[i];
    if (row.start) {
      WCHAR text[20] = {};
      GetDlgItemTextW(dialog, row.start, text, 20);
      starts[i] = WideToInt(text);
    }
    shows[i] = std::max(ComboValue(dialog, row.show, 0), 0);
    asks[i] = std::max(ComboValue(dialog, row.ask, 0), 0);
  }
  if (AppStore()) WriteScoreFilterSettings(AppStore(), static_cast<uint32_t>(RangesType()), starts, shows, asks, kRangeRows);
}

// Done, or a close of the dialog's own (there is no cancel), keeps what it
// shows; ended unanswered (the program's close) it keeps nothing.
void AnswerSubDialog(HWND dialog, INT_PTR result, void (*save)(HWND)) {
  save(dialog);
  EndDialog(dialog, result);
}

}  // namespace

INT_PTR SessionFieldsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      LoadFieldsDialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) AnswerSubDialog(dialog, 1, SaveFieldsDialog);
      else if (id == IDCANCEL) AnswerSubDialog(dialog, 16, SaveFieldsDialog);
      else if (HIWORD(wParam) == CBN_SELCHANGE && FieldsHasAsk())
        for (const FieldsRow& row : kFieldsRows)
          if (id == row.first + 2) FillFieldsAsk(dialog, row, ComboValue(dialog, id, -1));
      return TRUE;
    }
    case WM_CLOSE:
      AnswerSubDialog(dialog, 16, SaveFieldsDialog);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR ScoreRangesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      LoadRangesDialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) AnswerSubDialog(dialog, 1, SaveRangesDialog);
      else if (id == IDCANCEL) AnswerSubDialog(dialog, 16, SaveRangesDialog);
      else if (HIWORD(wParam) == CBN_SELCHANGE)
        for (const RangeRow& row : kRangeRowTable)
          if (id == row.show) FillRangeAsk(dialog, row, ComboValue(dialog, id, 0), ComboValue(dialog, row.ask, 0));
      return TRUE;
    }
    case WM_CLOSE:
      AnswerSubDialog(dialog, 16, SaveRangesDialog);
      return TRUE;
    default:
      return FALSE;
  }
}

bool StartNewSession(HWND page) {
  if (AppTestWindow) {
    SetForegroundWindow(AppTestWindow);
    return false;
  }
  FlashcardStore* store = AppStore();
  if (!store) return false;
  HWND sheet = GetParent(page);
  // Building a session writes the store.
  if (RefuseStoreChange(sheet)) return false;
  SaveNewSessionPages();
  SaveCurrentProfileSettings(store);
  const WCHAR* invalid = ValidateProfileForSession(store);
  FlashSession* session =
      invalid ? nullptr : BuildFlashSession(store, TestWindowSessionEvent, SessionFieldsCallback, nullptr, nullptr);
  if (!session) {
    const StartRefusal r = PlanStartRefusal(invalid, StoreFileRefused());
    if (r.storeFailure) SayStoreFailure(sheet, r.text, r.caption, MB_OK | MB_ICONERROR | MB_TOPMOST);
    else
      MessageBoxW(sheet, r.text, r.caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  HWND hub = FlashHubWindow ? FlashHubWindow : GetWindow(sheet, GW_OWNER);
  SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  if (!OpenTestWindow(session, hub, false)) {
    // Nothing would ever show or free it.
    FreeFlashSession(session);
    CurrentFlashSession = nullptr;
    return false;
  }
  return true;
}

INT_PTR OpenNewSessionSheet(HWND owner, int startPage) {
  for (HWND& w : NewSessionPageWindows) w = nullptr;
  if (!BeginSettingsSheet(owner, kSheetTitle)) return 0;
  const int templates[kNewSessionPageCount] = {kTestSetupPageId, kCategoriesPageId, kCardFilterPageId};
  const DLGPROC procs[kNewSessionPageCount] = {TestSetupPageProc, CategoriesPageProc, CardFilterPageProc};
  const INT_PTR result =
      RunPageSheet(owner, kSheetTitle, templates, procs, kNewSessionPageCount,
                   startPage < 0 || startPage >= kNewSessionPageCount ? 0 : startPage, InputSheetCallback);
  FinishSettingsSheet(owner, result);
  return result;
}
