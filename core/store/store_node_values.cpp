// Typed accessors of the value-store node: strings, numbers, binary and
// compressed values, GUIDs, keyword enumerations and temporary flags.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/ascii.h"
#include "core/store/container_format.h"
#include "core/store/store_node.h"
#include "platform/deflate_limit.h"

namespace {

const char kCompressedMagic[4] = {'T', 'a', 'd', 'C'};
// The header is the four magic bytes followed by the unpacked size at offset 4, so the deflate
// stream begins at byte 8.
constexpr DWORD kCompressedHeaderSize = 8;

template <typename Char>
size_t TextLength(const Char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies at most capacity - 1 characters of text and terminates.
template <typename Char>
void CopyTerminated(Char* buffer, size_t capacity, const Char* text) {
  if (!buffer || capacity == 0) return;
  size_t n = 0;
  for (; n + 1 < capacity && text[n]; ++n) buffer[n] = text[n];
  buffer[n] = 0;
}

// Makes sure a text read into a buffer of capacity characters is terminated.
template <typename Char>
void EnsureTerminated(Char* buffer, size_t capacity) {
  for (size_t i = 0; i < capacity; ++i)
    if (buffer[i] == 0) return;
  // Capacity must be at least 1 here, because the last element is overwritten when no terminator
  // was found; both callers test their size first.
  buffer[capacity - 1] = 0;
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiToLower(*a) != AsciiToLower(*b)) return false;
  // The loop also ends when just one text has run out, so a mere prefix ("on" against "only")
  // compares unequal here.
  return *a == *b;
}

}  // namespace

// Sizes are in bytes but text is handled in characters: a buffer of 9 bytes holds 4, the
// terminator included. The result is -1 even when the default was copied, so a caller can tell a
// default from a stored value.
int CTAFStoreNode::GetWString(LPCSTR name, WCHAR* buffer, DWORD sizeInBytes, const WCHAR* def) {
  if (!buffer) return -1;
  // The default is held back from GetValue, which may copy as many bytes as the buffer has (the
  // XML node does) and would read past the end of a short default text. CopyTerminated stops at
  // its terminator instead.
  const int read = GetValue(kStoreWString, name, buffer, sizeInBytes, nullptr);
  if (read < 0) {
    if (def) CopyTerminated(buffer, sizeInBytes / 2, def);
    return -1;
  }
  if (sizeInBytes >= 2) EnsureTerminated(buffer, sizeInBytes / 2);
  return read;
}

int CTAFStoreNode::GetString(LPCSTR name, LPSTR buffer, DWORD size, LPCSTR def) {
  if (!buffer) return -1;
  const int read = GetValue(kStoreString, name, buffer, size, nullptr);
  if (read < 0) {
    if (def) CopyTerminated(buffer, size, def);
    return -1;
  }
  if (size > 0) EnsureTerminated(buffer, size);
  return read;
}

BOOL CTAFStoreNode::SetWString(LPCSTR name, const WCHAR* text) {
  if (m_readOnly || !text) return 0;
  // The length is in bytes and leaves the terminator out: three characters give 6.
  return SetValue(kStoreWString, name, text, DWORD(2 * TextLength(text)));
}

BOOL CTAFStoreNode::SetString(LPCSTR name, LPCSTR text) {
  if (m_readOnly || !text) return 0;
  return SetValue(kStoreString, name, text, DWORD(std::strlen(text)));
}

// A null name gives 0, not def. The result of GetValue is not looked at: on failure the XML node
// copies def into value, so a default cannot be told from an equal stored number.
DWORD CTAFStoreNode::GetDword(LPCSTR name, DWORD def) {
  if (!name) return 0;
  DWORD value = 0;
  GetValue(kStoreDword, name, &value, sizeof(value), &def);
  return value;
}

BOOL CTAFStoreNode::SetDword(LPCSTR name, DWORD value) {
  if (m_readOnly) return 0;
  return SetValue(kStoreDword, name, &value, sizeof(value));
}

QWORD CTAFStoreNode::GetQword(LPCSTR name, QWORD def) {
  if (!name) return 0;
  QWORD value = 0;
  GetValue(kStoreQword, name, &value, sizeof(value), &def);
  return value;
}

BOOL CTAFStoreNode::SetQword(LPCSTR name, QWORD value) {
  if (m_readOnly) return 0;
  return SetValue(kStoreQword, name, &value, sizeof(value));
}

double CTAFStoreNode::GetDouble(LPCSTR name, double def) {
  if (!name) return 0.0;
  double value = 0.0;
  GetValue(kStoreDouble, name, &value, sizeof(value), &def);
  return value;
}

BOOL CTAFStoreNode::SetDouble(LPCSTR name, double value) {
  if (m_readOnly) return 0;
  return SetValue(kStoreDouble, name, &value, sizeof(value));
}

int CTAFStoreNode::GetBinary(LPCSTR name, void* buffer, DWORD size, const void* def) {
  if (!name) return -1;
  return GetValue(kStoreBinary, name, buffer, size, def);
}

BOOL CTAFStoreNode::SetBinary(LPCSTR name, const void* data, DWORD size) {
  if (m_readOnly) return 0;
  return SetValue(kStoreBinary, name, data, size);
}

BOOL CTAFStoreNode::GetGuid(LPCSTR name, GUID* out, const GUID* def) {
  if (!out) return 0;
  constexpr DWORD kGuidTextSize = 39;  // "{8-4-4-4-12}" and the terminator
  char text[kGuidTextSize];
  const int size = GetValueSize(name);
  // A longer value cannot be a GUID text. Skipping it keeps a text that was cut to fit the buffer
  // from being parsed as one.
  if (size > 0 && DWORD(size) <= kGuidTextSize) {
    const int read = GetString(name, text, sizeof(text), nullptr);
    GUID parsed;
    // The form without braces has 36 characters (32 digits and 4 hyphens), so a read of 36 or
    // less, terminator counted, cannot hold a GUID. The output is assigned only after parsing
    // succeeded.
    if (read > 36 && VrGuidFromText(text, &parsed)) {
      *out = parsed;
      return 1;
    }
  }
  if (def) *out = *def;
  return 0;
}

BOOL CTAFStoreNode::SetGuid(LPCSTR name, const GUID& guid) {
  if (m_readOnly) return 0;
  char text[39];
  VrGuidToText(guid, text);
  return SetString(name, text);
}

// Reads the header first; a value that is too short or lacks the magic is handed to GetBinary as
// plain data, so callers need not know how it was written. Returns the number of bytes put into
// the buffer, or -1.
int CTAFStoreNode::GetCompressed(LPCSTR name, void* buffer, DWORD size, const void* def) {
  BYTE header[kCompressedHeaderSize];
  if (GetBinary(name, header, sizeof(header), nullptr) != int(sizeof(header)) ||
      std::memcmp(header, kCompressedMagic, 4) != 0)
    return GetBinary(name, buffer, size, def);

  auto fail = [&]() {
    // Copies size bytes, so def must be at least as long as the buffer.
    if (def && buffer) std::memcpy(buffer, def, size);
    return -1;
  };
  if (!buffer) return -1;
  // The stored size is what the backend reports (in the XML form without
  // typed names it is the text's); the stream is what the read returns.
  const int stored = GetValueSize(name);
  const uint32_t expected = container_format::LoadU32(header + 4);
  // Also catches the negative size of a value that cannot be found, before it is used as a vector
  // length.
  if (stored < int(kCompressedHeaderSize)) return fail();
  try {
    std::vector<Bytef> packed(static_cast<size_t>(stored));
    const int read = GetBinary(name, packed.data(), DWORD(stored), nullptr);
    if (read < int(kCompressedHeaderSize)) return fail();
    // Cannot wrap below zero, since the read was just checked to cover the header.
    const uint64_t streamSize = uint64_t(read) - kCompressedHeaderSize;
    // A header promising more than deflate codes in the stream is damaged.
    if (uint64_t(expected) > InflatedBytesAtMost(streamSize) || expected > 0x7FFFFFFFu) return fail();
    // uncompress needs room for the complete output. A large enough buffer is filled directly;
    // otherwise everything is inflated aside and only the beginning copied. With 100 bytes
    // expected and a buffer of 40, the vector gets 100, the caller 40, and 40 is returned.
    if (size >= expected) {
      // Goes in as the capacity and comes back as the number of bytes written; a count other than
      // the header's means that header and stream disagree.
      uLongf produced = expected;
      if (uncompress(static_cast<Bytef*>(buffer), &produced, packed.data() + kCompressedHeaderSize,
                     uLong(streamSize)) != Z_OK ||
          produced != expected)
        return fail();
      return int(expected);
    }
    std::vector<Bytef> whole(expected);
    uLongf produced = expected;
    if (uncompress(whole.data(), &produced, packed.data() + kCompressedHeaderSize, uLong(streamSize)) != Z_OK ||
        produced != expected)
      return fail();
    std::memcpy(buffer, whole.data(), size);
    return int(size);
  } catch (...) {
    return fail();
  }
}

BOOL CTAFStoreNode::SetCompressed(LPCSTR name, const void* data, DWORD size) {
  if (m_readOnly || (!data && size)) return 0;
  try {
    // Holds the capacity until compress replaces it with the real stream length, which is why the
    // store call below uses it and not the size of the vector.
    uLongf packedSize = compressBound(size) + size / 1000 + 12;
    std::vector<Bytef> buffer(kCompressedHeaderSize + packedSize);
    // Gives compress a valid pointer when null data comes with size 0. An empty value still gets a
    // header and a stream, so IsCompressed recognizes it.
    static const Bytef kEmpty = 0;
    if (compress(buffer.data() + kCompressedHeaderSize, &packedSize, data ? static_cast<const Bytef*>(data) : &kEmpty,
                 size) != Z_OK)
      return 0;
    std::memcpy(buffer.data(), kCompressedMagic, 4);
    container_format::StoreU32(buffer.data() + 4, size);
    return SetBinary(name, buffer.data(), DWORD(packedSize + kCompressedHeaderSize));
  } catch (...) {
    return 0;
  }
}

// Takes the unpacked size from the header without inflating anything, so GetCompressed can still
// fail on a damaged stream. Plain values report their stored size.
int CTAFStoreNode::GetCompressedSize(LPCSTR name) {
  if (!name) return 0;
  BYTE header[kCompressedHeaderSize];
  if (GetBinary(name, header, sizeof(header), nullptr) == int(sizeof(header)) &&
      std::memcmp(header, kCompressedMagic, 4) == 0)
    return int(container_format::LoadU32(header + 4));
  return GetValueSize(name);
}

BOOL CTAFStoreNode::IsCompressed(LPCSTR name) {
  BYTE header[kCompressedHeaderSize];
  return GetBinary(name, header, sizeof(header), nullptr) == int(sizeof(header)) &&
         std::memcmp(header, kCompressedMagic, 4) == 0;
}

// Accepts a number or a keyword. A stored number is returned as it is, without checking it against
// the list.
int CTAFStoreNode::GetEnum(LPCSTR name, LPCSTR list, int def) {
  if (!name || !list) return -1;
  // The default turns into -1 as an int, which sends missing and non-numeric values on to the
  // keyword search. An XML node without typed names parses leading digits, so a keyword such as
  // "3d" would come back as 3.
  const int number = int(GetDword(name, 0xFFFFFFFFu));
  if (number >= 0) return number;
  constexpr DWORD kEnumTextSize = 40;
  const int size = GetValueSize(name);
  if (size <= 0 || DWORD(size) > kEnumTextSize) return def;  // an over-long text matches nothing
  char text[kEnumTextSize];
  if (GetString(name, text, sizeof(text), nullptr) < 0) return def;
  int index = 0;
  // The list is a run of terminated entries ended by an empty one. With the entries on and off,
  // the text "OFF" gives 1.
  for (LPCSTR entry = list; *entry; entry += std::strlen(entry) + 1, ++index)
    if (EqualsIgnoreCase(text, entry)) return index;
  return def;
}

int CTAFStoreNode::SetEnum(LPCSTR name, LPCSTR list, int index) {
  if (!name || !list) return -1;
  if (index < 0) return 0;
  LPCSTR entry = list;
  for (int i = 0; i < index; ++i) {
    // Tested before each step, because stepping over the empty entry would leave the list.
    if (!*entry) return 0;
    entry += std::strlen(entry) + 1;
  }
  // An index equal to the number of entries ends up here and is refused.
  if (!*entry) return 0;
  return SetString(name, entry);
}

// Returns a malloc'ed name that the caller hands back to DeleteTempFlag, or null. Up to 100 names
// are tried, differing in the counter, which runs from 0064 down to 0001 in the name.
LPSTR CTAFStoreNode::CreateTempFlag() {
  LPSTR name = static_cast<LPSTR>(std::malloc(kStoreNameBufferSize));
  if (!name) return nullptr;
  for (unsigned counter = 100; counter >= 1; --counter) {
    std::snprintf(name, kStoreNameBufferSize, "TDAKeyFlag%08x-%04x", unsigned(uint32_t(std::time(nullptr))), counter);
    if (ValueExists(name)) continue;
    if (SetDword(name, kStoreTempFlagValue)) return name;
    // Only a name already in use moves on to the next counter; a failed write, as on a read-only
    // node, ends the search.
    break;
  }
  std::free(name);
  return nullptr;
}

void CTAFStoreNode::DeleteTempFlag(LPSTR flagName) {
  if (!flagName) return;
  // The value is deleted only while it still holds the flag number, but the name is freed in
  // either case, so the pointer must not be used afterwards.
  if (GetDword(flagName, 0) == kStoreTempFlagValue) DeleteValue(flagName);
  std::free(flagName);
}
