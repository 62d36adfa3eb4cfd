// A project as the store sees it, scripted by the tests: scenes showing
// pictures with keyframe scales, relink answers, and counters of what the
// store asked.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "media/resource_project.h"

namespace testmedia {

// The members are public so that a test fills the scenes and answers before the store runs and
// reads the logs afterwards. Scene and key indexes go straight into the vectors unchecked, so they
// must stay below the counts reported here.
class FakeProject : public ClResourceProject {
 public:
  struct Scene {
    ClResource* picture;
    std::vector<double> scales;
  };

  void OnResourceChanged() override { m_changed.fetch_add(1); }
  void OnLoadErrorQueued() override { m_errors.fetch_add(1); }
  int GetSceneCount() override { return static_cast<int>(m_scenes.size()); }
  ClResource* GetScenePicture(int scene) override { return m_scenes[scene].picture; }
  int GetKeyframeCount(int scene) override { return static_cast<int>(m_scenes[scene].scales.size()); }
  double GetKeyframeScale(int scene, int key) override { return m_scenes[scene].scales[key]; }
  void RecheckMotion(int scene) override { m_rechecked.push_back(scene); }
  // Logs the path as it was asked, then uses up the front answer; the structured binding holds a
  // copy, so it outlives the erase. An empty replacement leaves `path` alone, and an empty script
  // gives up.
  int LocateImageFile(ClString& path, int retry) override {
    m_asked.emplace_back(path.GetText(), retry);
    if (m_answers.empty()) return LOCATE_GAVE_UP;
    const auto [answer, replacement] = m_answers.front();
    m_answers.erase(m_answers.begin());
    if (!replacement.empty()) path = replacement.c_str();
    return answer;
  }
  // Shares one script and one log with the images, so answers must be queued in the order of both
  // kinds of question.
  int LocateAudioFile(ClString& path, int retry) override { return LocateImageFile(path, retry); }
  void AddPathRelocation(const char* oldPath, const char* newPath) override {
    m_relocations.emplace_back(oldPath, newPath);
  }

  std::vector<Scene> m_scenes;
  std::vector<std::pair<int, std::string>> m_answers;
  std::vector<std::pair<std::string, int>> m_asked;
  std::vector<std::pair<std::string, std::string>> m_relocations;
  std::vector<int> m_rechecked;
  std::atomic<int> m_changed{0};
  std::atomic<int> m_errors{0};
};

}  // namespace testmedia
