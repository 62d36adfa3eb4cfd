/*
 * Appends values to one growing byte buffer, low byte first; every multi-byte value goes through
 * Word.
 */
#include "binary_writer.h"

#include "platform/utf16.h"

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
  for (char16_t unit : VrUtf8ToUtf16(s)) Word(unit);
  Word(0);
}

// Any ordinal from 0 up wins over the text; a negative one, such as -1, selects the text.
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
