// The preview player playing a show of real photographs in real time: the
// picture presented for a time is the show's frame of that time, seeking
// while playing goes on from there with the music, stopping keeps the last
// picture's time, and a show that does not loop ends at its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "media/audio_track.h"
#include "playback/project_sources.h"
#include "playback/sample_sources.h"
#include "show/style.h"
#include "support/player_fixture.h"
#include "support/sound_files.h"

using testplayer::CountingPlayer;
using testplayer::RecordingView;
using testshow::OwnedFrame;
using testshow::Seconds;

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 360;
constexpr int kScenes = 3;
constexpr double kSceneSeconds = 4.0;
constexpr int kMusicRate = 22050;

class PreviewPlayerTest : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    TPLCycleClock::SetFrequencyForTesting(testplayer::kTwentyFiveFpsHz);
    m_host = testplayer::MakeHostWindow(kClientWidth + 20, kClientHeight + 20);
    ASSERT_NE(m_host, nullptr);
    m_project.SetAspectRatio(PREVIEW_ASPECT_16_9);
    for (int i = 0; i < kScenes; ++i) {
      const std::string photo = WriteJpeg("photo" + std::to_string(i) + ".jpg", 480 + 80 * i, 360);
      m_project.InsertScene(photo.c_str(), Seconds(kSceneSeconds), i, nullptr);
    }
    // The pictures are loaded before playing: a full render of each.
    for (int i = 0; i < kScenes; ++i) {
      OwnedFrame frame(64, 36, Scene(m_project, i)->GetStart() + Seconds(0.5));
      ClSceneRenderRequest request;
      request.frame = &frame.Frame();
      m_project.RenderFrame(&request);
    }
  }
  void TearDown() override {
    testplayer::HostedPlayer() = nullptr;
    DestroyWindow(m_host);
    ShowTest::TearDown();
  }

  // A player showing the project in a 640 x 360 client area, presenting.
  void Open(CountingPlayer& player) {
    player.SetHostWindow(m_host);
    testplayer::HostedPlayer() = &player;
    // The client edge takes two pixels on each side.
    ASSERT_EQ(player.CreateDisplay(m_host, RECT{0, 0, kClientWidth + 4, kClientHeight + 4}), 1);
    RECT client;
    GetClientRect(player.GetDisplayWindow(), &client);
    ASSERT_EQ(client.right, kClientWidth);
    ASSERT_EQ(client.bottom, kClientHeight);
    player.EnablePresent();
    player.GetProjectSource()->SetLooping(0);
  }

  void AddMusic(double seconds) {
    const std::string mp3 = Path("music.mp3");
    ASSERT_TRUE(
        testsound::WriteMp3(mp3, testsound::Music(kMusicRate, static_cast<int>(seconds * kMusicRate)), 2, kMusicRate));
    m_project.GetSoundtrack()->AddClip(mp3.c_str(), 0, nullptr, 0, false);
    m_project.UpdateTiming(0);
  }

  ClProject m_project;
  HWND m_host = nullptr;
};

TEST_F(PreviewPlayerTest, ThePictureShownIsTheShowsFrameOfItsTime) {
  CountingPlayer player(&m_project);
  Open(player);
  RecordingView view;
  ClBitmap shown;
  ClTime shownTime;
  int shownDraft = -1;
  view.m_onPosition = [&](ClTime position) {
    if (shown.HasPixels() || !player.IsPlaying() || position < Seconds(2.0)) return;
    shownTime = player.GetPresentedTime();
    shownDraft = player.GetPresentedDraft();
    shown = testplayer::ShownPicture(player.GetDisplayWindow(), Path("shown.png"));
  };
  ASSERT_EQ(view.SetPlayer(&player), 1);
  player.OnCommand(ID_PLAYER_PLAY);
  ASSERT_TRUE(testplayer::PumpUntil([&] { return shown.HasPixels(); }));
  player.TogglePlay();
  view.SetPlayer(nullptr);
  EXPECT_GE(shownTime, Seconds(2.0));

  OwnedFrame direct(kClientWidth, kClientHeight, shownTime);
  ClSceneRenderRequest request;
  request.frame = &direct.Frame();
  request.draft = shownDraft;
  m_project.RenderFrame(&request);
  // The window's picture holds the client edge around the client area.
  const int inset = (shown.width - kClientWidth) / 2;
  ASSERT_EQ(shown.height - 2 * inset, kClientHeight);
  int differing = 0;
  for (int y = 0; y < kClientHeight; ++y) {
    const uint8_t* row = shown.pixels + static_cast<ptrdiff_t>(y + inset) * shown.stride + inset * 4;
    for (int x = 0; x < kClientWidth; ++x)
      if (std::memcmp(row + 4 * x, direct.Pixel(x, y), 3) != 0) ++differing;
  }
  EXPECT_EQ(differing, 0) << "at " << shownTime.GetTicks() << " ticks, draft " << shownDraft;
  shown.Free();
}

TEST_F(PreviewPlayerTest, SeekWhilePlayingGoesOnFromThereWithTheMusic) {
  AddMusic(kScenes * kSceneSeconds + 1);
  CountingPlayer player(&m_project);
  Open(player);
  RecordingView view;
  view.SetPlayer(&player);
  player.TogglePlay();
  ASSERT_TRUE(testplayer::PumpUntil([&] { return player.GetPresentedTime() >= Seconds(1.0); }));
  ASSERT_TRUE(player.IsPlaying());
  const auto sought = std::chrono::steady_clock::now();
  player.Seek(Seconds(10));
  ClAudioTrack* track = m_project.GetSoundtrack();
  // The music started again: its own clock counts from the seek.
  EXPECT_LT(track->GetClock(), 0.5);
  view.m_events.clear();
  auto presented = [&] {
    return std::count_if(view.m_events.begin(), view.m_events.end(), [](const auto& e) { return e.kind == 'P'; });
  };
  ASSERT_TRUE(testplayer::PumpUntil([&] { return presented() >= 3; }));
  ClTime clock;
  player.GetClock(clock);
  // From the seek on, the clock goes as real time does (and as the music's
  // buffer may run ahead).
  constexpr double kClockAhead = 0.4;
  const double sinceSeek = std::chrono::duration<double>(std::chrono::steady_clock::now() - sought).count();
  EXPECT_GE(clock, Seconds(10));
  EXPECT_LT(clock, Seconds(10 + sinceSeek + kClockAhead));
  player.TogglePlay();
  std::vector<ClTime> positions;
  for (const auto& event : view.m_events)
    if (event.kind == 'P') positions.push_back(event.time);
  ASSERT_GE(positions.size(), 3u);
  EXPECT_GE(positions.front(), Seconds(10));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
  // Only the final toggle stopped.
  EXPECT_EQ(player.m_stopped, 1);
}

TEST_F(PreviewPlayerTest, StopKeepsThePresentedTimeAndTheEndStopsAtTheLength) {
  CountingPlayer player(&m_project);
  Open(player);
  RecordingView view;
  view.SetPlayer(&player);
  player.TogglePlay();
  ASSERT_TRUE(testplayer::PumpUntil([&] { return player.GetPresentedTime() >= Seconds(1.0); }));
  player.TogglePlay();
  EXPECT_EQ(player.m_stopped, 1);
  EXPECT_EQ(player.m_stateChanges, 2);  // started, stopped
  const ClTime stoppedAt = m_project.GetPosition();
  EXPECT_EQ(stoppedAt, player.GetPresentedTime());

  // Playing again shows that time first.
  view.m_events.clear();
  player.TogglePlay();
  ASSERT_TRUE(
      testplayer::PumpUntil([&] { return player.GetPresentedTime() != stoppedAt || view.m_events.size() > 1; }));
  ASSERT_FALSE(view.m_events.empty());
  EXPECT_EQ(view.m_events.front().time, stoppedAt);

  // Near the end of a show that does not loop: it stops at its length.
  const ClTime length = m_project.GetDuration();
  player.Seek(length - Seconds(0.3));
  ASSERT_TRUE(testplayer::PumpUntil([&] { return !player.IsPlaying(); }));
  EXPECT_EQ(m_project.GetPosition(), length);
  EXPECT_EQ(player.m_stopped, 2);

  // And plays again from the start.
  view.m_events.clear();
  player.TogglePlay();
  ASSERT_TRUE(testplayer::PumpUntil([&] { return !view.m_events.empty(); }));
  EXPECT_EQ(view.m_events.front().time, ClTime());
  player.TogglePlay();
}

TEST_F(PreviewPlayerTest, AViewLearnsTheLengthThenThePositionAndTheLoopSettingLasts) {
  {
    CountingPlayer player(&m_project);
    RecordingView view;
    m_project.SetPosition(Seconds(1.5));
    ASSERT_EQ(view.SetPlayer(&player), 1);
    ASSERT_EQ(view.m_events.size(), 2u);
    EXPECT_EQ(view.m_events[0].kind, 'L');
    EXPECT_EQ(view.m_events[0].time, m_project.GetDuration());
    EXPECT_EQ(view.m_events[1].kind, 'P');
    EXPECT_EQ(view.m_events[1].time, Seconds(1.5));
    // A second view takes over; the first is told.
    RecordingView second;
    ASSERT_EQ(second.SetPlayer(&player), 1);
    EXPECT_EQ(view.GetPlayer(), nullptr);
    EXPECT_EQ(second.m_events.size(), 2u);

    player.GetProjectSource()->SetLooping(0);
    EXPECT_EQ(player.GetTransportState(ID_PLAYER_LOOP).checked, 0);
    player.OnCommand(ID_PLAYER_LOOP);
  }
  {
    CountingPlayer player(&m_project);
    EXPECT_EQ(player.GetTransportState(ID_PLAYER_LOOP).checked, 1);
    player.OnCommand(ID_PLAYER_LOOP);
  }
  CountingPlayer player(&m_project);
  EXPECT_EQ(player.GetProjectSource()->IsLooping(), 0);
}

}  // namespace

namespace {

// The Project Settings page's style sample: four scenes made by the style,
// sample photographs where no picture is given; it plays at once and the
// changes made meanwhile reach nobody.
TEST_F(PreviewPlayerTest, AStyleSampleIsMadeByTheStyleAndPlays) {
  CountingPlayer player(&m_project);
  Open(player);
  ClStyle style;
  ClBitmap green = testshow::Solid(64, 48, 0, 200, 0);
  player.ShowStyleSample(&style, nullptr, &green, nullptr, nullptr, 0);
  green.Free();
  EXPECT_EQ(player.GetCurrentSourceIndex(), PREVIEW_SOURCE_STYLE_SAMPLE);
  EXPECT_TRUE(player.IsPlaying());
  player.TogglePlay();
  auto* sample = static_cast<CStyleSampleSource*>(player.GetSourceAt(PREVIEW_SOURCE_STYLE_SAMPLE));
  ClProject* made = sample->GetProject();
  ASSERT_EQ(made->GetSceneCount(), 4);
  EXPECT_EQ(made->GetStyle(), nullptr);
  ClScene* second = Scene(*made, 1);
  EXPECT_EQ(second->GetLength(), ClTime(ClStyle::kDefaultSceneLength));
  // The middle of the second scene is the given picture.
  OwnedFrame frame(64, 36, second->GetStart() + ClTime(second->GetDuration().GetTicks() / 2));
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  sample->Render(&request);
  const uint8_t* middle = frame.Pixel(32, 18);
  EXPECT_EQ(middle[0], 0);
  EXPECT_EQ(middle[1], 200);
  EXPECT_EQ(middle[2], 0);
  player.ShowProject();
  EXPECT_EQ(player.GetCurrentSourceIndex(), PREVIEW_SOURCE_PROJECT);
}

}  // namespace
