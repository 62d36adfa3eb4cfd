// The program's values in the registry, under its product key
// "SOFTWARE\Talvane\Vistrelle Rizurez": the installation's values under
// HKEY_LOCAL_MACHINE (read only), the user's under HKEY_CURRENT_USER; a sub
// key is appended after a backslash. Missing keys and values are not errors:
// readers return false and leave the default in the buffer.
#pragma once

#include "platform/registry.h"

extern const char kProductRegistryKey[];

// Copies the default into the buffer first (its own size: the text with its
// terminator for REG_SZ, 4 bytes for REG_DWORD, 8 for REG_QWORD, else size
// bytes), then reads the value. True when the value exists with the type
// asked and fits the buffer; a REG_SZ read is always terminated. A value of
// another type leaves the default (or the buffer's old content when no
// default is given).
bool RegReadMachine(DWORD type, const char* subKey, const char* valueName, void* buffer, DWORD size,
                    const void* defaultValue);
bool RegReadUser(DWORD type, const char* subKey, const char* valueName, void* buffer, DWORD size,
                 const void* defaultValue);

// Creates or opens the user key and sets the value; true on success.
bool RegWriteUser(DWORD type, const char* subKey, const char* valueName, const void* data, DWORD size);

// Sets a REG_SZ value (the text with its terminator) under
// HKEY_CLASSES_ROOT\subKey (created when given) or HKEY_CLASSES_ROOT itself.
bool RegWriteClasses(const char* subKey, const char* valueName, const char* text);

// The user value "Internal" (REG_DWORD) under the sub key "TLVN", read on
// the first call and kept for the life of the process; true when not 0.
bool IsInternalMode();
