// The pictures the resource store's benchmarks decode: a 4000 x 3000 JPEG
// made here through FreeImage (smooth gradients, shapes, fine lines and
// grain, as a photo has), written once per run into a private folder.
#pragma once

#include <string>

namespace benchmedia {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// The folder of this run's files (made on first use, removed at exit).
const std::string& Folder();
// The 4000 x 3000 photo.
const std::string& Photo();
// The photo under another name (a hard link: the same bytes, another file).
std::string PhotoCopy(int index);

}  // namespace benchmedia
