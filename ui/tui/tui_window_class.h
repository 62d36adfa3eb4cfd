// The one-time initialisation of the skinned controls and the window
// classes that framework windows register on the library's "TUIWindow".
#pragma once

#include <stdexcept>

#include "ui/tui/tui_api.h"

// Raised when a window class cannot be registered.
class CResourceException : public std::runtime_error {
 public:
  CResourceException() : std::runtime_error("window class registration failed") {}
};

// TRUE once the library's controls were initialised with TUIInitControls;
// FALSE while no skinned-UI library is bound (a later call asks again).
BOOL TUIEnsureInitialized(TUISTYLE style);

// A class copied from "TUIWindow" with the class style, cursor, background
// and icon given, named "TUI:%p:%x:%p:%p:%p" (or "TUI:%p:%x" without cursor,
// background and icon); registered once, the name is then returned at once.
// The name lives in a buffer of the calling thread until its next call.
// Throws CResourceException when the class cannot be registered.
const char* RegisterTUIWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon);
