// The pop-up definition: a small modal dialog over the current screen that
// shows dictionary entries for a text with a lookup of its own (a
// LinkLookup), steps through the results, switches dictionary and
// language, plays the pronunciation and adds the entry to the flashcards;
// from template 6620 it also has a line to search other words in. The main
// window reaches it through AppSeams; the reader, the character sheet and
// the flashcard screens call it directly. Its modules, from the top: this
// procedure, the dispatch (popup_definition_notify), the buttons' table
// (popup_definition_actions), what it shows (popup_definition_view) and
// its state (popup_definition_state). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SearchResultList;

// Set while ShowPopupDefinition runs.
extern uint8_t popupDefinitionOpen;
// Set by a screen that must not be covered by a pop-up (the character
// information sheet while it runs on its own): ShowPopupDefinition then
// does nothing.
extern uint8_t popupDefinitionBlocked;

// The pop-up of `text` over `owner`, returning when it closes. openInMain
// offers the button that takes the text to the main window; plainMode
// searches the text as a link in the dictionary `searchOption` (-1: the
// pop-up's own) and leaves out the input line, which preference 162 asks
// for otherwise. The dictionary the pop-up ends on is kept in preferences
// 46, 44 and 45 for the next one.
void ShowPopupDefinition(HWND owner, const WCHAR* text, int openInMain, int plainMode, int32_t searchOption);
// The pop-up (template 6600) over a result list the caller keeps, starting
// at `startIndex` (0 when beyond the list).
void ShowPopupDefinitionForResults(HWND owner, const SearchResultList* results, uint32_t startIndex);

// The dialog procedure of both templates.
INT_PTR PopupDefinitionDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
