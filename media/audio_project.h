// What clips and the soundtrack ask of the project and of the scene that
// owns a voice-over. The show model sits above the media layer: the project
// and the scene implement these interfaces.
#pragma once

#include <cstdint>

#include "core/time.h"

class ClAudioScene;

// Change codes the sound classes post (the values of the change hub's codes).
enum : int {
  AUDIO_CHANGE_SCENE_VOICE = 19,
  AUDIO_CHANGE_TRACK_CLIP_ADDED = 21,
  AUDIO_CHANGE_TRACK_CLIP_REMOVED = 22,
  AUDIO_CHANGE_CLIP_RANGE = 24,
  AUDIO_CHANGE_CLIP_OVERLAP = 25,
  AUDIO_CHANGE_CLIP_SOURCE = 26,
  AUDIO_CHANGE_CLIP_VOLUME = 27,
  AUDIO_CHANGE_CLIP_FADES = 28,
  AUDIO_CHANGE_CURRENT_CLIP = 29,  // param: the clip's index, -1 for none
};

class ClAudioProject {
 public:
  virtual ~ClAudioProject() = default;
  virtual void Notify(int code, intptr_t param) = 0;
  // The length of the show.
  virtual ClTime GetDuration() = 0;
  virtual ClTime GetPosition() = 0;
  virtual void SetPosition(ClTime position) = 0;
  virtual int GetSceneCount() = 0;
  virtual ClTime GetSceneStart(int scene) = 0;
  // The scene's voice-over, or null.
  virtual ClAudioScene* GetSceneVoiceOver(int scene) = 0;
};

// The scene a voice-over belongs to.
class ClAudioSceneOwner {
 public:
  virtual ~ClAudioSceneOwner() = default;
  virtual ClTime GetStartTime() = 0;
};
