/*
 * Computes the preset pictures pixel by pixel, with no input but sizes, seeds and shape
 * parameters, so equal arguments give equal pictures. Light, bump and cloud maps sample a wrapping
 * noise lattice, while snow stamps random flakes and the mask and icon picture are pure formulas.
 * Each drawing function returns a new four-byte-per-pixel bitmap that the caller has to free.
 */
#include "effects/presets/maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The value is clamped before the cast because converting a double outside the byte's range is
// undefined. The fraction is cut off, so 254.9 becomes 254.
void PutGrey(ClBitmap& bitmap, int x, int y, double v) {
  uint8_t* p = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride + x * 4;
  const auto g = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  p[0] = p[1] = p[2] = g;
  p[3] = 255;
}

// Value noise on a lattice of `cells` per side that wraps, so the picture
// tiles; octaves of doubling frequency.
class TiledNoise {
 public:
  // Draws cells * cells values in row order from the seed, so another cell count gives a different
  // pattern and not a finer version of the same one. The count must be at least 1, as Value
  // divides by it.
  TiledNoise(int cells, uint32_t seed) : m_cells(cells), m_values(static_cast<size_t>(cells) * cells) {
    PresetRandom random(seed);
    for (double& v : m_values) v = random.Unit();
  }
  // u, v in 0..1 over the tile.
  double At(double u, double v, int octaves) const {
    // The weights run 1, 0.5, 0.25, so three octaves total 1.75, and dividing by that total keeps
    // the result in 0..1. At least one octave is needed, or this would be 0 / 0. Frequencies stay
    // whole numbers, which makes u = 1 wrap to the value at u = 0.
    double sum = 0, weight = 1, total = 0;
    int frequency = 1;
    for (int o = 0; o < octaves; ++o) {
      sum += weight * Sample(u * frequency, v * frequency);
      total += weight;
      weight *= 0.5;
      frequency *= 2;
    }
    return sum / total;
  }

 private:
  // Blends the four lattice values around the point. With 4 cells, u = 0.9375 gives x = 3.75: the
  // left column is 3, the right one wraps from 4 to 0, and the weight 0.75 is smoothed to about
  // 0.84.
  double Sample(double u, double v) const {
    const double x = u * m_cells, y = v * m_cells;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    const double a = Value(x0, y0), b = Value(x0 + 1, y0), c = Value(x0, y0 + 1), d = Value(x0 + 1, y0 + 1);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
  }
  double Value(int x, int y) const {
    // The remainder of a negative number is negative in C++, hence the second step: with 4 cells,
    // -1 becomes 3.
    x = ((x % m_cells) + m_cells) % m_cells;
    y = ((y % m_cells) + m_cells) % m_cells;
    return m_values[static_cast<size_t>(y) * m_cells + x];
  }
  // Keeps 0 and 1 in place and has zero slope at both, so no crease shows along the lattice lines.
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  int m_cells;
  std::vector<double> m_values;
};

}  // namespace

ClBitmap DrawLightMap(int side, uint32_t seed) {
  ClBitmap bitmap(side, side, TPL_FORMAT_BGRA);
  const TiledNoise noise(4, seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // u and v stop short of 1, because that column and row belong to the next tile. The sine
      // below runs one whole wave across and two down, so the bands meet at the edges.
      const double u = static_cast<double>(x) / side, v = static_cast<double>(y) / side;
      // Soft bands of light across the tile, broken up by the noise.
      const double bands = std::sin(2 * kPi * (u + 2 * v)) * 0.5 + 0.5;
      const double n = noise.At(u, v, 3);
      // bands * n lies in 0..1, so the grey runs from 100.5 to 210.5 and the clamp never cuts it.
      PutGrey(bitmap, x, y, 128 + 110 * (bands * n - 0.25));
    }
  return bitmap;
}

ClBitmap DrawBumpMap(int side, uint32_t seed) {
  ClBitmap bitmap(side, side, TPL_FORMAT_BGRA);
  const TiledNoise noise(8, seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      PutGrey(bitmap, x, y, 255 * noise.At(static_cast<double>(x) / side, static_cast<double>(y) / side, 4));
  return bitmap;
}

ClBitmap DrawSoftMask(int width, int height) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.35;
      // Full brightness lasts up to r = 0.125 and black starts at r = 0.75. The middle of the left
      // edge has r of about 0.87, so the sides are black.
      const double r = std::sqrt(dx * dx * 3 + dy * dy * 5);
      PutGrey(bitmap, x, y, 255 * std::clamp(1.2 - r * 1.6, 0.0, 1.0));
    }
  return bitmap;
}

ClBitmap DrawCloudMap(int side, uint32_t seed, double cover) {
  ClBitmap bitmap(side, side, TPL_FORMAT_BGRA);
  const TiledNoise noise(4, seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double n = noise.At(static_cast<double>(x) / side, static_cast<double>(y) / side, 5);
      // A larger cover lowers the noise level at which clouds begin. With 0.55 they start at n =
      // 0.45 and are full from n = 0.7; with 0.35 they start at 0.65. cover must be above zero.
      const double alpha = std::clamp((n - (1 - cover)) / cover * 2.2, 0.0, 1.0);
      uint8_t* p = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride + x * 4;
      const auto shade = static_cast<uint8_t>(225 + 30 * n);
      p[0] = 255;
      p[1] = p[2] = shade;
      // Alpha ends at 235, so even the densest cloud lets a little of the picture through.
      p[3] = static_cast<uint8_t>(alpha * 235);
    }
  return bitmap;
}

ClBitmap DrawSnowMap(int side, uint32_t seed, int flakes, double minRadius, double maxRadius) {
  ClBitmap bitmap(side, side, TPL_FORMAT_BGRA);
  bitmap.Fill(0x00FFFFFFu, TPL_COLOR_RGBA);
  PresetRandom random(seed);
  for (int i = 0; i < flakes; ++i) {
    // Each flake takes three random numbers in a fixed order: x, y, radius. One more draw in
    // between would move all later flakes.
    const double cx = random.Unit() * side, cy = random.Unit() * side;
    const double radius = minRadius + random.Unit() * (maxRadius - minRadius);
    const int reach = static_cast<int>(std::ceil(radius)) + 1;
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
      for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        // Opaque up to half the radius, then falling to zero at radius + 0.5. For radius 2 that is
        // 1 at d = 1, 0.5 at d = 1.75 and 0 at d = 2.5, which the reach of 3 covers.
        const double a = std::clamp(1.0 - (d - radius * 0.5) / (radius * 0.5 + 0.5), 0.0, 1.0);
        if (a <= 0) continue;
        // Flakes near an edge continue on the opposite one: the map tiles.
        const int wx = ((x % side) + side) % side, wy = ((y % side) + side) % side;
        uint8_t* p = bitmap.pixels + static_cast<ptrdiff_t>(wy) * bitmap.stride + wx * 4;
        // Taking the larger alpha keeps the soft rim of a later flake from cutting into the core
        // of an earlier one.
        p[3] = std::max(p[3], static_cast<uint8_t>(a * 255));
      }
  }
  return bitmap;
}

ClBitmap DrawIconPicture(int width, int height) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride + x * 4;
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double hill = 0.62 + 0.08 * std::sin(u * 2 * kPi * 1.5);
      // The vertical distance is scaled by the aspect ratio to keep the sun round: at 160 x 120
      // its radius is 0.08 * 160 = 12.8 pixels.
      const double sun = std::hypot(u - 0.72, (v - 0.25) * height / width);
      if (v > hill) {
        p[0] = static_cast<uint8_t>(40 + 30 * v);
        p[1] = static_cast<uint8_t>(120 + 60 * (1 - v));
        p[2] = static_cast<uint8_t>(50 + 40 * u);
      } else if (sun < 0.08) {
        p[0] = 150;
        p[1] = 240;
        p[2] = 255;
      } else {
        p[0] = 235;
        p[1] = static_cast<uint8_t>(160 + 60 * v);
        p[2] = static_cast<uint8_t>(90 + 80 * v);
      }
      p[3] = 255;
    }
  return bitmap;
}
