// The skinned-UI entry points the program calls. Each forwards to the bound
// skinned-UI library, or to its plain fallback when none is bound, so the
// skinned look is the only difference between the two cases. The library is
// bound while the program's static objects are constructed and unbound at
// exit.
#pragma once

#include "ui/tui/tui_api.h"

#define TUI_DECLARE_ENTRY(index, result, name, libraryName, fallback, params, args) extern "C" result name params;
TUI_ENTRY_POINTS(TUI_DECLARE_ENTRY)
#undef TUI_DECLARE_ENTRY

// Binds the library: the common program files folder + "\Talvane
// Shared\TLVNGUI.DLL", else "TLVNGUI.DLL" through the library search path.
// Only versions 1.12 to 1.x are accepted. Returns TRUE when a library is
// bound (also when one already was); a failed binding changes nothing.
BOOL TUIBindLibrary();
// Frees the bound library and puts every entry point back on its fallback.
void TUIUnbindLibrary();
// The bound library, or null.
HMODULE TUIGetLibraryModule();

// Enables or greys the Close item of the window's system menu and tells a
// skinned window to enable or disable its close button.
void EnableCloseButton(HWND window, BOOL enable);
