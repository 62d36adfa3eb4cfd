// The temporary folder: $TMPDIR, or /tmp when it is not set.
#pragma once

#include <string>

#include "platform/types.h"

// Copies the temporary folder with a trailing '/' and returns its length;
// when the buffer is too small, returns the size needed (terminator
// included) and copies nothing.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);

// The temporary folder without a trailing separator.
std::string VrTempFolder();
