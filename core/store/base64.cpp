/*
 * Converts bytes to base64 text and back, three bytes to four characters of 6 bits. One table,
 * built on first use, sorts characters into alphabet indexes, padding and outsiders for both
 * Decode and DecodedLength. Results go to the caller's buffer or to a vector in the object, whose
 * pointer holds until the next call of the same kind without a buffer. Encode and Decode leave
 * their outcome in the status.
 */
#include "core/store/base64.h"

#include <algorithm>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both marks lie above the indexes 0 to 63, so one comparison with 64 tells alphabet characters
// from the rest.
enum : BYTE { kPad = 64, kOutside = 128 };

// Alphabet index of every byte; 64 for '=' and NUL, 128 for everything else.
struct DecodeTable {
  BYTE value[256];
  DecodeTable() {
    std::memset(value, kOutside, sizeof(value));
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = BYTE(i);
    value[static_cast<unsigned char>('=')] = kPad;
    // NUL counts as padding, so the scan of a group stops at the end of the text and never reads
    // past it.
    value[0] = kPad;
  }
};

const DecodeTable& Table() {
  static const DecodeTable table;
  return table;
}

bool InAlphabet(char c) { return Table().value[static_cast<unsigned char>(c)] < 64; }

}  // namespace

const char* ClBase64::Encode(const void* data, DWORD count, char* buffer, DWORD bufferSize) {
  if (!data) {
    m_status = kNoInput;
    return nullptr;
  }
  const DWORD needed = EncodedSize(count);
  if (!buffer) {
    m_encoded.assign(needed, 0);
    buffer = m_encoded.data();
  } else if (bufferSize < needed) {
    m_status = kBufferTooSmall;
    return nullptr;
  }
  const BYTE* in = static_cast<const BYTE*>(data);
  char* out = buffer;
  DWORD i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  if (count - i == 1) {
    // One byte left: 0x41 becomes 0x410000, whose top two 6-bit groups are both 16, giving "QQ==".
    const uint32_t v = uint32_t(in[i]) << 16;
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (count - i == 2) {
    const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = '=';
  }
  *out = 0;
  m_status = kOk;
  return buffer;
}

DWORD ClBase64::DecodedLength(const char* text) {
  if (!text) return 0;
  DWORD total = 0;
  DWORD run = 0;
  for (const char* p = text;; ++p) {
    if (*p && InAlphabet(*p)) {
      ++run;
      continue;
    }
    // A run holds run x 6 / 8 whole bytes: 4 characters give 3, 3 give 2, 2 give 1, and a lone one
    // gives 0.
    total += DWORD(uint64_t(run) * 3 / 4);
    run = 0;
    if (!*p) break;
  }
  return total;
}

const BYTE* ClBase64::Decode(const char* text, BYTE* buffer, DWORD* size) {
  m_decodedLength = 0;
  if (!text) {
    m_status = kNoInput;
    if (size) *size = 0;
    return nullptr;
  }
  DWORD capacity;
  if (buffer) {
    capacity = size ? *size : 0;
  } else {
    const size_t length = std::strlen(text);
    // Three bytes for each started group of four characters is an upper bound; padding and skipped
    // characters only lower the real count.
    capacity = DWORD((length + 3) / 4 * 3);
    // One byte at least, so that an empty text gives an empty buffer and
    // not NULL, which would read as a failure.
    m_decoded.assign(std::max<size_t>(capacity, 1), 0);
    buffer = m_decoded.data();
  }
  const BYTE* table = Table().value;
  bool malformed = false;
  bool dropped = false;
  DWORD written = 0;
  auto put = [&](BYTE b) {
    if (written < capacity)
      buffer[written++] = b;
    else
      dropped = true;
  };
  const char* p = text;
  for (;;) {
    while (*p && !InAlphabet(*p)) ++p;
    if (!*p) break;
    if (written >= capacity) {  // more data than room
      dropped = true;
      break;
    }
    BYTE v[4];
    int valid = 0;
    for (; valid < 4; ++valid) {
      const BYTE d = table[static_cast<unsigned char>(p[valid])];
      if (d >= 64) break;
      v[valid] = d;
    }
    // The character that ended the group: '=' or the end of the text pads a
    // short group; anything else inside a group makes the text malformed.
    const char stop = valid < 4 ? p[valid] : 0;
    if (valid == 1) {
      malformed = true;
    } else if (valid >= 2) {
      put(BYTE(v[0] << 2 | v[1] >> 4));
      if (valid >= 3) put(BYTE(v[1] << 4 | v[2] >> 2));
      if (valid == 4) put(BYTE(v[2] << 6 | v[3]));
      if (valid < 4 && stop != '=' && stop != 0) malformed = true;
    }
    // Only alphabet characters are consumed here; the one that ended the group is skipped by the
    // search at the top of the loop.
    p += valid;
  }
  m_decodedLength = written;
  if (size) *size = written;
  // Malformed text takes precedence over a too small buffer; the count of bytes written stays
  // available although NULL is returned.
  if (malformed) {
    m_status = kMalformed;
    return nullptr;
  }
  m_status = dropped ? kBufferTooSmall : kOk;
  return buffer;
}
