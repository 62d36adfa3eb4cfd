/*
 * Exports made-up shows through the exporter's engine and checks three things: the requests the
 * source received, the message boxes the host recorded, and the video file read back from disk.
 * The fixture's run helper keeps the output path and the final progress, so a test runs the engine
 * first and looks at those members afterwards. The source logs its requests in order, which lets
 * the tests prove how frames, sound and passes interleave. One test stands apart and checks how a
 * default output name is chosen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/media_probe.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_test_support.h"
#include "resources/Vidmarrow/resource_ids.h"

namespace fs = std::filesystem;
using wmvtest::FakeSource;

namespace {

// The presets the build compiled.
std::string PresetFile() { return std::string(VR_BIN_DIR) + "/Plugins/WMProfiles/wmprofile.wpp"; }

// Presets of the 4:3 section, by position.
constexpr int kStandardConstantRate = 0;
constexpr int kStandardTwoPass = 3;

// gtest builds a new fixture for each test, so the exporter, the recorded boxes and the preset
// table start fresh and a cancel in one test cannot reach another.
class WmvEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module.SetHost(&m_host);
    fs::create_directories(m_folder);
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(WmvLoadPresets(PresetFile().c_str(), "43", m_presets));
  }
  void TearDown() override {
    WmvFreePresets(m_presets);
    fs::remove_all(m_folder);
  }

  // Runs the engine over the source with a preset, writing `name`.
  int Run(FakeSource& source, WmvPreset* preset, const char* name) {
    WmvExportStatus status;
    // Kept even when the run fails, so that a test can check that no file was left there.
    m_path = m_folder + "/" + name;
    const int result = wmvtest::RunExportTo(m_exporter, source, preset, m_path, status);
    // The status dies with this call, so its progress is copied out first.
    m_progress = status.GetProgress();
    return result;
  }

  // Peak signal-to-noise ratio in dB of a decoded picture against the one the source draws for
  // that time, in ticks. The expected picture is drawn without the texture, so this suits only
  // sources made without detail. The 30 dB asked for below allows a mean squared error of about
  // 65, or some 8 levels per channel.
  static double Psnr(const std::vector<uint8_t>& decoded, int width, int height, int64_t time) {
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height * 4);
    FakeSource::Draw(expected.data(), width, height, width * 4, time, false);
    double error = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // The fourth byte is alpha and carries no picture, which is why the mean below divides by
      // three channels.
      if (i % 4 == 3) continue;
      const double d = double(decoded[i]) - expected[i];
      error += d * d;
    }
    const double mse = error / (width * height * 3.0);
    // The floor keeps the division finite: identical pictures give about 138 dB.
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
  }

  wmvtest::RecordingHost m_host;
  wmvtest::TestModule m_module;
  CWmvExporter m_exporter;
  WmvPreset* m_presets[kWmvMaxPresets] = {};
  std::string m_folder = wmvtest::TempFolder("wmv_engine");
  std::string m_path;
  double m_progress = 0;
};

}  // namespace

// Ten seconds at 30 frames a second make 300 frames, so a second pass would show up as 600
// requests.
TEST_F(WmvEngine, ConstantRatePresetWritesTheShowInOnePassWithTheSoundAhead) {
  FakeSource source(10.0);
  ASSERT_EQ(Run(source, m_presets[kStandardConstantRate], "show.wmv"), 1);
  EXPECT_TRUE(m_host.boxes.empty());
  EXPECT_EQ(source.VideoRequests(), 300);
  EXPECT_NEAR(m_progress, 100.0, 1e-6);

  // Frame f is at f/30 s; sound slice a comes just before the first frame after a s.
  int frame = 0, slices = 0;
  // Video times are in ticks and audio times in sample frames. The 64 ticks allowed on a frame
  // cover the rounding: a float near 10 s moves in steps of about 26 ticks.
  for (const FakeSource::Request& r : source.requests) {
    if (r.audio) {
      EXPECT_EQ(r.time, int64_t{slices} * 44100);
      EXPECT_EQ(r.frames, 44100u);
      // Slice 3, for example, comes when 91 frames have been asked for: frame 90 is at exactly 3
      // s, and frame 91 has to wait for the sound.
      EXPECT_EQ(frame, slices * 30 + 1) << "slice " << slices;
      ++slices;
    } else {
      // Frame times are held as 32-bit floats of seconds.
      EXPECT_NEAR(static_cast<double>(r.time), frame / 30.0 * 27000000, 64) << frame;
      ++frame;
    }
  }
  EXPECT_EQ(slices, 10);

  std::ifstream file(m_path, std::ios::binary);
  // Zeroed, so that a missing or short file fails the comparison instead of leaving the bytes
  // undefined.
  unsigned char head[16] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const unsigned char asfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  EXPECT_TRUE(std::equal(head, head + 16, asfHeader));

  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(m_path.c_str(), &info));
  EXPECT_EQ(info.videoCodec, "wmv2");
  EXPECT_EQ(info.audioCodec, "wmav2");
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_NEAR(info.durationSeconds, 10.0, 0.2);

  std::vector<std::vector<uint8_t>> pictures;
  // The decoder takes seconds and Psnr takes ticks, so 7.5 here is 202,500,000 there.
  ASSERT_TRUE(VrDecodeVideoPictures(m_path.c_str(), {2.0, 7.5}, &pictures));
  EXPECT_GT(Psnr(pictures[0], 640, 480, 2 * 27000000), 30.0);
  EXPECT_GT(Psnr(pictures[1], 640, 480, 7.5 * 27000000), 30.0);

  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  ASSERT_TRUE(VrDecodeAudio(m_path.c_str(), &samples, &channels, &rate));
  // Samples are counted over all channels, so the division gives sample frames.
  EXPECT_NEAR(samples.size() / double(channels), 10.0 * rate, 2048);
}

TEST_F(WmvEngine, TheSoundEndsWithTheShowInsideItsLastSecond) {
  FakeSource source(2.5);
  ASSERT_EQ(Run(source, m_presets[kStandardConstantRate], "short.wmv"), 1);
  std::vector<uint32_t> slices;
  for (const FakeSource::Request& r : source.requests)
    if (r.audio) slices.push_back(r.frames);
  // Two whole seconds, then the half that is left: 22050 of 44100 sample frames.
  EXPECT_EQ(slices, (std::vector<uint32_t>{44100, 44100, 22050}));
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(m_path.c_str(), &info));
  EXPECT_NEAR(info.durationSeconds, 2.5, 0.2);
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  ASSERT_TRUE(VrDecodeAudio(m_path.c_str(), &samples, &channels, &rate));
  EXPECT_NEAR(samples.size() / double(channels), 2.5 * rate, 2048);
}

TEST_F(WmvEngine, TwoPassPresetRendersEveryFrameTwiceAndLandsNearItsBitRate) {
  // The texture makes the pictures costly to code, so that the bit rate is a target the encoder
  // has to work to.
  FakeSource source(10.0, 4.0 / 3.0, true);
  ASSERT_EQ(Run(source, m_presets[kStandardTwoPass], "twopass.wmv"), 1);
  EXPECT_EQ(source.VideoRequests(), 600);
  // The analysis pass asks for pictures only; the sound comes with the final pass.
  int audioBeforeFinal = 0;
  for (size_t i = 0, videos = 0; i < source.requests.size(); ++i) {
    videos += !source.requests[i].audio;
    // Sound asked for before the 301st video request, the first of the final pass, counts as too
    // early.
    audioBeforeFinal += source.requests[i].audio && videos <= 300;
  }
  EXPECT_EQ(audioBeforeFinal, 0);
  // The source stores index times ten plus count: 12 is pass 1 of 2, and 22 is pass 2 of 2.
  EXPECT_EQ(source.passes, (std::vector<int>{12, 22}));
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(m_path.c_str(), &info));
  constexpr double kBitRate = 1000000;
  // Accepts 800,000 to 1,200,000 bits a second, averaged over the ten seconds.
  EXPECT_NEAR(info.videoBits / 10.0, kBitRate, kBitRate * 0.2);
}

TEST_F(WmvEngine, ProfilesThatCannotBeUsedAreReportedAndWriteNoFile) {
  const struct {
    const char16_t* profile;
    // Only selects the expected text below, since a recorded box holds flags and text but no id.
    unsigned message;
  } cases[] = {
      {u"<not a profile>", IDS_PROFILE_FAILED},
      {u"video codec=mpeg4 width=320 height=240 fps=30 bitrate=300000\n", IDS_PROFILE_FAILED},
      {u"", IDS_PROFILE_FAILED},
      // Pictures of 16 bits per pixel cannot be handed over.
      {u"video codec=wmv2 width=320 height=240 fps=30 bitrate=300000 bits=16\n", IDS_EXPORT_INIT_FAILED},
  };
  for (const auto& c : cases) {
    // The host is shared by all the cases, so the last one's box must go before this one's is
    // counted.
    m_host.boxes.clear();
    WmvPreset preset;
    // The extra character copies the terminating zero.
    std::char_traits<char16_t>::copy(preset.GetProfileData(), c.profile,
                                     std::char_traits<char16_t>::length(c.profile) + 1);
    FakeSource source(2.0);
    EXPECT_EQ(Run(source, &preset, "bad.wmv"), 0);
    ASSERT_EQ(m_host.boxes.size(), 1u);
    EXPECT_EQ(m_host.boxes[0].flags, 0x10u);  // the error icon
    EXPECT_EQ(m_host.boxes[0].text,
              c.message == IDS_PROFILE_FAILED
                  ? "Could not open or find the Windows Media profile associated with this preset."
                  : "Could not initialize exporter");
    EXPECT_FALSE(fs::exists(m_path));
    // The profile is refused before the source is asked for any picture or sound.
    EXPECT_TRUE(source.requests.empty());
  }
}

TEST_F(WmvEngine, ACancelEndsThePassButTheFileIsStillClosed) {
  FakeSource source(10.0);
  source.cancelAfter = 30;  // the host's Cancel fails the 31st frame
  EXPECT_EQ(Run(source, m_presets[kStandardConstantRate], "cancelled.wmv"), 0);
  // The source logs a request before it decides to refuse it, so the failed frame is counted too.
  EXPECT_EQ(source.VideoRequests(), 31);
  EXPECT_TRUE(m_host.boxes.empty());  // a failed pass is not the engine's to report

  FakeSource second(10.0);
  // A cancel made before the run still holds when it starts: no frame is asked for and the result
  // is 0.
  m_exporter.Cancel();
  EXPECT_EQ(Run(second, m_presets[kStandardConstantRate], "cancelled2.wmv"), 0);
  EXPECT_EQ(second.VideoRequests(), 0);
}

TEST(WmvOutputPath, TakesTheFirstUntitledNameThatIsFree) {
  const std::string folder = wmvtest::TempFolder("untitled");
  fs::create_directories(folder);
  // Only the folder of this path matters here; the file itself is never created.
  const std::string last = folder + "/previous export.wmv";
  EXPECT_STREQ(WmvDefaultOutputPath(last.c_str()), (folder + "/Untitled.wmv").c_str());
  std::ofstream(folder + "/Untitled.wmv") << "x";
  std::ofstream(folder + "/Untitled1.wmv") << "x";
  EXPECT_STREQ(WmvDefaultOutputPath(last.c_str()), (folder + "/Untitled2.wmv").c_str());
  fs::remove_all(folder);
  // Without a last location: the user's folder.
  const ClString path = WmvDefaultOutputPath("");
  // The user's folder differs between machines, so only the name and the separators are checked.
  EXPECT_NE(std::string(path).find("Untitled"), std::string::npos);
  EXPECT_EQ(std::string(path).find('\\'), std::string::npos) << "one separator throughout";
}

// Five seconds at 30 frames a second give 150 video requests per pass and one sound request for
// each second. An analysis pass therefore doubles the video to 300 and leaves the sound at 5.
TEST_F(WmvEngine, OnlyStreamsThatNeedStatisticsGetAnAnalysisPass) {
  constexpr int kStandardQuality = 4;
  const struct {
    const char16_t* profile;  // null: the preset below
    int preset;
    int videoRequests;
    int audioRequests;
  } cases[] = {
      {nullptr, kStandardQuality, 150, 5},                                            // quality-based: one pass
      {u"video codec=wmv2 width=320 height=240 fps=30 bitrate=300000\n", 0, 150, 0},  // no sound: none asked for
      {u"video codec=wmv2 width=320 height=240 fps=30 bitrate=300000 _VBRENABLED=1 _RMAX=400000\n"
       u"audio codec=wmav2 rate=22050 channels=1 bitrate=32000 _VBRENABLED=1 _RMAX=40000\n",
       0, 300, 5},  // WMA has no analysis pass: only the video is analysed
  };
  for (const auto& c : cases) {
    // Declared outside the branch because the engine reads it through the pointer during the run.
    WmvPreset own;
    WmvPreset* preset = m_presets[c.preset];
    if (c.profile) {
      std::char_traits<char16_t>::copy(own.GetProfileData(), c.profile,
                                       std::char_traits<char16_t>::length(c.profile) + 1);
      preset = &own;
    }
    FakeSource source(5.0);
    ASSERT_EQ(Run(source, preset, "passes.wmv"), 1) << c.videoRequests;
    EXPECT_EQ(source.VideoRequests(), c.videoRequests);
    // Requests that are not for video are for sound.
    EXPECT_EQ(static_cast<int>(source.requests.size()) - source.VideoRequests(), c.audioRequests);
  }
}
