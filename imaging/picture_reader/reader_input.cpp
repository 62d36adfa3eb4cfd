#include "imaging/picture_reader/reader_input.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "imaging/decode_bounds.h"
#include "imaging/descriptor_packets.h"
#include "platform/process_times.h"

namespace {

// A progress record goes out once this many bytes more are read, or the
// work those bytes allow has grown by this many pixels, and no more often
// than this: the program's display and its silence count need no more.
constexpr uint64_t kWorkStepPixels = 1 << 20;
constexpr int64_t kProgressIntervalMs = 20;
// The input is read in blocks of this size: decoders ask for a few
// kilobytes at a time.
constexpr size_t kBlockBytes = 64 * 1024;

// The work the decoder's reads allow so far: the pixels its bytes can
// hold, up to the picture's size. The program lets the reader stay silent
// for a time that grows with it.
uint64_t WorkSoFar(const ClReaderInput& input) {
  return std::min(input.pixels, MostPixelsHeldBy(input.format, input.bytesRead));
}

// Reads exactly `size` bytes of the descriptor at `at` (from the picture's
// start), or ends the request: the input was to hold them.
void ReadFromDescriptor(const ClReaderInput& input, char* buffer, size_t size, uint64_t at) {
  while (size > 0) {
    const ssize_t n = pread(input.descriptor, buffer, size, static_cast<off_t>(input.offset + at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RefuseRequest(input, PICTURE_REFUSAL_READ_ERROR);
    buffer += n;
    at += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
}

// The same through the input's block, which holds the bytes around the
// last read.
void ReadExactly(ClReaderInput& input, char* buffer, size_t size, uint64_t at) {
  if (size == 0) return;
  if (size >= kBlockBytes) {
    ReadFromDescriptor(input, buffer, size, at);
    return;
  }
  if (at < input.blockStart || at + size > input.blockStart + input.block.size()) {
    input.block.resize(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, input.length - at)));
    input.blockStart = at;
    ReadFromDescriptor(input, input.block.data(), input.block.size(), at);
  }
  memcpy(buffer, input.block.data() + (at - input.blockStart), size);
}

// The decoders that read the file in blocks through a buffer of their own
// and use what a read cut short by the end gave them (the end of a JPEG's
// coded data, a PCX's last runs before its palette, a Photoshop file's
// JPEG thumbnail near the end of a small file, whose composite rows were
// checked whole before: imaging/psd_check.h).
bool ReadsInBlocks(int format) { return format == FIF_JPEG || format == FIF_PCX || format == FIF_PSD; }

unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* input = static_cast<ClReaderInput*>(handle);
  const uint64_t wanted = uint64_t{size} * count;
  if (wanted == 0) return 0;
  const uint64_t available = input->position < input->length ? input->length - input->position : 0;
  const bool blockReads = ReadsInBlocks(input->format);
  if (input->decoding && available < wanted && !blockReads) RefuseRequest(*input, PICTURE_REFUSAL_NOT_DECODABLE);
  // The allocator refused a block since the decode began (it says so only
  // in errno): the decoder skips what it wanted it for and would go on
  // asking (a text to inflate after another); the picture is refused now,
  // as it would be at the end.
  if (input->decoding && errno == ENOMEM) RefuseRequest(*input, PICTURE_REFUSAL_NOT_DECODABLE);
  // Whole elements only, as a file's reads give them.
  const uint64_t elements = std::min<uint64_t>(count, available / size);
  const uint64_t bytes = elements * size;
  ReadExactly(*input, static_cast<char*>(buffer), bytes, input->position);
  // The header reads, and JPEG's blocks, see zeros past what they read.
  if (bytes < wanted) memset(static_cast<char*>(buffer) + bytes, 0, wanted - bytes);
  input->position += bytes;
  input->bytesRead += bytes;
  const uint64_t work = WorkSoFar(*input);
  if ((input->bytesRead - input->lastReport >= kPictureReaderProgressBytes ||
       work >= input->lastWork + kWorkStepPixels) &&
      MonotonicMilliseconds() - input->lastReportMs >= kProgressIntervalMs) {
    SendProgress(*input, work);
  }
  return static_cast<unsigned>(elements);
}

unsigned Write(void*, unsigned, unsigned, fi_handle) { return 0; }

int Seek(fi_handle handle, long offset, int origin) {
  auto* input = static_cast<ClReaderInput*>(handle);
  int64_t base;
  switch (origin) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<int64_t>(input->position);
      break;
    case SEEK_END:
      base = static_cast<int64_t>(input->length);
      break;
    default:
      return -1;
  }
  // Positions stay within what a long tells.
  if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0) return -1;
  input->position = static_cast<uint64_t>(base + offset);
  return 0;
}

long Tell(fi_handle handle) { return static_cast<long>(static_cast<ClReaderInput*>(handle)->position); }

}  // namespace

FreeImageIO ReaderInputIo() { return {Read, Write, Seek, Tell}; }

void RefuseRequest(const ClReaderInput& input, ClPictureRefusal why) {
  ClPictureReply reply{};
  reply.kind = PICTURE_REPLY_REFUSED;
  reply.a = why;
  if (input.self) reply.peakKilobytes = PeakKilobytes(*input.self);
  SendReply(input.channel, reply);
  _exit(0);
}

void SendReply(int channel, ClPictureReply reply, int descriptor) {
  reply.magic = kPictureReaderMagic;
  if (!SendPacket(channel, &reply, sizeof reply, descriptor)) _exit(0);
}

void SendProgress(ClReaderInput& input, uint64_t work) {
  input.lastReport = input.bytesRead;
  input.lastWork = work;
  input.lastReportMs = MonotonicMilliseconds();
  ClPictureReply reply{};
  reply.kind = PICTURE_REPLY_PROGRESS;
  reply.a = input.bytesRead;
  reply.b = work;
  SendReply(input.channel, reply);
}
