// The card screens' state, at the bottom of their modules: the control ids
// of Manage Flashcards, Search For, Card Info, Edit Card and Statistics,
// the process-wide values the dialogs hand each other (the card shown, its
// change bits, the card edited and a new card's category), the Manage
// window's query, result and search state, and the accessors the modules
// share. UI thread only.
//
// The Manage window's handle is the application's AppManageCardsWindow
// (app/app_seams.h), which the message loop routes its keys by.
#pragma once

#include <cstdint>

#include "flash/card_search.h"
#include "platform/types.h"
#include "platform/window.h"
#include "resources/card_dialogs.h"

struct ChunkedArray;
struct DictEngine;
struct FlashcardStore;

// Manage Flashcards (3700).
enum : int {
  kManageQuickKind = 3701,
  kManageQuickOperator = 3702,
  kManageQuickValue = 3703,
  kManageQuickDate = 3704,
  kManageQuickText = 3705,
  kManageQuickInput = 3706,
  kManageConfigure = 3707,
  kManageSearch = 3708,
  kManageNewCard = 3709,
  kManageDeleteCard = 3710,
  kManageCardInfo = 3711,
  kManageBatch = 3712,
  kManageAddToCategory = 3715,
  kManageRemoveFromCategory = 3716,
  kManageCategory = 3717,
  kManageSettings = 3718,
  kManageList = 3719,
  kManageCount = 3720,
};
// Search For (3800).
enum : int {
  kSearchSortKey = 3825,
  kSearchSortDirection = 3826,
  kSearchDisplayFirst = 3827,
  kSearchDisplaySecond = 3828,
};
// Card Info: "Text / Categories" and "Statistics".
enum : int {
  kCardTextField = 4001,
  kCardScorefile = 4002,
  kCardCategoriesField = 4003,
  kCardEditButton = 4004,
  kCardResetStats = 4005,
  kCardCreated = 4006,
  kCardReviewed = 4007,
  kCardScore = 4008,
  kCardHistory = 4009,
  kCardRecord = 4010,
  kCardDifficulty = 4011,
  kCardEditCategories = 4012,
  kCardPriority = 4013,
  kCardExclude = 4014,
  kCardDontExclude = 4015,
  kCardForceAdd = 4016,
  kCardDontForceAdd = 4017,
};
// Edit Card (4030).
enum : int {
  kEditKind = 4031,
  kEditSearchInput = 4032,
  kEditSearch = 4033,
  kEditClear = 4034,
  kEditDictionary = 4035,
  kEditPrevious = 4036,
  kEditNext = 4037,
  kEditEntry = 4038,
  kEditSimpLabel = 4039,
  kEditSimp = 4040,
  kEditTrad = 4042,
  kEditPron = 4044,
  kEditChineseDefn = 4046,
  kEditWordLabel = 4047,
  kEditWord = 4048,
  kEditEnglishDefn = 4050,
  kEditInput = 4051,
  kEditLanguage = 4052,
  kEditToUser = 4053,
  kEditCancel = 4054,
  kEditDone = 4055,
};
// Statistics (3750).
enum : int {
  kStatisticsCategory = 3753,
  kStatisticsReport = 3754,
};

// The pending "*Search" blinks on this timer.
inline constexpr UINT_PTR kSearchBlinkTimer = 37129;
inline constexpr UINT kSearchBlinkPeriod = 500;
// Sent to the Manage window: run the search now.
inline constexpr UINT RunCardSearchMessage = 0x8301;
// Posted by Manage Flashcards, Organize and Statistics to themselves when
// their first read failed as they opened: the failure is said once they are
// up.
inline constexpr UINT SayFirstReadFailedMessage = 0x830D;
// Posted by Manage Flashcards and Organize to themselves when a row of a
// card list could not be read as it was drawn: the list is let go, as one
// whose read failed, and the failure said, once the drawing is done.
inline constexpr UINT RowsUnreadMessage = 0x830E;
// The pending "*Search" button's colour.
inline constexpr uint32_t kSearchBlinkRed = 255, kSearchBlinkGreen = 102, kSearchBlinkBlue = 0;

// ---- Between the dialogs ----
extern int32_t CardInfoCardId;     // the card Card Info shows; set by the opener
extern uint32_t CardInfoChanges;   // kCardChanged… bits, 0 when the sheet opens
extern int32_t EditCardId;         // the card Edit Card edits; -1 a new one (then its id)
extern int32_t NewCardCategory;    // -1 the default category, -3 none, else that category

// ---- Manage Flashcards ----
struct ManageCardsRecord {
  FlashQueryRecord query;      // the current query
  FlashQueryRecord dialogCopy;  // Search For's working copy
  ChunkedArray* results;       // the result list, or null
  uint8_t pending;
  uint8_t blinkOn;
  uint8_t wide;
  uint8_t rowsUnread;  // a row could not be read: no row is read until the list goes
  int lastWidth, lastHeight;
  HBRUSH orange;
};
extern ManageCardsRecord ManageCards;

// ---- Accessors ----
void SetCardPref(int32_t id, int32_t value);
// The dialog's text field set up in the application's font slot.
void SetUpCardField(HWND dialog, int id, uint16_t size, bool editable, bool singleLine);
// The tool button's image from the application's tool images.
void SetCardToolImage(HWND dialog, int id, int image);
// The text of a control, at most `units` - 1 units, terminated.
void GetCardItemText(HWND dialog, int id, WCHAR* text, uint32_t units);
