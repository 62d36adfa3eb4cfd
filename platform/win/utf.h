// UTF-16 text inside binary resources (dialog templates, menus).
#pragma once

#include <string>

#include "platform/types.h"

namespace vrwin {

// Reads a NUL-terminated UTF-16 string and converts it to UTF-8; returns
// the position after the terminator (or `end`).
const WORD* ReadUtf16String(const WORD* p, const WORD* end, std::string* out);

}  // namespace vrwin
