// Pictures in the rarer formats that FreeImage reads but does not write,
// built byte by byte: IFF (chunky "PBM "), MNG holding a PNG, JNG holding
// a JPEG. Their sizes may be set apart from their pixels, as a hostile
// file's are.
#pragma once

#include <string>

#include "image_files.h"

namespace testimg {

// A chunk of an IFF file: name, big-endian length, data, a pad byte when odd.
inline void PutIffChunk(Bytes& out, const char* name, const Bytes& data) {
  out.insert(out.end(), name, name + 4);
  Put(out, data.size(), 4, true);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// A grey IFF picture of 8-bit pixels (value x * 16 + y), uncompressed; its
// header claims `claimedWidth` x `claimedHeight` when they are not 0.
inline Bytes MakeIff(int width, int height, int claimedWidth = 0, int claimedHeight = 0) {
  Bytes header;
  Put(header, claimedWidth ? claimedWidth : width, 2, true);
  Put(header, claimedHeight ? claimedHeight : height, 2, true);
  Put(header, 0, 4, true);                    // position
  header.insert(header.end(), {8, 0, 0, 0});  // planes, masking, compression, pad
  Put(header, 0, 2, true);                    // transparent colour
  header.insert(header.end(), {1, 1});        // aspect
  Put(header, width, 2, true);
  Put(header, height, 2, true);
  Bytes palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  Bytes body;
  const int rowBytes = (width + 1) & ~1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < rowBytes; ++x) body.push_back(uint8_t(x < width ? x * 16 + y : 0));
  }
  Bytes chunks = {'P', 'B', 'M', ' '};
  PutIffChunk(chunks, "BMHD", header);
  PutIffChunk(chunks, "CMAP", palette);
  PutIffChunk(chunks, "BODY", body);
  Bytes out = {'F', 'O', 'R', 'M'};
  Put(out, chunks.size(), 4, true);
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

// A chunk of a PNG, MNG or JNG file: big-endian length, name, data, checksum.
inline void PutPngChunk(Bytes& out, const char* name, const Bytes& data) {
  Put(out, data.size(), 4, true);
  Bytes named(name, name + 4);
  named.insert(named.end(), data.begin(), data.end());
  out.insert(out.end(), named.begin(), named.end());
  Put(out, FreeImage_ZLibCRC32(0, named.data(), DWORD(named.size())), 4, true);
}

// An MNG file of one frame: the chunks of `png` (a PNG file) after a header.
inline Bytes MakeMng(const Bytes& png, int width, int height) {
  Bytes out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  Put(header, width, 4, true);
  Put(header, height, 4, true);
  for (int i = 0; i < 5; ++i) Put(header, 0, 4, true);  // ticks, layers, frames, play time, profile
  PutPngChunk(out, "MHDR", header);
  constexpr size_t kPngSignatureBytes = 8;
  out.insert(out.end(), png.begin() + kPngSignatureBytes, png.end());
  PutPngChunk(out, "MEND", {});
  return out;
}

// An MNG file whose only picture claims `width` x `height`.
inline Bytes MakeMngHeaderOnly(uint32_t width, uint32_t height) {
  Bytes header;
  Put(header, width, 4, true);
  Put(header, height, 4, true);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IEND", {});
  return MakeMng(png, 1, 1);
}

// A JNG file of a colour JPEG without alpha, its header claiming the size.
inline Bytes MakeJng(const Bytes& jpeg, int width, int height) {
  Bytes out = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  Put(header, width, 4, true);
  Put(header, height, 4, true);
  header.insert(header.end(), {10, 8, 8, 0, 0, 0, 0, 0});  // colour, 8 bits, baseline, no alpha
  PutPngChunk(out, "JHDR", header);
  PutPngChunk(out, "JDAT", jpeg);
  PutPngChunk(out, "IEND", {});
  return out;
}

// The JPEG with its frame header claiming another size.
inline Bytes WithJpegSize(Bytes jpeg, int width, int height) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      break;
    }
  }
  return jpeg;
}

}  // namespace testimg
