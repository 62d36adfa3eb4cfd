// The pictures the shipped effect presets use, drawn from fixed seeds: grey
// light and bump textures, a soft mask, cloud and snow layers with alpha.
// Textures meant to be tiled wrap around without a seam.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

// The design's generator: values 0..32767 from a seed.
class PresetRandom {
 public:
  explicit PresetRandom(uint32_t seed) : m_state(seed) {}
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
  }
  double Unit() { return Next() / 32767.0; }

 private:
  uint32_t m_state;
};

// Grey pictures (B,G,R,A with equal colour bytes, opaque).
ClBitmap DrawLightMap(int side, uint32_t seed);
ClBitmap DrawBumpMap(int side, uint32_t seed);
// Bright in the upper middle, fading to black toward the edges and the bottom.
ClBitmap DrawSoftMask(int width, int height);
// White cloud shapes whose alpha is a tileable noise.
ClBitmap DrawCloudMap(int side, uint32_t seed, double cover);
// Transparent with opaque-cored flakes of the given count and radius range.
ClBitmap DrawSnowMap(int side, uint32_t seed, int flakes, double minRadius, double maxRadius);
// The picture the icons show the effects on: sky, hills and a sun.
ClBitmap DrawIconPicture(int width, int height);
