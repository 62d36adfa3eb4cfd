/*
 * Converts PCM by sending each block through two or three stages and keeping the result until it
 * is read. PcmConverterCreate reduces the two rates and picks the stages. PcmConverterProcess runs
 * the block from stage to stage through two scratch buffers, and PcmConverterRead packs the
 * finished frames into the output width. Each Process call starts the finished frames anew, so
 * they have to be read between calls.
 */
#include "media/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/pcm_lowpass_table.h"
#include "media/pcm_stage.h"

struct PcmConverter {
  PcmConvertParams params{};
  int32_t reducedInputRate = 1;
  int32_t reducedOutputRate = 1;
  int32_t framesReady = 0;
  // A stage that the ratio does not need stays null.
  std::unique_ptr<PcmStage> upsampler;
  std::unique_ptr<PcmStage> lowPass;
  std::unique_ptr<PcmStage> interpolator;
  std::vector<int32_t> scratchA;  // interleaved 32-bit frames
  // The last stage writes to scratch A, which PcmConverterRead serves; B holds the frames fed to
  // that stage.
  std::vector<int32_t> scratchB;
  size_t readPosition = 0;  // in samples of scratch A
  int32_t framesLeft = 0;
  int32_t intermediateStride = 0;
};

namespace {

constexpr int kIntermediateBits = 32;
constexpr double kHalfBand = 0.5;
constexpr int32_t kUpsampleByThree = 3;
constexpr int32_t kUpsampleByTwo = 2;

// Runs the stage for all it has available and appends the frames to the
// scratch buffer after its first keep frames.
int64_t RunInto(PcmStage& stage, std::vector<int32_t>& scratch, int64_t keep, int channels) {
  // Run is called even for a count of 0, because it also takes the pushed frames into the stage's
  // queue, after which their buffer may be overwritten.
  int64_t count = stage.GetAvailable();
  scratch.resize(static_cast<size_t>((keep + count) * channels));
  return stage.Run(scratch.data() + keep * channels, count);
}

}  // namespace

PcmConverter* PcmConverterCreate(const PcmConvertParams* params) {
  auto converter = std::make_unique<PcmConverter>();
  PcmConverter& c = *converter;
  c.params = *params;
  // 44100 to 48000 has the divisor 300, giving p = 147, q = 160 and m = 147. The cut-off m / 2 is
  // half the slower rate, in the same reduced units.
  int32_t g = PcmGcd(params->inputRate, params->outputRate);
  int32_t p = params->inputRate / g;
  int32_t q = params->outputRate / g;
  int32_t m = std::min(p, q);
  c.reducedInputRate = p;
  c.reducedOutputRate = q;
  c.intermediateStride = kIntermediateBits / 8 * params->channels;
  const int channels = params->channels;
  PcmStageInput callerInput{params->inputBits, params->inputStride};
  PcmStageInput intermediate{kIntermediateBits, c.intermediateStride};
  // Equal rates land here too, as p = q = 1. For 48000 to 16000, p is 3 and the interpolator takes
  // every third filtered frame without mixing.
  if (q == 1) {
    c.lowPass = PcmStage::MakeLowPass(channels, p, m * kHalfBand, 1.0, callerInput);
    c.interpolator = PcmStage::MakeInterpolator(channels, p, 1, intermediate);
  } else if (p == 1) {
    c.upsampler = PcmStage::MakeUpsampler(channels, q, callerInput);
    c.lowPass = PcmStage::MakeLowPass(channels, q, kHalfBand, q, intermediate);
  } else {
    // 32000 to 48000 (2:3) takes factor 3, leaving the interpolator 6:3, which is every second
    // frame. 147:160 takes factor 2 and leaves 294:160. The factor is also the filter's gain,
    // making up for the level lost to the stuffed zeros.
    int32_t factor = q % kUpsampleByThree == 0 ? kUpsampleByThree : kUpsampleByTwo;
    c.upsampler = PcmStage::MakeUpsampler(channels, factor, callerInput);
    c.lowPass = PcmStage::MakeLowPass(channels, p * factor, m * kHalfBand, factor, intermediate);
    c.interpolator = PcmStage::MakeInterpolator(channels, p * factor, q, intermediate);
  }
  return converter.release();
}

void PcmConverterProcess(PcmConverter* c, const void* frames, int count) {
  const int channels = c->params.channels;
  const bool end = count == 0;
  int64_t inA = 0;
  if (c->reducedOutputRate == 1) {
    end ? c->lowPass->PushEnd() : c->lowPass->Push(frames, count);
    int64_t inB = RunInto(*c->lowPass, c->scratchB, 0, channels);
    c->interpolator->Push(c->scratchB.data(), inB);
    inA = RunInto(*c->interpolator, c->scratchA, 0, channels);
  } else if (c->reducedInputRate == 1) {
    end ? c->upsampler->PushEnd() : c->upsampler->Push(frames, count);
    int64_t inB = RunInto(*c->upsampler, c->scratchB, 0, channels);
    c->lowPass->Push(c->scratchB.data(), inB);
    inA = RunInto(*c->lowPass, c->scratchA, 0, channels);
    // PushEnd replaces the input with silence, so the frames pushed above must have been run
    // first.
    if (end) {
      c->lowPass->PushEnd();
      inA += RunInto(*c->lowPass, c->scratchA, inA, channels);
    }
  } else {
    end ? c->upsampler->PushEnd() : c->upsampler->Push(frames, count);
    int64_t upsampled = RunInto(*c->upsampler, c->scratchA, 0, channels);
    c->lowPass->Push(c->scratchA.data(), upsampled);
    int64_t inB = RunInto(*c->lowPass, c->scratchB, 0, channels);
    if (end) {
      c->lowPass->PushEnd();
      inB += RunInto(*c->lowPass, c->scratchB, inB, channels);
    }
    c->interpolator->Push(c->scratchB.data(), inB);
    inA = RunInto(*c->interpolator, c->scratchA, 0, channels);
  }
  // The interpolator ends last, once the flushed tail of the filter has reached it.
  if (end && c->interpolator) {
    c->interpolator->PushEnd();
    inA += RunInto(*c->interpolator, c->scratchA, inA, channels);
  }
  c->readPosition = 0;
  c->framesReady = c->framesLeft = static_cast<int32_t>(inA);
}

int PcmConverterRead(PcmConverter* c, void* destination, int count) {
  int frames = std::clamp(count, 0, c->framesReady);
  const int channels = c->params.channels;
  const int32_t* source = c->scratchA.data() + c->readPosition;
  uint8_t* out = static_cast<uint8_t*>(destination);
  const int bits = c->params.outputBits;
  const int stride = c->params.outputStride;
  // Frames advance by the output stride, so bytes beyond the packed channels of a frame are left
  // untouched.
  for (int f = 0; f < frames; ++f, out += stride, source += channels) {
    PcmPackFrame(source, channels, bits, out);
  }
  c->readPosition += static_cast<size_t>(frames) * channels;
  c->framesReady -= frames;
  c->framesLeft -= frames;
  return frames;
}

int PcmConverterGetFramesReady(const PcmConverter* converter) { return converter->framesReady; }

void PcmConverterFree(PcmConverter* converter) { delete converter; }
