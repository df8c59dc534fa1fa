// The character information sheet's stroke order page (2820, or 2839
// without stroke data): the character's strokes in the stroke box, drawn
// one by one or played through at the chosen speed, with its progress,
// its reference headline and its radical. The animation sleeps on the UI
// thread, as the box does. UI thread only.
#pragma once

#include "platform/types.h"

INT_PTR StrokeOrderPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// The page shown without stroke data: it keeps itself as the page in front
// and takes the focus.
INT_PTR StrokeOrderMissingPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
