// A library's entry for the moments it is attached to and detached from
// the process. A library sets it from its static initialisation; the
// loader (LoadLibraryA) then calls it with DLL_PROCESS_ATTACH once the
// library is loaded for the first time, and a FALSE answer unloads the
// library again and fails the load (ERROR_DLL_INIT_FAILED). The last
// FreeLibrary calls it with DLL_PROCESS_DETACH before the library goes.
#pragma once

#include "platform/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define ERROR_DLL_INIT_FAILED 1114L

typedef BOOL (*VrModuleEntry)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Sets (or, with null, clears) the entry of the module holding the address.
void VrSetModuleEntry(const void* addressInModule, VrModuleEntry entry);
// The module's entry, or null.
VrModuleEntry VrGetModuleEntry(HMODULE module);
