// Builds TIFF structures and Exif APP1 segments byte by byte, and real JPEG,
// PNG, BMP and TIFF files through FreeImage (and decodes them with it), for
// the image file tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/free_image.h"

namespace testimg {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& out, uint64_t value, int size, bool bigEndian) {
  for (int i = 0; i < size; ++i) {
    const int shift = bigEndian ? (size - 1 - i) * 8 : i * 8;
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  // Values of the entry, each written with the type's size; a rational is
  // (numerator << 32) | denominator, a float or double its bit pattern.
  std::vector<uint64_t> values;
  // When set, the count written differs from the values given.
  bool keepCount = false;
};

inline int TypeBytes(uint16_t type) {
  static const int sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? sizes[type] : 0;
}

inline void PutValue(Bytes& out, uint16_t type, uint64_t value, bool bigEndian) {
  if (type == 5 || type == 10) {
    Put(out, value >> 32, 4, bigEndian);
    Put(out, value & 0xFFFFFFFFu, 4, bigEndian);
  } else {
    Put(out, value, TypeBytes(type), bigEndian);
  }
}

// A TIFF header with IFD0 at offset 8, followed by the values that do not
// fit in an entry, then `trailer`. Offsets are relative to the header.
inline Bytes BuildTiff(bool bigEndian, const std::vector<TiffEntry>& entries, uint16_t magic = 42,
                       const Bytes& trailer = {}) {
  Bytes out;
  out.push_back(bigEndian ? 'M' : 'I');
  out.push_back(bigEndian ? 'M' : 'I');
  Put(out, magic, 2, bigEndian);
  Put(out, 8, 4, bigEndian);
  Put(out, entries.size(), 2, bigEndian);
  uint32_t extraOffset = static_cast<uint32_t>(8 + 2 + entries.size() * 12 + 4);
  Bytes extra;
  for (const TiffEntry& e : entries) {
    Put(out, e.tag, 2, bigEndian);
    Put(out, e.type, 2, bigEndian);
    Put(out, e.keepCount ? e.count : e.values.size(), 4, bigEndian);
    Bytes value;
    for (uint64_t v : e.values) PutValue(value, e.type, v, bigEndian);
    if (value.size() <= 4) {
      value.resize(4, 0);
      out.insert(out.end(), value.begin(), value.end());
    } else {
      Put(out, extraOffset + extra.size(), 4, bigEndian);
      extra.insert(extra.end(), value.begin(), value.end());
    }
  }
  Put(out, 0, 4, bigEndian);  // no next IFD
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

inline Bytes Segment(uint8_t marker, const Bytes& payload) {
  Bytes out = {0xFF, marker};
  Put(out, payload.size() + 2, 2, true);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes ExifSegment(const Bytes& tiff) {
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return Segment(0xE1, payload);
}

inline Bytes XmpSegment() {
  const std::string text = "http://ns.adobe.com/xap/1.0/";
  Bytes payload(text.begin(), text.end());
  payload.push_back(0);
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  payload.insert(payload.end(), xmp.begin(), xmp.end());
  return Segment(0xE1, payload);
}

inline Bytes OrientationTiff(bool bigEndian, uint16_t orientation) {
  return BuildTiff(bigEndian, {{271, 2, 6, {'C', 'a', 'm', 'r', 'a', 0}}, {274, 3, 1, {orientation}}});
}

// The encoded bytes of a FreeImage bitmap.
inline Bytes Encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  Bytes out;
  if (FreeImage_SaveToMemory(format, bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    out.assign(data, data + size);
  }
  FreeImage_CloseMemory(memory);
  return out;
}

// A 24-bit picture with a smooth, position-dependent pattern (B, G, R).
inline FIBITMAP* MakePattern(int width, int height, int bpp = 24) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, bpp);
  const int bytes = bpp / 8;
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);  // FreeImage rows are bottom-up
    for (int x = 0; x < width; ++x) {
      row[x * bytes + 0] = static_cast<BYTE>(x * 255 / (width > 1 ? width - 1 : 1));
      row[x * bytes + 1] = static_cast<BYTE>(y * 255 / (height > 1 ? height - 1 : 1));
      row[x * bytes + 2] = static_cast<BYTE>((x + y) * 4);
      if (bytes == 4) row[x * bytes + 3] = static_cast<BYTE>((x * 7 + y * 3) & 0xFF);
    }
  }
  return bitmap;
}

// A real JPEG file as the encoder writes it: SOI, APP0 (JFIF), tables, ...
inline Bytes MakeJpeg(int width, int height) {
  FIBITMAP* bitmap = MakePattern(width, height);
  Bytes jpeg = Encode(bitmap, FIF_JPEG, 90);
  FreeImage_Unload(bitmap);
  return jpeg;
}

// Inserts segments right after the APP0 segment (or after SOI when there is none).
inline Bytes InsertAfterApp0(const Bytes& jpeg, const Bytes& segments) {
  size_t at = 2;
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + ((jpeg[4] << 8) | jpeg[5]);
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(at));
  out.insert(out.end(), segments.begin(), segments.end());
  out.insert(out.end(), jpeg.begin() + static_cast<long>(at), jpeg.end());
  return out;
}

// FreeImage's own decode of a file (its rows are bottom-up).
struct Decoded {
  explicit Decoded(const Bytes& file, FREE_IMAGE_FORMAT format, int flags = 0) {
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size()));
    bitmap = FreeImage_LoadFromMemory(format, memory, flags);
    FreeImage_CloseMemory(memory);
  }
  ~Decoded() { FreeImage_Unload(bitmap); }
  const uint8_t* At(int x, int y) const {
    return FreeImage_GetScanLine(bitmap, FreeImage_GetHeight(bitmap) - 1 - y) + x * (FreeImage_GetBPP(bitmap) / 8);
  }
  FIBITMAP* bitmap;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline std::string TempPath(const std::string& name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

}  // namespace testimg
