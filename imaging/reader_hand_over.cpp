#include "imaging/reader_hand_over.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "imaging/descriptor_packets.h"
#include "platform/bound_math.h"

namespace {

// The decoders' rows are padded to a multiple of four bytes, as the
// picture library lays them out: any other pitch is refused.
constexpr uint64_t kRowAlignment = 4;
constexpr uint64_t kPageBytes = 4096;

// A memory file of `bytes` bytes that cannot change its size or seals: -1
// when there is no memory for it.
int MakeFile(size_t bytes) {
  const int file = memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  if (ftruncate(file, static_cast<off_t>(bytes)) != 0 ||
      fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(file);
    return -1;
  }
  return file;
}

// A read-only view of `bytes` bytes of the file, its pages made and mapped
// in one go; null when it cannot be mapped.
void* MapRows(int file, size_t bytes) {
  void* rows = mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, file, 0);
  return rows == MAP_FAILED ? nullptr : rows;
}

// Whether the size a reader asks rows for is the picture its header
// announced, within what the program knows the input holds and the load's
// bounds, in rows padded as the decoder pads them.
bool IsAllowedSize(const ClPictureReply& rows, uint64_t announced, uint64_t mostPixels, const ClIsolatedLoad& load) {
  const uint32_t width = rows.width;
  const uint32_t height = rows.height;
  const uint64_t pixels = uint64_t{width} * height;
  if (announced == 0 || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || pixels > announced ||
      pixels > mostPixels || pixels > load.maxPixels)
    return false;
  if (rows.bitsPerPixel != 24 && rows.bitsPerPixel != 32) return false;
  const uint64_t rowBytes = uint64_t{width} * (rows.bitsPerPixel / 8);
  if (rows.pitch != RoundUp(rowBytes, kRowAlignment) || rows.pitch > INT_MAX) return false;
  return load.reducedJpegSide <= 0 ||
         (rows.fullWidth != 0 && rows.fullHeight != 0 && rows.fullWidth <= INT_MAX && rows.fullHeight <= INT_MAX &&
          uint64_t{rows.fullWidth} * rows.fullHeight <= mostPixels);
}

// Sends the grant, with the file when the reader does not hold it yet (and
// the bytes of it an earlier picture may hold, for the reader to clear).
bool SendGrant(ClReaderProcess& reader, int file, size_t fileBytes, size_t clearBytes = 0) {
  ClHandOverGrant grant{};
  grant.magic = kPictureReaderMagic;
  grant.fresh = file >= 0 ? 1 : 0;
  grant.fileBytes = fileBytes;
  grant.clearBytes = clearBytes;
  return SendPacket(reader.channel, &grant, sizeof grant, file);
}

// Drops the reader's kept file (it is too small, or could not be handed).
void DropKept(ClHandOverView& view) { view = ClHandOverView{}; }

}  // namespace

bool PrepareKeptHandOver(ClReaderProcess& reader, size_t bytes) {
  ClHandOverView& view = reader.view;
  DropKept(view);
  bytes = static_cast<size_t>(RoundUp(bytes, kPageBytes));
  view.file = MakeFile(bytes);
  if (view.file < 0) return false;
  view.bytes = bytes;
  view.rows = MapRows(view.file, bytes);
  if (!view.rows) {
    DropKept(view);
    return false;
  }
  return true;
}

bool GrantRows(const ClPictureReply& rows, uint64_t announced, uint64_t mostPixels, const ClIsolatedLoad& load,
               ClReaderProcess& reader, ClGrantedRows* granted) {
  if (granted->granted || !IsAllowedSize(rows, announced, mostPixels, load)) return false;
  const uint64_t bytes = uint64_t{rows.pitch} * rows.height;
  granted->rows = rows;
  granted->bytes = static_cast<size_t>(bytes);
  if (bytes > kKeptHandOverBytes) {
    const auto fileBytes = static_cast<size_t>(RoundUp(bytes, kPageBytes));
    granted->file = MakeFile(fileBytes);
    granted->noMemory = granted->file < 0;
    granted->granted = granted->file >= 0 && SendGrant(reader, granted->file, fileBytes);
    return granted->granted;
  }
  ClHandOverView& view = reader.view;
  if (view.rows && view.bytes < bytes) DropKept(view);
  if (!view.rows && !PrepareKeptHandOver(reader, static_cast<size_t>(bytes))) {
    granted->noMemory = true;
    return false;
  }
  if (view.granted ? !SendGrant(reader, -1, view.bytes) : !GrantKeptHandOver(reader)) return false;
  view.dirtyBytes = std::max(view.dirtyBytes, static_cast<size_t>(bytes));
  granted->granted = true;
  return true;
}

bool GrantKeptHandOver(ClReaderProcess& reader) {
  ClHandOverView& view = reader.view;
  if (!view.rows || view.granted || view.file < 0 || !SendGrant(reader, view.file, view.bytes, view.dirtyBytes))
    return false;
  // The reader holds the file now, and clears it; the program keeps its
  // view, and the file for the reader after it.
  view.granted = true;
  view.dirtyBytes = 0;
  return true;
}

bool TakeGrantedPicture(const ClPictureReply& reply, const ClIsolatedLoad& load, ClReaderProcess& reader,
                        ClGrantedRows* granted, ClReaderPicture* picture) {
  const ClPictureReply& rows = granted->rows;
  const bool same = granted->granted && reply.width == rows.width && reply.height == rows.height &&
                    reply.pitch == rows.pitch && reply.bitsPerPixel == rows.bitsPerPixel &&
                    reply.fullWidth == rows.fullWidth && reply.fullHeight == rows.fullHeight;
  void* mapped = nullptr;
  if (same) mapped = granted->file >= 0 ? MapRows(granted->file, granted->bytes) : reader.view.rows;
  const bool own = granted->file >= 0;
  DropGrantedRows(granted);
  if (!mapped) {
    granted->noMemory = same;
    return false;
  }
  const bool reduced = load.reducedJpegSide > 0;
  picture->Adopt(mapped, own ? rows.pitch * size_t{rows.height} : 0, rows.width, rows.height, rows.pitch,
                 rows.bitsPerPixel, reduced ? rows.fullWidth : rows.width, reduced ? rows.fullHeight : rows.height);
  // The kept file goes with the picture until it is released.
  if (!own) picture->HoldView(std::move(reader.view));
  return true;
}

void DropGrantedRows(ClGrantedRows* granted) {
  if (granted->file >= 0) close(granted->file);
  granted->file = -1;
  granted->granted = false;
}
