#include "imaging/reader_request_limits.h"

#include <sys/resource.h>

#include <algorithm>

#include "imaging/decode_bounds.h"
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
// Above any picture the program takes (the reader's ceiling holds
// anyway): keeps the products below from saturating.
constexpr uint64_t kMostCountedBytes = uint64_t{6} << 30;
// The kernel kills a reader this long past its soft processor limit,
// whether or not it blocks the signal the soft limit sends.
constexpr rlim_t kHardProcessorMarginSeconds = 1;

// Sets the limits of `resource` to `soft` and `hard`, never above the
// hard limit in force.
void SetLimits(pid_t pid, __rlimit_resource resource, uint64_t soft, uint64_t hard) {
  rlimit limit{};
  if (prlimit(pid, resource, nullptr, &limit) != 0) return;
  if (limit.rlim_max != RLIM_INFINITY) hard = std::min<uint64_t>(limit.rlim_max, hard);
  limit.rlim_max = hard;
  limit.rlim_cur = std::min(soft, hard);
  prlimit(pid, resource, &limit, nullptr);
}

// The processor time, in whole seconds (as the kernel counts the limit),
// allowed from the request's start, lowered only.
void LimitProcessor(ClReaderRequestLimits* limits, uint64_t pixels) {
  const uint64_t seconds =
      CeilDiv(SaturatingSum(limits->processorAtRequest, ReaderProcessorAllowanceMs(pixels, limits->length)),
              kMillisecondsPerSecond);
  const uint64_t untilMs = SaturatingProduct(seconds, kMillisecondsPerSecond);
  if (limits->processorUntilMs != 0 && untilMs >= limits->processorUntilMs) return;
  limits->processorUntilMs = untilMs;
  SetLimits(limits->pid, RLIMIT_CPU, seconds, SaturatingSum(seconds, kHardProcessorMarginSeconds));
}

#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
// What a picture of `pixels` pixels needs beside what the reader holds:
// its copies, the input's and what its decoder holds beside it.
uint64_t DataNeed(const ClReaderRequestLimits& limits, uint64_t pixels, uint64_t workBytes) {
  return SaturatingSum(SaturatingSum(std::min(pixels, kMostCountedBytes) * kReaderBytesPerPixel,
                                     std::min(limits.length, kMostCountedBytes) * kCopiesOfData),
                       std::min(workBytes, kMostCountedBytes));
}

#endif

// The data, lowered only.
void LimitData(ClReaderRequestLimits* limits, uint64_t pixels, uint64_t workBytes) {
#if defined(VR_PICTURE_READER_THREAD_SANITIZED)
  // The thread sanitizer's reader has no data limit.
  (void)limits;
  (void)pixels;
  (void)workBytes;
#else
  if (limits->dataAtRequest == 0) return;
  const uint64_t bytes =
      SaturatingSum(limits->dataAtRequest, SaturatingSum(kReaderHeadroomBytes, DataNeed(*limits, pixels, workBytes)));
  if (limits->dataBytes != 0 && bytes >= limits->dataBytes) return;
  limits->dataBytes = bytes;
  SetLimits(limits->pid, RLIMIT_DATA, bytes, bytes);
#endif
}

// What the program counts a decoder holding beside a picture of `pixels`.
uint64_t ProgramWorkBytes(uint64_t pixels) {
  return std::min(SaturatingProduct(pixels, kDecoderWorkBytesPerPixel), kMaxDecoderWorkBytes);
}

}  // namespace

uint64_t ReaderProcessorAllowanceMs(uint64_t pixels, uint64_t codedBytes) {
  return SaturatingSum(kStartProcessorMs,
                       SaturatingSum(pixels / kPixelsPerProcessorMs, codedBytes / kCodedBytesPerProcessorMs));
}

bool LimitReaderRequest(pid_t pid, uint64_t mostPixels, uint64_t length, ClReaderRequestLimits* limits) {
  *limits = ClReaderRequestLimits{};
  limits->pid = pid;
  limits->length = length;
  limits->mostPixels = mostPixels;
  limits->dataAtRequest = RunningDataBytes(pid);
  limits->processorAtRequest = RunningProcessorMilliseconds(pid);
  rlimit present{};
  if (prlimit(pid, RLIMIT_CPU, nullptr, &present) != 0) return false;
  LimitProcessor(limits, mostPixels);
  LimitData(limits, mostPixels, ProgramWorkBytes(mostPixels));
  return true;
}

void LimitReaderToPicture(ClReaderRequestLimits* limits, uint64_t pixels, uint64_t workBytes) {
  pixels = std::min(pixels, limits->mostPixels);
  LimitProcessor(limits, pixels);
  LimitData(limits, pixels, std::min(workBytes, ProgramWorkBytes(limits->mostPixels)));
}
