/*
 * Loads a TIFF directory into memory and hands out its values on request. Reading puts each
 * entry's tag, type and count in the machine's byte order but leaves the value field as stored,
 * because its layout depends on the type. A tag lookup gives the index that the value readers
 * take. Values too long for the entry are fetched from the file at that moment, so the caller must
 * keep the file open while it asks for values, and its position moves.
 */
#include "imaging/tiff_ifd.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

bool SeekTo(FILE* file, int64_t position) {
  // fseek takes a long, which may be narrower than the 64-bit position; the range test keeps the
  // cast from changing it.
  return position >= 0 && position <= LONG_MAX && fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

template <typename T>
T Load(const uint8_t* bytes) {
  // Copied because the bytes need not be aligned for T.
  T value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

// Truncates toward zero; the default when the value is no number or lies
// outside the 32-bit range.
int32_t TruncateToInt32(double value, int32_t defaultValue) {
  // The bounds are open and lie one past the range, so -2147483648.5 still truncates to the lowest
  // int32. NaN fails both comparisons and gives the default.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return defaultValue;
  return static_cast<int32_t>(value);
}

}  // namespace

ClTiffIfd::~ClTiffIfd() { Clear(); }

uint32_t ClTiffIfd::TypeSize(int type) {
  static const uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type >= 0 && type < 13 ? kSizes[type] : 0;
}

// The file, base and byte order keep their values, but with no entries every index is refused
// before they are used.
void ClTiffIfd::Clear() {
  m_entryCount = 0;
  m_nextIfdOffset = 0;
  free(m_entries);
  m_entries = nullptr;
}

// False when the count cannot be read or the table cannot be allocated, and the directory is then
// empty. A table cut short still gives true.
bool ClTiffIfd::Read(FILE* file, bool bigEndian, uint32_t offset, int32_t base) {
  Clear();
  if (!file) return false;
  uint16_t count;
  // Added in 64 bits, so a large offset or a negative base does not wrap.
  if (!SeekTo(file, int64_t{base} + offset) || fread(&count, 2, 1, file) != 1) return false;
  m_file = file;
  m_base = base;
  m_bigEndian = bigEndian ? 1 : 0;
  if (bigEndian) count = Swap16(count);
  if (count != 0) {
    m_entries = static_cast<Entry*>(malloc(size_t{count} * sizeof(Entry)));
    if (!m_entries) {
      Clear();
      return false;
    }
    // fread counts whole entries only, so one cut off by the end of the file is dropped.
    m_entryCount = static_cast<uint16_t>(fread(m_entries, sizeof(Entry), count, file));
    if (bigEndian) {
      for (int i = 0; i < m_entryCount; ++i) {
        m_entries[i].tag = Swap16(m_entries[i].tag);
        m_entries[i].type = Swap16(m_entries[i].type);
        m_entries[i].count = Swap32(m_entries[i].count);
      }
    }
  }
  // The next offset directly follows the entries and is read from where they end; it stays 0 when
  // the file ends first.
  uint32_t next = 0;
  if (fread(&next, 4, 1, file) == 1) m_nextIfdOffset = bigEndian ? Swap32(next) : next;
  return true;
}

int ClTiffIfd::FindTag(uint16_t tag) const {
  // Searched from the end so that the last of duplicate tags wins.
  for (int i = m_entryCount - 1; i >= 0; --i) {
    if (m_entries[i].tag == tag) return i;
  }
  return -1;
}

int ClTiffIfd::GetValues(int index, int type, void* buffer, uint32_t bufferSize) const {
  if (!buffer || bufferSize == 0 || index < 0 || index >= m_entryCount) return 0;
  const Entry& entry = m_entries[index];
  const uint32_t size = TypeSize(type);
  if (entry.type != type || size == 0) return 0;
  const uint64_t fullSize = uint64_t{entry.count} * size;
  // Only whole values are copied: five SHORTs need 10 bytes, so an 8-byte buffer gets four. The
  // product is 64-bit because count times size can exceed 32 bits.
  uint32_t n = fullSize > bufferSize ? bufferSize / size : entry.count;
  if (n == 0) return 0;

  auto* bytes = static_cast<uint8_t*>(buffer);
  // The entry's full size decides where the values lie, not the amount asked for: three SHORTs
  // take 6 bytes, so the field holds an offset even when the buffer has room for one.
  if (fullSize > 4) {
    uint32_t offset = Load<uint32_t>(entry.value);
    if (m_bigEndian) offset = Swap32(offset);
    if (!m_file || !SeekTo(m_file, int64_t{m_base} + offset)) return 0;
    // A file that ends early lowers n, and only the values really read are swapped and counted.
    n = static_cast<uint32_t>(fread(bytes, size, n, m_file));
  } else {
    memcpy(bytes, entry.value, size_t{n} * size);
  }

  if (m_bigEndian && size > 1) {
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* value = bytes + size_t{i} * size;
      if (size == 2) {
        const uint16_t v = Swap16(Load<uint16_t>(value));
        memcpy(value, &v, 2);
      } else if (type == TIFF_TYPE_DOUBLE) {
        const uint64_t v = __builtin_bswap64(Load<uint64_t>(value));
        memcpy(value, &v, 8);
      } else {
        // LONG, SLONG and FLOAT, and each half of a rational.
        for (uint32_t word = 0; word < size; word += 4) {
          const uint32_t v = Swap32(Load<uint32_t>(value + word));
          memcpy(value + word, &v, 4);
        }
      }
    }
  }
  return static_cast<int>(n);
}

int32_t ClTiffIfd::GetNumber(int index, int32_t defaultValue) const {
  if (index < 0 || index >= m_entryCount) return defaultValue;
  // Room for one value of the widest types; narrower types may fill in several, of which the first
  // is used.
  uint8_t value[8];
  const int type = m_entries[index].type;
  if (GetValues(index, type, value, sizeof value) < 1) return defaultValue;
  switch (type) {
    case TIFF_TYPE_BYTE:
      return value[0];
    case TIFF_TYPE_SHORT:
      return Load<uint16_t>(value);
    case TIFF_TYPE_LONG:
    case TIFF_TYPE_SLONG:
      return Load<int32_t>(value);
    case TIFF_TYPE_RATIONAL: {
      const uint32_t numerator = Load<uint32_t>(value);
      const uint32_t denominator = Load<uint32_t>(value + 4);
      if (denominator == 0) return defaultValue;
      return static_cast<int32_t>(numerator / denominator);
    }
    case TIFF_TYPE_SBYTE:
      return static_cast<int8_t>(value[0]);
    case TIFF_TYPE_SRATIONAL: {
      const int32_t numerator = Load<int32_t>(value);
      const int32_t denominator = Load<int32_t>(value + 4);
      // The lowest int32 divided by -1 would be 2147483648, which overflows, so it gives the
      // default as a zero denominator does.
      if (denominator == 0 || (numerator == INT32_MIN && denominator == -1)) return defaultValue;
      return numerator / denominator;
    }
    case TIFF_TYPE_FLOAT:
      return TruncateToInt32(Load<float>(value), defaultValue);
    case TIFF_TYPE_DOUBLE:
      return TruncateToInt32(Load<double>(value), defaultValue);
    default:
      return defaultValue;
  }
}
