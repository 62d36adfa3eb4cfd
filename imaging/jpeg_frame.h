// The frame of a JPEG file read from its markers alone: the size, the
// components and their sampling, and where the coded data begins. No
// decoder runs, so a header that claims a huge picture costs nothing to
// read (the library's own header read starts the decompressor, which for a
// progressive file allocates the whole picture's coefficients).
// Plain FreeImage and the standard library only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/handle_stream.h"

struct ClJpegFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  // Coded in more than one scan (progressive, or the first scan holding
  // fewer components than the frame): the decoder keeps every block's
  // coefficients until the last scan.
  bool multiScan = false;
  // The bytes those coefficients take: 64 two-byte values a block, every
  // component's blocks padded to whole MCUs as the decoder allocates them.
  uint64_t coefficientBytes = 0;
  // Where the first scan's marker lies, from the stream's start.
  uint64_t scanOffset = 0;
};

// Reads the markers from the stream's position up to the first scan. False
// when the stream holds no JPEG, no frame before its first scan, a frame
// the decoder refuses (no size, sampling out of range) or more than one
// frame.
bool ReadJpegFrame(ClHandleStream& in, ClJpegFrame* frame);
