// Notices: the self-closing pop-up (the toast, a SorviFlashTextClass window,
// toolkit/control_flashtext.h) and what follows adding a flashcard.
//
// The toast is a top-level pop-up owned by the parent's top-level window,
// topmost and made the foreground window, placed over the parent's client
// area (or the screen without a parent): as a pop-up it is activated, takes
// the keys, and learns of another window's activation, which closes it.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/lookup_services.h"
#include "platform/ui.h"

// The category id that means "no category": never named in a toast.
inline constexpr int32_t kUncategorized = -3;
// Longest category name a toast shows, in characters.
inline constexpr uint32_t kToastCategoryNameMax = 40;
// The card notices' toasts.
inline constexpr uint32_t kCardToastTimeout = 500;  // ms
inline constexpr int kCardToastSize = 32;

// The pop-up with `text` in the application's interface font at `size`,
// word-wrapped to the room (the parent's client width, else the screen's)
// when wider, never cut: as wide as its widest line and as high as its lines
// (within the screen's height) plus a margin (FlashTextMargin) and the
// border on each side, centred in the room and kept inside the screen. It
// closes after `timeout` ms (0: only on a key, a tap or another window's
// activation). Null when it could not be made.
HWND ShowToast(HWND parent, const WCHAR* text, uint32_t timeout, int size, bool inverted);
// The first `length` characters of the text (all of it when 0) at the size
// of preference 95, without a time-out.
HWND ShowToastText(HWND parent, const WCHAR* text, uint32_t length);

// Tells the user what became of a card (`code`, a kCardResult...,
// engine/lookup_services.h): a toast for Added, Existed and ExistedFiled
// (with preference 208 and a real category, the category's name for Added
// and ExistedFiled), a message box for Failed, DictCannot and FileInUse.
// Ask asks what to do with a duplicate: 1 new card (Yes), 2 add the
// existing card to the category (No), 0 leave it unchanged (Cancel). 0 for
// every other code.
int ReportCardAdded(HWND parent, int code, int32_t category);

// The file a failed change was for, as a failure names it.
enum class HeldFile { kFlashcards, kUserDictionary };
// What a screen says of a change of a file that failed: `text` as it is;
// when `heldElsewhere` (another program held the file past the wait,
// SqlLockedByOtherProgram), "Sorry, the flashcard file is in use by another
// program." (or "the user dictionary") first, then `text` without its
// leading "Sorry, ": such a file is the user's to free, which no other cause
// the screen names would tell.
std::u16string HeldFileFailureText(const char16_t* text, bool heldElsewhere, HeldFile file);
// A failure said after the sentence that names its cause: `cause`, then
// `text` without its leading "Sorry, " (the cause says it already).
std::u16string CauseThenFailureText(const std::u16string& cause, const char16_t* text);

// The message of a text refused because no installed data file carries the
// code page of `encoding` (1 GB-2312, 2 Big5): `reading` for a text read
// (an import, the reader), else one written (an export).
std::u16string CodePageMissingText(uint32_t encoding, bool reading);
