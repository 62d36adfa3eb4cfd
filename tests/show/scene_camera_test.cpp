#include <gtest/gtest.h>

#include <cstdio>

#include "core/store/store_node.h"
#include "core/store/xml_store.h"
#include "media/res_image_thumb.h"
#include "support/show_fixture.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

class SceneCamera : public ShowTest {
 protected:
  ClScene* Picture(int width, int height) {
    AddSolid(m_project, Seconds(5), 200, 100, 50, width, height);
    return Scene(m_project, m_project.GetSceneCount() - 1);
  }
  ClProject m_project;
};

TEST_F(SceneCamera, QuadrilateralsOfKnownCameras) {
  struct Case {
    const char* what;
    int width, height;
    double aspect, x, y, scale, anchorX;
    double minX, maxX, minY, maxY;
  };
  const Case cases[] = {
      {"default", 400, 300, 4.0 / 3, 0.5, 0.5, 1, 0, 0, 1, 0, 1},
      {"zoom 2", 400, 300, 4.0 / 3, 0.5, 0.5, 2, 0, 0.25, 0.75, 0.25, 0.75},
      {"zoom 2 left", 400, 300, 4.0 / 3, 0.25, 0.5, 2, 0, 0, 0.5, 0.25, 0.75},
      {"anchor", 400, 300, 4.0 / 3, 0.5, 0.5, 1, 0.1, -0.1, 0.9, 0, 1},
      {"zoom out", 400, 300, 4.0 / 3, 0.5, 0.5, 0.5, 0, -0.5, 1.5, -0.5, 1.5},
      {"4:3 in 16:9", 400, 300, 16.0 / 9, 0.5, 0.5, 1, 0, 0, 1, 0.125, 0.875},
      {"2:1 in 4:3", 400, 200, 4.0 / 3, 0.5, 0.5, 1, 0, 1.0 / 6, 5.0 / 6, 0, 1},
  };
  for (const Case& c : cases) {
    ClScene* scene = Picture(c.width, c.height);
    scene->ResetMotion();
    ClSceneKeyframe key;
    key.position = ClVector2{c.x, c.y};
    key.scale = c.scale;
    key.anchor = ClVector2{c.anchorX, 0.0};
    // One more key at 1: the camera there is the wanted one.
    key.time = 1.0;
    scene->AddKeyframe(key);
    double minX, minY, maxX, maxY;
    scene->GetCameraQuad(1.0, c.aspect).GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, c.minX, 1e-4) << c.what;
    EXPECT_NEAR(maxX, c.maxX, 1e-4) << c.what;
    EXPECT_NEAR(minY, c.minY, 1e-4) << c.what;
    EXPECT_NEAR(maxY, c.maxY, 1e-4) << c.what;
  }
}

TEST_F(SceneCamera, ZeroScaleLooksFarOutside) {
  ClScene* scene = Picture(400, 300);
  ClSceneKeyframe key;
  key.time = 0.5;
  key.scale = 0.0;
  scene->AddKeyframe(key);
  double minX, minY, maxX, maxY;
  scene->GetCameraQuad(0.5, 4.0 / 3).GetBounds(minX, minY, maxX, maxY);
  EXPECT_LT(minX, -1);
  EXPECT_GT(maxY, 2);
}

TEST_F(SceneCamera, ZeroSizesNeverDivide) {
  ClScene scene(nullptr, m_project.GetResourceManager());
  const ClCameraQuad quad = scene.GetCameraQuad(0.5, 0.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.x[i], 0.0f);
    EXPECT_EQ(quad.y[i], 0.0f);
  }
}

TEST_F(SceneCamera, RotatingMovesTheHotSpotAndBack) {
  ClScene* scene = Picture(400, 300);
  scene->SetHotSpot(0.2, 0.3);
  scene->RotateHotSpot(1);
  double x, y;
  scene->GetHotSpot(x, y);
  EXPECT_NEAR(x, 0.7, 1e-12);
  EXPECT_NEAR(y, 0.2, 1e-12);
  scene->GetImage()->SetRotation(1);
  scene->RotateHotSpot(0);
  scene->GetHotSpot(x, y);
  EXPECT_NEAR(x, 0.2, 1e-12);
  EXPECT_NEAR(y, 0.3, 1e-12);
}

TEST_F(SceneCamera, ModeOneInsertsOrReplacesTheKeyAtTheAdjustTime) {
  ClScene* scene = Picture(400, 300);
  scene->ResetMotion();
  ClSceneKeyframe zoom;
  zoom.time = 1.0;
  zoom.scale = 2.0;
  scene->AddKeyframe(zoom);
  const double at[] = {0.5};
  scene->SetAdjust(1, 1, at);
  scene->SetHotSpot(0.9, 0.5);
  scene->SetHotSpotActive(1);
  ASSERT_EQ(scene->GetKeyframeCount(), 3);
  ClSceneKeyframe middle;
  scene->GetKeyframe(1, middle);
  EXPECT_EQ(middle.time, 0.5);
  // The view at 0.5 is about 2/3 of the picture wide: the hot spot is pulled in.
  EXPECT_GT(middle.position.x, 0.5);
  EXPECT_LT(middle.position.x, 0.9);
  // Applying again replaces the key; the count stays.
  scene->SetHotSpot(0.1, 0.5);
  EXPECT_EQ(scene->GetKeyframeCount(), 3);
  scene->GetKeyframe(1, middle);
  EXPECT_LT(middle.position.x, 0.5);
}

TEST_F(SceneCamera, AdjustTimesOutsideTheSceneDoNothing) {
  ClScene* scene = Picture(400, 300);
  scene->ResetMotion();
  const double outside[] = {1.5};
  scene->SetAdjust(1, 1, outside);
  scene->SetHotSpotActive(1);
  EXPECT_EQ(scene->GetKeyframeCount(), 1);
  scene->SetAdjust(2, 0, nullptr);
  scene->SetHotSpot(0.9, 0.9);
  EXPECT_EQ(scene->GetKeyframeCount(), 1);
}

// A motion preset whose tracks have keys at different times.
constexpr char kPreset[] =
    R"(<ScKF hkID="0" Name="Pan" Caps="3" KfHotSpotAdjust="2" NbKfToAdjust="1" AdjustKeyTime0="1">
<KFPosition Type="Spline"><Key0 Time="0" Value="0.3 0.5"/><Key1 Time="1" Value="0.7 0.5"/></KFPosition>
<KFScale Type="Spline"><Key0 Time="0.5" Value="1.5"/></KFScale>
</ScKF>)";

class MotionPreset : public SceneCamera {
 protected:
  void SetUp() override {
    SceneCamera::SetUp();
    ASSERT_TRUE(m_document->OpenText(kPreset, 0, nullptr));
  }
  void TearDown() override {
    m_document->Release();
    SceneCamera::TearDown();
  }
  CTAFXmlStore* m_document = new CTAFXmlStore(1);
};

TEST_F(MotionPreset, LoadingAlignsTheTracksAndRestoresAfterTheHotSpot) {
  ClScene* scene = Picture(400, 300);
  scene->LoadKeyframes(m_document);
  EXPECT_EQ(scene->GetMotionCaps(), 3);
  EXPECT_STREQ(scene->GetMotionName().GetText(), "Pan");
  // Keys at 0 and 1 (position) and 0.5 (scale): every track has all three.
  const int loaded = scene->GetKeyframeCount();
  ASSERT_EQ(loaded, 3);
  ClSceneKeyframe before;
  scene->GetKeyframe(loaded - 1, before);
  scene->SetHotSpot(0.2, 0.5);
  scene->SetHotSpotActive(1);
  scene->SetHotSpotActive(0);
  // Switched off, the loaded motion comes back exactly.
  ASSERT_EQ(scene->GetKeyframeCount(), loaded);
  ClSceneKeyframe after;
  scene->GetKeyframe(loaded - 1, after);
  EXPECT_EQ(after.position.x, before.position.x);
  // After a reset, switching off keeps the user's key.
  scene->ResetMotion();
  scene->SetHotSpotActive(1);
  scene->SetHotSpotActive(0);
  EXPECT_EQ(scene->GetKeyframeCount(), 1);
}

}  // namespace

namespace {

TEST_F(SceneCamera, ModesTwoToFourShiftTheKeysAtTheAdjustTimes) {
  struct Case {
    int mode;
    double x, y;
  };
  // Views half the picture wide and high: the target stays within [0.25, 0.75].
  for (const Case& c : {Case{2, 0.75, 0.5}, Case{3, 0.5, 0.25}, Case{4, 0.75, 0.25}}) {
    ClScene* scene = Picture(400, 300);
    scene->ResetMotion();
    ClSceneKeyframe key;
    key.scale = 2.0;
    key.time = 0.0;
    scene->AddKeyframe(key);  // replaces nothing: a second key at 0
    key.time = 1.0;
    scene->AddKeyframe(key);
    const int keys = scene->GetKeyframeCount();
    const double at[] = {1.0};
    scene->SetAdjust(c.mode, 1, at);
    scene->SetHotSpot(0.9, 0.2);
    scene->SetHotSpotActive(1);
    EXPECT_EQ(scene->GetKeyframeCount(), keys) << c.mode;
    ClSceneKeyframe last;
    scene->GetKeyframe(keys - 1, last);
    EXPECT_NEAR(last.position.x, c.x, 1e-3) << c.mode;
    EXPECT_NEAR(last.position.y, c.y, 1e-3) << c.mode;
    ClSceneKeyframe first;
    scene->GetKeyframe(0, first);
    EXPECT_EQ(first.position.x, 0.5) << c.mode;  // keys not at an adjust time stay
  }
}

}  // namespace

// The moved keys share one shift towards the spot, held back where a key's
// view would leave the picture; a view already past an edge may come back
// but never goes further out.
TEST_F(SceneCamera, TheSharedShiftKeepsEveryMovedViewOnThePicture) {
  struct Case {
    double from, to;          // the pan's centres, views half the picture wide
    double spot;              // across the picture
    double wantFrom, wantTo;  // the centres after the shift
  } cases[] = {
      {0.3, 0.7, 0.05, 0.25, 0.65},  // the first view reaches the left edge
      {0.3, 0.7, 0.95, 0.35, 0.75},  // the second reaches the right edge
      {0.4, 0.6, 0.4, 0.3, 0.5},     // free to move: the mean centre on the spot
      {0.2, 0.5, 0.9, 0.45, 0.75},   // the first view, past the left edge, comes back
      {0.2, 0.5, 0.1, 0.2, 0.5},     // ... but goes no further out
  };
  for (const Case& c : cases) {
    char text[512];
    std::snprintf(text, sizeof text,
                  R"(<ScKF hkID="0" Name="Pan" Caps="3" KfHotSpotAdjust="2" NbKfToAdjust="2" AdjustKeyTime0="0" )"
                  R"(AdjustKeyTime1="1"><KFPosition Type="Linear"><Key0 Time="0" Value="%g 0.5"/>)"
                  R"(<Key1 Time="1" Value="%g 0.5"/></KFPosition><KFScale Type="Linear"><Key0 Time="0" Value="2"/>)"
                  R"(</KFScale></ScKF>)",
                  c.from, c.to);
    CTAFXmlStore* document = new CTAFXmlStore(1);
    ASSERT_TRUE(document->OpenText(text, 0, nullptr));
    ClScene* scene = Picture(400, 300);
    scene->LoadKeyframes(document);
    document->Release();
    scene->SetHotSpot(c.spot, 0.5);
    scene->SetHotSpotActive(1);
    ClSceneKeyframe first, last;
    scene->GetKeyframe(0, first);
    scene->GetKeyframe(1, last);
    EXPECT_NEAR(first.position.x, c.wantFrom, 1e-3) << c.from << " " << c.to << ", spot " << c.spot;
    EXPECT_NEAR(last.position.x, c.wantTo, 1e-3) << c.from << " " << c.to << ", spot " << c.spot;
    m_project.RemoveScene(m_project.GetSceneCount() - 1);
  }
}

TEST_F(SceneCamera, LargestScaleCoversTheZoomBetweenKeys) {
  ClScene* scene = Picture(400, 300);
  scene->ResetMotion();
  const double keys[][2] = {{0.3, 1.5}, {0.6, 1.5}, {1.0, 1.0}};
  for (const auto& k : keys) {
    ClSceneKeyframe key;
    key.position = ClVector2{0.5, 0.5};
    key.time = k[0];
    key.scale = k[1];
    scene->AddKeyframe(key);
  }
  const int index = m_project.IndexOfScene(scene);
  double keyMax = 0.0, reached = 0.0;
  for (int key = 0; key < m_project.GetKeyframeCount(index); ++key)
    keyMax = std::max(keyMax, m_project.GetKeyframeScale(index, key));
  for (int step = 0; step <= 10000; ++step) reached = std::max(reached, scene->EvaluateCamera(step / 10000.0).scale);
  const double largest = m_project.GetLargestScale(index);
  EXPECT_GE(largest, keyMax);
  EXPECT_GE(largest, reached - 1e-6);
  EXPECT_LE(largest, reached + 1e-9);
}
