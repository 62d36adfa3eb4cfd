// Base64 (standard alphabet, '=' padding, one line) with which the XML form
// keeps binary values as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

class ClBase64 {
 public:
  enum Status { kOk = 0, kMalformed = 1, kBufferTooSmall = 2, kNoInput = 3 };

  // Encodes into the caller's buffer (at least EncodedSize(count) bytes) or,
  // without one, into a buffer owned by this object. NULL data gives NULL.
  const char* Encode(const void* data, DWORD count, char* buffer = nullptr, DWORD bufferSize = 0);

  // Decodes into the caller's buffer of *size bytes or, without one, into an
  // owned buffer; *size comes back as the number of bytes decoded. NULL for
  // no text or a malformed one; a too small buffer keeps what fits.
  const BYTE* Decode(const char* text, BYTE* buffer, DWORD* size);

  Status GetStatus() const { return m_status; }
  DWORD GetDecodedLength() const { return m_decodedLength; }

  static DWORD EncodedSize(DWORD count) { return 4 * ((count + 2) / 3) + 1; }
  // The exact decoded size: floor(3k / 4) summed over the runs of k
  // consecutive alphabet characters.
  static DWORD DecodedLength(const char* text);

 private:
  std::vector<char> m_encoded;
  std::vector<BYTE> m_decoded;
  DWORD m_decodedLength = 0;
  Status m_status = kOk;
};
