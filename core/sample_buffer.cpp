/*
 * Points a PCM record at the caller's memory or at memory from malloc; nothing records which, so
 * Free, and Allocate which calls it, suit only allocated samples or a null pointer.
 */
#include "core/sample_buffer.h"

#include <cstdlib>

// Does not free the old data; memory from Allocate has to be freed first.
void ClSampleBuffer::Attach(void* samples, int32_t frameCount, const ClSampleFormat* newFormat) {
  if (newFormat) format = *newFormat;
  data = static_cast<uint8_t*>(samples);
  count = frameCount;
}

bool ClSampleBuffer::Allocate(int32_t frameCount, const ClSampleFormat* newFormat) {
  Free();
  if (newFormat) format = *newFormat;
  if (frameCount <= 0 || format.bytesPerFrame <= 0) return false;
  size_t size;
  if (__builtin_mul_overflow(static_cast<size_t>(frameCount), static_cast<size_t>(format.bytesPerFrame), &size)) {
    return false;
  }
  auto* block = static_cast<uint8_t*>(malloc(size));
  if (!block) return false;
  data = block;
  count = frameCount;
  return true;
}

void ClSampleBuffer::Free() {
  free(data);
  data = nullptr;
  count = 0;
}
