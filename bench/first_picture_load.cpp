// Times the first photo a fresh program loads, then the same photo loaded
// again (warm), for the imaging benchmark (bench/imaging/
// first_picture_bench.cpp), which starts this program anew for each sample.
//
// Usage: bench_first_picture_load <photo> <prepare: 0 or 1> <warm loads>
// Prints: <first load in ms> <median warm load in ms>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/isolated_load.h"

namespace {

// The user's first picture comes once the program's window is up, a while
// after the program started.
constexpr useconds_t kUntilFirstPictureUs = 500 * 1000;

double LoadMilliseconds(const char* path) {
  ClBitmap picture;
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = picture.LoadFile(path, BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  picture.Free();
  return loaded ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // As the program does while it starts.
  if (argv[2][0] == '1') PrepareFirstPictureLoad();
  usleep(kUntilFirstPictureUs);
  const double first = LoadMilliseconds(argv[1]);
  std::vector<double> warm;
  for (int i = 0; i < std::atoi(argv[3]); ++i) warm.push_back(LoadMilliseconds(argv[1]));
  if (first < 0 || warm.empty() || *std::min_element(warm.begin(), warm.end()) < 0) return 1;
  std::nth_element(warm.begin(), warm.begin() + long(warm.size() / 2), warm.end());
  std::printf("%.3f %.3f\n", first, warm[warm.size() / 2]);
  return 0;
}
