// The source an exporter pulls one export from: rendered frames and mixed
// sound of the show, progress reported to the host's display (whose Cancel
// fails the next frame request), and the project information object.
// Lives on the stack of one export run.
#pragma once

#include <memory>

#include "playback/export_project.h"

class ClFrameAhead;

class CExportSource : public PLGExportSource {
 public:
  // Opens the change batch and, with a progress model, a step of all of it.
  CExportSource(ClExportProject& project, ClProgress* progress);
  ~CExportSource() override;
  CExportSource(const CExportSource&) = delete;
  CExportSource& operator=(const CExportSource&) = delete;

  int GetAudio(PLGAudioRequest* request) override;
  int GetVideoFrame(PLGVideoRequest* request) override;
  int GetProjectName(PLGString* name) override;
  int64_t GetDuration() override;
  double GetAspectRatio() override;
  void SetPasses(int passIndex, int passCount) override;
  // Id 5: a new project information object; id 6: the export's notices
  // as they stand.
  PLGInterface* GetInterface(int id) override;

  // The percentage of the export a frame at this time stands for.
  double ProgressAt(int64_t frameTime) const;
  // Requests answered from the frames drawn ahead of the exporter.
  int64_t GetFramesServedAhead() const;

 private:
  ClExportProject& m_project;
  ClProgress* m_progress;
  bool m_hasSoundtrack;
  int64_t m_duration;
  int m_passIndex = 1;
  int m_passCount = 1;
  bool m_begun = false;
  // Frames drawn ahead on workers, for a project that renders concurrently.
  std::unique_ptr<ClFrameAhead> m_ahead;
};

// The pictures an export could not read, as they stood when it was made.
class CExportNotices : public PLGExportNotices {
 public:
  explicit CExportNotices(ClExportProject& project);
  int GetUnreadPictureCount() override;
  int GetUnreadPicture(int index, PLGString* name, PLGString* reason) override;

 private:
  std::vector<ClUnreadPicture> m_pictures;
};

// Scene times, names and pictures of the show for an exporter.
class CProjectInfo : public PLGProjectInfo {
 public:
  explicit CProjectInfo(ClExportProject& project) : m_project(project) {}

  int GetSceneCount() override;
  int64_t GetDuration() override;
  int64_t GetSceneStart(int scene) override;
  int64_t GetSceneDuration(int scene) override;
  int GetSceneTitle(int scene, PLGString* title) override;
  int RenderSceneImage(int scene, TPLImage* target, const uint32_t* barColour) override;
  int GetSceneFileName(int scene, PLGString* fileName) override;
  int GetSceneOriginalImage(int scene, PLGBuffer* fileData) override;

 private:
  bool HasScene(int scene);
  int GiveName(int scene, PLGString* text, bool withExtension);

  ClExportProject& m_project;
};
