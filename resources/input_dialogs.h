// The dialog templates of the Input sheet's pages (1400, 1420, 1440, and
// the 1.0-style 1461, 1462, 1463) and of the Add/Edit Entry dialog (2900).
// The normal pages and the entry dialog are laid out by their procedures;
// the 1.0-style pages are shown as their templates stand.
#pragma once

void RegisterInputDialogs();
