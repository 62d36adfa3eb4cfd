/*
 * Checks the blur and colour blend effects by drawing a decoded photo through them and comparing
 * the frame byte for byte with a reference. RenderThrough makes the result through a stage; Plain
 * makes the untouched photo, which a test then puts through the TPL filters itself with the
 * settings the effect should have chosen. One test leaves the stage out and works out its bytes in
 * integer arithmetic from a grey ramp. The last one saves effects, loads them back and compares
 * the two renderings.
 */
#include "effects/frame_effects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exception.h"
#include "imaging/tpl/blur_filter.h"
#include "imaging/tpl/curve_filter.h"
#include "support/effect_fixture.h"

using testfx::EffectRef;
using testfx::EffectTest;
using testfx::Picture;
using testfx::PictureStage;
using testfx::SamePixels;

namespace {

class FrameEffects : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    m_photo = testfx::DecodedJpeg(640, 480);
    ASSERT_TRUE(m_photo.HasPixels());
  }
  void TearDown() override {
    // The photo goes before the base class is torn down, the reverse of the order in SetUp.
    m_photo.Free();
    EffectTest::TearDown();
  }
  // Draws the photo into the frame through the effect's stage.
  void RenderThrough(ClSceneEffect* effect, ClFieldFrame& frame, double fraction = 0.0) {
    PictureStage stage(m_photo);
    effect->SetSource(&stage);
    ClSceneRenderRequest request;
    request.frame = &frame;
    request.fraction = fraction;
    effect->Render(&request);
    // The stage lives on this function's stack, so the effect must let go of it before the return;
    // otherwise it would keep a dangling pointer into its next use.
    effect->SetSource(nullptr);
  }
  // The photo drawn into a picture of the size, untouched.
  void Plain(Picture& picture) { ASSERT_EQ(TPLConvertImage(&picture.bitmap, &m_photo), TPL_OK); }
  ClBitmap m_photo;
};

// std::to_string writes six decimals, so 0.04 reaches the effect as 0.040000.
std::string BlurNode(double strength) {
  return "<Effect hkID=\"1\" Name=\"Soft\"><BlurRad Type=\"Static\" Value=\"" + std::to_string(strength) +
         "\"/></Effect>";
}

TEST_F(FrameEffects, BlurScalesItsRadiusWithTheFrameAndTheFieldHalvesItVertically) {
  struct Case {
    const char* what;
    int width, height, kind;
    double strength;
    float radiusX, radiusY;  // 0: the frame stays as drawn
  };
  // The radii equal (width + height) / 120 times the strength. The full frame gives (720 + 576) /
  // 120 = 10.8. A field gives (720 + 288) / 120 = 8.4 across and half of that, 4.2, down, as its
  // rows lie two frame rows apart. Strength 2 is held to 1, and 0.04 gives 0.432, under half a
  // pixel, so no blur is expected.
  const Case cases[] = {
      {"full frame", 720, 576, FRAME_FULL, 1.0, 10.8f, 10.8f},
      {"field", 720, 288, FRAME_EVEN_FIELD, 1.0, 8.4f, 4.2f},
      {"odd field", 720, 288, FRAME_ODD_FIELD, 1.0, 8.4f, 4.2f},
      {"strength 2 as 1", 720, 576, FRAME_FULL, 2.0, 10.8f, 10.8f},
      {"strength 0", 720, 576, FRAME_FULL, 0.0, 0, 0},
      {"radius at most half a pixel", 720, 576, FRAME_FULL, 0.04, 0, 0},
  };
  for (const Case& c : cases) {
    EffectRef<> effect(Make(BlurNode(c.strength)));
    ASSERT_TRUE(effect.get()) << c.what;
    EXPECT_EQ(effect->GetTypeId(), 1);
    Picture rendered(c.width, c.height), expected(c.width, c.height);
    ClFieldFrame frame(rendered.bitmap, ClTime(0), c.kind, 1.0f);
    RenderThrough(effect.get(), frame);
    Plain(expected);
    if (c.radiusX > 0) {
      TPLBlurFilter* blur = TPLCreateBlurFilter();
      ASSERT_EQ(blur->SetGaussian(c.radiusX, c.radiusY), TPL_OK);
      // The filter runs in place, with the same bitmap as target and source.
      ASSERT_EQ(blur->Apply(&expected.bitmap, &expected.bitmap), TPL_OK);
      blur->Release();
    }
    EXPECT_TRUE(SamePixels(rendered.bitmap, expected.bitmap)) << c.what;
  }
}

TEST_F(FrameEffects, ColourBlendMixesTheCastWithTheLibrarysMixInsideTheRange) {
  EffectRef<> effect(
      Make("<Effect hkID=\"4\"><Blend Type=\"Static\" Value=\"0.5\"/>"
           "<Color Type=\"Static\" Value=\"1 0.5 0\"/></Effect>"));
  ASSERT_TRUE(effect.get());
  Picture rendered(720, 576), plain(720, 576), cast(720, 576);
  ClFieldFrame frame(rendered.bitmap, ClTime(0), FRAME_FULL, 1.0f);
  RenderThrough(effect.get(), frame);
  Plain(plain);
  TPLCurveFilter* curves = TPLCreateCurveFilter(1);
  // Red sits in the low byte. The green value 0.5 x 255 = 127.5 is cut to 127, not rounded up.
  ASSERT_EQ(curves->SetColorBalance(0x00007FFFu), TPL_OK);  // R 255, G 127, B 0
  ASSERT_EQ(curves->Apply(&cast.bitmap, &plain.bitmap), TPL_OK);
  curves->Release();
  // The mix weight counts in 4096ths, so blend 0.5 becomes 2048. The plain picture is both first
  // source and target, and holds the expected result afterwards.
  ASSERT_EQ(TPLMixImages(&plain.bitmap, &plain.bitmap, &cast.bitmap, 2048, 0), TPL_OK);
  EXPECT_TRUE(SamePixels(rendered.bitmap, plain.bitmap));
}

TEST_F(FrameEffects, ColourBlendBeyondOneSaturatesEveryByte) {
  // A grey ramp: every byte value in the frame.
  Picture ramp(256, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x) std::fill_n(ramp.Pixel(x, y), 4, static_cast<uint8_t>(x));
  for (const double blend : {1.5, -2.0}) {
    ClEffectColorBlend effect(&m_store);
    effect.GetBlend().SetStaticValue(blend);
    effect.GetColor().SetStaticValue(ClVector3{1.0, 0.5, 0.0});
    Picture rendered(256, 4), cast(256, 4);
    ASSERT_EQ(TPLCopyImage(&rendered.bitmap, &ramp.bitmap), TPL_OK);
    ClFieldFrame frame(rendered.bitmap, ClTime(0), FRAME_FULL, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &frame;
    // The frame already holds the ramp, so the effect is applied to it directly, with no source to
    // draw first.
    effect.ApplyToFrame(&request);
    TPLCurveFilter* curves = TPLCreateCurveFilter(1);
    ASSERT_EQ(curves->SetColorBalance(0x00007FFFu), TPL_OK);
    ASSERT_EQ(curves->Apply(&cast.bitmap, &ramp.bitmap), TPL_OK);
    curves->Release();
    const int w = static_cast<int>(blend * 4096);
    int saturated = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 256; ++x) {
        for (int c = 0; c < 4; ++c) {
          const int f = ramp.Pixel(x, y)[c], k = cast.Pixel(x, y)[c];
          // With a blend outside 0 to 1 one of the two weights turns negative. At 1.5, w is 6144
          // and the frame counts -2048: f = 200 with k = 0 gives -100, held to 0. At -2, w is
          // -8192 and the frame counts 12288: the same bytes give 600, held to 255.
          const int v = (f * (4096 - w) + k * w) >> 12;
          const int expected = std::clamp(v, 0, 255);
          // Counts the bytes that needed holding, so the test cannot pass on values that stay in
          // range anyway.
          saturated += v != expected;
          ASSERT_EQ(rendered.Pixel(x, y)[c], expected) << blend << " at " << x << " byte " << c;
        }
      }
    }
    EXPECT_GT(saturated, 0) << "the ramp reaches the ends at blend " << blend;
  }
}

TEST_F(FrameEffects, ColourBlendZeroLeavesTheFrameAndOneShowsTheCastAlone) {
  for (const double blend : {0.0, 1.0}) {
    ClEffectColorBlend effect(&m_store);
    effect.GetBlend().SetStaticValue(blend);
    effect.GetColor().SetStaticValue(ClVector3{0.2, 0.4, 0.9});
    Picture rendered(320, 240), expected(320, 240);
    ClFieldFrame frame(rendered.bitmap, ClTime(0), FRAME_FULL, 1.0f);
    RenderThrough(&effect, frame);
    Plain(expected);
    if (blend == 1.0) {
      TPLCurveFilter* curves = TPLCreateCurveFilter(1);
      // The packed colour is taken from the effect itself, so this case checks the blend and
      // leaves the conversion of the colour out of it.
      ASSERT_EQ(curves->SetColorBalance(effect.GetColor().GetColor(0)), TPL_OK);
      ASSERT_EQ(curves->Apply(&expected.bitmap, &expected.bitmap), TPL_OK);
      curves->Release();
    }
    EXPECT_TRUE(SamePixels(rendered.bitmap, expected.bitmap)) << blend;
  }
}

TEST_F(FrameEffects, SavedEffectsLoadBackAsTheSameClassAndRenderAlike) {
  for (const char* text : {"<Effect hkID=\"1\" Name=\"Soft\"><BlurRad Type=\"Linear\"><Key0 Time=\"0\" Value=\"0\"/>"
                           "<Key1 Time=\"1\" Value=\"1\"/></BlurRad></Effect>",
                           "<Effect hkID=\"4\" Name=\"Sepia\"><Blend Type=\"Static\" Value=\"0.7\"/>"
                           "<Color Type=\"Static\" Value=\"0.9 0.7 0.4\"/></Effect>"}) {
    EffectRef<> first(Make(text));
    testfx::XmlNode saved;
    first->Save(saved.get());
    EXPECT_EQ(saved.get()->GetDword("RendererType", 0), 4u);
    EffectRef<> second(CreateSceneEffect(saved.get(), &m_store));
    ASSERT_EQ(second->GetTypeId(), first->GetTypeId());
    Picture a(360, 288), b(360, 288);
    ClFieldFrame fa(a.bitmap, ClTime(0), FRAME_FULL, 1.0f), fb(b.bitmap, ClTime(0), FRAME_FULL, 1.0f);
    // Fraction 0.6 lies between the keys at 0 and 1, so the linear blur track gives 0.6 and a
    // radius of 648 / 120 x 0.6 = 3.24. A key lost in saving would change the picture.
    RenderThrough(first.get(), fa, 0.6);
    RenderThrough(second.get(), fb, 0.6);
    EXPECT_TRUE(SamePixels(a.bitmap, b.bitmap)) << text;
  }
}

}  // namespace
