// Pictures in value-store nodes, raw or encoded.
#include <climits>
#include <cstring>
#include <vector>

#include "core/heap_block.h"
#include "core/progress.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"

namespace {

const char kWidth[] = "Width";
const char kHeight[] = "Height";
const char kCompression[] = "Compression";
const char kFormat[] = "Format";
const char kData[] = "Data";

// Bytes of the raw rows of a picture with the default stride; -1 when the
// size is not one a node can hold.
int64_t RawBytes(int format, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return -1;
  const int64_t stride = TPLDefaultStride(format, static_cast<int>(width));
  if (stride <= 0 || stride > INT32_MAX || int64_t{height} > INT32_MAX / stride) return -1;
  return stride * height;
}

}  // namespace

bool ClBitmap::LoadKey(CTAFStoreNode* node, const char* keyPath, ClProgress* progress) {
  if (!node || !keyPath) return false;
  CTAFNodeRef key(node->OpenKey(keyPath));
  return key && LoadNode(key.get(), progress);
}

bool ClBitmap::LoadNode(CTAFStoreNode* node, ClProgress* progress) {
  if (!node) return false;
  node->AddRef();
  CTAFNodeRef hold(node);
  Free();
  const DWORD storedWidth = node->GetDword(kWidth, 0);
  const DWORD storedHeight = node->GetDword(kHeight, 0);
  if (storedWidth == 0 || storedHeight == 0 || storedWidth > INT32_MAX || storedHeight > INT32_MAX) return false;
  width = static_cast<int32_t>(storedWidth);
  height = static_cast<int32_t>(storedHeight);

  const DWORD compression = node->GetDword(kCompression, 0);
  if (compression != 0) {
    const int size = node->GetValueSize(kData);
    if (size <= 0) return false;
    ClHeapBlock block;
    void* data = block.Allocate(static_cast<size_t>(size));
    // A store that keeps the value's type reports the data's exact size; the
    // XML form without typed names reports its Base64 text's, which is more:
    // there the data is what the read delivers.
    const bool exactSize = node->GetValueType(kData) == kStoreBinary;
    const int read = node->GetBinary(kData, data, static_cast<DWORD>(size), nullptr);
    if (read <= 0 || (exactSize && read != size)) return false;
    // Decoded at the size held in the data, not the node's.
    if (!LoadMemory(data, static_cast<uint32_t>(read), static_cast<int>(compression), progress, ClRgb(0, 0, 0, 255))) {
      return false;
    }
  } else {
    const int storedFormat = static_cast<int>(node->GetDword(kFormat, TPL_FORMAT_BGRA));
    if (storedFormat < 0 || storedFormat >= TPL_FORMAT_COUNT) return false;
    const int64_t bytes = RawBytes(storedFormat, storedWidth, storedHeight);
    // The sizes are checked against the stored data before anything is allocated.
    if (bytes < 0 || node->GetValueSize(kData) < bytes) return false;
    format = storedFormat;
    if (!Allocate(width, height, storedFormat)) {
      pixels = nullptr;
      return false;
    }
    if (node->GetBinary(kData, pixels, static_cast<DWORD>(bytes), nullptr) != bytes) {
      Free();
      return false;
    }
  }
  if (progress) progress->Set(100);
  return true;
}

bool ClBitmap::SaveNode(CTAFStoreNode* node, int compression, int flags) const {
  if (!node) return false;
  node->AddRef();
  CTAFNodeRef hold(node);
  if (compression != 0) {
    ClBuffer encoded(10);
    if (!SaveMemory(encoded, compression, flags)) return false;
    if (!node->SetBinary(kData, encoded.GetData(), encoded.GetCount())) return false;
    if (!node->SetDword(kCompression, static_cast<DWORD>(compression))) return false;
  } else {
    if (!HasPixels() || width <= 0 || height <= 0) return false;
    const int64_t bytes = RawBytes(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (bytes < 0) return false;
    const int64_t rowBytes = bytes / height;
    BOOL written;
    if (stride == rowBytes) {
      written = node->SetBinary(kData, pixels, static_cast<DWORD>(bytes));
    } else {
      // Bottom-up or padded rows are stored top row first with the default stride.
      std::vector<uint8_t> rows(static_cast<size_t>(bytes), 0);
      const int64_t used = TPLRowBytes(format, width);
      for (int y = 0; y < height; ++y) {
        memcpy(rows.data() + y * rowBytes, pixels + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(used));
      }
      written = node->SetBinary(kData, rows.data(), static_cast<DWORD>(bytes));
    }
    if (!written || !node->SetDword(kFormat, static_cast<DWORD>(format))) return false;
  }
  return node->SetDword(kWidth, static_cast<DWORD>(width)) && node->SetDword(kHeight, static_cast<DWORD>(height));
}
