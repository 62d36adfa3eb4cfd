// Number texts of stored values, written and read the same way whatever the
// process locale is (the XML form and the settings functions keep numbers as
// text, and a decimal comma would make the files unreadable elsewhere).
#pragma once

#include <cstdint>
#include <string>

namespace value_text {

// Signed decimal of a 32-bit or 64-bit value ("%li", "%I64i").
std::string FormatInt32(int32_t value);
std::string FormatInt64(int64_t value);

// Six decimals, as "%f" writes them in the C locale.
std::string FormatFixed(double value);

// Reads one integer the way "%li" / "%I64i" do: leading white space, an
// optional sign, then decimal, octal ("0" prefix) or hexadecimal ("0x"
// prefix) digits; text after the number is ignored. A value beyond 64 bits
// saturates. On success *end (when given) points behind the number.
bool ParseInteger(const char* text, int64_t& value, const char** end = nullptr);

// Reads one floating-point number the way "%lf" does (leading white space,
// decimal or hexadecimal forms, inf and nan), independent of the locale.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

}  // namespace value_text
