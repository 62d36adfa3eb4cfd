#include "imaging/isolated_load.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "core/exception.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/decode_bounds.h"
#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader_formats.h"
#include "imaging/picture_reader_pool.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/reader_hand_over.h"
#include "imaging/reader_request_limits.h"
#include "platform/bound_math.h"
#include "platform/library.h"
#include "platform/process_times.h"
#include "platform/regular_file.h"

namespace {

constexpr char kReaderName[] = "picture_reader";
constexpr int kOutsideSilenceMs = 30 * 1000;
constexpr int kOutsideDeadlineMs = 5 * 60 * 1000;
// The progress object is let run this often while the reader works.
constexpr int kUpdateMs = 100;
constexpr int kPathBytes = 4096;
// A load without a progress object cannot be cancelled by the user: its
// reader is taken as hung after a short silence. The reader reads its
// header and reports at once; from then on it reports as it reads, and
// for the work between reads (a picture decoded from memory, the
// conversion) it may be silent for a time that grows with that work: a
// 48-million-pixel MNG picture takes about 5 s on a busy machine, and is
// given 48 s. The work is what the program knows of the input: the most
// pixels its bytes can hold in its format (for the silence, lowered by the
// size its header gives); nothing the reader says buys time. The whole
// request is given no more than the short silence and that work together.
constexpr uint64_t kSilentPixelsPerMs = 1000;
// A reader that said it ends, or closed its channel, is given this long to
// end by itself before it is killed.
constexpr int kEndingGraceMs = 500;
// A reader stopped for its silence that was working all the while (its
// processor time at least this share of the time it was given) was kept
// busy by the bytes, not by a busy machine.
constexpr double kBusyShare = 0.5;
// The first picture of a session is most likely a photo: its reader's
// hand-over is made for one of 4000 x 3000 at 32 bits while the program
// starts.
constexpr size_t kFirstPictureBytes = size_t{4000} * 3000 * 4;

std::atomic<uint64_t> g_requests{0};
std::atomic<uint64_t> g_sanitizerReports{0};
std::atomic<uint64_t> g_readersTimedOut{0};
std::atomic<int64_t> g_lastReaderKilobytes{0};

std::string ReaderPath(const ClIsolatedLoad& load) {
  if (!load.program.empty()) return load.program;
  char path[kPathBytes];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  std::string folder(path, length);
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return {};
  folder.erase(slash + 1);
  return folder + kReaderName;
}

// A reader that is missing or cannot run fails every picture the same
// way: its errors share one report mark, so that it is told once, not
// once for each picture, until a reader serves again.
std::mutex g_readerFailureLock;
ClException::ReportMark g_readerFailureMark;
std::atomic<bool> g_readerFailed{false};

template <class Error>
[[noreturn]] void ThrowReaderFailure(Error error) {
  {
    std::lock_guard<std::mutex> hold(g_readerFailureLock);
    if (!g_readerFailureMark) g_readerFailureMark = ClException::NewReportMark();
    error.SetReportMark(g_readerFailureMark);
    g_readerFailed.store(true);
  }
  throw error;
}

// A reader served: the next failure of the reader itself is told again.
void ReaderServed() {
  if (!g_readerFailed.exchange(false)) return;
  std::lock_guard<std::mutex> hold(g_readerFailureLock);
  g_readerFailureMark = nullptr;
}

// Raises the missing-reader error unless the reader is a program there.
void CheckReaderExists(const std::string& program) {
  if (program.empty()) ThrowReaderFailure(ClErrPictureReaderMissing(kReaderName));
  if (!VrIsRegularFile(program.c_str()) || access(program.c_str(), X_OK) != 0)
    ThrowReaderFailure(ClErrPictureReaderMissing(program.c_str()));
}

// Why a reader that ended with `status` before it took a request cannot
// run on this system; false when its status says nothing of the kind.
bool IsSetupFailure(int status, ClErrPictureReaderUnusable::Cause* cause) {
  if (!WIFEXITED(status)) return false;
  switch (WEXITSTATUS(status)) {
    case kPictureReaderSetupStatus:
      *cause = ClErrPictureReaderUnusable::kNoLimits;
      return true;
    case kPictureReaderFilterStatus:
      *cause = ClErrPictureReaderUnusable::kNoFilter;
      return true;
    case kProgramNotLoadedStatus:
      *cause = ClErrPictureReaderUnusable::kNotStarted;
      return true;
    default:
      return false;
  }
}

// The most pixels a picture of `length` bytes can make the reader work on,
// as far as the program knows: what the bytes can hold in the load's
// format (in any format the reader serves when it is to tell), a JPEG's at
// Huffman coding's most (arithmetic coding codes a flat picture of any
// size in a few bytes: its bytes would bound nothing), within the load's
// bound.
uint64_t WarrantedPixels(const ClIsolatedLoad& load, uint64_t length) {
  if (load.format == FIF_JPEG) return std::min(SaturatingProduct(length, kJpegPixelsPerScanByte), load.maxPixels);
  return MostPixelsOfInput(load.format, length, load.maxPixels);
}

// The silence a load allows before its work is counted: at most
// kIsolatedSilenceWithoutProgressMs when nobody can cancel it. A load
// that waits longer than that for a reader of the pool is late too.
int BaseSilenceMs(const ClIsolatedLoad& load, const ClBitmapIoHandle& progress) {
  return progress.progress ? load.silenceMs : std::min(load.silenceMs, kIsolatedSilenceWithoutProgressMs);
}

// How a request ended.
enum class Ending {
  kPicture,    // a picture arrived
  kRefused,    // the reader refused it and ends
  kBroken,     // the reader broke its protocol
  kUnmapped,   // the program could not map the picture the reader handed over
  kGone,       // the reader ended (or closed its channel) without an answer
  kTimedOut,   // silent too long, or late
  kCancelled,  // the progress object was cancelled
};

// The replies of one request, read with the load's time limits while the
// progress object is let run.
class RequestReplies {
 public:
  // The reader may work on a picture of `pixels` pixels at most.
  RequestReplies(int channel, const ClIsolatedLoad& load, uint64_t pixels, ClBitmapIoHandle& progress)
      : m_channel(channel), m_baseMs(BaseSilenceMs(load, progress)), m_progress(progress) {
    const int64_t start = MonotonicMilliseconds();
    m_deadline = start + std::min<int64_t>(load.deadlineMs, m_baseMs + WorkMs(pixels));
    SilenceFor(pixels);
  }

  // The reader may be silent for the work of a picture of this many
  // pixels. Called again (with the header's size), only with fewer: the
  // work of the whole request, which may be more than its pixels (texts
  // inflated until a limit refuses them, blocks walked), keeps the
  // input's allowance.
  void SilenceFor(uint64_t pixels) { m_silenceMs = static_cast<int>(std::max<int64_t>(m_baseMs, WorkMs(pixels))); }

  // The next reply, with the descriptor it carries (-1 when none); how the
  // wait ended when none came.
  bool Next(ClPictureReply* reply, int* descriptor, Ending* ending) {
    const int64_t lastData = MonotonicMilliseconds();
    for (;;) {
      const int64_t now = MonotonicMilliseconds();
      const int64_t limit = std::min(m_deadline, lastData + m_silenceMs);
      if (now >= limit) {
        *ending = Ending::kTimedOut;
        return false;
      }
      if (now - m_lastUpdate >= kUpdateMs) {
        m_lastUpdate = now;
        if (!m_progress.Update()) {
          *ending = Ending::kCancelled;
          return false;
        }
      }
      pollfd wait{m_channel, POLLIN, 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(kUpdateMs, limit - now)));
      if (ready < 0 && errno != EINTR) {
        *ending = Ending::kGone;
        return false;
      }
      if (ready <= 0) continue;
      const ssize_t n = ReceivePacket(m_channel, reply, sizeof *reply, descriptor);
      if (n == static_cast<ssize_t>(sizeof *reply) && reply->magic == kPictureReaderMagic) return true;
      if (descriptor && *descriptor >= 0) close(*descriptor);
      *ending = n == 0 ? Ending::kGone : Ending::kBroken;
      return false;
    }
  }

 private:
  static int64_t WorkMs(uint64_t pixels) {
    return static_cast<int64_t>(std::min<uint64_t>(INT_MAX, pixels / kSilentPixelsPerMs));
  }

  int m_channel;
  int m_baseMs;
  int m_silenceMs = 0;
  int64_t m_deadline = 0;
  int64_t m_lastUpdate = 0;
  ClBitmapIoHandle& m_progress;
};

// Waits until the reader has said it is set up and waits for its first
// request (its limits are set then, counted from what it holds): false
// when it ended, said anything else, or stayed silent for `silenceMs`.
bool AwaitReady(ClReaderProcess& reader, int silenceMs) {
  if (reader.ready) return true;
  const int64_t limit = MonotonicMilliseconds() + silenceMs;
  for (int64_t now = MonotonicMilliseconds(); now < limit; now = MonotonicMilliseconds()) {
    pollfd wait{reader.channel, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(limit - now));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    ClPictureReply reply{};
    int descriptor = -1;
    const ssize_t n = ReceivePacket(reader.channel, &reply, sizeof reply, &descriptor);
    if (descriptor >= 0) close(descriptor);
    reader.ready = n == static_cast<ssize_t>(sizeof reply) && reply.magic == kPictureReaderMagic &&
                   reply.kind == PICTURE_REPLY_READY;
    return reader.ready;
  }
  return false;
}

// What a reader that ended without a picture says of the bytes. A reader
// killed from outside while it worked (the system's out-of-memory killer)
// says nothing of them.
ClPictureFailure FailureOf(Ending ending, uint64_t refusal, bool accepted, bool busy, bool killedFromOutside) {
  switch (ending) {
    case Ending::kPicture:
      return PICTURE_LOADED;
    case Ending::kCancelled:
      return PICTURE_CANCELLED;
    case Ending::kRefused:
      if (refusal == PICTURE_REFUSAL_READ_ERROR) return PICTURE_NOT_READABLE;
      if (refusal == PICTURE_REFUSAL_NO_MEMORY) return PICTURE_NO_MEMORY;
      return PICTURE_NOT_DECODABLE;
    case Ending::kTimedOut:
      // Working all the while: the bytes keep it busy. Waiting for the
      // processor: the machine does.
      return accepted && busy ? PICTURE_NOT_DECODABLE : PICTURE_READER_FAILED;
    case Ending::kUnmapped:
      return PICTURE_NO_MEMORY;
    case Ending::kBroken:
    case Ending::kGone:
      // A reader that took the request and then broke or died did so on
      // these bytes (a crash, its filter, its processor limit); one that
      // never took it could not start.
      return accepted && !killedFromOutside ? PICTURE_NOT_DECODABLE : PICTURE_READER_FAILED;
  }
  return PICTURE_NOT_DECODABLE;
}

// Whether a fresh reader may serve a request that failed.
enum class Retry {
  kNo,
  kStale,    // the reader, lent from the pool, had ended before it took the request
  kPassing,  // a failure that may pass: the reader killed from outside, the program's mapping failed
};

// A reader killed by a signal the program did not send: SIGKILL is what
// the system's out-of-memory killer sends (or a user); the reader's own
// faults end it by other signals (its filter's SIGSYS, its processor
// limit's SIGXCPU, a crash's SIGSEGV), or by its own status.
bool IsKilledFromOutside(int status, bool killedHere) {
  return !killedHere && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// One request to one reader. `retry` says whether a fresh one may serve it;
// a reader that could not set itself up raises its error.
ClPictureFailure Exchange(ClPictureReaderPool& pool, std::unique_ptr<ClReaderProcess> reader,
                          const ClIsolatedLoad& load, int descriptor, uint64_t offset, uint64_t length,
                          ClBitmapIoHandle& progress, ClReaderPicture* picture, Retry* retry) {
  *retry = Retry::kNo;
  const bool reused = reader->served > 0;
  ClPictureRequest request{};
  request.magic = kPictureReaderMagic;
  request.format = load.format;
  request.flags = load.reducedJpegSide > 0 ? uint32_t{PICTURE_REQUEST_REDUCED_JPEG} : 0u;
  request.minSide = static_cast<uint32_t>(std::max(load.reducedJpegSide, 0));
  request.offset = offset;
  request.length = length;
  request.maxPixels = load.maxPixels;
  g_requests.fetch_add(1);

  const uint64_t warranted = WarrantedPixels(load, length);
  RequestReplies replies(reader->channel, load, warranted, progress);
  Ending ending = Ending::kGone;
  bool accepted = false;
  bool retiring = false;
  uint64_t cpuAtAccept = 0;
  int64_t residentAtAccept = 0;
  int64_t acceptedAt = MonotonicMilliseconds();
  uint64_t announced = 0;
  uint64_t refusal = 0;
  bool servesOn = false;
  int64_t peakKilobytes = -1;
  // The reader's limits are set while it waits, before it has the request.
  ClReaderRequestLimits limits;
  ClGrantedRows granted;
  if (AwaitReady(*reader, std::min(load.silenceMs, load.deadlineMs)) &&
      LimitReaderRequest(reader->pid, load.format, length, load.maxPixels, &limits) &&
      SendPacket(reader->channel, &request, sizeof request, descriptor)) {
    for (;;) {
      ClPictureReply reply{};
      int memory = -1;
      if (!replies.Next(&reply, &memory, &ending)) break;
      // The reader writes its picture into the file the program grants; a
      // descriptor it sends (a file of its own, of any size) is refused.
      if (memory >= 0) {
        close(memory);
        ending = Ending::kBroken;
        break;
      }
      if (reply.kind == PICTURE_REPLY_ROWS && accepted) {
        if (!GrantRows(reply, announced, load, *reader, &granted)) {
          ending = granted.noMemory ? Ending::kUnmapped : Ending::kBroken;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_PICTURE && accepted) {
        const bool taken = TakeGrantedPicture(reply, load, *reader, &granted, picture);
        ending = taken ? Ending::kPicture : granted.noMemory ? Ending::kUnmapped : Ending::kBroken;
        peakKilobytes = static_cast<int64_t>(reply.peakKilobytes);
        retiring = reply.b != 0;
        break;
      } else if (reply.kind == PICTURE_REPLY_ACCEPTED && !accepted) {
        accepted = true;
        cpuAtAccept = reply.a;
        residentAtAccept = static_cast<int64_t>(std::min<uint64_t>(reply.b, INT64_MAX));
        acceptedAt = MonotonicMilliseconds();
      } else if (reply.kind == PICTURE_REPLY_SIZE && accepted && announced == 0) {
        announced = reply.a;
        if (announced == 0 || announced > load.maxPixels) {
          ending = Ending::kBroken;
          break;
        }
        // The header's size only ever lowers the silence.
        replies.SilenceFor(std::min(warranted, announced));
        LimitReaderToPicture(limits, announced, reply.b);
        const ClPictureGoAhead goAhead{kPictureReaderMagic, 0};
        if (!SendPacket(reader->channel, &goAhead, sizeof goAhead)) {
          ending = Ending::kGone;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_PROGRESS && accepted) {
        progress.byteCount = static_cast<uint32_t>(std::min<uint64_t>(offset + reply.a, UINT32_MAX));
        if (!progress.CountRead(0)) {
          ending = Ending::kCancelled;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_REFUSED && accepted) {
        ending = Ending::kRefused;
        refusal = reply.a;
        servesOn = reply.b != 0;
        peakKilobytes = static_cast<int64_t>(reply.peakKilobytes);
        break;
      } else {
        ending = Ending::kBroken;
        break;
      }
    }
  }

  if (accepted) ReaderServed();
  DropGrantedRows(&granted);
  if (ending == Ending::kPicture) {
    g_lastReaderKilobytes.store(peakKilobytes);
    ++reader->served;
    picture->Pin(std::move(reader), retiring);
    return PICTURE_LOADED;
  }
  if (ending == Ending::kRefused && servesOn) {
    g_lastReaderKilobytes.store(peakKilobytes);
    pool.GiveBack(std::move(reader));
    return FailureOf(ending, refusal, accepted, false, false);
  }
  // A reader that refused, or closed its channel, ends by itself (else it
  // is killed after a short grace); any other is ended here at once.
  rusage usage{};
  bool killedHere = false;
  const bool endsByItself = ending == Ending::kRefused || ending == Ending::kGone;
  const int status = ClPictureReaderPool::Reap(*reader, endsByItself ? kEndingGraceMs : 0, &killedHere, &usage);
  const bool killedFromOutside = ending == Ending::kGone && IsKilledFromOutside(status, killedHere);
  const uint64_t cpuMs = ProcessorMilliseconds(usage);
  const int64_t givenMs = MonotonicMilliseconds() - acceptedAt;
  const bool busy = cpuMs > cpuAtAccept && static_cast<double>(cpuMs - cpuAtAccept) >= kBusyShare * givenMs;
  if (ending == Ending::kTimedOut) g_readersTimedOut.fetch_add(1);
  // A reader that sent no figure of its own is counted from the kernel's
  // largest size of it (over its whole life: an upper bound). That size
  // starts at this program's own largest when the reader was started (it
  // is started sharing the program's memory until it runs its own): no
  // larger than that, it tells nothing of the reader.
  const bool ownFigure = usage.ru_maxrss > reader->starterKilobytes;
  g_lastReaderKilobytes.store(peakKilobytes >= 0 ? peakKilobytes
                              : ownFigure        ? std::max<int64_t>(0, usage.ru_maxrss - residentAtAccept)
                                                 : 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kPictureReaderSanitizerStatus) g_sanitizerReports.fetch_add(1);
  ClErrPictureReaderUnusable::Cause cause;
  const bool setupFailed = !reused && !accepted && IsSetupFailure(status, &cause);
  const std::string program = reader->program;
  pool.Replace(std::move(reader));
  if (setupFailed) ThrowReaderFailure(ClErrPictureReaderUnusable(program.c_str(), cause));
  if (reused && !accepted && ending != Ending::kCancelled) {
    *retry = Retry::kStale;
  } else if ((accepted && killedFromOutside) || ending == Ending::kUnmapped) {
    *retry = Retry::kPassing;
  }
  return FailureOf(ending, refusal, accepted, busy, killedFromOutside);
}

// A block in a memory file sealed as it is: the reader reads the block as
// a file, and it cannot change.
int SealedCopy(const void* data, size_t size) {
  const int memory = memfd_create("picture-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0) return -1;
  const auto* p = static_cast<const char*>(data);
  for (size_t left = size; left > 0;) {
    const ssize_t n = ::write(memory, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(memory);
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(memory);
    return -1;
  }
  return memory;
}

}  // namespace

ClIsolatedLoad OutsidePictureLoad(int format, int reducedJpegSide) {
  return {format, kMaxBitmapPixels, kOutsideSilenceMs, kOutsideDeadlineMs, {}, reducedJpegSide};
}

TPLImage ClReaderPicture::View() const {
  TPLImage view{};
  if (!m_rows) return view;
  view.format = m_bitsPerPixel == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA;
  view.width = static_cast<int>(m_width);
  view.height = static_cast<int>(m_height);
  view.bitsPerPixel = static_cast<int>(m_bitsPerPixel);
  // Bottom row first in the file: the top row is the last.
  view.pixels = static_cast<uint8_t*>(m_rows) + static_cast<ptrdiff_t>(m_height - 1) * m_pitch;
  view.stride = -static_cast<int>(m_pitch);
  return view;
}

void ClReaderPicture::Adopt(void* rows, size_t bytes, uint32_t width, uint32_t height, uint32_t pitch,
                            uint32_t bitsPerPixel, uint32_t fullWidth, uint32_t fullHeight) {
  Release();
  m_rows = rows;
  m_bytes = bytes;
  m_width = width;
  m_height = height;
  m_pitch = pitch;
  m_bitsPerPixel = bitsPerPixel;
  m_fullWidth = fullWidth;
  m_fullHeight = fullHeight;
}

void ClReaderPicture::Pin(std::unique_ptr<ClReaderProcess> reader, bool retiring) {
  m_reader = std::move(reader);
  m_retiring = retiring;
}

void ClReaderPicture::Release() {
  if (m_rows && m_bytes) munmap(m_rows, m_bytes);
  m_rows = nullptr;
  m_bytes = 0;
  if (!m_reader) return;
  ClPictureReaderPool& pool = ClPictureReaderPool::Instance();
  if (m_retiring) {
    pool.Replace(std::move(m_reader));
  } else {
    pool.GiveBack(std::move(m_reader));
  }
}

ClIsolatedLoadCounts IsolatedLoadCounts() {
  return {ClPictureReaderPool::Instance().Started(),
          g_requests.load(),
          g_sanitizerReports.load(),
          g_readersTimedOut.load(),
          g_lastReaderKilobytes.load(),
          ClPictureReaderPool::ProcessorMilliseconds()};
}

ClPictureFailure ReadIsolatedPicture(const ClIsolatedLoad& load, int descriptor, uint64_t offset, uint64_t length,
                                     ClBitmapIoHandle& progress, ClReaderPicture* picture) {
  const std::string program = ReaderPath(load);
  CheckReaderExists(program);
  if (length == 0 || offset > uint64_t{LLONG_MAX} - length) return PICTURE_NOT_DECODABLE;
  ClPictureReaderPool& pool = ClPictureReaderPool::Instance();
  // A reader lent from the pool may have ended while it waited (it
  // retired, or was killed): a fresh one takes the request then. A failure
  // that may pass (a reader killed from outside while it worked, a mapping
  // that failed) is tried once more with a fresh reader; met again, it is
  // given as a failure that may pass, never as bytes that do not decode.
  bool staleRetried = false, passingRetried = false;
  for (;;) {
    std::unique_ptr<ClReaderProcess> reader = pool.Borrow(program, BaseSilenceMs(load, progress));
    if (!reader) return PICTURE_READER_FAILED;
    Retry retry = Retry::kNo;
    const ClPictureFailure failure =
        Exchange(pool, std::move(reader), load, descriptor, offset, length, progress, picture, &retry);
    bool& retried = retry == Retry::kStale ? staleRetried : passingRetried;
    if (retry == Retry::kNo || retried) return failure;
    retried = true;
  }
}

ClPictureFailure ReadIsolatedMemory(const ClIsolatedLoad& load, const void* data, size_t size,
                                    ClBitmapIoHandle& progress, ClReaderPicture* picture) {
  if (!data || size == 0) return PICTURE_NOT_DECODABLE;
  const int memory = SealedCopy(data, size);
  if (memory < 0) return PICTURE_NO_MEMORY;
  ClPictureFailure failure;
  try {
    failure = ReadIsolatedPicture(load, memory, 0, size, progress, picture);
  } catch (...) {
    close(memory);
    throw;
  }
  close(memory);
  return failure;
}

void PrepareFirstPictureLoad(const std::string& program) {
  ClIsolatedLoad load = OutsidePictureLoad(FIF_UNKNOWN);
  load.program = program;
  const std::string path = ReaderPath(load);
  // A missing reader is told at the first load.
  if (path.empty() || !VrIsRegularFile(path.c_str()) || access(path.c_str(), X_OK) != 0) return;
  std::unique_ptr<ClReaderProcess> reader = ClPictureReaderPool::Start(path);
  if (!reader) return;
  // Without memory for it the reader still serves: its first picture makes it.
  if (PrepareKeptHandOver(*reader, kFirstPictureBytes)) GrantKeptHandOver(*reader);
  ClPictureReaderPool::Instance().Keep(std::move(reader));
}
