// A sound file of the project (resource type 3): music of the soundtrack or
// a voice-over. It keeps its decoder open for its whole life and serves
// random-access reads of decoded 16-bit PCM through a window of at least
// two seconds of sound, decoding each window once while reads run
// forward. It also carries the file's measured peak level and can embed
// the file's bytes in the project file.
//
// Playback, scrubbing, the export and the user-interface thread may reach
// one resource at once: the resource's own lock serialises its reads, its
// opening and the renewal of its window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/time.h"
#include "media/resource.h"
#include "media/sample_cache.h"
#include "platform/serving_waits.h"
#include "platform/sound_decoder.h"
#include "platform/types.h"

class ClSampleBlock;
struct ClSampleFormat;

class ClResAudio : public ClResource {
 public:
  // The decode buffer after opening, and the measuring block (20 ms).
  static constexpr int64_t kOpenDecodeBytes = 102400;
  static constexpr int kMeasureBlocksPerSecond = 50;
  // A reported length further than this from the decoded one is replaced.
  static constexpr double kDurationTolerance = 1.0;
  // Windows hold at least two seconds, and 5% more than a read asks for.
  static constexpr int kWindowSeconds = 2;
  static constexpr double kWindowMargin = 1.05;

  explicit ClResAudio(ClResourceManager* manager);
  ~ClResAudio() override;

  // The store's by-file and by-node creation of sound resources: an audio
  // resource with the file open (an existing one for the same file gets
  // one more use), and one fully loaded from a "Resources" entry (null for
  // a null node). Failures pass on; the new resource is given up.
  static ClResAudio* GetByFile(ClResourceManager* manager, const char* path, bool measure);
  static ClResAudio* CreateFromNode(ClResourceManager* manager, CTAFStoreNode* node);

  bool LoadInfo(CTAFStoreNode*) override { return true; }
  int64_t GetMemorySize() override { return 0; }
  void GetFileName(char* buffer) override;
  int GetType() const override { return RESOURCE_TYPE_AUDIO; }
  void Load(CTAFStoreNode* node) override;
  void Save(CTAFStoreNode* node) override;
  void LoadData(ClProgress*) override {}
  void UnloadData() override {}
  void Relink(const char* path) override { OpenDecoder(path, true); }

  // Opens the sound file; with measure the length is checked by decoding
  // the file once. Throws ClErrSoundLoadFile when it cannot be used.
  void OpenDecoder(const char* path, bool measure);
  bool IsOpen() const;
  ClTime GetLength() const;
  // The decoded format (the record's size field is left as it is).
  void GetFormat(ClSampleFormat* out) const;
  // Fills the block with the decoded sound at its position (its format must
  // be the decoded one); sound before 0 or past the end is silent.
  void ReadAt(ClSampleBlock& block);
  // A new, empty window.
  void ResetSampleCache();

  double GetDuration() const { return m_duration; }
  double GetStreamDuration() const { return m_streamDuration; }
  int64_t GetTotalBytes() const { return m_totalBytes; }
  double GetPeakLevel() const;
  void SetPeakLevel(double peak);

 private:
  void CloseDecoder();
  void MeasureDuration(bool measure);
  void SetDecodeBufferSize(int64_t bytes);
  void SeekToByte(int64_t byte);
  // Decodes the next window into the cache at the position; false (with a
  // silent, stale window) when nothing could be decoded.
  bool DecodeWindow(int64_t start);
  void LoadEmbedded(CTAFStoreNode* node, const char* name);
  void EmbedFile(CTAFStoreNode* node);
  // Writes the entry an embedded sound was loaded from as it came.
  void SaveKeptEntry(CTAFStoreNode* node);

  // An embedded sound's entry as the project file holds it: while the sound
  // cannot be used (bytes that are not a sound, a claim they do not hold),
  // a save writes this back, so nothing of the user's is lost.
  struct KeptEntry {
    bool loaded = false;
    std::vector<uint8_t> bytes;
    DWORD claimedSize = 0;
    bool unread = false;  // bytes a container holds could not be read
    bool hadPeak = false;
  };
  KeptEntry m_kept;
  // The temporary copy of the embedded bytes the decoder reads; removed
  // with the resource.
  std::string m_ownCopy;

  mutable VrRecursiveMutex m_lock;
  std::unique_ptr<VrSoundDecoder> m_decoder;
  VrSoundFormat m_format{};
  std::vector<uint8_t> m_decodeBuffer;
  std::unique_ptr<ClSampleCache> m_cache;
  char m_fileName[MAX_PATH] = {};
  int64_t m_totalBytes = 0;
  double m_duration = 0;
  double m_streamDuration = 1.0;
  double m_peakLevel = -1.0;  // not measured
};
