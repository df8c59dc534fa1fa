// The flashcard hub "Sorvi Flashcards" (3001) and the way into the
// flashcard system from the main window: the store check, a test window
// already open brought forward, the saved-session prompt, then the hub.
// The hub starts a session through the new-session sheet, chooses the
// current profile and opens the other flashcard screens through
// FlashHubScreens. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Tells a window that the profile or scorefile list changed: read it again
// (ReadBeforeScreen) and reload its choice combo. wParam kListsWriteRefused
// when the list could not be written, which the sender has said: while the
// file is refused then (another program holds it, or it is damaged), a read
// now would wait for it again and be said twice, so the window keeps what
// it shows and reads when next touched. lParam unused.
inline constexpr UINT FlashListsChangedMessage = 0x8309;
inline constexpr WPARAM kListsWriteRefused = 1;

// The screens the hub's buttons open, modal over the hub; each filled by
// the module of its screen (FillFlashcardSeams). A null entry makes its
// button do nothing.
struct FlashHubScreens {
  void (*advancedSettings)(HWND owner);   // 3004
  void (*organizeFlashcards)(HWND owner);  // 3005
  void (*manageFlashcards)(HWND owner);    // 3006
  void (*manageCategories)(HWND owner);    // 3007
  void (*manageProfiles)(HWND owner);      // 3008
  void (*importCards)(HWND owner);         // 3009
  void (*exportCards)(HWND owner);         // 3010
  void (*statistics)(HWND owner);          // 3011
};
extern FlashHubScreens HubScreens;

// From the main window's "&Open Flashcards...".
void OpenFlashcards();
// AppSeams.openFlashcards: the same; the owner is always the main window.
void OpenFlashcardsFromMain(HWND owner);
// The hub, modal over `owner`; its end value (1 Done, 16 closed). When a
// hub is already open it is brought forward (0).
INT_PTR ShowFlashHub(HWND owner);
// The test window's way back to the hub once a session opened over the
// main window ends (FlashScreens.showHubOverMainWindow).
void ShowFlashHubOverMain(HWND mainWindow);
INT_PTR FlashcardsHubDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// How a resume into the test window ended.
enum ResumeOutcome : int {
  kResumeOpened = 0,        // the test window shows the saved session
  kResumeFailed = 1,        // no session (the engine dropped a bad file)
  kResumeWindowFailed = 2,  // the window could not be made: the session is back in its file
  kResumeUnread = 3,        // the store could not be read: said, the session stays in its file
};
ResumeOutcome ResumeIntoTestWindow(HWND owner, bool fromMain);
