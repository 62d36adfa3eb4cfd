/*
 * Checks the drawing of textured convex polygons into BGRA, YUY2 and single-byte pictures, whole
 * or one field at a time. A test fills a target with a marker byte, maps a texture onto a polygon
 * and then walks the target: pixels that lost the marker were drawn, and their values are compared
 * with an independently computed sample. Coverage surfaces, which record the drawn pixels, are
 * checked against the same marker. Vertices carry u, v, w, x, y, where w is the perspective weight
 * and is 1 for flat polygons. Pixel centres lie at half coordinates, so the expected values start
 * from x + 0.5 and y + 0.5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "libs/tsebmp/tsebmp_exports.h"
#include "surface_picture.h"

namespace {

using tsebmp_test::Picture;
using tsebmp_test::ReferenceSample;
using tsebmp_test::Vertex;

// A drawn pixel with this value in all its bytes would pass for an untouched one, so textures must
// not produce it where drawn pixels are told apart by it.
constexpr uint8_t kSentinel = 0xA5;

void Map(Picture& target, Picture& texture, const std::vector<Vertex>& vertices,
         ClCompositorBitmapRecord* coverage = nullptr) {
  // The mapper gets the vertices as a run of floats starting at the first u, so Vertex must stay
  // five tightly packed floats in the order u, v, w, x, y. The list must not be empty, since its
  // first element is read here.
  _bmp_map_polygon(&target.record, 0, coverage, &texture.record, 0, &vertices[0].u, int32_t(vertices.size()), 0);
}

// An axis-aligned quad from screen (x0, y0)–(x1, y1) showing texture
// (u0, v0)–(u1, v1), corners clockwise from the top left.
std::vector<Vertex> Rectangle(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  return {{u0, v0, 1, x0, y0}, {u1, v0, 1, x1, y0}, {u1, v1, 1, x1, y1}, {u0, v1, 1, x0, y1}};
}

// Compares as many bytes as the picture's kind has per pixel; a single changed byte is enough to
// count the pixel as drawn.
bool IsSentinel(Picture& picture, int x, int y) {
  const uint8_t* pixel = picture.At(x, y);
  for (int i = 0; i < picture.record.bytesPerPixel; ++i) {
    if (pixel[i] != kSentinel) return false;
  }
  return true;
}

// The texture's top-left quarter on a quad of the texture's size.
TEST(TseBmpMapPolygon, QuadShowsTextureEnlargedTwiceWithBilinearValues) {
  Picture target(720, 576, kCompositorKindBgra, kSentinel);
  Picture texture(360, 288, kCompositorKindBgra);
  texture.FillNoise(1);
  Map(target, texture, Rectangle(180, 144, 540, 432, 0, 0, 180, 144));
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= 180 && x < 540 && y >= 144 && y < 432;
      if (!inside) {
        ASSERT_TRUE(IsSentinel(target, x, y)) << x << "," << y;
        continue;
      }
      // The quad doubles the texture, so a pixel's centre moves half a texel per step. Texel
      // centres also lie at halves, and taking off 0.5 puts them on whole numbers for the
      // reference: x = 181 gives u = 0.75, sampled at 0.25, a quarter of the way from texel 0 to
      // texel 1.
      const double u = (x + 0.5 - 180) / 2, v = (y + 0.5 - 144) / 2;
      for (int c = 0; c < 4; ++c) {
        ASSERT_NEAR(target.At(x, y)[c], ReferenceSample(texture, c, u - 0.5, v - 0.5), 1)
            << x << "," << y << " channel " << c;
      }
    }
  }
}

TEST(TseBmpMapPolygon, TextureOfTheFrameSizeIsReproduced) {
  Picture target(720, 576, kCompositorKindBgra, kSentinel);
  Picture texture(720, 576, kCompositorKindBgra);
  texture.FillNoise(2);
  Map(target, texture, Rectangle(0, 0, 720, 576, 0, 0, 720, 576));
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 720 * 4; ++x) {
      // At one texel per pixel each pixel centre falls on a texel centre, so neighbours have no
      // weight. The index x runs over the bytes of the row, four to a pixel.
      ASSERT_NEAR(target.At(0, y)[x], texture.At(0, y)[x], 1) << x / 4 << "," << y;
    }
  }
}

TEST(TseBmpMapPolygon, GridOfQuadsEqualsSingleQuad) {
  Picture texture(360, 288, kCompositorKindBgra);
  texture.FillNoise(3);
  Picture single(720, 576, kCompositorKindBgra, kSentinel);
  Map(single, texture, Rectangle(180, 144, 540, 432, 0, 0, 180, 144));
  Picture grid(720, 576, kCompositorKindBgra, kSentinel);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const float x0 = 180 + 45 * column, y0 = 144 + 36 * row;
      // A cell of 45 pixels covers 22.5 texels, so every second column starts in the middle of a
      // texel: column 1 begins at x = 225 with u = 22.5. Cells must therefore keep the fraction of
      // their start to agree with the single quad.
      const float u0 = 45 * column / 2.0f, v0 = 36 * row / 2.0f;
      Map(grid, texture, Rectangle(x0, y0, x0 + 45, y0 + 36, u0, v0, u0 + 22.5f, v0 + 18));
    }
  }
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= 180 && x < 540 && y >= 144 && y < 432;
      // Catches both a gap between neighbouring cells and a pixel drawn past the outer edge.
      ASSERT_EQ(IsSentinel(grid, x, y), !inside) << x << "," << y;
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(grid.At(x, y)[c], single.At(x, y)[c], 1) << x << "," << y;
    }
  }
}

// A rectangle of the texture's size tilted away from the viewer, projected as
// the compositor does: w = 1 / (d + z), x' = cx + (x - cx) d w.
std::vector<Vertex> TiltedQuad(float width, float height, float textureWidth, float textureHeight) {
  const float d = 1500, cx = width / 2, cy = height / 2;
  // Each corner is u, v, depth z, then x and y before projection. The top edge has z = 0 and keeps
  // its place; the bottom edge has z = 900 and shrinks towards the centre by 1500 / 2400 = 0.625.
  // In a 720 × 576 frame the corner (40, 546) moves to (160, 449.25).
  const float corners[4][5] = {{0, 0, 0, 40, 30},
                               {textureWidth, 0, 0, width - 40, 30},
                               {textureWidth, textureHeight, 900, width - 40, height - 30},
                               {0, textureHeight, 900, 40, height - 30}};
  std::vector<Vertex> quad;
  for (const auto& c : corners) {
    const float w = 1 / (d + c[2]);
    quad.push_back({c[0], c[1], w, cx + (c[3] - cx) * d * w, cy + (c[4] - cy) * d * w});
  }
  return quad;
}

// Smooth content: positions quantised to 1/256 pixel move values by < 1.
void FillSmooth(Picture& texture) {
  for (int y = 0; y < texture.record.height; ++y) {
    for (int x = 0; x < texture.record.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        // The sine keeps the sum between 0.5 and 254.5, so the conversion to a byte cannot
        // overflow. Each channel gets its own frequencies, so swapped channels show up as wrong
        // values.
        texture.At(x, y)[c] = uint8_t(127.5 + 127 * std::sin(x * 0.11 * (c + 1) + y * 0.07 * (4 - c)));
      }
    }
  }
}

TEST(TseBmpMapPolygon, PerspectiveQuadIsMappedProjectivelyWithoutSeam) {
  Picture target(720, 576, kCompositorKindBgra, kSentinel);
  Picture texture(400, 300, kCompositorKindBgra);
  FillSmooth(texture);
  const std::vector<Vertex> quad = TiltedQuad(720, 576, 400, 300);
  Map(target, texture, quad);
  // u·w, v·w and w are planes over the screen; three corners define them.
  const Vertex &a = quad[0], &b = quad[1], &c = quad[3];
  auto plane = [&](double va, double vb, double vc, double x, double y) {
    // Solves for the position of (x, y) along the edges a-b and a-c. The determinant is twice the
    // signed area of that triangle, so the three corners must not lie on one line.
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double s = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const double t = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    return va + s * (vb - va) + t * (vc - va);
  };
  int drawn = 0;
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 720; ++x) {
      if (IsSentinel(target, x, y)) continue;
      ++drawn;
      const double px = x + 0.5, py = y + 0.5;
      const double w = plane(a.w, b.w, c.w, px, py);
      // The products are linear on the screen, but u and v are not, hence the division for each
      // pixel. Half way down the quad v · w is 300 / 2400 / 2 = 0.0625 and w is 0.000542, which
      // gives v = 115.4, not 150.
      const double u = plane(a.u * a.w, b.u * b.w, c.u * c.w, px, py) / w;
      const double v = plane(a.v * a.w, b.v * b.w, c.v * c.w, px, py) / w;
      for (int ch = 0; ch < 4; ++ch) {
        ASSERT_NEAR(target.At(x, y)[ch], ReferenceSample(texture, ch, u - 0.5, v - 0.5), 1) << x << "," << y;
      }
    }
  }
  // The trapezoid's area in pixels, within its outline's length.
  const double area = 0.5 * ((quad[1].x - quad[0].x) + (quad[2].x - quad[3].x)) * (quad[3].y - quad[0].y);
  // Untouched pixels are skipped above, so without this count the test would pass with nothing
  // drawn. The area is 0.5 × (640 + 400) × 419.25 = 218010 pixels, and the outline is about 1912
  // long.
  EXPECT_NEAR(drawn, area, 2000);
}

// Adjacent convex quads of a jittered grid, some corners on pixel centres and
// pixel borders: every pixel of the union is drawn by exactly one of them.
TEST(TseBmpMapPolygon, AdjacentPolygonsCoverEachPixelExactlyOnce) {
  constexpr int kCells = 8, kCell = 20;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> jitter(-4.0f, 4.0f);
  float gx[kCells + 1][kCells + 1], gy[kCells + 1][kCells + 1];
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
      gx[j][i] = 10 + i * kCell + (border ? 0 : jitter(random));
      gy[j][i] = 10 + j * kCell + (border ? 0 : jitter(random));
      // This also moves some border corners, at most to 10.5 or 170.5, which is a column of pixel
      // centres. Their y stays whole while centres lie at half rows, so the union still covers
      // exactly the pixels 10 to 169.
      if ((i + j) % 3 == 0) gx[j][i] = std::round(gx[j][i]) + 0.5f;
      if ((i + j) % 4 == 0) gy[j][i] = std::round(gy[j][i]);
    }
  }
  // A one-texel texture of value 1 drawn on zeros turns each target into a mask of 0 and 1, which
  // can be added up directly.
  Picture one(1, 1, kCompositorKindByte, 1);
  std::vector<int> count(200 * 200, 0);
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      // Each cell gets a fresh target: in a shared one, a pixel drawn twice would look the same as
      // one drawn once.
      Picture target(200, 200, kCompositorKindByte, 0);
      Map(target, one,
          {{0, 0, 1, gx[j][i], gy[j][i]},
           {0, 0, 1, gx[j][i + 1], gy[j][i + 1]},
           {0, 0, 1, gx[j + 1][i + 1], gy[j + 1][i + 1]},
           {0, 0, 1, gx[j + 1][i], gy[j + 1][i]}});
      for (int p = 0; p < 200 * 200; ++p) count[p] += target.At(p % 200, p / 200)[0];
    }
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool inside = x >= 10 && x < 170 && y >= 10 && y < 170;
      ASSERT_EQ(count[y * 200 + x], inside ? 1 : 0) << x << "," << y;
    }
  }
}

TEST(TseBmpMapPolygon, FieldTargetGetsOnlyItsOwnRows) {
  for (const int32_t mode : {kCompositorEvenRows, kCompositorOddRows}) {
    Picture target(64, 48, kCompositorKindBgra, kSentinel);
    target.record.fieldMode = mode;
    Picture texture(16, 16, kCompositorKindBgra);
    texture.FillNoise(4);
    // The quad reaches past the frame on all four sides, so every row of the field must be filled
    // from edge to edge after clipping.
    Map(target, texture, Rectangle(-5, -5, 70, 60, 0, 0, 16, 16));
    for (int y = 0; y < 48; ++y) {
      const bool ownRow = (y & 1) == (mode == kCompositorOddRows ? 1 : 0);
      for (int x = 0; x < 64; ++x) ASSERT_EQ(IsSentinel(target, x, y), !ownRow) << mode << ":" << x << "," << y;
    }
  }
}

TEST(TseBmpMapPolygon, FieldTextureIsReadOnItsOwnRows) {
  Picture texture(8, 8, kCompositorKindByte);
  // The two fields hold constant but different values, so blending in a single row of the other
  // field would give something between 10 and 250 and fail the exact comparison.
  for (int y = 0; y < 8; ++y) std::fill_n(texture.At(0, y), 8, uint8_t(y % 2 ? 250 : 10));
  for (const int32_t mode : {kCompositorEvenRows, kCompositorOddRows}) {
    texture.record.fieldMode = mode;
    Picture target(32, 32, kCompositorKindByte, kSentinel);
    Map(target, texture, Rectangle(0, 0, 32, 32, 0, 0, 8, 8));
    for (int p = 0; p < 32 * 32; ++p) ASSERT_EQ(target.bytes[p], mode == kCompositorOddRows ? 250 : 10);
  }
}

TEST(TseBmpMapPolygon, Yuy2TargetGetsLumaPerPixelAndChromaPerPair) {
  Picture texture(16, 16, kCompositorKindYuy2);
  for (int p = 0; p < 16 * 16 / 2; ++p) {
    texture.bytes[p * 4 + 0] = 50;
    texture.bytes[p * 4 + 1] = 100;
    texture.bytes[p * 4 + 2] = 50;
    texture.bytes[p * 4 + 3] = 200;
  }
  Picture target(16, 4, kCompositorKindYuy2, kSentinel);
  // The quad starts and ends in the middle of a pair. Pixel 3 is the second of its pair and writes
  // luma and V, leaving that pair's U at the marker; pixel 10 writes luma and U, leaving the V
  // stored with pixel 11.
  Map(target, texture, Rectangle(3, 0, 11, 4, 0, 0, 16, 16));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool drawn = x >= 3 && x < 11;
      EXPECT_EQ(target.At(x, y)[0], drawn ? 50 : kSentinel) << x;
      // The second byte of a pixel is U at even x and V at odd x.
      EXPECT_EQ(target.At(x, y)[1], drawn ? (x % 2 ? 200 : 100) : kSentinel) << x;
    }
  }
}

TEST(TseBmpMapPolygon, ByteTextureIsReproduced) {
  Picture texture(37, 23, kCompositorKindByte);
  texture.FillNoise(5);
  Picture target(37, 23, kCompositorKindByte, kSentinel);
  Map(target, texture, Rectangle(0, 0, 37, 23, 0, 0, 37, 23));
  for (int y = 0; y < 23; ++y) {
    // Single-byte pictures must match exactly, where the BGRA tests allow a difference of 1.
    for (int x = 0; x < 37; ++x) ASSERT_EQ(target.At(x, y)[0], texture.At(x, y)[0]);
  }
}

TEST(TseBmpMapPolygon, CoverageIsMarkedForDrawnPixels) {
  Picture target(50, 40, kCompositorKindBgra, kSentinel);
  Picture texture(4, 4, kCompositorKindBgra);
  ClCompositorBitmapRecord* coverage = _bmp_create(50, 40, 2, 0);
  ASSERT_NE(coverage, nullptr);
  Map(target, texture, {{0, 0, 1, 25, 2}, {4, 0, 1, 47, 20}, {4, 4, 1, 25, 38}, {0, 4, 1, 3, 20}}, coverage);
  int drawn = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) {
      const bool changed = !IsSentinel(target, x, y);
      drawn += changed;
      // The surface is one byte per pixel and its rows are stride bytes apart, which need not
      // equal the width.
      ASSERT_EQ(coverage->pixels[y * coverage->stride + x], changed ? 128 : 0) << x << "," << y;
    }
  }
  // The diamond is 44 wide and 36 high, an area of 792 pixels; the bound rules out a passing run
  // that draws little or nothing.
  EXPECT_GT(drawn, 700);
  _bmp_destroy(coverage);
}

// The compositor's own polygon maps: the destination's record is followed
// by the coverage surface. A field target's frame row 2k or 2k + 1 is its
// picture row k, whose coverage goes into coverage row k.
TEST(TseBmpMapPolygon, DestinationCoverageHasOneRowPerPictureRow) {
  for (const int32_t mode : {kCompositorWholeFrame, kCompositorEvenRows, kCompositorOddRows}) {
    SCOPED_TRACE(mode);
    Picture target(20, 16, kCompositorKindBgra, kSentinel);
    target.record.fieldMode = mode;
    Picture texture(4, 4, kCompositorKindBgra);
    // The record is copied into the destination, so the field mode has to be set before this line.
    // The copy still points at the target's pixels, which is why the checks below can read them
    // from target.
    TseBmpDestination destination{target.record, _bmp_create(20, 16, 2, 3)};
    ClCompositorBitmapRecord* coverage = destination.coverage;
    ASSERT_NE(coverage, nullptr);
    const std::vector<Vertex> quad = Rectangle(2, 3, 12, 10, 0, 0, 4, 4);
    // Passes the address of the record inside the larger structure; the flag tells the mapper that
    // the coverage pointer follows it, and the separate coverage argument stays null.
    _bmp_map_polygon(&destination.target, 0, nullptr, &texture.record, 0, &quad[0].u, 4, kTseBmpDestinationHasCoverage);
    const bool field = mode != kCompositorWholeFrame;
    const int ownParity = mode == kCompositorOddRows ? 1 : 0;
    for (int y = 0; y < 16; ++y) {
      const bool ownRow = !field || (y & 1) == ownParity;
      for (int x = 0; x < 20; ++x) {
        const bool drawn = ownRow && x >= 2 && x < 12 && y >= 3 && y < 10;
        ASSERT_EQ(IsSentinel(target, x, y), !drawn) << x << "," << y;
        // Coverage is compared for the field's own rows only, because both rows of a frame pair
        // lead to the same coverage row. In the odd field, frame row 7 uses coverage row 3.
        if (ownRow) {
          const int row = field ? y / 2 : y;
          ASSERT_EQ(coverage->pixels[row * coverage->stride + x], drawn ? 128 : 0) << x << "," << y;
        }
      }
    }
    if (field) {  // the rows past the field's own are never written
      const uint8_t* rest = coverage->pixels + 8 * coverage->stride;
      EXPECT_TRUE(std::all_of(rest, rest + 8 * coverage->stride, [](uint8_t b) { return b == 0; }));
    }
    _bmp_destroy(coverage);
  }
}

TEST(TseBmpMapPolygon, UndrawablePolygonsLeaveTheTargetAlone) {
  Picture texture(4, 4, kCompositorKindBgra);
  Picture byteTexture(4, 4, kCompositorKindByte);
  const float nan = std::nanf(""), inf = INFINITY;
  // In order: a zero w, a negative w, a u that is not a number, an infinite x, and only two
  // vertices. One bad corner has to stop the whole polygon, since the other three could still draw
  // something.
  const std::vector<std::vector<Vertex>> polygons = {
      {{0, 0, 1, 0, 0}, {4, 0, 1, 20, 0}, {4, 4, 0, 20, 20}, {0, 4, 1, 0, 20}},
      {{0, 0, 1, 0, 0}, {4, 0, -1, 20, 0}, {4, 4, 1, 20, 20}, {0, 4, 1, 0, 20}},
      {{0, 0, 1, 0, 0}, {nan, 0, 1, 20, 0}, {4, 4, 1, 20, 20}, {0, 4, 1, 0, 20}},
      {{0, 0, 1, 0, 0}, {4, 0, 1, inf, 0}, {4, 4, 1, 20, 20}, {0, 4, 1, 0, 20}},
      {{0, 0, 1, 0, 0}, {4, 0, 1, 20, 0}},
  };
  Picture target(20, 20, kCompositorKindBgra, kSentinel);
  for (const auto& polygon : polygons) Map(target, texture, polygon);
  // The vertices are good here; the refusal is for a texture whose kind differs from the target's.
  Map(target, byteTexture, Rectangle(0, 0, 20, 20, 0, 0, 4, 4));
  _bmp_map_polygon(&target.record, 0, nullptr, nullptr, 0, nullptr, 4, 0);
  _bmp_map_polygon(nullptr, 0, nullptr, &texture.record, 0, &polygons[0][0].u, 4, 0);
  for (uint8_t byte : target.bytes) ASSERT_EQ(byte, kSentinel);
}

TEST(TseBmpMapPolygon, TargetMayBeItsOwnTextureAndHugeQuadsAreClipped) {
  Picture target(64, 48, kCompositorKindBgra);
  target.FillNoise(6);
  // Reading and writing the same pixels makes the result depend on the drawing order, so no values
  // are compared: the calls only have to return.
  Map(target, target, {{-50, -50, 1, 30, -900}, {120, 0, 1, 900, 20}, {60, 90, 1, 40, 800}, {0, 60, 1, -700, 30}});
  // Coordinates of 1e30 do not fit any integer type, and converting them before clipping would be
  // undefined; the next call does the same with texture coordinates.
  Map(target, target, Rectangle(-1e30f, -1e30f, 1e30f, 1e30f, 0, 0, 64, 48));
  Map(target, target, Rectangle(0, 0, 64, 48, -1e30f, -1e30f, 1e30f, 1e30f));
  SUCCEED();
}

TEST(TseBmpMapPolygon, TwoThreadsDrawTheTwoFieldsOfOneFrame) {
  Picture texture(400, 300, kCompositorKindBgra);
  texture.FillNoise(8);
  const std::vector<Vertex> quad = TiltedQuad(720, 576, 400, 300);
  Picture whole(720, 576, kCompositorKindBgra, kSentinel);
  Map(whole, texture, quad);
  Picture frame(720, 576, kCompositorKindBgra, kSentinel);
  // Both copies share the frame's pixels and differ only in field mode, so the threads write to
  // the same buffer but to alternate rows.
  ClCompositorBitmapRecord fields[2] = {frame.record, frame.record};
  fields[0].fieldMode = kCompositorEvenRows;
  fields[1].fieldMode = kCompositorOddRows;
  std::vector<std::thread> threads;
  for (auto& field : fields) {
    // The lambda holds a reference to an element of fields, not to a loop copy, and the threads
    // are joined before that array goes away.
    threads.emplace_back([&] {
      // Every pass writes the same pixels again, so repeating leaves the result alone and gives
      // the threads more time to overlap.
      for (int repeat = 0; repeat < 20; ++repeat) {
        _bmp_map_polygon(&field, 0, nullptr, &texture.record, 0, &quad[0].u, 4, 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The comparison is exact and includes untouched pixels: a field must compute its rows just as a
  // whole-frame pass does.
  EXPECT_EQ(frame.bytes, whole.bytes);
}

}  // namespace
