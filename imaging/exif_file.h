// The first image file directory (IFD0) of a TIFF file or of the Exif block
// of a JPEG file; the project reads the camera's orientation from it.
#pragma once

#include <cstdio>

#include "imaging/tiff_ifd.h"

class ClExifFile {
 public:
  ClExifFile() = default;
  ClExifFile(const ClExifFile&) = delete;
  ClExifFile& operator=(const ClExifFile&) = delete;
  ~ClExifFile();

  // Closes what was open, then opens the file and reads its IFD0; false,
  // with nothing left open, when the file is missing or is neither a TIFF
  // file nor a JPEG file with an Exif block before its image data.
  bool Open(const char* path);
  void Close();

  ClTiffIfd& GetIfd() { return m_ifd; }
  const ClTiffIfd& GetIfd() const { return m_ifd; }

 private:
  // Parses the TIFF header at the current position and reads IFD0.
  bool ReadTiffHeader();
  // Walks the JPEG segments up to the start of scan for an Exif block.
  bool FindExifInJpeg();

  FILE* m_file = nullptr;
  ClTiffIfd m_ifd;
};
