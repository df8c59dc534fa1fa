// The user-dictionary transfer (7520): tab-separated text imported into one
// user dictionary ("Import Dictionary Entries", with "Undo" of its last
// import) or that dictionary's entries exported as text ("Export
// Dictionary Entries"), on the import and export threads of the flashcard
// transfers with target 2. The dictionary is an item of one of the
// engine's dictionary lists. Nothing is kept in the registry. UI thread
// only.
#pragma once

#include "platform/types.h"

// AppSeams.openUserDictTransfer: the dialog modal over `owner` for item
// `item` of dictionary list `list`, mode 0 import, 1 export.
void OpenUserDictTransfer(HWND owner, int list, int item, int mode);
INT_PTR UserDictTransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
