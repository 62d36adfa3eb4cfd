// The standard show's scenes, as the benchmarks build them: every photo 5 s,
// dissolving into the next over 1 s, and every second one moving in to a
// closer rectangle.
#pragma once

#include <string>
#include <vector>

#include "core/time.h"
#include "show/project.h"
#include "show/scene.h"

namespace standardshow {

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
