// What the resource store asks of the project that owns it. The show model
// sits above the store, so the project implements this interface and hands
// it to its store (ClResourceManager::SetProject); a store without a project
// (tests, tools) simply does without these services.
#pragma once

#include "core/string.h"

class ClResource;

// The relink questions' answers.
enum : int {
  LOCATE_RELOCATED = 0,  // a recorded folder substitution changed the path
  LOCATE_CHOSEN = 1,     // the user chose a replacement file; the path names it
  LOCATE_GAVE_UP = 2,    // the user gave up
};

// The camera keyframes of one scene, as the export's size reduction reads
// them.
class ClSceneKeyframeQuery {
 public:
  virtual ~ClSceneKeyframeQuery() = default;
  virtual int GetKeyframeCount(int scene) = 0;
  // The zoom scale of keyframe `key` of the scene.
  virtual double GetKeyframeScale(int scene, int key) = 0;
  // The greatest zoom the scene's camera reaches, also between keyframes
  // (a spline may swing past its keys) and without any (its fixed zoom);
  // by default the largest key's, 0 (not known) without keys.
  virtual double GetLargestScale(int scene) {
    double largest = 0.0;
    for (int key = 0; key < GetKeyframeCount(scene); ++key) {
      const double scale = GetKeyframeScale(scene, key);
      if (scale > largest) largest = scale;
    }
    return largest;
  }
};

class ClResourceProject : public ClSceneKeyframeQuery {
 public:
  // The host's "changed" notification: a background load ended, or a
  // picture's data was loaded by whoever held it; the owner may refresh.
  // Called on the loading thread, which may hold the resource's load lock:
  // it must not wait for the user-interface thread.
  virtual void OnResourceChanged() = 0;
  // A background load failed and its error was queued in the store; the
  // host arranges for the user-interface thread to show it
  // (ClResourceManager::ReportLoadErrors). Called on the loader thread;
  // must not wait for the user-interface thread.
  virtual void OnLoadErrorQueued() {}

  // The scenes and the picture each shows (null for none).
  virtual int GetSceneCount() = 0;
  virtual ClResource* GetScenePicture(int scene) = 0;
  // The first scene that shows the picture, or -1; may be asked from any
  // thread (a failed decode names its picture by it), so it may give up
  // while another thread edits the scenes.
  virtual int FindScenePicture(const ClResource* picture) {
    (void)picture;
    return -1;
  }
  // Style: re-picks the scene's motion when its picture no longer fits;
  // nothing when the project has no style.
  virtual void RecheckMotion(int scene) = 0;
  // The auto-levels setting new storyboard pictures start with.
  virtual int GetDefaultAutoLevels() { return 1; }
  // The project's cache of open store files is stale (a save is starting).
  virtual void InvalidateStoreFileCache() {}

  // Relinking a missing file: LOCATE_* answers. Without retry a recorded
  // folder substitution may answer at once; with retry the user is asked.
  virtual int LocateImageFile(ClString& path, int retry) = 0;
  virtual int LocateAudioFile(ClString& path, int retry) = 0;
  virtual void AddPathRelocation(const char* oldPath, const char* newPath) = 0;
};

// An effect that keeps a render cache between frames; the store lets only
// the three most recently used keep theirs.
class ClCachedEffect {
 public:
  virtual ~ClCachedEffect() = default;
  virtual void ReleaseCache() = 0;
};
