// The user's profile strings: named values in sections, kept in the user
// hive of the registry under "Profile\<section>".
#pragma once

#include "platform/types.h"

// Copies the value of `key` in `section` (else `defaultValue`, else "") into
// `buffer`, cut to size − 1 bytes and terminated; returns the bytes copied.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
// Stores the value; a null value removes the key, a null key the section.
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
