// One stage of the PCM converter's chain: a zero-stuffing upsampler, a
// low-pass filter or a linear interpolator. Each keeps a queue of signed
// 32-bit samples per channel, fed from the caller's frames, and writes
// interleaved 32-bit frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct PcmStageInput {
  int32_t bits;
  int32_t stride;  // bytes from one frame to the next
};

int32_t PcmGcd(int32_t a, int32_t b);
// Writes one interleaved 32-bit frame in the given width: 8-bit unsigned
// and 16-bit samples saturate.
void PcmPackFrame(const int32_t* samples, int channels, int bits, uint8_t* out);

class PcmStage {
 public:
  enum class Kind { Upsampler, LowPass, Interpolator };

  static std::unique_ptr<PcmStage> MakeUpsampler(int channels, int32_t factor, PcmStageInput input);
  // A zero cut-off is not supported: the table always gives a row.
  static std::unique_ptr<PcmStage> MakeLowPass(int channels, int32_t rate, double cutOff, double gain,
                                               PcmStageInput input);
  static std::unique_ptr<PcmStage> MakeInterpolator(int channels, int32_t inputRate, int32_t outputRate,
                                                    PcmStageInput input);
  // The table row a low-pass stage at this rate and cut-off takes.
  static int ChooseLowPassRow(double cutOff, int32_t rate);

  // Hands the stage count frames to read from; they must stay valid until
  // the next run. Zero frames add nothing (only PushEnd ends the stream).
  void Push(const void* frames, int64_t count);
  // Ends the stream: from now on the queue is fed with silence.
  void PushEnd();
  int64_t GetAvailable() const { return m_available; }
  // Writes up to the requested number of frames (no more than available)
  // and returns how many.
  int64_t Run(int32_t* out, int64_t requested);

  Kind GetKind() const { return m_kind; }
  int GetRowIndex() const { return m_row; }
  const std::vector<int32_t>& GetFixedCoefficients() const { return m_fixed; }

 private:
  PcmStage(Kind kind, int channels, int32_t queueLength, PcmStageInput input);
  void TopUp();
  void ShiftTo(int64_t index);
  bool ShiftIfNeeded();
  int64_t ShiftIndex() const;
  int64_t Allowed() const;
  int64_t AllowedBy(int64_t held) const;
  void Produce(int32_t* out, int64_t count);
  void ProduceUpsampled(int32_t* out, int64_t count);
  void ProduceFiltered(int32_t* out, int64_t count);
  void ProduceInterpolated(int32_t* out, int64_t count);
  int32_t* Channel(int c) { return m_queue.data() + static_cast<size_t>(c) * m_length; }

  Kind m_kind;
  int m_channels;
  int32_t m_length;  // queue samples per channel
  std::vector<int32_t> m_queue;
  int64_t m_base = 0;  // stream index of the first held sample
  int64_t m_fill = 0;  // samples held per channel
  PcmStageInput m_input;
  const uint8_t* m_inputPointer = nullptr;
  int64_t m_inputRemaining = 0;
  bool m_ended = false;
  int32_t m_inputRate = 1;  // reduced rates of the stage
  int32_t m_outputRate = 1;
  int64_t m_produced = 0;
  int64_t m_available = 0;
  // Low-pass filter.
  int m_row = -1;
  int32_t m_halfLength = 0;
  std::vector<int32_t> m_fixed;  // N + 1 taps, outermost first
  // Linear interpolator: the rounded reciprocal of the output rate.
  int64_t m_reciprocal = 0;
};
