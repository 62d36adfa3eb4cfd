// A painted landscape photograph of the sample project: sky with sun or
// moon, clouds or stars, ridges of hills, water with its reflections, a
// beach, and a few things standing in it (a lighthouse, boats, trees,
// houses, a palm). Everything is described in fractions of the picture, so
// a description paints at any size.
#pragma once

#include <cstdint>
#include <vector>

class ClBitmap;

struct LandscapeColor {
  double r, g, b;
};

struct LandscapeRidge {
  double base;       // height of the ridge's mean line, as a fraction from the top
  double height;     // its swing, as a fraction of the picture's height
  double frequency;  // waves across the picture
  LandscapeColor color;
  uint32_t seed;
  double snowLine = 0.0;  // peaks above base - snowLine * height are white; 0: none
};

enum class LandscapeThing { Lighthouse, Sailboat, Pine, House, Palm, Flowers };

struct LandscapePlacement {
  LandscapeThing what;
  double x, y;  // the foot, as fractions of the width and height; y 0: on the nearest ridge
  double size;  // as a fraction of the height
  LandscapeColor color;
};

struct Landscape {
  LandscapeColor skyTop, skyHorizon;
  double sunX, sunY, sunRadius;  // fractions; radius of the height; 0: none
  LandscapeColor sun;
  double glow = 0.25;   // how far the sun lights the sky
  double clouds = 0.0;  // 0 none .. 1 overcast
  LandscapeColor cloud{255, 255, 255};
  bool stars = false;
  std::vector<LandscapeRidge> ridges;  // far to near
  double waterLine = 0.0;              // 0: no water
  LandscapeColor water{40, 80, 120};
  double beachLine = 0.0;  // 0: no beach
  LandscapeColor sand{226, 200, 150};
  std::vector<LandscapePlacement> things;
  uint32_t seed = 1;
};

// Paints the landscape into a new BGRA picture of the given size (the caller
// frees it); false when the picture cannot be made.
bool PaintLandscape(const Landscape& scene, int width, int height, ClBitmap* picture);
