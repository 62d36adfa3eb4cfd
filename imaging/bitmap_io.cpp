/*
 * Supplies the callbacks through which FreeImage reads, writes, seeks and tells, one set over a C
 * file and one over a memory block. Reads pass through CountRead and seeks and tells through
 * Update when there is a progress object, and both record a cancel or an exception in the shared
 * handle, where later calls find it. Writes never consult the progress object.
 */
#include "imaging/bitmap_io.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/exception.h"
#include "core/progress.h"

bool ClBitmapIoHandle::CountRead(uint32_t bytes) {
  byteCount += bytes;
  if (refused) return false;
  // The unsigned difference wraps on purpose. If a seek took byteCount back to 500 while
  // lastReport is 20480, the result is huge, so the next read reports at once.
  if (!progress || byteCount - lastReport < kBitmapProgressBytes) return true;
  lastReport = byteCount;
  try {
    refused = !progress->Set(byteCount);
  } catch (...) {
    pending = std::current_exception();
    refused = true;
  }
  return !refused;
}

bool ClBitmapIoHandle::Update() {
  if (refused) return false;
  if (!progress) return true;
  try {
    refused = !progress->Update();
  } catch (...) {
    pending = std::current_exception();
    refused = true;
  }
  return !refused;
}

void ClBitmapIoHandle::RethrowPending() {
  // Emptying pending before the throw makes a second call do nothing; refused stays set.
  if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

namespace {

// Zeroes the elements of a read from `read` on and returns `read`.
unsigned ZeroUnread(void* buffer, unsigned size, unsigned count, size_t read) {
  const size_t wanted = size_t{size} * count;
  // Counts whole elements only, so the bytes of a partly read last element are zeroed too: with
  // size 4, count 10 and read 3, bytes 12 to 39 are cleared.
  const size_t done = read * size;
  if (done < wanted) memset(static_cast<char*>(buffer) + done, 0, wanted - done);
  return static_cast<unsigned>(read);
}

// --- C files ---

unsigned FileRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* h = static_cast<ClBitmapFileHandle*>(handle);
  if (h->refused || size == 0) return ZeroUnread(buffer, size, count, 0);
  const size_t read = fread(buffer, size, count, h->file);
  // The file position has already moved here, but a refusal still hides the bytes just read.
  if (h->progress && !h->CountRead(static_cast<uint32_t>(read * size))) return ZeroUnread(buffer, size, count, 0);
  return ZeroUnread(buffer, size, count, read);
}

unsigned FileWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(fwrite(buffer, size, count, static_cast<ClBitmapFileHandle*>(handle)->file));
}

int FileSeek(fi_handle handle, long offset, int origin) {
  auto* h = static_cast<ClBitmapFileHandle*>(handle);
  if (h->refused) return -1;
  if (const int error = fseek(h->file, offset, origin)) return error;
  if (h->progress) {
    // Progress follows the position in the file, not the sum of all reads, so reading a part twice
    // does not inflate it.
    h->byteCount = static_cast<uint32_t>(ftell(h->file));
    if (!h->Update()) return -1;
  }
  return 0;
}

long FileTell(fi_handle handle) {
  auto* h = static_cast<ClBitmapFileHandle*>(handle);
  if (!h->Update()) return -1;
  return ftell(h->file);
}

// --- memory blocks ---

unsigned MemoryRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* h = static_cast<ClBitmapMemoryHandle*>(handle);
  // The position test also keeps the subtraction below from wrapping.
  if (h->refused || size == 0 || h->position >= h->size) return ZeroUnread(buffer, size, count, 0);
  const unsigned available = (h->size - h->position) / size;
  const unsigned n = std::min(count, available);
  if (n == 0) return ZeroUnread(buffer, size, count, 0);
  memcpy(buffer, h->data + h->position, size_t{n} * size);
  h->position += n * size;
  if (h->progress) {
    h->byteCount = h->position;
    // Adds 0 because byteCount already holds the new position.
    if (!h->CountRead(0)) return ZeroUnread(buffer, size, count, 0);
  }
  return ZeroUnread(buffer, size, count, n);
}

unsigned MemoryWrite(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* h = static_cast<ClBitmapMemoryHandle*>(handle);
  // A handle made over a source block has no buffer and so refuses writes.
  if (size == 0 || !h->buffer) return 0;
  // Computed in 64 bits, since position plus length can pass the 32-bit range.
  const uint64_t end = uint64_t{h->position} + uint64_t{size} * count;
  if (end > h->size) {
    try {
      h->buffer->SetCount(static_cast<UINT>(std::min<uint64_t>(end, UINT_MAX)));
    } catch (const ClErrOutOfMemory&) {
      // Only what fits in the buffer as it is gets written.
    }
    // Reread whether or not the growth succeeded, so the copy below uses the buffer's current
    // block and count.
    h->size = h->buffer->GetCount();
    h->data = h->buffer->GetData();
  }
  const unsigned available = h->position < h->size ? (h->size - h->position) / size : 0;
  const unsigned n = std::min(count, available);
  if (n == 0) return 0;
  memcpy(h->data + h->position, buffer, size_t{n} * size);
  h->position += n * size;
  // Seeking back to patch a header must not lower this: after 100 bytes, rewriting bytes 4 to 7
  // leaves end at 100.
  h->end = std::max(h->end, h->position);
  return n;
}

int MemorySeek(fi_handle handle, long offset, int origin) {
  auto* h = static_cast<ClBitmapMemoryHandle*>(handle);
  if (h->refused) return -1;
  int64_t target;
  switch (origin) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = int64_t{h->position} + offset;
      break;
    case SEEK_END:
      target = int64_t{h->size} + offset;
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  if (h->buffer && target > h->size) {
    // A writer may leave a gap (TIFF aligns its directories): the buffer
    // grows to the target, the gap zeroed, as a file would.
    const UINT oldCount = h->buffer->GetCount();
    try {
      h->buffer->SetCount(static_cast<UINT>(std::min<int64_t>(target, UINT_MAX)));
    } catch (const ClErrOutOfMemory&) {
    }
    h->size = h->buffer->GetCount();
    h->data = h->buffer->GetData();
    if (h->size > oldCount) memset(h->data + oldCount, 0, h->size - oldCount);
  }
  // A read-only block clamps instead of failing: seeking to 500 in 300 bytes lands on 300, where
  // reads return nothing.
  h->position = static_cast<uint32_t>(std::min<int64_t>(target, h->size));
  if (h->progress) {
    h->byteCount = h->position;
    if (!h->Update()) return -1;
  }
  return 0;
}

long MemoryTell(fi_handle handle) {
  auto* h = static_cast<ClBitmapMemoryHandle*>(handle);
  if (!h->Update()) return -1;
  return h->position;
}

}  // namespace

// The handle given to FreeImage with these must point to this same struct, as the callbacks cast
// it back unchecked.
FreeImageIO ClBitmapFileHandle::Procs() { return {FileRead, FileWrite, FileSeek, FileTell}; }

FreeImageIO ClBitmapMemoryHandle::Procs() { return {MemoryRead, MemoryWrite, MemorySeek, MemoryTell}; }
