// Resources compiled into a module (executable or shared object): string
// tables, dialog templates, bitmaps, icons, cursors, menus. Each module's
// compiled resource table registers itself at load time; lookups are keyed
// by the module that asks.
#pragma once

#include "platform/types.h"

// Resource types, as the program names them.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// One compiled resource. A type or name given by number has a null text and
// the number; one given by text has the text (compared case-insensitively).
// Strings are stored one per entry: type RT_STRING, id = string id, the UTF-8
// text with its terminator.
struct VrResourceEntry {
  const char* typeName;
  uint32_t typeId;
  const char* name;
  uint32_t id;
  uint16_t language;
  const unsigned char* data;
  uint32_t size;
};

// Called by the compiled resource table of a module at static
// initialisation (and at unload). `anchor` is any address inside the module.
void VrRegisterModuleResources(const void* anchor, const VrResourceEntry* entries, size_t count);
void VrUnregisterModuleResources(const void* anchor);

// The module (its load base) that contains an address; null if none.
HMODULE VrModuleFromAddress(const void* address);

// null: the main program; otherwise the loaded module whose file name
// matches (case-insensitively, with or without folder).
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Copies at most size - 1 bytes of string `id` of the module (null: the main
// program) and terminates; returns the number of bytes copied, 0 when the
// string does not exist or the buffer has no room.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);
