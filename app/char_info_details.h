// The character information sheet's details page (2800, or 2818 without
// reference data): the character magnified with its code, and the fields
// of its entry in the character reference, three chosen ones in slots or
// all of them, the rare ones only with "Rare". UI thread only.
#pragma once

#include "platform/types.h"

// Lists the reference fields of the current level, puts each slot's field
// in it (preference array 1 names them), the whole entry in 2808, and the
// code; then applies the view.
void FillCharacterDetails(HWND page);
// The slots (preference 71 = 0) or all details (1).
void ShowDetailsView(HWND page);

INT_PTR DetailsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
