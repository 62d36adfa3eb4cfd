/*
 * Checks the geometry of the mesh warps, the shading of 3D surfaces and the flipping of their
 * texture corners. A warp's Setup takes a compositor, a placement and the settings of its kind,
 * and builds a chain of points along a sweep direction; each point has a vertex in row A, one in
 * row B and one in the middle, with a position along the sweep. Most warp tests read these points
 * without drawing. The shading tests instead render a rectangle through a whole transition and
 * compare the pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/mesh/mesh_warp_kinds.h"
#include "effects/mesh/surface_3d.h"
#include "imaging/compositor/compositor.h"
#include "mesh_fixture.h"

using namespace testmesh;

namespace {

// A compositor over a picture, for geometry alone (no surfaces are made).
struct Geometry {
  // The picture is attached to the record before the compositor takes the record as its target.
  // The camera stands four picture widths away, 5120 for a width of 1280.
  explicit Geometry(int width, int height) : picture(width, height, TPL_FORMAT_BGRA) {
    record.Attach(picture, 0);
    compositor.SetTarget(record, 0);
    compositor.SetCameraDistance(4.0f * static_cast<float>(width));
  }
  ~Geometry() { picture.Free(); }
  ClBitmap picture;
  ClCompositorBitmap record;
  ClCompositor compositor;
};

// A division by an empty stretch of the sweep would leave an infinity or a NaN in some coordinate,
// so x, y and w of all three vertices are looked at.
bool AllFinite(const ClMeshWarp& warp) {
  for (int i = 0; i < warp.GetPointCount(); ++i) {
    for (const ClMeshVertex* p : {&warp.GetRowA(i), &warp.GetRowB(i), &warp.GetMiddle(i)}) {
      if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->w)) return false;
    }
  }
  return true;
}

TEST(MeshWarp, ACurtainOfOnePanelSweepsThroughTheMiddleAndBothCorners) {
  Geometry g(1280, 720);
  ClMeshWarpCurtain warp;
  warp.Setup(g.compositor, {640, 360, 0, 1280, 720, 0, 0, 0}, {0, 0.5f, 1, 0});
  ASSERT_EQ(warp.GetPointCount(), 6);
  const double a = warp.GetCornerFractionA(), b = warp.GetCornerFractionB();
  EXPECT_NEAR(a + b, 1.0, 1e-9);
  EXPECT_GT(a, 0.0);
  // The sweep has to ascend, so the list also relies on a < 0.501 < b. The values 0.000002, 0.501
  // and 0.999999 stand slightly off the round fractions, which keeps those points apart from the
  // ends and the exact middle.
  const double expected[6] = {0.0, 0.000002, a, 0.501, b, 0.999999};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(warp.GetSweepPosition(i), expected[i], 1e-9) << i;
  EXPECT_TRUE(AllFinite(warp));
}

TEST(MeshWarp, PointCountsOutsideTheRowsAreHeldAndNoPanelCountsAsOne) {
  Geometry g(320, 180);
  const ClWarpPlacement place{160, 90, 0, 320, 180, 0, 0, 0};
  struct Case {
    int quads;
    int points;
  };
  // The count is 2 x panels + 4: one panel gives 6 and twenty give 44, the most a curtain makes.
  // Zero counts as one panel, while -3 ends at the upper limit like 500 does, not at the lower
  // one.
  for (const Case& c : {Case{0, 6}, Case{1, 6}, Case{20, 44}, Case{500, 44}, Case{-3, 44}}) {
    ClMeshWarpCurtain warp;
    warp.Setup(g.compositor, place, {1, 0.7f, c.quads, 0});
    EXPECT_EQ(warp.GetPointCount(), c.points) << c.quads;
    EXPECT_TRUE(AllFinite(warp)) << c.quads;
  }
  // A negative degree is a flat sheet: ten points, none moved off the plane.
  ClMeshWarpCylinder cylinder;
  cylinder.Setup(g.compositor, place, {0, -1.0f, 0});
  EXPECT_EQ(cylinder.GetPointCount(), 10);
  ClMeshWarpPagePeel peel;
  peel.Setup(g.compositor, place, {0.3f, -0.0909091f, -2.0f, 0, 0, 1});
  EXPECT_EQ(peel.GetPointCount(), 10);
  for (const ClMeshWarp* warp : {static_cast<const ClMeshWarp*>(&cylinder), static_cast<const ClMeshWarp*>(&peel)}) {
    ASSERT_TRUE(AllFinite(*warp));
    // w is the depth, and 0 is the plane of the sheet.
    for (int i = 0; i < warp->GetPointCount(); ++i) EXPECT_NEAR(warp->GetRowA(i).w, 0.0f, 1e-3f);
  }
  // A wave train long enough to ask for more points than the rows hold.
  ClMeshWarpFlag flag;
  flag.Setup(g.compositor, place, {0, 0.5f, 0, 1, 1, 1000, 1, 1});
  EXPECT_LE(flag.GetPointCount(), ClMeshWarp::kMaxPoints);
  // The count must stay even also when the limit cuts the train short.
  EXPECT_EQ(flag.GetPointCount() % 2, 0);
}

TEST(MeshWarp, ASquareSweptAtFortyFiveDegreesStaysFiniteInEveryKind) {
  Geometry g(400, 400);
  const ClWarpPlacement square{200, 200, 0, 400, 400, 0, 0, 0};
  // On a square this direction brings both inner corners to the same sweep position, 0.5. The
  // stretch between them has no length, which is where a division by their distance would fail.
  const float direction = static_cast<float>(kPi * 0.75);  // corner fractions of one half
  ClMeshWarpFlag flag;
  flag.Setup(g.compositor, square, {direction, 0.5f, 0, 1, 1, 3, 0.5f, 0.5f});
  ClMeshWarpCylinder cylinder;
  cylinder.Setup(g.compositor, square, {direction, 0.6f, 0});
  ClMeshWarpPagePeel peel;
  peel.Setup(g.compositor, square, {direction, 0.5f, 0.5f, 0, 0, 1});
  ClMeshWarpPagePeel roll;
  // The peel runs twice with different flags, since each variant has its own path through the
  // corners.
  roll.Setup(g.compositor, square, {direction, 0.5f, 0.5f, 1, 0, 0});
  EXPECT_NEAR(flag.GetCornerFractionA(), 0.5, 1e-6);
  for (const ClMeshWarp* warp : {static_cast<const ClMeshWarp*>(&flag), static_cast<const ClMeshWarp*>(&cylinder),
                                 static_cast<const ClMeshWarp*>(&peel), static_cast<const ClMeshWarp*>(&roll)}) {
    EXPECT_TRUE(AllFinite(*warp));
    EXPECT_GT(warp->GetSegmentCount(), 0);
  }
}

TEST(MeshWarp, EverySweepDirectionBuildsAnAscendingSweepAcrossTheWholeSurface) {
  Geometry g(320, 180);
  // The list holds the four axis directions, one beyond a full turn, a negative one and slanted
  // ones from all the quadrants, so the choice of the starting corner is tried for each.
  for (double direction : {0.0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi + kPi / 2, -1.0, 0.3, 2.5, 4.0, 5.9}) {
    SCOPED_TRACE(direction);
    ClMeshWarpCylinder warp;
    // A degree of 0 leaves the cylinder flat, so the points can be compared with the plain
    // rectangle.
    warp.Setup(g.compositor, {160, 90, 0, 320, 180, 0, 0, 0}, {static_cast<float>(direction), 0.0f, 0});
    ASSERT_EQ(warp.GetPointCount(), 10);
    // Equal neighbours are allowed, because along an axis a corner can fall on the same position
    // as an end.
    for (int i = 1; i < warp.GetPointCount(); ++i) EXPECT_LE(warp.GetSweepPosition(i - 1), warp.GetSweepPosition(i));
    // Flat: the strip chain runs from one corner to the opposite one, the
    // way the sweep points: along (cos, -sin) with y down.
    const ClMeshVertex& first = warp.GetRowA(0);
    const ClMeshVertex& last = warp.GetRowA(warp.GetPointCount() - 1);
    EXPECT_NEAR(std::abs(last.x - first.x), 320.0f, 5.0f);
    EXPECT_NEAR(std::abs(last.y - first.y), 180.0f, 5.0f);
    // For direction 0 this is last.x - first.x, so the sweep must run to the right. For half pi it
    // is first.y - last.y, so it must run upwards.
    const double along = (last.x - first.x) * std::cos(direction) - (last.y - first.y) * std::sin(direction);
    EXPECT_GT(along, 0.0);
    for (int i = 0; i < warp.GetPointCount(); ++i) {
      for (const ClMeshVertex* p : {&warp.GetRowA(i), &warp.GetRowB(i)}) {
        // Half a pixel is allowed for rounding; beyond it a point would lie outside the surface.
        EXPECT_TRUE(p->x > -0.5f && p->x < 320.5f && p->y > -0.5f && p->y < 180.5f) << p->x << "," << p->y;
      }
    }
  }
}

TEST(MeshWarp, ACentredPeelKeepsTheMiddleOfThePageAtItsPlaceAndAnotherKeepsItsFlatPart) {
  Geometry g(320, 180);
  const ClWarpPlacement place{100, 70, 0, 320, 180, 0, 0, 0};
  ClMeshWarpPagePeel centred;
  centred.Setup(g.compositor, place, {0.0f, 0.5f, 0.7f, 0, 0, 1});
  // Looks for the first point at or past the middle of the sweep. The loop has no bound of its own
  // and relies on the sweep reaching 0.5 within its points.
  int middle = 0;
  while (centred.GetSweepPosition(middle) < 0.5) ++middle;
  EXPECT_NEAR(centred.GetMiddle(middle).x, 100.0f, 2.0f);
  EXPECT_NEAR(centred.GetMiddle(middle).y, 70.0f, 2.0f);
  // Not centred: the start of the sweep lies before the fold and stays flat.
  ClMeshWarpPagePeel plain;
  plain.Setup(g.compositor, place, {0.0f, 0.5f, 0.7f, 0, 0, 0});
  // With direction 0 the sweep starts at the left edge, half the width before the centre: 100 -
  // 160 = -60.
  EXPECT_NEAR(plain.GetRowA(0).x, 100.0f - 160.0f, 0.01f);
  EXPECT_NEAR(plain.GetRowA(0).w, 0.0f, 0.01f);
  // The peeled end has risen towards the viewer.
  EXPECT_LT(plain.GetRowA(plain.GetPointCount() - 1).w, -1.0f);
}

TEST(MeshSurface, TheShadingTableRunsFromLightToTheIntensity) {
  uint32_t table[ClMeshSurface::kShadingSteps];
  ClMeshSurface::MakeShadingTable(1.0f, table);
  EXPECT_EQ(table[63], 0u);
  // The entries fit 255 x (1 - (i + 1) / 64): the first is 251.02, cut to 251, and the last is 0.
  // The table thus never starts at full light unless the intensity is 0, when every entry is 255.
  EXPECT_EQ(table[0], 251u);
  for (int i = 1; i < 64; ++i) EXPECT_LE(table[i], table[i - 1]);
  ClMeshSurface::MakeShadingTable(0.0f, table);
  for (uint32_t entry : table) EXPECT_EQ(entry, 255u);
  // Overshooting splines are held to the range instead of wrapping.
  uint32_t over[ClMeshSurface::kShadingSteps];
  ClMeshSurface::MakeShadingTable(1.4f, over);
  ClMeshSurface::MakeShadingTable(1.0f, table);
  EXPECT_EQ(std::memcmp(over, table, sizeof(table)), 0);
  ClMeshSurface::MakeShadingTable(-0.5f, over);
  for (uint32_t entry : over) EXPECT_EQ(entry, 255u);
}

class Shading : public MeshTest {
 protected:
  void RenderShaded(OwnedFrame& frame, const char* direction, const char* start, const char* intensity) {
    const std::string shading = Static("ShadingStartPoint", start) + Static("ShadingIntensity", intensity);
    // The direction is an attribute of the surface, while start point and intensity are tracks and
    // go in as children. Both are static, so the progress of 0.5 does not affect them.
    TransitionRef t(
        Make(Node(Object(0, "Rectangle", std::string("ShadingDirection=\"") + direction + "\"", shading), 1)));
    Render(t.transition, frame, 0.5);
  }
};

TEST_F(Shading, StartOneOrAnUnknownDirectionChangesNothingAndStartZeroDarkensTowardsTheEdge) {
  LoadPhotos(320, 180);
  // An unknown direction draws no shading at all.
  OwnedFrame plain(320, 180, ClTime());
  RenderShaded(plain, "4", "0", "1");
  // A start point of 1 leaves no stretch for the shade to fall on, whatever the direction. With -1
  // the start is 0, so there it is the direction alone that turns the shading off.
  for (const auto& [direction, start] :
       {std::pair{"0", "1"}, std::pair{"1", "1"}, std::pair{"2", "1"}, std::pair{"3", "1"}, std::pair{"-1", "0"}}) {
    OwnedFrame frame(320, 180, ClTime());
    RenderShaded(frame, direction, start, "1");
    EXPECT_TRUE(SamePixels(frame.Picture(), plain.Picture())) << direction << " " << start;
  }
  // Towards the corner 1/2 edge (right), towards corner 0/1 (top).
  struct Case {
    const char* direction;
    int darkX, darkY, lightX, lightY;
  };
  // The probes stand a pixel or two inside the border, away from the very edge of the surface.
  // Each pair lies at opposite ends of the ramp: 0 darkens to the right, 1 to the left, 2 to the
  // top and 3 to the bottom.
  for (const Case& c : {Case{"0", 318, 90, 2, 90}, Case{"1", 1, 90, 317, 90}, Case{"2", 160, 1, 160, 177},
                        Case{"3", 160, 178, 160, 2}}) {
    SCOPED_TRACE(c.direction);
    OwnedFrame frame(320, 180, ClTime());
    RenderShaded(frame, c.direction, "0", "1");
    for (int i = 0; i < 3; ++i) {
      EXPECT_LE(frame.Pixel(c.darkX, c.darkY)[i], 12);
      // The light end may lose up to 8 steps against the unshaded frame, as the ramp has already
      // begun there. Alpha is not compared.
      EXPECT_GE(frame.Pixel(c.lightX, c.lightY)[i] + 8, plain.Pixel(c.lightX, c.lightY)[i]);
    }
  }
}

TEST(SurfaceFlip, FlipBitsMoveTheBackRectanglesCorners) {
  // The corners come in the order top left, top right, bottom left, bottom right, each as x and y.
  const ClTexRect whole{0, 0, 200, 0, 0, 100, 200, 100};
  struct Case {
    int32_t flip;
    ClTexRect expected;
  };
  // Bit 0x001 swaps left and right, 0x004 and 0x200 swap top and bottom, and 0x020 and 0x080 are
  // quarter turns in opposite directions. Bits add up: 0x005 does both swaps, so the top left
  // corner reads from (200, 100), a half turn.
  for (const Case& c : {Case{0x001, {200, 0, 0, 0, 200, 100, 0, 100}}, Case{0x004, {0, 100, 200, 100, 0, 0, 200, 0}},
                        Case{0x020, {200, 0, 200, 100, 0, 0, 0, 100}}, Case{0x080, {0, 100, 0, 0, 200, 100, 200, 0}},
                        Case{0x200, {0, 100, 200, 100, 0, 0, 200, 0}}, Case{0x005, {200, 100, 0, 100, 200, 0, 0, 0}}}) {
    // The flip rewrites the rectangle in place, so each case starts from a fresh copy.
    ClTexRect r = whole;
    ClSurface3D::ApplyFlipImage(r, c.flip, 200, 100);
    EXPECT_EQ(std::memcmp(&r, &c.expected, sizeof(r)), 0) << std::hex << c.flip;
  }
}

}  // namespace
