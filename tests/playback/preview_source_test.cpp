// Letterboxing a frame to its source's aspect, and the sources that play
// nothing or the user's show.
#include <gtest/gtest.h>

#include "media/audio_track.h"
#include "playback/preview_source.h"
#include "playback/project_sources.h"
#include "playback/sample_sources.h"
#include "show/support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

class AspectSource : public CPreviewSource {
 public:
  explicit AspectSource(int aspect) : m_aspect(aspect) {}
  void GetLength(ClTime& out) override { out = ClTime(); }
  void Seek(ClTime, int) override {}
  void GetPosition(ClTime& out) override { out = ClTime(); }
  void Render(ClSceneRenderRequest*) override {}
  int GetAspectIndex() override { return m_aspect; }

 private:
  int m_aspect;
};

bool IsOpaqueBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255; }
bool IsUntouched(const uint8_t* p) { return p[0] == 7 && p[1] == 7 && p[2] == 7 && p[3] == 7; }

TEST(LetterboxFit, BarsAndViewForTheSourcesAspect) {
  struct Case {
    int width, height, aspect;
    ClBitmapRect view;
  };
  const Case cases[] = {
      {640, 480, PREVIEW_ASPECT_16_9, {0, 60, 640, 360}},   // rows 0-59 and 420-479
      {1280, 720, PREVIEW_ASPECT_4_3, {160, 0, 960, 720}},  // 160 columns each side
      {1280, 720, PREVIEW_ASPECT_16_9, {0, 0, 1280, 720}},  // none
      {640, 470, PREVIEW_ASPECT_4_3, {6, 0, 628, 470}},     // 2 % wider: narrow bars
      {666, 360, PREVIEW_ASPECT_16_9, {12, 0, 642, 360}},   // 1.85:1, the full preview's
      {641, 360, PREVIEW_ASPECT_16_9, {0, 0, 641, 360}},    // half a pixel each side: none
      {720, 576, PREVIEW_ASPECT_16_9, {0, 85, 720, 406}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " of aspect " << c.aspect);
    OwnedFrame frame(c.width, c.height, ClTime());
    (void)TPLFillImage(&const_cast<ClBitmap&>(frame.Picture()), 0x07070707u, TPL_COLOR_RGBA);
    AspectSource source(c.aspect);
    source.LetterboxFit(&frame.Frame());
    const ClBitmap& view = frame.Frame().GetImage();
    EXPECT_EQ(view.width, c.view.width);
    EXPECT_EQ(view.height, c.view.height);
    EXPECT_EQ(view.pixels, frame.Pixel(c.view.x, c.view.y));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside =
            x >= c.view.x && x < c.view.x + c.view.width && y >= c.view.y && y < c.view.y + c.view.height;
        const uint8_t* p = frame.Pixel(x, y);
        if (inside ? !IsUntouched(p) : !IsOpaqueBlack(p)) {
          ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " painted" : " not black");
          return;
        }
      }
    }
  }
}

TEST(ClipSource, WithoutASceneIsEmptyAndRendersBlack) {
  CClipSource clip;
  EXPECT_EQ(clip.Length(), ClTime());
  EXPECT_EQ(clip.IsLooping(), 1);
  OwnedFrame frame(8, 6, Seconds(1));
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  clip.Render(&request);
  EXPECT_TRUE(IsOpaqueBlack(frame.Pixel(3, 3)));
}

class ProjectSourceTest : public testshow::ShowTest {};

// The project source plays the show: its length, position and soundtrack
// reference; a stretch of it is positioned from its start.
TEST_F(ProjectSourceTest, PlaysTheShowAndAStretchOfIt) {
  ClProject project;
  AddSolid(project, Seconds(2), 255, 0, 0);
  AddSolid(project, Seconds(3), 0, 0, 255);
  CProjectSource whole(&project);
  EXPECT_EQ(whole.Length(), project.GetDuration());
  whole.Seek(Seconds(2.5), 0);
  EXPECT_EQ(project.GetPosition(), Seconds(2.5));
  ClAudioTrack* track = whole.GetSoundtrack();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track, project.GetSoundtrack());
  track->Release();

  CElementSource stretch(&project);
  stretch.SetRange(Seconds(2), Seconds(3));
  stretch.Seek(Seconds(1), 0);
  EXPECT_EQ(project.GetPosition(), Seconds(3));
  EXPECT_EQ(stretch.Position(), Seconds(1));
  // Its time 0.5 s is the show's 2.5 s: the blue scene.
  OwnedFrame frame(32, 24, Seconds(0.5));
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  stretch.Render(&request);
  EXPECT_EQ(frame.Pixel(16, 12)[0], 255);
  EXPECT_EQ(frame.Pixel(16, 12)[2], 0);
}

}  // namespace

namespace {

class SampleSourceTest : public testshow::ShowTest {};

// The transition sample: the program's two sample photographs, 3 s each
// without overlap, looping without sound; its frames are the photographs.
TEST_F(SampleSourceTest, PlaysTheTwoSamplePhotographs) {
  CSampleSource sample(330, 331);
  EXPECT_EQ(sample.Length(), Seconds(6));
  EXPECT_EQ(sample.IsLooping(), 1);
  EXPECT_EQ(sample.GetSoundtrack(), nullptr);
  double sky[2][3] = {};
  for (int i = 0; i < 2; ++i) {
    OwnedFrame frame(80, 60, Seconds(1.5 + 3 * i));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    sample.Render(&request);
    EXPECT_EQ(request.degraded, 0);
    // The average of a patch of the sky (the pictures are dithered).
    for (int y = 2; y < 12; ++y)
      for (int x = 10; x < 30; ++x)
        for (int c = 0; c < 3; ++c) sky[i][c] += frame.Pixel(x, y)[c];
  }
  // A morning sky, blue over red; an evening sky, red over blue.
  EXPECT_GT(sky[0][0], sky[0][2]);
  EXPECT_GT(sky[1][2], sky[1][0]);
}

TEST_F(SampleSourceTest, AStyleSampleNeedsAStyle) {
  CStyleSampleSource sample(330, 331);
  EXPECT_THROW(sample.Setup(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), ClErrProgram);
}

}  // namespace
