/*
 * Walks 16-bit units up to a zero or `end`, then lets QString convert that run to UTF-8.
 */
#include "platform/win/utf.h"

#include <QString>

namespace vrwin {

const WORD* ReadUtf16String(const WORD* p, const WORD* end, std::string* out) {
  const WORD* start = p;
  while (p < end && *p) ++p;
  *out = QString::fromUtf16(reinterpret_cast<const char16_t*>(start), p - start).toStdString();
  return p < end ? p + 1 : end;
}

}  // namespace vrwin
