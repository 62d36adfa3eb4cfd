// The first image file directory (IFD0) of a TIFF file or of the Exif block
// of a JPEG file; the project reads the camera's orientation from it.
#pragma once

#include <cstddef>
#include <cstdio>

#include "imaging/tiff_ifd.h"

// The JPEG segments within this many bytes of the file's start are looked
// at for the Exif block: cameras write it first, in the first 64 KB, and
// editors put a block or two (a colour profile, XMP) before it. A file of
// a million segments costs one read.
constexpr size_t kExifSearchBytes = 256 * 1024;

class ClExifFile {
 public:
  ClExifFile() = default;
  ClExifFile(const ClExifFile&) = delete;
  ClExifFile& operator=(const ClExifFile&) = delete;
  ~ClExifFile();

  // Closes what was open, then opens the file and reads its IFD0; false,
  // with nothing left open, when the file is missing or is neither a TIFF
  // file nor a JPEG file with an Exif block before its image data, among
  // its first kExifSearchBytes.
  bool Open(const char* path);
  void Close();

  ClTiffIfd& GetIfd() { return m_ifd; }
  const ClTiffIfd& GetIfd() const { return m_ifd; }

 private:
  // Parses the TIFF header at the current position and reads IFD0.
  bool ReadTiffHeader();
  // Walks the JPEG segments up to the start of scan, within the first
  // kExifSearchBytes, for an Exif block.
  bool FindExifInJpeg();

  FILE* m_file = nullptr;
  ClTiffIfd m_ifd;
};
