// Finding a memory card's pictures on a volume: the card is a "DCIM" folder
// in the volume's root, its pictures the JPEG and TIFF files in that folder
// and all of its sub-folders. The volume is not trusted: nothing reached
// through a symbolic link, and no entry whose name would read as a path,
// is ever taken, so the scan never leaves the volume.
#pragma once

#include <string>
#include <vector>

constexpr const char kCardFolder[] = "DCIM";
constexpr const char kCardPicturePatterns[] = "*.JPG;*.TIF;*.TIFF";

// The card folder in the volume's root (its name as the volume spells it),
// or empty when the volume has none; a symbolic link is none.
std::string FindCardFolder(const std::string& volumeRoot);
// The pictures of a card folder and its sub-folders, each once, in the
// walk's order.
std::vector<std::string> ListCardPictures(const std::string& cardFolder);
