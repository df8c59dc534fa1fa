// The session's event callback: what each word of a SessionEventRecord asks
// of the test window, carried out in the record's order (the end of the
// session and its messages, the questions when the answers or the due
// cards run out, card information, layout, buttons, status fields,
// definition, sketch box, strokes, choices, selectors and sound). Runs
// inside the command that caused it. UI thread only.
#pragma once

#include <cstdint>

struct SessionEventRecord;

// Passed to BuildFlashSession and ResumeFlashSession as the session's
// event callback, with SessionFieldsCallback (test_window_answer.h) as its
// text callback.
void TestWindowSessionEvent(const SessionEventRecord* event, void* userData, int32_t refresh);
