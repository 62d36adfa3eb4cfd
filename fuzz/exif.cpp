// The first directory of a TIFF file or of a JPEG file's Exif block, and
// every entry of it read as the program reads the orientation.
#include <cstddef>
#include <cstdint>

#include "imaging/exif_file.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::MemoryFile file(data, size);
  if (file.GetPath().empty()) return 0;
  ClExifFile exif;
  if (!exif.Open(file.GetPath().c_str())) return 0;
  const ClTiffIfd& ifd = exif.GetIfd();
  ifd.GetNumber(ifd.FindTag(TIFF_TAG_ORIENTATION), 1);
  for (int i = 0; i < ifd.GetEntryCount(); ++i) {
    ifd.GetNumber(i, 0);
    unsigned char values[64];
    for (int type = TIFF_TYPE_BYTE; type <= TIFF_TYPE_DOUBLE; ++type) ifd.GetValues(i, type, values, sizeof values);
  }
  return 0;
}
