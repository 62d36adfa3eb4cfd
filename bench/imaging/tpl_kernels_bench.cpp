// Conversion, area scaling, byte mix and blend kernels on whole frames, one
// core: the plain table, the SSE2 table, and FFmpeg's libswscale (SWS_AREA)
// doing the same conversions and scalings in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/tpl/image.h"
#include "imaging/tpl/kernel_table.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Owns the pixel memory and an image set up over it. The image is handed bytes.data(), so bytes
// must not grow after construction, and a copied Frame would still describe the original's pixels.
struct Frame {
  std::vector<uint8_t> bytes;
  TPLImage image{};
  Frame(int w, int h, int format) {
    bytes.resize(static_cast<size_t>(TPLDefaultStride(format, w)) * h);
    // The seed depends only on the size, so frames of equal size and format hold identical bytes,
    // and every kernel table is timed on the same input.
    std::mt19937 random(w * 31 + h);
    // Smooth gradients with noise, like a photograph's content.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>((i / 7 + (i / (w * 4 + 1)) / 3) + (random() & 15));
    // A failure leaves the image empty, and the timed call then reports it.
    (void)TPLInitImage(&image, w, h, format, 0, bytes.data());
  }
};

// Maps a TPL format to the libswscale one with the same layout. Anything without its own case is
// taken as 8-bit gray, so a new format needs a case here before Convert can compare it.
AVPixelFormat AvFormat(int format) {
  switch (format) {
    case TPL_FORMAT_YUY2:
      return AV_PIX_FMT_YUYV422;
    case TPL_FORMAT_BGRA:
      return AV_PIX_FMT_BGRA;
    case TPL_FORMAT_BGR:
      return AV_PIX_FMT_BGR24;
    default:
      return AV_PIX_FMT_GRAY8;
  }
}

// table: a prepared table index, or -1 for libswscale.
void Convert(benchmark::State& state, int srcFormat, int dstFormat, int sw, int sh, int dw, int dh) {
  const int table = static_cast<int>(state.range(0));
  // Both frames are filled before the loop, so the destination's memory has already been written
  // once when timing starts.
  Frame src(sw, sh, srcFormat), dst(dw, dh, dstFormat);
  if (table < 0) {
    // The context is built once outside the loop, so the setup of the scaler's filters is not part
    // of the measured time.
    SwsContext* sws =
        sws_getContext(sw, sh, AvFormat(srcFormat), dw, dh, AvFormat(dstFormat), SWS_AREA, nullptr, nullptr, nullptr);
    // The formats used here are packed, so only the first of the four plane entries is set and the
    // rest are zero.
    const uint8_t* srcPlanes[4] = {src.image.pixels};
    int srcStrides[4] = {src.image.stride};
    uint8_t* dstPlanes[4] = {dst.image.pixels};
    int dstStrides[4] = {dst.image.stride};
    for (auto _ : state) {
      sws_scale(sws, srcPlanes, srcStrides, 0, sh, dstPlanes, dstStrides);
      benchmark::DoNotOptimize(dst.bytes.data());
    }
    sws_freeContext(sws);
  } else {
    // The call takes no image, so the chosen table applies to the TPL calls that follow it. Each
    // benchmark therefore installs its own before its loop and does not rely on the one run
    // earlier.
    TPLInstallKernels(table);
    for (auto _ : state) {
      if (TPLConvertImage(&dst.image, &src.image) != TPL_OK) {
        state.SkipWithError("conversion failed");
        break;
      }
      benchmark::DoNotOptimize(dst.bytes.data());
    }
  }
  // Any index other than -1 and the plain table is labelled sse2, which holds as long as TableArgs
  // passes just these three values. A further table needs its own label.
  state.SetLabel(table < 0 ? "libswscale" : table == TPL_TABLE_PLAIN ? "plain" : "sse2");
}

void TableArgs(benchmark::internal::Benchmark* b) { b->Arg(TPL_TABLE_PLAIN)->Arg(TPL_TABLE_SSE2_INTEL)->Arg(-1); }

void BgraToYuy2(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_YUY2, 1920, 1080, 1920, 1080); }
void Yuy2ToBgra(benchmark::State& s) { Convert(s, TPL_FORMAT_YUY2, TPL_FORMAT_BGRA, 1920, 1080, 1920, 1080); }
void BgraToBgr(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_BGR, 1920, 1080, 1920, 1080); }
void BgraToGray(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_GRAY, 1920, 1080, 1920, 1080); }
// The same conversions on a frame that stays in the cache: the kernels'
// arithmetic rather than the memory bus.
void BgraToYuy2Small(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_YUY2, 320, 240, 320, 240); }
void Yuy2ToBgraSmall(benchmark::State& s) { Convert(s, TPL_FORMAT_YUY2, TPL_FORMAT_BGRA, 320, 240, 320, 240); }
void BgraToBgrSmall(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_BGR, 320, 240, 320, 240); }
void BgraToGraySmall(benchmark::State& s) { Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_GRAY, 320, 240, 320, 240); }

// Shrinks by 3.125 across and about 4.17 down, so one output pixel covers about 13 source pixels.
void Scale4000x3000To1280x720(benchmark::State& s) {
  Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_BGRA, 4000, 3000, 1280, 720);
}
void Scale4000x3000To720x576(benchmark::State& s) {
  Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_BGRA, 4000, 3000, 720, 576);
}
// Enlarges by about 2.67 across and 1.875 down, so here an output pixel covers less than one
// source pixel, unlike the two reductions above.
void Scale720x576To1920x1080(benchmark::State& s) {
  Convert(s, TPL_FORMAT_BGRA, TPL_FORMAT_BGRA, 720, 576, 1920, 1080);
}
void ScaleYuy2_720x576To1920x1080(benchmark::State& s) {
  Convert(s, TPL_FORMAT_YUY2, TPL_FORMAT_YUY2, 720, 576, 1920, 1080);
}

BENCHMARK(BgraToYuy2)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(Yuy2ToBgra)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BgraToBgr)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BgraToGray)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
// The small frame has 76,800 pixels, a 27th of the large one's 2,073,600, hence the finer unit.
BENCHMARK(BgraToYuy2Small)->Apply(TableArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(Yuy2ToBgraSmall)->Apply(TableArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BgraToBgrSmall)->Apply(TableArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BgraToGraySmall)->Apply(TableArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scale4000x3000To1280x720)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(Scale4000x3000To720x576)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(Scale720x576To1920x1080)->Apply(TableArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaleYuy2_720x576To1920x1080)->Apply(TableArgs)->Unit(benchmark::kMillisecond);

// Inputs a and b are equal in size and so in content; the result goes to a third frame, which lets
// each iteration start from the same inputs.
void ByteMix(benchmark::State& state) {
  TPLInstallKernels(static_cast<int>(state.range(0)));
  Frame a(1920, 1080, TPL_FORMAT_BGRA), b(1920, 1080, TPL_FORMAT_BGRA), out(1920, 1080, TPL_FORMAT_BGRA);
  for (auto _ : state) {
    if (TPLMixImages(&out.image, &a.image, &b.image, 1500, 0) != TPL_OK) {
      state.SkipWithError("mix failed");
      break;
    }
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.SetLabel(state.range(0) == TPL_TABLE_PLAIN ? "plain" : "sse2");
}

void Blend(benchmark::State& state) {
  TPLInstallKernels(static_cast<int>(state.range(0)));
  Frame dst(1920, 1080, TPL_FORMAT_BGRA), src(1920, 1080, TPL_FORMAT_BGRA);
  // dst is not refilled between iterations, so each blend starts from what the previous one left
  // there.
  for (auto _ : state) {
    if (TPLBlendImage(&dst.image, &src.image, 3000) != TPL_OK) {
      state.SkipWithError("blend failed");
      break;
    }
    benchmark::DoNotOptimize(dst.bytes.data());
  }
  state.SetLabel(state.range(0) == TPL_TABLE_PLAIN ? "plain" : "sse2");
}

// There is no -1 here: ByteMix and Blend have no libswscale branch and would pass it to
// TPLInstallKernels as a table index.
BENCHMARK(ByteMix)->Arg(TPL_TABLE_PLAIN)->Arg(TPL_TABLE_SSE2_INTEL)->Unit(benchmark::kMillisecond);
BENCHMARK(Blend)->Arg(TPL_TABLE_PLAIN)->Arg(TPL_TABLE_SSE2_INTEL)->Unit(benchmark::kMillisecond);

}  // namespace
