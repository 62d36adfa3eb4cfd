#include "imaging/reader_request_limits.h"

#include <sys/resource.h>

#include <algorithm>

#include "imaging/picture_reader_formats.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/process_figures.h"
#include "platform/bound_math.h"
#include "platform/process_times.h"

namespace {

// Reading a header and starting the decoders' libraries.
constexpr uint64_t kStartProcessorMs = 1000;
// Decoding and converting take at most this long per pixel, and per coded
// byte (a file's segments walked, its entropy decoded, a text inflated),
// even on a slow machine.
// (About four million of each a second.)
constexpr uint64_t kPixelsPerProcessorMs = 4096;
constexpr uint64_t kCodedBytesPerProcessorMs = 4096;
// Some decoders hold the file's bytes, or two copies of them, in memory.
constexpr uint64_t kCopiesOfData = 4;
// Above any picture the program takes (the reader's hard ceiling holds
// anyway): keeps the products below from saturating.
constexpr uint64_t kMostCountedBytes = uint64_t{6} << 30;

// Sets the soft limit of `resource` to `value`, never above the hard one.
void SetSoft(pid_t pid, __rlimit_resource resource, uint64_t value) {
  rlimit limit{};
  if (prlimit(pid, resource, nullptr, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? value : std::min<uint64_t>(limit.rlim_max, value);
  prlimit(pid, resource, &limit, nullptr);
}

// The processor time, in whole seconds (as the kernel counts the limit),
// allowed from the request's start.
void LimitProcessor(const ClReaderRequestLimits& limits, uint64_t pixels) {
  const uint64_t untilMs = SaturatingSum(limits.processorAtRequest, ReaderProcessorAllowanceMs(pixels, limits.length));
  SetSoft(limits.pid, RLIMIT_CPU, CeilDiv(untilMs, kMillisecondsPerSecond));
}

// The data: what a picture of `pixels` pixels needs beside the bytes, and
// what its decoder holds beside it.
void LimitData(const ClReaderRequestLimits& limits, uint64_t pixels, uint64_t workBytes) {
#if defined(VR_PICTURE_READER_THREAD_SANITIZED)
  // The thread sanitizer's reader has no data limit.
  (void)limits;
  (void)pixels;
  (void)workBytes;
#else
  if (limits.dataAtRequest == 0) return;
  const uint64_t need = SaturatingSum(SaturatingSum(std::min(pixels, kMostCountedBytes) * kReaderBytesPerPixel,
                                                    std::min(limits.length, kMostCountedBytes) * kCopiesOfData),
                                      std::min(workBytes, kMostCountedBytes));
  SetSoft(limits.pid, RLIMIT_DATA, SaturatingSum(limits.dataAtRequest, SaturatingSum(kReaderHeadroomBytes, need)));
#endif
}

}  // namespace

uint64_t ReaderProcessorAllowanceMs(uint64_t pixels, uint64_t codedBytes) {
  return SaturatingSum(kStartProcessorMs,
                       SaturatingSum(pixels / kPixelsPerProcessorMs, codedBytes / kCodedBytesPerProcessorMs));
}

bool LimitReaderRequest(pid_t pid, int format, uint64_t length, uint64_t maxPixels, ClReaderRequestLimits* limits) {
  *limits = ClReaderRequestLimits{};
  limits->pid = pid;
  limits->length = length;
  limits->mostPixels = MostPixelsOfInput(format, length, maxPixels);
  limits->dataAtRequest = RunningDataBytes(pid);
  limits->processorAtRequest = RunningProcessorMilliseconds(pid);
  rlimit present{};
  if (prlimit(pid, RLIMIT_CPU, nullptr, &present) != 0) return false;
  // Until the header gives the size, the reader reads the header: its
  // time goes by the bytes alone.
  LimitProcessor(*limits, 0);
  LimitData(*limits, limits->mostPixels, 0);
  return true;
}

void LimitReaderToPicture(const ClReaderRequestLimits& limits, uint64_t pixels, uint64_t workBytes) {
  pixels = std::min(pixels, limits.mostPixels);
  LimitProcessor(limits, pixels);
  LimitData(limits, pixels, workBytes);
}
