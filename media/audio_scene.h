// One sound placed on the show's timeline: a clip of the soundtrack or the
// voice-over of a scene. It refers to a sound resource and says which part
// of it plays (in and out points), where it starts, how it fades in and
// out, how long it overlaps the next soundtrack clip and how loud it is.
// ReadSamples fills a block of any PCM shape with the clip's sound: cut to
// the played range, faded, scaled by the volume, and converted from the
// source's rate, channels and sample width.
//
// Clips are edited on the user-interface thread while the playback, scrub
// or export thread reads them; only the volume is guarded.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/ref_object.h"
#include "core/string.h"
#include "core/time.h"
#include "media/pcm_converter.h"

class ClAudioProject;
class ClAudioSceneOwner;
class ClProgress;
class ClResAudio;
class ClResourceManager;
class ClSampleBlock;
class CTAFStoreNode;

class ClAudioScene : public ClRefObject {
 public:
  static constexpr int64_t kDefaultOverlapTicks = 3 * ClTime::kTicksPerSecond;
  static constexpr double kDefaultVolume = 0.5;
  static constexpr double kLowestPeakLevel = 0.05;
  static constexpr int32_t kConverterUserValue = 0x8001;

  ClAudioScene(ClResourceManager* manager, ClAudioProject* project);
  ~ClAudioScene() override;

  // Takes the sound resource of the file (measured unless a peak above 0 is
  // given) and resets the clip to it. Failures pass on; the clip keeps its
  // previous source then.
  void OpenFile(const char* path, ClProgress* progress, double peak);
  // The same from a "Resources" entry.
  void OpenNode(CTAFStoreNode* node, ClProgress* progress, double peak);
  // Makes the clip the voice-over of a scene (null: a soundtrack clip).
  void SetOwnerScene(ClAudioSceneOwner* owner) { m_owner = owner; }
  // The project the clip tells of its changes, when another takes its show.
  void SetProject(ClAudioProject* project) { m_project = project; }
  void SetEmbedded();
  ClResAudio* GetAudio() const { return m_audio; }
  // The source file's path into a buffer of MAX_PATH; nothing without one.
  virtual void GetFileName(char* buffer) const;

  // Times. Setters store a changed value, keep the range inside the source
  // and post their change code; SetStartTime posts nothing.
  void SetStartTime(ClTime time) { m_startTime = time; }
  ClTime GetStartTime() const { return m_startTime; }
  // The start on the show's timeline (a voice-over's is its scene's start
  // plus its own).
  ClTime GetStart() const;
  void SetOvlpLength(ClTime time);
  ClTime GetOvlpLength() const { return m_ovlpLength; }
  void SetInPt(ClTime time);
  ClTime GetInPt() const { return m_inPt; }
  void SetOutPt(ClTime time);
  ClTime GetOutPt() const { return m_outPt; }
  void SetFadeInLn(ClTime time);
  ClTime GetFadeInLn() const { return m_fadeInLn; }
  void SetFadeOutLn(ClTime time);
  ClTime GetFadeOutLn() const { return m_fadeOutLn; }
  ClTime GetPlayLength() const { return m_outPt - m_inPt; }
  // The source's length in seconds; 0 without a source. A source whose
  // file is missing is as long as the clip's out point: the clip keeps
  // the points it was saved with and plays silence.
  double GetSourceLength() const;
  bool IsSourceMissing() const;

  // The user's volume: 1.0 raises the source's loudest sample to full scale.
  void SetVolume(double volume);
  double GetVolume() const;
  double GetPeakLevel() const;
  // Finds the source's loudest positive sample and keeps it as its peak level.
  double MeasurePeak(ClProgress* progress);
  int32_t GetFlags() const { return m_flags; }
  // The clip's name as the user sees it; saved with the clip.
  const ClString& GetName() const { return m_name; }
  void SetName(const char* name) { m_name.Assign(name); }
  // Reads the name from a node: the entry of the system's language first,
  // else the plain "Name".
  void ReadName(CTAFStoreNode* node);

  // Whether the block's time span meets the clip's span on the timeline
  // (its played part, or the whole source from the clip's start).
  bool Overlaps(const ClSampleBlock& block, bool usePlayLength) const;
  // Fills the block with the clip's sound at the block's time: a time in the
  // clip (relativeToIn) or in the source. envelope applies the range cut,
  // fades and volume; nearest resamples by picking the nearest frames;
  // without keepReading a block beyond the source is silent at once.
  void ReadSamples(ClSampleBlock& block, bool relativeToIn, bool envelope, bool nearest, bool keepReading);

  virtual bool Load(CTAFStoreNode* node);
  virtual bool Save(CTAFStoreNode* node);
  virtual void PrefetchResources() {}

 private:
  void Clamp();
  // Sets an in, out or fade point, keeps the points consistent and tells the owner.
  void SetClampedPoint(ClTime& point, ClTime time, int change);
  void Notify(int code);
  void TakeResource(ClResAudio* audio);
  void ReadStraight(ClSampleBlock& block, bool relativeToIn, bool envelope);
  void ReadConverted(ClSampleBlock& block, bool relativeToIn, bool envelope);
  void ReadNearest(ClSampleBlock& block, bool relativeToIn, bool envelope);
  void ApplyEnvelope(ClSampleBlock& block, double t0, double t1, bool relativeToIn);
  void FreeConverter();

  ClResourceManager* m_manager;
  ClResAudio* m_audio = nullptr;
  ClTime m_inPt;
  ClTime m_outPt;
  ClTime m_fadeInLn;
  ClTime m_fadeOutLn;
  ClTime m_startTime;
  ClTime m_ovlpLength{kDefaultOverlapTicks};
  double m_volumeFactor = kDefaultVolume;
  PcmConverter* m_converter = nullptr;
  PcmConvertParams m_converterShape{kConverterUserValue, 0, 0, 0, 0, 0, 0, 0};
  // Where the converter's stream goes on: the next block position it
  // serves and the next source frame to push.
  int64_t m_converterNextBlock = 0;
  int64_t m_converterNextSource = 0;
  ClAudioSceneOwner* m_owner = nullptr;
  ClAudioProject* m_project;
  int32_t m_flags = 0;
  mutable std::mutex m_volumeLock;
  ClString m_name;
};
