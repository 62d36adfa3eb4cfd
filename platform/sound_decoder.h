// Sound file decoding: opens a sound file (or the sound of a video file),
// picks its best audio stream and decodes it to 16-bit interleaved PCM at
// the file's own rate. Mono, stereo and six-channel sound keep their
// channels; any other layout is mixed down to stereo. One caller at a time
// per decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The decoded PCM format, as a wave-format record reports it.
struct VrSoundFormat {
  int32_t formatTag;  // 1: PCM
  int32_t channels;
  int32_t samplesPerSecond;
  int32_t averageBytesPerSecond;
  int32_t blockAlign;  // bytes per sample frame
  int32_t bitsPerSample;
};

// Times of the decoder are counted in units of 100 ns.
constexpr int64_t kVrSoundTimeUnitsPerSecond = 10000000;

enum class VrSoundDecodeResult {
  Ok,     // the buffer holds decoded sound (its tail zero-filled at the end)
  End,    // nothing was left to decode; the buffer is silent
  Error,  // the decoder failed; the buffer is silent
};

class VrSoundDecoder {
 public:
  // Opens the file and prepares its best audio stream; null when the file
  // cannot be read or holds no sound that can be decoded. Only a regular
  // local file is read (see platform/sound_file_input.h).
  static std::unique_ptr<VrSoundDecoder> Open(const char* path);

  VrSoundDecoder(const VrSoundDecoder&) = delete;
  VrSoundDecoder& operator=(const VrSoundDecoder&) = delete;
  ~VrSoundDecoder();

  const VrSoundFormat& GetFormat() const { return m_format; }
  // The length the file reports (100-ns units); 0 when it reports none.
  int64_t GetDuration() const { return m_duration; }
  // Positions the decoder so that the next decode starts at sample frame
  // round(time x rate / 10^7), exactly. False when the file cannot seek.
  bool Seek(int64_t time);
  bool SeekToFrame(int64_t frame);
  // Fills the buffer with the next bytes of decoded sound, continuing
  // exactly where the last call ended. A last, partial buffer is filled up
  // with silence; End only when nothing at all was left.
  VrSoundDecodeResult Decode(void* buffer, size_t bytes);
  // The sample frame the next decode starts at.
  int64_t GetNextFrame() const { return m_nextFrame; }

 private:
  struct State;
  VrSoundDecoder();
  // Decodes one more packet's worth into the pending bytes; false at the
  // end of the stream (or on a failure that ends it).
  bool DecodeMore();
  bool DropPendingFramesBefore(int64_t frame);

  std::unique_ptr<State> m_state;
  VrSoundFormat m_format{};
  int64_t m_duration = 0;
  int64_t m_nextFrame = 0;  // stream frame of the first pending byte
  bool m_failed = false;
};

// Writes 16-bit interleaved samples as a sound file of the kind the
// extension names (".mp3" through the MP3 encoder, ".wav", ".ogg", ...).
// Used to make test and benchmark material; false when it cannot be done.
bool VrWriteSoundFile(const char* path, const int16_t* samples, int64_t frames, int channels, int samplesPerSecond,
                      int bitRate);

// Decodes the whole file's best audio stream to 16-bit interleaved PCM in
// the plainest way the decoding library offers (packets in, frames
// converted, bytes handed to the sink), as its own command-line tool does
// when it writes raw s16le. Returns the decoded bytes, or -1 when the file
// cannot be decoded. Benchmarks time the program's decoding against it.
int64_t VrDecodeFileStraight(const char* path, void (*sink)(const uint8_t* bytes, size_t size, void* context),
                             void* context);
