// Conversions between the store's 8-bit text (UTF-8) and wide text (UTF-16).
#pragma once

#include <string>

namespace utf_text {

// UTF-16 of 8-bit text; text that is not valid UTF-8 is read as Windows-1252.
std::u16string FromNarrow(const char* text, size_t length);
// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToNarrow(const char16_t* text, size_t length);
// The text itself when it is valid UTF-8, else its Windows-1252 reading as UTF-8.
std::string AsUtf8(const char* text, size_t length);

}  // namespace utf_text
