// The resource store with real photos: decoding a 4000 x 3000 JPEG into a
// linked picture (limited to 2500 pixels) against FreeImage's own decode and
// one area scale, the storyboard thumbnail from a reduced decode against the
// full decode, the pyramid, prepared frame-size views, and the memory of a
// store of 200 photos under its budget however they are visited.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "bench/media/bench_corpus.h"
#include "imaging/bitmap.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/free_image.h"
#include "imaging/free_image_read.h"
#include "imaging/picture_signature.h"
#include "imaging/tpl_result.h"
#include "media/reduced_jpeg.h"
#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "media/resource_manager.h"
#include "platform/regular_file.h"
#include "tests/imaging/support/bitmap_psnr.h"

namespace {

constexpr int kLimitWidth = 2500;
constexpr int kLimitHeight = 1875;
constexpr int kStorePhotos = 200;

// FreeImage's own decode (accurate, as the program asks for) and one box
// (area) scale to the limit: the peer of the linked picture's decode.
void BM_PeerDecodeAndAreaScale(benchmark::State& state) {
  const std::string& path = benchmedia::Photo();
  for (auto _ : state) {
    FIBITMAP* decoded = FreeImage_Load(FIF_JPEG, path.c_str(), JPEG_ACCURATE);
    FIBITMAP* scaled = FreeImage_Rescale(decoded, kLimitWidth, kLimitHeight, FILTER_BOX);
    benchmark::DoNotOptimize(scaled);
    FreeImage_Unload(scaled);
    FreeImage_Unload(decoded);
  }
}
BENCHMARK(BM_PeerDecodeAndAreaScale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinkedImageDecode(benchmark::State& state) {
  ClResourceManager store;
  ClResImagePrep* image = store.GetPrepImageByFile(benchmedia::Photo().c_str(), nullptr);
  for (auto _ : state) {
    image->LoadData(nullptr);
    benchmark::DoNotOptimize(image->GetBitmap()->pixels);
    state.PauseTiming();
    if (image->GetBitmap()->width != kLimitWidth) state.SkipWithError("not limited");
    image->UnloadData();
    state.ResumeTiming();
  }
  image->RemoveUser();
}
BENCHMARK(BM_LinkedImageDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// FreeImage's full decode alone: what a thumbnail made from the whole
// picture would have to pay first.
void BM_FullDecode(benchmark::State& state) {
  const std::string& path = benchmedia::Photo();
  for (auto _ : state) {
    FIBITMAP* decoded = FreeImage_Load(FIF_JPEG, path.c_str(), JPEG_ACCURATE);
    benchmark::DoNotOptimize(decoded);
    FreeImage_Unload(decoded);
  }
}
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The storyboard thumbnail of a photo that is not loaded: a linked photo's
// whole setup (reduced decode and thumbnail). Reports the PSNR against the
// thumbnail made from the full decode.
void BM_ThumbnailOfUnloadedPhoto(benchmark::State& state) {
  ClResourceManager store;
  int index = 0;
  ClBitmap reference;
  for (auto _ : state) {
    ClResImageThumb* photo = store.GetThumbImageByFile(benchmedia::PhotoCopy(index++ % 4).c_str(), nullptr);
    state.PauseTiming();
    if (!reference.HasPixels()) {
      ClBitmap full;
      photo->LoadCopy(full);
      reference = ClBitmap(photo->GetThumbnail().width, photo->GetThumbnail().height, TPL_FORMAT_BGRA);
      ThrowOnTplFailure(TPLConvertImage(&reference, &full));
      full.Free();
      state.counters["psnr_db"] = testimg::Psnr(photo->GetThumbnail(), reference);
    }
    photo->RemoveUser();
    store.PurgeUnused();
    state.ResumeTiming();
  }
  reference.Free();
}
BENCHMARK(BM_ThumbnailOfUnloadedPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The size check of a photo's header alone, as the picture reader makes it
// before decoding at a side an export asks for.
constexpr int kExportDecodeSide = 1280;

void BM_JpegHeaderBound(benchmark::State& state) {
  const std::string& path = benchmedia::Photo();
  for (auto _ : state) {
    FILE* file = VrOpenRegularFileStream(path.c_str());
    if (!file) {
      state.SkipWithError("open failed");
      break;
    }
    ClBitmapFileHandle handle(file, nullptr);
    FreeImageIO io = ClBitmapFileHandle::Procs();
    ClDecodeCost cost;
    const bool within = PictureFormatFromHandle(io, &handle) == FIF_JPEG &&
                        ReadBoundedCost(io, &handle, FIF_JPEG, kMaxBitmapPixels, &cost);
    fclose(file);
    if (!within) state.SkipWithError("header refused");
  }
}
BENCHMARK(BM_JpegHeaderBound)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the file gate, the picture reader and its checks cost a JPEG, in one
// run: the program's reduced decode (regular-file open, signature, then in
// a reader of the pool: header bound, decode, the picture handed back in
// shared memory) and its full load, each alternated with the library alone
// decoding the same file by its name in this process with the same flags
// into the same kind of picture. The ratios are the whole price of the
// checks and the reader.
constexpr int kSizeHintShift = 16;
const ClRgb kOpaqueBlack(0, 0, 0, 255);

// The library alone: the file by name, taken over as the program takes a
// decoded picture.
bool LibraryDecode(const std::string& path, int flags, ClBitmap& out) {
  out.Free();
  out.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  out.pixels = nullptr;
  return out.FromFreeImage(FreeImage_Load(FIF_JPEG, path.c_str(), flags), kOpaqueBlack);
}

template <typename Ours, typename Peer>
void TimeAgainstLibrary(benchmark::State& state, Ours ours, Peer peer) {
  auto timed = [](auto decode, double* total) {
    ClBitmap picture;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = decode(picture);
    *total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    picture.Free();
    return ok;
  };
  // One untimed round first: the file cached and the decoder's tables made
  // before either is timed.
  double warmUp = 0;
  timed(ours, &warmUp);
  timed(peer, &warmUp);
  double oursSeconds = 0, peerSeconds = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    const double before = oursSeconds;
    // Each goes first in turn, so neither always finds the file cached warmer.
    const bool ok = oursFirst ? timed(ours, &oursSeconds) && timed(peer, &peerSeconds)
                              : timed(peer, &peerSeconds) && timed(ours, &oursSeconds);
    oursFirst = !oursFirst;
    if (!ok) state.SkipWithError("decode failed");
    state.SetIterationTime(oursSeconds - before);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / runs * 1e3;
  state.counters["library_ms"] = peerSeconds / runs * 1e3;
  state.counters["ratio"] = peerSeconds > 0 ? oursSeconds / peerSeconds : 0;
}

void BM_ReducedJpegAgainstLibrary(benchmark::State& state) {
  const std::string& path = benchmedia::Photo();
  TimeAgainstLibrary(
      state,
      [&](ClBitmap& out) {
        int width = 0, height = 0;
        return DecodeReducedJpegFile(path.c_str(), kExportDecodeSide, out, &width, &height);
      },
      [&](ClBitmap& out) { return LibraryDecode(path, JPEG_ACCURATE | kExportDecodeSide << kSizeHintShift, out); });
}
BENCHMARK(BM_ReducedJpegAgainstLibrary)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_JpegLoadAgainstLibrary(benchmark::State& state) {
  const std::string& path = benchmedia::Photo();
  TimeAgainstLibrary(
      state, [&](ClBitmap& out) { return out.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, kOpaqueBlack); },
      [&](ClBitmap& out) { return LibraryDecode(path, JPEG_ACCURATE, out); });
}
BENCHMARK(BM_JpegLoadAgainstLibrary)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Decoding a storyboard photo with its pyramid (what the renderer needs).
void BM_PhotoDecodeWithPyramid(benchmark::State& state) {
  ClResourceManager store;
  ClResImageThumb* photo = store.GetThumbImageByFile(benchmedia::Photo().c_str(), nullptr);
  for (auto _ : state) {
    photo->LoadData(nullptr);
    state.PauseTiming();
    photo->UnloadData();
    state.ResumeTiming();
  }
  photo->RemoveUser();
}
BENCHMARK(BM_PhotoDecodeWithPyramid)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rotation or correction change: the photo decoded again with its
// pyramid and a new thumbnail from it.
void BM_Rebuild(benchmark::State& state) {
  ClResourceManager store;
  ClResImageThumb* photo = store.GetThumbImageByFile(benchmedia::Photo().c_str(), nullptr);
  for (auto _ : state) {
    photo->Rebuild(nullptr);
  }
  photo->RemoveUser();
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Views of a prepared picture at two frame sizes, asked for in turn: the
// first is converted in place and shared, the second a private copy.
void BM_PreparedViews(benchmark::State& state) {
  ClResourceManager store;
  ClResImagePrep* picture = store.GetPrepImageByFile(benchmedia::Photo().c_str(), nullptr);
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  for (auto _ : state) {
    ClBitmap* frame = nullptr;
    ClResImageView view(picture, &frame, width, height, TPL_FORMAT_BGRA);
    benchmark::DoNotOptimize(frame->pixels);
    ClBitmap* other = nullptr;
    ClResImageView second(picture, &other, 720, 576, TPL_FORMAT_BGRA);
    benchmark::DoNotOptimize(other->pixels);
  }
  picture->RemoveUser();
}
BENCHMARK(BM_PreparedViews)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 photos visited in order, backwards, and at random, each drawn
// through a view; the store's memory in use is sampled after every visit.
void BM_StoreOfTwoHundredPhotos(benchmark::State& state) {
  const int pattern = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ClResourceManager store;
    std::vector<ClResImageThumb*> photos;
    for (int i = 0; i < kStorePhotos; ++i) {
      photos.push_back(store.GetThumbImageByFile(benchmedia::PhotoCopy(i).c_str(), nullptr));
    }
    std::vector<int> order(kStorePhotos);
    for (int i = 0; i < kStorePhotos; ++i) order[i] = pattern == 1 ? kStorePhotos - 1 - i : i;
    if (pattern == 2) std::shuffle(order.begin(), order.end(), std::mt19937(7));
    int64_t peak = 0;
    for (int i : order) {
      ClBitmap* bitmap = nullptr;
      {
        ClResThumbView view(photos[i], &bitmap, 1280, false);
        peak = std::max(peak, store.GetMemoryInUse());
      }
      peak = std::max(peak, store.GetMemoryInUse());
    }
    state.counters["budget_mib"] = static_cast<double>(store.GetBudget()) / (1 << 20);
    state.counters["peak_mib"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_of_budget"] = static_cast<double>(peak) / store.GetBudget();
    for (ClResImageThumb* photo : photos) photo->RemoveUser();
  }
}
BENCHMARK(BM_StoreOfTwoHundredPhotos)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
