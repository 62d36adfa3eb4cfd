/*
 * Checks how ClAudioTrack lays out, mixes, saves and loads its clips, and how a single
 * ClAudioScene reads its source. Tests write tones or ramps to WAV files, open them as clips, and
 * compare the resulting 16-bit samples with values computed from the same tone or ramp. Project
 * stubs supply the duration, position and scenes that the track asks for and record the
 * notifications it posts. Block positions are counted in frames at the block's own rate, so times
 * are multiplied by kRate first.
 */
#include "media/audio_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/sample_block.h"
#include "media/audio_project.h"
#include "media/audio_scene.h"
#include "media/res_audio.h"
#include "media/support/media_fixture.h"
#include "support/sound_files.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kSecond = ClTime::kTicksPerSecond;

// Keeps the notifications in the order they arrive, so a test can look at the latest with
// notes.back().
class StubProject : public ClAudioProject {
 public:
  void Notify(int code, intptr_t param) override { notes.push_back({code, param}); }
  ClTime GetDuration() override { return duration; }
  ClTime GetPosition() override { return position; }
  void SetPosition(ClTime p) override { position = p; }
  int GetSceneCount() override { return 0; }
  ClTime GetSceneStart(int) override { return ClTime(0); }
  ClAudioScene* GetSceneVoiceOver(int) override { return nullptr; }

  std::vector<std::pair<int, intptr_t>> notes;
  // Matches two 10 s clips that overlap by 3 s: 10 + 10 - 3.
  ClTime duration{17 * kSecond};
  ClTime position{0};
};

// Correlates the first channel with a cosine and a sine of the given frequency, which gives the
// tone's peak as a fraction of full scale whatever its phase. The window need not hold whole
// periods: 4410 frames hold 44.1 periods of 441 Hz. The small error this leaves has to fit in the
// caller's tolerance. The frequency is taken relative to kRate, so samples at another rate would
// be measured wrongly.
double Amplitude(double frequency, const int16_t* samples, int frames, int channels) {
  double re = 0, im = 0;
  for (int f = 0; f < frames; ++f) {
    re += samples[f * channels] * std::cos(2 * testsound::kPi * frequency * f / kRate);
    im += samples[f * channels] * std::sin(2 * testsound::kPi * frequency * f / kRate);
  }
  return 2 * std::hypot(re, im) / frames / 32767;
}

class AudioTrackTest : public testmedia::MediaTest {
 protected:
  // The track is released before the manager whose raw pointer it was given.
  void TearDown() override {
    m_track.reset();
    m_manager.reset();
    MediaTest::TearDown();
  }

  std::string ToneFile(const std::string& name, double frequency, double seconds, double amplitude, int rate = kRate,
                       int channels = 2) {
    std::string path = Path(name);
    testsound::WriteWav(path, testsound::Tone(frequency, rate, static_cast<int>(seconds * rate), channels, amplitude),
                        channels, rate);
    return path;
  }

  // Mixes a stereo block starting at fromSeconds and returns a copy of its interleaved samples,
  // two per frame, because the block itself ends with this function.
  std::vector<int16_t> Mix(double fromSeconds, double seconds, int flags) {
    const int frames = static_cast<int>(seconds * kRate);
    ClSampleBlock block(frames, ClSampleFormat::Pcm(2, kRate, 16), static_cast<int64_t>(fromSeconds * kRate));
    m_track->MixBlock(&block, flags);
    const auto* s = reinterpret_cast<const int16_t*>(block.GetData());
    return std::vector<int16_t>(s, s + 2 * frames);
  }

  std::unique_ptr<ClResourceManager> m_manager = std::make_unique<ClResourceManager>();
  StubProject m_project;
  std::unique_ptr<ClAudioTrack, void (*)(ClAudioTrack*)> m_track{new ClAudioTrack(m_manager.get(), &m_project),
                                                                 [](ClAudioTrack* t) { t->Release(); }};
};

TEST_F(AudioTrackTest, TwoClipsCrossFadeOverTheirOverlap) {
  m_track->AddClip(ToneFile("a.wav", 441, 10, 0.4).c_str(), 0, nullptr, 0, false);
  m_track->AddClip(ToneFile("b.wav", 1102.5, 10, 0.4).c_str(), 1, nullptr, 0, false);
  ASSERT_EQ(m_track->GetClipCount(), 2);
  EXPECT_EQ(m_track->GetClipStart(0), ClTime(0));
  // The default 3 s overlap pulls the second clip back from 10 s to 7 s, so the track ends at 17
  // s.
  EXPECT_EQ(m_track->GetClipStart(1), ClTime(7 * kSecond));
  EXPECT_EQ(m_track->GetEnd(false), ClTime(17 * kSecond));
  EXPECT_EQ(m_track->GetClip(0)->GetFadeOutLn(), ClTime(3 * kSecond));
  EXPECT_EQ(m_track->GetClip(1)->GetFadeInLn(), ClTime(3 * kSecond));
  EXPECT_EQ(m_track->GetClip(1)->GetFadeOutLn(), ClTime(3 * kSecond));
  EXPECT_NEAR(m_track->GetClip(0)->GetPeakLevel(), 0.4, 0.001);

  // Volume 0.5 of a source peaking at 0.4: the tones play at half scale.
  std::vector<int16_t> mixed = Mix(6, 2, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  const int window = kRate / 10;
  // Twenty windows of 0.1 s cover 6 s to 8 s, one second before the cross-fade and one second into
  // it. In the last window t is 7.95, so the gains are about 0.683 and 0.317 and the tones should
  // measure about 0.342 and 0.158.
  for (int w = 0; w < 20; ++w) {
    double t = 6 + 0.1 * w + 0.05;  // the window's middle
    double gainA = t < 7 ? 1 : 1 - (t - 7) / 3;
    double gainB = t < 7 ? 0 : (t - 7) / 3;
    SCOPED_TRACE(t);
    EXPECT_NEAR(Amplitude(441, mixed.data() + 2 * w * window, window, 2), 0.5 * gainA, 0.01);
    EXPECT_NEAR(Amplitude(1102.5, mixed.data() + 2 * w * window, window, 2), 0.5 * gainB, 0.01);
  }
  // The show's last 3 s fade to silence; past the end it is silent.
  std::vector<int16_t> end = Mix(16.9, 0.1, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  // The window's middle is 0.05 s before the end of a 3 s fade, a gain of about 0.017. That gives
  // an amplitude near 0.008, under the limit of 0.02.
  EXPECT_LT(Amplitude(1102.5, end.data(), kRate / 10, 2), 0.5 * 0.04);
  std::vector<int16_t> past = Mix(17, 0.1, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](int16_t s) { return s == 0; }));
  // Scrubbing mixes on past the end and does not fade it.
  std::vector<int16_t> scrub = Mix(16.0, 0.1, MIX_FROM_IN_POINT | MIX_ENVELOPE | MIX_NEAREST | MIX_PAST_END);
  // The clip's own fade-out still applies. It starts at 14 s, so at the window's middle, 16.05 s,
  // the gain is 1 - 2.05 / 3, about 0.317.
  EXPECT_NEAR(Amplitude(1102.5, scrub.data(), kRate / 10, 2), 0.5 * (1 - (16.05 - 14) / 3), 0.01);
}

TEST_F(AudioTrackTest, OverlappingFullScaleClipsSaturate) {
  m_project.duration = ClTime(20 * kSecond);
  m_track->AddClip(ToneFile("a.wav", 100, 4, 0.99).c_str(), 0, nullptr, 0, false);
  m_track->AddClip(ToneFile("b.wav", 100, 4, 0.99).c_str(), 1, nullptr, 0, false);
  // An overlap as long as the first clip puts both clips at 0, so the two equal tones add up in
  // phase.
  m_track->SetClipOvlpLength(0, ClTime(4 * kSecond), false);
  m_track->Layout();
  for (int i = 0; i < 2; ++i) {
    // The factor is the volume divided by the peak level, so setting the volume to the peak plays
    // the file at its own scale.
    m_track->SetClipVolume(i, m_track->GetClip(i)->GetPeakLevel());  // factor 1.0
    m_track->GetClip(i)->SetFadeInLn(ClTime(0));
  }
  // With the fades gone both clips play at full gain throughout their overlap.
  m_track->GetClip(0)->SetFadeOutLn(ClTime(0));
  EXPECT_EQ(m_track->GetClipStart(1), ClTime(0));
  std::vector<int16_t> mixed = Mix(0.5, 1, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  int16_t top = *std::max_element(mixed.begin(), mixed.end());
  int16_t bottom = *std::min_element(mixed.begin(), mixed.end());
  // At the crest the sum is about 2 × 32439 = 64878, which would wrap to -658 in 16 bits if it
  // were not held at the limit.
  EXPECT_EQ(top, 32767);
  EXPECT_EQ(bottom, -32768);
  // Each sample keeps the sign of the tone (no wrap-around).
  for (int f = 0; f < kRate; ++f) {
    // The mix began at 0.5 s, so output frame f is frame f + kRate / 2 of the tone. Samples close
    // to a zero crossing are skipped, as rounding can make them 0.
    double tone = std::sin(2 * testsound::kPi * 100 * (f + kRate / 2) / kRate);
    if (std::fabs(tone) > 0.05) {
      ASSERT_EQ(mixed[2 * f] > 0, tone > 0) << f;
    }
  }
}

TEST_F(AudioTrackTest, EleventhClipIsRefused) {
  std::string path = ToneFile("short.wav", 440, 1, 0.3);
  // The same file is added every time, so the limit counts clips and not distinct files.
  for (int i = 0; i < 10; ++i) m_track->AddClip(path.c_str(), i, nullptr, 0.3, false);
  try {
    m_track->AddClip(path.c_str(), 10, nullptr, 0.3, false);
    FAIL() << "no exception";
  } catch (const ClErrMaximumFilesExceeded& error) {
    EXPECT_STREQ(error.GetText(), "Maximum number of files exceeded (10)");
  }
  // The refused clip must leave the list as it was.
  EXPECT_EQ(m_track->GetClipCount(), 10);
}

TEST_F(AudioTrackTest, LayoutAndCurrentClip) {
  std::string path = ToneFile("ten.wav", 440, 10, 0.3);
  std::string three = ToneFile("three.wav", 440, 3, 0.3);
  m_track->AddClip(path.c_str(), 0, nullptr, 0.3, false);
  m_track->AddClip(three.c_str(), 1, nullptr, 0.3, false);  // shorter than... equal to its overlap
  m_track->AddClip(path.c_str(), 2, nullptr, 0.3, false);
  EXPECT_EQ(m_track->GetClip(1)->GetOvlpLength(), ClTime(3 * kSecond));
  EXPECT_EQ(m_track->GetClipStart(1), ClTime(7 * kSecond));
  // Clip 1 runs from 7 s to 10 s, and clip 2 goes back 3 s from that end, to 7 s again.
  EXPECT_EQ(m_track->GetClipStart(2), ClTime(7 * kSecond));  // the 3-s clip does not advance
  EXPECT_EQ(m_track->GetEnd(false), ClTime(17 * kSecond));

  struct Case {
    int64_t position;
    int index;
    int inOverlap;
  };
  // At 8 s all three clips cover the position and the lowest index wins, with the overlap
  // reported. The track's end counts as inside: 17 s still gives clip 2, and one tick later there
  // is none, reported as -1.
  for (Case c : {Case{0, 0, 0}, Case{8 * kSecond, 0, 1}, Case{17 * kSecond, 2, 0}, Case{17 * kSecond + 1, -1, 0},
                 Case{15 * kSecond, 2, 0}}) {
    SCOPED_TRACE(c.position);
    m_project.SetPosition(ClTime(c.position));
    m_track->UpdateCurrentClip();
    // Starts at a value that no case expects, so a call that leaves it unset is noticed.
    int inOverlap = -1;
    EXPECT_EQ(m_track->GetCurrentClip(&inOverlap), c.index);
    EXPECT_EQ(inOverlap, c.inOverlap);
  }
  // The last case went from no clip to clip 2, so that change is the latest notification.
  EXPECT_EQ(m_project.notes.back(), (std::pair<int, intptr_t>{AUDIO_CHANGE_CURRENT_CLIP, 2}));

  m_track->RemoveAll();
  EXPECT_EQ(m_track->GetClipCount(), 0);
  ClSampleBlock block(100, ClSampleFormat::Pcm(2, kRate, 16), 0);
  // Filled with a pattern first, because mixing an empty track has to write silence and not just
  // leave the block alone. 100 frames of 4 bytes make the 400 bytes.
  std::memset(block.GetData(), 0x55, 400);
  m_track->MixBlock(&block, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  const uint8_t* data = block.GetData();
  EXPECT_TRUE(std::all_of(data, data + 400, [](uint8_t b) { return b == 0; }));
}

TEST_F(AudioTrackTest, SavedTrackLoadsAgain) {
  m_track->AddClip(ToneFile("a.wav", 441, 5, 0.4).c_str(), 0, nullptr, 0, false);
  m_track->AddClip(ToneFile("b.wav", 882, 6, 0.2).c_str(), 1, nullptr, 0, false);
  // The in point and volume are moved off their defaults so that losing either in the saved
  // document would show.
  m_track->SetClipInPt(1, ClTime(kSecond));
  m_track->SetClipVolume(1, 0.8);
  testmedia::Document document(Path("project.vxp"));
  CTAFStoreNode* audio = document.Root()->CreateKey("Audio");
  ASSERT_TRUE(audio);
  m_track->Save(audio);
  CTAFStoreNode* resources = document.Root()->CreateKey("Resources");
  for (int i = 0; i < m_manager->GetCount(ClResourceManager::kAudioList); ++i) {
    ClResource* resource = m_manager->GetAt(ClResourceManager::kAudioList, i);
    ClResID id;
    resource->GetResID(id);
    char name[kResIDTextSize];
    // Each resource is saved under a key named by the text form of its ID.
    GuidToText(id, name);
    CTAFStoreNode* entry = resources->CreateKey(name);
    resource->Save(entry);
    entry->Release();
  }
  resources->Release();

  StubProject other;
  // The loaded track has its own project but shares the manager, whose list still holds the audio
  // of both clips.
  ClAudioTrack* loaded = new ClAudioTrack(m_manager.get(), &other);
  loaded->Load(audio);
  // The node is needed by both Save and Load, so it is released only now.
  audio->Release();
  ASSERT_EQ(loaded->GetClipCount(), 2);
  EXPECT_EQ(loaded->GetClipInPt(1), ClTime(kSecond));
  // Compared with the original track, since the shortened second clip must be laid out in the same
  // place after loading.
  EXPECT_EQ(loaded->GetClipStart(1), m_track->GetClipStart(1));
  EXPECT_NEAR(loaded->GetClipVolume(1), 0.8, 1e-9);
  char name[MAX_PATH] = {};
  loaded->GetClipFileName(0, name);
  EXPECT_EQ(std::string(name), Path("a.wav"));
  loaded->Release();
}

// Gives the same 2 s start as VoiceProject::GetSceneStart; the two must agree for the voice-over
// to be placed consistently.
class SceneStub : public ClAudioSceneOwner {
 public:
  ClTime GetStartTime() override { return ClTime(2 * kSecond); }
};

// A project with one scene at 2 s that carries a voice-over.
class VoiceProject : public StubProject {
 public:
  int GetSceneCount() override { return 1; }
  ClTime GetSceneStart(int) override { return ClTime(2 * kSecond); }
  ClAudioScene* GetSceneVoiceOver(int) override { return voice; }
  // Not owned: the test that sets it also releases the clip.
  ClAudioScene* voice = nullptr;
};

TEST_F(AudioTrackTest, VoiceOversJoinTheMix) {
  VoiceProject project;
  SceneStub scene;
  ClAudioScene* voice = new ClAudioScene(m_manager.get(), &project);
  voice->SetOwnerScene(&scene);
  voice->OpenFile(ToneFile("voice.wav", 882, 2, 0.5).c_str(), nullptr, 0.5);
  voice->SetStartTime(ClTime(kSecond / 2));
  // The clip's start time is relative to its scene: 2 s + 0.5 s.
  EXPECT_EQ(voice->GetStart(), ClTime(5 * kSecond / 2));
  // A voice-over posts its scene's change, whatever it changed.
  EXPECT_EQ(project.notes.back(), (std::pair<int, intptr_t>{AUDIO_CHANGE_SCENE_VOICE, 0}));
  // Set only now because the clip's constructor already needs the project.
  project.voice = voice;
  ClAudioTrack* track = new ClAudioTrack(m_manager.get(), &project);
  // No soundtrack clip: the voice-over alone sounds from 2.5 s on.
  ClSampleBlock block(kRate / 5, ClSampleFormat::Pcm(2, kRate, 16), kRate * 12 / 5);
  track->MixBlock(&block, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  const auto* s = reinterpret_cast<const int16_t*>(block.GetData());
  EXPECT_TRUE(std::all_of(s, s + 2 * kRate / 10, [](int16_t v) { return v == 0; }));
  EXPECT_NEAR(Amplitude(882, s + 2 * kRate / 10, kRate / 10, 2), 0.5, 0.01);
  // Without a project the voice-overs are not asked for.
  ClAudioTrack* alone = new ClAudioTrack(m_manager.get(), nullptr);
  // The block still holds the voice-over from the mix above, so this also shows that old contents
  // are replaced by silence.
  alone->MixBlock(&block, MIX_FROM_IN_POINT | MIX_ENVELOPE);
  EXPECT_TRUE(std::all_of(s, s + 2 * kRate / 5, [](int16_t v) { return v == 0; }));
  alone->Release();
  // The track goes before the voice-over it reaches through the project.
  track->Release();
  voice->Release();
}

// The same fixture under another name, for tests that use a clip without a track.
class AudioSceneTest : public AudioTrackTest {};

TEST_F(AudioSceneTest, ConvertedBlocksContinueInPhase) {
  // A 22,050 Hz source read into 44,100 Hz blocks through the converter.
  std::string path = ToneFile("low.wav", 441, 2, 0.5, 22050, 1);
  ClAudioScene* clip = new ClAudioScene(m_manager.get(), nullptr);
  clip->OpenFile(path.c_str(), nullptr, 0.5);
  clip->SetVolume(0.5);  // factor 1
  std::vector<int16_t> out;
  // Each block of 1470 frames takes 735 source frames, so the converter must carry on from one
  // block to the next without a jump.
  const int kBlock = 1470;
  for (int b = 0; b < 20; ++b) {
    ClSampleBlock block(kBlock, ClSampleFormat::Pcm(1, kRate, 16), static_cast<int64_t>(b) * kBlock);
    clip->ReadSamples(block, true, true, false, false);
    const auto* s = reinterpret_cast<const int16_t*>(block.GetData());
    out.insert(out.end(), s, s + kBlock);
  }
  // The filter has no delay: frame n is the tone at n / 44,100 s.
  double worst = 0;
  // The first 600 frames, about 14 ms, are left out. Every boundary between blocks comes later,
  // the first at frame 1470, so a phase jump at one of them would raise the worst error.
  for (size_t n = 600; n < out.size(); ++n) {
    double expected = 0.5 * 32767 * std::sin(2 * testsound::kPi * 441 * static_cast<double>(n) / kRate);
    worst = std::max(worst, std::fabs(out[n] - expected));
  }
  EXPECT_LT(worst, 0.01 * 32767);

  // Nearest-sample mode: every frame is a frame of the source.
  ClSampleBlock block(kBlock, ClSampleFormat::Pcm(2, kRate, 16), 3 * kBlock);
  clip->ReadSamples(block, true, true, true, false);
  const auto* s = reinterpret_cast<const int16_t*>(block.GetData());
  for (int i = 0; i < kBlock; ++i) {
    int64_t source = (3 * kBlock + i) / 2;
    double expected = 0.5 * 32767 * std::sin(2 * testsound::kPi * 441 * static_cast<double>(source) / 22050);
    ASSERT_NEAR(s[2 * i], expected, 1.0) << i;
    ASSERT_EQ(s[2 * i], s[2 * i + 1]);
  }
  clip->Release();
}

TEST_F(AudioSceneTest, RangeFadesAndVolume) {
  std::vector<int16_t> ramp = testsound::NumberedRamp(4 * kRate);
  std::string path = Path("ramp.wav");
  testsound::WriteWav(path, ramp, 2, kRate);
  ClAudioScene* clip = new ClAudioScene(m_manager.get(), &m_project);
  clip->OpenFile(path.c_str(), nullptr, 1.0);
  EXPECT_EQ(clip->GetOutPt(), ClTime(4.0));
  EXPECT_EQ(clip->GetOvlpLength(), ClTime(3 * kSecond));
  // An in point beyond the 4 s source is cut to 4 s, which leaves an empty range with both points
  // at the end.
  clip->SetInPt(ClTime(5.0));  // past the source: the source's length
  EXPECT_EQ(clip->GetInPt(), ClTime(4.0));
  EXPECT_EQ(clip->GetOutPt(), ClTime(4.0));
  clip->SetInPt(ClTime(1.0));
  clip->SetOutPt(ClTime(3.0));
  clip->SetFadeInLn(ClTime(3.0));  // longer than half the source
  // The limit is half of the 4 s source and not half of the 2 s between the in and out points,
  // which would give 1 s.
  EXPECT_EQ(clip->GetFadeInLn(), ClTime(2.0));
  clip->SetFadeInLn(ClTime(0));

  // Volume factor exactly 1.0 leaves the samples as they are.
  clip->SetVolume(1.0);
  EXPECT_DOUBLE_EQ(clip->GetVolume(), 1.0);
  ClSampleBlock block(1000, ClSampleFormat::Pcm(2, kRate, 16), 100);
  clip->ReadSamples(block, true, true, true, false);
  // Position 100 counts from the in point at 1 s, so the block must equal the ramp from frame
  // kRate + 100 on. 4000 bytes are 1000 stereo frames.
  EXPECT_EQ(std::memcmp(block.GetData(), ramp.data() + 2 * (kRate + 100), 4000), 0);

  // A block over the out point: whole frames after it are silent.
  block.SetPosition(2 * kRate - 333);
  clip->ReadSamples(block, true, true, true, false);
  const auto* s = reinterpret_cast<const int16_t*>(block.GetData());
  for (int i = 0; i < 1000; ++i) {
    if (i < 333) {
      ASSERT_EQ(s[2 * i], ramp[2 * (3 * kRate - 333 + i)]) << i;
    } else {
      ASSERT_EQ(s[2 * i], 0) << i;
      ASSERT_EQ(s[2 * i + 1], 0) << i;
    }
  }
  // Half volume halves every sample, truncated toward zero.
  clip->SetVolume(0.5);
  block.SetPosition(0);
  // The first argument is now false, so positions count from the start of the source. Frame 0 lies
  // before the in point and is still read, with keep-reading on.
  clip->ReadSamples(block, false, true, true, true);
  s = reinterpret_cast<const int16_t*>(block.GetData());
  // The cast drops the fraction: 7 becomes 3 and -7 becomes -3.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(s[2 * i + 1], static_cast<int16_t>(ramp[2 * i + 1] * 0.5)) << i;
  // A block starting beyond the source without keep-reading is silent.
  block.SetPosition(5 * kRate);
  // The pattern makes sure that silence is written; 5 s is one second beyond the source.
  std::memset(block.GetData(), 0x11, 4000);
  clip->ReadSamples(block, false, true, true, false);
  EXPECT_TRUE(std::all_of(block.GetData(), block.GetData() + 4000, [](uint8_t b) { return b == 0; }));
  clip->Release();
}

TEST_F(AudioSceneTest, PeakIsMeasuredFromPositiveSamples) {
  std::vector<int16_t> samples(kRate, 0);
  samples[100] = 16384;
  // Larger in magnitude than the positive sample, at about 0.92 of full scale, but it must not
  // count towards the peak.
  samples[200] = -30000;
  std::string path = Path("peak.wav");
  testsound::WriteWav(path, samples, 1, kRate);
  ClAudioScene* clip = new ClAudioScene(m_manager.get(), nullptr);
  // A peak of 0 is passed, so the clip measures it from the file: 16384 / 32768 is exactly 0.5.
  clip->OpenFile(path.c_str(), nullptr, 0);
  EXPECT_DOUBLE_EQ(clip->GetPeakLevel(), 0.5);
  clip->SetVolume(1.0);
  // The volume reads back as it was set, not as the factor of 2 that it makes over a peak of 0.5.
  EXPECT_DOUBLE_EQ(clip->GetVolume(), 1.0);
  clip->Release();
}

}  // namespace
