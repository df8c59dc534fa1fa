// The questions an import (or a batch relink) asks the user, as modal
// dialogs on the worker thread that asks: Ambiguous Card (6500: which of
// several dictionary entries a card means), Duplicate Card (6520: what to
// do with a card the store already holds) and Encoding Check (6540: whether
// the first characters of a text file read right). Each answer is the
// engine's result code (flash/exchange_import.h).
//
// A question belongs to the worker that asks it: while it is open it is
// the worker's `question`, so that a dialog closing under the worker can
// end it with its Stop answer; once the worker is told to stop, a question
// answers Stop without showing itself.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SearchResultList;
struct TransferWorker;

// The Stop answers: 6500 cancels, 6520 cancels, 6540 answers "No".
inline constexpr INT_PTR kAmbiguousStopAnswer = 65535;
inline constexpr INT_PTR kDuplicateStopAnswer = 7;
inline constexpr INT_PTR kEncodingStopAnswer = 1;
// The answers of OK and WM_CLOSE (the shell's Done, or the window closed).
inline constexpr INT_PTR kAmbiguousCloseAnswer = 0;
inline constexpr INT_PTR kDuplicateCloseAnswer = 3;
inline constexpr INT_PTR kEncodingCloseAnswer = 0;

// The three questions over `owner` (null allowed; a window of another
// thread stays usable). `worker` is the asking worker, or null.
INT_PTR AskAmbiguousCard(TransferWorker* worker, HWND owner, const WCHAR* cardText, const SearchResultList* entries,
                         uint32_t count);
INT_PTR AskDuplicateCard(TransferWorker* worker, HWND owner, const WCHAR* imported, const WCHAR* existing);
INT_PTR AskEncodingCheck(TransferWorker* worker, HWND owner, const WCHAR* sample);

INT_PTR AmbiguousCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DuplicateCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR EncodingCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the worker's open question with its Stop answer (any thread); false
// when none is open.
bool EndWorkerQuestion(TransferWorker* worker);
