/*
 * Checks how a sample block converts between frame positions and time at 27000000 ticks per
 * second, and who owns its samples. A block either allocates its own buffer or views memory of the
 * caller, which it must not free. A failed allocation leaves an empty block with no data and a
 * count of 0.
 */
#include "core/sample_block.h"

#include "plugin_api/plugin_contract.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SampleBlock, TicksAndPositions) {
  ClSampleBlock& block = *new ClSampleBlock(16, ClSampleFormat::Pcm(2, 48000, 16), 0);
  ASSERT_TRUE(block.OwnsBuffer());
  EXPECT_EQ(block.GetFormat().bytesPerFrame, 4);
  block.SetTime(ClTime(int64_t{27000000}));
  EXPECT_EQ(block.GetPosition(), 48000);
  // One frame at 48000 Hz lasts 27000000 / 48000 = 562.5 ticks.
  block.SetPosition(1);
  EXPECT_EQ(block.GetTime().GetTicks(), 562) << "562.5 truncated";
  block.SetTime(ClTime(1800.0));  // the longest show
  // 1800 s * 48000 Hz = 86400000 frames; the same time is 48600000000 ticks, which needs more than
  // 32 bits.
  EXPECT_EQ(block.GetPosition(), 86400000);
  EXPECT_EQ(block.GetTime(), ClTime(1800.0));
  memset(block.GetData(), 0x55, 16 * 4);  // the whole buffer is there
  block.Release();
}

TEST(SampleBlock, ZeroRateGivesZero) {
  ClSampleFormat format = ClSampleFormat::Pcm(1, 0, 8);
  ClSampleBlock& block = *new ClSampleBlock(4, format, 99);
  // With a rate of 0 the conversion cannot divide, so position 99 still gives time 0.
  EXPECT_EQ(block.GetTime().GetTicks(), 0);
  block.SetTime(ClTime(5.0));
  EXPECT_EQ(block.GetPosition(), 0);
  block.Release();
}

TEST(SampleBlock, ViewsAndFailedAllocations) {
  uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ClSampleBuffer view{};
  view.Attach(samples, 2, nullptr);
  EXPECT_EQ(view.data, samples);
  const ClSampleFormat stereo = ClSampleFormat::Pcm(2, 44100, 16);
  view.Attach(samples, 2, &stereo);
  ClSampleBlock* block = new ClSampleBlock(view, 44100);
  EXPECT_FALSE(block->OwnsBuffer());
  EXPECT_EQ(block->GetData(), samples);
  EXPECT_EQ(block->GetTime(), ClTime(1.0));
  block->Release();  // the caller's samples stay
  EXPECT_EQ(samples[7], 8);

  // In turn: no frames, a negative count, frames of zero bytes, and a request of about 2.9e17
  // bytes, whose size would wrap in 32 bits.
  const struct {
    int32_t count;
    ClSampleFormat format;
  } failing[] = {{0, stereo},
                 {-4, stereo},
                 {4, ClSampleFormat::Pcm(2, 44100, 0)},
                 {0x7FFFFFFF, ClSampleFormat::Pcm(0x7FFF, 44100, 0x7FF8)}};  // far beyond the heap
  for (const auto& f : failing) {
    ClSampleBlock empty(f.count, f.format, 0);
    EXPECT_FALSE(empty.OwnsBuffer());
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
  }

  ClSampleBuffer buffer{stereo, 0, nullptr};
  ASSERT_TRUE(buffer.Allocate(10, nullptr));
  EXPECT_EQ(buffer.count, 10);
  EXPECT_FALSE(buffer.Allocate(0, nullptr)) << "the old data is freed first";
  EXPECT_EQ(buffer.data, nullptr);
  // Free must accept a buffer that is already empty.
  buffer.Free();
}

TEST(SampleBlock, FromAudioRequest) {
  int16_t samples[8] = {};
  PLGAudioRequest request{ClSampleFormat::Pcm(2, 48000, 16), 4, samples, 96000};
  ClSampleBlock* block = new ClSampleBlock(request);
  EXPECT_EQ(block->GetData(), reinterpret_cast<uint8_t*>(samples));
  EXPECT_EQ(block->GetCount(), 4);
  EXPECT_EQ(block->GetFormat().bytesPerFrame, 4);
  EXPECT_FALSE(block->OwnsBuffer());
  // Position 96000 at 48000 Hz is 2 seconds.
  EXPECT_EQ(block->GetTime(), ClTime(2.0));
  block->Release();
}
