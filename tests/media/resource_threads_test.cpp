// The store used from several threads at once: render workers borrowing
// pictures, the loader thread, and trimming that must never wait for them.
// These tests run under ThreadSanitizer too (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media/res_image_prep.h"
#include "media/res_image_thumb.h"
#include "support/media_fixture.h"

using testmedia::MediaTest;
using testmedia::Store;

namespace {

// The suite's name is what the ThreadSanitizer run selects.
class ResourceThreads : public MediaTest {};

constexpr int kWorkers = 3;
constexpr int kRounds = 40;

// Makes a photo of a single grey, so that any two of its pixels can be compared. The source
// picture is freed before the return, so the photo must not depend on its pixels.
ClResImageThumb* Photo(Store& store, int width, int height, uint8_t level) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  picture.Fill(ClRgb(level, level, level, 255).GetValue(), TPL_COLOR_RGBA);
  ClResImageThumb* thumb = store.CreateThumbImage(&picture, nullptr, false);
  picture.Free();
  return thumb;
}

}  // namespace

TEST_F(ResourceThreads, WorkersBorrowWhileTheStoreTrimsAndLoadsInTheBackground) {
  Store store;
  store.SetBudget(0);  // every trim unloads what it may
  store.SetBackgroundLoading(true);
  std::vector<ClResImageThumb*> photos;
  // The greys run from 0 to 200 in steps of 40, which fits the byte.
  for (int i = 0; i < 6; ++i) photos.push_back(Photo(store, 240, 180, static_cast<uint8_t>(40 * i)));

  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        // Workers start one photo apart and move on by one each round: in round 0 they take photos
        // 0, 1 and 2, in round 1 photos 1, 2 and 3. They thus keep meeting on the same photos.
        ClResImageThumb* photo = photos[(w + round) % photos.size()];
        ClBitmap* bitmap = nullptr;
        const bool noLoad = (round % 3) == 0;
        // Asks for sizes 100, 120, 140 and 160 in turn. The view lives for one round and gives the
        // bitmap back at its end, also when continue leaves early.
        ClResThumbView view(photo, &bitmap, 100 + 20 * (round % 4), noLoad);
        // Every borrowed bitmap has pixels of the photo's own grey.
        if (!bitmap || !bitmap->HasPixels()) {
          failures.fetch_add(1);
          continue;
        }
        // The first byte of the top row is compared with that of the bottom row, which shows an
        // even picture but not which photo's grey it is.
        const uint8_t expected = bitmap->pixels[0];
        if (bitmap->pixels[(bitmap->height - 1) * bitmap->stride] != expected) failures.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    store.RequestBackgroundLoad(photos[round % photos.size()]);
    store.Trim(1, 1, 1, false);
    std::this_thread::yield();
  }
  // Views and errors are checked only after the workers have joined and the loader is idle, since
  // both may change until then.
  for (std::thread& worker : workers) worker.join();
  while (store.IsBusy()) std::this_thread::yield();
  EXPECT_EQ(failures.load(), 0);
  for (ClResImageThumb* photo : photos) EXPECT_FALSE(photo->HasViewsOut());
  ClException error;
  EXPECT_FALSE(store.TakeLoadError(error));
}

TEST_F(ResourceThreads, PreparedViewsOnSeveralThreads) {
  Store store;
  ClBitmap picture(320, 240, TPL_FORMAT_BGRA);
  picture.Fill(ClRgb(10, 20, 30, 255).GetValue(), TPL_COLOR_RGBA);
  ClResImagePrep* prep = store.CreatePrepImage(&picture, nullptr);
  picture.Free();
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        ClBitmap* bitmap = nullptr;
        const int width = (w + round) % 2 ? 160 : 320;
        ClResImageView view(prep, &bitmap, width, width * 3 / 4, TPL_FORMAT_BGRA);
        // In BGRA order byte 2 is red, filled with 10 above; 5 to 15 leaves room for rounding
        // during preparation.
        if (!bitmap || bitmap->width != width || bitmap->pixels[2] < 5 || bitmap->pixels[2] > 15) {
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(prep->GetShareCount(), 0);
  EXPECT_EQ(prep->TryGetLoadCount(), 0);
}

TEST_F(ResourceThreads, LookupsAndPurgeWhileTheLoaderRuns) {
  Store store;
  store.SetBackgroundLoading(true);
  const std::string path = WriteJpeg("shared.jpg", 200, 150);
  ClResImageThumb* photo = store.GetThumbImageByFile(path.c_str(), nullptr);
  // Gives up the use that came with the lookup, so that from here on the photo is kept by whoever
  // else holds it.
  photo->RemoveUser();  // only the loader will hold it
  store.RequestBackgroundLoad(photo);
  std::thread lookups([&] {
    for (int i = 0; i < kRounds; ++i) {
      // A hit comes with a use that must be released. Null is a normal result, because the purge
      // may already have removed the photo.
      if (ClResImageThumb* found = store.FindThumbImageByFile(path.c_str())) found->Release();
      char projectPath[MAX_PATH];
      store.GetProjectPath(projectPath);
    }
  });
  store.PurgeUnused();  // the loader's use keeps the photo until it ends
  lookups.join();
  while (store.IsBusy()) std::this_thread::yield();
  // With the lookups joined and the loader idle no use is left, so this purge must empty the list.
  store.PurgeUnused();
  EXPECT_EQ(store.GetCount(ClResourceManager::kThumbList), 0);
}

TEST_F(ResourceThreads, RebuildWhileWorkersDraw) {
  Store store;
  ClResImageThumb* photo = Photo(store, 320, 200, 90);
  // Held until the end of the test, so the data has a holder during every rebuild.
  photo->AddLoad(nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      while (!done.load()) {
        ClBitmap* bitmap = nullptr;
        ClResThumbView view(photo, &bitmap, 150, w % 2 == 0);
        // Either orientation, always with pixels.
        if (!bitmap || !bitmap->HasPixels() || bitmap->width == bitmap->height) failures.fetch_add(1);
      }
    });
  }
  // Turn 4 gives 4 & 3 = 0, so after three rotated rebuilds the photo ends unrotated, and the
  // width checked at the end belongs to that state.
  for (int turn = 1; turn <= 4; ++turn) {
    photo->SetRotation(turn & 3);
    photo->Rebuild(nullptr);
  }
  // Must come before the joins, because the workers loop until they see it.
  done = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(photo->GetThumbnail().width, 200);
  photo->DropLoad();
}
