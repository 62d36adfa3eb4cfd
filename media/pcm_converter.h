// Sample-rate conversion of interleaved PCM: a chain of a zero-stuffing
// upsampler, a low-pass filter and a linear interpolator, chosen from the
// reduced ratio of the two rates. All per-sample arithmetic is integer.
// The converter trusts its caller: positive rates, 1 to 8 channels, widths
// of 8, 16 or 32 bits.
#pragma once

#include <cstdint>

struct PcmConvertParams {
  int32_t userValue;  // carried, not read
  int32_t channels;
  int32_t inputRate;
  int32_t inputBits;
  int32_t inputStride;  // bytes from one input frame to the next
  int32_t outputRate;
  int32_t outputBits;
  int32_t outputStride;

  bool operator==(const PcmConvertParams&) const = default;
};

struct PcmConverter;

PcmConverter* PcmConverterCreate(const PcmConvertParams* params);
// Pushes count input frames through the chain; count 0 ends the stream and
// flushes every stage. Frames of an earlier push that were not read are
// dropped.
void PcmConverterProcess(PcmConverter* converter, const void* frames, int count);
// Copies up to count converted frames; returns how many.
int PcmConverterRead(PcmConverter* converter, void* destination, int count);
// Converted frames that PcmConverterRead can still deliver.
int PcmConverterGetFramesReady(const PcmConverter* converter);
void PcmConverterFree(PcmConverter* converter);
