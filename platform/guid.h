// GUIDs: 16-byte identifiers in the platform's layout, new random ones,
// and the text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (Data1, Data2,
// Data3, then the eight bytes of Data4, upper-case hexadecimal).
#pragma once

#include <cstring>

#include "platform/types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFGUID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define E_INVALIDARG ((HRESULT)0x80070057)

// A new random GUID (version 4). S_OK.
HRESULT CoCreateGuid(GUID* guid);

// Reads the text form (hex digits in either case) from a 16-bit string:
// S_OK, or CO_E_CLASSSTRING with the GUID cleared.
HRESULT CLSIDFromString(LPCWSTR text, CLSID* guid);
// Writes the text form with its terminator; the characters written with the
// terminator (39), or 0 when it does not fit.
int StringFromGUID2(REFGUID guid, LPWSTR text, int size);

// The same two conversions on 8-bit text. The text buffer holds at least 39 characters.
void VrGuidToText(REFGUID guid, char* text);
bool VrGuidFromText(const char* text, GUID* guid);
