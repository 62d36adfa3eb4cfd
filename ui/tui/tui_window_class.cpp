/*
 * Initialises the skinned controls once per process and registers window classes derived from
 * "TUIWindow". The class name encodes its module and attributes, so equal requests produce the
 * same name and find the class already registered.
 */
#include "ui/tui/tui_window_class.h"

#include <cstdio>

#include "platform/resources.h"
#include "platform/win/window.h"
#include "ui/tui/tui_entry_points.h"

namespace {

BOOL g_controlsInitialized = FALSE;

// The module these classes belong to: the deliverable this code is part of.
HINSTANCE OwnInstance() { return VrModuleFromAddress(reinterpret_cast<const void*>(&RegisterTUIWndClass)); }

}  // namespace

BOOL TUIEnsureInitialized(TUISTYLE style) {
  if (g_controlsInitialized) return TRUE;
  // Failure is not remembered: the flag stays FALSE and a later call tries again. After a success
  // the style argument has no effect.
  if (TUIGetVersion() == 0) return FALSE;
  g_controlsInitialized = TUIInitControls(style);
  return g_controlsInitialized;
}

const char* RegisterTUIWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  thread_local char name[128];
  const HINSTANCE instance = OwnInstance();
  if (!cursor && !background && !icon)
    std::snprintf(name, sizeof name, "TUI:%p:%x", static_cast<void*>(instance), classStyle);
  else
    std::snprintf(name, sizeof name, "TUI:%p:%x:%p:%p:%p", static_cast<void*>(instance), classStyle,
                  static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
  WNDCLASSA windowClass{};
  if (GetClassInfoA(instance, name, &windowClass)) return name;
  // Copying the base class carries over its window procedure and extra bytes; the fields set below
  // replace the rest.
  if (!GetClassInfoA(instance, "TUIWindow", &windowClass)) throw CResourceException();
  windowClass.style = classStyle;
  windowClass.hIcon = icon;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = background;
  windowClass.lpszMenuName = nullptr;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = name;
  if (!RegisterClassA(&windowClass)) throw CResourceException();
  return name;
}
