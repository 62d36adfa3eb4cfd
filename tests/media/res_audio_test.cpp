/*
 * Checks what ClResAudio serves against the samples written to a sound file, or against one
 * straight run of VrSoundDecoder over it. The fixture owns a resource manager and at most one
 * opened resource: Open stores it in m_audio, Read asks it for a block, and TearDown gives it
 * back, so Read needs an Open before it. Sounds go by path through GetByFile or, for embedded
 * ones, from a project node through CreateFromNode. Damaged, empty or out-of-range input must end
 * in an exception or a null decoder.
 */
#include "media/res_audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/ref_ptr.h"
#include "core/sample_block.h"
#include "media/support/media_fixture.h"
#include "support/file_contents.h"
#include "support/peak_memory.h"
#include "support/sound_files.h"

namespace {

constexpr int kRate = 44100;
// Two channels of 16 bits. It turns frame positions into byte offsets, so it holds for the stereo
// files here and not for the mono ones.
constexpr int kFrameBytes = 4;

class ResAudioTest : public testmedia::MediaTest {
 protected:
  // The order matters: the resource gives back its user while its manager still exists, and the
  // manager goes before the base fixture cleans up. Tests that never call Open leave m_audio null.
  void TearDown() override {
    if (m_audio) m_audio->RemoveUser();
    m_manager.reset();
    MediaTest::TearDown();
  }

  // Keeps one resource only. A second Open in the same test would overwrite the pointer, and the
  // user taken by the first would never be given back.
  ClResAudio* Open(const std::string& path, bool measure = true) {
    m_audio = ClResAudio::GetByFile(m_manager.get(), path.c_str(), measure);
    return m_audio;
  }

  // A block of the resource's format at the frame position, read.
  std::vector<uint8_t> Read(int64_t position, int frames) {
    ClSampleFormat format = ClSampleFormat::Pcm(2, kRate, 16);
    // The block takes the resource's own format, so the size of the copy below follows its
    // bytesPerFrame.
    m_audio->GetFormat(&format);
    ClSampleBlock block(frames, format, position);
    m_audio->ReadAt(block);
    const uint8_t* data = block.GetData();
    // Copied out, as the block ends with this function.
    return std::vector<uint8_t>(data, data + static_cast<size_t>(frames) * format.bytesPerFrame);
  }

  std::unique_ptr<ClResourceManager> m_manager = std::make_unique<ClResourceManager>();
  ClResAudio* m_audio = nullptr;
};

TEST_F(ResAudioTest, WindowsServeTheWaveFileByteForByte) {
  // Five seconds are 882,000 bytes, so the file spans more than two windows of 352,800 bytes (two
  // seconds of 44,100 frames of 4 bytes).
  const int frames = 5 * kRate;
  std::vector<int16_t> ramp = testsound::NumberedRamp(frames);
  const auto* bytes = reinterpret_cast<const uint8_t*>(ramp.data());
  std::string path = Path("ramp.wav");
  testsound::WriteWav(path, ramp, 2, kRate);
  ClResAudio* audio = Open(path);
  EXPECT_EQ(audio->GetType(), RESOURCE_TYPE_AUDIO);
  EXPECT_EQ(audio->GetTotalBytes(), static_cast<int64_t>(frames) * kFrameBytes);
  EXPECT_EQ(audio->GetLength(), ClTime(5.0));
  ClSampleFormat format{};
  audio->GetFormat(&format);
  EXPECT_EQ(format.formatTag, SAMPLE_FORMAT_PCM);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.samplesPerSecond, kRate);
  EXPECT_EQ(format.bytesPerFrame, 4);
  EXPECT_EQ(format.bitsPerSample, 16);

  // The size check keeps memcmp inside the ramp. A failed ASSERT leaves only this lambda, and the
  // test goes on with the next read.
  auto expect = [&](int64_t firstByte, const std::vector<uint8_t>& got) {
    ASSERT_LE(firstByte + static_cast<int64_t>(got.size()), static_cast<int64_t>(ramp.size() * 2));
    EXPECT_EQ(std::memcmp(got.data(), bytes + firstByte, got.size()), 0) << "from byte " << firstByte;
  };
  expect(0, Read(0, 1024));  // bytes 0 to 4095
  // A block at 1.5 s starts at byte 264,600.
  ClSampleBlock timed(1024, ClSampleFormat::Pcm(2, kRate, 16), 0);
  // The time replaces the position 0 the block was made with: 1.5 x 44,100 = 66,150 frames.
  timed.SetTime(ClTime(1.5));
  audio->ReadAt(timed);
  EXPECT_EQ(timed.GetPosition() * kFrameBytes, 264600);
  EXPECT_EQ(std::memcmp(timed.GetData(), bytes + 264600, 4096), 0);
  // Blocks straddling the first window's end (352,800 bytes) join both
  // windows, one frame before the end included.
  expect(352800 - 400, Read((352800 - 400) / 4, 1024));
  // Frame 88,199 is the last of the first window: 4 bytes come from it and the other 4,092 from
  // what follows. The read before took 400 bytes from the first window.
  expect(352800 - 4, Read((352800 - 4) / 4, 1024));
  // A block larger than two seconds grows the window.
  expect(8 * 4, Read(8, 3 * kRate));
  // Past the end only silence; a block over the end is silent after it.
  std::vector<uint8_t> over = Read(frames - 100, 1024);
  // 100 of the 1,024 frames are still sound, which is 400 bytes; the remaining 924 frames must be
  // zero.
  expect(static_cast<int64_t>(frames - 100) * 4, std::vector<uint8_t>(over.begin(), over.begin() + 400));
  EXPECT_TRUE(std::all_of(over.begin() + 400, over.end(), [](uint8_t b) { return b == 0; }));
  std::vector<uint8_t> past = Read(frames + 5000, 1024);
  EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](uint8_t b) { return b == 0; }));
  // Before the start: silence, then the sound from frame 0.
  std::vector<uint8_t> early = Read(-10, 100);
  // Ten frames lie before the start, 40 bytes of silence; the other 90 frames must match the file
  // from byte 0.
  EXPECT_TRUE(std::all_of(early.begin(), early.begin() + 40, [](uint8_t b) { return b == 0; }));
  expect(0, std::vector<uint8_t>(early.begin() + 40, early.end()));
}

TEST_F(ResAudioTest, Mp3ReadsMatchOneStraightDecode) {
  // The extra 321 frames keep the length from being a whole number of blocks: the last one starts
  // at frame 308,700 and runs 1,149 frames past the end.
  std::vector<int16_t> music = testsound::Music(kRate, 7 * kRate + 321);
  std::string path = Path("music.mp3");
  ASSERT_TRUE(testsound::WriteMp3(path, music, 2, kRate));
  std::vector<uint8_t> straight;
  {
    auto decoder = VrSoundDecoder::Open(path.c_str());
    ASSERT_TRUE(decoder);
    std::vector<uint8_t> chunk(65536);
    // Each Ok appends the whole chunk; the first other result ends the loop and appends nothing.
    while (decoder->Decode(chunk.data(), chunk.size()) == VrSoundDecodeResult::Ok) {
      straight.insert(straight.end(), chunk.begin(), chunk.end());
    }
  }
  ClResAudio* audio = Open(path);
  const int64_t total = static_cast<int64_t>(music.size() / 2) * kFrameBytes;
  // The length reported for an MP3 may be off by a tenth of a second, 17,640 bytes either way.
  EXPECT_NEAR(static_cast<double>(audio->GetTotalBytes()), static_cast<double>(total), kRate * kFrameBytes * 0.1);
  // Cut or filled with zeros to eight blocks past the end, so that the last block compares within
  // the buffer and silence is expected where the decode gave nothing.
  straight.resize(static_cast<size_t>(total) + 8 * 1470 * kFrameBytes, 0);

  // Sequential blocks of the playback's size, over the whole file.
  const int kBlock = 1470;
  for (int64_t position = 0; position * kFrameBytes < total; position += kBlock) {
    std::vector<uint8_t> got = Read(position, kBlock);
    ASSERT_EQ(std::memcmp(got.data(), straight.data() + position * kFrameBytes, got.size()), 0) << position;
  }
  // After a jump the following blocks continue exactly.
  std::mt19937 random(11);
  for (int jump = 0; jump < 6; ++jump) {
    // Starts at least five blocks before the end, so the four blocks read from here stay inside
    // the sound. The fixed seed repeats the same jumps in each run.
    int64_t position = static_cast<int64_t>(random() % static_cast<uint32_t>(total / kFrameBytes - 5 * kBlock));
    for (int i = 0; i < 4; ++i, position += kBlock) {
      std::vector<uint8_t> got = Read(position, kBlock);
      ASSERT_EQ(std::memcmp(got.data(), straight.data() + position * kFrameBytes, got.size()), 0) << position;
    }
  }
}

TEST_F(ResAudioTest, ResourcesAreSharedAndFailuresReported) {
  std::string path = Path("tone.wav");
  testsound::WriteWav(path, testsound::Tone(440, 22050, 22050, 1, 0.5), 1, 22050);
  ClResAudio* audio = Open(path);
  // The same path gives the same object with one more user. That user is given back below, and
  // TearDown gives back the first.
  ClResAudio* again = ClResAudio::GetByFile(m_manager.get(), path.c_str(), false);
  EXPECT_EQ(again, audio);
  EXPECT_EQ(audio->IsInUse(), 2);
  again->RemoveUser();
  ClResID id;
  audio->GetResID(id);
  EXPECT_FALSE(IsNullResID(id));

  std::string broken = Path("broken.mp3");
  testsound::WriteWav(broken, {}, 1, 22050);
  // Opening the stream empties the wave file just written, and the temporary closes at the end of
  // the statement, so the text is on disk before the load.
  std::ofstream(broken, std::ios::binary) << "not a sound file at all";
  try {
    ClResAudio::GetByFile(m_manager.get(), broken.c_str(), true);
    FAIL() << "no exception";
  } catch (const ClErrSoundLoadFile& error) {
    EXPECT_EQ(error.GetMessageId(), 6127u);
    EXPECT_NE(std::string(error.GetText()).find(broken), std::string::npos);
  }
  // An empty path is reported as a program error, not as a sound that failed to load.
  EXPECT_THROW(ClResAudio::GetByFile(m_manager.get(), "", true), ClErrProgram);
}

TEST_F(ResAudioTest, RatesAndChannelCountsBeyondTheSoundPathAreRefused) {
  // 1,075,773,440 Hz overflows bytes per second; 134 MHz would size a
  // window of a gigabyte.
  for (const char* name : {"wave-rate-1075773440.wav", "wave-rate-134225728.wav"}) {
    const std::string path = std::string(VR_TEST_DATA_DIR "/media/") + name;
    EXPECT_THROW(ClResAudio::GetByFile(m_manager.get(), path.c_str(), true), ClErrSoundLoadFile) << name;
    EXPECT_EQ(VrSoundDecoder::Open(path.c_str()), nullptr) << name;
  }
  // The edges: 768 kHz is sound, one hertz more is not; nine channels are refused.
  const struct {
    int channels, rate;
    bool opens;
  } cases[] = {{1, 768000, true}, {1, 768001, false}, {8, 8000, true}, {9, 8000, false}};
  for (const auto& c : cases) {
    const std::string path = Path("edge.wav");
    testsound::WriteWav(path, std::vector<int16_t>(static_cast<size_t>(c.channels) * 64, 0), c.channels, c.rate);
    EXPECT_EQ(VrSoundDecoder::Open(path.c_str()) != nullptr, c.opens) << c.channels << " x " << c.rate;
  }
}

TEST_F(ResAudioTest, AnEmbeddedSoundClaimingMoreThanItHoldsIsRefusedWithoutItsClaim) {
  // Three bytes stored, 4,294,967,295 claimed: refused with the sound's
  // error, and nothing near the claim is ever allocated.
  const vrtest::PeakMemory peak;
  const auto expectRefused = [&](CTAFStoreNode* node, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    try {
      ClResAudio::CreateFromNode(m_manager.get(), node);
      ADD_FAILURE() << what << ": the damaged sound loaded";
    } catch (const ClErrSoundLoadFile& error) {
      EXPECT_NE(std::string(error.GetText()).find("a.wav"), std::string::npos) << what << ": " << error.GetText();
    }
  };
  {
    testmedia::Document document(VR_TEST_DATA_DIR "/show/project-embedded-sound-4gib.vxp", false);
    ASSERT_NE(document.Root(), nullptr);
    CTAFNodeRef resources(document.Root()->OpenChild("Resources"));
    ASSERT_TRUE(resources);
    CTAFNodeRef node(resources->OpenChild("A"));
    expectRefused(node.get(), "the file");
  }
  // The same bytes in a container: a claim of the stored size, beyond the
  // bytes it stands for, and no claim at all are refused the same way.
  testmedia::Document document(Path("claims.vxp"));
  const uint8_t bytes[] = {0, 0, 0};
  // Three bytes are stored, so 4 is the smallest claim above them. Each round overwrites the same
  // entry.
  for (const DWORD claim : {0xFFFFFFFFu, 4u, 0u}) {
    CTAFNodeRef node(document.Root()->OpenOrCreateChild("Entry"));
    node->SetString("AudioName", "a.wav");
    node->SetBinary("OrigAudio", bytes, sizeof bytes);
    node->SetDword("OrigSize", claim);
    expectRefused(node.get(), std::to_string(claim).c_str());
  }
  EXPECT_LT(peak.BytesAboveStart(), vrtest::kRefusedLoadBytes);
}

TEST_F(ResAudioTest, EmbeddedSoundIsRecreatedInATemporaryFile) {
  std::string path = Path("voice.wav");
  std::vector<int16_t> ramp = testsound::NumberedRamp(30000);
  testsound::WriteWav(path, ramp, 2, kRate);
  ClResAudio* audio = Open(path);
  // Set by hand, so that the level found after loading can be recognised as the saved one.
  audio->SetPeakLevel(0.25);
  audio->SetEmbedded();
  testmedia::Document document(Path("project.vxp"));
  CTAFStoreNode* node = document.Root()->OpenOrCreateChild("Entry");
  audio->Save(node);
  EXPECT_EQ(node->GetDword("OrigSize", 0), vrtest::ReadFileBytes(path).size());

  ClResAudio* loaded = ClResAudio::CreateFromNode(m_manager.get(), node);
  // This node is held by a plain pointer and needs its own Release. The reads below work after it.
  node->Release();
  ASSERT_TRUE(loaded);
  char name[MAX_PATH];
  loaded->GetFileName(name);
  EXPECT_NE(std::string(name), path);
  EXPECT_EQ(std::string(name).substr(std::string(name).size() - 4), ".wav");
  EXPECT_TRUE(loaded->IsEmbedded());
  EXPECT_DOUBLE_EQ(loaded->GetPeakLevel(), 0.25);
  // Frame 500 is sample 1,000 of the stereo ramp, and 1,000 frames are 4,000 bytes.
  ClSampleBlock block(1000, ClSampleFormat::Pcm(2, kRate, 16), 500);
  loaded->ReadAt(block);
  EXPECT_EQ(std::memcmp(block.GetData(), ramp.data() + 1000, 4000), 0);
  // Not held in m_audio, so TearDown would not give it back.
  loaded->RemoveUser();
}

TEST_F(ResAudioTest, ThreadsShareOneResource) {
  std::string path = Path("shared.wav");
  std::vector<int16_t> ramp = testsound::NumberedRamp(4 * kRate);
  testsound::WriteWav(path, ramp, 2, kRate);
  ClResAudio* audio = Open(path);
  std::atomic<int> mismatches{0};
  auto reader = [&](int seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 60; ++i) {
      // Starts below three seconds, so 512 frames more still end inside the four-second ramp.
      int64_t position = random() % (3 * kRate);
      ClSampleBlock block(512, ClSampleFormat::Pcm(2, kRate, 16), position);
      audio->ReadAt(block);
      if (std::memcmp(block.GetData(), ramp.data() + 2 * position, 2048) != 0) ++mismatches;
      // Drops the cache in rounds 0, 20 and 40 of each thread while the others may be reading;
      // their bytes must still match.
      if (i % 20 == 0) audio->ResetSampleCache();
    }
  };
  std::thread a(reader, 1), b(reader, 2), c(reader, 3);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
