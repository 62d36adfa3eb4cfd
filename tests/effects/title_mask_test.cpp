// The title mask: the scene drawn only inside the window, the mask picture
// laid over the whole frame, the window's rounding, and a project's round trip.
#include "effects/title_mask.h"

#include <gtest/gtest.h>

#include <string>

#include "support/effect_fixture.h"

namespace {

using testfx::EffectRef;
using testfx::Picture;
using testfx::PictureStage;
using testfx::XmlNode;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class TitleMaskTest : public testfx::EffectTest {
 protected:
  void SetUp() override {
    testfx::EffectTest::SetUp();
    // Opaque blue in a 4-pixel border, clear inside.
    m_maskPath = testfx::WritePng(Path("mask.png"), testfx::Drawn(kWidth, kHeight, [](int x, int y, uint8_t* p) {
                                    const bool border = x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4;
                                    p[0] = border ? 255 : 0;
                                    p[1] = p[2] = 0;
                                    p[3] = border ? 255 : 0;
                                  }));
  }
  // A mask effect of the window, its picture referenced under "ResImage".
  ClSceneEffect* MakeMask(const std::string& window) {
    XmlNode node("<SceneMask hkID=\"1001\" MskTitlePos=\"16\" " + window + "/>");
    ClResImagePrep* picture = m_store.GetPrepImageByFile(m_maskPath.c_str(), nullptr);
    EXPECT_TRUE(picture);
    CTAFNodeRef reference(node.get()->OpenOrCreateChild("ResImage"));
    EXPECT_TRUE(picture->SaveInfo(reference.get()));
    picture->RemoveUser();
    return CreateSceneEffect(node.get(), &m_store);
  }
  // Renders the mask over a red scene into a frame (of a kind) that held white.
  void Render(ClSceneEffect* mask, Picture& frame, int kind = FRAME_FULL) {
    Picture red(testfx::Drawn(kWidth, kHeight, [](int, int, uint8_t* p) {
      p[0] = p[1] = 0;
      p[2] = p[3] = 255;
    }));
    PictureStage scene(red.bitmap);
    mask->SetSource(&scene);
    (void)frame.bitmap.Fill(0xFFFFFFFFu, TPL_COLOR_RGBA);
    ClFrame target(frame.bitmap, ClTime(), kind, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &target;
    mask->Render(&request);
    mask->SetSource(nullptr);
  }
  std::string m_maskPath;
};

TEST_F(TitleMaskTest, TheSceneShowsInsideTheWindowAndTheMaskGoesOverEverything) {
  {
    EffectRef<ClEffectTitleMask> mask(MakeMask(""));
    ASSERT_TRUE(mask.get());
    EXPECT_EQ(mask->GetTitleArea(), 16);
    Picture frame(kWidth, kHeight);
    Render(mask.get(), frame);
    EXPECT_EQ(frame.Pixel(10, 10)[2], 255);  // the scene
    EXPECT_EQ(frame.Pixel(1, 1)[0], 255);    // the mask's border
    EXPECT_EQ(frame.Pixel(1, 1)[2], 0);
  }
  // A window of half the frame: outside it the frame is black, never what
  // the buffer held.
  EffectRef<ClEffectTitleMask> mask(MakeMask(R"(MskWidth="0.5" MskHeight="0.5")"));
  Picture frame(kWidth, kHeight);
  Render(mask.get(), frame);
  const ClEffectTitleMask::Window window = mask->GetWindow(kWidth, kHeight);
  EXPECT_EQ(frame.Pixel(window.x, window.y)[2], 255);
  EXPECT_EQ(frame.Pixel(window.x + window.width - 1, window.y + window.height - 1)[2], 255);
  for (const auto& [x, y] : {std::pair{6, 6}, {window.x - 1, 20}, {20, window.y + window.height}}) {
    const uint8_t* p = frame.Pixel(x, y);
    EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
    EXPECT_EQ(p[3], 255);
  }
}

// Keeps what the request below the mask asked, and draws a thumbnail.
class RecordingStage : public ClSceneStage {
 public:
  void Render(ClSceneRenderRequest* request) override {
    seen = *request;
    width = request->frame->GetImage().width;
    request->degraded = 1;
  }
  int GetStageId() override { return STAGE_ID_SCENE; }
  ClSceneRenderRequest seen;
  int width = 0;
};

TEST_F(TitleMaskTest, TheSceneIsAskedForWhatTheFrameWasAskedForAndItsThumbnailIsReported) {
  EffectRef<ClEffectTitleMask> mask(MakeMask(R"(MskWidth="0.5")"));
  RecordingStage scene;
  mask->SetSource(&scene);
  Picture frame(kWidth, kHeight);
  ClFrame target(frame.bitmap, ClTime(), FRAME_FULL, 1.0f);
  ClSceneRenderRequest request;
  request.frame = &target;
  request.fraction = 0.3;
  request.draft = 1;
  request.requester = 1;
  request.noEffect = 1;
  mask->Render(&request);
  mask->SetSource(nullptr);
  EXPECT_EQ(scene.width, 34);
  EXPECT_EQ(scene.seen.fraction, 0.3);
  EXPECT_EQ(scene.seen.draft, 1);
  EXPECT_EQ(scene.seen.requester, 1);
  EXPECT_EQ(scene.seen.noEffect, 0);
  EXPECT_EQ(request.degraded, 1);
}

TEST_F(TitleMaskTest, AFieldTakesTheMaskRowsOfItsOwnFrameRows) {
  // Three opaque rows at the top of the full-frame mask: frame rows 0, 1, 2.
  m_maskPath = testfx::WritePng(Path("top.png"), testfx::Drawn(kWidth, 2 * kHeight, [](int, int y, uint8_t* p) {
                                  p[0] = y < 3 ? 255 : 0;
                                  p[1] = p[2] = 0;
                                  p[3] = y < 3 ? 255 : 0;
                                }));
  EffectRef<ClEffectTitleMask> mask(MakeMask(""));
  // A field of 64 x 48 belongs to a frame of 64 x 96: the odd field holds
  // frame rows 1, 3, ..., the even field rows 0, 2, ...
  struct Case {
    int kind;
    int blueRows;
  } cases[] = {{FRAME_ODD_FIELD, 1}, {FRAME_EVEN_FIELD, 2}};
  for (const Case& c : cases) {
    Picture field(kWidth, kHeight);
    Render(mask.get(), field, c.kind);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(field.Pixel(10, y)[0], y < c.blueRows ? 255 : 0) << c.kind << " " << y;
    EXPECT_EQ(field.Pixel(10, 10)[2], 255);
  }
}

TEST_F(TitleMaskTest, TheWindowGrowsByTwoPixelsIsCutToTheFrameAndStartsOnAnEvenRow) {
  struct Case {
    const char* window;
    ClEffectTitleMask::Window expected;
  } cases[] = {
      {"", {0, 0, 64, 48}},
      {R"(MskWidth="0.5" MskHeight="0.5")", {16, 12, 34, 26}},
      // The top computes to row 7 and starts at row 6.
      {R"(MskCenterY="0.396" MskHeight="0.5")", {0, 6, 64, 26}},
      {R"(MskCenterX="0.9" MskWidth="0.5")", {41, 0, 23, 48}},
      {R"(MskCenterX="0" MskWidth="0")", {0, 0, 2, 48}},
      // A window beyond the frame, or of sizes no frame has, is empty.
      {R"(MskCenterY="5.42")", {0, 48, 64, 0}},
      {R"(MskCenterX="1e300" MskWidth="-1e300")", {64, 0, 0, 48}},
  };
  for (const Case& c : cases) {
    EffectRef<ClEffectTitleMask> mask(MakeMask(c.window));
    const ClEffectTitleMask::Window w = mask->GetWindow(kWidth, kHeight);
    EXPECT_EQ(w.x, c.expected.x) << c.window;
    EXPECT_EQ(w.y, c.expected.y) << c.window;
    EXPECT_EQ(w.width, c.expected.width) << c.window;
    EXPECT_EQ(w.height, c.expected.height) << c.window;
    // Rendered, what lies outside the frame is never written.
    Picture frame(kWidth, kHeight);
    Render(mask.get(), frame);
  }
}

TEST_F(TitleMaskTest, SavesIntoAFreshNodeAndReloadsTheSameWindowAndPicture) {
  EffectRef<ClEffectTitleMask> mask(MakeMask(R"(MskCenterX="0.4" MskCenterY="0.6" MskWidth="0.7" MskHeight="0.3")"));
  XmlNode saved;
  mask->Save(saved.get());
  EffectRef<ClEffectTitleMask> again(CreateSceneEffect(saved.get(), &m_store));
  ASSERT_TRUE(again.get());
  EXPECT_EQ(again->GetTypeId(), 1001);
  EXPECT_DOUBLE_EQ(again->GetCenterX(), 0.4);
  EXPECT_DOUBLE_EQ(again->GetCenterY(), 0.6);
  EXPECT_DOUBLE_EQ(again->GetWidth(), 0.7);
  EXPECT_DOUBLE_EQ(again->GetHeight(), 0.3);
  EXPECT_EQ(again->GetTitleArea(), 16);
  Picture first(kWidth, kHeight), second(kWidth, kHeight);
  Render(mask.get(), first);
  Render(again.get(), second);
  EXPECT_TRUE(testfx::SamePixels(first.bitmap, second.bitmap));

  XmlNode noPicture(R"(<SceneMask hkID="1001"/>)");
  EXPECT_THROW(CreateSceneEffect(noPicture.get(), &m_store), ClErrConfiguration);
}

}  // namespace
