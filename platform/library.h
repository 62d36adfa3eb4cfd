// Loading shared objects at run time. A module handle is the module's load
// base, the value VrModuleFromAddress gives for any address inside it, so
// the resources compiled into a loaded library are found by its handle.
// Each LoadLibraryA is matched by one FreeLibrary; the library is unmapped
// after the last.
#pragma once

#include "platform/types.h"

// The generic function pointer: it converts to any function type without a
// cast warning.
typedef void (*FARPROC)();

// Loads the file ('\' or '/' separators) with every symbol bound now and
// none made global. Null (ERROR_MOD_NOT_FOUND) when it cannot be loaded.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);

// An exported function or data symbol. A stdcall-decorated name such as
// "_bmp_create@16" is also found as its undecorated symbol "_bmp_create".
// Lookups by ordinal are not supported (null, ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// The full path of the module's file (null: the program), cut to size - 1
// characters and terminated; returns the characters copied, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
