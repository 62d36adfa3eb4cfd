/*
 * Checks how scene lengths and overlaps turn into starts, durations and a current scene, and how
 * edits shift them. Before each timeline test the fixture builds three five-second scenes that
 * store a one-second overlap each; only overlaps between neighbours count, so the show lasts 3 * 5
 * + 2 * 1 = 17 s. The tests then move the position or edit scenes and read the layout back. The
 * DirectX version check at the end stands apart and uses its own project.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "support/show_fixture.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

class ProjectTimeline : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      AddSolid(m_project, Seconds(5), 10, 20, 30);
      Scene(m_project, i)->SetOverlapLength(Seconds(1));
    }
  }
  int Current(ClTime position, int* atTransition) {
    m_project.SetPosition(position, 1);
    return m_project.GetCurrentScene(atTransition);
  }
  ClProject m_project;
};

TEST_F(ProjectTimeline, ThreeScenesWithOverlapsLayOut) {
  // A scene starts where its transition in begins and lasts until its transition out ends. At
  // 27,000,000 ticks a second these are 0, 5 and 11 s; the middle scene takes 1 + 5 + 1 = 7 s.
  const int64_t starts[] = {0, 135000000, 297000000};
  const double durations[] = {6, 7, 6};
  for (int i = 0; i < 3; ++i) {
    ClScene* scene = Scene(m_project, i);
    EXPECT_EQ(scene->GetStart().GetTicks(), starts[i]) << i;
    EXPECT_EQ(scene->GetDuration(), Seconds(durations[i])) << i;
  }
  // The last scene's stored overlap is kept but does not count.
  EXPECT_EQ(Scene(m_project, 2)->GetStoredOverlap(), Seconds(1));
  EXPECT_EQ(Scene(m_project, 2)->GetOverlapWithNext(), ClTime());
  EXPECT_EQ(m_project.GetDuration(), Seconds(17));
}

TEST_F(ProjectTimeline, CurrentSceneFollowsThePosition) {
  struct Case {
    ClTime position;
    int scene;
    int atTransition;  // -1: either
  };
  // From 5 to 6 s scenes 0 and 1 overlap, and the earlier one stays current until the transition
  // ends. The very end, 17 s, still belongs to the last scene; one tick later the answer is scene
  // 0.
  const Case cases[] = {{Seconds(5.5), 0, 1},
                        {Seconds(6), 1, 0},
                        {Seconds(11.5), 1, 1},
                        {Seconds(17), 2, 0},
                        {Seconds(17) + ClTime(1), 0, -1}};
  for (const Case& c : cases) {
    int atTransition = -1;
    EXPECT_EQ(Current(c.position, &atTransition), c.scene) << c.position.GetTicks();
    if (c.atTransition >= 0) {
      EXPECT_EQ(atTransition, c.atTransition) << c.position.GetTicks();
    }
  }
}

TEST_F(ProjectTimeline, SelectScenePlacesThePosition) {
  struct Case {
    int index, atTransition;
    double seconds;
  };
  // With 0 the position goes to the end of the transition in (scene 2: 11 + 1 = 12 s), with 1 to
  // the start of the transition out (scene 1: 11 s).
  for (const Case& c : {Case{1, 0, 6}, Case{1, 1, 11}, Case{2, 0, 12}, Case{0, 0, 0}}) {
    m_project.SelectScene(c.index, c.atTransition);
    int atTransition = -1;
    EXPECT_EQ(m_project.GetCurrentScene(&atTransition), c.index);
    EXPECT_EQ(atTransition, c.atTransition);
    EXPECT_EQ(m_project.GetPosition(), Seconds(c.seconds));
  }
  EXPECT_THROW(m_project.SelectScene(2, 1), ClErrProgram);
  EXPECT_THROW(m_project.SelectScene(3, 0), ClErrProgram);
}

TEST_F(ProjectTimeline, NegativeTimesCountAsNoneAndOverlapsStopAtTenSeconds) {
  ClScene* scene = Scene(m_project, 0);
  scene->SetOverlapLength(Seconds(12));
  EXPECT_EQ(scene->GetStoredOverlap(), Seconds(10));
  scene->SetOverlapLength(ClTime(static_cast<int64_t>(-1)));
  EXPECT_EQ(scene->GetStoredOverlap(), ClTime());
  scene->SetLength(ClTime(static_cast<int64_t>(-5)));
  EXPECT_EQ(scene->GetLength(), ClTime());
  EXPECT_EQ(Scene(m_project, 1)->GetStart(), ClTime());
}

TEST_F(ProjectTimeline, TheShowStopsAtThirtyMinutes) {
  ClScene* scene = Scene(m_project, 0);
  const ClTime before = scene->GetLength();
  // 17 s now; growing the first scene past 30 minutes is refused.
  scene->SetLength(Seconds(30 * 60));
  EXPECT_EQ(scene->GetLength(), before);
  // Exactly 30 minutes is allowed.
  scene->SetLength(before + Seconds(30 * 60) - m_project.GetDuration());
  // The first scene is now 5 + 1800 - 17 = 1788 s; the other two and both overlaps add 12 s.
  EXPECT_EQ(m_project.GetDuration(), Seconds(30 * 60));
  EXPECT_THROW(AddSolid(m_project, ClTime(1), 1, 2, 3), ClErrMaximumProjLengthExceeded);
  EXPECT_EQ(m_project.GetSceneCount(), 3);
}

TEST_F(ProjectTimeline, MoveSceneReorders) {
  ClScene* a = Scene(m_project, 0);
  ClScene* b = Scene(m_project, 1);
  ClScene* c = Scene(m_project, 2);
  // The first argument is a place between scenes, counted before the move, so 3 means after the
  // last; the second is the scene that moves.
  m_project.MoveScene(3, 0);  // B C A
  EXPECT_EQ(Scene(m_project, 0), b);
  EXPECT_EQ(Scene(m_project, 1), c);
  EXPECT_EQ(Scene(m_project, 2), a);
  m_project.MoveScene(0, 2);  // A B C
  EXPECT_EQ(Scene(m_project, 0), a);
  EXPECT_THROW(m_project.MoveScene(4, 0), ClErrProgram);
}

TEST_F(ProjectTimeline, RemovingTheLastSceneAtTheEndMovesThePosition) {
  m_project.SetPosition(m_project.GetDuration(), 0);
  // Scene 1's overlap stops counting once it is last: 5 + 1 + 5 = 11 s, and the position is pulled
  // back to that end.
  m_project.RemoveScene(2);
  EXPECT_EQ(m_project.GetPosition(), Seconds(11));
  EXPECT_EQ(m_project.GetDuration(), Seconds(11));
}

}  // namespace

namespace {

TEST(ProjectDirectX, NeedsEightPointOne) {
  ClProject project;
  ClProject::SetDirectXVersionQuery(nullptr);
  EXPECT_THROW(project.CheckDirectXVersion(), ClErrDXVersion);
  ClProject::SetDirectXVersionQuery([](DWORD* packed, char*, int) -> long {
    *packed = 0x80100;
    return 0;
  });
  EXPECT_NO_THROW(project.CheckDirectXVersion());
  // This value is one below the accepted 0x80100, so the two cases pin the limit from both sides.
  ClProject::SetDirectXVersionQuery([](DWORD* packed, char*, int) -> long {
    *packed = 0x800FF;
    return 0;
  });
  try {
    project.CheckDirectXVersion();
    ADD_FAILURE() << "8.0 accepted";
  } catch (const ClErrDXVersion& error) {
    EXPECT_NE(std::string(error.GetText()).find("8.1"), std::string::npos);
  }
  ClProject::SetDirectXVersionQuery(nullptr);
}

}  // namespace
