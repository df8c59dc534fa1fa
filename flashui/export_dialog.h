// "Export" (4180): what to export (all cards, the cards of chosen
// categories through the category picker, or the Manage window's search
// result when it holds one), the file format and, for text, language,
// encoding and charset, and the extras; "Start..." asks for the file and
// runs the export thread, turning into "Stop". A finished export closes the
// dialog; a failed one leaves it open with "Export...". The settings and
// the chosen categories are kept as "LastExportSettings". UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Runs the dialog modally over `owner`: 1 OK, 16 closed, 0x830A after a
// finished export.
INT_PTR OpenExportDialog(HWND owner);
INT_PTR FlashExportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
