/*
 * Checks what a project draws into a frame. The fixture's project is given scenes, an OwnedFrame
 * carries a size and a time, and RenderFrame or ServeFrameRequest fills it for the test to read
 * back. Pixels lie in the order blue, green, red, so index 2 is red. The last test leaves
 * rendering aside and covers how ClImageAccess attaches to a scene and opens its picture.
 */
#include <gtest/gtest.h>

#include "core/exception.h"
#include "imaging/support/bitmap_psnr.h"
#include "imaging/tpl/image.h"
#include "show/image_access.h"
#include "support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;
using testshow::ShowTest;

namespace {

class SceneRender : public ShowTest {
 protected:
  ClProject m_project;
};

TEST_F(SceneRender, DefaultCameraShowsThePictureScaledToTheFrame) {
  m_project.InsertScene(WriteJpeg("photo.jpg", 1024, 768).c_str(), Seconds(5), 0, nullptr);
  OwnedFrame frame(640, 480, Seconds(2.5));
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  m_project.RenderFrame(&request);

  ClBitmap full;
  testshow::ShowTest::Scene(m_project, 0)->LoadImageCopy(full);
  ClBitmap reference(640, 480, TPL_FORMAT_BGRA);
  // Picture and frame are both 4:3, so scaling the whole picture gives the expected frame without
  // bars or cropping. The 30 dB limit leaves room for small differences in filtering.
  ASSERT_EQ(TPLScalePixels(&reference, &full), 0);
  EXPECT_GE(testimg::Psnr(frame.Picture(), reference), 30.0);
  reference.Free();
  full.Free();
}

TEST_F(SceneRender, ZoomingOutShowsTheBackgroundAtTheCorners) {
  AddSolid(m_project, Seconds(5), 255, 255, 255, 400, 300);
  m_project.SetBackgroundColor(ClRgb(0, 0, 255, 255));
  ClScene* scene = Scene(m_project, 0);
  scene->ResetMotion();
  ClSceneKeyframe half;
  half.time = 1.0;
  // The frame at 5 s lies at the end of the 5 s scene, where this keyframe holds. Scale 0.5 leaves
  // the picture about 160 by 120 in a frame of 320 by 240, so the corners are background.
  half.scale = 0.5;
  scene->AddKeyframe(half);
  OwnedFrame frame(320, 240, Seconds(5));
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  m_project.RenderFrame(&request);
  for (const auto& corner : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 239}, std::pair{319, 239}}) {
    const uint8_t* p = frame.Pixel(corner.first, corner.second);
    EXPECT_EQ(p[0], 255);  // blue
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
  }
  const uint8_t* centre = frame.Pixel(160, 120);
  EXPECT_GT(centre[1], 200);  // the white picture in the middle
}

TEST_F(SceneRender, AFrameAfterTheShowIsBlack) {
  AddSolid(m_project, Seconds(5), 255, 255, 255);
  OwnedFrame frame(64, 48, Seconds(5) + ClTime(1));
  // White beforehand, so the black expected below must have been drawn and is not an untouched
  // buffer.
  frame.Frame().GetImage().Fill(0xFFFFFFFFu, TPL_COLOR_RGBA);
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  m_project.RenderFrame(&request);
  EXPECT_EQ(frame.Pixel(10, 10)[2], 0);
}

TEST_F(SceneRender, ExportFieldsComeFromTheirOwnTimes) {
  AddSolid(m_project, Seconds(5), 255, 0, 0);
  AddSolid(m_project, Seconds(5), 0, 0, 255);
  OwnedFrame frame(160, 120, Seconds(1));
  // The first field's 1 s falls in the red scene and the second's 9 s in the blue one, so even
  // rows must be red and odd rows blue.
  frame.Frame().SetSecondTime(Seconds(9));
  ASSERT_EQ(m_project.ServeFrameRequest(&frame.Frame()), 1);
  for (int y = 2; y < 118; ++y) {
    const uint8_t* p = frame.Pixel(80, y);
    if (y % 2 == 0) {
      EXPECT_GT(p[2], 200) << y;  // red
      EXPECT_LT(p[0], 50) << y;
    } else {
      EXPECT_GT(p[0], 200) << y;  // blue
      EXPECT_LT(p[2], 50) << y;
    }
  }
  // Beyond the show: refused.
  OwnedFrame late(16, 12, Seconds(11));
  EXPECT_EQ(m_project.ServeFrameRequest(&late.Frame()), 0);
}

TEST_F(SceneRender, ASceneWithoutSpanRendersItsFirstMoment) {
  AddSolid(m_project, ClTime(), 0, 255, 0);
  OwnedFrame frame(32, 24, ClTime());
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  m_project.RenderFrame(&request);
  EXPECT_GT(frame.Pixel(16, 12)[1], 200);
}

}  // namespace

namespace {

TEST_F(SceneRender, ImageAccessBorrowsTheThumbnailOfAnUnloadedPicture) {
  m_project.InsertScene(WriteJpeg("borrowed.jpg", 800, 600).c_str(), Seconds(5), 0, nullptr);
  ClImageAccess access;
  EXPECT_THROW(access.Attach(nullptr), ClErrProgram);
  access.Attach(Scene(m_project, 0));
  EXPECT_THROW(access.Attach(Scene(m_project, 0)), ClErrProgram);
  // Starts at a value outside 0 and 1, so the last check proves that Open wrote it.
  int standIn = -1;
  ClBitmap* picture = access.Open(640, &standIn);
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->width, 0);
  EXPECT_TRUE(standIn == 0 || standIn == 1);
}

}  // namespace
