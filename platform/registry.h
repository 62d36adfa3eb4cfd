// The registry: a file-backed store of keys and typed values in three
// hives. HKEY_LOCAL_MACHINE is the installation's document beside the
// platform library (machine.reg, written by the install step and by the
// build; read-only to the program), HKEY_CURRENT_USER and HKEY_CLASSES_ROOT
// are per-user documents under $XDG_CONFIG_HOME/VistrelleRizurez.
// $VR_REGISTRY_MACHINE, $VR_REGISTRY_USER and $VR_REGISTRY_CLASSES name other
// documents; $VR_REGISTRY_MACHINE_WRITABLE=1 lets install tools write the
// machine hive.
//
// Key and value names compare without regard to case; the empty or null
// value name is the key's default value. Every change is a read-modify-write
// of the whole document under a lock file and an atomic replace, so several
// processes may use one document at once. All of it works during static
// initialisation. Functions return ERROR_SUCCESS or an error code.
#pragma once

#include "platform/last_error.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

typedef DWORD REGSAM;
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

typedef HKEY* PHKEY;

// Opens an existing key (ERROR_FILE_NOT_FOUND when it does not exist). A
// null or empty sub key opens the key itself again.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and every missing key above it.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES attributes, PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// Reports the type and copies the data. With data null only the size is
// reported; a buffer smaller than the value fails with ERROR_MORE_DATA,
// copies nothing and reports the size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
// Stores the bytes as given (a REG_SZ value is passed with its terminator).
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a sub key that has no sub keys of its own (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

// Sub keys in case-insensitive name order. nameSize: in, the buffer size;
// out, the characters copied without the terminator.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved, LPSTR keyClass,
                   DWORD* classSize, FILETIME* lastWriteTime);
// Values in the order they were first set.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataSize);
