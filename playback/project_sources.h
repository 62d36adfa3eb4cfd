// The sources that play the user's show: the whole project, a stretch of
// it, and one storyboard scene by itself.
#pragma once

#include "playback/preview_source.h"

class ClProject;
class ClScene;

// The whole show; its loop flag is the user's "LoopPlayback" setting.
class CProjectSource : public CPreviewSource {
 public:
  explicit CProjectSource(ClProject* project);
  ~CProjectSource() override;

  void GetLength(ClTime& out) override;
  void Seek(ClTime t, int force) override;
  void GetPosition(ClTime& out) override;
  int IsLooping() override { return m_loop; }
  ClAudioTrack* GetSoundtrack() override;
  void Render(ClSceneRenderRequest* request) override;
  int GetAspectIndex() override;

  void SetLooping(int loop) { m_loop = loop ? 1 : 0; }

 private:
  ClProject* m_project;
  int m_loop = 0;
};

// A stretch of the show from a start, as long as its length; always loops.
class CElementSource : public CPreviewSource {
 public:
  explicit CElementSource(ClProject* project) : m_project(project) {}

  void GetLength(ClTime& out) override { out = m_length; }
  void Seek(ClTime t, int force) override;
  void GetPosition(ClTime& out) override;
  void Render(ClSceneRenderRequest* request) override;
  int GetAspectIndex() override;

  void SetRange(ClTime start, ClTime length) {
    m_start = start;
    m_length = length;
  }

 private:
  ClProject* m_project;
  ClTime m_start;
  ClTime m_length;
};

// One scene by itself, without its transitions: its whole span, overlaps
// included. Without a scene it is empty (length 0) and renders black.
class CClipSource : public CPreviewSource {
 public:
  CClipSource() = default;
  ~CClipSource() override;

  void GetLength(ClTime& out) override;
  void Seek(ClTime t, int) override { m_position = t; }
  void GetPosition(ClTime& out) override { out = m_position; }
  int IsLooping() override { return m_loop; }
  void Render(ClSceneRenderRequest* request) override;
  int GetAspectIndex() override { return m_aspect; }

  // Keeps a reference to the scene (the old one is released).
  void SetScene(ClScene* scene, int aspectIndex);

 private:
  int m_loop = 1;
  ClScene* m_scene = nullptr;
  int m_aspect = PREVIEW_ASPECT_4_3;
  ClTime m_position;
};
