// The compositor's hot loops on one core: a 2500×1666 B,G,R,A picture mapped
// in perspective onto a whole 1280×720 frame as one quad and as the scene's
// 19 × 19 mesh, the edge smoothing of a mapped outline, and pixman doing the
// same mapping (projective transform, bilinear filter, PIXMAN_OP_SRC) for
// comparison.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "imaging/compositor/compositor.h"
#include "imaging/tpl/image.h"

namespace {

constexpr int kFrameWidth = 1280, kFrameHeight = 720;
constexpr int kPictureWidth = 2500, kPictureHeight = 1666;

// The projective map from frame pixels to picture pixels that takes the
// frame's corners to a tilted quadrilateral of the picture:
// (u, v) = (h0 x + h1 y + h2, h3 x + h4 y + h5) / (h6 x + h7 y + 1).
std::array<double, 9> FrameToPicture() {
  const double frameX[4] = {0, kFrameWidth, kFrameWidth, 0}, frameY[4] = {0, 0, kFrameHeight, kFrameHeight};
  const double pictureU[4] = {120, 2380, 1900, 600}, pictureV[4] = {60, 20, 1600, 1640};
  double system[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = frameX[i], y = frameY[i], u = pictureU[i], v = pictureV[i];
    const double rowU[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double rowV[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    std::copy(rowU, rowU + 9, system[2 * i]);
    std::copy(rowV, rowV + 9, system[2 * i + 1]);
  }
  for (int column = 0; column < 8; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 8; ++row) {
      if (std::fabs(system[row][column]) > std::fabs(system[pivot][column])) pivot = row;
    }
    std::swap(system[column], system[pivot]);
    for (int row = 0; row < 8; ++row) {
      if (row == column) continue;
      const double factor = system[row][column] / system[column][column];
      for (int k = 0; k < 9; ++k) system[row][k] -= factor * system[column][k];
    }
  }
  std::array<double, 9> h{};
  for (int i = 0; i < 8; ++i) h[i] = system[i][8] / system[i][i];
  h[8] = 1;
  return h;
}

// A frame point as a vertex: u·w, v·w and w are linear over the frame when
// w is the map's denominator.
ClCompositorVertex VertexAt(const std::array<double, 9>& h, double x, double y) {
  const double w = h[6] * x + h[7] * y + h[8];
  return {float((h[0] * x + h[1] * y + h[2]) / w), float((h[3] * x + h[4] * y + h[5]) / w), float(w), float(x),
          float(y)};
}

// The frame covered by n × n quads.
std::vector<ClCompositorVertex> Mesh(int n) {
  const std::array<double, 9> h = FrameToPicture();
  std::vector<ClCompositorVertex> quads;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      for (const auto& c : corners) {
        quads.push_back(VertexAt(h, double(kFrameWidth) * c[0] / n, double(kFrameHeight) * c[1] / n));
      }
    }
  }
  return quads;
}

struct Pictures {
  TPLImage picture{}, frame{};
  Pictures() {
    if (TPLCreateImage(&picture, kPictureWidth, kPictureHeight, TPL_FORMAT_BGRA) != TPL_OK ||
        TPLCreateImage(&frame, kFrameWidth, kFrameHeight, TPL_FORMAT_BGRA) != TPL_OK)
      throw std::bad_alloc();
    std::mt19937 random(1);
    for (int y = 0; y < kPictureHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(picture.pixels + intptr_t{y} * picture.stride);
      for (int x = 0; x < kPictureWidth; ++x) row[x] = uint32_t(random());
    }
  }
  ~Pictures() {
    // Either may never have been made; nothing else can fail.
    (void)TPLFreeImage(&picture);
    (void)TPLFreeImage(&frame);
  }
};

// A compositor drawing into the frame, with the picture as its texture.
struct FrameCompositor {
  Pictures pictures;
  ClCompositor compositor;
  ClCompositorBitmap target, texture;

  // False, with the benchmark skipped, when TseBmp cannot be bound.
  bool Ready(benchmark::State& state) {
    if (!compositor.Create(kFrameWidth | (kFrameHeight << 16), 1, 0)) {
      state.SkipWithError("TseBmp could not be bound");
      return false;
    }
    target.Attach(pictures.frame, 0);
    texture.Attach(pictures.picture, 0);
    compositor.SetTarget(target, 3);
    return true;
  }
};

void MapMesh(benchmark::State& state) {
  FrameCompositor frame;
  if (!frame.Ready(state)) return;
  const std::vector<ClCompositorVertex> quads = Mesh(int(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < quads.size(); i += 4) frame.compositor.MapPolygon(&quads[i], 4, &frame.texture);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(MapMesh)->Arg(1)->Arg(19)->Unit(benchmark::kMillisecond);

void PixmanProjectiveBilinear(benchmark::State& state) {
  Pictures pictures;
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kPictureWidth, kPictureHeight,
                               reinterpret_cast<uint32_t*>(pictures.picture.pixels), pictures.picture.stride);
  pixman_image_t* dest =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameWidth, kFrameHeight,
                               reinterpret_cast<uint32_t*>(pictures.frame.pixels), pictures.frame.stride);
  const std::array<double, 9> h = FrameToPicture();
  pixman_f_transform floating;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) floating.m[row][column] = h[row * 3 + column];
  }
  pixman_transform_t transform;
  pixman_transform_from_pixman_f_transform(&transform, &floating);
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
  pixman_image_unref(source);
  pixman_image_unref(dest);
}
BENCHMARK(PixmanProjectiveBilinear)->Unit(benchmark::kMillisecond);

// The outline of a tilted card inside the frame, after it was mapped.
void SmoothOutline(benchmark::State& state) {
  FrameCompositor frame;
  if (!frame.Ready(state)) return;
  const ClCompositorVertex card[4] = {{0, 0, 1, 60.3f, 40.7f},
                                      {2500, 0, 1, 1220.6f, 90.2f},
                                      {2500, 1666, 1, 1160.1f, 680.4f},
                                      {0, 1666, 1, 120.8f, 700.9f}};
  frame.compositor.MapPolygon(card, 4, &frame.texture);
  for (auto _ : state) {
    frame.compositor.DrawEdges(card, 4, 1, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SmoothOutline)->Unit(benchmark::kMicrosecond);

}  // namespace
