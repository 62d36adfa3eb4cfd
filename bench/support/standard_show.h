// The standard show's scenes, as the benchmarks build them: every photo 5 s,
// dissolving into the next over 1 s, and every second one moving in to a
// closer rectangle.
#pragma once

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/time.h"
#include "show/project.h"
#include "show/scene.h"

namespace standardshow {

// Where the standard show's photos and music are: VR_BENCH_CORPUS, else
// the folder ../shared/bench/make_corpus.sh writes (the program's VR_SOURCE_DIR).
inline std::string CorpusFolder(const char* sourceDir) {
  if (const char* given = std::getenv("VR_BENCH_CORPUS")) return given;
  return std::string(sourceDir) + "/../shared/bench/corpus";
}

inline bool HaveCorpus(const std::string& folder) {
  return std::filesystem::exists(folder + "/photo01.jpg") && std::filesystem::exists(folder + "/music.mp3");
}

// Runs the process on the first `cores` processors, as a small machine would.
inline void PinToCores(int cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int core = 0; core < cores; ++core) CPU_SET(core, &set);
  sched_setaffinity(0, sizeof set, &set);
}

constexpr double kSceneSeconds = 5.0;
constexpr double kOverlapSeconds = 1.0;
constexpr double kMotionX = 0.6;
constexpr double kMotionY = 0.55;
constexpr double kMotionScale = 1.4;

inline ClTime Seconds(double seconds) { return ClTime(static_cast<int64_t>(seconds * ClTime::kTicksPerSecond + 0.5)); }

inline void AddScenes(ClProject* show, const std::vector<std::string>& photos) {
  for (size_t i = 0; i < photos.size(); ++i) {
    const int index = static_cast<int>(i);
    show->InsertScene(photos[i].c_str(), Seconds(kSceneSeconds), index, nullptr);
    ClScene* scene = show->GetScene(index);
    scene->SetOverlapLength(Seconds(kOverlapSeconds));
    if (i % 2) {
      scene->ResetMotion();
      ClSceneKeyframe end;
      end.time = 1.0;
      end.position = ClVector2{kMotionX, kMotionY};
      end.scale = kMotionScale;
      scene->AddKeyframe(end);
    }
    scene->Release();
  }
}

}  // namespace standardshow
