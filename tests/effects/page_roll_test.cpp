#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/exception.h"
#include "effects/page_roll.h"
#include "effects/page_roll_geometry.h"
#include "imaging/pixel_ops.h"
#include "support/transition_fixture.h"

using namespace testtrans;

namespace {

constexpr double kPi = 3.14159265358979;

// A page roll whose amount runs from 0 at progress 0 to 1 at progress 1.
ClTrnsPageRoll* MakeCurl(ClResourceManager* resources, double direction, double radius) {
  auto* roll = new ClTrnsPageRoll(resources);
  roll->GetDirection().SetStaticValue(direction);
  roll->GetRadius().SetStaticValue(radius);
  roll->GetProgress().SetType(ClKeyTrack::kTypeLinear);
  EXPECT_GE(roll->GetProgress().InsertKey(ClKey1(0.0, 0.0)), 0);
  EXPECT_GE(roll->GetProgress().InsertKey(ClKey1(1.0, 1.0)), 0);
  roll->GetProgress().ComputeTangents();
  return roll;
}

class PageRoll : public TransitionTest {
 protected:
  void LoadPhotos(int width, int height) {
    m_a = LoadPhoto(WriteJpeg("a.jpg", 1024, 768), width, height);
    m_b = LoadPhoto(WriteJpeg("b.jpg", 480, 640), width, height);
    // The second photo turned upside down, so the two differ everywhere.
    ClBitmap turned(width, height, TPL_FORMAT_BGRA);
    ASSERT_EQ(RotateImage(&turned, &m_b, ROTATE_HALF), 1);
    m_b.Free();
    m_b = turned;
  }
  void TearDown() override {
    m_a.Free();
    m_b.Free();
    TransitionTest::TearDown();
  }
  ClBitmap m_a, m_b;
};

TEST_F(PageRoll, ACurlStartsWithTheSheetFlatAndEndsWithTheRevealedPage) {
  LoadPhotos(1280, 720);
  TransitionRef roll(MakeCurl(&m_resources, 0, 5));
  PictureStage a(m_a), b(m_b);
  OwnedFrame frame(1280, 720, ClTime());
  RenderAt(roll.transition, frame, a, b, 0.0);
  EXPECT_GE(Psnr(frame.Picture(), m_a), 35.0);
  RenderAt(roll.transition, frame, a, b, 1.0);
  EXPECT_EQ(Psnr(frame.Picture(), m_b, 320, 180, 960, 540), 99);
  // Half way both pages show.
  RenderAt(roll.transition, frame, a, b, 0.5);
  EXPECT_LT(Psnr(frame.Picture(), m_a), 30.0);
  EXPECT_LT(Psnr(frame.Picture(), m_b), 30.0);
}

TEST_F(PageRoll, ReversedTheIncomingSceneIsTheSheetThatUnrolls) {
  LoadPhotos(320, 240);
  TransitionRef roll(MakeCurl(&m_resources, 0, 5));
  static_cast<ClTrnsPageRoll*>(roll.transition)->SetReverseAB(1);
  PictureStage a(m_a), b(m_b);
  OwnedFrame frame(320, 240, ClTime());
  RenderAt(roll.transition, frame, a, b, 0.0);
  EXPECT_EQ(Psnr(frame.Picture(), m_a, 80, 60, 240, 180), 99);
  RenderAt(roll.transition, frame, a, b, 1.0);
  EXPECT_GE(Psnr(frame.Picture(), m_b), 35.0);
}

// Direction pi rolls the mirror image of direction 0, and -pi/2 that of
// pi/2 upside down, as a curl and as a roll: the frame of mirrored scenes,
// mirrored back, is the frame of the scenes themselves.
TEST_F(PageRoll, OppositeDirectionsRollMirrorImages) {
  LoadPhotos(320, 240);
  struct Mirror {
    double direction, opposite;
    int mode;
  } mirrors[] = {{0, kPi, ROTATE_MIRROR_X}, {kPi / 2, -kPi / 2, ROTATE_MIRROR_Y}};
  for (const Mirror& m : mirrors) {
    ClBitmap mirroredA(320, 240, TPL_FORMAT_BGRA), mirroredB(320, 240, TPL_FORMAT_BGRA);
    EXPECT_EQ(RotateImage(&mirroredA, &m_a, m.mode), 1);
    EXPECT_EQ(RotateImage(&mirroredB, &m_b, m.mode), 1);
    for (int rollMode : {0, 1}) {
      for (double radius : {0.5, 5.0}) {
        TransitionRef ahead(MakeCurl(&m_resources, m.direction, radius));
        TransitionRef back(MakeCurl(&m_resources, m.opposite, radius));
        static_cast<ClTrnsPageRoll*>(ahead.transition)->SetRoll(rollMode);
        static_cast<ClTrnsPageRoll*>(back.transition)->SetRoll(rollMode);
        PictureStage a(m_a), b(m_b), ma(mirroredA), mb(mirroredB);
        OwnedFrame direct(320, 240, ClTime()), mirrored(320, 240, ClTime());
        for (double progress : {0.3, 0.6, 0.9}) {
          RenderAt(ahead.transition, direct, a, b, progress);
          RenderAt(back.transition, mirrored, ma, mb, progress);
          ClBitmap flipped(320, 240, TPL_FORMAT_BGRA);
          ASSERT_EQ(RotateImage(&flipped, &mirrored.Picture(), m.mode), 1);
          EXPECT_GE(Psnr(direct.Picture(), flipped), 35.0)
              << "direction " << m.direction << " roll " << rollMode << " radius " << radius << " @" << progress;
          flipped.Free();
        }
      }
    }
    mirroredA.Free();
    mirroredB.Free();
  }
}

// The roll's geometry from its formulas (direction 0, lengths in page
// widths): the radius, the fold line and the flat share beyond the wrap,
// which sets the highlight's strength.
struct RollFormulas {
  double radius, fold, beyond, intensity;
  RollFormulas(double width, double height, double r, double p) {
    const double wrap = 8 * kPi, length = 1.0;  // k sin 0 + cos 0
    radius = std::max((r + 0.2) * 0.20833333 * 0.7, 1 / wrap);
    radius = std::max(radius, length / wrap);
    fold = (length + radius) * (0.5 - p) - radius / 2;
    beyond = std::max(0.0, (length / 2 - fold - kPi * radius) / length);
    intensity = beyond > 0.92 ? 0 : beyond > 0.7 ? (0.92 - beyond) * 4.545454 : 1.0;
    (void)width;
    (void)height;
  }
  // The frame column of a point of the sheet bent to angle phi around the roll.
  double Column(double width, double phi) const {
    const double rho = radius - phi * radius * 0.015915494;
    const double position = fold + rho * std::sin(phi);
    const double depth = rho * (std::cos(phi) - 1) * width;
    return width / 2 + 1500.0 / (1500.0 + depth) * position * width;
  }
};

// A roll to the right with a grey back over two darker scenes: every column
// is one colour (the roll lies along the rows), the grey shows only within
// the roll's reach about its axis, and the brightest pixel is the grey
// lit by the highlight's table at its strength.
TEST_F(PageRoll, ARollShowsItsBackWithinItsReachLitByTheHighlight) {
  constexpr int kWidth = 320, kHeight = 240;
  constexpr int kGrey = 0x80;
  constexpr int kEdgeRows = 2;
  auto* roll = new ClTrnsPageRoll(&m_resources);
  TransitionRef held(roll);
  roll->SetRoll(1);
  roll->SetBackside(PAGE_ROLL_BACK_COLOR);
  roll->SetBacksideColor(0xFF808080u);
  roll->GetRadius().SetStaticValue(0.5);
  SolidStage a(0xFF202020u), b(0xFF404040u);
  OwnedFrame frame(kWidth, kHeight, ClTime());
  for (double amount : {0.0, 0.3, 0.6, 0.95}) {
    SCOPED_TRACE(amount);
    roll->GetProgress().SetStaticValue(amount);
    RenderAt(held.transition, frame, a, b, 0.5);
    const RollFormulas model(kWidth, kHeight, 0.5, amount);
    // The roll's reach on the frame: the columns the bent points come to,
    // around the roll's axis above the fold line, up to the sheet's far edge.
    const double farthest = std::min(8 * kPi, (0.5 - model.fold) / model.radius);
    double from = model.Column(kWidth, 0), reach = from;
    for (double phi = 0; phi <= farthest; phi += 0.01) {
      from = std::min(from, model.Column(kWidth, phi));
      reach = std::max(reach, model.Column(kWidth, phi));
    }
    int brightest = 0, greyColumns = 0;
    for (int x = 0; x < kWidth; ++x) {
      // The smoothed edges along the sheet's top and bottom are left out.
      const uint8_t* top = frame.Pixel(x, kEdgeRows);
      for (int y = kEdgeRows; y < kHeight - kEdgeRows; ++y)
        ASSERT_EQ(std::memcmp(frame.Pixel(x, y), top, 4), 0) << x << ", " << y;
      brightest = std::max(brightest, static_cast<int>(top[1]));
      if (top[1] >= kGrey) {
        ++greyColumns;
        EXPECT_GE(x, from - 2) << "back shown before the roll";
        EXPECT_LE(x, reach + 2) << "back shown beyond the roll";
      }
    }
    if (amount == 0) {
      EXPECT_EQ(greyColumns, 0);
      EXPECT_EQ(brightest, 0x20);
      continue;
    }
    EXPECT_GT(greyColumns, 10);
    // The table's peak is 42, three times over; the band need not be
    // sampled exactly at its peak.
    const int peak = static_cast<int>(model.intensity * 3 * 42);
    EXPECT_LE(brightest, kGrey + peak);
    EXPECT_GE(brightest, kGrey + peak * 38 / 42);
  }
}

TEST_F(PageRoll, AColouredBackShowsOnlyOnceTheSheetTurns) {
  auto* curl = new ClTrnsPageRoll(&m_resources);
  TransitionRef roll(curl);
  curl->SetBackside(PAGE_ROLL_BACK_COLOR);
  curl->SetBacksideColor(0xFF0000FFu);
  curl->GetRadius().SetStaticValue(0.5);
  SolidStage a(0xFF808080u), b(0xFF404040u);
  OwnedFrame frame(320, 240, ClTime());
  auto countRed = [&] {
    int red = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t* p = frame.Pixel(x, y);
        red += p[2] == 255 && p[1] == 0 && p[0] == 0;
      }
    }
    return red;
  };
  curl->GetProgress().SetStaticValue(0.5);
  RenderAt(roll.transition, frame, a, b, 0.5);
  EXPECT_GT(countRed(), 1000);
  curl->GetProgress().SetStaticValue(0.0);
  RenderAt(roll.transition, frame, a, b, 0.5);
  EXPECT_EQ(countRed(), 0);
}

TEST_F(PageRoll, TheTwoFieldsOfAFrameFollowItsRows) {
  auto* curl = new ClTrnsPageRoll(&m_resources);
  TransitionRef roll(curl);
  curl->SetBackside(PAGE_ROLL_BACK_COLOR);
  curl->SetBacksideColor(0xFF00FF00u);
  curl->GetRadius().SetStaticValue(0.5);
  curl->GetDirection().SetStaticValue(0.6);
  SolidStage a(0xFFC08040u), b(0xFF202020u);
  OwnedFrame full(320, 240, ClTime());
  OwnedFrame even(320, 120, ClTime(), FRAME_EVEN_FIELD);
  OwnedFrame odd(320, 120, ClTime(), FRAME_ODD_FIELD);
  RenderAt(roll.transition, full, a, b, 0.5);
  RenderAt(roll.transition, even, a, b, 0.5);
  RenderAt(roll.transition, odd, a, b, 0.5);
  ClBitmap evenRows(320, 120, TPL_FORMAT_BGRA), oddRows(320, 120, TPL_FORMAT_BGRA);
  for (int y = 0; y < 120; ++y) {
    memcpy(evenRows.pixels + y * evenRows.stride, full.Pixel(0, 2 * y), 320 * 4);
    memcpy(oddRows.pixels + y * oddRows.stride, full.Pixel(0, 2 * y + 1), 320 * 4);
  }
  EXPECT_GE(Psnr(even.Picture(), evenRows), 25.0);
  EXPECT_GE(Psnr(odd.Picture(), oddRows), 25.0);

  // Fields drawn in place into a frame buffer give the same rows.
  OwnedFrame interlaced(320, 240, ClTime());
  ClFrame first = interlaced.Frame().GetFirstField();
  ClFrame second = interlaced.Frame().GetSecondField();
  for (ClFrame* field : {&first, &second}) {
    ClSceneRenderRequest request;
    request.frame = field;
    request.progress = 0.5;
    roll->Render(&request, &a, &b);
  }
  for (int y = 0; y < 120; ++y) {
    ASSERT_EQ(memcmp(interlaced.Pixel(0, 2 * y), even.Pixel(0, y), 320 * 4), 0) << y;
    ASSERT_EQ(memcmp(interlaced.Pixel(0, 2 * y + 1), odd.Pixel(0, y), 320 * 4), 0) << y;
  }
  evenRows.Free();
  oddRows.Free();
}

class FailingStage : public ClSceneStage {
 public:
  void Render(ClSceneRenderRequest*) override { throw ClErrConfiguration(); }
  int GetStageId() override { return STAGE_ID_SCENE; }
};

TEST_F(PageRoll, AFailureOfTheRevealedPageBecomesAnErrorAndOneOfTheSheetPassesOutAsItIs) {
  TransitionRef roll(new ClTrnsPageRoll(&m_resources));
  SolidStage good(0xFF808080u);
  FailingStage failing;
  OwnedFrame frame(64, 48, ClTime());
  // The revealed page (the incoming scene) renders on the worker.
  EXPECT_THROW(RenderAt(roll.transition, frame, good, failing, 0.5), ClErrError);
  EXPECT_THROW(RenderAt(roll.transition, frame, failing, good, 0.5), ClErrConfiguration);
}

TEST_F(PageRoll, StripCountsFollowTheFrameArea) {
  struct Case {
    float width, height, scale, amount;
    int strips;
  };
  const Case cases[] = {
      {320, 240, 1, 0.5f, 9},  {720, 576, 1, 0.0f, 18},
      {720, 576, 1, 1.0f, 18}, {720, 2 * 288, 1, 0.5f, 18},  // a field counts with its frame's height
      {16, 16, 1, 1.0f, 4},                                  // never fewer than four
  };
  for (const Case& c : cases) {
    ClPageRollParams params{};
    params.width = c.width;
    params.height = c.height;
    params.scale = c.scale;
    params.amount = c.amount;
    params.radius = 5;
    EXPECT_EQ(ClPageRollGeometry(params).GetStripCount(), c.strips) << c.width << "x" << c.height;
  }
}

TEST_F(PageRoll, EveryVertexIsFiniteAndInFrontOfTheCamera) {
  for (int roll : {0, 1}) {
    for (float direction : {0.0f, 0.5f, 1.5707964f, 2.0f, 3.1415927f, -3.1415927f, -1.0f, -2.5f, 40.0f, NAN}) {
      for (float radius : {0.0f, 0.5f, 5.0f, 50.0f}) {
        for (float amount : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) {
          ClPageRollParams params{};
          params.width = 1280;
          params.height = 720;
          params.scale = 1;
          params.radius = radius;
          params.direction = direction;
          params.roll = roll;
          params.amount = amount;
          params.sheetWidth = params.backWidth = 1280;
          params.sheetHeight = params.backHeight = 720;
          const ClPageRollGeometry geometry(params);
          for (float u = 0; u <= 1; u += 0.125f) {
            for (float v = 0; v <= 1; v += 0.125f) {
              const ClCompositorVertex vertex = geometry.MapPoint(u, v, false);
              ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.w))
                  << roll << " " << direction << " " << radius << " " << amount;
              ASSERT_GT(vertex.w + ClPageRollGeometry::kCameraDistance, 0);
            }
          }
        }
      }
    }
  }
}

TEST_F(PageRoll, ItsValuesSaveAndLoadBack) {
  TransitionRef roll(MakeCurl(&m_resources, 1.0, 2.0));
  auto* curl = static_cast<ClTrnsPageRoll*>(roll.transition);
  curl->SetRoll(1);
  curl->SetBackside(2);
  curl->SetBacksideColor(0xFF00FF00u);
  XmlNode node;
  curl->Save(node.get());
  TransitionRef again(CreateTransition(node.get(), &m_resources));
  auto* copy = static_cast<ClTrnsPageRoll*>(again.transition);
  EXPECT_EQ(copy->GetTypeId(), 15003);
  EXPECT_EQ(copy->GetRoll(), 1);
  EXPECT_EQ(copy->GetBackside(), 2);
  EXPECT_EQ(copy->GetBacksideColor(), 0xFF00FF00u);
  EXPECT_EQ(copy->GetDirection().GetValue(0.3), 1.0);
  EXPECT_EQ(copy->GetRadius().GetValue(0.3), 2.0);
  EXPECT_NEAR(copy->GetProgress().GetValue(0.25), 0.25, 1e-9);
}

}  // namespace
