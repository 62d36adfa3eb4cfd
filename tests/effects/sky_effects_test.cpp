/*
 * Checks the snow and cloud effects by comparing rendered pixels, using small drawn maps whose
 * movement can be worked out by hand. A test writes its maps as PNG files, references them from a
 * settings node through a resource store, creates the effect from that node with the same store,
 * and renders it at chosen times. Because a layer that has moved by whole pictures looks as it did
 * at the start, equal and unequal frames prove the speeds without stored reference images. The
 * remaining tests cover the working size of small pictures, the shaping of the sky mask, its
 * rebuilding through the project, and the marking of maps as embedded.
 */
#include "effects/sky_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/exception.h"
#include "show/project.h"
#include "show/scene.h"
#include "support/effect_fixture.h"

using testfx::EffectRef;
using testfx::EffectTest;
using testfx::Picture;
using testfx::SamePixels;

namespace {

// Times are given to the effects in these ticks: half a second is 13500000.
constexpr int64_t kTicksPerSecond = 27000000;

// Flakes: a sparse pattern of opaque white dots on a transparent picture.
ClBitmap Flakes(int width, int height, int step, int phase) {
  // The colour is white everywhere and only the alpha tells a flake from the gap. With step 23 and
  // phase 0, row 0 has flakes at x = 0, 23, 46 and row 1 starts at x = 8, because 8 * 7 + 13 = 69
  // is three times 23.
  return testfx::Drawn(width, height, [=](int x, int y, uint8_t* p) {
    const bool flake = (x * 7 + y * 13 + phase) % step == 0;
    p[0] = p[1] = p[2] = 255;
    p[3] = flake ? 255 : 0;
  });
}

// Clouds: soft white with a varying alpha.
ClBitmap Clouds(int width, int height) {
  return testfx::Drawn(width, height, [=](int x, int y, uint8_t* p) {
    p[0] = p[1] = p[2] = 240;
    // The waves swing by at most 100 around 128, so the alpha stays between 28 and 228 and the
    // cast cannot wrap.
    p[3] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
  });
}

class SkyEffects : public EffectTest {
 protected:
  // Renders the effect over the whole picture at a time.
  static void Render(ClSceneEffect& effect, const Picture& source, Picture& target, double seconds,
                     int frameWidth = 720, int frameHeight = 576) {
    ClSceneEffect::RenderArgs args{&target.bitmap,
                                   &source.bitmap,
                                   1.0,
                                   ClTime(static_cast<int64_t>(seconds * kTicksPerSecond)),
                                   0,
                                   0,
                                   1,
                                   1,
                                   frameWidth,
                                   frameHeight,
                                   0,
                                   0};
    effect.RenderPicture(args);
  }
  // A snow node with the two maps (empty paths: no child).
  void SnowNode(CTAFStoreNode* node, const std::string& a, const std::string& b, double speedA = 0.5,
                double speedB = 1.0) {
    // The type id in the node matches the effect that CreateSceneEffect is expected to return for
    // it.
    node->SetDword("hkID", ClEffectSnow::kTypeId);
    node->SetString("Name", "Snow");
    node->SetDouble("DirectionA", 0);
    node->SetDouble("DirectionB", 0);
    node->SetDouble("SpeedA", speedA);
    node->SetDouble("SpeedB", speedB);
    // References are entered in the fixture's store, so the effect has to be created with that
    // same store to find its maps.
    if (!a.empty()) testfx::Reference(m_store, node, "SnowMapA", a);
    if (!b.empty()) testfx::Reference(m_store, node, "SnowMapB", b);
  }
  // The two maps differ in size, spacing and phase, so neither layer can stand in for the other.
  // Calling either again writes the same picture to the same path.
  std::string MapA() { return testfx::WritePng(Path("snow_a.png"), Flakes(128, 96, 23, 0)); }
  std::string MapB() { return testfx::WritePng(Path("snow_b.png"), Flakes(160, 120, 11, 5)); }
};

TEST_F(SkyEffects, SnowWithoutTwoDifferentMapsIsRefused) {
  const std::string a = MapA();
  struct Case {
    const char* what;
    std::string first, second;
  };
  // Snow needs two layers that differ, so the same path given for both maps is refused just like
  // no maps at all.
  const Case cases[] = {{"both missing", "", ""}, {"one picture twice", a, a}};
  for (const Case& c : cases) {
    testfx::XmlNode node;
    SnowNode(node.get(), c.first, c.second);
    EXPECT_THROW(CreateSceneEffect(node.get(), &m_store), ClErrConfiguration) << c.what;
  }
}

// At speeds 0.5 and 1 the layers have moved one and two whole pictures after 2 seconds, which
// brings both back to their start. After 0.5 seconds they have moved a quarter and a half, so that
// frame must differ.
TEST_F(SkyEffects, SnowLayersComeBackWhenEachHasMovedWholePictures) {
  testfx::XmlNode node;
  SnowNode(node.get(), MapA(), MapB());
  EffectRef<> snow(CreateSceneEffect(node.get(), &m_store));
  ASSERT_TRUE(snow.get());
  ASSERT_TRUE(snow->IsReady());
  Picture source(testfx::DecodedJpeg(800, 600)), at0(800, 600), at2(800, 600), at05(800, 600);
  Render(*snow.get(), source, at0, 0);
  Render(*snow.get(), source, at2, 2);
  Render(*snow.get(), source, at05, 0.5);
  // Without this check an effect that draws nothing would pass the comparison below.
  EXPECT_FALSE(SamePixels(at0.bitmap, source.bitmap));
  EXPECT_TRUE(SamePixels(at0.bitmap, at2.bitmap));
  EXPECT_FALSE(SamePixels(at0.bitmap, at05.bitmap));
  // Saved and loaded again, it draws the same frames.
  testfx::XmlNode saved;
  snow->Save(saved.get());
  EffectRef<> again(CreateSceneEffect(saved.get(), &m_store));
  Picture reloaded(800, 600);
  // The reloaded effect is compared at a time when both layers are away from their start, so a
  // wrong speed or map would show.
  Render(*again.get(), source, reloaded, 0.5);
  EXPECT_TRUE(SamePixels(at05.bitmap, reloaded.bitmap));
}

TEST_F(SkyEffects, AFailedReloadKeepsTheSnowAsItWas) {
  testfx::XmlNode node;
  SnowNode(node.get(), MapA(), MapB());
  EffectRef<> snow(CreateSceneEffect(node.get(), &m_store));
  Picture source(testfx::DecodedJpeg(400, 300)), before(400, 300), after(400, 300);
  Render(*snow.get(), source, before, 0.3);
  const std::string broken = Path("broken.png");
  testimg::WriteFile(broken, testimg::Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'});
  testfx::XmlNode bad;
  // The first map is good, the second is not, and both speeds are new. If the failed load kept any
  // of this, the frame at 0.3 seconds would change: the first layer would have moved 0.9 of a
  // picture instead of 0.15.
  SnowNode(bad.get(), MapA(), broken, 3, 3);
  // The picture that does not decode is named.
  try {
    // The load is done on the living effect, not on a new one, since what matters is the state it
    // is left in.
    snow->Load(bad.get());
    ADD_FAILURE() << "a map that does not decode loaded";
  } catch (const ClErrBitmapLoadFile& error) {
    EXPECT_NE(std::strstr(error.GetText(), "broken.png"), nullptr) << error.GetText();
  }
  Render(*snow.get(), source, after, 0.3);
  EXPECT_TRUE(SamePixels(before.bitmap, after.bitmap));
}

TEST_F(SkyEffects, SmallPicturesWorkAtHalfTheFrame) {
  Picture source(320, 240), target(320, 240);
  ClSceneEffect::RenderArgs args{&target.bitmap, &source.bitmap, 1.0, ClTime(0), 0, 0, 1, 1, 720, 576, 0, 0};
  ClWorkingPictures work;
  ASSERT_TRUE(work.Begin(args));
  EXPECT_TRUE(work.IsEnlarged());
  // Half of the 720 by 576 frame is 360 by 288. The 320 by 240 picture is enlarged to fit into it
  // with its shape kept: the width allows a factor of 1.125 and the height 1.2, so the smaller one
  // applies and gives 360 by 270.
  EXPECT_EQ(work.Source()->width, 360);
  EXPECT_EQ(work.Source()->height, 270);
  Picture big(800, 600), bigTarget(800, 600);
  ClSceneEffect::RenderArgs direct{&bigTarget.bitmap, &big.bitmap, 1.0, ClTime(0), 0, 0, 1, 1, 720, 576, 0, 0};
  ClWorkingPictures plain;
  ASSERT_TRUE(plain.Begin(direct));
  EXPECT_FALSE(plain.IsEnlarged());
  // A picture that is already large enough is worked on in place, so the target is the caller's
  // own bitmap and not a copy.
  EXPECT_EQ(plain.Target(), &bigTarget.bitmap);
}

TEST_F(SkyEffects, TheShapedMaskFadesOverTheLastThirdAboveTheHorizon) {
  ClBitmap mask(100, 600, TPL_FORMAT_GRAY);
  // The sky fills rows 0 to 300 and ends halfway down, so the horizon is expected at 300 / 600 =
  // 0.5. Rows are filled one at a time because the stride may be wider than the picture.
  for (int y = 0; y < 600; ++y)
    std::fill_n(mask.pixels + y * mask.stride, 100, static_cast<uint8_t>(y <= 300 ? 200 : 0));
  ClBitmap shaped(100, 600, TPL_FORMAT_GRAY);
  double horizon = 0;
  ClEffectClouds::ShapeMask(mask, 1000, shaped, horizon);
  EXPECT_DOUBLE_EQ(horizon, 0.5);
  EXPECT_EQ(shaped.pixels[199 * shaped.stride], 200);
  // The last third of 300 rows begins at row 200, which still has its full value. From there it
  // falls, partly at row 250 and almost to nothing at row 299.
  EXPECT_EQ(shaped.pixels[200 * shaped.stride], 200);
  EXPECT_LT(shaped.pixels[250 * shaped.stride], 200);
  EXPECT_LT(shaped.pixels[299 * shaped.stride], 10);
  mask.Free();
  shaped.Free();
}

TEST_F(SkyEffects, CloudsStayAboveTheHorizonAndRepeatEverySecondAtSpeedOne) {
  testfx::XmlNode node;
  node.get()->SetDword("hkID", ClEffectClouds::kTypeId);
  node.get()->SetDouble("Direction", 0);
  // At speed 1 the map has moved one whole picture after a second, so the frames at 0 and 1 second
  // match, while at 0.3 seconds it is in between.
  node.get()->SetDouble("Speed", 1);
  testfx::Reference(m_store, node.get(), "CloudMap", testfx::WritePng(Path("clouds.png"), Clouds(256, 256)));
  ClBitmap sky(800, 600, TPL_FORMAT_GRAY);
  for (int y = 0; y < 600; ++y) std::fill_n(sky.pixels + y * sky.stride, 800, static_cast<uint8_t>(y <= 300 ? 255 : 0));
  const std::string maskPath = testfx::WritePng(Path("mask.png"), sky);
  testfx::Reference(m_store, node.get(), "Mask", maskPath);
  EffectRef<ClEffectClouds> clouds(CreateSceneEffect(node.get(), &m_store));
  ASSERT_TRUE(clouds.get());
  ASSERT_TRUE(clouds->IsReady());
  Picture source(testfx::DecodedJpeg(800, 600)), at0(800, 600), at1(800, 600), at03(800, 600);
  Render(*clouds.get(), source, at0, 0);
  Render(*clouds.get(), source, at1, 1);
  Render(*clouds.get(), source, at03, 0.3);
  EXPECT_TRUE(SamePixels(at0.bitmap, at1.bitmap));
  EXPECT_FALSE(SamePixels(at0.bitmap, at03.bitmap));
  // From row 300 down the photo has to come through untouched, byte for byte.
  const TPLImage below = SubView(at0.bitmap, 0, 300, 800, 300);
  const TPLImage sourceBelow = SubView(source.bitmap, 0, 300, 800, 300);
  EXPECT_TRUE(SamePixels(below, sourceBelow));
  // Only the top 200 rows are looked at, because the mask fades out between there and the horizon.
  const TPLImage above = SubView(at0.bitmap, 0, 0, 800, 200);
  const TPLImage sourceAbove = SubView(source.bitmap, 0, 0, 800, 200);
  EXPECT_FALSE(SamePixels(above, sourceAbove));
}

// A host that remakes the sky mask from the mask it is given: every byte
// halved.
class HalvingHost : public ClProject {
 public:
  // Changes the mask in place, one byte for each pixel, and notes what the effect passed in so
  // that the test can check it afterwards. Halving drops the remainder: 201 becomes 100.
  int BuildCloudMask(const TPLImage* scene, const TPLImage* cloud, TPLImage* mask, double, double) override {
    m_sawScene = scene != nullptr;
    m_cloudWidth = cloud ? cloud->width : 0;
    m_cloudFormat = cloud ? cloud->format : -1;
    for (int y = 0; y < mask->height; ++y)
      for (int x = 0; x < mask->width; ++x) mask->pixels[y * mask->stride + x] /= 2;
    return 1;
  }
  // Starts as true, so finding it false later proves that the call took place and came without a
  // scene picture.
  bool m_sawScene = true;
  int m_cloudWidth = 0, m_cloudFormat = -1;
};

TEST_F(SkyEffects, RebuildingTheCloudMaskGoesThroughTheHostAndMarkingEmbedsBothPictures) {
  HalvingHost project;
  ClBitmap photo = testfx::DecodedJpeg(400, 300);
  project.InsertSceneFromBitmap(&photo, ClTime(5 * kTicksPerSecond), 0, nullptr, 1);
  photo.Free();
  ClScene* scene = project.GetScene(0);
  // The maps go into the project's own store, not the fixture's, because the effect is attached to
  // a scene of this project.
  ClResourceManager& store = *project.GetResourceManager();
  testfx::XmlNode node;
  node.get()->SetDword("hkID", ClEffectClouds::kTypeId);
  node.get()->SetDouble("Speed", 1);
  const std::string cloudPath = testfx::WritePng(Path("clouds.png"), Clouds(256, 128));
  testfx::Reference(store, node.get(), "CloudMap", cloudPath);
  ClBitmap sky(400, 300, TPL_FORMAT_GRAY);
  // The value 201 shows how often the mask was halved: once gives 100, twice would give 50.
  for (int y = 0; y < 300; ++y) std::fill_n(sky.pixels + y * sky.stride, 400, static_cast<uint8_t>(y < 100 ? 201 : 0));
  testfx::Reference(store, node.get(), "Mask", testfx::WritePng(Path("mask.png"), sky));
  EffectRef<ClEffectClouds> clouds(CreateSceneEffect(node.get(), &store));
  // Attaching comes before the rebuild, since the effect gets to the host through its scene.
  ASSERT_EQ(clouds->Attach(scene), 1);
  EXPECT_EQ(clouds->CanRebuildMask(), 1);
  Picture source(testfx::DecodedJpeg(400, 300)), before(400, 300), after(400, 300);
  // Drawing a frame first makes the effect shape its mask, so the later frame can show whether
  // that shaped copy was renewed.
  Render(*clouds.get(), source, before, 0.5);

  clouds->RebuildMask();
  EXPECT_FALSE(project.m_sawScene);
  // The map is 256 wide and the photo 400, so a map scaled to the photo would be noticed.
  EXPECT_EQ(project.m_cloudWidth, 256) << "the cloud map at its stored size";
  EXPECT_EQ(project.m_cloudFormat, TPL_FORMAT_BGRA);
  {
    // The view is kept in a block of its own so that it has let go of the mask before the next
    // frame is drawn.
    ClMapView mask(clouds->GetMask(), -1, -1, TPL_FORMAT_GRAY);
    ASSERT_TRUE(mask.HasPixels());
    EXPECT_EQ(mask.get()->pixels[50 * mask.get()->stride + 10], 100);
    EXPECT_EQ(mask.get()->pixels[200 * mask.get()->stride + 10], 0);
  }
  // The shaped mask was dropped: the next frame shows the fainter clouds.
  Render(*clouds.get(), source, after, 0.5);
  EXPECT_FALSE(SamePixels(before.bitmap, after.bitmap));

  // Looking the map up by its file gives the same resource the effect uses and counts as one more
  // use, which RemoveUser gives back below.
  ClResImagePrep* map = store.GetPrepImageByFile(cloudPath.c_str(), nullptr);
  ASSERT_TRUE(map);
  // Checked beforehand, so that the mark seen afterwards can only come from MarkEmbedded.
  EXPECT_FALSE(map->IsEmbedded());
  clouds->MarkEmbedded();
  EXPECT_TRUE(map->IsEmbedded());
  EXPECT_TRUE(clouds->GetMask()->IsEmbedded());
  map->RemoveUser();
  scene->Release();
}

TEST_F(SkyEffects, MarkingTheSnowEmbedsBothMaps) {
  testfx::XmlNode node;
  const std::string a = MapA(), b = MapB();
  SnowNode(node.get(), a, b);
  EffectRef<ClEffectSnow> snow(CreateSceneEffect(node.get(), &m_store));
  ASSERT_TRUE(snow.get());
  // Snow has no sky mask, so there is nothing to rebuild.
  EXPECT_EQ(snow->CanRebuildMask(), 0);
  std::vector<ClResImagePrep*> maps;
  // Both maps are fetched before the marking, and each fetch is matched by a RemoveUser in the
  // last loop.
  for (const std::string& path : {a, b}) maps.push_back(m_store.GetPrepImageByFile(path.c_str(), nullptr));
  for (ClResImagePrep* map : maps) ASSERT_TRUE(map && !map->IsEmbedded());
  snow->MarkEmbedded();
  for (ClResImagePrep* map : maps) {
    EXPECT_TRUE(map->IsEmbedded());
    map->RemoveUser();
  }
}

}  // namespace
