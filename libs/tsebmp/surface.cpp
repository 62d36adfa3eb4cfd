#include "libs/tsebmp/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "libs/tsebmp/picture_rows.h"

namespace tsebmp {
namespace {

// A block holds its size, then the record, then the record's pixels, which
// start on a cache line.
constexpr size_t kHeaderBytes = 64;
constexpr size_t kRecordBytes = (sizeof(ClCompositorBitmapRecord) + 63) / 64 * 64;
constexpr int64_t kLargestPixelBlock = int64_t{1} << 31;
// Blocks up to this size are kept for the next surface (a 1920 x 1080
// frame of four bytes a pixel is 8 MB).
constexpr size_t kLargestKeptBlock = size_t{32} << 20;

bool IsRowOf(const ClCompositorBitmapRecord* record, int32_t row) {
  return !IsCompositorField(record->fieldMode) || (row & 1) == FirstRowOfField(record->fieldMode);
}

// A render makes its surfaces and destroys them once a frame: blocks let go
// of are kept (a few, under one lock) for the next surface of the same size,
// so a frame's surface is no fresh allocation of a frame's bytes. A shared
// list rather than one block a thread: render threads come and go, and a
// library loaded at run time had better keep no per-thread state to tear down.
constexpr size_t kKeptBlocks = 8;

class SpareBlocks {
 public:
  ~SpareBlocks() {
    for (const Spare& spare : m_spares) std::free(spare.block);
  }
  // A kept block of exactly `bytes`, or null.
  void* Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_spares.size(); ++i) {
      if (m_spares[i].bytes != bytes) continue;
      void* block = m_spares[i].block;
      m_spares.erase(m_spares.begin() + static_cast<ptrdiff_t>(i));
      return block;
    }
    return nullptr;
  }
  // Keeps the block, letting the oldest kept one go when the list is full.
  void Keep(void* block, size_t bytes) {
    void* dropped = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_spares.size() == kKeptBlocks) {
        dropped = m_spares.front().block;
        m_spares.erase(m_spares.begin());
      }
      m_spares.push_back({block, bytes});
    }
    std::free(dropped);
  }

 private:
  struct Spare {
    void* block;
    size_t bytes;
  };
  std::mutex m_mutex;
  std::vector<Spare> m_spares;
};

SpareBlocks& Spares() {
  static SpareBlocks spares;
  return spares;
}

void* TakeZeroedBlock(size_t bytes) {
  if (void* block = Spares().Take(bytes)) {
    std::memset(block, 0, bytes);
    return block;
  }
  return std::calloc(1, bytes);
}

}  // namespace

ClCompositorBitmapRecord* CreateSurface(int32_t width, int32_t height, int32_t kind) {
  const int32_t bytesPerPixel = BytesPerPixelOfKind(kind);
  if (width <= 0 || height <= 0 || bytesPerPixel == 0) return nullptr;
  const int64_t stride = (int64_t{width} * bytesPerPixel + 3) / 4 * 4;
  if (stride * height >= kLargestPixelBlock) return nullptr;
  // 64 spare bytes: the pixels start on a cache line whatever the block's alignment.
  const size_t bytes = kHeaderBytes + kRecordBytes + size_t(stride * height) + 64;
  auto* block = static_cast<uint8_t*>(TakeZeroedBlock(bytes));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* surface = reinterpret_cast<ClCompositorBitmapRecord*>(block + kHeaderBytes);
  const uintptr_t pixels = (reinterpret_cast<uintptr_t>(surface) + kRecordBytes + 63) / 64 * 64;
  surface->width = width;
  surface->height = height;
  surface->stride = int32_t(stride);
  surface->pixels = reinterpret_cast<uint8_t*>(pixels);
  surface->bytesPerPixel = bytesPerPixel;
  surface->fieldMode = kCompositorWholeFrame;
  surface->kind = kind;
  return surface;
}

void DestroySurface(ClCompositorBitmapRecord* surface) {
  if (surface == nullptr) return;
  uint8_t* block = reinterpret_cast<uint8_t*>(surface) - kHeaderBytes;
  size_t bytes = 0;
  std::memcpy(&bytes, block, sizeof bytes);
  if (bytes > kLargestKeptBlock) {
    std::free(block);
    return;
  }
  Spares().Keep(block, bytes);
}

void ClearSurface(ClCompositorBitmapRecord* surface, uint8_t value) {
  if (!IsUsableRecord(surface)) return;
  const size_t rowBytes = size_t(surface->width) * BytesPerPixelOfKind(surface->kind);
  for (int32_t row = FirstRowOfField(surface->fieldMode); row < surface->height;
       row += RowStepOfField(surface->fieldMode)) {
    std::memset(FrameRow(surface, row), value, rowBytes);
  }
}

void ComposeSurface(ClCompositorBitmapRecord* dest, const ClCompositorBitmapRecord* source, int32_t x, int32_t y) {
  if (!IsUsableRecord(dest) || !IsUsableRecord(source) || dest->kind != source->kind) return;
  if (dest->kind == kCompositorKindYuy2) x &= ~1;
  const int32_t bytes = BytesPerPixelOfKind(dest->kind);
  const int64_t sourceLeft = std::max<int64_t>(0, -int64_t{x});
  const int64_t destLeft = std::max<int64_t>(0, x);
  const int64_t columns = std::min<int64_t>(source->width - sourceLeft, dest->width - destLeft);
  const int64_t sourceTop = std::max<int64_t>(0, -int64_t{y});
  const int64_t rows = std::min<int64_t>(source->height - sourceTop, dest->height - std::max<int64_t>(0, y));
  if (columns <= 0 || rows <= 0) return;
  const size_t rowBytes = size_t(columns) * bytes;
  // Within one buffer, copy the rows in the order that reads each before it is overwritten.
  const bool backwards = FrameRow(dest, int32_t(sourceTop + y)) > FrameRow(source, int32_t(sourceTop));
  for (int64_t i = 0; i < rows; ++i) {
    const int32_t sourceRow = int32_t(backwards ? sourceTop + rows - 1 - i : sourceTop + i);
    const int32_t destRow = int32_t(sourceRow + int64_t{y});
    if (!IsRowOf(source, sourceRow) || !IsRowOf(dest, destRow)) continue;
    std::memmove(FrameRow(dest, destRow) + destLeft * bytes, FrameRow(source, sourceRow) + sourceLeft * bytes,
                 rowBytes);
  }
}

}  // namespace tsebmp
