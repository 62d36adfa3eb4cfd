// The title effect: where in a scene the title shows, its relative time in
// real renders of a scene, and what it keeps of a stored node.
#include "titles/title_timing_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "support/title_fixture.h"

namespace {

using testshow::OwnedFrame;
using testshow::Seconds;

// A white plate over the whole frame fading in over the title's time.
const std::string kFadingPlate =
    R"(<Object0 Type="Rectangle"><Position Type="Static" Value="0 0"/><Size Type="Static" Value="1 1"/>)"
    R"(<Color Type="Static" Value="1 1 1"/><Alpha Type="Linear"><Key0 Time="0" Value="0"/>)"
    R"(<Key1 Time="1" Value="1"/></Alpha></Object0>)";

std::string TitleNode(const std::string& timing) {
  return "<SceneTitler hkID=\"1000\" Name=\"Fade\" TitleTiming=\"" + timing + "\" Text=\"Hi\">" + kFadingPlate +
         "</SceneTitler>";
}

class TitleTimingTest : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    RegisterTitleClasses();
    // Three black scenes; the middle one overlaps 1 s with each neighbour
    // and has 4 s of its own.
    for (int i = 0; i < 3; ++i) AddSolid(m_project, Seconds(4), 0, 0, 0);
    Scene(m_project, 0)->SetOverlapLength(Seconds(1));
    Scene(m_project, 1)->SetOverlapLength(Seconds(1));
  }
  ClScene* Middle() { return Scene(m_project, 1); }
  void SetTitle(const std::string& timing) {
    titletest::XmlNode node(TitleNode(timing));
    Middle()->SetTitle(node.get());
  }
  // Red of a frame of the middle scene at t seconds from its start, drawn
  // by its own chain.
  int RedAt(double seconds) {
    const double duration = static_cast<double>(Middle()->GetDuration().GetTicks());
    OwnedFrame frame(32, 24, Seconds(seconds));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    request.fraction = static_cast<double>(Seconds(seconds).GetTicks()) / duration;
    Middle()->GetStageChain()->Render(&request);
    return frame.Pixel(16, 12)[2];
  }
  ClProject m_project;
};

TEST_F(TitleTimingTest, TheWindowLiesInTheSceneAsTheTimingSays) {
  const int64_t s = Seconds(1).GetTicks();
  struct Case {
    double timing;
    int64_t start, end;
    bool drawn;
  } cases[] = {
      {0.0, 1 * s, 5 * s, true}, {-1.0, 0, 6 * s, true},     {-0.5, s / 2, 5 * s + s / 2, true},
      {0.5, 2 * s, 4 * s, true}, {1.0, 3 * s, 3 * s, false},
  };
  for (const Case& c : cases) {
    int64_t start = -1, end = -1;
    EXPECT_EQ(ClEffectTitleTiming::GetWindow(s, 4 * s, s, c.timing, start, end), c.drawn) << c.timing;
    EXPECT_EQ(start, c.start) << c.timing;
    EXPECT_EQ(end, c.end) << c.timing;
  }
}

TEST_F(TitleTimingTest, DrawsTheCaptionAtItsRelativeTimeWithinTheWindow) {
  SetTitle("0");
  ASSERT_NE(dynamic_cast<ClEffectTitleTiming*>(Middle()->GetTitle()), nullptr);
  EXPECT_EQ(Middle()->GetDuration().GetTicks(), Seconds(6).GetTicks());
  EXPECT_EQ(RedAt(0.5), 0);
  EXPECT_NEAR(RedAt(3.0), 128, 1);
  EXPECT_NEAR(RedAt(4.0), 191, 1);
  EXPECT_EQ(RedAt(5.5), 0);
  // Start and end at the same tick: nothing at all.
  Middle()->SetTitleTiming(1.0);
  EXPECT_EQ(RedAt(3.0), 0);
}

TEST_F(TitleTimingTest, KeepsTextAndTimingThroughItsNodeAndClampsAStoredTiming) {
  SetTitle("3");
  auto* title = dynamic_cast<ClEffectTitleTiming*>(Middle()->GetTitle());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetTiming(), 1.0);
  // Timing set by the style is taken as it comes.
  title->SetTiming(-0.25);
  Middle()->SetTitleText("Summer\r\nBeach");
  titletest::XmlNode saved;
  title->Save(saved.get());
  EXPECT_EQ(saved.String(nullptr, "hkID"), "1000");
  EXPECT_EQ(saved.String(nullptr, "Name"), "Fade");
  EXPECT_EQ(saved.String("Object0", "Type"), "Rectangle");

  ClEffectTitleTiming again(m_project.GetResourceManager());
  ASSERT_TRUE(again.Load(saved.get()));
  EXPECT_EQ(again.GetTiming(), -0.25);
  EXPECT_STREQ(again.GetText(), "Summer\r\nBeach");
  ClString name;
  again.GetName(name);
  EXPECT_STREQ(name, "Fade");

  // A node whose caption has no object that loads is refused.
  titletest::XmlNode empty(R"(<SceneTitler hkID="1000" Text="Hi"/>)");
  EXPECT_FALSE(again.Load(empty.get()));
}

}  // namespace
