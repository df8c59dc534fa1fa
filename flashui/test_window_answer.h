// The user's answer in the test window: reading it for the session (the
// text callback), the handwriting box and its recognition, the candidates,
// the soft keyboard, the syllable and character selectors, and the stroke
// box's own buttons. Commands the answer completes go to the session;
// after each, the window may be gone. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FlashSession;

// The session's text callback: what the user entered, by the entry kind,
// into `buffer` of kTypedAnswerMax + 1 units: the chosen strokes' numbers
// + 1 (unfilled strokes up to the character's count as U+E9FE), the answer
// field's text, each shown syllable selector's text (U+E9FE for an empty
// one) or each character selector's character (U+E9FE). Terminated where
// there is room. `entry` (kAnswerEntryUnits) takes the entry as shown, for
// putting it back: the entry kind, then each item with kAnswerItemEnd
// behind it: the chosen strokes' numbers + 1, the answer field's text, or
// each shown selector's text and then the selector being filled (its
// index + 1); empty without an entry. The units written into `buffer`.
int SessionFieldsCallback(WCHAR* buffer, WCHAR* entry, void* userData);
// The entry the session kept with its card put back into the controls
// (the strokes chosen, the field's text, the selectors' texts, the focus
// in the selector that was being filled), when it is of the entry kind
// laid out.
void PutBackAnswerEntry(FlashSession* session);

// Recognises the handwriting box's ink into the candidates; without a
// recogniser the no-recogniser message shows over the window and the ink
// stays. The box is cleared unless preference 146 recognises at every
// stroke.
void RecognizeTestInk();
// A stroke of the handwriting box began (timer stopped) or ended
// (recognised now, later, or only on request, by preference 146).
void OnWritingStroke(bool ended);
void ClearTestWritingBox();
void UndoTestWritingStroke();

// A candidate chosen in 1129: into the focused character selector (else
// the first); the answer is checked once every shown selector holds one
// and the session checks at once, else the next selector takes the focus.
void OnCandidateChosen(WCHAR character);
// A key of the soft keyboard: into the focused syllable selector (else the
// first), letters lowered; the answer field takes it when the entry kind
// is the field.
void OnKeyboardKey(WCHAR key);
// A key a syllable selector (1119-1122) applied: tone digits and spaces
// move on or check the answer, a backspace in an empty box goes back.
void OnSelectorKey(int id, uint32_t character, uint32_t flag);
// Checks the answer (command 10) when the session checks at once and every
// shown syllable selector holds a syllable (in tone practice ending with a
// tone digit). True when it was sent.
bool SubmitSyllablesIfComplete();

// The stroke box's buttons: Undo, Clear, and the replays of the correct
// and of the entered strokes.
void RunStrokeBoxButton(int id);
// After a layout that changed the stroke box's client size from `before`:
// the card's strokes, scaled to the box when loaded, are loaded again for
// the new size, with the strokes chosen, shown and marked kept (the window
// first laid out before it took its full size, or left full screen behind
// a box).
void RefitStrokeBox(const RECT& before);
