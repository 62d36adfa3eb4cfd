// What an export needs of the application: the show it renders and mixes,
// its scenes, and the progress display. The show model implements
// ClExportProject, the application's progress dialog ClExportProgressHost.
#pragma once

#include <vector>

#include "core/string.h"
#include "core/time.h"
#include "plugin_api/plugin_contract.h"

class ClFieldFrame;
class ClProgress;
class ClSampleBlock;

// A picture an export could not read: its scenes show the background.
struct ClUnreadPicture {
  ClString name;    // the file's path, or its place in the show
  ClString reason;  // one sentence
};

class ClExportProject {
 public:
  virtual ~ClExportProject() = default;

  // The show's length.
  virtual ClTime GetDuration() = 0;
  // 0 for 4:3, 1 for 16:9.
  virtual int GetAspectRatioIndex() = 0;
  // The project file's path; empty when never loaded or saved.
  virtual void GetFilePath(ClString& path) = 0;

  // Change notifications raised while the batch is open are held back and
  // delivered when it closes.
  virtual void BeginChangeBatch() = 0;
  virtual void EndChangeBatch() = 0;
  // Export rendering at a frame size, entered at the first frame request.
  virtual void BeginExportMode(int width, int height) = 0;
  virtual void EndExportMode() = 0;
  // Renders the frame's time(s) into its picture; false on failure. May throw.
  virtual bool ServeFrameRequest(ClFieldFrame& frame) = 0;
  // Whether ServeFrameRequest may run on several threads at once, each
  // frame the same as drawn alone; then frames are drawn ahead of the
  // exporter.
  virtual bool RendersConcurrently() { return false; }
  // Loads what the scenes that begin from the first time up to (not
  // including) the second show, so that their frames do not wait for it.
  // Called on a worker while frames are drawn; may throw.
  virtual void PrefetchScenes(ClTime /*from*/, ClTime /*to*/) {}
  // Lets go of what the scenes that end by the time showed, unless a later
  // scene shows it too: the export has drawn them. Called on a worker.
  virtual void ReleaseScenesBefore(ClTime /*time*/) {}
  // Whether the show has a soundtrack to mix.
  virtual bool HasSoundtrack() = 0;
  // Mixes the soundtrack into the 16-bit block at its position (flags as
  // the soundtrack's mixer takes them). May throw.
  virtual void MixBlock(ClSampleBlock& block, int flags) = 0;

  // Scenes.
  virtual int GetSceneCount() = 0;
  virtual ClTime GetSceneStart(int scene) = 0;
  // Including the overlaps with its neighbours.
  virtual ClTime GetSceneDuration(int scene) = 0;
  // The scene's image file path; false when it has no image.
  virtual bool GetSceneImagePath(int scene, ClString& path) = 0;
  // A title page that the style inserted itself.
  virtual bool IsStyleTitlePage(int scene) = 0;
  // The scene's current picture (rotation and enhancement applied) at the
  // given width, valid until CloseScenePicture; false when there is none.
  virtual bool OpenScenePicture(int scene, int width, TPLImage* picture) = 0;
  virtual void CloseScenePicture(int scene) = 0;
  // The bytes of the scene's source image file, through the buffer's Allocate.
  virtual bool ReadSceneOriginalBytes(int scene, PLGBuffer* buffer) = 0;
  // The pictures the export met so far that could not be read, in the
  // order met (a picture the user went without is not among them).
  virtual std::vector<ClUnreadPicture> GetUnreadPictures() { return {}; }
};

class ClExportProgressHost {
 public:
  virtual ~ClExportProgressHost() = default;
  // Opens the progress display and gives its model; throws ClErrBusy when
  // the application is busy already.
  virtual ClProgress* Open() = 0;
  virtual void Close() = 0;
};
