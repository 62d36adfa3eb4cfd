// Every picture the program takes from outside is decoded in the picture
// reader (imaging/picture_reader), a process of its own: if a decoder
// writes past its buffers, crashes, hangs or asks for the machine's memory
// on a damaged or hostile file, only that process ends, and the load fails
// like any other unreadable picture. The reader limits its memory and
// processor time and filters its system calls before it reads a byte.
//
// A reader is taken as taken over by the picture it reads: it serves that
// one picture and ends, and the program sizes, limits and times it by what
// it knows itself of the input, never by what the reader says. Fresh
// readers are kept ready in a pool (imaging/picture_reader_pool.h), one
// per concurrent load up to the processors the program may use. The input
// goes to the reader as a descriptor (a file opened through the file gate,
// or a sealed memory file holding a block), and the picture comes back in
// a sealed memory file that the program maps: no pipe carries pixels.
//
// The reader is a fresh program started with posix_spawn, not a fork of
// this one: the program runs threads, and a forked copy of a threaded
// program may only make async-signal-safe calls; a fresh program also
// starts under the sanitizers as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/picture_failure.h"
#include "imaging/picture_reader_pool.h"
#include "imaging/tpl/image.h"

struct ClBitmapIoHandle;

// How long the reader of a load without a progress object (nobody can
// cancel it) may stand still.
constexpr int kIsolatedSilenceWithoutProgressMs = 5 * 1000;

struct ClIsolatedLoad {
  int format;               // FreeImage's number of the format; -1: the reader finds it by the content
  uint64_t maxPixels;       // a picture of more pixels is refused
  int silenceMs;            // the reader is taken as hung when it stands still this long (at most
                            // kIsolatedSilenceWithoutProgressMs for a handle without a progress object),
                            // whatever it sends
  int deadlineMs;           // and stopped when it has not finished by then, whatever it does
  std::string program;      // the reader's path; empty: picture_reader beside this program
  int reducedJpegSide = 0;  // above 0: a JPEG decoded at a reduced size no smaller than this
};

// The load of a picture from outside as the program makes it: any picture
// within the pixel bound (imaging/bitmap_limits.h) and what the program
// knows its input can hold (imaging/input_bound.h), the reader taken as
// hung once it stands still for 5 s, stopped at its processor allowance
// or when it runs longer than that allowance warrants, and at 5 minutes
// whatever it does.
ClIsolatedLoad OutsidePictureLoad(int format, int reducedJpegSide = 0);

// A picture the reader handed over: its rows mapped read-only from the
// memory file it handed them over in. The reader has ended; the file, when
// it is one the program keeps for readers, goes back to the pool once the
// picture is released, for a fresh reader to write its picture into.
class ClReaderPicture {
 public:
  ClReaderPicture() = default;
  ClReaderPicture(const ClReaderPicture&) = delete;
  ClReaderPicture& operator=(const ClReaderPicture&) = delete;
  ~ClReaderPicture() { Release(); }

  bool HasPixels() const { return m_rows != nullptr; }
  // The rows, top row first: 24-bit B,G,R or 32-bit B,G,R,A.
  TPLImage View() const;
  int Width() const { return static_cast<int>(m_width); }
  int Height() const { return static_cast<int>(m_height); }
  // A reduced JPEG's own size; else the picture's.
  int FullWidth() const { return static_cast<int>(m_fullWidth); }
  int FullHeight() const { return static_cast<int>(m_fullHeight); }

  // Takes the rows, bottom row first, `pitch` bytes apart: a mapping of
  // `bytes` bytes it unmaps on release, or with `bytes` 0 rows in the view
  // it is given to hold (HoldView).
  void Adopt(void* rows, size_t bytes, uint32_t width, uint32_t height, uint32_t pitch, uint32_t bitsPerPixel,
             uint32_t fullWidth, uint32_t fullHeight);
  // Holds the kept file the rows are in until the picture is released.
  void HoldView(ClHandOverView view);
  void Release();

 private:
  ClHandOverView m_kept;
  void* m_rows = nullptr;
  size_t m_bytes = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_pitch = 0;
  uint32_t m_bitsPerPixel = 0;
  uint32_t m_fullWidth = 0;
  uint32_t m_fullHeight = 0;
};

// The picture held in `length` bytes of the descriptor from `offset` on,
// decoded by a reader. The descriptor stays the caller's and its position
// is not moved. The reader's progress goes to the handle's progress object
// (which is also let run while the reader works), counted from `offset`;
// its cancel stops the reader. Says why there is no picture: bytes that do
// not decode (a reader that crashed, passed a limit or broke its protocol
// on them among them), a file that could not be read to `length`, a reader
// that could not start or answered too late, a cancel. Raises
// ClErrPictureReaderMissing, naming where it was looked for, when the
// reader is not there.
ClPictureFailure ReadIsolatedPicture(const ClIsolatedLoad& load, int descriptor, uint64_t offset, uint64_t length,
                                     ClBitmapIoHandle& progress, ClReaderPicture* picture);
// The same for a block in memory.
ClPictureFailure ReadIsolatedMemory(const ClIsolatedLoad& load, const void* data, size_t size,
                                    ClBitmapIoHandle& progress, ClReaderPicture* picture);

// Starts the pool's first reader (of `program`; empty: picture_reader
// beside this program) and makes and maps its hand-over for a photo of
// 4000 x 3000, while the program starts: the user's first picture then
// loads as fast as the next. Nothing happens when the reader is missing.
void PrepareFirstPictureLoad(const std::string& program = {});

// What the readers did since the program started: how many processes were
// started, how many requests they were sent, how many ended on a
// sanitizer's report (a sanitized build's readers end with a status of
// their own then), how many were stopped for standing still, for their
// processor time or as late, how far the last request grew its reader's resident size, in
// kilobytes (as the reader reported it; for a reader that was stopped, the
// largest size the kernel counted for that process), and the readers'
// processor time.
struct ClIsolatedLoadCounts {
  uint64_t started;
  uint64_t requests;
  uint64_t sanitizerReports;
  uint64_t timedOut;
  int64_t lastReaderKilobytes;
  uint64_t readerMilliseconds;  // the processor time of every reader, ended or running
};
ClIsolatedLoadCounts IsolatedLoadCounts();
