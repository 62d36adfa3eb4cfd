// ClCompositorBitmap: the bitmap record of the compositor with its
// operations. It describes a picture in place (a whole frame, or one field of
// an interlaced frame drawn into the frame's buffer) or a converted copy it
// owns. It is a plain record, copied by value; whoever owns a record with a
// converted copy or a bitmap calls Release once.
#pragma once

#include "imaging/tpl/image.h"
#include "plugin_api/compositor_bitmap_record.h"

class ClCompositorBitmap : public ClCompositorBitmapRecord {
 public:
  ClCompositorBitmap() { Clear(); }

  // Forgets everything without freeing: no pixels, no bitmap, no copy.
  void Clear();

  // Describes the image without copying, after releasing what the record
  // owned. field 0: the image is a whole frame; 1 or 2: it is a field view of
  // an interlaced frame (every second frame row), 2 the even rows and 1 the
  // odd ones, described as the whole frame (height doubled, stride halved)
  // with the field mode telling which rows belong to it. False, with kind 1,
  // for a format other than YUY2, B,G,R,A or grey.
  bool Attach(const TPLImage& image, int field);

  // Converts the pixels into YUY2 (kind 0) or B,G,R,A (kind 1) through the
  // kernel table; the record then describes and owns the converted copy,
  // keeping its height and field mode. True at once when the record already
  // has the kind; false for any other conversion or when memory runs out.
  bool ConvertKind(int kind);

  // Frees the converted copy and deletes the bitmap the record owns.
  void Release();
};
static_assert(sizeof(ClCompositorBitmap) == sizeof(ClCompositorBitmapRecord));
