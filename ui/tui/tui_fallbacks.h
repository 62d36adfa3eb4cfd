// The plain fallbacks of the skinned-UI entry points: what each entry point
// does while no skinned-UI library is bound. Each has its entry point's
// signature.
#pragma once

#include "ui/tui/tui_api.h"

#define TUI_DECLARE_FALLBACK(index, result, name, libraryName, fallback, params, args) \
  extern "C" result fallback params;
TUI_ENTRY_POINTS(TUI_DECLARE_FALLBACK)
#undef TUI_DECLARE_FALLBACK
