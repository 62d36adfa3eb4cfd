/*
 * Checks the bump light effect: a tiled light picture drifts over the scene, weighted by a grey
 * mask and limited to the mask's box. The effect loads its light map, bump map and optional mask
 * from a node through a resource manager, attaches to a scene, and can have the project, its host,
 * build the mask anew. The tests follow that path with drawn pictures whose pixels come from
 * simple formulas, so expected values can be computed. They also cover turning the mask and
 * embedding the pictures.
 */
#include "effects/bump_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/exception.h"
#include "imaging/pixel_ops.h"
#include "show/project.h"
#include "show/scene.h"
#include "support/effect_fixture.h"

using testfx::EffectRef;
using testfx::EffectTest;
using testfx::Picture;
using testfx::SamePixels;

namespace {

constexpr int64_t kTicksPerSecond = 27000000;

// Draws an opaque picture with three equal channels. The rule is a plain function pointer, so the
// lambdas passed in can't capture anything.
ClBitmap Grey(int width, int height, uint8_t (*rule)(int x, int y)) {
  return testfx::Drawn(width, height, [=](int x, int y, uint8_t* p) {
    p[0] = p[1] = p[2] = rule(x, y);
    p[3] = 255;
  });
}

// A host that remakes the bump mask from the mask it is given: the left
// half inverted. It notes what it was called with.
class InvertingHost : public ClProject {
 public:
  // Works on the mask in place and notes its inputs, so a test can tell both that it was called
  // and what it was given.
  int BuildBumpMask(const TPLImage* scene, const TPLImage* light, TPLImage* mask, const TPLImage* bump,
                    const ClKeyTrack1*, double cycle, double) override {
    ++m_calls;
    m_sawScene = scene != nullptr;
    m_lightWidth = light ? light->width : 0;
    m_bumpWidth = bump ? bump->width : 0;
    m_cycle = cycle;
    // Only columns below half the width change; the untouched right half shows that the effect
    // keeps the host's result and not some other mask.
    for (int y = 0; y < mask->height; ++y)
      for (int x = 0; x < mask->width / 2; ++x) {
        uint8_t& m = mask->pixels[y * mask->stride + x];
        m = static_cast<uint8_t>(255 - m);
      }
    return 1;
  }
  int m_calls = 0;
  // Starts as true, so a later false can only come from a call without a scene.
  bool m_sawScene = true;
  int m_lightWidth = 0, m_bumpWidth = 0;
  double m_cycle = 0;
};

class Bump : public EffectTest {
 protected:
  // A bump node whose mask covers the top third of an 800 x 600 picture.
  void BumpNode(CTAFStoreNode* node, bool withMask) { BumpNode(node, withMask, m_store); }
  // The store must be the one the effect is created with, as the node only refers to pictures.
  // Tests with a project pass the project's own.
  void BumpNode(CTAFStoreNode* node, bool withMask, ClResourceManager& store) {
    node->SetDword("hkID", ClEffectBumpLight::kTypeId);
    node->SetDouble("Cycle", 2);
    node->SetDouble("Speed", 1);
    testfx::Reference(store, node, "LightMap", testfx::WritePng(Path("light.png"), Grey(100, 100, [](int x, int y) {
                                                                  return static_cast<uint8_t>((x * 5 + y * 3) % 256);
                                                                })));
    testfx::Reference(
        store, node, "BumpMap",
        testfx::WritePng(Path("bump.png"), Grey(64, 64, [](int x, int) { return static_cast<uint8_t>(x * 4); })));
    if (withMask)
      testfx::Reference(store, node, "Mask", testfx::WritePng(Path("mask.png"), Grey(800, 600, [](int x, int y) {
                                                                // Values run from 60 to 249 in rows 0 to 199, never
                                                                // 0, so the box spans exactly those rows.
                                                                return static_cast<uint8_t>(y < 200 ? 60 + x % 190 : 0);
                                                              })));
  }
};

TEST_F(Bump, TheLightDriftsOnlyInsideTheMaskBoxByThePartsOffsets) {
  testfx::XmlNode node;
  BumpNode(node.get(), true);
  EffectRef<ClEffectBumpLight> bump(CreateSceneEffect(node.get(), &m_store));
  ASSERT_TRUE(bump.get());
  ASSERT_TRUE(bump->IsReady());
  Picture source(testfx::DecodedJpeg(800, 600)), target(800, 600);
  ClSceneEffect::RenderArgs args{
      &target.bitmap, &source.bitmap, 1.0, ClTime(kTicksPerSecond * 5 / 2), 0, 0, 1, 1, 720, 576, 0, 0};
  bump->RenderPicture(args);
  // Below the box (its last row 199, plus the margin) the source.
  EXPECT_TRUE(SamePixels(SubView(target.bitmap, 0, 203, 800, 397), SubView(source.bitmap, 0, 203, 800, 397)));
  // Inside: the light tiled from its offsets, weighted by the mask. At 2.5 s
  // with the direction a quarter pi: d = 3.5 x 100, both offsets 247 mod 100.
  const double d = (2.5 * 1 + 1) * 800 * 0.125;
  // 350 * 0.7071 is 247.49; adding 0.5 and cutting gives 247, which leaves 47 within the tile of
  // 100.
  const int ox = static_cast<int>(std::sin(0.7853981635) * d + 0.5) % 100;
  const int oy = static_cast<int>(std::cos(0.7853981635) * d + 0.5) % 100;
  EXPECT_EQ(ox, 47);
  int changed = 0;
  for (const auto& [x, y] : {std::pair{0, 0}, {10, 20}, {399, 150}, {777, 199}, {123, 45}}) {
    // Repeats the formula of light.png at the shifted place, wrapped at the tile size.
    const int light = ((x + ox) % 100 * 5 + (y + oy) % 100 * 3) % 256;
    const int mask = 60 + x % 190;
    for (int c = 0; c < 3; ++c) {
      // A light value of 128 changes nothing; brighter adds and darker takes away. At (0, 0) the
      // light is 376 % 256 = 120 and the mask 60, so -8 * 60 = -480, shifted right by 8, gives -2.
      // The shift rounds down, where a division by 256 would give -1.
      const int expected = std::clamp(source.Pixel(x, y)[c] + (((light - 128) * mask) >> 8), 0, 255);
      EXPECT_EQ(target.Pixel(x, y)[c], expected) << x << "," << y;
      changed += expected != source.Pixel(x, y)[c];
    }
  }
  // Guards against points where the light happens to change nothing, which would let the loop pass
  // without proving anything.
  EXPECT_GT(changed, 0);
}

TEST_F(Bump, WithoutAStoredMaskTheProjectsDefaultHostCannotAttachIt) {
  ClProject project;
  ClBitmap photo = testfx::DecodedJpeg(400, 300);
  project.InsertSceneFromBitmap(&photo, ClTime(5 * kTicksPerSecond), 0, nullptr, 1);
  photo.Free();
  ClScene* scene = project.GetScene(0);
  for (const bool withMask : {false, true}) {
    testfx::XmlNode node;
    BumpNode(node.get(), withMask);
    EffectRef<ClEffectBumpLight> bump(CreateSceneEffect(node.get(), project.GetResourceManager()));
    // Without a mask, attaching needs the host to build one, which the plain ClProject doesn't do,
    // so the result is 0. With a mask in the node the host isn't needed.
    EXPECT_EQ(bump->Attach(scene), withMask ? 1 : 0);
  }
  // GetScene hands out a reference that the caller has to give back.
  scene->Release();
}

TEST_F(Bump, AMissingMapIsRefusedAndAFailedReloadKeepsTheEffect) {
  testfx::XmlNode node;
  BumpNode(node.get(), true);
  EffectRef<ClEffectBumpLight> bump(CreateSceneEffect(node.get(), &m_store));
  testfx::XmlNode noLight;
  // Only the type id is set: enough to choose the class, but the light map it requires is missing.
  noLight.get()->SetDword("hkID", ClEffectBumpLight::kTypeId);
  EXPECT_THROW(CreateSceneEffect(noLight.get(), &m_store), ClErrConfiguration);
  Picture source(testfx::DecodedJpeg(400, 300)), before(400, 300), after(400, 300);
  ClSceneEffect::RenderArgs a{&before.bitmap, &source.bitmap, 1.0, ClTime(kTicksPerSecond), 0, 0, 1, 1, 720, 576, 0, 0};
  bump->RenderPicture(a);
  // Load has to fail before it replaces anything, or the effect would be left half loaded.
  EXPECT_THROW(bump->Load(noLight.get()), ClErrConfiguration);
  ClSceneEffect::RenderArgs b{&after.bitmap, &source.bitmap, 1.0, ClTime(kTicksPerSecond), 0, 0, 1, 1, 720, 576, 0, 0};
  bump->RenderPicture(b);
  // Both renders use the same source and time, so a difference could only come from the failed
  // load.
  EXPECT_TRUE(SamePixels(before.bitmap, after.bitmap));
}

TEST_F(Bump, AQuarterTurnAndBackRestoresTheMask) {
  ClBitmap grey(80, 60, TPL_FORMAT_GRAY);
  // Neighbouring pixels differ, so a wrong turn can't go unnoticed. The cast wraps large sums: x
  // 79 and y 59 give 296, stored as 40.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) grey.pixels[y * grey.stride + x] = static_cast<uint8_t>(x * 3 + y);
  ClTurnableMask mask;
  // ROTATE_COPY names the orientation the mask has now; later turns are worked out from it.
  mask.Adopt(m_store.CreatePrepImage(&grey, nullptr), ROTATE_COPY);
  grey.Free();
  ASSERT_TRUE(mask);
  // The reference is read back from the stored image instead of the drawn one, so that storing it
  // can't affect the comparison.
  ClBitmap original(80, 60, TPL_FORMAT_GRAY);
  {
    ClMapView view(mask.get(), -1, -1, TPL_FORMAT_GRAY);
    ASSERT_EQ(TPLCopyImage(&original, view.get()), TPL_OK);
  }
  ASSERT_TRUE(mask.TurnTo(&m_store, ROTATE_CLOCKWISE));
  {
    ClMapView view(mask.get(), -1, -1, TPL_FORMAT_GRAY);
    ASSERT_TRUE(view.HasPixels());
    // A quarter turn swaps the sides, 80 x 60 to 60 x 80.
    EXPECT_EQ(view.get()->width, 60);
    // Turned clockwise, the top-left pixel comes from the bottom-left one.
    EXPECT_NEAR(view.get()->pixels[0], original.pixels[59 * original.stride], 3);
  }
  // The argument is the orientation to reach, not a further turn. Going by way of the half turn
  // and back must still restore the exact pixels.
  ASSERT_TRUE(mask.TurnTo(&m_store, ROTATE_HALF));
  ASSERT_TRUE(mask.TurnTo(&m_store, ROTATE_COPY));
  {
    ClMapView view(mask.get(), -1, -1, TPL_FORMAT_GRAY);
    EXPECT_TRUE(SamePixels(*view.get(), original));
  }
  // False means the mask already had this orientation and nothing was turned.
  EXPECT_FALSE(mask.TurnTo(&m_store, ROTATE_COPY));
  original.Free();
}

TEST_F(Bump, RebuildingRemakesTheMaskThroughTheHostAndMarkingEmbedsEveryPicture) {
  InvertingHost project;
  ClBitmap photo = testfx::DecodedJpeg(800, 600);
  project.InsertSceneFromBitmap(&photo, ClTime(5 * kTicksPerSecond), 0, nullptr, 1);
  photo.Free();
  ClScene* scene = project.GetScene(0);
  ClResourceManager& store = *project.GetResourceManager();
  testfx::XmlNode node;
  BumpNode(node.get(), true, store);
  EffectRef<ClEffectBumpLight> bump(CreateSceneEffect(node.get(), &store));
  // Attaching first gives the effect the project that RebuildMask calls later.
  ASSERT_EQ(bump->Attach(scene), 1) << "a stored mask attaches without the host";
  EXPECT_EQ(project.m_calls, 0);
  EXPECT_EQ(bump->CanRebuildMask(), 1);
  // The height is the last row minus the first, so rows 0 to 199 give 199 and not 200.
  ASSERT_NEAR(bump->GetMaskBox().height, 199.0 / 600, 1e-9);

  bump->RebuildMask();
  EXPECT_EQ(project.m_calls, 1);
  EXPECT_FALSE(project.m_sawScene) << "the mask is its own input";
  EXPECT_EQ(project.m_lightWidth, 100) << "the maps at their own sizes";
  EXPECT_EQ(project.m_bumpWidth, 64);
  EXPECT_EQ(project.m_cycle, 2);
  {
    ClMapView mask(bump->GetMask(), -1, -1, TPL_FORMAT_GRAY);
    ASSERT_TRUE(mask.HasPixels());
    auto at = [&](int x, int y) { return int(mask.get()->pixels[y * mask.get()->stride + x]); };
    // Left of column 400 the mask is inverted: at (10, 20) 70 becomes 185, and at (10, 500) 0
    // becomes 255. Right of it the old values stay, 60 + 120 = 180 at (500, 20).
    const struct {
      int x, y, expected;
    } pixels[] = {{10, 20, 255 - (60 + 10)},
                  {399, 150, 255 - (60 + 399 % 190)},
                  {10, 500, 255},
                  {500, 20, 60 + 500 % 190},
                  {500, 500, 0}};
    for (const auto& p : pixels) EXPECT_EQ(at(p.x, p.y), p.expected) << p.x << "," << p.y;
  }
  // The inverted left half is now bright down to row 599, which stretches the box over the whole
  // picture.
  EXPECT_NEAR(bump->GetMaskBox().height, 599.0 / 600, 1e-9) << "the box follows the new mask";
  EXPECT_TRUE(bump->GetMask()->IsEmbedded()) << "the stored mask was embedded, so is its successor";

  // Marking reaches the maps as well as the mask.
  std::vector<ClResImagePrep*> maps;
  for (const char* name : {"light.png", "bump.png"})
    maps.push_back(store.GetPrepImageByFile(Path(name).c_str(), nullptr));
  // Rebuilding embeds the new mask but leaves the maps alone, so the flags seen below must come
  // from MarkEmbedded.
  for (ClResImagePrep* map : maps) ASSERT_TRUE(map && !map->IsEmbedded());
  bump->MarkEmbedded();
  for (ClResImagePrep* map : maps) {
    EXPECT_TRUE(map->IsEmbedded());
    // Gives back the use taken by the lookup by file name.
    map->RemoveUser();
  }
  scene->Release();
}

}  // namespace
