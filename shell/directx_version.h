// Which DirectX release is installed, found from the file versions of the
// system libraries without loading any of them. On this platform the
// project's own layers stand in for DirectX; the version provider reports
// what they offer and can be replaced, so the detection is testable.
#pragma once

#include <functional>

#include "platform/guid.h"  // E_INVALIDARG
#include "platform/types.h"

// A file's fixed version a.b.c.d as (a << 16 | b, c << 16 | d).
struct ClFileVersion {
  DWORD mostSignificant = 0;
  DWORD leastSignificant = 0;
};

// Answers the fixed file version of a library of the system directory, by
// file name ("ddraw.dll"); false when the file has no version information.
using ClFileVersionProvider = std::function<bool(const char* fileName, ClFileVersion& version)>;

// Replaces the provider; an empty one restores the platform's own.
void SetFileVersionProvider(ClFileVersionProvider provider);

// The file's fixed version: S_OK, E_INVALIDARG for a null argument, E_FAIL
// when the file has no version information. Only the file name of the path
// is looked at: the libraries asked for live in the system directory.
HRESULT GetFileVersionNumber(const char* path, ClFileVersion* version);

// The installed release, packed as ((major * 256 + minor) * 256) + letter
// number ('a' = 1) and as text ("8.1", "8.1b"), cut to textSize - 1
// characters. Both outputs are optional; returns S_OK.
HRESULT GetDirectXVersion(DWORD* packed, char* text, int textSize);

// Throws ClErrDXVersion naming "8.1" when the installed release is older.
void CheckDirectXVersion();
