// The video file writer: a profile (the preset's profile text) names one
// video and optionally one audio stream with their codecs, sizes and rate
// control; the writer offers one input per stream, takes raw samples (a
// bottom-up B,G,R or B,G,R,A picture per video sample, interleaved 16-bit
// PCM for audio) with times in 100-ns units, and writes an ASF file with
// WMV video and WMA audio. Streams whose rate control needs statistics
// (two-pass VBR) are analysed in a preprocessing pass before the final one.
//
// Pictures are turned into the encoder's colours on threads of the writer's
// own while earlier pictures are encoded.
//
// Profile text, one line per item, '#' starts a comment:
//   profile <name>
//   video codec=wmv2 width=640 height=480 fps=30 bitrate=1000000
//         buffer=3000 keyframe=5000 bits=24 [_VBRENABLED=1 _VBRQUALITY=75
//         _RMAX=1500000 _BMAX=3000]
//   audio codec=wmav2 rate=44100 channels=2 bitrate=128000
// (each stream on one line). Codecs that cannot be encoded here (wmv3,
// wmv9, wmapro) are written as wmv2 / wmav2. The _VBR... keys are the
// stream's stored properties, read back with GetStreamProperty.
#pragma once

#include <memory>

#include "platform/types.h"

// Kinds of writer input.
#define VR_MEDIA_INPUT_VIDEO 1
#define VR_MEDIA_INPUT_AUDIO 2
#define VR_MEDIA_FORMAT_PCM 1

// What one input takes.
struct VrMediaInputFormat {
  int kind;  // VR_MEDIA_INPUT_VIDEO or VR_MEDIA_INPUT_AUDIO
  // Video: picture size, bits per pixel (24 or 32, bottom-up rows) and the
  // time per frame in 100-ns units.
  int32_t width;
  int32_t height;
  uint16_t bitsPerPixel;
  int64_t frameDuration;
  // Audio: the PCM format of the samples.
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSecond;
  uint32_t avgBytesPerSecond;
  uint16_t bitsPerSample;
};

// A block of sample bytes the writer allocated.
class VrMediaSample {
 public:
  virtual ~VrMediaSample() = default;
  virtual BYTE* GetBuffer() = 0;
  virtual DWORD GetMaxLength() const = 0;
  virtual DWORD GetLength() const = 0;
  // False when the length is above the block's size.
  virtual bool SetLength(DWORD length) = 0;
};

class VrMediaWriter {
 public:
  virtual ~VrMediaWriter() = default;

  // A new writer without a profile.
  static std::unique_ptr<VrMediaWriter> Create();
  // The parallel encoders (SetParallelEncoders) of the writers created
  // from now on (1 unless set); benchmarks compare the ways with it.
  static void SetDefaultParallelEncoders(int encoders);

  // Reads the profile text (UTF-16, NUL-terminated) and sets up the inputs;
  // false for text that does not describe a usable profile.
  virtual bool SetProfileText(const char16_t* text) = 0;
  // Inputs in the profile's order: video first, then audio.
  virtual DWORD GetInputCount() const = 0;
  virtual bool GetInputFormat(DWORD input, VrMediaInputFormat* format) const = 0;
  // Changes the layout an input takes before the first sample: video
  // pictures as 24- or 32-bit rows, bottom-up (a positive height) or
  // top-down (a negative one). False for a layout it cannot take; the
  // sound's format cannot change.
  virtual bool SetInputFormat(DWORD input, const VrMediaInputFormat& format) = 0;
  // The stream of the input's number; a property stored with the stream
  // (_VBRENABLED, _VBRQUALITY, _RMAX, _BMAX): false when it has none.
  virtual DWORD GetStreamCount() const = 0;
  virtual bool GetStreamProperty(DWORD stream, const char* name, DWORD* value) const = 0;

  virtual bool SetOutputFilename(const char16_t* path) = 0;
  // How many analysis passes the input's stream can use (0: none).
  virtual bool GetMaxPreprocessingPasses(DWORD input, DWORD flags, DWORD* passes) const = 0;
  virtual bool SetNumPreprocessingPasses(DWORD input, DWORD flags, DWORD passes) = 0;

  // How many encoders the final pass runs side by side on runs of the video
  // that begin at its key frames (0: as the processors allow; 1, the
  // default: one). Only a constant-rate video with a fixed key-frame spacing
  // is split; the file is the same kind of file either way.
  virtual void SetParallelEncoders(int encoders) = 0;

  // Creates the output file; false when it cannot be written.
  virtual bool BeginWriting() = 0;
  virtual bool BeginPreprocessingPass(DWORD input, DWORD flags) = 0;
  virtual bool PreprocessSample(DWORD input, int64_t time, DWORD flags, VrMediaSample* sample) = 0;
  virtual bool EndPreprocessingPass(DWORD input, DWORD flags) = 0;
  // A sample of the given size, null when no memory is left.
  virtual std::unique_ptr<VrMediaSample> AllocateSample(DWORD size) = 0;
  // Encodes the sample for the input; time in 100-ns units. Samples are
  // encoded on a thread of the writer while the caller prepares the next:
  // the writer keeps the sample's bytes until then (the caller may release
  // the sample but must not change it), and a sample that fails makes a
  // later call (or EndWriting, or EndPreprocessingPass) fail.
  virtual bool WriteSample(DWORD input, int64_t time, DWORD flags, VrMediaSample* sample) = 0;
  // Flushes the encoders and closes the file; true when it is complete.
  virtual bool EndWriting() = 0;
};
