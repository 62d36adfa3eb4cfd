/*
 * Checks the levels effect, which measures a dark and a bright grey in the source, places a
 * threshold between them and builds a mask from which the bright parts glow. Measuring and mask
 * building have separate counters, and the tests use them to tell which cached part was reused.
 * ReleaseCache drops the mask but keeps the levels, while OnSceneImageChanged makes the next
 * rendering measure again. The other cases cover inputs that must give a plain copy, the draft
 * option, saved tracks, and rendering on several threads while the cache is being evicted.
 */
#include "effects/levels_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "imaging/bitmap.h"
#include "support/effect_fixture.h"

using testfx::EffectTest;
using testfx::Picture;
using testfx::SamePixels;

namespace {

class Levels : public EffectTest {
 protected:
  // Renders the effect over the whole picture into a new target.
  static void Render(ClEffectLevels& effect, const Picture& source, Picture& target, int option = 0) {
    // The values 0, 0, 1, 1 are the region's x, y, width and height and stand for the whole
    // picture; the last one is the option, where 1 asks for the draft.
    ClSceneEffect::RenderArgs args{&target.bitmap, &source.bitmap, 1.0, ClTime(0), 0, 0, 1, 1, 720, 576, 0, option};
    effect.RenderPicture(args);
  }
  // Grey 30 on the top 40 % of the rows, grey 200 below.
  static void TwoGreys(Picture& picture) {
    // With 150 rows the split is 60, so rows 0 to 59 are dark and 60 to 149 bright.
    const int split = picture.bitmap.height * 2 / 5;
    for (int y = 0; y < picture.bitmap.height; ++y)
      for (int x = 0; x < picture.bitmap.width; ++x) {
        uint8_t* p = picture.Pixel(x, y);
        std::fill_n(p, 3, static_cast<uint8_t>(y < split ? 30 : 200));
        p[3] = 255;
      }
  }
};

TEST_F(Levels, TheLevelsComeFromTheWellPopulatedGreysAndPlaceTheThreshold) {
  Picture source(200, 150), target(200, 150);
  TwoGreys(source);
  ClEffectLevels effect(&m_store);
  effect.GetLimit().SetStaticValue(0.5);
  effect.GetFactor().SetStaticValue(0.5);
  Render(effect, source, target);
  int low = -1, high = -1;
  effect.GetLevels(low, high);
  EXPECT_EQ(low, 30);
  EXPECT_EQ(high, 200);
  // Half way between the levels: 30 + 0.5 x (200 - 30) = 115.
  EXPECT_EQ(effect.GetThreshold(0.5), 115);
  // The bright part glows toward white; deep in the dark part nothing changes.
  EXPECT_GT(target.Pixel(100, 140)[0], 200);
  // Row 5 lies 55 rows above the edge at row 60, too far for the blurred mask to reach.
  EXPECT_EQ(target.Pixel(100, 5)[0], 30);
}

TEST_F(Levels, FactorZeroLeavesThePictureAsItIs) {
  Picture source(testfx::DecodedJpeg(400, 300)), target(400, 300);
  // The factor is left unset on purpose: the test relies on its default being zero. The limit and
  // colour are set to show that they do nothing alone.
  ClEffectLevels effect(&m_store);
  effect.GetLimit().SetStaticValue(0.2);
  effect.GetColor().SetStaticValue(ClVector3{1.0, 0.0, 0.0});
  Render(effect, source, target);
  EXPECT_TRUE(SamePixels(source.bitmap, target.bitmap));
}

TEST_F(Levels, TheMaskIsBuiltOnceForEqualValuesAndAgainForANewLimit) {
  Picture source(testfx::DecodedJpeg(400, 300)), first(400, 300), second(400, 300);
  ClEffectLevels effect(&m_store);
  effect.GetLimit().SetStaticValue(0.3);
  effect.GetFactor().SetStaticValue(0.8);
  Render(effect, source, first);
  Render(effect, source, second);
  EXPECT_EQ(effect.GetMaskBuildCount(), 1);
  EXPECT_TRUE(SamePixels(first.bitmap, second.bitmap));
  // Without this check two untouched copies would also count as equal.
  EXPECT_FALSE(SamePixels(first.bitmap, source.bitmap));
  effect.GetLimit().SetStaticValue(0.6);
  Render(effect, source, second);
  EXPECT_EQ(effect.GetMaskBuildCount(), 2);
  EXPECT_FALSE(SamePixels(first.bitmap, second.bitmap));
  // An evicted cache is built again, the levels are kept.
  effect.ReleaseCache();
  Render(effect, source, second);
  EXPECT_EQ(effect.GetMaskBuildCount(), 3);
  EXPECT_EQ(effect.GetLevelCount(), 1);
}

TEST_F(Levels, AnAllBlackPictureIsMeasuredOnce) {
  Picture source(64, 48), target(64, 48);
  source.bitmap.Fill(0xFF000000u, TPL_COLOR_RGBA);
  ClEffectLevels effect(&m_store);
  effect.GetFactor().SetStaticValue(0.5);
  for (int i = 0; i < 3; ++i) Render(effect, source, target);
  int low = -1, high = -1;
  effect.GetLevels(low, high);
  // A bright level of 0 is a valid result here. A cache that took it for not yet measured would
  // count three measurements instead of one.
  EXPECT_EQ(high, 0);
  EXPECT_EQ(effect.GetLevelCount(), 1);
  effect.OnSceneImageChanged(nullptr);
  Render(effect, source, target);
  EXPECT_EQ(effect.GetLevelCount(), 2);
}

TEST_F(Levels, TinyPicturesAndRegionsOutsideTheirPictureGiveAPlainCopy) {
  struct Case {
    const char* what;
    int width, height;
    double x, y, w, h;
  };
  // The values of 1e300 do not fit an int, and converting them directly is undefined behaviour in
  // C++, so the region has to be limited while still in floating point. The factor of 1 below
  // makes a mask drawn by mistake visible.
  const Case cases[] = {
      {"3 pixels high", 40, 3, 0, 0, 1, 1},
      {"region right of the picture", 80, 60, 2.0, 0, 1, 1},
      {"region below the picture", 80, 60, 0, 5.0, 1, 1},
      {"absurd region", 80, 60, 1e300, -1e300, 1e300, 1e300},
  };
  for (const Case& c : cases) {
    Picture source(c.width, c.height), target(c.width, c.height);
    TwoGreys(source);
    ClEffectLevels effect(&m_store);
    effect.GetFactor().SetStaticValue(1.0);
    ClSceneEffect::RenderArgs args{&target.bitmap, &source.bitmap, 1.0, ClTime(0), c.x, c.y, c.w, c.h, 720, 576, 0, 0};
    effect.RenderPicture(args);
    EXPECT_TRUE(SamePixels(source.bitmap, target.bitmap)) << c.what;
  }
}

TEST_F(Levels, TheDraftOptionSkipsTheFullSizeBlur) {
  Picture source(testfx::DecodedJpeg(400, 300)), full(400, 300), draft(400, 300);
  // Two effects are used so that the draft cannot pick up a mask cached by the full rendering.
  ClEffectLevels a(&m_store), b(&m_store);
  for (ClEffectLevels* effect : {&a, &b}) {
    effect->GetLimit().SetStaticValue(0.4);
    effect->GetFactor().SetStaticValue(1.0);
  }
  Render(a, source, full, 0);
  Render(b, source, draft, 1);
  EXPECT_FALSE(SamePixels(full.bitmap, draft.bitmap));
}

TEST_F(Levels, SavedTracksWithKeysLoadBackAndTheRestKeepTheirDefaults) {
  ClSceneEffect* made = Make(
      "<Effect hkID=\"6\" Name=\"Glow\"><Limit Type=\"Linear\"><Key0 Time=\"0\" Value=\"0.2\"/>"
      "<Key1 Time=\"1\" Value=\"0.7\"/></Limit><Factor Type=\"Linear\"><Key0 Time=\"0\" Value=\"0.5\"/></Factor>"
      "</Effect>");
  ASSERT_TRUE(made);
  testfx::XmlNode saved;
  made->Save(saved.get());
  made->Release();
  EXPECT_FALSE(saved.get()->OpenKey("Color")) << "a track without keys is not stored";
  testfx::EffectRef<ClEffectLevels> loaded(CreateSceneEffect(saved.get(), &m_store));
  ASSERT_EQ(loaded->GetTypeId(), 6);
  // The middle of the keys 0.2 and 0.7 is 0.45. The factor has a single key, so its value 0.5
  // holds at every time, and the colour, which was not stored, comes back as white.
  EXPECT_DOUBLE_EQ(loaded->GetLimit().GetValue(0.5), 0.45);
  EXPECT_DOUBLE_EQ(loaded->GetFactor().GetValue(0.9), 0.5);
  EXPECT_EQ(loaded->GetColor().GetColor(0), 0x00FFFFFFu);
}

TEST_F(Levels, FramesOnSeveralThreadsWhileTheStoreEvictsTheCacheDrawAlike) {
  Picture source(testfx::DecodedJpeg(320, 240)), expected(320, 240);
  ClEffectLevels effect(&m_store);
  effect.GetLimit().SetStaticValue(0.4);
  effect.GetFactor().SetStaticValue(0.9);
  // The reference is drawn before a thread starts, so it cannot be touched by an eviction.
  Render(effect, source, expected);
  std::atomic<int> mismatches{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 2; ++t) {
    // The workers share the effect and the source, but each draws into its own target. Differences
    // are counted in an atomic and judged on the main thread.
    workers.emplace_back([&] {
      Picture target(320, 240);
      for (int i = 0; i < 10; ++i) {
        Render(effect, source, target);
        if (!SamePixels(target.bitmap, expected.bitmap)) ++mismatches;
      }
    });
  }
  std::thread evictor([&] {
    while (!done) {
      effect.ReleaseCache();
      std::this_thread::yield();
    }
  });
  for (std::thread& worker : workers) worker.join();
  // Set only after the workers have finished, so evictions go on through all twenty renderings.
  // The evictor must then be joined before the locals it refers to go out of scope.
  done = true;
  evictor.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
