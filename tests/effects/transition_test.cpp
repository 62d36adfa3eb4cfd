/*
 * Renders a small two-scene project to check the dissolve its scenes get by default, and checks
 * what happens when transitions and titles are made from stored nodes. The fixture registers the
 * effect classes and overlaps a red scene with a blue one; the tests then read one pixel at chosen
 * times or pass nodes with known and unknown ids. A last test covers the guard that suspends
 * background loading.
 */
#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/store/xml_store.h"
#include "effects/scene_effect_base.h"
#include "effects/two_scene_transition.h"
#include "show/support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;
using testshow::ShowTest;

namespace {

class Dissolve : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    RegisterEffectClasses();
    // The two colours share no channel, so the red byte shows the weight of scene 0 and the blue
    // byte that of scene 1.
    AddSolid(m_project, Seconds(4), 255, 0, 0);
    AddSolid(m_project, Seconds(4), 0, 0, 255);
    Scene(m_project, 0)->SetOverlapLength(Seconds(2));
  }
  // Red of the middle pixel of a frame rendered at t.
  int RedAt(ClTime t, int* blue = nullptr) {
    OwnedFrame frame(64, 48, t);
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    m_project.RenderFrame(&request);
    if (blue) *blue = frame.Pixel(32, 24)[0];
    return frame.Pixel(32, 24)[2];
  }
  ClProject m_project;
};

TEST_F(Dissolve, IsEveryScenesDefaultTransition) {
  ClTransition* transition = Scene(m_project, 0)->GetTransition();
  ASSERT_NE(transition, nullptr);
  EXPECT_EQ(transition->GetTypeId(), ClTrnsDissolve::kTypeId);
}

TEST_F(Dissolve, MixesTheScenesAcrossTheOverlap) {
  // Scene 0 spans 0..6 s, its transition 4..6 s; scene 1 starts at 4 s.
  int blue = 0;
  EXPECT_EQ(RedAt(Seconds(3), &blue), 255);
  EXPECT_EQ(blue, 0);
  // Halfway through the overlap both scenes weigh the same.
  const int red = RedAt(Seconds(5), &blue);
  EXPECT_NEAR(red, 128, 2);
  EXPECT_NEAR(blue, 128, 2);
  // 5.9 s is 95 % of the way from 4 s to 6 s: red is about 0.05 * 255 = 13 and blue about 242.
  EXPECT_LT(RedAt(Seconds(5.9), &blue), 20);
  EXPECT_GT(blue, 235);
}

TEST_F(Dissolve, SavesItsIdAndComesBackFromANode) {
  CTAFXmlStore* node = new CTAFXmlStore(1);
  ASSERT_TRUE(node->New("SceneTrns", 0));
  Scene(m_project, 0)->GetTransition()->Save(node);
  EXPECT_EQ(node->GetDword("hkID", 0), 15001u);
  ClTransition* made = CreateTransition(node, m_project.GetResourceManager());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTypeId(), 15001);
  // The factory's result belongs to the caller, while the pointer from GetTransition is only
  // borrowed and not released.
  made->Release();
  node->SetDword("hkID", 15999);
  EXPECT_THROW(CreateTransition(node, m_project.GetResourceManager()), ClErrConfiguration);
  // A scene keeps its transition when the node names no known one.
  ClTransition* before = Scene(m_project, 0)->GetTransition();
  EXPECT_THROW(Scene(m_project, 0)->SetTransition(node), ClErrConfiguration);
  // The same pointer shows that the new transition has to be made before the old one is given up.
  EXPECT_EQ(Scene(m_project, 0)->GetTransition(), before);
  node->Release();
}

TEST_F(Dissolve, UnregisteredTitleEffectsAreRefused) {
  CTAFXmlStore* node = new CTAFXmlStore(1);
  ASSERT_TRUE(node->New("SceneTitler", 0));
  node->SetDword("hkID", 1000);
  EXPECT_THROW(Scene(m_project, 0)->SetTitle(node), ClErrConfiguration);
  EXPECT_EQ(Scene(m_project, 0)->GetTitle(), nullptr);
  node->Release();
}

TEST(EffectLoadGuard, GivesBackTheBackgroundLoadingItFound) {
  ClResourceManager resources;
  // Both starting values are tried, so a guard that simply switched loading on at the end would
  // fail. The inner block ends the guard before the last check.
  for (bool on : {true, false}) {
    resources.SetBackgroundLoading(on);
    {
      ClEffectLoadGuard guard(&resources);
      EXPECT_FALSE(resources.IsBackgroundLoading());
    }
    EXPECT_EQ(resources.IsBackgroundLoading(), on);
  }
}

}  // namespace
