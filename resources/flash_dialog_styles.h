// What the flashcard screens' dialog templates are made of: the styles of
// their kinds of control and of their pages and full-screen dialogs, and
// a template made from a table of items.
#pragma once

#include <cstddef>

#include "platform/controls.h"
#include "platform/dialog.h"

namespace flashdlg {

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kShown;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kShown;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kShown;
constexpr DWORD kLabel = SS_LEFT | kShown;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown;
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kShown;
constexpr DWORD kPage = WS_CHILD;  // a property sheet's page
constexpr DWORD kFull = WS_POPUP;  // a full-screen dialog

template <size_t N>
constexpr DialogTemplate Make(int id, const WCHAR* caption, DWORD style, short cx, short cy,
                              const DialogItemTemplate (&items)[N]) {
  return DialogTemplate{id, caption, style, 0, 0, 0, cx, cy, items, static_cast<int>(N)};
}

}  // namespace flashdlg
