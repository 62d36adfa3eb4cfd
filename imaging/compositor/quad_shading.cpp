#include "imaging/compositor/quad_shading.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace {

// Corners move by half a pixel (x right, y up) so that the row and column
// rules below pick the pixels whose centres the quad covers.
struct Corner {
  float x, y, u;
};

// A piece of the quad between two rows: left edge from topLeft to
// bottomLeft, right edge from topRight to bottomRight (a triangle repeats
// its apex).
struct Trapezoid {
  Corner topLeft, topRight, bottomLeft, bottomRight;
};

constexpr float kSameCorner = 0.0001f;
// Positions are limited to this before they become integers.
constexpr float kFarAway = 1 << 30;

int32_t TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  return int32_t(std::clamp(value, -kFarAway, kFarAway));
}

class QuadShader {
 public:
  QuadShader(const ClCompositorBitmapRecord& target, const uint32_t* ramp, int32_t rampLength, bool multiply)
      : m_target(target),
        m_ramp(ramp),
        m_rampLength(rampLength),
        m_multiply(multiply),
        m_bytesPerPixel(target.bytesPerPixel & kCompositorBytesPerPixelMask) {}

  void Fill(const Trapezoid& piece) const;

 private:
  void FillRow(uint8_t* row, float left, float right, float leftU, float rightU) const;
  int32_t Shade(int64_t index) const {
    const int64_t entry = std::clamp<int64_t>(index >> 8, 0, m_rampLength - 1);
    return int32_t(m_ramp[entry] & 0xFF);
  }
  void ShadeBgra(uint8_t* pixels, int32_t count, int64_t index, int64_t step) const;
  void ShadeFirstBytes(uint8_t* pixels, int32_t count, int64_t index, int64_t step) const;

  const ClCompositorBitmapRecord& m_target;
  const uint32_t* m_ramp;
  int32_t m_rampLength;
  bool m_multiply;
  int32_t m_bytesPerPixel;
};

void QuadShader::Fill(const Trapezoid& piece) const {
  const float top = piece.topLeft.y, bottom = piece.bottomLeft.y;
  if (!(bottom > top)) return;
  const float inverseHeight = 1.0f / (bottom - top);
  // Rows r with top < r <= bottom (floored, so a quad starting just above
  // the frame still reaches row 0).
  int32_t row = std::max(TruncateToInt(std::floor(top)) + 1, 0);
  const int32_t end = std::min(TruncateToInt(std::floor(bottom)) + 1, m_target.height);
  int32_t step = 1;
  if (IsCompositorField(m_target.fieldMode)) {
    step = 2;
    if ((row & 1) != (m_target.fieldMode == kCompositorOddRows ? 1 : 0)) ++row;
  }
  for (; row < end; row += step) {
    const float t = (float(row) - top) * inverseHeight;
    const float left = piece.topLeft.x + t * (piece.bottomLeft.x - piece.topLeft.x);
    const float right = piece.topRight.x + t * (piece.bottomRight.x - piece.topRight.x);
    const float leftU = piece.topLeft.u + t * (piece.bottomLeft.u - piece.topLeft.u);
    const float rightU = piece.topRight.u + t * (piece.bottomRight.u - piece.topRight.u);
    FillRow(m_target.pixels + intptr_t{row} * m_target.stride, left, right, leftU, rightU);
  }
}

// Columns trunc(left) .. trunc(right) − 1, never the target's last column.
// The ramp index is 24.8 fixed point: (n − 1) × u × 256, taken at column
// trunc(left) + 1 for the first pixel and stepped per pixel, so no floating
// point is needed along the row.
void QuadShader::FillRow(uint8_t* row, float left, float right, float leftU, float rightU) const {
  const int32_t leftColumn = TruncateToInt(left);
  const int32_t first = std::max(leftColumn, 0);
  const int32_t end = std::min(TruncateToInt(right), m_target.width - 1);
  if (first >= end) return;
  const float slope = (rightU - leftU) / (right - left);
  const float scale = float(m_rampLength - 1) * 256.0f;
  const float startU = leftU + (float(leftColumn + 1) - left) * slope;
  const int64_t step = TruncateToInt(scale * slope);
  const int64_t index = TruncateToInt(scale * startU) + int64_t{first - leftColumn} * step;
  uint8_t* pixels = row + intptr_t{first} * m_bytesPerPixel;
  if (m_target.kind == kCompositorKindBgra) {
    ShadeBgra(pixels, end - first, index, step);
  } else {
    ShadeFirstBytes(pixels, end - first, index, step);
  }
}

// B, G, R of 32-bit pixels, alpha untouched: 8 pixels at a time with a
// saturating byte add, 4 with a 16-bit multiply.
void QuadShader::ShadeBgra(uint8_t* pixels, int32_t count, int64_t index, int64_t step) const {
  int32_t done = 0;
  if (!m_multiply) {
    for (; done + 8 <= count; done += 8) {
      uint32_t add[8];
      for (int k = 0; k < 8; ++k) add[k] = uint32_t(Shade(index + (done + k) * step)) * 0x010101u;
      __m128i* block = reinterpret_cast<__m128i*>(pixels + intptr_t{done} * 4);
      const __m128i low = _mm_loadu_si128(block), high = _mm_loadu_si128(block + 1);
      _mm_storeu_si128(block, _mm_adds_epu8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add))));
      _mm_storeu_si128(block + 1, _mm_adds_epu8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + 4))));
    }
  } else {
    const __m128i zero = _mm_setzero_si128();
    for (; done + 4 <= count; done += 4) {
      int16_t factor[16];
      for (int k = 0; k < 4; ++k) {
        const int16_t shade = int16_t(Shade(index + (done + k) * step));
        factor[k * 4 + 0] = factor[k * 4 + 1] = factor[k * 4 + 2] = shade;
        factor[k * 4 + 3] = 256;  // alpha × 256 / 256: unchanged
      }
      __m128i* block = reinterpret_cast<__m128i*>(pixels + intptr_t{done} * 4);
      const __m128i bytes = _mm_loadu_si128(block);
      const __m128i low =
          _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(factor)));
      const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(factor + 8)));
      _mm_storeu_si128(block, _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
  }
  for (int32_t k = done; k < count; ++k) {
    const int32_t shade = Shade(index + k * step);
    uint8_t* pixel = pixels + intptr_t{k} * 4;
    for (int c = 0; c < 3; ++c) {
      pixel[c] = uint8_t(m_multiply ? (pixel[c] * shade) >> 8 : std::min(pixel[c] + shade, 255));
    }
  }
}

void QuadShader::ShadeFirstBytes(uint8_t* pixels, int32_t count, int64_t index, int64_t step) const {
  for (int32_t k = 0; k < count; ++k) {
    const int32_t shade = Shade(index + k * step);
    uint8_t& byte = pixels[intptr_t{k} * m_bytesPerPixel];
    byte = uint8_t(m_multiply ? (byte * shade) >> 8 : std::min(byte + shade, 255));
  }
}

// The pair ordered by x, the first one on the left when they tie.
void OrderByX(Corner* a, Corner* b) {
  if (b->x < a->x) std::swap(*a, *b);
}

// The point of the line a–b at height y.
Corner PointAtHeight(const Corner& a, const Corner& b, float y) {
  if (b.y == a.y) return {a.x, y, a.u};
  const float s = (y - a.y) / (b.y - a.y);
  return {a.x + s * (b.x - a.x), y, a.u + s * (b.u - a.u)};
}

// A triangle given in any order: cut at its middle corner's height.
void FillTriangle(const QuadShader& shader, Corner a, Corner b, Corner c) {
  Corner sorted[3] = {a, b, c};
  std::stable_sort(sorted, sorted + 3, [](const Corner& p, const Corner& q) { return p.y < q.y; });
  const Corner& top = sorted[0];
  const Corner& bottom = sorted[2];
  Corner middle = sorted[1];
  Corner cut = PointAtHeight(top, bottom, middle.y);
  OrderByX(&middle, &cut);
  shader.Fill({top, top, middle, cut});
  shader.Fill({middle, cut, bottom, bottom});
}

void FillQuad(const QuadShader& shader, const Corner* corners) {
  int order[4] = {0, 1, 2, 3};
  std::stable_sort(order, order + 4, [&](int p, int q) { return corners[p].y < corners[q].y; });
  const Corner &top = corners[order[0]], &second = corners[order[1]];
  const Corner &third = corners[order[2]], &bottom = corners[order[3]];
  if (top.y == second.y && third.y == bottom.y) {
    Corner topLeft = top, topRight = second, bottomLeft = third, bottomRight = bottom;
    OrderByX(&topLeft, &topRight);
    OrderByX(&bottomLeft, &bottomRight);
    shader.Fill({topLeft, topRight, bottomLeft, bottomRight});
    return;
  }
  const int oppositeOfSecond = (order[1] + 2) % 4;
  if (oppositeOfSecond == order[0]) {
    // Not convex (or degenerate): two triangles either side of the top–second diagonal.
    FillTriangle(shader, top, second, corners[(order[0] + 1) % 4]);
    FillTriangle(shader, top, second, corners[(order[0] + 3) % 4]);
    return;
  }
  Corner upperLeft = second, upperRight = PointAtHeight(top, corners[oppositeOfSecond], second.y);
  Corner lowerLeft = third, lowerRight = PointAtHeight(bottom, corners[(order[2] + 2) % 4], third.y);
  OrderByX(&upperLeft, &upperRight);
  OrderByX(&lowerLeft, &lowerRight);
  shader.Fill({top, top, upperLeft, upperRight});
  shader.Fill({upperLeft, upperRight, lowerLeft, lowerRight});
  shader.Fill({lowerLeft, lowerRight, bottom, bottom});
}

}  // namespace

void MapQuad(const ClCompositorBitmapRecord& target, const ClCompositorVertex* vertices, const uint32_t* ramp,
             int rampLength, int mode) {
  if (vertices == nullptr || ramp == nullptr || rampLength <= 0) return;
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return;
  if ((target.bytesPerPixel & kCompositorBytesPerPixelMask) <= 0) return;
  Corner corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = {vertices[i].x + 0.5f, vertices[i].y - 0.5f, vertices[i].u};
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(corners[i].u)) return;
  }
  const QuadShader shader(target, ramp, rampLength, mode != 0);
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (std::fabs(corners[i].x - corners[j].x) < kSameCorner &&
          std::fabs(corners[i].y - corners[j].y) < kSameCorner) {
        Corner triangle[3];
        for (int k = 0, n = 0; k < 4; ++k) {
          if (k != j) triangle[n++] = corners[k];
        }
        FillTriangle(shader, triangle[0], triangle[1], triangle[2]);
        return;
      }
    }
  }
  FillQuad(shader, corners);
}
