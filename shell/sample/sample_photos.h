// The sample project's twelve photographs: painted landscapes of a summer
// by the sea, written as JPEG files. The eleventh is a portrait stored on
// its side, as a camera held upright stores it, with the Exif orientation 6
// that turns it back.
#pragma once

#include <string>
#include <vector>

constexpr int kSamplePhotoCount = 12;
constexpr int kSamplePhotoWidth = 960;
constexpr int kSamplePhotoHeight = 720;
// The photograph stored on its side (counted from 0).
constexpr int kSampleSidewaysPhoto = 10;

// Writes "Photo01.jpg" ... "Photo12.jpg" into the folder and returns their
// paths in show order; empty when one cannot be written.
std::vector<std::string> WriteSamplePhotos(const std::string& folder);
