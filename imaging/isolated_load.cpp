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
#include <optional>

#include "core/exception.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/descriptor_packets.h"
#include "imaging/input_bound.h"
#include "imaging/picture_reader_pool.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/process_figures.h"
#include "imaging/reader_hand_over.h"
#include "imaging/reader_request_limits.h"
#include "imaging/reader_watch.h"
#include "platform/bound_math.h"
#include "platform/library.h"
#include "platform/process_times.h"
#include "platform/regular_file.h"

namespace {

constexpr char kReaderName[] = "picture_reader";
// A reader that stands still this long (no processor time, no byte read,
// neither running nor waiting for a processor or a device) waits for
// nothing the program will send: it is hung.
constexpr int kOutsideSilenceMs = 5 * 1000;
constexpr int kOutsideDeadlineMs = 5 * 60 * 1000;
// The progress object is let run this often while the reader works.
constexpr int kUpdateMs = 100;
constexpr int kPathBytes = 4096;
// A reader that said it ends, or closed its channel, is given this long to
// end by itself before it is killed.
constexpr int kEndingGraceMs = 500;
// A reader stopped for lateness that was working all the while (its
// processor time at least this share of the time it was given) was kept
// busy by the bytes, not by a busy machine.
constexpr double kBusyShare = 0.5;
// A reader starting up reads its libraries and sets its filter within
// this much processor time.
constexpr uint64_t kReaderStartProcessorMs = 1000;
// The kernel counts processor time at its tick: a reader this close to its
// limit was ended by it.
constexpr uint64_t kProcessorTickMs = 10;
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

// How long a load lets its reader stand still before it is taken as hung:
// at most kIsolatedSilenceWithoutProgressMs when nobody can cancel it. A
// load that waits longer than that for a reader of the pool is late too.
int BaseSilenceMs(const ClIsolatedLoad& load, const ClBitmapIoHandle& progress) {
  return progress.progress ? load.silenceMs : std::min(load.silenceMs, kIsolatedSilenceWithoutProgressMs);
}

// How a request ended.
enum class Ending {
  kPicture,        // a picture arrived
  kRefused,        // the reader refused it and ends
  kBroken,         // the reader broke its protocol, or claimed more than the program knows the input holds
  kUnmapped,       // the program could not map the picture the reader handed over
  kGone,           // the reader ended (or closed its channel) without an answer
  kTimedOut,       // late: longer in all than its work warrants, or the load's own limit
  kHung,           // it stood still
  kOverProcessor,  // it used more processor time than it was allowed
  kCancelled,      // the progress object was cancelled
};

Ending EndingOf(ClReaderVerdict verdict) {
  switch (verdict) {
    case ClReaderVerdict::kHung:
      return Ending::kHung;
    case ClReaderVerdict::kOverProcessor:
      return Ending::kOverProcessor;
    case ClReaderVerdict::kLate:
      return Ending::kTimedOut;
    case ClReaderVerdict::kWorking:
    case ClReaderVerdict::kEnded:
      break;
  }
  return Ending::kGone;
}

// The replies of one request, read while the program watches the reader
// by its own measures (imaging/reader_watch.h) and lets the progress
// object run. Nothing the reader says buys it time.
class RequestReplies {
 public:
  RequestReplies(const ClReaderProcess& reader, const ClIsolatedLoad& load, ClBitmapIoHandle& progress,
                 uint64_t processorUntilMs)
      : m_channel(reader.channel),
        m_watch(reader.pid, {BaseSilenceMs(load, progress), processorUntilMs}),
        m_deadline(MonotonicMilliseconds() + load.deadlineMs),
        m_progress(progress) {}

  ClReaderWatch& Watch() { return m_watch; }

  // The next reply, with the descriptor it carries (-1 when none); how the
  // wait ended when none came.
  bool Next(ClPictureReply* reply, int* descriptor, Ending* ending) {
    for (;;) {
      const int64_t now = MonotonicMilliseconds();
      if (now >= m_deadline) {
        *ending = Ending::kTimedOut;
        return false;
      }
      const ClReaderVerdict verdict = m_watch.Check();
      if (verdict != ClReaderVerdict::kWorking && verdict != ClReaderVerdict::kEnded) {
        *ending = EndingOf(verdict);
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
      const int64_t waitMs = std::min<int64_t>({kUpdateMs, m_watch.MsUntilNextLook(), m_deadline - now});
      const int ready = ::poll(&wait, 1, static_cast<int>(std::max<int64_t>(waitMs, 1)));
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
  int m_channel;
  ClReaderWatch m_watch;
  int64_t m_deadline;
  int64_t m_lastUpdate = 0;
  ClBitmapIoHandle& m_progress;
};

// Waits until the reader has said it is set up and waits for its request
// (its limits are set then, counted from what it holds): false when it
// ended, said anything else, stood still for `silenceMs`, or spent more
// than a start takes.
bool AwaitReady(ClReaderProcess& reader, int silenceMs) {
  if (reader.ready) return true;
  // A reader kept ready in the pool has said so already: it is looked at
  // only when it has not.
  pollfd wait{reader.channel, POLLIN, 0};
  std::optional<ClReaderWatch> watch;
  for (int waitMs = 0;; waitMs = std::max(watch->MsUntilNextLook(), 1)) {
    const int ready = ::poll(&wait, 1, waitMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      if (!watch)
        watch.emplace(reader.pid, ClReaderWatchLimits{silenceMs, SaturatingSum(RunningProcessorMilliseconds(reader.pid),
                                                                               kReaderStartProcessorMs)});
      const ClReaderVerdict verdict = watch->Check();
      if (verdict != ClReaderVerdict::kWorking && verdict != ClReaderVerdict::kEnded) return false;
      continue;
    }
    ClPictureReply reply{};
    int descriptor = -1;
    const ssize_t n = ReceivePacket(reader.channel, &reply, sizeof reply, &descriptor);
    if (descriptor >= 0) close(descriptor);
    reader.ready = n == static_cast<ssize_t>(sizeof reply) && reply.magic == kPictureReaderMagic &&
                   reply.kind == PICTURE_REPLY_READY;
    return reader.ready;
  }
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
    case Ending::kHung:
    case Ending::kOverProcessor:
      // A fresh reader that took the request and stood still, or kept a
      // processor busy past its allowance, did so on these bytes.
      return accepted ? PICTURE_NOT_DECODABLE : PICTURE_READER_FAILED;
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
  kStale,    // the reader, ready in the pool, had ended before it took the request
  kPassing,  // a failure that may pass: the reader killed from outside, the program's mapping failed
};

// A reader killed by a signal the program did not send: SIGKILL is what
// the system's out-of-memory killer sends (or a user); the reader's own
// faults end it by other signals (its filter's SIGSYS, its processor
// limit's SIGXCPU, a crash's SIGSEGV), or by its own status, and the
// kernel's SIGKILL at its hard processor limit comes with its processor
// time at its limit.
bool IsKilledFromOutside(int status, bool killedHere, uint64_t processorMs, uint64_t processorUntilMs) {
  return !killedHere && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
         (processorUntilMs == 0 || processorMs + kProcessorTickMs < processorUntilMs);
}

// One request to one reader, which serves no other: a reader that has
// read an outside picture may have been taken over by it. `retry` says
// whether a fresh one may serve it; a reader that could not set itself up
// raises its error.
// `bound` is what the program knows itself of the picture: the reader may
// claim no more, and is limited and timed by it.
ClPictureFailure Exchange(ClPictureReaderPool& pool, std::unique_ptr<ClReaderProcess> reader,
                          const ClIsolatedLoad& load, const ClInputBound& bound, int descriptor, uint64_t offset,
                          uint64_t length, ClBitmapIoHandle& progress, ClReaderPicture* picture, Retry* retry) {
  *retry = Retry::kNo;
  ClPictureRequest request{};
  request.magic = kPictureReaderMagic;
  request.format = load.format;
  request.flags = load.reducedJpegSide > 0 ? uint32_t{PICTURE_REQUEST_REDUCED_JPEG} : 0u;
  request.minSide = static_cast<uint32_t>(std::max(load.reducedJpegSide, 0));
  request.offset = offset;
  request.length = length;
  request.maxPixels = load.maxPixels;
  g_requests.fetch_add(1);

  Ending ending = Ending::kGone;
  bool accepted = false;
  uint64_t cpuAtAccept = 0;
  int64_t residentAtAccept = 0;
  int64_t acceptedAt = MonotonicMilliseconds();
  uint64_t announced = 0;
  uint64_t refusal = 0;
  int64_t peakKilobytes = -1;
  const bool wasReady = AwaitReady(*reader, BaseSilenceMs(load, progress));
  // The reader's limits are set while it waits, before it has the request.
  ClReaderRequestLimits limits;
  ClGrantedRows granted;
  if (wasReady && LimitReaderRequest(reader->pid, bound.mostPixels, length, &limits) &&
      SendPacket(reader->channel, &request, sizeof request, descriptor)) {
    RequestReplies replies(*reader, load, progress, limits.processorUntilMs);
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
        if (!GrantRows(reply, announced, bound.mostPixels, load, *reader, &granted)) {
          ending = granted.noMemory ? Ending::kUnmapped : Ending::kBroken;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_PICTURE && accepted) {
        const bool taken = TakeGrantedPicture(reply, load, *reader, &granted, picture);
        ending = taken ? Ending::kPicture : granted.noMemory ? Ending::kUnmapped : Ending::kBroken;
        peakKilobytes = static_cast<int64_t>(reply.peakKilobytes);
        break;
      } else if (reply.kind == PICTURE_REPLY_ACCEPTED && !accepted) {
        accepted = true;
        cpuAtAccept = reply.a;
        residentAtAccept = static_cast<int64_t>(std::min<uint64_t>(reply.b, INT64_MAX));
        acceptedAt = MonotonicMilliseconds();
      } else if (reply.kind == PICTURE_REPLY_SIZE && accepted && announced == 0) {
        announced = reply.a;
        // More than the program knows the input holds is a lie.
        if (announced == 0 || announced > bound.mostPixels) {
          ending = Ending::kBroken;
          break;
        }
        LimitReaderToPicture(&limits, announced, reply.b);
        replies.Watch().LowerProcessorUntil(limits.processorUntilMs);
        const ClPictureGoAhead goAhead{kPictureReaderMagic, 0};
        if (!SendPacket(reader->channel, &goAhead, sizeof goAhead)) {
          ending = Ending::kGone;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_PROGRESS && accepted) {
        // It moves the user's progress, and buys no time.
        progress.byteCount = static_cast<uint32_t>(std::min<uint64_t>(offset + reply.a, UINT32_MAX));
        if (!progress.CountRead(0)) {
          ending = Ending::kCancelled;
          break;
        }
      } else if (reply.kind == PICTURE_REPLY_REFUSED && accepted) {
        ending = Ending::kRefused;
        refusal = reply.a;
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
  // Every reader ends after its request: one that handed its picture over,
  // refused, or closed its channel ends by itself (else it is killed after
  // a short grace); any other is ended here at once.
  rusage usage{};
  bool killedHere = false;
  const bool endsByItself = ending == Ending::kPicture || ending == Ending::kRefused || ending == Ending::kGone;
  const int status = ClPictureReaderPool::Reap(*reader, endsByItself ? kEndingGraceMs : 0, &killedHere, &usage);
  const uint64_t cpuMs = ProcessorMilliseconds(usage);
  const bool killedFromOutside =
      ending == Ending::kGone && IsKilledFromOutside(status, killedHere, cpuMs, limits.processorUntilMs);
  const int64_t givenMs = MonotonicMilliseconds() - acceptedAt;
  const bool busy = cpuMs > cpuAtAccept && static_cast<double>(cpuMs - cpuAtAccept) >= kBusyShare * givenMs;
  if (ending == Ending::kTimedOut || ending == Ending::kHung || ending == Ending::kOverProcessor)
    g_readersTimedOut.fetch_add(1);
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
  const bool setupFailed = !wasReady && !accepted && IsSetupFailure(status, &cause);
  const std::string program = reader->program;
  pool.Replace(std::move(reader));
  if (setupFailed) ThrowReaderFailure(ClErrPictureReaderUnusable(program.c_str(), cause));
  if (ending == Ending::kPicture) return PICTURE_LOADED;
  if (wasReady && !accepted && ending == Ending::kGone) {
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

void ClReaderPicture::HoldView(ClHandOverView view) { m_kept = std::move(view); }

void ClReaderPicture::Release() {
  if (m_rows && m_bytes) munmap(m_rows, m_bytes);
  m_rows = nullptr;
  m_bytes = 0;
  // The reader that wrote it has ended: its file serves a fresh reader.
  if (m_kept.rows) ClPictureReaderPool::Instance().ReturnHandOver(std::move(m_kept));
  m_kept = ClHandOverView{};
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
  const ClInputBound bound = ReadInputBound(load.format, descriptor, offset, length, load.maxPixels);
  // A reader lent from the pool may have ended while it waited (killed, or
  // gone for any reason): a fresh one takes the request then. A failure
  // that may pass (a reader killed from outside while it worked, a mapping
  // that failed) is tried once more with a fresh reader; met again, it is
  // given as a failure that may pass, never as bytes that do not decode.
  bool staleRetried = false, passingRetried = false;
  for (;;) {
    std::unique_ptr<ClReaderProcess> reader = pool.Borrow(program, BaseSilenceMs(load, progress));
    if (!reader) return PICTURE_READER_FAILED;
    Retry retry = Retry::kNo;
    const ClPictureFailure failure =
        Exchange(pool, std::move(reader), load, bound, descriptor, offset, length, progress, picture, &retry);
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
