#include "binary_writer.h"

namespace rescomp {

void BinaryWriter::Word(uint32_t v) {
  bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
  bytes_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void BinaryWriter::Dword(uint32_t v) {
  Word(v & 0xFFFF);
  Word(v >> 16);
}

void BinaryWriter::Text(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0)
      cp = c & 0x07, extra = 3;
    else if (c >= 0xE0)
      cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0)
      cp = c & 0x1F, extra = 1;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      Word(0xD800 + (cp >> 10));
      Word(0xDC00 + (cp & 0x3FF));
    } else {
      Word(cp);
    }
  }
  Word(0);
}

void BinaryWriter::NameOrOrdinal(const std::string& text, int ordinal) {
  if (ordinal >= 0) {
    Word(0xFFFF);
    Word(static_cast<uint32_t>(ordinal));
  } else {
    Text(text);
  }
}

void BinaryWriter::AlignDword() {
  while (bytes_.size() % 4) bytes_.push_back(0);
}

}  // namespace rescomp
