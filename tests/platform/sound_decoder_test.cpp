/*
 * Writes small sound files, opens them with VrSoundDecoder and compares the decoded samples, frame
 * by frame, with the ones that went in. Wave files give exact answers, so they cover formats,
 * seeking and channel counts; the MP3 tests share one encoded file and use a straight decode as
 * the reference for seeks. Other tests check which names and files Open refuses. Several checks
 * rest on GetNextFrame, whose advance over a Decode call tells how much of the buffer is sound and
 * how much is filling.
 */
#include "platform/sound_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sound_file_input.h"
#include "support/loopback_listener.h"
#include "support/sound_files.h"

namespace {

constexpr int kRate = 44100;
using testsound::WriteWav;

// An unset and an empty TMPDIR both lead to /tmp. The prefix is part of the file name, and the
// list of parts written in a later test spells it out.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/sound_decoder_" + name;
}

// Frame f of channel c holds a value that names both.
std::vector<int16_t> NumberedFrames(int frames, int channels) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    // Frame 2 of channel 1 holds 2 * 7 + 1000 = 1014. Neighbouring frames differ by 7, so a shift
    // of a single frame is noticed, and the remainder keeps the values within 16 bits.
    for (int c = 0; c < channels; ++c) samples[f * channels + c] = static_cast<int16_t>((f * 7 + c * 1000) % 30000);
  }
  return samples;
}

// Decodes from the decoder's present position until the first result other than Ok. An error ends
// the loop just as the end does, so callers have to compare the length or the content.
std::vector<int16_t> DecodeAll(VrSoundDecoder& decoder, size_t chunk) {
  std::vector<int16_t> all;
  std::vector<uint8_t> buffer(chunk);
  size_t align = static_cast<size_t>(decoder.GetFormat().blockAlign);
  for (;;) {
    int64_t before = decoder.GetNextFrame();
    VrSoundDecodeResult result = decoder.Decode(buffer.data(), buffer.size());
    if (result != VrSoundDecodeResult::Ok) break;
    // The last buffer is filled up with zeros, so its size says nothing about the sound in it.
    // With 10,000 stereo frames in chunks of 333, the 31st call advances by 10 frames, which is 40
    // bytes or 20 samples.
    size_t got = static_cast<size_t>(decoder.GetNextFrame() - before) * align;
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
    all.insert(all.end(), s, s + got / 2);
  }
  return all;
}

TEST(SoundDecoder, WaveFileDecodesToItsOwnSamples) {
  const int frames = 10000;
  std::vector<int16_t> samples = NumberedFrames(frames, 2);
  std::string path = TempPath("numbered.wav");
  WriteWav(path, samples, 2, kRate);
  auto decoder = VrSoundDecoder::Open(path.c_str());
  ASSERT_TRUE(decoder);
  const VrSoundFormat& format = decoder->GetFormat();
  EXPECT_EQ(format.formatTag, 1);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.samplesPerSecond, kRate);
  EXPECT_EQ(format.blockAlign, 4);
  EXPECT_EQ(format.averageBytesPerSecond, kRate * 4);
  EXPECT_EQ(format.bitsPerSample, 16);
  // 10,000 frames last about 2,267,574 units of 100 ns; the tolerance is one frame, about 227
  // units.
  EXPECT_NEAR(static_cast<double>(decoder->GetDuration()), frames * 1e7 / kRate, 1e7 / kRate);

  // Buffers of an odd size continue exactly where the last one ended.
  EXPECT_EQ(DecodeAll(*decoder, 4 * 333), samples);

  // The last partial buffer is zero-filled; after it only End.
  ASSERT_TRUE(decoder->SeekToFrame(frames - 10));
  // Filled with a non-zero value first, so zeros found later were written by Decode.
  std::vector<uint8_t> buffer(4 * 64, 0xAB);
  EXPECT_EQ(decoder->Decode(buffer.data(), buffer.size()), VrSoundDecodeResult::Ok);
  // Ten frames of 4 bytes are left, so sound ends at byte 40 of 256.
  EXPECT_EQ(std::memcmp(buffer.data(), samples.data() + (frames - 10) * 2, 40), 0);
  EXPECT_TRUE(std::all_of(buffer.begin() + 40, buffer.end(), [](uint8_t b) { return b == 0; }));
  std::fill(buffer.begin(), buffer.end(), 0xAB);
  EXPECT_EQ(decoder->Decode(buffer.data(), buffer.size()), VrSoundDecodeResult::End);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
  std::remove(path.c_str());
}

TEST(SoundDecoder, SeekIsSampleExact) {
  const int frames = 3 * kRate;
  std::vector<int16_t> samples = NumberedFrames(frames, 2);
  std::string path = TempPath("seek.wav");
  WriteWav(path, samples, 2, kRate);
  auto decoder = VrSoundDecoder::Open(path.c_str());
  ASSERT_TRUE(decoder);
  struct Case {
    int64_t time;  // 100-ns units
    int64_t frame;
  };
  // round(t x 44,100 / 10^7): 1.5 s is frame 66,150; 227 units round down
  // to frame 1, 114 units (0.50274 frames) up to frame 1, 113 down to 0.
  for (Case c : {Case{15000000, 66150}, Case{227, 1}, Case{114, 1}, Case{113, 0}, Case{0, 0}, Case{-5000, 0},
                 Case{20000000, 88200}, Case{1000, 4}}) {
    SCOPED_TRACE(c.time);
    // One decoder serves all cases, so the seeks go backwards as well as forwards. A negative time
    // is accepted and lands on frame 0.
    ASSERT_TRUE(decoder->Seek(c.time));
    EXPECT_EQ(decoder->GetNextFrame(), c.frame);
    int16_t block[2 * 100];
    ASSERT_EQ(decoder->Decode(block, sizeof block), VrSoundDecodeResult::Ok);
    EXPECT_EQ(std::memcmp(block, samples.data() + c.frame * 2, sizeof block), 0);
  }
  // Seeking past the end leaves nothing to decode.
  ASSERT_TRUE(decoder->Seek(50000000));
  int16_t block[8];
  // Five seconds would be frame 220,500 of a file with 132,300. The seek itself succeeds, and only
  // the decode reports the end.
  EXPECT_EQ(decoder->Decode(block, sizeof block), VrSoundDecodeResult::End);
  std::remove(path.c_str());
}

TEST(SoundDecoder, ChannelLayouts) {
  struct Case {
    int channels;
    // Mono, stereo and six channels keep their layout; three and four channels come out as stereo.
    int decodedChannels;
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{6, 6}, Case{4, 2}, Case{3, 2}}) {
    SCOPED_TRACE(c.channels);
    std::vector<int16_t> samples = NumberedFrames(2000, c.channels);
    std::string path = TempPath("layout.wav");
    WriteWav(path, samples, c.channels, 22050);
    auto decoder = VrSoundDecoder::Open(path.c_str());
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->GetFormat().channels, c.decodedChannels);
    EXPECT_EQ(decoder->GetFormat().blockAlign, 2 * c.decodedChannels);
    EXPECT_EQ(decoder->GetFormat().samplesPerSecond, 22050);
    // A frame of six channels takes 12 bytes, so 4096 is not a whole number of frames: at most 341
    // fit. DecodeAll copes because it counts frames, not bytes.
    std::vector<int16_t> decoded = DecodeAll(*decoder, 4096);
    EXPECT_EQ(decoded.size(), 2000u * c.decodedChannels);
    // When the channel count changes the file's samples are no longer the expected output, so only
    // the length is checked.
    if (c.channels == c.decodedChannels) {
      EXPECT_EQ(decoded, samples);
    }
    std::remove(path.c_str());
  }
}

TEST(SoundDecoder, FilesWithoutSoundAreRefused) {
  std::string path = TempPath("garbage.mp3");
  std::vector<char> junk(5000);
  // A fixed seed gives the same junk in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (char& b : junk) b = static_cast<char>(random());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Open reads it.
  std::ofstream(path, std::ios::binary).write(junk.data(), junk.size());
  EXPECT_FALSE(VrSoundDecoder::Open(path.c_str()));
  EXPECT_FALSE(VrSoundDecoder::Open(TempPath("missing.wav").c_str()));
  EXPECT_FALSE(VrSoundDecoder::Open(""));
  std::remove(path.c_str());
}

// Sounds are local files. Names of devices, FIFOs, folders and addresses,
// names in the decoding library's own protocol syntax, and files that name
// other files (a list of parts, a playlist) are all refused, without
// blocking and without a connection to the listening socket they name.
TEST(SoundDecoder, OnlyARegularLocalFileIsRead) {
  vrtest::LoopbackListener listener;
  const std::string port = std::to_string(listener.Port());

  const std::string wav = TempPath("plain.wav");
  WriteWav(wav, NumberedFrames(4410, 2), 2, kRate);
  const std::string fifo = TempPath("fifo.wav");
  // A FIFO left by an earlier run would make mkfifo fail.
  std::remove(fifo.c_str());
  // Nobody ever writes to this FIFO, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string parts = TempPath("parts.ffconcat");
  // The part is named relative to the list and does exist, so a refusal cannot come from a missing
  // part.
  std::ofstream(parts) << "ffconcat version 1.0\nfile 'sound_decoder_plain.wav'\n";
  const std::string playlist = TempPath("list.m3u8");
  std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:" << port
                          << "/a.wav\n#EXT-X-ENDLIST\n";

  // Many of these lead to the valid wave file or the live listener, so it is the form of the name
  // that gets them refused, not a lack of something to open.
  const std::string refused[] = {
      fifo,
      "/dev/ptmx",
      "/dev/zero",
      std::filesystem::path(wav).parent_path().string(),
      "http://127.0.0.1:" + port + "/probe.wav?from-project",
      "tcp://127.0.0.1:" + port,
      "file:" + wav,
      "pipe:0",
      "concat:" + wav + "|" + wav,
      "subfile,,start,0,end,100,,:" + wav,
      parts,
      playlist,
  };
  for (const std::string& name : refused) EXPECT_FALSE(VrSoundDecoder::Open(name.c_str())) << name;
  // The control case: without it, a decoder that refused everything would pass.
  EXPECT_TRUE(VrSoundDecoder::Open(wav.c_str()));  // the file itself still is
  EXPECT_FALSE(listener.Connected()) << "a connection was made";
  for (const std::string& path : {wav, fifo, parts, playlist}) std::remove(path.c_str());
}

TEST(SoundDecoder, SchemesAreToldFromPaths) {
  // A scheme needs at least two characters before its colon, so a single letter counts as a drive.
  // A slash before the colon makes the name a path, while commas, plus signs, dots and dashes are
  // allowed in a scheme.
  const struct {
    const char* name;
    bool scheme;
  } cases[] = {
      {"http://host/a.mp3", true},
      {"pipe:0", true},
      {"subfile,,start,0,:a", true},
      {"a+b.c-d:x", true},
      {"C:\\Music\\a.mp3", false},
      {"c:/a.mp3", false},
      {"/home/a:b.mp3", false},
      {"music/a.mp3", false},
      {"song,live.mp3", false},
      {"x:", false},
      {":x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VrHasUrlScheme(c.name), c.scheme) << c.name;
}

// Encodes one piece of music for the whole suite. The tests share the file and the original
// samples and must only read them; the corruption test works on a copy.
class Mp3Decoding : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 176,523 frames are not a multiple of the 1152 samples in an MP3 frame, so padding left at
    // the end would show in the length.
    s_original = testsound::Music(kRate, 4 * kRate + 123);
    s_path = TempPath("music.mp3");
    ASSERT_TRUE(VrWriteSoundFile(s_path.c_str(), s_original.data(), 4 * kRate + 123, 2, kRate, 128000));
  }
  static void TearDownTestSuite() { std::remove(s_path.c_str()); }
  static std::vector<int16_t> s_original;
  static std::string s_path;
};
std::vector<int16_t> Mp3Decoding::s_original;
std::string Mp3Decoding::s_path;

TEST_F(Mp3Decoding, DelayIsTrimmedAndTheSoundLinesUp) {
  auto decoder = VrSoundDecoder::Open(s_path.c_str());
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->GetFormat().channels, 2);
  EXPECT_EQ(decoder->GetFormat().samplesPerSecond, kRate);
  std::vector<int16_t> decoded = DecodeAll(*decoder, 4096);
  int64_t frames = static_cast<int64_t>(s_original.size() / 2);
  EXPECT_EQ(static_cast<int64_t>(decoded.size() / 2), frames);
  // The best alignment of decoded and original sound is at lag 0.
  int bestLag = 9999;
  double bestError = 1e300;
  // The range is wider than one MP3 frame of 1152 samples, so a delay of a whole frame would be
  // found as the best lag.
  for (int lag = -1200; lag <= 1200; ++lag) {
    double error = 0;
    // With the lag added, the window covers frames 18,800 to 31,199, well inside the sound. Only
    // the first channel is compared.
    for (int64_t f = 20000; f < 30000; ++f) {
      double d = decoded[2 * (f + lag)] - s_original[2 * f];
      error += d * d;
    }
    if (error < bestError) {
      bestError = error;
      bestLag = lag;
    }
  }
  EXPECT_EQ(bestLag, 0);
  // A lossy copy: the error stays far below the signal (about 14,000 RMS).
  EXPECT_LT(std::sqrt(bestError / 10000), 1500.0);
}

TEST_F(Mp3Decoding, SeeksContinueLikeTheStraightDecode) {
  auto straight = VrSoundDecoder::Open(s_path.c_str());
  ASSERT_TRUE(straight);
  std::vector<int16_t> all = DecodeAll(*straight, 4 * 1000);
  int64_t frames = static_cast<int64_t>(all.size() / 2);
  auto decoder = VrSoundDecoder::Open(s_path.c_str());
  ASSERT_TRUE(decoder);
  std::mt19937 random(15);
  // 1151 to 1153 lie around the first border between MP3 frames, where an error of one in a seek
  // would show. The last target leaves less than a full block.
  std::vector<int64_t> targets = {0, 1, 1151, 1152, 1153, 44100, frames - 500};
  for (int i = 0; i < 12; ++i) targets.push_back(static_cast<int64_t>(random() % static_cast<uint32_t>(frames)));
  for (int64_t target : targets) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(decoder->SeekToFrame(target));
    EXPECT_EQ(decoder->GetNextFrame(), target);
    std::vector<int16_t> block(2 * 3000);
    ASSERT_EQ(decoder->Decode(block.data(), block.size() * 2), VrSoundDecodeResult::Ok);
    // From frames - 500 only 500 frames are sound; the rest of the block has no counterpart in the
    // reference.
    int64_t compared = std::min<int64_t>(3000, frames - target);
    ASSERT_TRUE(std::equal(block.begin(), block.begin() + 2 * compared, all.begin() + 2 * target));
  }
  // Far past the end nothing is left.
  ASSERT_TRUE(decoder->SeekToFrame(frames + 100 * kRate));
  int16_t tail[64];
  EXPECT_EQ(decoder->Decode(tail, sizeof tail), VrSoundDecodeResult::End);
  // Seeking back must revive a decoder that has already reported End. The buffer has room for 32
  // frames, of which 10, or 20 samples, are compared.
  ASSERT_TRUE(decoder->SeekToFrame(frames - 10));
  EXPECT_EQ(decoder->Decode(tail, sizeof tail), VrSoundDecodeResult::Ok);
  EXPECT_TRUE(std::equal(tail, tail + 20, all.begin() + 2 * (frames - 10)));
}

TEST_F(Mp3Decoding, CorruptPacketsAreSkipped) {
  std::ifstream in(s_path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Ensures that the damaged bytes, 20,000 to 23,999, lie in the middle with intact sound on both
  // sides.
  ASSERT_GT(bytes.size(), 40000u);
  std::mt19937 random(3);
  for (size_t i = 20000; i < 24000; ++i) bytes[i] = static_cast<char>(random());
  std::string path = TempPath("corrupt.mp3");
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
  auto decoder = VrSoundDecoder::Open(path.c_str());
  ASSERT_TRUE(decoder);
  std::vector<uint8_t> buffer(4096);
  int64_t decodedFrames = 0;
  VrSoundDecodeResult result;
  while ((result = decoder->Decode(buffer.data(), buffer.size())) == VrSoundDecodeResult::Ok) {
    // Keeps the position after the last good buffer, which is compared below with 80 percent of
    // the original length, 141,218 frames.
    decodedFrames = decoder->GetNextFrame();
  }
  // Damage may cost sound but must not surface as an error: the loop has to stop at the ordinary
  // end.
  EXPECT_EQ(result, VrSoundDecodeResult::End);
  // Most of the sound survives the damaged stretch.
  EXPECT_GT(decodedFrames, static_cast<int64_t>(s_original.size() / 2) * 8 / 10);
  std::remove(path.c_str());
}

}  // namespace
