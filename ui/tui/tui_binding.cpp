#include <cstring>
#include <string>

#include "platform/library.h"
#include "platform/shell_folders.h"
#include "platform/win/dialog.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_fallbacks.h"

namespace {

// One typed slot per entry point, in binding order.
struct TUIBindingTable {
#define TUI_TABLE_SLOT(index, result, name, libraryName, fallback, params, args) result(*name) params = fallback;
  TUI_ENTRY_POINTS(TUI_TABLE_SLOT)
#undef TUI_TABLE_SLOT
};

TUIBindingTable g_table;
HMODULE g_library = nullptr;

HMODULE LoadSkinLibrary() {
  char folder[MAX_PATH];
  HMODULE library = nullptr;
  if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
    library = LoadLibraryA((std::string(folder) + "\\Talvane Shared\\TLVNGUI.DLL").c_str());
  if (!library) library = LoadLibraryA("TLVNGUI.DLL");
  return library;
}

// Versions 1.12 and later 1.x; 2.0 changed the contract.
bool IsAcceptedVersion(DWORD version) { return version != 0 && (version >> 16) == 1 && (version & 0xFFFF) >= 12; }

// Binds while the program's static objects are made, unbinds at exit.
struct TUIBinder {
  TUIBinder() { TUIBindLibrary(); }
  ~TUIBinder() { TUIUnbindLibrary(); }
} g_binder;

}  // namespace

BOOL TUIBindLibrary() {
  if (g_library) return TRUE;
  HMODULE library = LoadSkinLibrary();
  if (!library) return FALSE;
  auto getVersion = reinterpret_cast<DWORD (*)()>(GetProcAddress(library, "TUIGetVersion"));
  if (!getVersion || !IsAcceptedVersion(getVersion())) {
    FreeLibrary(library);
    return FALSE;
  }
  g_library = library;
  // A name the library lacks keeps its fallback.
#define TUI_BIND_SLOT(index, result, name, libraryName, fallback, params, args) \
  if (FARPROC found = GetProcAddress(library, libraryName)) g_table.name = reinterpret_cast<result(*) params>(found);
  TUI_ENTRY_POINTS(TUI_BIND_SLOT)
#undef TUI_BIND_SLOT
  return TRUE;
}

void TUIUnbindLibrary() {
  if (!g_library) return;
  // Entry points go back to their fallbacks before the code they pointed
  // at is unmapped.
  g_table = TUIBindingTable{};
  HMODULE library = g_library;
  g_library = nullptr;
  FreeLibrary(library);
}

HMODULE TUIGetLibraryModule() { return g_library; }

#define TUI_FORWARD(index, result, name, libraryName, fallback, params, args) \
  extern "C" result name params { return g_table.name args; }
TUI_ENTRY_POINTS(TUI_FORWARD)
#undef TUI_FORWARD

// The fallback of TUIInitControls binds a library installed after start-up.
extern "C" BOOL _TUIInitControls(TUISTYLE style) {
  if (!TUIBindLibrary()) return TRUE;
  if (g_table.TUIInitControls == _TUIInitControls) return FALSE;
  return g_table.TUIInitControls(style);
}

void EnableCloseButton(HWND window, BOOL enable) {
  if (HMENU menu = GetSystemMenu(window, FALSE))
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  _TUIWindowControlMessage(window, TUI_WCM_ENABLECLOSE, 0, enable);
}
