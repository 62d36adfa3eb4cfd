// FreeImage's handle I/O over a C file or a memory block, with progress
// reported in bytes through a ClProgress and cancellation turned into a
// failed read. Exceptions of the progress object are held while FreeImage
// runs and raised again once it has returned.
//
// Once the load is cancelled (or the progress object raised) every read
// reads nothing and every seek and tell fails, and a read zeroes what it
// could not read: some readers loop on what a failed read left in their
// buffer without looking at what it returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>

#include "core/buffer.h"
#include "imaging/free_image.h"

class ClProgress;

// Bytes read between two progress reports.
constexpr uint32_t kBitmapProgressBytes = 10240;

struct ClBitmapIoHandle {
  explicit ClBitmapIoHandle(ClProgress* progressObject) : progress(progressObject) {}

  // Adds bytes read and reports the total once it has grown by the step;
  // false when the progress object was cancelled (or raised), then and
  // from then on.
  bool CountRead(uint32_t bytes);
  // Lets the progress object run; false when it was cancelled (or raised),
  // then and from then on.
  bool Update();
  // Raises what the progress object raised while FreeImage ran.
  void RethrowPending();

  uint32_t byteCount = 0;
  uint32_t lastReport = 0u - kBitmapProgressBytes;  // so that the first read reports
  ClProgress* progress;
  std::exception_ptr pending;
  bool refused = false;  // the load was cancelled: no more reads
};

struct ClBitmapFileHandle : ClBitmapIoHandle {
  ClBitmapFileHandle(FILE* f, ClProgress* p) : ClBitmapIoHandle(p), file(f) {}
  static FreeImageIO Procs();

  FILE* file;
};

// Reads a block, or writes into a ClBuffer that grows with the writes.
struct ClBitmapMemoryHandle : ClBitmapIoHandle {
  ClBitmapMemoryHandle(const void* source, uint32_t sourceSize, ClProgress* p)
      : ClBitmapIoHandle(p), data(static_cast<uint8_t*>(const_cast<void*>(source))), size(sourceSize) {}
  explicit ClBitmapMemoryHandle(ClBuffer* destination)
      : ClBitmapIoHandle(nullptr), data(destination->GetData()), size(destination->GetCount()), buffer(destination) {}
  static FreeImageIO Procs();

  uint8_t* data;
  uint32_t position = 0;
  uint32_t size;
  uint32_t end = 0;  // the furthest byte written
  ClBuffer* buffer = nullptr;
};
