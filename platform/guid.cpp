/*
 * Makes random GUIDs and converts them to and from the braced text form. One template reads 8-bit
 * and 16-bit text alike, while the 16-bit writer uses the 8-bit one and widens its result. The
 * text shows Data1 to Data3 as numbers, highest digit first, so they are assembled by shifts and
 * do not depend on the machine's byte order.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace {

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the 38 characters of the text form from any character type.
template <class Char>
bool Parse(const Char* text, GUID* guid) {
  // A dot stands for a hexadecimal digit; the other characters must appear as they are.
  static const char kShape[] = "{........-....-....-....-............}";
  uint8_t bytes[16];
  int nibble = 0;
  for (int i = 0; i < 38; ++i) {
    const int c = text[i];
    if (kShape[i] != '.') {
      // The terminator of a text that is too short fails here or as a digit, so nothing behind it
      // is read.
      if (c != kShape[i]) return false;
      continue;
    }
    const int v = HexValue(c);
    if (v < 0) return false;
    // The first digit of a pair fills the high half, the second the low: "4F" gives 0x40, then
    // 0x4F.
    if (nibble % 2 == 0)
      bytes[nibble / 2] = static_cast<uint8_t>(v << 4);
    else
      bytes[nibble / 2] |= static_cast<uint8_t>(v);
    ++nibble;
  }
  // Longer text is refused. The GUID is written only after this, so a failed parse leaves it as it
  // was.
  if (text[38] != 0) return false;
  guid->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return true;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  uint8_t bytes[16];
  // When the kernel does not deliver all 16 bytes, every byte is drawn again from random_device.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(device());
  }
  std::memcpy(guid, bytes, sizeof bytes);
  // The marks replace random bits: a Data3 of 0xABCD becomes 0x4BCD, and a first Data4 byte of
  // 0xFF becomes 0xBF.
  guid->Data3 = static_cast<uint16_t>((guid->Data3 & 0x0FFF) | 0x4000);   // version 4
  guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3F) | 0x80);  // variant 1
  return S_OK;
}

void VrGuidToText(REFGUID guid, char* text) {
  std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
}

bool VrGuidFromText(const char* text, GUID* guid) { return text && guid && Parse(text, guid); }

HRESULT CLSIDFromString(LPCWSTR text, CLSID* guid) {
  if (!guid) return E_INVALIDARG;
  if (text && Parse(text, guid)) return S_OK;
  std::memset(guid, 0, sizeof *guid);
  return CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID guid, LPWSTR text, int size) {
  if (!text || size < 39) return 0;
  char narrow[39];
  VrGuidToText(guid, narrow);
  for (int i = 0; i < 39; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  return 39;
}
