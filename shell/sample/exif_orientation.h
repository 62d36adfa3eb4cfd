// Marks a JPEG file with the camera's orientation, as a camera held on its
// side stores its pictures: an Exif block whose first directory holds only
// the Orientation tag (274).
#pragma once

#include <string>

// Inserts the block after the file's start-of-image marker (orientation 1
// to 8); false when the file is not a JPEG file or cannot be rewritten.
bool WriteJpegOrientation(const std::string& path, int orientation);
