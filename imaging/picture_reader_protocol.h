// What the picture reader process (imaging/picture_reader) and the program
// say to each other. The reader is started as
//   picture_reader <the program's process id> [test hook]
// with one end of a packet socket as its standard input; it serves one
// request after another on it until the program closes its end.
//
// A request is one ClPictureRequest packet carrying the input's descriptor
// (SCM_RIGHTS): a file, or a sealed memory file holding a block. The reader
// reads only `length` bytes from `offset` on, with pread, so the
// descriptor's own position stays the program's.
//
// The reader answers with packets of ClPictureReply: first ACCEPTED (before
// it reads a byte of the input, its limits set), then SIZE once the header
// is read and bounded, PROGRESS records while it reads, and last either
// PICTURE, carrying a sealed memory file that holds the rows, or REFUSED.
// After a refusal once a decoder ran, or any failure, the reader ends: a
// decoder that failed may have left anything behind, so the next request
// goes to a fresh process. A picture its header refused costs no process.
#pragma once

#include <cstdint>

constexpr uint32_t kPictureReaderMagic = 0x50495256;  // "VRIP"
// Bytes read between two progress records.
constexpr uint32_t kPictureReaderProgressBytes = 10240;
// The reader's status when a sanitizer of a sanitized build reported a
// fault in it.
constexpr int kPictureReaderSanitizerStatus = 66;
// The status of a sanitized reader whose memory ran out at its limit
// inside the sanitizer's own allocator (which ends the process where the
// decoder's allocations would have failed): the picture passed the limit,
// as an allocation refused to the decoder says; no fault was found.
constexpr int kPictureReaderLimitStatus = 67;
// Its statuses when it could not set itself up, before it took a request:
// it serves nothing then, on this system. It could not set its limits;
// the system refused its system-call filter.
constexpr int kPictureReaderSetupStatus = 3;
constexpr int kPictureReaderFilterStatus = 4;
// The status the system's program loader ends a program with when it
// cannot load it (a library it needs is missing).
constexpr int kProgramNotLoadedStatus = 127;

// What the request asks beside the picture.
enum ClPictureRequestFlags : uint32_t {
  // A JPEG decoded at a reduced size (its decoder's scaling), no smaller
  // than `minSide` on its longer side; the picture's own size comes back.
  PICTURE_REQUEST_REDUCED_JPEG = 1,
};

struct ClPictureRequest {
  uint32_t magic;
  int32_t format;  // FreeImage's number; -1: the reader tells it by the content
  uint32_t flags;  // ClPictureRequestFlags
  uint32_t minSide;
  uint64_t offset;     // where the picture starts in the input
  uint64_t length;     // its bytes from there: nothing past them is read
  uint64_t maxPixels;  // a picture of more pixels is refused
};

enum ClPictureReplyKind : uint32_t {
  PICTURE_REPLY_ACCEPTED = 1,  // a: the reader's processor time so far, in milliseconds; b: its resident
                               // size, in kilobytes
  PICTURE_REPLY_SIZE = 2,      // a: the pixels the header claims, once bounded
  PICTURE_REPLY_PROGRESS = 3,  // a: the bytes read so far, b: the pixels they can hold
  PICTURE_REPLY_PICTURE = 4,   // the picture (fields below) and its memory file; b: 1 when the reader
                               // retires after it (it has grown or run long: a fresh one serves next)
  PICTURE_REPLY_REFUSED = 5,   // a: the ClPictureRefusal; b: 1 when the reader serves on (refused by
                               // the header, before any decoder ran), else it ends
};

// Why the reader gives no picture.
enum ClPictureRefusal : uint32_t {
  PICTURE_REFUSAL_NOT_DECODABLE = 1,  // the bytes are no picture it reads, or one refused by its bounds
  PICTURE_REFUSAL_READ_ERROR = 2,     // the input could not be read (it did not end where the request said)
  PICTURE_REFUSAL_NO_MEMORY = 3,      // the reader found no memory to hand the picture over
};

struct ClPictureReply {
  uint32_t magic;
  uint32_t kind;
  uint64_t a;
  uint64_t b;
  // PICTURE: the rows, bottom row first, `pitch` bytes apart, 24 bits
  // (B,G,R) or 32 bits (B,G,R,A) a pixel.
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  uint32_t bitsPerPixel;
  // PICTURE of a reduced JPEG: the file's own size.
  uint32_t fullWidth;
  uint32_t fullHeight;
  // PICTURE and REFUSED: how far the reader's resident size grew, at its
  // largest, while it served this request, in kilobytes.
  uint64_t peakKilobytes;
};

// A picture up to this size is handed over in a memory file the reader
// keeps for the next picture (and the program keeps mapped); a larger one
// in a file of its own.
constexpr uint64_t kKeptHandOverBytes = uint64_t{64} << 20;

// Test hooks, given as the reader's second argument: what a hostile
// picture could make a decoder do once the reader's filter is set.
constexpr char kPictureReaderHookOpenFile[] = "open-file";
constexpr char kPictureReaderHookOpenSocket[] = "open-socket";

// Whether this build runs under a sanitizer: the reader's error output,
// where the sanitizers report, then reaches the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VR_PICTURE_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VR_PICTURE_READER_SANITIZED 1
#endif
#endif
