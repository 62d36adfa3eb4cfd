// The preview player playing a show of real photographs in real time: the
// picture presented for a time is the show's frame of that time, seeking
// while playing goes on from there with the music, stopping keeps the last
// picture's time, and a show that does not loop ends at its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/support/image_files.h"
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

// A 16:9 picture: a red disc on white.
std::string WriteDisc(const std::string& path) {
  constexpr int kWidth = 320, kHeight = 180, kRadius = 60;
  FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < kWidth; ++x) {
      const int dx = x - kWidth / 2, dy = y - kHeight / 2;
      const bool disc = dx * dx + dy * dy <= kRadius * kRadius;
      row[3 * x + 0] = disc ? 0 : 255;  // blue
      row[3 * x + 1] = disc ? 0 : 255;  // green
      row[3 * x + 2] = 255;             // red
    }
  }
  testimg::WriteFile(path, testimg::Encode(bitmap, FIF_JPEG, 95));
  FreeImage_Unload(bitmap);
  return path;
}

// The box of the pixels of a picture that pass a test, `inset` pixels in
// from each side (empty when none does).
RECT BoxOf(const ClBitmap& picture, int inset, const std::function<bool(const uint8_t*)>& wanted) {
  RECT box{picture.width, picture.height, 0, 0};
  for (int y = inset; y < picture.height - inset; ++y)
    for (int x = inset; x < picture.width - inset; ++x)
      if (wanted(picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4)) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

// A display wider than the show, 1.85:1 for a 16:9 show as the main
// window's full preview is, shows the show letterboxed: the picture keeps
// its aspect between equal black bars, whole (a disc as high as two thirds
// of it) and unstretched (the disc round).
TEST_F(PreviewPlayerTest, AWideDisplayLetterboxesTheShow) {
  constexpr int kWideWidth = 666, kEdge = 2;  // the display's client edge
  ClProject project;
  project.SetAspectRatio(PREVIEW_ASPECT_16_9);
  project.InsertScene(WriteDisc(Path("disc.jpg")).c_str(), Seconds(10.0), 0, nullptr);
  Scene(project, 0)->ResetMotion();
  {
    OwnedFrame frame(64, 36, Seconds(1.0));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    project.RenderFrame(&request);
  }
  CountingPlayer player(&project);
  player.SetHostWindow(m_host);
  testplayer::HostedPlayer() = &player;
  ASSERT_EQ(player.CreateDisplay(m_host, RECT{0, 0, kWideWidth + 2 * kEdge, kClientHeight + 2 * kEdge}), 1);
  player.EnablePresent();
  auto red = [](const uint8_t* p) { return p[2] > 200 && p[1] < 80 && p[0] < 80; };
  auto light = [](const uint8_t* p) { return p[2] > 200 && p[1] > 200 && p[0] > 200; };
  ClBitmap shown;
  RECT disc{};
  ASSERT_TRUE(testplayer::PumpUntil(
      [&] {
        shown.Free();
        shown = testplayer::ShownPicture(player.GetDisplayWindow(),
                                         std::string(VR_BIN_DIR) + "/../test-tmp/preview_letterboxed.png");
        disc = BoxOf(shown, kEdge, red);
        return !IsRectEmpty(&disc);
      },
      30000))
      << "the picture never showed";
  const RECT picture = BoxOf(shown, kEdge, [&](const uint8_t* p) { return red(p) || light(p); });
  EXPECT_NEAR(disc.right - disc.left, disc.bottom - disc.top, 2) << "a round disc";
  EXPECT_NEAR(disc.bottom - disc.top, kClientHeight * 2 / 3, 3) << "the whole picture's height";
  EXPECT_NEAR(picture.right - picture.left, kClientHeight * 16 / 9, 2) << "16:9";
  EXPECT_EQ(picture.bottom - picture.top, kClientHeight);
  EXPECT_NEAR(picture.left - kEdge, shown.width - kEdge - picture.right, 1) << "equal bars";
  for (int x : {kEdge + 3, shown.width - kEdge - 4}) {
    const uint8_t* bar = shown.pixels + static_cast<ptrdiff_t>(shown.height / 2) * shown.stride + x * 4;
    EXPECT_LT(bar[0] + bar[1] + bar[2], 30) << "a black bar at " << x;
  }
  shown.Free();
  testplayer::HostedPlayer() = nullptr;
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
