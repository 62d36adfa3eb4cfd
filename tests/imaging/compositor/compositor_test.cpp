/*
 * Drives the compositor through its working order: Create makes the surfaces, SetTarget selects
 * the picture and field to draw into, MapPolygon draws a textured polygon, and Finish turns the
 * gathered coverage into the target's alpha. Project, which moves vertices by depth, is tested on
 * its own and needs only a target and a camera distance. Targets are filled with known bytes
 * beforehand, so the tests can tell drawn pixels from untouched ones, in whole frames and in
 * single fields.
 */
#include "imaging/compositor/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compositor_test_support.h"

namespace {

using compositor_test::FieldView;
using compositor_test::OwnedImage;

// Differs from the texture value 9 and from the alphas 0 and 255, so a byte still holding it was
// not written.
constexpr uint8_t kSentinel = 0x5A;

// Width in the low 16 bits, height in the high 16.
int32_t Packed(int width, int height) { return width | (height << 16); }

// Corners run top left, top right, bottom right, bottom left; each vertex lists u, v, w, x, y,
// with w = 1 for a flat picture.
std::vector<ClCompositorVertex> Rectangle(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                          float v1) {
  return {{u0, v0, 1, x0, y0}, {u1, v0, 1, x1, y0}, {u1, v1, 1, x1, y1}, {u0, v1, 1, x0, y1}};
}

TEST(Compositor, CreateMakesFrameSizedSurfacesAndLibraryFlags) {
  ClCompositor compositor;
  // With the fields flag the packed height is that of one field, so 288 gives a coverage surface
  // of 576 rows.
  ASSERT_TRUE(compositor.Create(Packed(720, 288), 1, kCompositorCreateFields));
  const ClCompositorBitmapRecord* coverage = compositor.GetCoverageSurface();
  ASSERT_NE(coverage, nullptr);
  EXPECT_EQ(coverage->width, 720);
  EXPECT_EQ(coverage->height, 576);
  EXPECT_EQ(coverage->kind, kCompositorKindByte);
  EXPECT_EQ(compositor.GetExtraSurface(), nullptr);
  EXPECT_EQ(compositor.GetLibraryFlags(), 3);
  EXPECT_EQ(compositor.GetPackedSize(), Packed(720, 288));
  EXPECT_TRUE(compositor.HasTargetFormat());

  OwnedImage frame(720, 576, TPL_FORMAT_BGRA);
  ClCompositorBitmap target;
  ASSERT_TRUE(target.Attach(FieldView(frame.image, 2), 2));
  compositor.SetTarget(target, 2);
  // The value 2 marks field drawing and 1 is added for the odd field: field 2 gives 2, field 1
  // gives 3.
  EXPECT_EQ(compositor.GetLibraryFlags(), 2);
  compositor.SetTarget(target, 1);
  EXPECT_EQ(compositor.GetLibraryFlags(), 3);

  // Create is called again on the same object; the new surfaces and flags replace the earlier
  // ones.
  ASSERT_TRUE(compositor.Create(Packed(100, 50), 0, kCompositorCreateExtraSurface | kCompositorCreateOption4000));
  ASSERT_NE(compositor.GetExtraSurface(), nullptr);
  EXPECT_EQ(compositor.GetExtraSurface()->kind, kCompositorKindMask);
  EXPECT_EQ(compositor.GetExtraSurface()->height, 50);
  EXPECT_EQ(compositor.GetLibraryFlags(), 0x4000);
  EXPECT_FALSE(compositor.HasTargetFormat());
  ASSERT_TRUE(compositor.Create(Packed(100, 50), 0, kCompositorCreateFields | kCompositorCreateOption8000));
  // With 0 as the second argument the fields flag adds nothing here: the result is 0x8000 and not
  // 0x8002 or 0x8003.
  EXPECT_EQ(compositor.GetLibraryFlags(), 0x8000);
}

TEST(Compositor, CreateFailsCleanlyWhenASurfaceCannotBeMade) {
  ClCompositor compositor;
  // A width of 0 makes the surface creation fail, after which neither a surface nor a size may
  // remain.
  EXPECT_FALSE(compositor.Create(Packed(0, 50), 0, 0));
  EXPECT_EQ(compositor.GetCoverageSurface(), nullptr);
  EXPECT_EQ(compositor.GetPackedSize(), 0);
  // Nothing to draw into: mapping does nothing.
  OwnedImage texture(4, 4, TPL_FORMAT_BGRA);
  ClCompositorBitmap record;
  record.Attach(texture.image, 0);
  const auto quad = Rectangle(0, 0, 4, 4, 0, 0, 4, 4);
  compositor.MapPolygon(quad.data(), 4, &record);
}

TEST(Compositor, ProjectMovesVerticesTowardsTheCentreWithDepth) {
  ClCompositor compositor;
  OwnedImage frame(720, 576, TPL_FORMAT_BGRA);
  ClCompositorBitmap target;
  target.Attach(frame.image, 0);
  compositor.SetTarget(target, 3);
  compositor.SetCameraDistance(1500);
  // The third number is the depth. Points move towards the centre (360, 288) by the factor
  // distance / (distance + depth). Depth 0 keeps (0, 0), while depth 1500 gives 1500 / 3000 = 0.5
  // and so (180, 144).
  ClCompositorVertex vertices[2] = {{7, 8, 0, 0, 0}, {7, 8, 1500, 0, 0}};
  ClCompositorVertex projected[2] = {{1, 2, 0, 0, 0}, {3, 4, 0, 0, 0}};
  compositor.Project(2, vertices, projected);
  EXPECT_FLOAT_EQ(projected[0].w, 1.0f / 1500);
  EXPECT_NEAR(projected[0].x, 0, 1e-3);
  EXPECT_NEAR(projected[0].y, 0, 1e-3);
  EXPECT_NEAR(projected[1].x, 180, 1e-3);
  EXPECT_NEAR(projected[1].y, 144, 1e-3);
  EXPECT_EQ(projected[1].u, 3);  // u and v of the output are left alone
  // Without an output array the vertices are projected in place.
  compositor.Project(2, vertices);
  EXPECT_NEAR(vertices[1].x, 180, 1e-3);
  EXPECT_EQ(vertices[1].u, 7);
  // A count of 0 must return without touching the null pointer.
  compositor.Project(0, nullptr);
}

TEST(Compositor, FinishTurnsCoverageIntoAlpha) {
  ClCompositor compositor;
  ASSERT_TRUE(compositor.Create(Packed(4, 2), 1, kCompositorCreateCoverageAlpha));
  OwnedImage frame(4, 2, TPL_FORMAT_BGRA, 9);
  ClCompositorBitmap target;
  target.Attach(frame.image, 0);
  compositor.SetTarget(target, 3);
  ClCompositorBitmapRecord* coverage = compositor.GetCoverageSurface();
  const uint8_t values[8] = {128, 64, 0, 1, 200, 255, 127, 129};
  for (int i = 0; i < 8; ++i) coverage->pixels[(i / 4) * coverage->stride + i % 4] = values[i];
  compositor.Finish();
  // A non-zero coverage v becomes 2v − 1, limited to 255: 64 gives 127, 127 gives 253, and 128 or
  // more is opaque. Zero stays 0.
  const uint8_t alphas[8] = {255, 127, 0, 1, 255, 255, 253, 255};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(frame.Row(i / 4)[(i % 4) * 4 + 3], alphas[i]) << i;
    // The colour bytes keep their fill value; only alpha is written.
    EXPECT_EQ(frame.Row(i / 4)[(i % 4) * 4], 9);
  }
}

// Drawing with create flag 0x10, a whole frame and each field (with flag
// 2): after Finish the alpha is opaque exactly where the library drew and
// clear elsewhere in the picture's rows.
TEST(Compositor, FinishGivesAlphaWhereThePolygonsWereDrawn) {
  for (const int field : {0, 1, 2}) {
    SCOPED_TRACE(field);
    OwnedImage frame(64, 48, TPL_FORMAT_BGRA, kSentinel);
    // The texture's own alpha is 9 as well, so an alpha of 255 in the target can only come from
    // Finish.
    OwnedImage picture(8, 8, TPL_FORMAT_BGRA, 9);
    ClCompositor compositor;
    const int32_t fieldFlag = field != 0 ? kCompositorCreateFields : 0;
    ASSERT_TRUE(compositor.Create(Packed(64, field != 0 ? 24 : 48), 1, fieldFlag | kCompositorCreateCoverageAlpha));
    ClCompositorBitmap target, texture;
    ASSERT_TRUE(target.Attach(field != 0 ? FieldView(frame.image, field) : frame.image, field));
    ASSERT_TRUE(texture.Attach(picture.image, 0));
    // 3 stands for the whole frame, where the other calls pass the field number.
    compositor.SetTarget(target, field != 0 ? field : 3);
    const auto quad = Rectangle(10, 7, 40, 30, 0, 0, 8, 8);
    compositor.MapPolygon(quad.data(), 4, &texture);
    compositor.Finish();
    const int ownParity = field == 1 ? 1 : 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint8_t* pixel = frame.Row(y) + x * 4;
        const bool ownRow = field == 0 || y % 2 == ownParity;
        // The rectangle is given in frame rows, also when a field is drawn. Its right and bottom
        // sides are exclusive: columns 10 to 39, rows 7 to 29.
        const bool drawn = ownRow && x >= 10 && x < 40 && y >= 7 && y < 30;
        ASSERT_EQ(pixel[0], drawn ? 9 : kSentinel) << x << "," << y;
        // Rows of the other field keep even their old alpha; own rows are cleared to 0 wherever
        // nothing was drawn.
        ASSERT_EQ(pixel[3], !ownRow ? kSentinel : drawn ? 255 : 0) << x << "," << y;
      }
    }
  }
}

TEST(Compositor, MapPolygonDrawsTheTextureThroughTheLibrary) {
  OwnedImage frame(720, 576, TPL_FORMAT_BGRA, kSentinel);
  OwnedImage picture(720, 576, TPL_FORMAT_BGRA);
  picture.FillNoise(3);
  ClCompositor compositor;
  ASSERT_TRUE(compositor.Create(Packed(720, 576), 1, 0));
  ClCompositorBitmap target, texture;
  target.Attach(frame.image, 0);
  texture.Attach(picture.image, 0);
  compositor.SetTarget(target, 3);
  // One texel per pixel, so the frame must repeat the picture; a difference of 1 is allowed for
  // rounding.
  const auto quad = Rectangle(0, 0, 720, 576, 0, 0, 720, 576);
  compositor.MapPolygon(quad.data(), 4, &texture);
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 720 * 4; ++x) ASSERT_NEAR(frame.Row(y)[x], picture.Row(y)[x], 1) << x / 4 << "," << y;
  }
}

// Fields: the odd field's view of a frame, drawn with a YUY2 texture that is
// converted on the way.
TEST(Compositor, OddFieldChangesOnlyOddFrameRows) {
  OwnedImage frame(720, 576, TPL_FORMAT_BGRA, kSentinel);
  OwnedImage picture(64, 64, TPL_FORMAT_YUY2);
  picture.FillNoise(4);
  ClCompositor compositor;
  ASSERT_TRUE(compositor.Create(Packed(720, 288), 1, kCompositorCreateFields));
  ClCompositorBitmap target, texture;
  ASSERT_TRUE(target.Attach(FieldView(frame.image, 1), 1));
  ASSERT_TRUE(texture.Attach(picture.image, 0));
  compositor.SetTarget(target, 1);
  // Reaches past the frame on all four sides, so every odd row is covered and the drawing has to
  // be clipped.
  const auto quad = Rectangle(-10, -10, 730, 590, 0, 0, 64, 64);
  compositor.MapPolygon(quad.data(), 4, &texture);
  // MapPolygon converts the record it is given, so the caller's texture is BGRA afterwards and
  // holds a copy.
  EXPECT_EQ(texture.kind, kCompositorKindBgra);
  for (int y = 0; y < 576; ++y) {
    const uint8_t* row = frame.Row(y);
    const bool untouched = std::all_of(row, row + 720 * 4, [](uint8_t b) { return b == kSentinel; });
    // Works both ways: even rows must be wholly untouched, and each odd row must have changed.
    ASSERT_EQ(untouched, y % 2 == 0) << y;
  }
  // Frees the converted copy that MapPolygon left in the record.
  texture.Release();
}

}  // namespace
