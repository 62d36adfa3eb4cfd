/*
 * Runs the three kinds of stage over one shared queue scheme that is addressed by stream position.
 * Push and PushEnd only note the input and work out how many frames can be made; Run then moves
 * the queue, refills it and produces in turn. m_base + m_fill is the number of stream samples
 * taken in so far, and m_produced the number of frames given out; the position of the next output
 * follows from m_produced alone. This lets a stream be cut into blocks of differing sizes without
 * a break in phase.
 */
#include "media/pcm_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "media/pcm_lowpass_table.h"

namespace {

// Queue lengths are in samples per channel. A low-pass output needs N samples on both sides of its
// centre, so that queue must hold at least 2N + 1.
constexpr int32_t kUpsamplerQueue = 2048;
constexpr int32_t kLowPassQueue = 108192;
constexpr int32_t kInterpolatorQueue = 8192;
// Silence queued at the end so that the last outputs can be formed.
constexpr int64_t kEndSilenceFrames = 200;
// With 28 fraction bits, 1.0 is stored as 268435456, so a tap times its gain must stay below 8 in
// size to fit 32 bits.
constexpr int kFixedFractionBits = 28;
// Half a unit, added before the right shift, rounds to the nearest value instead of down.
constexpr int64_t kFixedRounding = int64_t{1} << (kFixedFractionBits - 1);
constexpr int kInterpolationBits = 30;
constexpr int64_t kInterpolationRounding = int64_t{1} << (kInterpolationBits - 1);
// Lets a cut-off that should equal a row's threshold still take that row when the division comes
// out slightly low.
constexpr double kRowChoiceBias = 0.1;
constexpr int32_t kUnsignedByteSilence = 128;

int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates towards zero, so -1 / 3 gives 0; the correction below makes it -1.
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int32_t Saturate32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t PcmGcd(int32_t a, int32_t b) {
  while (b != 0) {
    int32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

void PcmPackFrame(const int32_t* samples, int channels, int bits, uint8_t* out) {
  if (bits <= 8) {
    // Moves the signed range to unsigned bytes: -128 becomes 0, silence 128 and 127 becomes 255.
    for (int i = 0; i < channels; ++i) out[i] = static_cast<uint8_t>(std::clamp(samples[i], -128, 127) + 128);
  } else if (bits <= 16) {
    for (int i = 0; i < channels; ++i) {
      int16_t v = static_cast<int16_t>(std::clamp(samples[i], -32768, 32767));
      std::memcpy(out + 2 * i, &v, 2);
    }
  } else if (bits <= 24) {
    for (int i = 0; i < channels; ++i) std::memcpy(out + 3 * i, &samples[i], 3);
  } else {
    std::memcpy(out, samples, 4 * static_cast<size_t>(channels));
  }
}

PcmStage::PcmStage(Kind kind, int channels, int32_t queueLength, PcmStageInput input)
    : m_kind(kind),
      m_channels(channels),
      m_length(queueLength),
      m_queue(static_cast<size_t>(channels) * queueLength, 0),
      m_input(input) {
  // Rounds the width up to whole bytes, so 12 bits are read as 16 and 20 bits as 24.
  m_input.bits = (input.bits + 7) / 8 * 8;
}

std::unique_ptr<PcmStage> PcmStage::MakeUpsampler(int channels, int32_t factor, PcmStageInput input) {
  std::unique_ptr<PcmStage> stage(new PcmStage(Kind::Upsampler, channels, kUpsamplerQueue, input));
  stage->m_inputRate = 1;
  stage->m_outputRate = factor;
  return stage;
}

int PcmStage::ChooseLowPassRow(double cutOff, int32_t rate) {
  // A cut-off of 73.5 at rate 294 gives 144.1. Since thresholds fall from row to row, the first
  // one not above this is the closest from below.
  double x = cutOff * kPcmLowPassCutOffScale / rate + kRowChoiceBias;
  for (int row = 0; row < kPcmLowPassRows; ++row) {
    if (kPcmLowPassTable[row].threshold <= x) return row;
  }
  return kPcmLowPassRows - 1;
}

std::unique_ptr<PcmStage> PcmStage::MakeLowPass(int channels, int32_t rate, double cutOff, double gain,
                                                PcmStageInput input) {
  std::unique_ptr<PcmStage> stage(new PcmStage(Kind::LowPass, channels, kLowPassQueue, input));
  stage->m_inputRate = stage->m_outputRate = 1;
  stage->m_row = ChooseLowPassRow(cutOff, rate);
  const PcmLowPassRow& row = kPcmLowPassTable[stage->m_row];
  stage->m_halfLength = row.halfLength;
  stage->m_fixed.resize(static_cast<size_t>(row.halfLength) + 1);
  for (int i = 0; i <= row.halfLength; ++i) {
    // Folding the gain into the taps spares a multiplication per sample: gain 2 and a coefficient
    // of 0.25 are stored as 134217728.
    stage->m_fixed[i] = static_cast<int32_t>(std::round(gain * row.coefficients[i] * (1 << kFixedFractionBits)));
  }
  // N cleared samples lead the queue: the stream before its start is silent.
  stage->m_base = -row.halfLength;
  // Base plus fill is 0 here, so the leading silence does not count as frames taken in.
  stage->m_fill = row.halfLength;
  return stage;
}

std::unique_ptr<PcmStage> PcmStage::MakeInterpolator(int channels, int32_t inputRate, int32_t outputRate,
                                                     PcmStageInput input) {
  std::unique_ptr<PcmStage> stage(new PcmStage(Kind::Interpolator, channels, kInterpolatorQueue, input));
  int32_t g = PcmGcd(inputRate, outputRate);
  stage->m_inputRate = inputRate / g;
  stage->m_outputRate = outputRate / g;
  // Rounds 2^30 / q so that mixing can multiply and shift instead of divide; q = 80 gives
  // 13421773.
  stage->m_reciprocal = ((int64_t{1} << kInterpolationBits) + stage->m_outputRate / 2) / stage->m_outputRate;
  return stage;
}

// Frames that a stream of held samples permits, less those already produced. It serves both for
// the queue as it stands and for frames pushed but not yet queued.
int64_t PcmStage::AllowedBy(int64_t held) const {
  switch (m_kind) {
    case Kind::Upsampler:
      return held * m_outputRate - m_produced;
    case Kind::LowPass:
      // Output i is centred on sample i and needs sample i + N, so the last N samples held have to
      // wait for more input.
      return std::max<int64_t>(held - m_halfLength - m_produced, 0);
    case Kind::Interpolator:
      if (held <= 0) return 0;
      // Keeps the right-hand neighbour of each fractional position within the held samples. At 2:1
      // with 5 samples held it gives (4 + 1) / 2 = 2 outputs, at positions 0 and 2.
      return std::max<int64_t>(FloorDiv((held - 1) * m_outputRate + 1, m_inputRate) - m_produced, 0);
  }
  return 0;
}

int64_t PcmStage::Allowed() const { return AllowedBy(m_base + m_fill); }

void PcmStage::Push(const void* frames, int64_t count) {
  if (count <= 0 || m_ended) return;
  // Replaces the pointer of an earlier push, so a Run is needed between two pushes.
  m_inputPointer = static_cast<const uint8_t*>(frames);
  m_inputRemaining = count;
  m_available = std::max<int64_t>(AllowedBy(m_base + m_fill + count), 0);
}

void PcmStage::PushEnd() {
  if (m_ended) {
    m_available = 0;
    return;
  }
  // Counts the real frames before the remaining input is replaced by silence below.
  int64_t held = m_base + m_fill + m_inputRemaining;
  m_ended = true;
  m_inputPointer = nullptr;
  switch (m_kind) {
    case Kind::Upsampler:
      m_inputRemaining = kEndSilenceFrames;
      m_available = std::max<int64_t>(held * m_outputRate - m_produced, 0);
      break;
    case Kind::LowPass:
      // N silent samples complete the window of the last real frame, so the filter gives out as
      // many frames as it took in.
      m_inputRemaining = m_halfLength;
      m_available = std::max<int64_t>(held - m_produced, 0);
      break;
    case Kind::Interpolator: {
      // The whole stream's length at the new rate, rounded to nearest: 1000 frames at 147:80 make
      // 80073 / 147 = 544.
      int64_t total = (held * m_outputRate + m_inputRate / 2) / m_inputRate;
      m_available = std::max<int64_t>(total - m_produced, 0);
      m_inputRemaining = m_available != 0 ? kEndSilenceFrames : 0;
      break;
    }
  }
}

// Fills the free end of the queue, splitting interleaved frames into one run of samples per
// channel. What does not fit stays in the input until Run has moved the queue.
void PcmStage::TopUp() {
  int64_t count = std::min<int64_t>(m_length - m_fill, m_inputRemaining);
  if (count <= 0) return;
  const int64_t at = m_fill;
  if (m_ended) {
    for (int c = 0; c < m_channels; ++c) std::fill_n(Channel(c) + at, count, 0);
  } else if (m_input.bits == 16 && m_channels == 2 && m_input.stride == 4) {
    // Tightly packed 16-bit stereo is split in a single pass, with the same result as the general
    // branch, which walks the input once per channel.
    int32_t* left = Channel(0) + at;
    int32_t* right = Channel(1) + at;
    const uint8_t* in = m_inputPointer;
    for (int64_t i = 0; i < count; ++i, in += 4) {
      int16_t pair[2];
      std::memcpy(pair, in, 4);
      left[i] = pair[0];
      right[i] = pair[1];
    }
  } else {
    const int width = m_input.bits;
    const int stride = m_input.stride;
    for (int c = 0; c < m_channels; ++c) {
      int32_t* dst = Channel(c) + at;
      const uint8_t* in = m_inputPointer;
      if (width <= 8) {
        in += c;
        for (int64_t i = 0; i < count; ++i, in += stride) dst[i] = *in - kUnsignedByteSilence;
      } else if (width <= 16) {
        in += 2 * c;
        for (int64_t i = 0; i < count; ++i, in += stride) {
          int16_t v;
          std::memcpy(&v, in, 2);
          dst[i] = v;
        }
      } else if (width <= 24) {
        in += 3 * c;
        for (int64_t i = 0; i < count; ++i, in += stride) {
          // Puts the three bytes at the top of the word so that the shift back by 8 extends the
          // sign: FF FF FF becomes -1.
          dst[i] = static_cast<int32_t>(static_cast<uint32_t>(in[0]) << 8 | static_cast<uint32_t>(in[1]) << 16 |
                                        static_cast<uint32_t>(in[2]) << 24) >>
                   8;
        }
      } else {
        in += 4 * c;
        for (int64_t i = 0; i < count; ++i, in += stride) std::memcpy(&dst[i], in, 4);
      }
    }
  }
  // After the end the pointer is null and the input is only a count of zeros.
  if (!m_ended) m_inputPointer += count * m_input.stride;
  m_inputRemaining -= count;
  m_fill += count;
}

// Drops the samples before a stream index; an index at or before the base changes nothing. With
// base 0, 2048 samples held and index 2000, 48 samples move to the front and the base becomes
// 2000.
void PcmStage::ShiftTo(int64_t index) {
  if (m_base + m_fill > index) {
    int64_t from = index - m_base;
    if (from > 0) {
      int64_t keep = m_base + m_fill - index;
      for (int c = 0; c < m_channels; ++c) std::memmove(Channel(c), Channel(c) + from, keep * sizeof(int32_t));
      m_fill = keep;
      m_base = index;
    }
  } else {
    // The base stops at the end of the held samples, not at the index, because the next sample
    // queued has exactly that stream position.
    m_base += m_fill;
    m_fill = 0;
  }
}

// The oldest sample the next output still needs; ShiftTo may discard everything before it.
int64_t PcmStage::ShiftIndex() const {
  switch (m_kind) {
    case Kind::Upsampler:
      return m_produced / m_outputRate;
    case Kind::LowPass:
      return m_produced - m_halfLength;
    case Kind::Interpolator:
      return FloorDiv(m_produced * m_inputRate, m_outputRate);
  }
  return m_base;
}

// Moves the samples only when the coming outputs would reach past the queue's end or a full queue
// blocks pending input, so most of the queue is used between moves.
bool PcmStage::ShiftIfNeeded() {
  bool needed = false;
  switch (m_kind) {
    case Kind::Upsampler:
      needed = (m_produced + m_outputRate) / m_outputRate - m_base >= m_length;
      break;
    case Kind::LowPass:
      needed = m_produced - m_base + m_halfLength >= m_length;
      break;
    case Kind::Interpolator: {
      int64_t next = (m_produced + 1) * m_inputRate;
      needed = (next + m_outputRate - 1) / m_outputRate - m_base >= m_length;
      break;
    }
  }
  // A full queue makes room for what is still to come, whatever the threshold.
  if (!needed && m_fill == m_length && m_inputRemaining > 0 && ShiftIndex() > m_base) needed = true;
  if (needed) ShiftTo(ShiftIndex());
  return needed;
}

int64_t PcmStage::Run(int32_t* out, int64_t requested) {
  const int64_t target = std::clamp<int64_t>(requested, 0, m_available);
  int64_t done = 0;
  for (;;) {
    ShiftIfNeeded();
    TopUp();
    // Limited both by what the queue can form now and by what was asked for, so a large request is
    // met in several rounds.
    int64_t count = std::min(Allowed(), target - done);
    if (count > 0) {
      Produce(out + done * m_channels, count);
      // Advances only after all channels are written, as each channel works out its start from
      // m_produced.
      m_produced += count;
      done += count;
      m_available -= count;
    }
    if (done >= target) break;
    // Without output, another round helps only while input remains and the queue has room for it.
    if (count <= 0 && (m_inputRemaining == 0 || m_fill == m_length)) break;
  }
  // Take in what is left of the caller's frames now: they are not kept.
  while (m_inputRemaining > 0) {
    int64_t before = m_inputRemaining;
    if (m_fill == m_length) ShiftTo(ShiftIndex());
    TopUp();
    // Ends the loop when moving the queue freed no room.
    if (m_inputRemaining == before) break;
  }
  return done;
}

void PcmStage::Produce(int32_t* out, int64_t count) {
  switch (m_kind) {
    case Kind::Upsampler:
      ProduceUpsampled(out, count);
      break;
    case Kind::LowPass:
      ProduceFiltered(out, count);
      break;
    case Kind::Interpolator:
      ProduceInterpolated(out, count);
      break;
  }
}

void PcmStage::ProduceUpsampled(int32_t* out, int64_t count) {
  const int32_t factor = m_outputRate;
  for (int c = 0; c < m_channels; ++c) {
    const int32_t* x = Channel(c);
    int64_t index = m_produced / factor - m_base;
    // The phase counts down from the factor, and the sample is written only at its full value.
    // With factor 3 and 4 frames produced, index is 1 and phase 2, so the next two frames are the
    // zeros after that sample.
    int32_t phase = factor - static_cast<int32_t>(m_produced % factor);
    int32_t* dst = out + c;
    for (int64_t k = 0; k < count; ++k, dst += m_channels) {
      *dst = phase == factor ? x[index] : 0;
      if (--phase <= 0) {
        phase += factor;
        ++index;
      }
    }
  }
}

void PcmStage::ProduceFiltered(int32_t* out, int64_t count) {
  const int32_t n = m_halfLength;
  const int32_t* taps = m_fixed.data();
  for (int c = 0; c < m_channels; ++c) {
    const int32_t* x = Channel(c);
    int32_t* dst = out + c;
    for (int64_t k = 0; k < count; ++k, dst += m_channels) {
      const int32_t* centre = x + (m_produced + k - m_base);
      // Pair sums of 32-bit samples need 64 bits near full scale.
      int64_t acc = static_cast<int64_t>(taps[n]) * centre[0];
      for (int32_t i = 0; i < n; ++i) {
        // The taps are symmetric, so the two samples at equal distance from the centre share one
        // multiplication; i = 0 is the outermost pair.
        int64_t pair = static_cast<int64_t>(centre[n - i]) + centre[i - n];
        acc += taps[i] * pair;
      }
      *dst = Saturate32((acc + kFixedRounding) >> kFixedFractionBits);
    }
  }
}

void PcmStage::ProduceInterpolated(int32_t* out, int64_t count) {
  const int64_t p = m_inputRate;
  const int64_t q = m_outputRate;
  for (int c = 0; c < m_channels; ++c) {
    const int32_t* x = Channel(c);
    // Splits the position into a sample index and the weight of that sample. At 147:80 the second
    // output lies at 1.8375, so h is 1 and phase 13: 13 parts of x[1] and 67 of x[2].
    int64_t h = m_produced * p / q - m_base;
    int64_t phase = q - (m_produced * p) % q;
    int32_t* dst = out + c;
    for (int64_t k = 0; k < count; ++k, dst += m_channels) {
      // An exact hit must not read x[h + 1], which may not be held yet.
      if (phase == q) {
        *dst = x[h];
      } else {
        // The weights add up to q, so mixed times the reciprocal stays below 2^62 even for
        // full-scale 32-bit samples.
        int64_t mixed = phase * x[h] + (q - phase) * x[h + 1];
        *dst = Saturate32((mixed * m_reciprocal + kInterpolationRounding) >> kInterpolationBits);
      }
      phase -= p;
      while (phase <= 0) {
        phase += q;
        ++h;
      }
    }
  }
}
