// The sources that play a show of their own: the transition sample (two
// sample photographs), the style sample of the Project Settings page and
// the single-picture sample. Each keeps a private project that posts no
// changes and leaves the sound alone; all of them loop, none has a
// soundtrack.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/string.h"
#include "imaging/bitmap.h"
#include "playback/preview_source.h"

class ClProject;
class ClStyle;

// Shared by the sample kinds: the private project.
class CPrivateProjectSource : public CPreviewSource {
 public:
  CPrivateProjectSource();
  ~CPrivateProjectSource() override;

  void GetLength(ClTime& out) override;
  void Seek(ClTime t, int force) override;
  void GetPosition(ClTime& out) override;
  int GetAspectIndex() override;
  ClProject* GetProject() const { return m_project; }

 protected:
  // Renders the private project; the incomplete flag is cleared (samples
  // never wait for pictures and never show the corner mark).
  void RenderProject(ClSceneRenderRequest* request);
  // Inserts a bitmap resource of the program as a scene at the end.
  void InsertResourcePicture(int bitmapId, ClTime length);

 private:
  ClProject* m_project;
};

// Two sample photographs of 3 seconds with the default transition.
class CSampleSource : public CPrivateProjectSource {
 public:
  static constexpr int64_t kSceneTicks = 81000000;  // 3 seconds

  CSampleSource(int firstBitmapId, int secondBitmapId);

  void GetLength(ClTime& out) override { out = m_length; }
  void Render(ClSceneRenderRequest* request) override;

  // Waits until no render of the sample runs, then strips every scene to
  // its picture with the default transition, no overlap, 3 seconds and no
  // motion, and takes the new length.
  void Prepare();

 private:
  // Renders in progress, counted under m_countLock; Prepare waits for 0
  // under m_prepareLock.
  std::mutex m_countLock;
  std::mutex m_prepareLock;
  int m_inUse = 0;
  ClTime m_length;
};

// The style sample: four scenes made through a style.
class CStyleSampleSource : public CPrivateProjectSource {
 public:
  CStyleSampleSource(int firstBitmapId, int secondBitmapId)
      : m_firstBitmapId(firstBitmapId), m_secondBitmapId(secondBitmapId) {}

  // Empties the project and fills it with four scenes from the pictures,
  // or where one is null from the first (scenes 0 and 2) or second sample
  // bitmap; a non-zero title string titles scene 0, a non-zero caption
  // string every later scene. ClErrProgram without a style.
  void Setup(ClStyle* style, const ClBitmap* picture1, const ClBitmap* picture2, const ClBitmap* picture3,
             const ClBitmap* picture4, uint32_t titleStringId, uint32_t captionStringId);
  void Render(ClSceneRenderRequest* request) override;

 private:
  // Preparing and rendering are serialised (the style worker prepares
  // while the pool renders).
  std::recursive_mutex m_lock;
  int m_firstBitmapId;
  int m_secondBitmapId;
};

// One picture with an optional badge in its lower right corner.
class CImageSampleSource : public CPrivateProjectSource {
 public:
  static constexpr int kBadgeInset = 60;
  static constexpr int kBadgeSize = 45;

  CImageSampleSource() = default;
  ~CImageSampleSource() override;

  void Render(ClSceneRenderRequest* request) override;
  // The badge is copied; an empty picture removes it.
  void SetBadge(const TPLImage& badge);
  // A temporary file the source deletes when it goes.
  void SetTemporaryFile(const char* path) { m_tempPath = path; }

 private:
  ClString m_tempPath;
  ClBitmap m_badge;
};
