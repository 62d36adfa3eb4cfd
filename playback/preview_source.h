// What the preview can play: a length and a position, a loop flag, maybe a
// soundtrack that becomes the clock, frames rendered for any time, and the
// aspect ratio of its pictures. Times are ClTime ticks (27,000,000 a second).
//
// Render runs on the render pool's workers and on the still-picture thread;
// the other operations run on the user-interface thread, under the player
// engine's locks.
#pragma once

#include "core/time.h"
#include "show/scene_stage.h"

class ClAudioTrack;
class ClFrame;

// Aspect indexes.
enum : int {
  PREVIEW_ASPECT_4_3 = 0,
  PREVIEW_ASPECT_16_9 = 1,
};

class CPreviewSource {
 public:
  static constexpr double kAspect4x3 = 1.333333333;
  static constexpr double kAspect16x9 = 1.7777777778;
  // Opaque black as an R,G,B,A colour value.
  static constexpr uint32_t kOpaqueBlack = 0xFF000000u;

  CPreviewSource() = default;
  virtual ~CPreviewSource() = default;
  CPreviewSource(const CPreviewSource&) = delete;
  CPreviewSource& operator=(const CPreviewSource&) = delete;

  virtual void GetLength(ClTime& out) = 0;
  virtual void Seek(ClTime t, int force) = 0;
  virtual void GetPosition(ClTime& out) = 0;
  virtual int IsLooping() { return 1; }
  // A new reference the caller releases, or null.
  virtual ClAudioTrack* GetSoundtrack() { return nullptr; }
  // Fills the frame black on any failure and throws the failure on.
  virtual void Render(ClSceneRenderRequest* request) = 0;
  virtual int GetAspectIndex() = 0;

  ClTime Length() {
    ClTime length;
    GetLength(length);
    return length;
  }
  ClTime Position() {
    ClTime position;
    GetPosition(position);
    return position;
  }

  // Paints opaque black bars where the frame is wider or taller than the
  // source's aspect and narrows the frame's view to the rest. The caller
  // keeps the full view and restores it after rendering.
  void LetterboxFit(ClFrame* frame);
  // The request frame's whole picture in opaque black.
  static void FillBlack(ClSceneRenderRequest* request);
  static double AspectOf(int index) { return index == PREVIEW_ASPECT_16_9 ? kAspect16x9 : kAspect4x3; }
};
