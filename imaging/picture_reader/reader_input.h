// The picture reader's input as FreeImage reads it: `length` bytes of a
// descriptor from `offset` on, read with pread (the descriptor's position
// stays the program's), with progress records sent as the bytes are read.
//
// Nothing past `length` is read. A read that cannot have all its bytes
// while the picture is decoded ends the request without a picture: the
// picture is cut short, and a decoder that goes on (some use what a failed
// read left in their buffer) would make pixels of nothing. The decoders
// that read in blocks and end a short stream themselves (JPEG's, PCX's)
// have their reads cut short as a file's are. A read error, or a file that ends before
// `length`, ends the request too, and so does the first read after the
// allocator refused the decoder a block (errno ENOMEM): a decoder that
// goes on without it would only ask again.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/free_image.h"
#include "imaging/picture_reader/reader_limits.h"
#include "imaging/picture_reader_protocol.h"

struct ClReaderInput {
  int descriptor = -1;
  int channel = -1;  // where replies go
  const ClReaderSelf* self = nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t position = 0;  // from `offset`
  // Set once the header is bounded: the format, the picture's checked
  // size and whether its decoder runs now.
  int format = -1;
  uint64_t pixels = 0;
  bool decoding = false;
  uint64_t bytesRead = 0;
  uint64_t lastReport = 0;
  uint64_t lastWork = 0;
  int64_t lastReportMs = 0;
  // The bytes around the last read, read from the descriptor in one go.
  std::vector<char> block;
  uint64_t blockStart = 0;
};

FreeImageIO ReaderInputIo();

// Ends the request without a picture: tells the program why and ends the
// reader (a decoder that failed may have left anything behind).
[[noreturn]] void RefuseRequest(const ClReaderInput& input, ClPictureRefusal why);

// Sends a reply, its magic set, with a descriptor when it is not -1; ends
// the reader when the program no longer listens (nobody wants the picture
// any more).
void SendReply(int channel, ClPictureReply reply, int descriptor = -1);

// Sends a progress record: the bytes read and the pixels they can hold.
void SendProgress(ClReaderInput& input, uint64_t work);
