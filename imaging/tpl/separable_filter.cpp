/*
 * Owns the two tap buffers and the scratch memory that a horizontal and a vertical pass work with.
 * Kernels come from a builder, are copied into the filter's own buffers and are checked by
 * CheckKernels before use; ArgsX and ArgsY then bundle them with the image's size for a pass.
 * Buffers are reused while they are large enough.
 */
#include "imaging/tpl/separable_filter.h"

#include <cstdlib>
#include <cstring>

#include "imaging/tpl/blur_kernel.h"
#include "imaging/tpl/image.h"

namespace {

bool RunsExactly(const uint8_t* taps, int32_t length) {
  if (!taps || length < 1) return false;
  if (length == 1) return true;
  // taps[0] is the centre and every other tap stands for two mirrored neighbours, so it counts
  // twice: 128, 64 sums to 128 + 2 × 64 = 256.
  int sum = taps[0];
  for (int i = 1; i < length; ++i) sum += 2 * taps[i];
  return sum == kBlurKernelTotal;
}

}  // namespace

TPLSeparableFilter::~TPLSeparableFilter() {
  std::free(m_tapsX);
  std::free(m_tapsY);
  std::free(m_scratch);
}

int TPLSeparableFilter::Reserve(uint8_t** taps, int32_t* length, int count) {
  if (count < 1 || count > kMaxBlurKernelTaps) return 0;
  // The current length doubles as the known capacity, so growing again after a shorter kernel
  // allocates anew. A reused buffer keeps its old tap values.
  if (!*taps || *length < count) {
    // Allocated before the old buffer is freed, so a failure leaves the previous kernel and length
    // intact.
    auto* fresh = static_cast<uint8_t*>(std::calloc(size_t(count), 1));
    if (!fresh) return 0;
    std::free(*taps);
    *taps = fresh;
  }
  *length = count;
  return 1;
}

int TPLSeparableFilter::ReserveX(int count) { return Reserve(&m_tapsX, &m_lengthX, count); }
int TPLSeparableFilter::ReserveY(int count) { return Reserve(&m_tapsY, &m_lengthY, count); }

int TPLSeparableFilter::StoreKernel(uint8_t** taps, int32_t* length, int count, const uint8_t* source) {
  // A kernel whose side taps are all 0 is kept as the one-tap copy.
  if (TPLIsCopyKernel(count, source)) count = 1;
  if (!Reserve(taps, length, count)) return TPL_ERR_MEMORY;
  std::memcpy(*taps, source, size_t(count));
  // A lone tap would need a weight of 256, which a byte cannot hold; 255 is stored instead, and
  // RunsExactly accepts any single tap without summing.
  if (count == 1) (*taps)[0] = 255;
  return TPL_OK;
}

int TPLSeparableFilter::StoreKernelX(int count, const uint8_t* taps) {
  return StoreKernel(&m_tapsX, &m_lengthX, count, taps);
}

int TPLSeparableFilter::StoreKernelY(int count, const uint8_t* taps) {
  return StoreKernel(&m_tapsY, &m_lengthY, count, taps);
}

int TPLSeparableFilter::BuildKernels(TPLKernelBuilder build, float radiusX, float radiusY) {
  TPLHalfKernel kernel;
  int result = build(radiusX, &kernel);
  if (result == TPL_OK) result = StoreKernelX(kernel.count, kernel.taps);
  if (result != TPL_OK) return result;
  // The same local kernel can be refilled here because StoreKernelX has already copied its taps.
  result = build(radiusY, &kernel);
  if (result == TPL_OK) result = StoreKernelY(kernel.count, kernel.taps);
  return result;
}

int TPLSeparableFilter::SetGaussian(float radiusX, float radiusY) {
  return BuildKernels(TPLBuildGaussianKernel, radiusX, radiusY);
}

int TPLSeparableFilter::SetRadius(float radius) { return SetGaussian(radius, radius); }

int TPLSeparableFilter::CheckKernels() const {
  if (!RunsExactly(m_tapsX, m_lengthX) || !RunsExactly(m_tapsY, m_lengthY)) return TPL_ERR_NOT_READY;
  return TPL_OK;
}

int TPLSeparableFilter::ReserveScratch(const TPLImage& image, int bytesPerPixel, size_t extraBytes, uint8_t** scratch) {
  size_t bytes;
  if (__builtin_mul_overflow(size_t(image.width), size_t(image.height), &bytes) ||
      __builtin_mul_overflow(bytes, size_t(bytesPerPixel), &bytes) || __builtin_add_overflow(bytes, extraBytes, &bytes))
    return TPL_ERR_SIZE;
  // The scratch only grows, and its contents are not carried over; growing also invalidates
  // pointers handed out earlier. A request for 0 bytes before any allocation succeeds with a null
  // pointer.
  if (bytes > m_scratchCapacity) {
    auto* fresh = static_cast<uint8_t*>(std::malloc(bytes));
    if (!fresh) return TPL_ERR_MEMORY;
    std::free(m_scratch);
    m_scratch = fresh;
    m_scratchCapacity = bytes;
  }
  *scratch = m_scratch;
  return TPL_OK;
}

// The taps passed on still belong to this filter, and storing a longer kernel frees them, so build
// the arguments after the kernels are set.
TPLBlurPassArgs TPLSeparableFilter::ArgsX(const TPLImage& image, int bytesPerPixel, bool keepAlpha) const {
  return {m_tapsX, m_lengthX, image.width, image.height, bytesPerPixel, keepAlpha};
}

TPLBlurPassArgs TPLSeparableFilter::ArgsY(const TPLImage& image, int bytesPerPixel, bool keepAlpha) const {
  return {m_tapsY, m_lengthY, image.width, image.height, bytesPerPixel, keepAlpha};
}
