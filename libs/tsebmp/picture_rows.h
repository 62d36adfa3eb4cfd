// How a bitmap record's rows are laid out: a whole frame, or the rows of one
// parity when the record describes a field of an interlaced frame.
#pragma once

#include <cstdint>

#include "plugin_api/compositor_bitmap_record.h"

namespace tsebmp {

// Bytes per pixel a kind stores; 0 for an unknown kind.
inline int32_t BytesPerPixelOfKind(int32_t kind) {
  switch (kind) {
    case kCompositorKindYuy2:
      return 2;
    case kCompositorKindBgra:
      return 4;
    case kCompositorKindByte:
    case kCompositorKindMask:
      return 1;
    default:
      return 0;
  }
}

// Frame row of a field's first row (0 for a whole frame).
inline int32_t FirstRowOfField(int32_t fieldMode) { return fieldMode == kCompositorOddRows ? 1 : 0; }

// Rows of the frame that belong to the picture: all of them, or one in two.
inline int32_t RowStepOfField(int32_t fieldMode) { return IsCompositorField(fieldMode) ? 2 : 1; }

// True when the record describes pixels the library can read and write: a
// buffer, a positive size, a known kind stored with its own pixel size and
// rows long enough for their pixels.
inline bool IsUsableRecord(const ClCompositorBitmapRecord* record) {
  if (record == nullptr || record->pixels == nullptr) return false;
  if (record->width <= 0 || record->height <= 0) return false;
  const int32_t bytes = BytesPerPixelOfKind(record->kind);
  if (bytes == 0 || (record->bytesPerPixel & kCompositorBytesPerPixelMask) != bytes) return false;
  const int64_t stride = record->stride < 0 ? -int64_t{record->stride} : int64_t{record->stride};
  return record->height == 1 || stride >= int64_t{record->width} * bytes;
}

inline uint8_t* FrameRow(const ClCompositorBitmapRecord* record, int32_t row) {
  return record->pixels + intptr_t{row} * record->stride;
}

}  // namespace tsebmp
