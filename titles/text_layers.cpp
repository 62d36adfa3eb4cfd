/*
 * Turns a mask of visible glyphs into a glow and lays masks into a frame. BuildGlow pads the glyph
 * mask by a margin, blurs it with two kernels from MakeGlowKernel and cuts the glyphs back out.
 * CompositeMask clips a mask to a rectangle and the layout, then tints a full frame or a single
 * field through adjusted picture headers, without copying mask pixels.
 */
#include "titles/text_layers.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/pixel_ops.h"
#include "imaging/tpl/blur_filter.h"

namespace {

constexpr int kKernelTotal = 256;
constexpr int kCentreTap = 255;
constexpr double kGlowMarginShare = 0.25;
constexpr float kGlowRadiusShare = 3.0f;  // the blur radius is a third of the margin
constexpr float kMinGlowRadius = 0.5f;
constexpr float kMaxGlowRadiusShare = 0.05f;  // of the frame's width or height
constexpr int kGlowLevelSplit = 128;
constexpr int kMaxLevel = 255;

}  // namespace

bool ClTitleMask::Allocate(int width, int height) {
  Free();
  if (width <= 0 || height <= 0) return false;
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8.
  const int stride = (width + 3) & ~3;
  try {
    m_pixels.assign(size_t(stride) * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_image = TPLImage{TPL_FORMAT_GRAY, width, height, stride, 8, m_pixels.data()};
  return true;
}

void ClTitleMask::Free() {
  std::vector<uint8_t>().swap(m_pixels);
  m_image = TPLImage{TPL_FORMAT_GRAY, 0, 0, 0, 8, nullptr};
}

// Nothing is checked here: the rectangle must lie inside the mask, and the view holds only until
// the next Allocate or Free.
TPLImage ClTitleMask::View(int x, int y, int width, int height) const {
  TPLImage view = m_image;
  view.pixels = m_image.pixels + int64_t(y) * m_image.stride + x;
  view.width = width;
  view.height = height;
  return view;
}

// Taps follow the parabola 1 - q * q and are then scaled so that the centre plus twice the sides
// comes to 256. Radius 2 gives r = 2.5 and raw taps 255, 214, 92, scaled by 256 / 867 to 75, 63,
// 27; these add up to 255, so the centre ends as 76.
std::vector<uint8_t> MakeGlowKernel(float radius) {
  const double r = double(radius) + 0.5;
  const int n = int(std::ceil(r));
  if (n < 1) return {};
  std::vector<int> w(static_cast<size_t>(n));
  w[0] = kCentreTap;
  int sideSum = 0;
  for (int j = 1; j < n; ++j) {
    const double q = j / r;
    w[size_t(j)] = int((1.0 - q * q) * kCentreTap + 0.5);
    sideSum += w[size_t(j)];
  }
  const double denominator = 2.0 * sideSum + kCentreTap;
  int total = 0;
  for (int k = 0; k < n; ++k) {
    w[size_t(k)] = int(w[size_t(k)] * double(kKernelTotal) / denominator + 0.5);
    total += w[size_t(k)];
  }
  // Spread what the rounding lost (or gained) over the side taps, two at a
  // time since each side tap counts twice; the centre takes the rest.
  int deficit = w[0] + kKernelTotal - 2 * total;
  // At most this many taps change, each moving the sum by 2, so the deficit shrinks without
  // changing sign.
  const int step = std::abs(deficit / 2);
  int acc = 0;
  for (int k = n - 1; k >= 1; --k) {
    acc += step;
    if (acc > n) {
      acc -= n;
      if (deficit > 0) {
        w[size_t(k)] += 1;
        deficit -= 2;
      } else {
        w[size_t(k)] -= 1;
        deficit += 2;
      }
    }
  }
  w[0] += deficit;
  int length = n;
  while (length > 1 && w[size_t(length - 1)] == 0) --length;
  std::vector<uint8_t> kernel(static_cast<size_t>(length));
  // A lone centre tap, as radius 0.5 gives, comes to 256 and is clamped to 255 to fit a byte.
  for (int k = 0; k < length; ++k) kernel[size_t(k)] = uint8_t(std::clamp(w[size_t(k)], 0, kMaxLevel));
  return kernel;
}

ClGlowMargin BuildGlow(ClTitleMask& glow, const TPLImage& visible, int frameWidth, int layoutHeight, double pixelAspect,
                       double charWidth, double charHeight) {
  // Character width 20 and height 40 with square pixels give a margin of 15 and, unless capped, a
  // blur radius of 5.
  const int d = int((charWidth * pixelAspect + charHeight) * kGlowMarginShare);
  if (!glow.Allocate(visible.width + 2 * d, visible.height + 2 * d)) return {0, 0};
  // The glyphs go into a cleared mask of the glow's size, so the blur has a blank border to spread
  // into.
  ClTitleMask source;
  if (!source.Allocate(glow.GetWidth(), glow.GetHeight())) return {d, d};
  TPLImage inner = source.View(d, d, visible.width, visible.height);
  for (int y = 0; y < visible.height; ++y)
    std::copy_n(visible.pixels + int64_t(y) * visible.stride, visible.width, inner.pixels + int64_t(y) * inner.stride);
  float rx = float(d) / (kGlowRadiusShare * float(pixelAspect));
  float ry = float(d) / kGlowRadiusShare;
  rx = std::min(std::max(rx, kMinGlowRadius), kMaxGlowRadiusShare * float(frameWidth));
  ry = std::min(std::max(ry, kMinGlowRadius), kMaxGlowRadiusShare * float(layoutHeight));
  const std::vector<uint8_t> kx = MakeGlowKernel(rx);
  const std::vector<uint8_t> ky = MakeGlowKernel(ry);
  if (kx.empty() || ky.empty()) return {0, 0};
  TPLBlurFilter* filter = TPLCreateBlurFilter();
  if (!filter) return {0, 0};
  bool blurred = filter->SetKernelX(int(kx.size()), kx.data()) == TPL_OK &&
                 filter->SetKernelY(int(ky.size()), ky.data()) == TPL_OK &&
                 filter->ApplyAll(&glow.GetImage(), &source.GetImage()) == TPL_OK;
  delete filter;
  if (!blurred) return {0, 0};
  // The view shares the glow's pixels, so subtracting through it cuts the glyph shapes out of the
  // glow itself.
  TPLImage glyphs = glow.View(d, d, visible.width, visible.height);
  (void)MaskSubtract(&glyphs, &visible);
  return {d, d};
}

// The mean level picks one shift for all channels, up by 128 for dark text and down for light:
// (200, 200, 40) has mean 146 and becomes (72, 72, 0).
ClRgb GlowColor(ClRgb text) {
  const int level = (text.bytes[0] + text.bytes[1] + text.bytes[2]) / 3;
  const int shift = level < kGlowLevelSplit ? kGlowLevelSplit : -kGlowLevelSplit;
  auto channel = [shift](uint8_t v) { return uint8_t(std::clamp(v + shift, 0, kMaxLevel)); };
  return ClRgb(channel(text.bytes[0]), channel(text.bytes[1]), channel(text.bytes[2]), kMaxLevel);
}

void CompositeMask(TPLImage* frame, const TPLImage& mask, int originX, int originY, const ClLayoutRect& clip,
                   ClRgb color, double alpha, int kind) {
  if (!frame || !frame->pixels || !mask.pixels) return;
  const int layoutHeight = kind == kCompositeFull ? frame->height : 2 * frame->height;
  if (kind != kCompositeFull && kind != kCompositeOddField && kind != kCompositeEvenField) return;
  const int left = std::max({clip.left, 0, originX});
  const int top = std::max({clip.top, 0, originY});
  const int right = std::min({clip.right, frame->width, originX + mask.width});
  const int bottom = std::min({clip.bottom, layoutHeight, originY + mask.height});
  if (right <= left || bottom <= top) return;
  const int opacity = int(std::lround(std::clamp(alpha, 0.0, 1.0) * kMaxLevel));
  if (opacity <= 0) return;
  TPLImage part = mask;
  part.pixels = mask.pixels + int64_t(top - originY) * mask.stride + (left - originX);
  part.width = right - left;
  TPLImage target = *frame;
  target.width = right - left;
  if (kind == kCompositeFull) {
    part.height = bottom - top;
    target.pixels = frame->pixels + int64_t(top) * frame->stride + int64_t(left) * 4;
    target.height = part.height;
  } else {
    // Field row k is layout row 2k + 1 (odd field) or 2k (even field).
    const int f = kind == kCompositeOddField ? 0 : 1;
    // The rounding picks the field's first row at or below the top edge and stops before the
    // bottom. For layout rows 3 up to but not including 7, the odd field takes k = 1 and 2 (rows 3
    // and 5), the even field k = 2 and 3 (rows 4 and 6).
    const int first = (top + f) / 2;
    const int last = (bottom + f) / 2;
    if (last <= first) return;
    const int firstLayoutRow = 2 * first + (kind == kCompositeOddField ? 1 : 0);
    part.pixels = mask.pixels + int64_t(firstLayoutRow - originY) * mask.stride + (left - originX);
    part.stride = 2 * mask.stride;
    part.height = last - first;
    target.pixels = frame->pixels + int64_t(first) * frame->stride + int64_t(left) * 4;
    target.height = part.height;
  }
  (void)TintThroughMask(&target, &part, color, opacity);
}
