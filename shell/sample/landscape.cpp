/*
 * Computes a landscape picture one pixel at a time from a scene description. PaintLandscape
 * allocates the bitmap and asks a Painter for the colour of each pixel, which layers sky, ridges,
 * water, beach and placed things from back to front. Shapes are signed distances in pixels that
 * Cover turns into soft-edged opacity, and Mix lays the shape's colour over what is already there.
 * Texture comes from hashed noise that depends only on coordinates and seeds, so the same scene
 * and size give the same picture. Colours stay unrounded doubles, which may leave 0 to 255, until
 * Byte limits them.
 */
#include "shell/sample/landscape.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "imaging/bitmap.h"

namespace {

using Color = LandscapeColor;

constexpr double kPi = 3.14159265358979323846;

// Clamping t here lets callers pass a raw ratio; the result never runs past either colour.
Color Mix(const Color& a, const Color& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color Scale(const Color& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// Adds light instead of blending, so channels can pass 255 until Byte cuts them.
Color Add(const Color& a, const Color& b, double k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k}; }

// The shifts feed high bits back into the low ones, which multiplication alone cannot do. The
// arithmetic is unsigned, so overflow wraps in a defined way.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Hashing y with the seed before joining it to x keeps neighbouring rows from being shifted copies
// of each other. Dividing by 2 to the power 32 gives a value from 0 to just below 1.
double Random(int32_t x, int32_t y, uint32_t seed) {
  return Hash(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Hash(static_cast<uint32_t>(y) + seed)) / 4294967296.0;
}

// The slope is 0 at both 0 and 1, so noise passes from one cell to the next without a crease.
double Smooth(double t) { return t * t * (3 - 2 * t); }

double Noise1(double x, uint32_t seed) {
  // floor, unlike a cast, also rounds negative coordinates down, which keeps the fraction within 0
  // to 1.
  const double i = std::floor(x);
  const double f = x - i;
  const auto n = static_cast<int32_t>(i);
  return Random(n, 0, seed) + (Random(n + 1, 0, seed) - Random(n, 0, seed)) * Smooth(f);
}

double Noise2(double x, double y, uint32_t seed) {
  const double ix = std::floor(x), iy = std::floor(y);
  const double fx = Smooth(x - ix), fy = Smooth(y - iy);
  const auto nx = static_cast<int32_t>(ix), ny = static_cast<int32_t>(iy);
  const double a = Random(nx, ny, seed), b = Random(nx + 1, ny, seed);
  const double c = Random(nx, ny + 1, seed), d = Random(nx + 1, ny + 1, seed);
  // Blends the four corner values in one expression. At fx = fy = 1 the terms cancel to d, and at
  // fx = 1, fy = 0 they leave b.
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// Fractal sums, 0..1.
double Ridge1(double x, uint32_t seed) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int octave = 0; octave < 5; ++octave) {
    sum += amplitude * Noise1(x, seed + static_cast<uint32_t>(octave) * 101u);
    total += amplitude;
    x *= 2.1;
    amplitude *= 0.5;
  }
  // The five amplitudes add up to 0.96875, so dividing by their total brings the sum back to the
  // full range.
  return sum / total;
}

double Fbm2(double x, double y, uint32_t seed) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * Noise2(x, y, seed + static_cast<uint32_t>(octave) * 7919u);
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// Signed distances in pixels (negative inside).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length = dx * dx + dy * dy;
  // t is where the point projects onto the segment, held to its ends; a segment of no length is
  // treated as a point, which avoids dividing by 0.
  const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

struct Point {
  double x, y;
};

double PolygonDistance(double px, double py, std::initializer_list<Point> points) {
  const Point* p = points.begin();
  const size_t n = points.size();
  double d = 1e9;
  bool inside = false;
  for (size_t i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    d = std::min(d, SegmentDistance(px, py, a.x, a.y, b.x, b.y));
    // Counts the edges crossed by a ray to the right; an odd count means inside. Comparing both
    // ends with the same strict test counts a shared corner once, and it skips level edges before
    // the division by b.y - a.y.
    if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside ? -d : d;
}

double BoxDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double qx = std::abs(px - cx) - (x1 - x0) / 2, qy = std::abs(py - cy) - (y1 - y0) / 2;
  // The first term works outside the box, the second inside. For a box 20 by 10, a point 13 across
  // and 9 down from the centre has qx = 3 and qy = 4, giving 5; the centre itself gives -5.
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
}

// Spreads an edge over one pixel: distance 0 gives 0.5, -0.5 or less gives 1, and 0.5 or more
// gives 0.
double Cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

class Painter {
 public:
  Painter(const Landscape& scene, int width, int height) : m_scene(scene), m_w(width), m_h(height) {}

  Color Pixel(int x, int y) const {
    const double px = x + 0.5, py = y + 0.5;
    const double u = px / m_w, v = py / m_h;
    Color c = Sky(u, v, true);
    // Ridges based above the water line come before the water, which then covers their lower part;
    // the others are painted after it and stand in front. Without water this loop paints them all
    // and the later one none.
    for (const LandscapeRidge& ridge : m_scene.ridges)
      if (m_scene.waterLine <= 0 || ridge.base < m_scene.waterLine) c = RidgeOver(c, ridge, u, v);
    if (m_scene.waterLine > 0 && v > m_scene.waterLine) c = Water(u, v, c);
    for (const LandscapeRidge& ridge : m_scene.ridges)
      if (m_scene.waterLine > 0 && ridge.base >= m_scene.waterLine) c = RidgeOver(c, ridge, u, v);
    if (m_scene.beachLine > 0) c = Beach(c, u, v);
    for (const LandscapePlacement& thing : m_scene.things) c = Thing(c, thing, px, py);
    // A lens's fall-off and the grain of a print.
    const double dx = u - 0.5, dy = v - 0.5;
    // The corners, where the squared distance is 0.5, keep 0.825 of their light. The grain is one
    // value of up to 3 either way for all three channels, so it changes brightness but not hue.
    const double vignette = 1.0 - 0.35 * (dx * dx + dy * dy);
    const double grain = (Random(x, y, m_scene.seed * 31u) - 0.5) * 6.0;
    return {c.r * vignette + grain, c.g * vignette + grain, c.b * vignette + grain};
  }

 private:
  double Aspect() const { return static_cast<double>(m_w) / m_h; }

  Color Sky(double u, double v, bool withClouds) const {
    const double horizon = m_scene.waterLine > 0 ? m_scene.waterLine : 0.75;
    Color c = Mix(m_scene.skyTop, m_scene.skyHorizon, std::pow(std::clamp(v / horizon, 0.0, 1.0), 1.4));
    // Multiplying x by the aspect puts both axes in units of the picture's height, which keeps the
    // sun round in a wide picture.
    const double sx = m_scene.sunX * Aspect(), sy = m_scene.sunY;
    const double d = std::hypot(u * Aspect() - sx, v - sy);
    if (m_scene.sunRadius > 0) c = Add(c, m_scene.sun, m_scene.glow * std::exp(-d / (m_scene.sunRadius * 5)));
    if (m_scene.stars && v < horizon) {
      // Blocks of about 3 by 3 pixels share one random value, so a star is a small block. About 1
      // block in 125 exceeds 0.992, and the excess sets its brightness.
      const int cx = static_cast<int>(u * m_w / 3), cy = static_cast<int>(v * m_h / 3);
      const double r = Random(cx, cy, m_scene.seed + 17u);
      if (r > 0.992) c = Mix(c, Color{255, 255, 240}, (r - 0.992) / 0.008 * (1.0 - v / horizon));
    }
    if (withClouds && m_scene.clouds > 0 && v < horizon) {
      const double n = Fbm2(u * 3.0 * Aspect(), v * 9.0, m_scene.seed + 3u);
      // More clouds lower the noise threshold: at 0.5 it is 0.52, so noise of 0.52 gives no cloud
      // and 0.77 or more gives the full amount.
      const double amount = std::clamp((n - (0.72 - 0.4 * m_scene.clouds)) * 4.0, 0.0, 1.0);
      const double lit = 0.75 + 0.25 * (1.0 - v / horizon);
      c = Mix(c, Scale(Mix(m_scene.cloud, m_scene.skyHorizon, 0.25), lit), amount * (1.0 - 0.5 * v / horizon));
    }
    if (m_scene.sunRadius > 0) {
      // The disc is drawn after the clouds and so lies in front of them. The distance is scaled to
      // pixels because Cover expects them.
      const double edge = (d - m_scene.sunRadius) * m_h;
      c = Mix(c, m_scene.sun, Cover(edge));
    }
    return c;
  }

  double RidgeTop(const LandscapeRidge& ridge, double u) const {
    // v grows downwards, so high noise lifts the crest. With base 0.6, height 0.1 and noise 0.75,
    // the top is at 0.55.
    return ridge.base - ridge.height * (Ridge1(u * ridge.frequency, ridge.seed) - 0.5) * 2.0;
  }

  Color RidgeOver(const Color& under, const LandscapeRidge& ridge, double u, double v) const {
    const double top = RidgeTop(ridge, u);
    const double cover = Cover((top - v) * m_h);
    if (cover <= 0) return under;
    // Lit from above: lighter at the crest, a little texture below it.
    const double depth = std::clamp((v - top) * 6.0, 0.0, 1.0);
    Color c = Scale(ridge.color, 1.08 - 0.25 * depth);
    c = Scale(c, 0.92 + 0.16 * Fbm2(u * 40.0, v * 40.0, ridge.seed + 5u));
    if (ridge.snowLine > 0) {
      // Only crests that rise above this level get snow, which fades in over the 12 pixels above
      // it.
      const double snowTop = ridge.base - ridge.snowLine * ridge.height;
      if (top < snowTop) {
        const double snow = std::clamp((snowTop - v) * m_h / 12.0, 0.0, 1.0);
        c = Mix(c, Color{244, 246, 252}, snow);
      }
    }
    return Mix(under, c, cover);
  }

  Color Water(double u, double v, const Color& above) const {
    const double line = m_scene.waterLine;
    // Pixel calls this only for v beyond the line. As v stays below 1, the line does too and the
    // divisor is above 0.
    const double depth = (v - line) / (1.0 - line);
    // Ripples shift the mirrored sky sideways, more towards the viewer.
    const double ripple = (Noise2(u * 8.0, v * 180.0 / (0.2 + depth), m_scene.seed + 9u) - 0.5) * 0.02 * (0.3 + depth);
    // Reflects v about the water line: with the line at 0.6, 0.7 shows the sky at 0.5. Water
    // deeper than the sky is high repeats the top row.
    const double mirrored = std::max(0.0, 2 * line - v);
    Color reflection = Sky(u + ripple, mirrored, false);
    Color c = Mix(reflection, m_scene.water, 0.35 + 0.5 * depth);
    if (m_scene.sunRadius > 0) {
      const double across = std::abs(u - m_scene.sunX) * Aspect();
      // The sun's path widens towards the viewer as depth grows, and the noise below breaks it
      // into glints.
      const double path = std::exp(-across / (m_scene.sunRadius * (1.5 + 5.0 * depth)));
      const double glitter = Noise2(u * 120.0, v * 600.0, m_scene.seed + 11u);
      c = Add(c, m_scene.sun, 0.9 * path * std::clamp((glitter - 0.55) * 3.0, 0.0, 1.0));
    }
    // The shore line blends softly.
    return Mix(above, c, std::clamp((v - line) * m_h, 0.0, 1.0));
  }

  Color Beach(const Color& under, double u, double v) const {
    // Two sine waves of different lengths bend the water's edge by at most 0.018 of the height.
    const double edge = m_scene.beachLine + 0.012 * std::sin(u * 9.0 + m_scene.seed) + 0.006 * std::sin(u * 23.0);
    const double cover = Cover((edge - v) * m_h);
    if (cover <= 0) return under;
    const double depth = std::clamp((v - edge) / (1.0 - edge), 0.0, 1.0);
    Color c = Scale(m_scene.sand, 0.9 + 0.15 * depth);
    c = Scale(c, 0.94 + 0.12 * Noise2(u * 400.0, v * 300.0, m_scene.seed + 13u));
    // Wet sand and a line of foam along the water.
    const double wet = std::clamp(1.0 - (v - edge) * m_h / 18.0, 0.0, 1.0);
    c = Mix(c, Scale(m_scene.sand, 0.7), wet * 0.6);
    const double foam = std::clamp(1.0 - std::abs(v - edge) * m_h / 3.0, 0.0, 1.0);
    c = Mix(c, Color{250, 250, 248}, foam * 0.8);
    return Mix(under, c, cover);
  }

  Color Thing(const Color& under, const LandscapePlacement& t, double px, double py) const {
    // A foot at 0 or above the top stands on the nearest ridge.
    const double footY = t.y > 0 || m_scene.ridges.empty() ? t.y : RidgeTop(m_scene.ridges.back(), t.x) + 0.01;
    const double fx = t.x * m_w, fy = footY * m_h, s = t.size * m_h;
    // Skips pixels too far away to matter, before the costly shape tests. A shape must stay within
    // s to either side, 1.1 s above the foot and 0.1 s below it, or it is cut off. Flowers are
    // exempt because they spread over the whole width.
    if (t.what != LandscapeThing::Flowers && (std::abs(px - fx) > s || py > fy + s * 0.1 || py < fy - s * 1.1))
      return under;
    Color c = under;
    switch (t.what) {
      case LandscapeThing::Lighthouse: {
        const double h = 0.8 * s;
        const double tower = PolygonDistance(
            px, py, {{fx - 0.12 * s, fy}, {fx + 0.12 * s, fy}, {fx + 0.075 * s, fy - h}, {fx - 0.075 * s, fy - h}});
        // Five bands counted from the foot; the even ones, including the lowest, take the
        // placement's colour.
        const int band = static_cast<int>((fy - py) / (h / 5));
        const Color stripe = band % 2 ? Color{250, 250, 246} : t.color;
        // The tower is rounded: darker on its right.
        const double shade = 1.0 - 0.35 * std::clamp((px - fx) / (0.12 * s) * 0.5 + 0.5, 0.0, 1.0);
        c = Mix(c, Scale(stripe, shade + 0.15), Cover(tower));
        c = Mix(c, Color{50, 50, 56},
                Cover(BoxDistance(px, py, fx - 0.12 * s, fy - h - 0.035 * s, fx + 0.12 * s, fy - h)));
        c = Mix(c, Color{255, 236, 150},
                Cover(BoxDistance(px, py, fx - 0.06 * s, fy - h - 0.13 * s, fx + 0.06 * s, fy - h - 0.035 * s)));
        c = Mix(
            c, Scale(t.color, 0.7),
            Cover(PolygonDistance(
                px, py,
                {{fx - 0.08 * s, fy - h - 0.13 * s}, {fx + 0.08 * s, fy - h - 0.13 * s}, {fx, fy - h - 0.22 * s}})));
        break;
      }
      case LandscapeThing::Sailboat: {
        const double hull = PolygonDistance(
            px, py,
            {{fx - 0.3 * s, fy - 0.09 * s}, {fx + 0.34 * s, fy - 0.09 * s}, {fx + 0.24 * s, fy}, {fx - 0.22 * s, fy}});
        c = Mix(c, t.color, Cover(hull));
        // Subtracting a radius from the distance to a line gives the line thickness; the mast is
        // 0.024 s wide.
        c = Mix(c, Color{70, 60, 50}, Cover(SegmentDistance(px, py, fx, fy - 0.09 * s, fx, fy - s) - 0.012 * s));
        const double main = PolygonDistance(
            px, py, {{fx + 0.02 * s, fy - 0.97 * s}, {fx + 0.02 * s, fy - 0.14 * s}, {fx + 0.36 * s, fy - 0.14 * s}});
        const double jib = PolygonDistance(
            px, py, {{fx - 0.02 * s, fy - 0.85 * s}, {fx - 0.02 * s, fy - 0.14 * s}, {fx - 0.26 * s, fy - 0.14 * s}});
        const double light = 0.85 + 0.15 * std::clamp((px - fx) / (0.3 * s), 0.0, 1.0);
        c = Mix(c, Scale(Color{250, 248, 240}, light), Cover(main));
        c = Mix(c, Scale(Color{240, 236, 226}, 0.9), Cover(jib));
        break;
      }
      case LandscapeThing::Pine: {
        c = Mix(c, Color{70, 50, 36}, Cover(BoxDistance(px, py, fx - 0.03 * s, fy - 0.2 * s, fx + 0.03 * s, fy)));
        // Tiers go from bottom to top, so each upper one covers the tip of the one below: the
        // first ends 0.6 s above the foot, while the second starts at 0.4 s.
        for (int tier = 0; tier < 3; ++tier) {
          const double base = fy - 0.15 * s - tier * 0.25 * s;
          const double half = (0.32 - tier * 0.07) * s;
          const double d =
              PolygonDistance(px, py, {{fx - half, base}, {fx + half, base}, {fx, base - (0.45 - tier * 0.05) * s}});
          const double side = 0.8 + 0.25 * std::clamp((fx - px) / half, -1.0, 1.0);
          c = Mix(c, Scale(t.color, side), Cover(d));
        }
        break;
      }
      case LandscapeThing::House: {
        const double body = BoxDistance(px, py, fx - 0.4 * s, fy - 0.5 * s, fx + 0.4 * s, fy);
        c = Mix(c, t.color, Cover(body));
        const double roof = PolygonDistance(
            px, py, {{fx - 0.48 * s, fy - 0.5 * s}, {fx + 0.48 * s, fy - 0.5 * s}, {fx, fy - 0.85 * s}});
        c = Mix(c, Scale(t.color, 0.55), Cover(roof));
        // Left edges of the two windows, which are 0.12 s wide.
        for (double wx : {-0.22, 0.12}) {
          const double window = BoxDistance(px, py, fx + wx * s, fy - 0.36 * s, fx + (wx + 0.12) * s, fy - 0.22 * s);
          c = Mix(c, Color{255, 214, 120}, Cover(window));
        }
        break;
      }
      case LandscapeThing::Palm: {
        // A leaning trunk, then fronds hanging from its top.
        const double topX = fx + 0.25 * s, topY = fy - 0.9 * s;
        double trunk = 1e9;
        Point last{fx, fy};
        // Squaring k makes the trunk bend more as it rises. The last of the 12 pieces ends at
        // topX, topY, where the fronds begin, and the radius narrows from 0.035 s to 0.02 s.
        // Taking the minimum joins the pieces into one shape without seams.
        for (int i = 1; i <= 12; ++i) {
          const double k = i / 12.0;
          const Point p{fx + 0.25 * s * k * k, fy - 0.9 * s * k};
          trunk = std::min(trunk, SegmentDistance(px, py, last.x, last.y, p.x, p.y) - (0.035 - 0.015 * k) * s);
          last = p;
        }
        c = Mix(c, t.color, Cover(trunk));
        for (int frond = 0; frond < 9; ++frond) {
          // Nine angles fan out from nearly level right to nearly level left; they are negative
          // because up is negative y. The k * k term below makes the tips droop.
          const double angle = -kPi * (0.02 + 0.96 * frond / 8.0);
          double leaf = 1e9;
          Point from{topX, topY};
          for (int i = 1; i <= 8; ++i) {
            const double k = i / 8.0;
            const Point p{topX + std::cos(angle) * 0.45 * s * k,
                          topY + std::sin(angle) * 0.3 * s * k + 0.25 * s * k * k};
            leaf = std::min(leaf, SegmentDistance(px, py, from.x, from.y, p.x, p.y) - 0.045 * s * (1.0 - k * 0.8));
            from = p;
          }
          c = Mix(c, t.color, Cover(leaf));
        }
        break;
      }
      case LandscapeThing::Flowers: {
        if (py < fy) break;
        // Dots in cells that grow towards the viewer.
        const double cell = 4.0 + (py - fy) / (m_h - fy + 1) * 22.0 * t.size * 10;
        // The cell's indices seed its random values, so pixels with the same indices agree on
        // whether there is a flower, where it is and its colour.
        const int cx = static_cast<int>(px / cell), cy = static_cast<int>(py / cell);
        const double r = Random(cx, cy, m_scene.seed + 23u);
        // Leaves about 35 percent of the cells empty.
        if (r < 0.35) break;
        const double ox = (cx + 0.2 + 0.6 * Random(cx, cy, m_scene.seed + 29u)) * cell;
        const double oy = (cy + 0.2 + 0.6 * Random(cx, cy, m_scene.seed + 37u)) * cell;
        const double d = std::hypot(px - ox, py - oy) - cell * 0.22;
        static const Color kPetals[] = {{250, 240, 90}, {250, 250, 250}, {230, 90, 120}, {170, 110, 220}};
        const Color petal = kPetals[static_cast<int>(r * 1000) % 4];
        // Here the red channel of the placement's colour serves as opacity: 255 paints full
        // petals, 0 none.
        c = Mix(c, petal, Cover(d) * t.color.r / 255.0);
        break;
      }
    }
    return c;
  }

  // Held by reference, so the scene must outlive the painter.
  const Landscape& m_scene;
  int m_w, m_h;
};

// Clamps before narrowing; otherwise 260 would wrap round to 4.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

bool PaintLandscape(const Landscape& scene, int width, int height, ClBitmap* picture) {
  if (!picture || !picture->Allocate(width, height, TPL_FORMAT_BGRA)) return false;
  const Painter painter(scene, width, height);
  for (int y = 0; y < height; ++y) {
    // Widening y first keeps the row offset from overflowing int in a large picture.
    uint8_t* row = picture->pixels + static_cast<ptrdiff_t>(y) * picture->stride;
    for (int x = 0; x < width; ++x) {
      const Color c = painter.Pixel(x, y);
      row[4 * x + 0] = Byte(c.b);
      row[4 * x + 1] = Byte(c.g);
      row[4 * x + 2] = Byte(c.r);
      row[4 * x + 3] = 255;
    }
  }
  return true;
}
