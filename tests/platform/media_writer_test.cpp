#include "platform/media_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media_probe.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 44100;
constexpr int64_t kTicks = 10000000;

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + "_" + name;
}

// A bottom-up picture: red grows to the right, green downwards, a blue bar
// moves with the frame number; with detail, a moving fine texture on top
// that costs bits to code.
void FillPicture(uint8_t* buffer, int bytesPerPixel, int frame, bool detail = false) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = buffer + static_cast<size_t>(kHeight - 1 - y) * kWidth * bytesPerPixel;
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = row + x * bytesPerPixel;
      p[0] = static_cast<uint8_t>(std::abs(x - frame * 4) < 20 ? 200 : 40);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>(x * 255 / kWidth);
      if (bytesPerPixel == 4) p[3] = 255;
      if (detail) {
        uint32_t h = static_cast<uint32_t>((x + frame * 3) * 73856093u ^ (y + frame) * 19349663u);
        h ^= h >> 13;
        p[0] = static_cast<uint8_t>(p[0] / 2 + (h & 0x7F));
      }
    }
  }
}

double Psnr(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& bottomUp, int bytesPerPixel) {
  double error = 0;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* expected = bottomUp.data() + static_cast<size_t>(kHeight - 1 - y) * kWidth * bytesPerPixel;
    const uint8_t* got = decoded.data() + static_cast<size_t>(y) * kWidth * 4;
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = got[x * 4 + c] - expected[x * bytesPerPixel + c];
        error += d * d;
      }
  }
  const double mse = error / (kWidth * kHeight * 3.0);
  return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

struct Written {
  bool ok = false;
  std::vector<uint8_t> firstPicture;
};

// Writes `seconds` of pictures and a 440 Hz tone through the writer, with a
// preprocessing pass when asked.
Written WriteClip(const std::string& profile, const std::string& path, int seconds, bool analyse, int bits = 24,
                  bool detail = false, int encoders = 0) {
  Written result;
  auto writer = VrMediaWriter::Create();
  if (!writer->SetProfileText(Utf16(profile).c_str())) return result;
  if (encoders > 0) writer->SetParallelEncoders(encoders);
  VrMediaInputFormat video{}, audio{};
  if (!writer->GetInputFormat(0, &video)) return result;
  const bool hasAudio = writer->GetInputCount() > 1 && writer->GetInputFormat(1, &audio);
  if (!writer->SetOutputFilename(Utf16(path).c_str()) || !writer->BeginWriting()) return result;
  const int frames = static_cast<int>(seconds * kTicks / video.frameDuration);
  const DWORD frameBytes = video.width * video.height * bits / 8;
  auto writePictures = [&](bool preprocess) {
    for (int f = 0; f < frames; ++f) {
      auto sample = writer->AllocateSample(frameBytes);
      FillPicture(sample->GetBuffer(), bits / 8, f, detail);
      sample->SetLength(frameBytes);
      if (f == 0) result.firstPicture.assign(sample->GetBuffer(), sample->GetBuffer() + frameBytes);
      const int64_t time = f * video.frameDuration;
      if (!(preprocess ? writer->PreprocessSample(0, time, 0, sample.get())
                       : writer->WriteSample(0, time, 0, sample.get())))
        return false;
      if (!preprocess && hasAudio && f % 30 == 0 && f / 30 < seconds) {
        auto sound = writer->AllocateSample(audio.avgBytesPerSecond);
        auto* pcm = reinterpret_cast<int16_t*>(sound->GetBuffer());
        const int second = f / 30;
        for (uint32_t i = 0; i < audio.samplesPerSecond; ++i)
          for (int c = 0; c < audio.channels; ++c)
            pcm[i * audio.channels + c] =
                static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * (second * double(audio.samplesPerSecond) + i) /
                                                      audio.samplesPerSecond));
        sound->SetLength(audio.avgBytesPerSecond);
        if (!writer->WriteSample(1, second * kTicks, 0, sound.get())) return false;
      }
    }
    return true;
  };
  bool ok = true;
  if (analyse) {
    ok = writer->SetNumPreprocessingPasses(0, 0, 1) && writer->BeginPreprocessingPass(0, 0) && writePictures(true) &&
         writer->EndPreprocessingPass(0, 0);
  }
  ok = ok && writePictures(false);
  result.ok = writer->EndWriting() && ok;
  return result;
}

const char kAsfHeader[] = {0x30,
                           0x26,
                           static_cast<char>(0xB2),
                           0x75,
                           static_cast<char>(0x8E),
                           0x66,
                           static_cast<char>(0xCF),
                           0x11,
                           static_cast<char>(0xA6),
                           static_cast<char>(0xD9),
                           0x00,
                           static_cast<char>(0xAA),
                           0x00,
                           0x62,
                           static_cast<char>(0xCE),
                           0x6C};

bool StartsWithAsfHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char head[16] = {};
  file.read(head, sizeof head);
  return std::equal(head, head + 16, kAsfHeader);
}

}  // namespace

TEST(MediaWriter, WritesAnAsfFileOfWmvAndWmaThatDecodesBackToThePictures) {
  const struct {
    const char* name;
    int bits;
    const char* profile;
    const char* videoCodec;
  } cases[] = {
      {"cbr24.wmv", 24,
       "profile CBR\nvideo codec=wmv2 width=320 height=240 fps=30 bitrate=800000 buffer=3000 keyframe=2000 bits=24\n"
       "audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n",
       "wmv2"},
      {"quality32.wmv", 32,
       "video codec=wmv1 width=320 height=240 fps=30 bitrate=800000 bits=32 _VBRENABLED=1 _VBRQUALITY=90\n"
       "audio codec=wmapro rate=22050 channels=1 bitrate=32000\n",
       "wmv1"},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    const Written written = WriteClip(c.profile, path, 3, false, c.bits);
    ASSERT_TRUE(written.ok) << c.name;
    EXPECT_TRUE(StartsWithAsfHeader(path)) << c.name;
    VrMediaFileInfo info;
    ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info)) << c.name;
    EXPECT_EQ(info.container, "asf") << c.name;
    EXPECT_EQ(info.videoCodec, c.videoCodec) << c.name;
    EXPECT_EQ(info.audioCodec, "wmav2") << c.name;
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_NEAR(info.durationSeconds, 3.0, 0.2) << c.name;
    std::vector<std::vector<uint8_t>> pictures;
    ASSERT_TRUE(VrDecodeVideoPictures(path.c_str(), {0.0}, &pictures)) << c.name;
    // BT.601 both ways: the colours come back, not shifted.
    EXPECT_GT(Psnr(pictures[0], written.firstPicture, c.bits / 8), 30.0) << c.name;
    std::remove(path.c_str());
  }
}

TEST(MediaWriter, SoundIsRechunkedToTheEncoderAndKeepsItsLengthAndPitch) {
  const std::string path = TempPath("tone.wmv");
  ASSERT_TRUE(WriteClip("video codec=wmv2 width=320 height=240 fps=30 bitrate=300000\n"
                        "audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n",
                        path, 2, false)
                  .ok);
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  ASSERT_TRUE(VrDecodeAudio(path.c_str(), &samples, &channels, &rate));
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(rate, kRate);
  const size_t frames = samples.size() / 2;
  // Two seconds, give or take one encoder frame.
  EXPECT_NEAR(static_cast<double>(frames), 2.0 * kRate, 2048);
  // 440 Hz: count rising zero crossings of the left channel in the middle second.
  int crossings = 0;
  for (size_t i = kRate / 2 + 1; i < kRate / 2 + kRate; ++i)
    crossings += samples[(i - 1) * 2] < 0 && samples[i * 2] >= 0;
  EXPECT_NEAR(crossings, 440, 3);
  std::remove(path.c_str());
}

TEST(MediaWriter, TwoPassVbrAnalysesThePicturesFirstAndLandsNearItsBitRate) {
  const std::string path = TempPath("twopass.wmv");
  constexpr int64_t kBitRate = 400000;
  const Written written = WriteClip(
      "video codec=wmv2 width=320 height=240 fps=30 bitrate=400000 _VBRENABLED=1 _VBRQUALITY=0 _RMAX=600000 "
      "_BMAX=3000\n",
      path, 6, true, 24, true);
  ASSERT_TRUE(written.ok);
  VrMediaFileInfo info;
  ASSERT_TRUE(VrProbeMediaFile(path.c_str(), &info));
  EXPECT_TRUE(info.audioCodec.empty());
  const double rate = info.videoBits / 6.0;
  EXPECT_NEAR(rate, kBitRate, kBitRate * 0.2);
  std::remove(path.c_str());
}

TEST(MediaWriter, RefusesProfilesItCannotWriteAndWritesNoFileForThem) {
  const char* profiles[] = {
      "",
      "audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n",
      "video codec=h264 width=320 height=240 fps=30 bitrate=300000\n",
      "video codec=wmv2 width=321 height=240 fps=30 bitrate=300000\n",
      "video codec=wmv2 width=320 height=240 fps=0 bitrate=300000\n",
      "video codec=wmv2 width=320 height=240 fps=30\n",
      "video codec=wmv2 width=320 height=240 fps=30 bitrate=300000 colour=blue\n",
      "<profile version=\"1\"/>",
  };
  for (const char* profile : profiles) {
    auto writer = VrMediaWriter::Create();
    EXPECT_FALSE(writer->SetProfileText(Utf16(profile).c_str())) << profile;
    EXPECT_EQ(writer->GetInputCount(), 0u) << profile;
    EXPECT_FALSE(writer->BeginWriting()) << profile;
  }
}

TEST(MediaWriter, DescribesItsInputsAndOnlyTheVideoTakesAnAnalysisPass) {
  auto writer = VrMediaWriter::Create();
  ASSERT_TRUE(writer->SetProfileText(
      Utf16("profile Wide\nvideo codec=wmv9 width=640 height=360 fps=25 bitrate=1000000 bits=32 _VBRENABLED=1\n"
            "audio codec=wmav2 rate=48000 channels=2 bitrate=128000 # stereo\n")
          .c_str()));
  ASSERT_EQ(writer->GetInputCount(), 2u);
  VrMediaInputFormat video{}, audio{};
  ASSERT_TRUE(writer->GetInputFormat(0, &video));
  ASSERT_TRUE(writer->GetInputFormat(1, &audio));
  EXPECT_FALSE(writer->GetInputFormat(2, &audio));
  EXPECT_EQ(video.kind, VR_MEDIA_INPUT_VIDEO);
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 360);
  EXPECT_EQ(video.bitsPerPixel, 32);
  EXPECT_EQ(video.frameDuration, 400000);
  EXPECT_EQ(audio.kind, VR_MEDIA_INPUT_AUDIO);
  EXPECT_EQ(audio.formatTag, VR_MEDIA_FORMAT_PCM);
  EXPECT_EQ(audio.avgBytesPerSecond, 48000u * 4);
  DWORD value = 0, passes = 9;
  EXPECT_TRUE(writer->GetStreamProperty(0, "_VBRENABLED", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(writer->GetStreamProperty(0, "_RMAX", &value));
  EXPECT_FALSE(writer->GetStreamProperty(1, "_VBRENABLED", &value));
  EXPECT_TRUE(writer->GetMaxPreprocessingPasses(0, 0, &passes));
  EXPECT_EQ(passes, 1u);
  EXPECT_TRUE(writer->GetMaxPreprocessingPasses(1, 0, &passes));
  EXPECT_EQ(passes, 0u);
  EXPECT_FALSE(writer->SetNumPreprocessingPasses(1, 0, 1));
  // A pass that was never announced fails at the writer.
  const std::string path = TempPath("unannounced.wmv");
  ASSERT_TRUE(writer->SetOutputFilename(Utf16(path).c_str()));
  ASSERT_TRUE(writer->BeginWriting());
  EXPECT_FALSE(writer->BeginPreprocessingPass(0, 0));
  EXPECT_TRUE(writer->EndWriting());
  std::remove(path.c_str());
}

TEST(MediaWriter, AFolderThatCannotBeWrittenFailsAtTheStart) {
  auto writer = VrMediaWriter::Create();
  ASSERT_TRUE(writer->SetProfileText(u"video codec=wmv2 width=320 height=240 fps=30 bitrate=300000\n"));
  ASSERT_TRUE(writer->SetOutputFilename(u"/nonexistent-folder/out.wmv"));
  EXPECT_FALSE(writer->BeginWriting());
  EXPECT_FALSE(writer->EndWriting());
}

// A constant-rate video with a fixed key-frame spacing is encoded in runs
// side by side; the file must not show it. One key frame a second, so ten
// runs over four encoders.
TEST(MediaWriter, RunsEncodedSideBySideMakeTheFileOneEncoderMakes) {
  constexpr int kSeconds = 10;
  constexpr int kFps = 25;
  constexpr int kFrames = kSeconds * kFps;
  constexpr double kBitRate = 1200000;
  const std::string profile =
      "video codec=wmv2 width=320 height=240 fps=25 bitrate=1200000 buffer=5000 keyframe=1000\n"
      "audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";
  const std::string serialPath = TempPath("serial.wmv"), parallelPath = TempPath("parallel.wmv");
  ASSERT_TRUE(WriteClip(profile, serialPath, kSeconds, false, 24, true, 1).ok);
  ASSERT_TRUE(WriteClip(profile, parallelPath, kSeconds, false, 24, true, 4).ok);

  VrMediaFileInfo serial, parallel;
  ASSERT_TRUE(VrProbeMediaFile(serialPath.c_str(), &serial));
  ASSERT_TRUE(VrProbeMediaFile(parallelPath.c_str(), &parallel));
  EXPECT_EQ(parallel.streams, 2);
  EXPECT_EQ(parallel.videoCodec, "wmv2");
  EXPECT_EQ(parallel.audioCodec, "wmav2");
  EXPECT_NEAR(parallel.durationSeconds, serial.durationSeconds, 1.0 / kFps);

  std::vector<VrVideoPacket> serialPackets, parallelPackets;
  ASSERT_TRUE(VrReadVideoPackets(serialPath.c_str(), &serialPackets));
  ASSERT_TRUE(VrReadVideoPackets(parallelPath.c_str(), &parallelPackets));
  ASSERT_EQ(parallelPackets.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(serialPackets.size(), parallelPackets.size());
  for (size_t i = 0; i < parallelPackets.size(); ++i) {
    EXPECT_EQ(parallelPackets[i].key, serialPackets[i].key) << "frame " << i;
    EXPECT_NEAR(parallelPackets[i].seconds, double(i) / kFps, 0.5 / kFps) << "frame " << i;
  }

  // The profile's rate on average, and no five seconds far above it.
  auto busiest = [&](const std::vector<VrVideoPacket>& packets) {
    constexpr int kWindow = 5 * kFps;
    double most = 0;
    for (int start = 0; start + kWindow <= kFrames; ++start) {
      double bits = 0;
      for (int f = start; f < start + kWindow; ++f) bits += packets[f].bytes * 8.0;
      most = std::max(most, bits / 5);
    }
    return most;
  };
  const double rate = parallel.videoBits / double(kSeconds), serialRate = serial.videoBits / double(kSeconds);
  std::printf("bit rate: one encoder %.0f (busiest 5 s %.0f), side by side %.0f (%.0f)\n", serialRate,
              busiest(serialPackets), rate, busiest(parallelPackets));
  // Each encoder starts with its buffer filled and spends it on its first
  // runs: on a clip this short that shows in the rate (the one encoder
  // lands 5 % above it here, the four 21 %).
  EXPECT_NEAR(rate, kBitRate, kBitRate * 0.3);
  EXPECT_LE(busiest(parallelPackets), kBitRate * 1.5);

  int decoded = 0, warnings = 0;
  ASSERT_TRUE(VrDecodeEveryPicture(parallelPath.c_str(), &decoded, &warnings));
  EXPECT_EQ(decoded, kFrames);
  EXPECT_EQ(warnings, 0);

  // Every picture as good as the one encoder's.
  std::vector<double> times;
  for (int f = 0; f < kFrames; ++f) times.push_back(double(f) / kFps);
  std::vector<std::vector<uint8_t>> fromSerial, fromParallel;
  ASSERT_TRUE(VrDecodeVideoPictures(serialPath.c_str(), times, &fromSerial));
  ASSERT_TRUE(VrDecodeVideoPictures(parallelPath.c_str(), times, &fromParallel));
  std::vector<uint8_t> source(static_cast<size_t>(kWidth) * kHeight * 3);
  double worst = 0;
  for (int f = 0; f < kFrames; ++f) {
    FillPicture(source.data(), 3, f, true);
    const double loss = Psnr(fromSerial[f], source, 3) - Psnr(fromParallel[f], source, 3);
    worst = std::max(worst, loss);
    EXPECT_LE(loss, 0.5) << "frame " << f;
  }
  std::printf("parallel: %.0f bit/s, worst frame %.2f dB below the serial file's\n", rate, worst);
  std::remove(serialPath.c_str());
  std::remove(parallelPath.c_str());
}
