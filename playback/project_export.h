// The show as an export sees it: ClExportProject over the application's
// project. Frames come from the project's export rendering, sound from its
// soundtrack's mix, scene times, names and pictures from its scenes.
#pragma once

#include <map>
#include <memory>

#include "playback/export_project.h"

class ClAudioTrack;
class ClChangeBatch;
class ClImageAccess;
class ClProject;

class ClProjectExport : public ClExportProject {
 public:
  // Holds a reference to the project's soundtrack (when it has one) for the
  // adapter's life.
  explicit ClProjectExport(ClProject& project);
  ~ClProjectExport() override;
  ClProjectExport(const ClProjectExport&) = delete;
  ClProjectExport& operator=(const ClProjectExport&) = delete;

  ClTime GetDuration() override;
  int GetAspectRatioIndex() override;
  void GetFilePath(ClString& path) override;
  void BeginChangeBatch() override;
  void EndChangeBatch() override;
  void BeginExportMode(int width, int height) override;
  void EndExportMode() override;
  bool ServeFrameRequest(ClFieldFrame& frame) override;
  bool RendersConcurrently() override { return true; }
  void PrefetchScenes(ClTime from, ClTime to) override;
  void ReleaseScenesBefore(ClTime time) override;
  bool HasSoundtrack() override;
  void MixBlock(ClSampleBlock& block, int flags) override;
  int GetSceneCount() override;
  ClTime GetSceneStart(int scene) override;
  ClTime GetSceneDuration(int scene) override;
  bool GetSceneImagePath(int scene, ClString& path) override;
  bool IsStyleTitlePage(int scene) override;
  bool OpenScenePicture(int scene, int width, TPLImage* picture) override;
  void CloseScenePicture(int scene) override;
  bool ReadSceneOriginalBytes(int scene, PLGBuffer* buffer) override;
  std::vector<ClUnreadPicture> GetUnreadPictures() override;

 private:
  ClProject& m_project;
  ClAudioTrack* m_soundtrack;
  std::unique_ptr<ClChangeBatch> m_batch;
  // The pictures handed out by OpenScenePicture, by scene.
  std::map<int, std::unique_ptr<ClImageAccess>> m_openPictures;
};
