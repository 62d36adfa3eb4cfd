/*
 * Walks a JPEG stream marker by marker, stepping over each block by its stated length, until the
 * first scan shows how the picture is coded. The frame block is parsed on the way into the
 * caller's struct and a local table of sampling factors. That table is used once more at the scan,
 * to work out the coefficient memory of a multi-scan picture. On failure the caller's struct may
 * be partly filled.
 */
#include "imaging/jpeg_frame.h"

#include <algorithm>

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kTemporary = 0x01;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
// The decoder's sampling factors are 1 to 4.
constexpr uint32_t kMaxSampling = 4;
constexpr uint32_t kMaxComponents = 10;
constexpr uint64_t kBlockSide = 8;
constexpr uint64_t kBytesPerBlock = 64 * 2;

// SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool IsProgressive(uint8_t marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
uint64_t RoundUp(uint64_t a, uint64_t b) { return CeilDiv(a, b) * b; }

// The next marker, past any bytes that are not one (the decoder skips them
// with a warning) and fill bytes.
bool NextMarker(ClHandleStream& in, uint8_t* marker) {
  uint8_t byte = 0;
  do {
    if (!in.Read(&byte, 1)) return false;
  } while (byte != kMarkerPrefix);
  // Fill bytes repeat the prefix, so FF FF DA yields DA.
  do {
    if (!in.Read(&byte, 1)) return false;
  } while (byte == kMarkerPrefix);
  *marker = byte;
  return true;
}

struct Component {
  uint32_t h = 1;
  uint32_t v = 1;
};

bool ReadFrame(ClHandleStream& in, uint16_t length, uint8_t marker, ClJpegFrame* frame, Component* components) {
  // The length's own two bytes, precision, height, width and the component count; three components
  // thus need a length of at least 17.
  constexpr uint16_t kFixedBytes = 8;
  if (length < kFixedBytes) return false;
  uint8_t precision = 0;
  in.Read(&precision, 1);
  frame->height = in.Be16();
  frame->width = in.Be16();
  uint8_t count = 0;
  in.Read(&count, 1);
  // The reads above are checked here together. The count must pass before the loop below, since
  // the caller's array holds kMaxComponents entries.
  if (!in.ok() || frame->width == 0 || frame->height == 0 || count == 0 || count > kMaxComponents ||
      length < kFixedBytes + 3u * count)
    return false;
  frame->components = count;
  frame->multiScan = IsProgressive(marker);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[3];
    if (!in.Read(entry, 3)) return false;
    // One byte packs both factors: 0x21 gives h 2 and v 1.
    components[i].h = entry[1] >> 4;
    components[i].v = entry[1] & 0x0Fu;
    if (components[i].h < 1 || components[i].h > kMaxSampling || components[i].v < 1 || components[i].v > kMaxSampling)
      return false;
  }
  return in.Skip(length - kFixedBytes - 3u * count);
}

uint64_t CoefficientBytes(const ClJpegFrame& frame, const Component* components) {
  uint32_t maxH = 1;
  uint32_t maxV = 1;
  for (uint32_t i = 0; i < frame.components; ++i) {
    maxH = std::max(maxH, components[i].h);
    maxV = std::max(maxV, components[i].v);
  }
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < frame.components; ++i) {
    // Example: 17 x 17 with factors 2x2, 1x1, 1x1 gives 3 x 3 blocks for the first component,
    // padded to 4 x 4, and 2 x 2 for each other: 24 blocks, 3072 bytes.
    const uint64_t across = CeilDiv(uint64_t{frame.width} * components[i].h, kBlockSide * maxH);
    const uint64_t down = CeilDiv(uint64_t{frame.height} * components[i].v, kBlockSide * maxV);
    bytes += RoundUp(across, components[i].h) * RoundUp(down, components[i].v) * kBytesPerBlock;
  }
  return bytes;
}

}  // namespace

bool ReadJpegFrame(ClHandleStream& in, ClJpegFrame* frame) {
  const uint64_t streamStart = in.position();
  uint8_t start[2] = {};
  if (!in.Read(start, 2) || start[0] != kMarkerPrefix || start[1] != kStartOfImage) return false;
  bool hasFrame = false;
  Component components[kMaxComponents];
  for (;;) {
    uint8_t marker = 0;
    if (!NextMarker(in, &marker)) return false;
    if (marker == kEndOfImage || marker == kStartOfImage) return false;
    // These markers stand alone; reading a length after one would swallow the bytes that follow.
    if (marker == kTemporary || (marker >= kFirstRestart && marker <= kLastRestart)) continue;
    // Steps back over the prefix and code just read, so fill bytes before them are not counted.
    const uint64_t markerStart = in.position() - 2;
    const uint16_t length = in.Be16();
    // The length counts its own two bytes; a smaller one would wrap the subtraction in the skip
    // below.
    if (!in.ok() || length < 2) return false;
    if (marker == kStartOfScan) {
      uint8_t count = 0;
      if (!hasFrame || !in.Read(&count, 1)) return false;
      // Only ever raises the flag, so a progressive frame stays multi-scan whatever its first scan
      // holds.
      if (count < frame->components) frame->multiScan = true;
      frame->scanOffset = markerStart - streamStart;
      frame->coefficientBytes = frame->multiScan ? CoefficientBytes(*frame, components) : 0;
      return true;
    }
    if (IsFrameMarker(marker)) {
      if (hasFrame || !ReadFrame(in, length, marker, frame, components)) return false;
      hasFrame = true;
    } else if (!in.Skip(length - 2u)) {
      return false;
    }
  }
}
