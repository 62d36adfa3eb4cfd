/*
 * Renders the additive dissolve and the colour fade between two scenes at chosen progress values
 * and compares the frames with pictures built from the basic pixel operations. Transitions are
 * created from XML nodes, so loading is covered as well. The colour fade has three phases,
 * outgoing scene to colour, plain colour, and colour to incoming scene, and its phase logic is
 * also checked without rendering.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/exception.h"
#include "effects/blend_transitions.h"
#include "imaging/pixel_ops.h"
#include "support/transition_fixture.h"

using namespace testtrans;

namespace {

class BlendTransitions : public TransitionTest {
 protected:
  void SetUp() override {
    TransitionTest::SetUp();
    // The sources differ in size and shape, but both are loaded at the frame's size, so the tests
    // can compare them byte by byte.
    m_a = LoadPhoto(WriteJpeg("a.jpg", 800, 600), kWidth, kHeight);
    m_b = LoadPhoto(WriteJpeg("b.jpg", 300, 500), kWidth, kHeight);
  }
  void TearDown() override {
    m_a.Free();
    m_b.Free();
    TransitionTest::TearDown();
  }
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;
  ClBitmap m_a, m_b;
};

TEST_F(BlendTransitions, AdditiveDissolveAddsTheIncomingSceneThenFadesTheOutgoing) {
  TransitionRef dissolve(Create(R"(<SceneTrns hkID="15004"/>)"));
  ASSERT_EQ(dissolve->GetTypeId(), 15004);
  PictureStage a(m_a), b(m_b);
  OwnedFrame frame(kWidth, kHeight, ClTime());

  RenderAt(dissolve.transition, frame, a, b, 0.25);
  ClBitmap expected(kWidth, kHeight, TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLCopyImage(&expected, &m_a), TPL_OK);
  // In the first half the outgoing scene keeps weight 1 while the incoming one gets twice the
  // progress: 2 * 0.25 = 0.5.
  ASSERT_EQ(LinearCombine(&expected, &m_b, 1.0, 0.5), 1);
  EXPECT_TRUE(SamePixels(frame.Picture(), expected));

  RenderAt(dissolve.transition, frame, a, b, 0.5);
  for (int y = 0; y < kHeight; ++y) {
    // Runs over bytes, four to a pixel, so alpha is added and limited to 255 like the colours.
    for (int x = 0; x < kWidth * 4; ++x) {
      const int sum = m_a.pixels[y * m_a.stride + x] + m_b.pixels[y * m_b.stride + x];
      ASSERT_EQ(frame.Picture().pixels[y * frame.Picture().stride + x], sum > 255 ? 255 : sum) << x << "," << y;
    }
  }
  // The last frame is the incoming scene alone.
  RenderAt(dissolve.transition, frame, a, b, 1.0);
  EXPECT_TRUE(SamePixels(frame.Picture(), m_b));
  expected.Free();
}

TEST_F(BlendTransitions, ColorFadeFromANodeWithoutTimesSplitsTheOverlapInThirds) {
  // Without "Color" the colour is transparent black; this node gives grey.
  TransitionRef fade(Create(R"(<SceneTrns hkID="15005" Color="4286611584"/>)"));  // 0xFF808080
  PictureStage a(m_a), b(m_b);
  OwnedFrame frame(kWidth, kHeight, ClTime());
  const ClRgb grey(0x80, 0x80, 0x80, 0xFF);

  RenderAt(fade.transition, frame, a, b, 0.2);
  ClBitmap expected(kWidth, kHeight, TPL_FORMAT_BGRA);
  ASSERT_EQ(TPLCopyImage(&expected, &m_a), TPL_OK);
  // Progress 0.2 lies in the first third, and 0.2 / (1/3) gives the colour a weight of 0.6.
  ASSERT_EQ(BlendColor(&expected, grey, 0.6), 1);
  EXPECT_TRUE(SamePixels(frame.Picture(), expected));

  RenderAt(fade.transition, frame, a, b, 0.5);
  // Between one third and two thirds neither scene shows, only the colour.
  ASSERT_EQ(expected.Fill(0xFF808080u, TPL_COLOR_RGBA), true);
  EXPECT_TRUE(SamePixels(frame.Picture(), expected));

  // The last third draws the incoming scene at its own position.
  b.SetDegrade(true);
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  request.progress = 0.9;
  // The two positions differ on purpose: the incoming scene must be drawn at nextFraction, 0.05,
  // not at the 0.95 of the outgoing one.
  request.fraction = 0.95;
  request.nextFraction = 0.05;
  fade->Render(&request, &a, &b);
  EXPECT_EQ(b.GetLastFraction(), 0.05);
  // The stage's degraded state must reach the request, where the caller looks for it.
  EXPECT_EQ(request.degraded, 1);
  ASSERT_EQ(TPLCopyImage(&expected, &m_b), TPL_OK);
  // The colour's weight falls over the last third: 0.1 * 1.5 / 0.5 = 0.3.
  ASSERT_EQ(BlendColor(&expected, grey, (1.0 - 0.9) * 1.5 / 0.5), 1);
  EXPECT_TRUE(SamePixels(frame.Picture(), expected));
  expected.Free();
}

TEST_F(BlendTransitions, ColorFadePhasesWithoutLengthAreSkipped) {
  // Scene is 0 for the outgoing, 1 for the incoming and -1 for neither; weight is the colour's
  // share. Only the ratio of the lengths counts: 0.8, 0.4, 0.8 add up to 2, so the first phase
  // ends at 0.4 and progress 0.2 is halfway through it, weight 0.5.
  struct Case {
    double timeA, timeColor, timeB, progress;
    int scene;
    double weight;
  };
  const Case cases[] = {
      {0.4, 0.2, 0.4, 0.5, -1, 1.0},                          // the plain colour in the middle
      {0.8, 0.4, 0.8, 0.5, -1, 1.0},                          // doubling every length changes nothing
      {0.8, 0.4, 0.8, 0.2, 0, 0.5},  {0, 0, 0, 0.0, 0, 0.0},  // all zero: the default split
      {0, 0, 0, 0.5, -1, 1.0},       {0, 0, 0, 1.0, 1, 0.0},
      {0.5, 0.5, 0, 1.0, 1, 0.0},   // no last phase: scene B alone at the end
      {0, 0.5, 0.5, 0.0, -1, 1.0},  // no first phase: the colour from the start
      {-1, 1, 1, 0.0, -1, 1.0},     // negative lengths count as 0
  };
  for (const Case& c : cases) {
    ClTrnsColorFade fade(&m_resources);
    fade.SetTimes(c.timeA, c.timeColor, c.timeB);
    const ClTrnsColorFade::Phase phase = fade.GetPhase(c.progress);
    EXPECT_EQ(phase.scene, c.scene) << c.timeA << " " << c.timeColor << " " << c.timeB << " @" << c.progress;
    EXPECT_NEAR(phase.colorWeight, c.weight, 1e-12) << c.timeA << " " << c.timeColor << " " << c.timeB;
  }
}

TEST_F(BlendTransitions, ColorFadeWithZeroTimesRendersEveryProgress) {
  TransitionRef fade(Create(R"(<SceneTrns hkID="15005" TimeA="0" TimeColor="0" TimeB="0" Color="4278190335"/>)"));
  // These values hold red in the lowest byte, while a frame pixel starts with blue, so 0xFFFF0000
  // shows up as 255 at index 0.
  SolidStage a(0xFF00FF00u), b(0xFFFF0000u);
  OwnedFrame frame(32, 16, ClTime());
  // Includes both ends, where a phase of no length could divide by zero. The last step leaves the
  // frame at progress 1 for the checks below.
  for (int step = 0; step <= 20; ++step) {
    RenderAt(fade.transition, frame, a, b, step / 20.0);
    for (int x = 0; x < 3; ++x) ASSERT_LE(frame.Pixel(5, 5)[x], 255);
  }
  // Progress 1: scene B alone (blue).
  EXPECT_EQ(frame.Pixel(5, 5)[0], 255);
  EXPECT_EQ(frame.Pixel(5, 5)[2], 0);
}

TEST_F(BlendTransitions, ColorFadeSavesAndLoadsItsValues) {
  ClTrnsColorFade fade(&m_resources);
  // A newly made fade starts with opaque black, unlike one loaded from a node without a colour.
  EXPECT_EQ(fade.GetColor(), 0xFF000000u);
  fade.SetTimes(0.1, 0.3, 0.6);
  fade.SetColor(0xFFFFFFFFu);
  XmlNode node;
  fade.Save(node.get());
  // The class is chosen from the id that Save wrote, which the cast below confirms.
  TransitionRef loaded(CreateTransition(node.get(), &m_resources));
  auto* copy = dynamic_cast<ClTrnsColorFade*>(loaded.transition);
  ASSERT_NE(copy, nullptr);
  // Compared exactly, so the stored text must bring back the same double.
  EXPECT_EQ(copy->GetTimeA(), 0.1);
  EXPECT_EQ(copy->GetTimeColor(), 0.3);
  EXPECT_EQ(copy->GetTimeB(), 0.6);
  EXPECT_EQ(copy->GetColor(), 0xFFFFFFFFu);
}

}  // namespace
