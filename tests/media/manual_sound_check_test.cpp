// A check by ear, not run by default: plays a soundtrack on the device that
// VR_SOUND_DEVICE chooses (the machine's ALSA "default" when unset).
//   VR_SOUND_DEVICE=alsa build/test/bin/media_tests
//     --gtest_also_run_disabled_tests --gtest_filter='ManualSoundCheck.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "media/audio_project.h"
#include "media/audio_track.h"
#include "media/support/media_fixture.h"
#include "platform/wave_out.h"
#include "support/sound_files.h"

namespace {

class FiveSecondShow : public ClAudioProject {
 public:
  void Notify(int, intptr_t) override {}
  ClTime GetDuration() override { return ClTime(5 * ClTime::kTicksPerSecond); }
  ClTime GetPosition() override { return ClTime(0); }
  void SetPosition(ClTime) override {}
  int GetSceneCount() override { return 0; }
  ClTime GetSceneStart(int) override { return ClTime(0); }
  ClAudioScene* GetSceneVoiceOver(int) override { return nullptr; }
};

class ManualSoundCheck : public testmedia::MediaTest {};

// Two tones, one after the other, cross-fading: 440 Hz, then 660 Hz.
TEST_F(ManualSoundCheck, DISABLED_PlaysASoundtrackOnTheChosenDevice) {
  const int rate = 44100;
  const std::string first = Path("first.wav"), second = Path("second.wav");
  testsound::WriteWav(first, testsound::Tone(440, rate, 3 * rate, 2, 0.3), 2, rate);
  testsound::WriteWav(second, testsound::Tone(660, rate, 3 * rate, 2, 0.3), 2, rate);
  ClResourceManager manager;
  FiveSecondShow show;
  ClAudioTrack* track = new ClAudioTrack(&manager, &show);
  track->AddClip(first.c_str(), 0, nullptr, 0, false);
  track->AddClip(second.c_str(), 1, nullptr, 0, false);
  std::printf("wave output devices: %u\n", waveOutGetNumDevs());
  track->Play(0.0, 7);
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("clock %.3f s\n", track->GetClock());
  }
  EXPECT_GT(track->GetClock(), 5.0);
  track->Stop();
  track->Release();
}

}  // namespace
