/*
 * Paints the sample project's landscapes and saves each one as a JPEG. WriteSamplePhotos takes the
 * whole table from Scenes, which builds each entry with Base and Ridge, and passes the entries in
 * index order to WritePhoto. There PaintLandscape makes the pixels; the one sideways photo is also
 * turned by TurnLeft and gets its Exif orientation once it is saved. A scene's index sets both its
 * file number and whether it is stored sideways, so reordering the table changes both.
 */
#include "shell/sample/sample_photos.h"

#include <cstdio>

#include "imaging/bitmap.h"
#include "shell/sample/exif_orientation.h"
#include "shell/sample/landscape.h"

namespace {

constexpr int kFreeImageJpeg = 2;
constexpr int kJpegQualityGood = 0x100;
// Turned a quarter clockwise for showing.
constexpr int kOrientationTurnedRight = 6;

using Thing = LandscapeThing;

// Shared by the lighthouses of scenes 1 and 10; the moonlit one in scene 8 has its own darker red.
const LandscapeColor kRed{196, 48, 40};

// Fields not passed here keep what a new Landscape holds until Scenes sets them. The result
// replaces the whole table entry, so the assignment from Base has to come first in each scene: a
// field set before it would be lost.
Landscape Base(LandscapeColor skyTop, LandscapeColor skyHorizon, double sunX, double sunY, double sunRadius,
               LandscapeColor sun) {
  Landscape scene;
  scene.skyTop = skyTop;
  scene.skyHorizon = skyHorizon;
  scene.sunX = sunX;
  scene.sunY = sunY;
  scene.sunRadius = sunRadius;
  scene.sun = sun;
  return scene;
}

// Only the first ridge of scene 6 passes a snowLine (0.4); the others take the default 0.0.
LandscapeRidge Ridge(double base, double height, double frequency, LandscapeColor color, uint32_t seed,
                     double snowLine = 0.0) {
  LandscapeRidge ridge;
  ridge.base = base;
  ridge.height = height;
  ridge.frequency = frequency;
  ridge.color = color;
  ridge.seed = seed;
  ridge.snowLine = snowLine;
  return ridge;
}

// The vector gets its size from kSamplePhotoCount and is then filled by fixed index. With a
// smaller count the later assignments would run past its end; with a larger one the extra entries
// would still be painted, without a sky or sun set here.
std::vector<Landscape> Scenes() {
  std::vector<Landscape> scenes(kSamplePhotoCount);
  // A morning beach.
  scenes[0] = Base({96, 150, 220}, {238, 226, 200}, 0.22, 0.46, 0.05, {255, 244, 214});
  scenes[0].clouds = 0.35;
  scenes[0].ridges = {Ridge(0.55, 0.025, 3.0, {120, 140, 160}, 11)};
  scenes[0].waterLine = 0.56;
  scenes[0].water = {40, 110, 150};
  scenes[0].beachLine = 0.74;
  scenes[0].seed = 101;
  // The lighthouse on its cliff.
  scenes[1] = Base({70, 130, 210}, {200, 222, 240}, 0.85, 0.18, 0.04, {255, 250, 230});
  scenes[1].clouds = 0.5;
  scenes[1].waterLine = 0.6;
  scenes[1].water = {30, 90, 140};
  scenes[1].ridges = {Ridge(0.62, 0.12, 1.2, {84, 120, 64}, 23)};
  // Replaces the 0.62 handed to Ridge just above, so this ridge is painted with base 0.72 and
  // editing that argument alone changes nothing.
  scenes[1].ridges[0].base = 0.72;
  scenes[1].things = {{Thing::Lighthouse, 0.3, 0.0, 0.45, kRed}};
  scenes[1].seed = 102;
  // Sailing.
  scenes[2] = Base({80, 150, 230}, {220, 236, 246}, 0.7, 0.22, 0.035, {255, 252, 236});
  scenes[2].clouds = 0.25;
  scenes[2].ridges = {Ridge(0.5, 0.05, 2.0, {150, 170, 190}, 31)};
  scenes[2].waterLine = 0.52;
  scenes[2].water = {30, 100, 160};
  scenes[2].things = {{Thing::Sailboat, 0.3, 0.7, 0.32, {60, 60, 80}},
                      {Thing::Sailboat, 0.72, 0.6, 0.14, {150, 40, 40}}};
  scenes[2].seed = 103;
  // Sunset over the sea.
  scenes[3] = Base({60, 50, 120}, {250, 150, 80}, 0.55, 0.49, 0.05, {255, 210, 120});
  scenes[3].glow = 0.8;
  scenes[3].clouds = 0.3;
  scenes[3].cloud = {230, 130, 120};
  scenes[3].waterLine = 0.52;
  scenes[3].water = {50, 40, 70};
  scenes[3].things = {{Thing::Sailboat, 0.2, 0.62, 0.12, {30, 24, 30}}};
  scenes[3].seed = 104;
  // Dunes.
  scenes[4] = Base({70, 140, 220}, {210, 230, 246}, 0.8, 0.15, 0.04, {255, 250, 230});
  scenes[4].clouds = 0.15;
  scenes[4].ridges = {Ridge(0.58, 0.06, 1.5, {222, 196, 140}, 41), Ridge(0.75, 0.08, 1.1, {236, 210, 156}, 43)};
  scenes[4].seed = 105;
  // The harbour at dusk.
  scenes[5] = Base({30, 40, 90}, {230, 140, 150}, 0.15, 0.5, 0.03, {255, 200, 160});
  scenes[5].glow = 0.6;
  scenes[5].waterLine = 0.62;
  scenes[5].water = {26, 30, 60};
  // The four houses repeat waterLine's 0.62 as a value of their own, so moving the water line does
  // not move them.
  scenes[5].things = {{Thing::House, 0.18, 0.62, 0.12, {70, 60, 80}},
                      {Thing::House, 0.3, 0.62, 0.16, {80, 66, 84}},
                      {Thing::House, 0.44, 0.62, 0.11, {66, 58, 76}},
                      {Thing::House, 0.57, 0.62, 0.14, {76, 62, 82}},
                      {Thing::Sailboat, 0.8, 0.7, 0.2, {40, 36, 50}}};
  scenes[5].seed = 106;
  // A lake in the mountains.
  scenes[6] = Base({60, 120, 200}, {200, 220, 236}, 0.75, 0.2, 0.035, {255, 252, 240});
  scenes[6].clouds = 0.3;
  scenes[6].ridges = {Ridge(0.42, 0.14, 2.2, {110, 120, 150}, 61, 0.4), Ridge(0.52, 0.06, 3.0, {60, 90, 70}, 63)};
  scenes[6].waterLine = 0.6;
  scenes[6].water = {30, 70, 90};
  scenes[6].things = {{Thing::Pine, 0.08, 0.95, 0.4, {30, 70, 44}},
                      {Thing::Pine, 0.16, 0.9, 0.3, {36, 80, 50}},
                      {Thing::Pine, 0.92, 0.97, 0.45, {30, 66, 40}}};
  scenes[6].seed = 107;
  // A meadow in flower.
  scenes[7] = Base({80, 140, 220}, {220, 234, 244}, 0.2, 0.2, 0.04, {255, 250, 230});
  scenes[7].clouds = 0.55;
  scenes[7].ridges = {Ridge(0.55, 0.05, 1.5, {100, 140, 90}, 71), Ridge(0.68, 0.06, 1.0, {110, 170, 70}, 73)};
  scenes[7].things = {{Thing::Flowers, 0.0, 0.66, 0.03, {255, 0, 0}}, {Thing::Pine, 0.85, 0.0, 0.2, {40, 90, 50}}};
  scenes[7].seed = 108;
  // A moonlit night.
  scenes[8] = Base({6, 10, 30}, {30, 44, 90}, 0.66, 0.24, 0.04, {240, 240, 220});
  scenes[8].glow = 0.35;
  scenes[8].stars = true;
  scenes[8].waterLine = 0.6;
  scenes[8].water = {10, 16, 36};
  scenes[8].ridges = {Ridge(0.585, 0.02, 2.5, {16, 20, 34}, 81)};
  scenes[8].things = {{Thing::Lighthouse, 0.15, 0.0, 0.22, {140, 40, 40}}};
  scenes[8].seed = 109;
  // Wooded hills in the haze.
  scenes[9] = Base({120, 160, 210}, {230, 232, 228}, 0.3, 0.25, 0.04, {255, 246, 220});
  scenes[9].ridges = {Ridge(0.45, 0.06, 2.0, {150, 170, 170}, 91), Ridge(0.55, 0.07, 2.5, {100, 130, 110}, 93),
                      Ridge(0.68, 0.08, 2.0, {60, 100, 66}, 95)};
  scenes[9].things = {{Thing::Pine, 0.2, 0.86, 0.3, {30, 70, 40}},
                      {Thing::Pine, 0.27, 0.9, 0.36, {26, 64, 36}},
                      {Thing::Pine, 0.75, 0.88, 0.32, {30, 70, 40}}};
  scenes[9].seed = 110;
  // The tall lighthouse, photographed upright.
  scenes[10] = Base({60, 120, 210}, {210, 228, 244}, 0.75, 0.12, 0.03, {255, 252, 236});
  scenes[10].clouds = 0.4;
  scenes[10].waterLine = 0.7;
  scenes[10].water = {30, 90, 140};
  scenes[10].ridges = {Ridge(0.8, 0.04, 1.5, {110, 100, 90}, 111)};
  // Index 10 is kSampleSidewaysPhoto, so this scene is composed for a canvas 720 wide and 960
  // high, unlike the others.
  scenes[10].things = {{Thing::Lighthouse, 0.5, 0.86, 0.7, kRed}};
  scenes[10].seed = 111;
  // A palm at sunset.
  scenes[11] = Base({90, 60, 130}, {250, 170, 90}, 0.7, 0.5, 0.045, {255, 220, 140});
  scenes[11].glow = 0.7;
  scenes[11].waterLine = 0.55;
  scenes[11].water = {60, 40, 70};
  scenes[11].beachLine = 0.82;
  scenes[11].sand = {120, 90, 80};
  scenes[11].things = {{Thing::Palm, 0.22, 0.86, 0.6, {30, 20, 26}}};
  scenes[11].seed = 112;
  return scenes;
}

// The picture turned a quarter counter-clockwise: a camera held upright.
bool TurnLeft(const ClBitmap& upright, ClBitmap* sideways) {
  // The sides swap: an upright picture of 720 by 960 gives a stored one of 960 by 720.
  if (!sideways->Allocate(upright.height, upright.width, TPL_FORMAT_BGRA)) return false;
  for (int y = 0; y < sideways->height; ++y) {
    // Rows are reached through the stride in bytes, which need not equal four times the width.
    // Each pixel is then copied as one 32-bit value, so its channels stay in their order.
    auto* out = reinterpret_cast<uint32_t*>(sideways->pixels + static_cast<ptrdiff_t>(y) * sideways->stride);
    for (int x = 0; x < sideways->width; ++x) {
      // The stored (x, y) shows the upright (width - 1 - y, x).
      const auto* row = reinterpret_cast<const uint32_t*>(upright.pixels + static_cast<ptrdiff_t>(x) * upright.stride);
      // With an upright width of 720, stored (0, 0) takes upright (719, 0), the top right corner,
      // and stored (0, 719) takes upright (0, 0). A quarter turn clockwise undoes this.
      out[x] = row[upright.width - 1 - y];
    }
  }
  return true;
}

bool WritePhoto(const Landscape& scene, bool sideways, const std::string& path) {
  ClBitmap picture;
  const bool portrait = sideways;
  // A sideways photo is first painted upright with width and height exchanged, so the scene is
  // laid out as a portrait before it is turned.
  if (!PaintLandscape(scene, portrait ? kSamplePhotoHeight : kSamplePhotoWidth,
                      portrait ? kSamplePhotoWidth : kSamplePhotoHeight, &picture))
    return false;
  bool saved;
  if (sideways) {
    ClBitmap stored;
    // The order matters: && stops at the first failure, and the orientation is written to the path
    // that SaveFile has just filled. Without the tag a viewer would show the picture lying on its
    // side.
    saved = TurnLeft(picture, &stored) && stored.SaveFile(path.c_str(), kFreeImageJpeg, kJpegQualityGood) &&
            WriteJpegOrientation(path, kOrientationTurnedRight);
    stored.Free();
  } else {
    saved = picture.SaveFile(path.c_str(), kFreeImageJpeg, kJpegQualityGood);
  }
  picture.Free();
  return saved;
}

}  // namespace

// Returns all the paths or none. Photos written before a failure stay in the folder, and the empty
// result is the only sign that something went wrong.
std::vector<std::string> WriteSamplePhotos(const std::string& folder) {
  std::vector<std::string> paths;
  const std::vector<Landscape> scenes = Scenes();
  for (int i = 0; i < kSamplePhotoCount; ++i) {
    char name[32];
    // File names count from 1 and scenes from 0: scene 0 becomes Photo01.jpg and the sideways
    // scene 10 becomes Photo11.jpg. The slash comes with the name, so the folder is given without
    // one at its end.
    std::snprintf(name, sizeof name, "/Photo%02d.jpg", i + 1);
    const std::string path = folder + name;
    if (!WritePhoto(scenes[static_cast<size_t>(i)], i == kSampleSidewaysPhoto, path)) return {};
    paths.push_back(path);
  }
  return paths;
}
