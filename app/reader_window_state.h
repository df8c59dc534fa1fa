// The reader's state, at the bottom of its modules: the ids of the reader
// window (1540), its dialogs and their controls, the private messages, the
// one state record of the reader (its document, windows, source and
// settings) and the accessors the reader's modules share. Reaches nothing of
// the reader above it. UI thread only.
#pragma once

#include <cstdint>

#include "app/reader_document.h"
#include "app/reader_settings.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/types.h"
#include "toolkit/pane_layout.h"
#include "toolkit/pane_windows.h"

struct MemHandle;

// Dialog templates.
enum : int {
  kReaderStartDialog = 1500,
  kReaderJumpDialog = 1520,
  kReaderWindowDialog = 1540,
  kReaderNewBookmarkDialog = 1800,
  kReaderManageBookmarksDialog = 1820,
  kReaderPopupDialog = 1840,
};

// The reader window's children, made at run time.
enum : int {
  kReaderSectionField = 1202,  // levels 0-2: 1202-1204
  kReaderTextField = 1205,
  kReaderPageUpButton = 1206,
  kReaderPageDownButton = 1207,
  kReaderPaneSplitter = 1212,
  kReaderTitleLabel = 1213,
  kReaderPercentLabel = 1214,
  kReaderDictButton = 1215,
  kReaderPlayButton = 1216,
  kReaderCardButton = 1217,
  kReaderBookmarkButton = 1218,
  kReaderCloseButton = 1219,
  kReaderPreviousCharButton = 1220,
  kReaderNextCharButton = 1221,
  kReaderWordField = 1222,
  kReaderShrinkButton = 1223,
  kReaderExtendButton = 1224,
  kReaderDefinitionField = 1225,
  kReaderPreviousResultButton = 1226,
  kReaderNextResultButton = 1227,
  kReaderSectionList = 1228,
};

// The start dialog's controls.
enum : int {
  kStartSourceCombo = 1501,
  kStartDocumentList = 1502,
  kStartChooseFile = 1503,
  kStartFileName = 1504,
  kStartEncodingLabel = 1505,
  kStartEncodingCombo = 1506,
  kStartHighlight = 1507,
  kStartPopup = 1508,
  kStartMagnify = 1509,
  kStartDocFontCombo = 1510,
  kStartDefnFontCombo = 1511,
  kStartCancel = 1512,
  kStartStart = 1513,
  kStartPageScroll = 1514,
  kStartPageScrollOnly = 1515,
  kStartDocFontLabel = 1516,
  kStartDefnFontLabel = 1517,
};

// Jump To.
enum : int {
  kJumpPercent = 1521,
  kJumpPercentGo = 1522,
  kJumpOffset = 1523,
  kJumpOffsetGo = 1524,
  kJumpBookmarks = 1525,
  kJumpBookmarkGo = 1526,
  kJumpStart = 1527,
  kJumpEnd = 1528,
  kJumpCancel = 1529,
  kJumpPercentLabel = 1530,
  kJumpOffsetLabel = 1531,
  kJumpBookmarkLabel = 1532,
};

// New Bookmark and Manage Bookmarks.
enum : int {
  kNewBookmarkName = 1801,
  kNewBookmarkReplace = 1802,
  kNewBookmarkCancel = 1803,
  kNewBookmarkCreate = 1804,
  kNewBookmarkNameLabel = 1805,
  kNewBookmarkReplaceLabel = 1806,
  kManageList = 1821,
  kManageUp = 1822,
  kManageDown = 1823,
  kManageDelete = 1824,
  kManageDone = 1825,
};

// The popup definition dialog.
enum : int {
  kPopupPreviousChar = 1841,
  kPopupNextChar = 1842,
  kPopupWordField = 1843,
  kPopupShrink = 1844,
  kPopupExtend = 1845,
  kPopupDefinitionField = 1846,
  kPopupDictButton = 1847,
  kPopupPlayButton = 1848,
  kPopupCardButton = 1849,
  kPopupPreviousResult = 1850,
  kPopupNextResult = 1851,
  kPopupDone = 1852,
};

// The jump message the Jump To dialog posts to the reader window: wParam
// the value, lParam its kind.
inline constexpr UINT kReaderJumpMessage = 0x8304;
enum ReaderJumpKind : LPARAM { kJumpToOffset = 0, kJumpToPercent = 1, kJumpToBookmark = 2 };
// A list's row text, as the lists ask their parents.
inline constexpr UINT kReaderItemTextRequest = 0x82E0;

// The text the document reads: a text handed over in memory or the
// clipboard's, owned by the reader unless notOwned.
struct ReaderMemorySource {
  uint8_t* text;
  uint32_t bytes;
  uint32_t notOwned;
};

// The reader's one record; zero while no reader runs. The settings are the
// record "LastReaderSettings" as loaded (the start dialog edits and saves
// them); the document keeps its own copy of the request.
struct ReaderStateBlock {
  ReaderDocument* document;
  HWND window;  // 1540
  HWND popup;   // 1840
  uint8_t popupOpen;
  HWND startDialog;        // 1500 while it runs
  HANDLE file;             // the text file or the temp file the document reads
  WCHAR tempName[MAX_PATH];  // the temp file to delete at close, empty when none
  ReaderMemorySource memory;
  MemHandle* definition;  // the definition text shown, 128 bytes to start
  const WCHAR* definitionLocked;
  int32_t openSectionLevel;  // the level whose list is open, -1 none
  ReaderSettings settings;
  uint8_t firstActivation;  // the next activation lays out and goes to the start position
  uint8_t updating;         // a page update is under way: the moves it makes report nothing new
  LayoutSink sink;
  SHACTIVATEINFO activateInfo;
  // The Done button of the window beneath (the start dialog), hidden while
  // the reader covers it in full screen.
  HWND coveredDoneButton;
};
extern ReaderStateBlock ReaderState;

// ---- Accessors ----
// The open document; null when none.
ReaderDocument* ReaderDoc();
// A child of the reader window or of the popup; null without it.
HWND ReaderChild(int id);
HWND PopupChild(int id);
// The document's request while one is open, else the loaded settings.
const ReaderSettings* ReaderRequest();
// The window that owns the reader's dialogs and message boxes: the reader
// window, else the start dialog.
HWND ReaderOwner();
