// Little-endian output of binary resources: words, double words, UTF-16
// strings, names given by text or number, and alignment.
#pragma once

#include <cstdint>
#include <string>

#include "compilers.h"

namespace rescomp {

class BinaryWriter {
 public:
  void Word(uint32_t v);
  void Dword(uint32_t v);
  void Byte(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  // UTF-8 text as NUL-terminated UTF-16.
  void Text(const std::string& utf8);
  // A number (0xFFFF then the number) or a text.
  void NameOrOrdinal(const std::string& text, int ordinal);
  void AlignDword();
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace rescomp
