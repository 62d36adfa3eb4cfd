// ClScene: one slide of the show. One picture shown for a length of time,
// an optional effect, mask and title, the transition into the next scene, a
// camera motion held in keyframe tracks and steered by a hot spot, and an
// optional voice-over clip. The project owns its scenes in show order, lays
// them out on its timeline and asks a scene to render a frame.
//
// Only the camera tracks and the motion members are guarded, by the scene's
// lock: the render workers evaluate the camera while the user interface
// edits the motion. Everything else is edited while renders are held off by
// the project's render lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/geometry.h"
#include "core/ref_object.h"
#include "core/string.h"
#include "core/time.h"
#include "media/audio_project.h"
#include "media/res_id.h"
#include "show/key_track.h"
#include "show/scene_part.h"
#include "show/scene_stage.h"
#include "show/title_font.h"

class ClAudioScene;
class ClBitmap;
class ClDataBuffer;
class ClException;
class ClProgress;
class ClProject;
class ClResImageThumb;
class ClResourceManager;

// ClSceneFlags ("Flags"): the style leaves a part alone while its bit is set.
enum : uint32_t {
  SCENE_LOCK_MOTION = 0x1,
  SCENE_LOCK_TITLE_PRESET = 0x2,
  SCENE_LOCK_TITLE_FONT = 0x4,
  SCENE_LOCK_MASK = 0x8,
  SCENE_LOCK_FILTER = 0x10,
  SCENE_LOCK_TRANSITION = 0x20,
  SCENE_LOCK_LENGTH = 0x40,
  SCENE_LOCK_OVERLAP = 0x80,
  SCENE_LOCK_SOUND = 0x100,
  SCENE_STYLE_TITLE_PAGE = 0x4000,
  SCENE_TITLE_PAGE = 0x8000,
};

// One keyframe across the four camera tracks.
class ClSceneKeyframe {
 public:
  virtual ~ClSceneKeyframe() = default;
  double time = 0.0;
  ClVector2 position{0.5, 0.5};
  double scale = 1.0;
  ClVector3 orientation{0.0, 0.0, 0.0};
  ClVector2 anchor{0.0, 0.0};
};

// The camera at one moment.
struct ClCameraState {
  ClVector2 position;
  double scale;
  ClVector3 orientation;
  ClVector2 anchor;
};

// What the frame corners show of the picture, in picture fractions:
// top-left, top-right, bottom-left, bottom-right.
struct ClCameraQuad {
  float x[4];
  float y[4];
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
};

class ClScene : public ClRefObject, public ClSceneStage, public ClAudioSceneOwner {
 public:
  static constexpr int kMaxAdjustTimes = 6;
  static constexpr int64_t kMaxOverlapTicks = 270000000;    // 10 seconds
  static constexpr int64_t kMaxProjectTicks = 48600000000;  // 30 minutes
  static constexpr int kMaxProjectMinutes = 30;
  static constexpr int64_t kMinVoiceFadeTicks = 1800000;  // 1/15 second

  ClScene(ClProject* project, ClResourceManager* resources);
  ~ClScene() override;
  ClScene(const ClScene&) = delete;
  ClScene& operator=(const ClScene&) = delete;

  virtual int Load(CTAFStoreNode* node);
  virtual int Save(CTAFStoreNode* node);
  virtual void PrefetchResources();

  // Timing.
  ClTime GetStart() const { return m_start; }
  void SetStart(ClTime start) { m_start = start; }
  ClTime GetLength() const { return m_length; }
  void SetLength(ClTime length);
  ClTime GetStoredOverlap() const { return m_overlap; }
  ClTime GetOverlapWithNext();
  ClTime GetOverlapWithPrevious();
  ClTime GetDuration();
  void SetOverlapLength(ClTime overlap);
  ClTime GetStartTime() override { return m_start; }

  // Picture.
  void SetImageFile(const char* path, ClProgress* progress);
  void SetImageBitmap(const ClBitmap* bitmap, ClProgress* progress, bool keepInMemory);
  void OnImageChanged(const ClResID& id);
  void RefreshImage(ClProgress* progress);
  void EmbedImage();
  void GetImageName(char* out);
  const ClBitmap* GetImageInfo();
  // The picture file's bytes, exactly; 0 without a picture.
  int GetOriginalImageData(ClDataBuffer& buffer);
  void LoadImageCopy(ClBitmap& out);
  int GetImageRotation();
  ClResImageThumb* GetImage() const { return m_image; }

  // Parts; a null node removes the part.
  void SetEffect(CTAFStoreNode* node);
  void RemoveEffect();
  void SetMask(CTAFStoreNode* node);
  void RemoveMask();
  void SetTitle(CTAFStoreNode* node);
  void RemoveTitle();
  void SetTransition(CTAFStoreNode* node);
  void SetDefaultTransition();
  ClSceneEffect* GetEffect() const { return m_effect; }
  ClSceneEffect* GetMask() const { return m_mask; }
  ClSceneTitle* GetTitle() const { return m_title; }
  ClTransition* GetTransition() const { return m_transition; }
  void SetTitleTiming(double timing);
  void SetTitleFont(const ClTitleFont& font);
  const ClTitleFont& GetTitleFont();
  int GetTitleCaps();
  void SetTitleText(const char* text);
  const char* GetTitleText();
  void GetEffectName(ClString& name);

  // Voice-over.
  void SetVoiceOverFile(const char* path);
  void SetVoiceOverNode(CTAFStoreNode* node, double peak);
  ClAudioScene* GetVoiceOver() const { return m_voiceOver; }
  void RemoveVoiceOver();
  void FitVoiceOver();

  uint32_t GetFlags() const { return m_flags; }
  void UpdateFlags(uint32_t mask, uint32_t value) { m_flags = value | (m_flags & ~mask); }

  // Camera motion.
  void CreateTracks();
  ClCameraState EvaluateCamera(double t);
  void LoadKeyframes(CTAFStoreNode* node);
  void SaveKeyframes(CTAFStoreNode* node);
  int GetKeyframeCount();
  void GetKeyframe(int index, ClSceneKeyframe& out);
  int AddKeyframe(const ClSceneKeyframe& keyframe);
  void ResetMotion();
  void SetMotionName(const ClString& name);
  const ClString& GetMotionName() const { return m_motionName; }
  int IsMotionFromPreset() const { return m_motionFromPreset; }
  int GetMotionCaps() const { return m_motionCaps; }

  // Hot spot.
  void SetHotSpotActive(int active);
  int IsHotSpotActive() const { return m_hotSpotActive; }
  void SetHotSpot(double x, double y);
  void GetHotSpot(double& x, double& y) const;
  void RotateHotSpot(int code);
  void ApplyHotSpot();
  int GetAdjustMode() const { return m_adjustMode; }
  int GetAdjustCount() const { return m_adjustCount; }
  double GetAdjustTime(int index) const { return m_adjustTimes[index]; }
  void SetAdjust(int mode, int count, const double* times);

  // Rendering.
  void RenderFrame(ClSceneRenderRequest* request, int transitions);
  ClSceneStageChain* GetStageChain();
  void Render(ClSceneRenderRequest* request) override;
  int GetStageId() override { return STAGE_ID_SCENE; }
  ClCameraQuad GetCameraQuad(double t, double outputAspect);
  ClVector2 GetCameraCentre(double t);

  ClProject* GetProject() const { return m_project; }
  ClResourceManager* GetResourceManager() const { return m_resources; }
  // The scene and its voice-over now belong to the project, which took the
  // show they were loaded into together with its store.
  void MoveToProject(ClProject* project);

 private:
  void Post(int code);
  bool CheckProjectLength(ClTime newValue, ClTime oldValue);
  void ReleaseTracks();
  void SetPicture(ClResImageThumb* image);
  void NotifyPictureChanged();
  void ChainPart(int stageId, ClSceneEffect* part);
  void HandOverSceneImage();
  // The whole frame as a scene without a picture draws it: the project's
  // background (black without a project).
  void ShowBackground(TPLImage& image, double pixelAspect, int kind);
  // The effect's Attach; a scene picture that cannot be read is reported
  // and counts as attached.
  int AttachEffect(ClSceneEffect* effect);
  ClAudioScene* MakeVoiceOver();
  void KeepVoiceOver(ClAudioScene* clip);
  // Motion helpers, called with the lock held or where the caller allows.
  void AlignKeyTimes();
  void EnsureKeyAt(double time);
  void RestoreMotion();
  ClVector2 HotSpotTarget();
  double GetOutputAspect();
  ClCameraQuad CameraQuadFor(const ClCameraState& camera, double outputAspect, double num, double den) const;
  void ReportEffectFailure(const ClException& error);

  ClResourceManager* m_resources;
  ClProject* m_project;
  ClTime m_start;
  ClTime m_length;
  ClTime m_overlap;
  uint32_t m_flags = 0;
  ClSceneStageChain m_chain;
  ClSceneEffect* m_effect = nullptr;
  ClSceneTitle* m_title = nullptr;
  ClSceneEffect* m_mask = nullptr;
  ClTransition* m_transition = nullptr;
  ClTitleFont m_titleFont;
  ClKeyTrack2* m_position = nullptr;
  ClKeyTrack1* m_scale = nullptr;
  ClKeyTrack3* m_orientation = nullptr;
  ClKeyTrack2* m_anchor = nullptr;
  ClKeyTrack2* m_refPosition = nullptr;
  ClKeyTrack1* m_refScale = nullptr;
  ClKeyTrack3* m_refOrientation = nullptr;
  ClKeyTrack2* m_refAnchor = nullptr;
  int32_t m_motionFromPreset = 0;
  int32_t m_motionCaps = 0;
  ClAudioScene* m_voiceOver = nullptr;
  ClResImageThumb* m_image = nullptr;
  int32_t m_hotSpotActive = 0;
  double m_hotSpotX = 0.5;
  double m_hotSpotY = 0.5;
  int32_t m_adjustMode = 0;
  int32_t m_adjustCount = 0;
  double m_adjustTimes[kMaxAdjustTimes];
  ClString m_motionName;
  mutable std::recursive_mutex m_lock;
  // An effect's failure is reported once; later frames draw without it.
  std::atomic<ClSceneEffect*> m_failedEffect{nullptr};
};
