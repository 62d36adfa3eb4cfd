// A reference-counted block of sound: a PCM buffer and the index of its
// first sample frame, counted from time 0 at the block's sample rate.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/sample_buffer.h"
#include "core/time.h"

struct PLGAudioRequest;

class ClSampleBlock : public ClRefObject {
 public:
  // A view of someone else's samples (format, count and data copied).
  ClSampleBlock(const ClSampleBuffer& view, int64_t position);
  // An owned buffer of count sample frames; a failed allocation leaves a
  // usable block without data.
  ClSampleBlock(int32_t count, const ClSampleFormat& format, int64_t position);
  // A view of the buffer an exporter hands over with its audio request.
  explicit ClSampleBlock(const PLGAudioRequest& request);
  ClSampleBlock(const ClSampleBlock&) = delete;
  ClSampleBlock& operator=(const ClSampleBlock&) = delete;
  ~ClSampleBlock() override;

  // position = ticks x rate / 27,000,000 (unsigned, truncating); 0 at rate 0.
  virtual void SetTime(ClTime time);
  // ticks = position x 27,000,000 / rate (unsigned, truncating); 0 at rate 0.
  virtual ClTime GetTime() const;
  virtual void SetPosition(int64_t position) { m_position = position; }
  virtual int64_t GetPosition() const { return m_position; }

  const ClSampleBuffer& GetBuffer() const { return m_buffer; }
  ClSampleBuffer& GetBuffer() { return m_buffer; }
  const ClSampleFormat& GetFormat() const { return m_buffer.format; }
  int32_t GetCount() const { return m_buffer.count; }
  uint8_t* GetData() const { return m_buffer.data; }
  bool OwnsBuffer() const { return m_ownsBuffer != 0; }

 private:
  ClSampleBuffer m_buffer;
  int64_t m_position;
  int32_t m_ownsBuffer;
};
