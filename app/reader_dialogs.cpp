/*
 * Runs the reader's three modal dialogs: Jump To, New Bookmark and Manage Bookmarks, each opened
 * only when a reader document exists. Each procedure reads that document afresh on every message.
 * Jump To does not move the reader itself: it posts the target to the reader window and ends. The
 * bookmark dialogs change the document's bookmark list through delete, add and swap-down calls. A
 * replacement keeps its bookmark's place by moving the new bookmark up from the end. New Bookmark
 * saves the list as soon as it has changed it.
 */
#include "app/reader_dialogs.h"

#include <string>

#include "app/reader_window_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr const WCHAR* kDefaultBookmarkName = u"New Bookmark";
constexpr const WCHAR* kNoReplacement = u"None (new bookmark)";
// Units of a bookmark name the dialog reads (the document keeps fewer).
constexpr int kNameReadUnits = 32;
constexpr int kNumberUnits = 16;

// Shorthand for a message to one dialog control, with the parameters defaulting to 0.
LRESULT Item(HWND dialog, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(dialog, id, msg, wParam, lParam);
}

// `add` chooses the list type: CB_ADDSTRING for combo boxes, LB_ADDSTRING for list boxes. Each
// name goes into a zeroed buffer one unit longer than the name limit.
void AddBookmarkNames(HWND dialog, int id, UINT add) {
  ReaderDocument* doc = ReaderDoc();
  for (int32_t i = 0; i < GetBookmarkCount(doc); ++i) {
    WCHAR name[kBookmarkNameChars + 1] = {};
    GetBookmarkName(doc, i, name, kBookmarkNameChars + 1);
    Item(dialog, id, add, 0, reinterpret_cast<LPARAM>(name));
  }
}

// A number typed into a field; false when it is empty or no number.
bool FieldNumber(HWND dialog, int id, uint32_t* value) {
  WCHAR text[kNumberUnits + 1] = {};
  GetDlgItemTextW(dialog, id, text, kNumberUnits + 1);
  // Spaces anywhere are skipped and the value stops growing at UINT32_MAX. Example: "1 234" gives
  // 1234, "12a" gives false, and an empty or all-space field gives false. Only the first 16 units
  // are read.
  uint64_t n = 0;
  int digits = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p == u' ') continue;
    if (*p < u'0' || *p > u'9') return false;
    n = n * 10 + static_cast<uint64_t>(*p - u'0');
    if (n > UINT32_MAX) n = UINT32_MAX;
    ++digits;
  }
  *value = static_cast<uint32_t>(n);
  return digits > 0;
}

// Jump To: the choice goes to the reader window, which moves once the
// dialog has ended.
void Jump(HWND dialog, WPARAM value, LPARAM kind) {
  // The dialog ends even when no reader window exists to receive the jump.
  if (ReaderState.window) PostMessageW(ReaderState.window, kReaderJumpMessage, value, kind);
  EndDialog(dialog, IDOK);
}

INT_PTR JumpToDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  ReaderDocument* doc = ReaderDoc();
  switch (msg) {
    case WM_INITDIALOG: {
      uint32_t position = 0, length = 0;
      GetReaderJumpRange(doc, &position, &length);
      // Both fields start at the current position, as a percentage and as an offset; the bookmark
      // list starts on its first entry.
      SetDlgItemInt(dialog, kJumpPercent, JumpPercentOf(position, length), FALSE);
      SetDlgItemInt(dialog, kJumpOffset, position, FALSE);
      AddBookmarkNames(dialog, kJumpBookmarks, CB_ADDSTRING);
      Item(dialog, kJumpBookmarks, CB_SETCURSEL, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      uint32_t value = 0;
      switch (LOWORD(wParam)) {
        case kJumpPercentGo:
          if (FieldNumber(dialog, kJumpPercent, &value)) Jump(dialog, value, kJumpToPercent);
          return TRUE;
        case kJumpOffsetGo:
          if (FieldNumber(dialog, kJumpOffset, &value)) Jump(dialog, value, kJumpToOffset);
          return TRUE;
        case kJumpBookmarkGo: {
          const LRESULT chosen = Item(dialog, kJumpBookmarks, CB_GETCURSEL);
          if (chosen >= 0) Jump(dialog, static_cast<WPARAM>(chosen), kJumpToBookmark);
          return TRUE;
        }
        case kJumpStart:
          // Start and End are sent as percentage jumps of 0 and 100.
          Jump(dialog, 0, kJumpToPercent);
          return TRUE;
        case kJumpEnd:
          Jump(dialog, 100, kJumpToPercent);
          return TRUE;
        case kJumpCancel:
        case IDCANCEL:
        // OK (Enter) ends the dialog the same way as Cancel, without jumping.
        case IDOK:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// Replacing bookmark n keeps its place in the list: the new one is added
// last and moved up to n.
void ReplaceBookmark(ReaderDocument* doc, int32_t n, const WCHAR* name) {
  // If the delete or the add fails the reordering is skipped. The loop moves the new bookmark up
  // one place per step. Example: with A B C D and n = 1, the list becomes A C D X, then A C X D,
  // then A X C D.
  if (DeleteBookmark(doc, n) != 0 || AddBookmark(doc, name) != 0) return;
  for (int32_t i = GetBookmarkCount(doc) - 2; i >= n; --i) SwapBookmarkDown(doc, i);
}

INT_PTR NewBookmarkDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  ReaderDocument* doc = ReaderDoc();
  switch (msg) {
    case WM_INITDIALOG: {
      // With room, the name defaults to "New Bookmark" and a "None" row comes first. Without room,
      // the name of bookmark 0 is filled in and the list starts at bookmark 0, so the only choice
      // is to replace a bookmark.
      const bool room = CanAddBookmark(doc) != 0;
      WCHAR name[kBookmarkNameChars + 1] = {};
      if (room) std::char_traits<WCHAR>::copy(name, kDefaultBookmarkName, std::char_traits<WCHAR>::length(kDefaultBookmarkName));
      else
        GetBookmarkName(doc, 0, name, kBookmarkNameChars + 1);
      SetDlgItemTextW(dialog, kNewBookmarkName, name);
      if (room) Item(dialog, kNewBookmarkReplace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoReplacement));
      AddBookmarkNames(dialog, kNewBookmarkReplace, CB_ADDSTRING);
      Item(dialog, kNewBookmarkReplace, CB_SETCURSEL, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNewBookmarkCreate:
        case IDOK: {
          // Only 32 units of the typed name are read.
          WCHAR name[kNameReadUnits + 1] = {};
          GetDlgItemTextW(dialog, kNewBookmarkName, name, kNameReadUnits + 1);
          // With room the first row is "None": the rows after it are the
          // bookmarks from 0.
          const int32_t chosen = static_cast<int32_t>(Item(dialog, kNewBookmarkReplace, CB_GETCURSEL));
          // Room is checked again at the click, matching how the list was built. No selection
          // (CB_ERR, -1) gives a negative index, which adds a new bookmark.
          const int32_t replaced = CanAddBookmark(doc) ? chosen - 1 : chosen;
          if (replaced >= 0) ReplaceBookmark(doc, replaced, name);
          else
            AddBookmark(doc, name);
          // Written now, so that a failure is said while someone reads.
          if (SaveReaderBookmarks(doc) != 0)
            MessageBoxW(dialog, u"Sorry, the bookmark could not be saved.", u"Save Failed",
                        MB_OK | MB_ICONERROR | MB_TOPMOST);
          // The dialog ends with IDOK even when saving failed.
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case kNewBookmarkCancel:
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// The selection is clamped to the last bookmark. After the last bookmark is deleted, the one
// before it is selected; an empty list selects nothing.
void FillManageList(HWND dialog, int32_t selected) {
  Item(dialog, kManageList, LB_RESETCONTENT);
  AddBookmarkNames(dialog, kManageList, LB_ADDSTRING);
  const int32_t count = GetBookmarkCount(ReaderDoc());
  if (selected >= count) selected = count - 1;
  if (selected >= 0) Item(dialog, kManageList, LB_SETCURSEL, static_cast<WPARAM>(selected));
}

INT_PTR ManageBookmarksDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  ReaderDocument* doc = ReaderDoc();
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      FillManageList(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      const int32_t selected = static_cast<int32_t>(Item(dialog, kManageList, LB_GETCURSEL));
      switch (LOWORD(wParam)) {
        case kManageUp:
          // Up moves the selected bookmark by swapping it with the one above it. The list is
          // refilled, following the bookmark, only when the swap returns 0.
          if (selected > 0 && SwapBookmarkDown(doc, selected - 1) == 0) FillManageList(dialog, selected - 1);
          return TRUE;
        case kManageDown:
          if (selected >= 0 && SwapBookmarkDown(doc, selected) == 0) FillManageList(dialog, selected + 1);
          return TRUE;
        case kManageDelete:
          if (selected >= 0 && DeleteBookmark(doc, selected) == 0) FillManageList(dialog, selected);
          return TRUE;
        case kManageDone:
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, IDOK);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

// The product is taken in 64 bits, so large positions do not overflow. A length of 0 gives 0.
// Example: position 50 of length 200 gives 25.
uint32_t JumpPercentOf(uint32_t position, uint32_t length) {
  if (length == 0) return 0;
  return static_cast<uint32_t>(uint64_t{position} * 100 / length);
}

void OpenJumpToDialog() {
  // Nothing opens when no reader document exists.
  if (ReaderDoc()) RunModalOutsideFullScreen(ReaderOwner(), kReaderJumpDialog, JumpToDlgProc);
}

void OpenNewBookmarkDialog() {
  if (ReaderDoc()) RunModalOutsideFullScreen(ReaderOwner(), kReaderNewBookmarkDialog, NewBookmarkDlgProc);
}

void OpenManageBookmarksDialog() {
  if (ReaderDoc()) RunModalOutsideFullScreen(ReaderOwner(), kReaderManageBookmarksDialog, ManageBookmarksDlgProc);
}
