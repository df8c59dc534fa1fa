// How the program was asked to close: WM_CLOSE's wParam to the main window.
#pragma once

#include "platform/types.h"

// Nobody is there to answer a question: the close came from another
// program or from a signal. A person's close sends 0.
inline constexpr WPARAM kCloseUnattended = 0x4B4C;
