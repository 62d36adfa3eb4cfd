// Number texts of stored values, read whatever the process locale is, and
// numbers written that way read back as themselves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/store/value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t integer = 0;
  const char* end = nullptr;
  if (value_text::ParseInteger(text.c_str(), integer, &end)) {
    if (end < text.c_str() || end > text.c_str() + text.size()) std::abort();
    int64_t back = 0;
    if (!value_text::ParseInteger(value_text::FormatInt64(integer).c_str(), back) || back != integer) std::abort();
    const auto narrow = static_cast<int32_t>(integer);
    if (!value_text::ParseInteger(value_text::FormatInt32(narrow).c_str(), back) || back != narrow) std::abort();
  }
  double real = 0;
  if (value_text::ParseDouble(text.c_str(), real, &end)) {
    if (end < text.c_str() || end > text.c_str() + text.size()) std::abort();
    const std::string fixed = value_text::FormatFixed(real);
    double back = 0;
    // Six decimals: the value read back is within half a millionth.
    if (std::isfinite(real) && std::fabs(real) < 1e15 &&
        (!value_text::ParseDouble(fixed.c_str(), back) || std::fabs(back - real) > 5.1e-7 + std::fabs(real) * 1e-15))
      std::abort();
  }
  return 0;
}
