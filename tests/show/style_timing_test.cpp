/*
 * Checks how a style controls the timing of the show it is bound to. SetStyle brings in the
 * style's lengths and music, after which the style follows changes to the show and adds or drops
 * loop clips until the soundtrack becomes the user's. FitToDuration and ApplyTiming change scene
 * lengths and overlaps on request and respect locks. Most tests keep the style on the stack,
 * declared after the project and so destroyed before it, which is why they call ReleaseStyle at
 * the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "media/audio_track.h"
#include "show/change_notifier.h"
#include "support/sound_files.h"
#include "support/style_fixture.h"

using testshow::Child;
using testshow::Seconds;
using testshow::WriteStyle;

namespace {

constexpr int kRate = 8000;

class StyleTiming : public testshow::ShowTest {
 protected:
  // A mono wave file of the given seconds.
  std::string WriteSound(const std::string& name, int seconds) {
    // The sample count is rate times seconds, so lengths are exact: 25 s at 8000 is 200000
    // samples.
    const std::string path = Path(name);
    testsound::WriteWav(path, testsound::Tone(440, kRate, kRate * seconds, 1, 0.3), 1, kRate);
    return path;
  }

  // 10-second pictures without overlaps, a 25-second piece of music and a
  // 20-second loop.
  std::string WriteMusicStyle(const char* loop) {
    WriteSound("music.wav", 25);
    WriteSound("loop.wav", 20);
    const std::string path = Path("Music.STY");
    // EXPECT is used because a fatal ASSERT returns without a value and does not compile in a
    // function that returns a string. Both sound files are written in any case; the loop argument
    // only decides which name the style stores.
    EXPECT_TRUE(WriteStyle(path, kStoreTagTAF, [&](CTAFStoreNode* root) {
      CTAFNodeRef general = Child(root, "General");
      general->SetDouble("SceneLength", 10.0);
      general->SetDouble("SceneOverlap", 0.0);
      CTAFNodeRef audio = Child(root, "Audio");
      audio->SetString("File", "{TMP}\\music.wav");
      audio->SetString("Loop", loop);
    }));
    return path;
  }

  // Scenes of the given lengths and overlaps under a bound default style.
  static void MakeShow(ClProject& project, const std::vector<double>& lengths, double overlap) {
    for (double length : lengths) AddSolid(project, Seconds(length), 40, 80, 120, 32, 24);
    for (int i = 0; i < project.GetSceneCount(); ++i) {
      Scene(project, i)->SetLength(Seconds(lengths[static_cast<size_t>(i)]));
      Scene(project, i)->SetOverlapLength(Seconds(overlap));
    }
  }
};

// Binding turns the six 5-second scenes into 10-second ones, 60 s in all. Music of 25 s and one
// loop of 20 s reach only 45 s, so a second loop follows and the track ends at 65 s.
TEST_F(StyleTiming, TheLoopKeepsTheMusicAsLongAsTheShow) {
  ClProject project;
  project.Initialize(0);
  for (int i = 0; i < 6; ++i) AddSolid(project, Seconds(5), 200, 100, 50, 32, 24);
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteMusicStyle("{TMP}\\loop.wav").c_str(), nullptr), 1);
  project.SetStyle(&style);
  ASSERT_EQ(project.GetDuration(), Seconds(60));
  ClAudioTrack* track = project.GetSoundtrack();
  ASSERT_EQ(track->GetClipCount(), 3);
  EXPECT_EQ(track->GetEnd(false), Seconds(65));
  EXPECT_EQ(track->GetClipOvlpLength(0), ClTime());
  EXPECT_EQ(track->GetClipOvlpLength(1), ClTime());
  EXPECT_EQ(style.GetAutoFit(), 1);

  // Down to 40 s: the last copy would start at 45 s and goes.
  project.RemoveScene(5);
  project.RemoveScene(4);
  ASSERT_EQ(project.GetDuration(), Seconds(40));
  ASSERT_EQ(track->GetClipCount(), 2);
  EXPECT_EQ(track->GetClipOvlpLength(1), Seconds(3));

  // The user's own clip ends the fitting: later changes leave the track alone.
  project.UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
  track->AddClip(Path("loop.wav").c_str(), 2, nullptr, 0.5, false);
  EXPECT_EQ(style.GetAutoFit(), 0);
  for (int i = 0; i < 4; ++i) AddSolid(project, Seconds(10), 1, 2, 3, 32, 24);
  EXPECT_EQ(track->GetClipCount(), 3);
  project.ReleaseStyle();
}

// The clip is swapped while the project still counts the soundtrack as the style's, and the flag
// comes last. Two more scenes must then not bring the loop back, although 9 s of music is far
// shorter than the show.
TEST_F(StyleTiming, MusicOfTheUsersMarkedAfterItsClipsGetsNoLoop) {
  ClProject project;
  project.Initialize(0);
  for (int i = 0; i < 6; ++i) AddSolid(project, Seconds(5), 200, 100, 50, 32, 24);
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteMusicStyle("{TMP}\\loop.wav").c_str(), nullptr), 1);
  project.SetStyle(&style);
  // As the Sound Files page browses: the new clip first, then the flag.
  ClAudioTrack* track = project.GetSoundtrack();
  track->AddClip(WriteSound("mine.wav", 9).c_str(), 0, nullptr, 0.5, false);
  while (track->GetClipCount() > 1) track->RemoveClip(track->GetClipCount() - 1, false);
  project.UpdateFlags(PROJECT_USER_SOUNDTRACK, PROJECT_USER_SOUNDTRACK);
  for (int i = 0; i < 2; ++i) AddSolid(project, Seconds(10), 1, 2, 3, 32, 24);
  ASSERT_EQ(track->GetClipCount(), 1);
  EXPECT_EQ(track->GetEnd(false), Seconds(9));
  EXPECT_EQ(style.GetAutoFit(), 0);
  project.ReleaseStyle();
}

// The 25 s of music stay as the only clip under a 60 s show, and the fitting is already off when
// SetStyle returns.
TEST_F(StyleTiming, ALoopThatCannotBeReadEndsTheFittingSilently) {
  ClProject project;
  project.Initialize(0);
  for (int i = 0; i < 6; ++i) AddSolid(project, Seconds(5), 200, 100, 50, 32, 24);
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteMusicStyle("{TMP}\\missing.wav").c_str(), nullptr), 1);
  project.SetStyle(&style);
  EXPECT_EQ(style.GetAutoFit(), 0);
  EXPECT_EQ(project.GetSoundtrack()->GetClipCount(), 1);
  project.ReleaseStyle();
}

TEST_F(StyleTiming, AProjectThatKeepsItsOwnSoundtrackGetsNoMusic) {
  ClProject project;  // not initialised: the style leaves the soundtrack alone
  AddSolid(project, Seconds(5), 1, 2, 3, 32, 24);
  ClStyle style;
  ASSERT_EQ(style.LoadFile(WriteMusicStyle("{TMP}\\loop.wav").c_str(), nullptr), 1);
  project.SetStyle(&style);
  EXPECT_EQ(project.GetSoundtrack()->GetClipCount(), 0);
  project.ReleaseStyle();
}

// A show lasts as long as its lengths plus the overlaps between scenes; the overlap of the last
// scene does not count. Three scenes of 5 s with overlaps of 1 s make 15 + 2 = 17 s, so a target
// of 34 s doubles both values: 30 + 4. A result of 0 leaves the scenes as they were.
TEST_F(StyleTiming, FittingToADuration) {
  const struct {
    const char* what;
    std::vector<double> lengths;
    double overlap;
    uint32_t firstFlags;
    double target;
    int result;
    // Lengths move in steps of 0.1 s between 0.1 s and 120 s, and a later scene takes up the
    // difference. From 11 s to 143 s the factor is 13: 10 s would become 130 s, is held at 120 s,
    // and the second scene gets 23 s instead of 13 s. With 4 s locked and a target of 16 s, the
    // other scene gets 12 s.
    std::vector<double> fitted;  // lengths after
    double fittedOverlap;        // of the first scene
  } cases[] = {
      {"doubled", {5, 5, 5}, 1, 0, 34, 1, {10, 10, 10}, 2},
      {"beyond the maximum", {5, 5, 5}, 1, 0, 500, 0, {5, 5, 5}, 1},
      {"below the minimum", {5, 5, 5}, 0, 0, 0.2, 0, {5, 5, 5}, 0},
      {"0.05 s becomes 0.1 s", {1, 19}, 0, 0, 1, 1, {0.1, 0.9}, 0},
      {"7.33 s becomes 7.3 s", {5}, 0, 0, 7.33, 1, {7.3}, 0},
      {"130 s becomes 120 s", {10, 1}, 0, 0, 143, 1, {120, 23}, 0},
      {"locked length stays", {4, 6}, 0, SCENE_LOCK_LENGTH, 16, 1, {4, 12}, 0},
      {"nothing to adjust", {4}, 0, SCENE_LOCK_LENGTH | SCENE_LOCK_OVERLAP, 4, 0, {4}, 0},
      // Only overlaps to share out: the lengths stay as they are.
      {"no length left", {0, 0}, 1, 0, 2, 1, {0, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClProject project;
    ClStyle style;
    project.SetStyle(&style);
    MakeShow(project, c.lengths, c.overlap);
    Scene(project, 0)->UpdateFlags(0, c.firstFlags);
    EXPECT_EQ(style.FitToDuration(Seconds(c.target), nullptr), c.result);
    for (size_t i = 0; i < c.fitted.size(); ++i) {
      EXPECT_EQ(Scene(project, static_cast<int>(i))->GetLength(), Seconds(c.fitted[i])) << i;
    }
    EXPECT_EQ(Scene(project, 0)->GetStoredOverlap(), Seconds(c.fittedOverlap));
    // A single scene has no neighbour to absorb the rounding: 7.33 s ends as 7.3 s, so the exact
    // total is only checked with several scenes.
    if (c.result && c.fitted.size() > 1 && c.fitted[0] > 0) {
      EXPECT_EQ(project.GetDuration(), Seconds(c.target));
    }
    project.ReleaseStyle();
  }
}

TEST_F(StyleTiming, ResettingTheTimingKeepsLockedValues) {
  ClProject project;
  ClStyle style;
  const std::string path = Path("Timing.STY");
  ASSERT_TRUE(WriteStyle(path, kStoreTagXML, [&](CTAFStoreNode* root) {
    CTAFNodeRef general = Child(root, "General");
    general->SetDouble("SceneLength", 4.0);
    general->SetDouble("SceneOverlap", 1.5);
    CTAFNodeRef page = Child(root, "TitlePage");
    page->SetString("Image", WriteJpeg("page.jpg", 64, 48).c_str());
    page->SetDouble("Length", 6.0);
  }));
  ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1);
  MakeShow(project, {5, 5, 5}, 1);
  project.SetStyle(&style);
  ASSERT_EQ(project.GetSceneCount(), 4);
  for (int i = 0; i < 4; ++i) {
    Scene(project, i)->SetLength(Seconds(2));
    Scene(project, i)->SetOverlapLength(Seconds(0.5));
  }
  Scene(project, 2)->UpdateFlags(0, SCENE_LOCK_LENGTH);
  Scene(project, 3)->UpdateFlags(0, SCENE_LOCK_OVERLAP);
  EXPECT_EQ(style.ApplyTiming(nullptr), 1);
  const double lengths[] = {6, 4, 2, 4};
  const double overlaps[] = {1.5, 1.5, 1.5, 0.5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Scene(project, i)->GetLength(), Seconds(lengths[i])) << i;
    EXPECT_EQ(Scene(project, i)->GetStoredOverlap(), Seconds(overlaps[i])) << i;
  }
  project.ReleaseStyle();
  ClStyle unbound;
  EXPECT_EQ(unbound.ApplyTiming(nullptr), 0);
  EXPECT_EQ(unbound.FitToDuration(Seconds(10), nullptr), 0);
}

// A style is built on a worker when a sample loads, while the user-interface
// thread posts: the hub must not know it until it is whole and bound.
TEST_F(StyleTiming, AStyleFollowsTheShowOnlyWhileItIsBound) {
  ClChangeNotifier& hub = ClChangeNotifier::Instance();
  // Other listeners may already be registered, so only the difference from this count is checked.
  const int before = hub.GetListenerCount();
  ClStyle* style = nullptr;
  // Joining at once makes the pointer written by the worker visible here before it is used.
  std::thread([&] { style = new ClStyle; }).join();
  EXPECT_EQ(hub.GetListenerCount(), before);
  {
    ClProject project;
    project.Initialize(0);
    project.SetStyle(style);
    EXPECT_EQ(hub.GetListenerCount(), before + 1);
    project.SetStyle(style);  // bound again, still listed once
    EXPECT_EQ(hub.GetListenerCount(), before + 1);
    project.ReleaseStyle();
    EXPECT_EQ(hub.GetListenerCount(), before);
    // Left bound on purpose of the next check: the end of the project must take the style off the
    // hub without deleting it, as Release is still called on it below.
    project.SetStyle(style);
  }
  EXPECT_EQ(hub.GetListenerCount(), before);
  style->Release();
}

}  // namespace
