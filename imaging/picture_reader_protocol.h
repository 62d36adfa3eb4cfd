// What the picture reader process (imaging/picture_reader) and the program
// say to each other. The reader is started as
//   picture_reader <the program's process id> [test hook]
// with one end of a packet socket as its standard input; it serves one
// request on it and ends: a reader that has read an outside picture may
// have been taken over by it, and reads no other.
//
// A request is one ClPictureRequest packet carrying the input's descriptor
// (SCM_RIGHTS): a file, or a sealed memory file holding a block. The reader
// reads only `length` bytes from `offset` on, with pread, so the
// descriptor's own position stays the program's.
//
// Once it has set itself up the reader says READY. Before the request goes,
// the reader waiting, the program sets the reader's limits (data and
// processor time, under the ceilings the reader set at its start) for what
// the program knows the input can hold; the reader cannot raise or set a
// limit itself, and nothing it says raises one. The reader answers with packets of ClPictureReply: first
// ACCEPTED (before it reads a byte of the input), then SIZE once the header
// is read and bounded (the program lowers the limits to that picture before
// it lets the reader go on), PROGRESS
// records while it reads, then ROWS once the picture is decoded, and last
// either PICTURE or REFUSED. ROWS asks for the memory file to write the
// rows into: the program makes it, sized and sealed (ClHandOverGrant), so
// the reader makes no memory of its own that its data limit would not
// count, and the program maps no more than the picture it checked. While
// the reader waits for its request, the program may send it a fresh grant
// unasked: the kept file (made before any picture needs it, or the one an
// earlier reader handed its picture over in), which the reader takes at
// once, clearing what an earlier picture left in it.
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
  PICTURE_REPLY_SIZE = 2,      // a: the pixels the header claims, once bounded; b: the bytes its decoder
                               // holds beside kReaderBytesPerPixel a pixel. Both can only lower the
                               // program's limits. The reader waits for a ClPictureGoAhead
  PICTURE_REPLY_PROGRESS = 3,  // a: the bytes read so far, b: the pixels they can hold
  PICTURE_REPLY_PICTURE = 4,   // the picture (fields below), written into the file granted
  PICTURE_REPLY_REFUSED = 5,   // a: the ClPictureRefusal
  PICTURE_REPLY_ROWS = 6,      // the decoded picture's size (fields below): the reader waits for a
                               // ClHandOverGrant
  PICTURE_REPLY_READY = 7,     // sent once, at its start: its ceilings and filter are set and it
                               // waits for its request
  // The reader starter's (below): ready to start readers, once; a reader
  // started (a: its process id, 0 when none could be).
  PICTURE_REPLY_STARTER_READY = 8,
  PICTURE_REPLY_STARTED = 9,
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
  // ROWS and PICTURE: the rows, bottom row first, `pitch` bytes apart, 24
  // bits (B,G,R) or 32 bits (B,G,R,A) a pixel.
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

// The program's answer to SIZE, once it has lowered the reader's limits to
// that picture: the reader decodes nothing before it.
struct ClPictureGoAhead {
  uint32_t magic;
  uint32_t reserved;
};

// The program's answer to ROWS: the memory file to write the rows into
// (with pwrite; the reader maps none of it), `fileBytes` long (at least
// pitch x height), sealed against any change of its size. It comes with the
// packet when `fresh`; otherwise the reader writes into the file it was
// given last (the file up to kKeptHandOverBytes the program keeps and
// gives from one reader to the next). A fresh file's first `clearBytes`
// may hold an earlier reader's picture: the reader clears them first.
struct ClHandOverGrant {
  uint32_t magic;
  uint32_t fresh;
  uint64_t fileBytes;
  uint64_t clearBytes;
};

// The reader starter: the reader started as
//   picture_reader <the program's process id> starter
// loads the decoders' libraries once, reads no picture and sets no filter,
// says STARTER_READY, and for each ClReaderStart packet (carrying the new
// reader's end of its channel) starts a reader as a copy of itself, a
// child of the program's (CLONE_PARENT), and answers STARTED with its id:
// a fresh reader for every picture then costs no loading of libraries.
// It ends when the program closes its end.
constexpr char kPictureReaderStarter[] = "starter";
struct ClReaderStart {
  uint32_t magic;
  uint32_t reserved;
};

// A picture up to this size is handed over in a memory file the program
// keeps with its reader for the next picture (both keep it mapped); a
// larger one in a file of its own.
constexpr uint64_t kKeptHandOverBytes = uint64_t{64} << 20;

// What the reader holds a pixel of the picture: as decoded (up to 16 bytes
// for floating-point samples), a converted copy and the copy handed over.
constexpr uint64_t kReaderBytesPerPixel = 24;

// Test hooks, given as the reader's second argument: what a hostile
// picture could make a decoder do once the reader's filter is set.
constexpr char kPictureReaderHookOpenFile[] = "open-file";
constexpr char kPictureReaderHookOpenSocket[] = "open-socket";
// Making the kernel signal a process: an owner of its channel, a signal for
// it, signals on every change of it.
constexpr char kPictureReaderHookSignalOwner[] = "signal-owner";
constexpr char kPictureReaderHookSignalNumber[] = "signal-number";
constexpr char kPictureReaderHookAsyncChannel[] = "async-channel";
// Raising its own limit of data, or of processor time.
constexpr char kPictureReaderHookRaiseData[] = "raise-data-limit";
constexpr char kPictureReaderHookRaiseProcessor[] = "raise-processor-limit";
// Memory its data limit would not count: a memory file, a shared
// anonymous mapping, both of 8 GiB.
constexpr char kPictureReaderHookMemoryFile[] = "memory-file";
constexpr char kPictureReaderHookSharedMemory[] = "shared-memory";
// Memory the kernel counts as stack, not data: a writable mapping of 4 GiB
// that grows down. Pages made resident at once: MADV_POPULATE_WRITE on a
// private mapping. Memory only read, of 8 GiB, which its data limit does
// not count either: its address-space limit refuses it.
constexpr char kPictureReaderHookGrowsDown[] = "grows-down";
constexpr char kPictureReaderHookPopulateWrite[] = "populate-write";
constexpr char kPictureReaderHookReadOnlyMemory[] = "read-only-memory";
// Whether a file exists, by a path.
constexpr char kPictureReaderHookPathStat[] = "path-stat";
// Keeping a processor busy with the signal of its processor limit blocked:
// it runs until the program, or the kernel at its hard limit, kills it.
constexpr char kPictureReaderHookSpinSignalBlocked[] = "spin-signal-blocked";
// A hook whose call was refused rather than killed ends the reader with
// this status; one whose call went through, with the next.
constexpr int kPictureReaderHookRefusedStatus = 8;
constexpr int kPictureReaderHookPassedStatus = 9;

// Whether this build runs under a sanitizer: the reader's error output,
// where the sanitizers report, then reaches the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VR_PICTURE_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VR_PICTURE_READER_SANITIZED 1
#endif
#endif
// What the reader's data limit leaves it above what a picture needs: for
// the libraries, the stack, and in a sanitized build the freed blocks its
// allocator puts aside (kept small in the reader).
#if defined(VR_PICTURE_READER_SANITIZED)
constexpr uint64_t kReaderHeadroomBytes = uint64_t{160} << 20;
#else
constexpr uint64_t kReaderHeadroomBytes = uint64_t{32} << 20;
#endif
// Whether it runs under the thread sanitizer, which maps shadow for every
// mapping the reader makes (several times its size): it has no data limit.
#if defined(__SANITIZE_THREAD__)
#define VR_PICTURE_READER_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VR_PICTURE_READER_THREAD_SANITIZED 1
#endif
#endif
