/*
 * Places a PCM buffer on the time line and converts its position between sample frames and ClTime
 * ticks at the buffer's own rate. Only the allocating constructor can own the samples; for a view,
 * the memory must outlive its use through the block.
 */
#include "core/sample_block.h"

// Only the request record's layout is used (no code of the plug-in host).
#include "plugin_api/plugin_contract.h"

ClSampleBlock::ClSampleBlock(const ClSampleBuffer& view, int64_t position)
    : m_buffer(view), m_position(position), m_ownsBuffer(0) {}

ClSampleBlock::ClSampleBlock(int32_t count, const ClSampleFormat& format, int64_t position)
    : m_buffer{format, 0, nullptr}, m_position(position), m_ownsBuffer(0) {
  // Allocate frees the old data first, so m_buffer has to start with a null pointer.
  m_ownsBuffer = m_buffer.Allocate(count, &format) ? 1 : 0;
}

ClSampleBlock::ClSampleBlock(const PLGAudioRequest& request)
    : m_buffer{request.format, static_cast<int32_t>(request.frameCount), static_cast<uint8_t*>(request.data)},
      m_position(request.position),
      m_ownsBuffer(0) {}

ClSampleBlock::~ClSampleBlock() {
  if (m_ownsBuffer) m_buffer.Free();
}

void ClSampleBlock::SetTime(ClTime time) {
  const uint64_t rate = static_cast<uint32_t>(m_buffer.format.samplesPerSecond);
  if (rate == 0) {
    m_position = 0;
    return;
  }
  // Truncation loses time: at 44,100 per second, 1000 ticks give position 1, which GetTime turns
  // into 612 ticks.
  m_position = static_cast<int64_t>(static_cast<uint64_t>(time.GetTicks()) * rate / ClTime::kTicksPerSecond);
}

ClTime ClSampleBlock::GetTime() const {
  const uint64_t rate = static_cast<uint32_t>(m_buffer.format.samplesPerSecond);
  if (rate == 0) return ClTime(0);
  return ClTime(static_cast<int64_t>(static_cast<uint64_t>(m_position) * ClTime::kTicksPerSecond / rate));
}
