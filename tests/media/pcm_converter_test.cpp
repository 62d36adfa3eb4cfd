/*
 * Checks the rate converter, its stored low-pass filters, the channel mixer and the sample width
 * converter on made-up signals. A converter is created from its parameters, fed with pushes of
 * frames, read for what is ready, ended with an empty push, read again and freed; Convert does
 * this for the 16-bit tests. Sound quality is measured through amplitude and RMS over the middle
 * of the output, because the filter's start and end distort the edges. The mixer and width tests
 * need no stream state and compare small arrays with values worked out by hand.
 */
#include "media/pcm_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/channel_mixer.h"
#include "media/pcm_lowpass_table.h"
#include "media/sample_width_converter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Every channel of a frame gets the same sample, interleaved. An amplitude of 0.5 peaks at about
// 16384.
std::vector<int16_t> Sine(double frequency, int rate, int frames, int channels, double amplitude = 0.5) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    auto v = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * kPi * frequency * f / rate)));
    for (int c = 0; c < channels; ++c) s[f * channels + c] = v;
  }
  return s;
}

// For each side the rate is followed by bits per sample and bytes per frame, so 16-bit stereo has
// 2 * 2 = 4 bytes.
PcmConvertParams Params16(int channels, int inRate, int outRate) {
  return {0x8001, channels, inRate, 16, 2 * channels, outRate, 16, 2 * channels};
}

// Converts in pushes of the given size (0: one push) and ends the stream.
std::vector<int16_t> Convert(const PcmConvertParams& params, const std::vector<int16_t>& input, int chunk = 0) {
  PcmConverter* converter = PcmConverterCreate(&params);
  std::vector<int16_t> out;
  int frames = static_cast<int>(input.size() / params.channels);
  auto drain = [&] {
    int ready = PcmConverterGetFramesReady(converter);
    // The old size is kept as an offset, not a pointer, since resize may move the samples.
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(ready) * params.channels);
    EXPECT_EQ(PcmConverterRead(converter, out.data() + at, ready), ready);
  };
  int step = chunk > 0 ? chunk : frames;
  for (int done = 0; done < frames; done += step) {
    // The last push takes what is left: 30000 frames in pieces of 9999 end with a push of 3.
    PcmConverterProcess(converter, input.data() + static_cast<size_t>(done) * params.channels,
                        std::min(step, frames - done));
    drain();
  }
  // A null push of 0 frames marks the end, so that frames the filter still held back come out in
  // the final drain.
  PcmConverterProcess(converter, nullptr, 0);
  drain();
  PcmConverterFree(converter);
  return out;
}

// Correlates the first channel with a cosine and a sine and joins both parts, so the phase of the
// tone doesn't matter. The factor 2 / frames scales the result to the peak amplitude.
double Amplitude(double frequency, int rate, const int16_t* samples, int frames, int channels) {
  double re = 0, im = 0;
  for (int f = 0; f < frames; ++f) {
    re += samples[f * channels] * std::cos(2 * kPi * frequency * f / rate);
    im += samples[f * channels] * std::sin(2 * kPi * frequency * f / rate);
  }
  return 2 * std::hypot(re, im) / frames;
}

double Rms(const int16_t* samples, int frames, int channels) {
  double sum = 0;
  // The cast makes product and sum double; a sum of 16-bit squares would soon overflow an int.
  for (int f = 0; f < frames; ++f) sum += static_cast<double>(samples[f * channels]) * samples[f * channels];
  return std::sqrt(sum / frames);
}

// The response of a stored row at f cycles per sample.
double Response(const PcmLowPassRow& row, double f) {
  // The filter is symmetric and only one half is stored, with the centre at index n. Each other
  // coefficient therefore counts twice, as a cosine at its distance n - i from the centre.
  const int n = row.halfLength;
  double a = row.coefficients[n];
  for (int i = 0; i < n; ++i) a += 2 * row.coefficients[i] * std::cos(2 * kPi * (n - i) * f);
  return a;
}

TEST(PcmLowPassTable, EveryRowMeetsItsTargets) {
  // Pairs of a row number and the centre coefficient expected there.
  const double kTelling[][2] = {{0, 0.816023072}, {9, 0.444428299}, {14, 0.296398754}, {28, 0.0678978512}};
  for (int r = 0; r < kPcmLowPassRows; ++r) {
    SCOPED_TRACE(r);
    const PcmLowPassRow& row = kPcmLowPassTable[r];
    if (r > 0) {
      EXPECT_LT(row.threshold, kPcmLowPassTable[r - 1].threshold);
    }
    EXPECT_DOUBLE_EQ(row.passRippleDb, 0.1);
    EXPECT_DOUBLE_EQ(row.stopAttenuationDb, 96.0);
    // A threshold is in 576ths of a cycle per sample, and 0 stands for the narrowest one. With
    // 144, c is 0.25, so a row without the wide transition passes up to 0.205 and stops from
    // 0.255.
    double c = static_cast<double>(row.threshold ? row.threshold : kPcmLowPassNarrowestThreshold) / 576;
    double pass = (row.wideTransition ? 0.81 : 0.82) * c;
    double stop = (row.wideTransition ? 1.04 : 1.02) * c;
    double dc = Response(row, 0);
    // These limits keep the gain for a constant signal within about 0.097 dB of one.
    EXPECT_GE(dc, 0.9889);
    EXPECT_LE(dc, 1.0111);
    double worstPass = 0, worstStop = 0;
    const int kPoints = 8000;
    for (int i = 0; i <= kPoints; ++i) {
      // One loop sweeps both bands: f runs from 0 to the pass edge, g from the stop edge to 0.5,
      // the highest frequency a sampled signal can hold.
      double f = pass * i / kPoints;
      worstPass = std::max(worstPass, std::fabs(20 * std::log10(std::fabs(Response(row, f)))));
      double g = stop + (0.5 - stop) * i / kPoints;
      worstStop = std::max(worstStop, std::fabs(Response(row, g)));
    }
    EXPECT_LE(worstPass, 0.099);
    EXPECT_GE(-20 * std::log10(worstStop), 95.0);
  }
  for (const auto& telling : kTelling) {
    const PcmLowPassRow& row = kPcmLowPassTable[static_cast<int>(telling[0])];
    EXPECT_NEAR(row.coefficients[row.halfLength], telling[1], 0.005) << "row " << telling[0];
  }
}

TEST(PcmConverter, SineAt44100To48000KeepsItsFrequency) {
  std::vector<int16_t> in = Sine(1000, 44100, 44100, 2);
  std::vector<int16_t> out = Convert(Params16(2, 44100, 48000), in);
  ASSERT_EQ(out.size(), 48000u * 2);
  // The strongest component lies at 1 kHz.
  double best = 0, bestFrequency = 0;
  for (double f = 200; f <= 20000; f += 50) {
    // Skips 1000 stereo frames and leaves out the last 1000 of 48000, where the filter runs in and
    // out.
    double a = Amplitude(f, 48000, out.data() + 2 * 1000, 46000, 2);
    if (a > best) {
      best = a;
      bestFrequency = f;
    }
  }
  EXPECT_EQ(bestFrequency, 1000);
  EXPECT_NEAR(best, 0.5 * 32767, 0.01 * 32767);
  EXPECT_NEAR(Amplitude(1000, 48000, out.data() + 2 * 1000, 46000, 2), 0.5 * 32767, 0.01 * 32767);
}

TEST(PcmConverter, ToneAboveTheNewBandIsRemoved) {
  // 15 kHz lies above 11025 Hz, half the new rate, and would fold down to 22050 - 15000 = 7050 Hz
  // if the filter let it through.
  std::vector<int16_t> in = Sine(15000, 44100, 44100, 1, 0.99);
  std::vector<int16_t> out = Convert(Params16(1, 44100, 22050), in);
  ASSERT_EQ(out.size(), 22050u);
  double inRms = Rms(in.data(), 44100, 1);
  double outRms = Rms(out.data() + 1000, 20000, 1);
  // The input RMS is about 22938, so 93 dB less allows an output RMS of only about 0.51. The floor
  // of 1e-3 avoids a division by zero when the output is silent.
  EXPECT_GE(20 * std::log10(inRms / std::max(outRms, 1e-3)), 93.0);
}

TEST(PcmConverter, FrameCountsAtTheEnd) {
  struct Case {
    int inRate, outRate, frames, expected;
  };
  // A fraction of a frame at the end yields a whole one: 1001 frames at half the rate make 500.5,
  // so 501, and 999 from 8000 to 44100 make 5506.99, so 5507.
  for (Case c : {Case{44100, 22050, 1001, 501}, Case{22050, 44100, 1001, 2002}, Case{44100, 44100, 777, 777},
                 Case{44100, 48000, 44100, 48000}, Case{48000, 44100, 48000, 44100}, Case{8000, 44100, 999, 5507},
                 Case{44100, 8000, 4410, 800}}) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
    std::vector<int16_t> in = Sine(440, c.inRate, c.frames, 1);
    EXPECT_EQ(Convert(Params16(1, c.inRate, c.outRate), in).size(), static_cast<size_t>(c.expected));
  }
}

TEST(PcmConverter, PushesInPiecesGiveTheSameSound) {
  struct Case {
    int inRate, outRate;
  };
  for (Case c : {Case{44100, 22050}, Case{22050, 44100}, Case{44100, 48000}, Case{48000, 44100}, Case{32000, 32000}}) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
    std::vector<int16_t> in = Sine(440, c.inRate, 30000, 2);
    // The second channel gets a sawtooth from -10000 to 9999, unlike the sine in the first, so a
    // channel slip at a piece boundary would show.
    for (int i = 0; i < 30000; ++i) in[2 * i + 1] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    std::vector<int16_t> whole = Convert(Params16(2, c.inRate, c.outRate), in);
    // Pieces shorter than the filter, longer than the interpolator's queue, and odd.
    for (int chunk : {7, 1470, 9999}) EXPECT_EQ(Convert(Params16(2, c.inRate, c.outRate), in, chunk), whole) << chunk;
  }
}

TEST(PcmConverter, OutputSaturates) {
  // A full-scale square wave overshoots in the filter.
  std::vector<int16_t> square(4000);
  // Each half wave lasts 50 input samples, which makes 25 output samples at half the rate.
  for (int i = 0; i < 4000; ++i) square[i] = (i / 50) % 2 ? 32767 : -32768;
  std::vector<int16_t> out = Convert(Params16(1, 44100, 22050), square);
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
  // Near the top of each half wave the sound stays at the top (no wrap).
  for (int i = 100; i < 1900; ++i) {
    // Output frame i lies at input sample 2 * i, so i = 115 has phase 30. The limits keep clear of
    // the edges, where the filtered wave is still rising or falling.
    int phase = (2 * i) % 100;
    if (phase > 10 && phase < 40) {
      EXPECT_GT(out[i] * ((2 * i / 50) % 2 ? 1 : -1), 30000) << i;
    }
  }

  std::vector<uint8_t> square8(4000);
  // 8-bit samples are unsigned with silence at 128, so full scale is 0 and 255.
  for (int i = 0; i < 4000; ++i) square8[i] = (i / 50) % 2 ? 255 : 0;
  PcmConvertParams p8{0x8001, 1, 44100, 8, 1, 22050, 8, 1};
  PcmConverter* converter = PcmConverterCreate(&p8);
  PcmConverterProcess(converter, square8.data(), 4000);
  std::vector<uint8_t> out8(PcmConverterGetFramesReady(converter));
  PcmConverterRead(converter, out8.data(), static_cast<int>(out8.size()));
  PcmConverterFree(converter);
  // Adding 100 to i, not subtracting it from the unsigned size, avoids a wrap if few frames came
  // out.
  for (size_t i = 100; i + 100 < out8.size(); ++i) {
    int phase = (2 * static_cast<int>(i)) % 100;
    if (phase > 10 && phase < 40) {
      EXPECT_GT(std::abs(out8[i] - 128), 110) << i;
    }
  }
}

TEST(PcmConverter, FullScale32BitInputDoesNotOverflow) {
  // Only 647 below the largest 32-bit value, so even a slight gain in the filter has to be
  // clamped.
  std::vector<int32_t> in(3000, 2147483000);
  PcmConvertParams p{0x8001, 1, 44100, 32, 4, 44100, 32, 4};
  PcmConverter* converter = PcmConverterCreate(&p);
  std::vector<int32_t> out(3000);
  PcmConverterProcess(converter, in.data(), 3000);
  // Fewer than 3000 frames may be ready before the end is marked. The returned count places the
  // second read right behind the first.
  int got = PcmConverterRead(converter, out.data(), 3000);
  PcmConverterProcess(converter, nullptr, 0);
  got += PcmConverterRead(converter, out.data() + got, 3000 - got);
  PcmConverterFree(converter);
  ASSERT_EQ(got, 3000);
  for (int i = 100; i < 2900; ++i) EXPECT_GT(out[i], 2100000000) << i;
}

TEST(ChannelMixer, Mixes) {
  int16_t stereo[] = {-3, -3, 1000, -1000, 32767, 32767};
  int16_t mono[3];
  ClChannelMixer::Create(16, 2, 1)->Mix(3, stereo, mono);
  EXPECT_EQ(mono[0], -2);  // each half truncated toward zero
  EXPECT_EQ(mono[1], 0);
  // Halving before adding can't overflow: 32767 / 2 gives 16383, and twice that is 32766.
  EXPECT_EQ(mono[2], 32766);

  int16_t up[6];
  int16_t one[] = {5, -7, 32767};
  ClChannelMixer::Create(16, 1, 2)->Mix(3, one, up);
  EXPECT_EQ(std::vector<int16_t>(up, up + 6), (std::vector<int16_t>{5, 5, -7, -7, 32767, 32767}));

  // Three frames of six channels: all at the top, all at the bottom, and the first channel alone
  // at 1000.
  int16_t six[] = {32767,  32767,  32767,  32767, 32767, 32767, -32768, -32768, -32768,
                   -32768, -32768, -32768, 1000,  0,     0,     0,      0,      0};
  int16_t two[6];
  ClChannelMixer::Create(16, 6, 2)->Mix(3, six, two);
  EXPECT_GE(two[0], 32700);
  EXPECT_EQ(two[0], two[1]);
  EXPECT_LE(two[2], -32700);
  EXPECT_EQ(two[4], 374);  // front left alone, normalised
  EXPECT_EQ(two[5], 0);

  int16_t toSix[12];
  ClChannelMixer::Create(16, 1, 6)->Mix(2, one, toSix);
  // Mono goes to the first of the six channels only; the other five are set to zero.
  EXPECT_EQ(std::vector<int16_t>(toSix, toSix + 12), (std::vector<int16_t>{5, 0, 0, 0, 0, 0, -7, 0, 0, 0, 0, 0}));

  uint8_t bytes[] = {128, 255, 0, 0};
  uint8_t byteMono[2];
  ClChannelMixer::Create(8, 2, 1)->Mix(2, bytes, byteMono);
  EXPECT_EQ(byteMono[0], 191);  // (0 + 127 << 24) / 2, top byte 63, + 128
  EXPECT_EQ(byteMono[1], 0);
}

TEST(SampleWidthConverter, ConvertsEachPair) {
  uint8_t u8[] = {0, 128, 255};
  int16_t s16[] = {-32768, 0, 32767};
  int32_t s32[] = {INT32_MIN, 0, INT32_MAX};
  int16_t to16[3];
  int32_t to32[3];
  uint8_t to8[3];
  // Create takes the bytes per input sample, the bytes per output sample and the channels.
  // Widening shifts without filling the low bits: 255 becomes 127 * 256 = 32512, not 32767.
  ClSampleWidthConverter::Create(1, 2, 1)->Convert(3, u8, to16);
  EXPECT_EQ(std::vector<int16_t>(to16, to16 + 3), (std::vector<int16_t>{-32768, 0, 32512}));
  // The count is in frames, so one frame of three channels converts all three samples.
  ClSampleWidthConverter::Create(1, 4, 3)->Convert(1, u8, to32);
  EXPECT_EQ(std::vector<int32_t>(to32, to32 + 3), (std::vector<int32_t>{INT32_MIN, 0, 127 << 24}));
  ClSampleWidthConverter::Create(2, 1, 1)->Convert(3, s16, to8);
  // Narrowing keeps the top byte and adds 128: 32767 gives 127 + 128 = 255.
  EXPECT_EQ(std::vector<uint8_t>(to8, to8 + 3), (std::vector<uint8_t>{0, 128, 255}));
  ClSampleWidthConverter::Create(2, 4, 1)->Convert(3, s16, to32);
  EXPECT_EQ(std::vector<int32_t>(to32, to32 + 3), (std::vector<int32_t>{INT32_MIN, 0, 32767 << 16}));
  ClSampleWidthConverter::Create(4, 1, 1)->Convert(3, s32, to8);
  EXPECT_EQ(std::vector<uint8_t>(to8, to8 + 3), (std::vector<uint8_t>{0, 128, 255}));
  ClSampleWidthConverter::Create(4, 2, 1)->Convert(3, s32, to16);
  EXPECT_EQ(std::vector<int16_t>(to16, to16 + 3), (std::vector<int16_t>{-32768, 0, 32767}));
  ClSampleWidthConverter::Create(2, 2, 3)->Convert(1, s16, to16);
  EXPECT_EQ(std::vector<int16_t>(to16, to16 + 3), (std::vector<int16_t>{-32768, 0, 32767}));
}

}  // namespace
