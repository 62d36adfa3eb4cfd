// A PCM buffer: its format, the number of sample frames and the samples.
// A plain record: whoever allocated the data frees it with Free.
#pragma once

#include <cstdint>

#include "plugin_api/sample_format.h"

struct ClSampleBuffer {
  ClSampleFormat format;
  int32_t count;  // sample frames
  uint8_t* data;  // count x bytesPerFrame bytes

  // Wraps the caller's memory; the format is copied when given.
  void Attach(void* samples, int32_t frameCount, const ClSampleFormat* newFormat);
  // Frees the old data, copies the format when given and allocates
  // count x bytesPerFrame bytes; false (no data, count 0) when that size is
  // 0, negative or too large, or the memory cannot be had.
  bool Allocate(int32_t frameCount, const ClSampleFormat* newFormat);
  void Free();
};
