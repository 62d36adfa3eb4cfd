/*
 * Formats and parses numbers without consulting the process locale: integers with a digit loop of
 * its own, doubles with to_chars and with strtod_l under a private C locale. When a parser returns
 * false, it has left both value and end untouched.
 */
#include "core/store/value_text.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace value_text {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string FormatInt32(int32_t value) { return std::to_string(value); }

std::string FormatInt64(int64_t value) { return std::to_string(value); }

std::string FormatFixed(double value) {
  // The largest double has 309 digits before the point; sign, point and six decimals bring that to
  // 317.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}

bool ParseInteger(const char* text, int64_t& value, const char** end) {
  if (!text) return false;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int base = 10;
  // The prefix counts only with a hex digit behind it; otherwise "0x" reads as octal 0 and ends at
  // the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    // The zero stays as the first octal digit, so "0" alone is valid and "010" gives 8.
    base = 8;
  }
  if (DigitValue(*p) >= base) return false;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; DigitValue(*p) < base; ++p) {
    uint64_t digit = uint64_t(DigitValue(*p));
    // Tested before multiplying so that the product cannot wrap. The loop goes on after an
    // overflow, which puts end behind the complete number.
    if (magnitude > (UINT64_MAX - digit) / uint64_t(base))
      overflow = true;
    else
      magnitude = magnitude * uint64_t(base) + digit;
  }
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (overflow || magnitude > limit) magnitude = limit;
  // Negating as unsigned also works for 2^63, which has no positive int64_t and becomes INT64_MIN.
  value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  if (end) *end = p;
  return true;
}

bool ParseDouble(const char* text, double& value, const char** end) {
  if (!text) return false;
  char* stop = nullptr;
  double parsed = strtod_l(text, &stop, CLocale());
  if (stop == text) return false;
  value = parsed;
  if (end) *end = stop;
  return true;
}

}  // namespace value_text
