#include "imaging/isolated_load.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "core/exception.h"
#include "imaging/bitmap_io.h"
#include "imaging/picture_reader_protocol.h"
#include "platform/library.h"
#include "platform/regular_file.h"

extern char** environ;

namespace {

constexpr char kReaderName[] = "picture_reader";
// The progress object is let run this often while the reader works.
constexpr int kUpdateMs = 100;
// Descriptors handed to the reader are first moved above the standard
// three, so that making them its standard input and output overwrites
// neither of them.
constexpr int kFirstFreeDescriptor = 3;
constexpr int kPathBytes = 4096;
// A load without a progress object cannot be cancelled by the user: its
// reader is taken as hung after a short silence. The reader reads its
// header and reports at once; from then on it reports as it reads, with
// the work the bytes read so far allow (the pixels they can hold), and for
// the work between reads (a picture decoded from memory, the conversion)
// it may be silent for a time that grows with that work: a 48-million-pixel
// MNG picture takes about 5 s on a busy machine, and is given 48 s. What a
// header merely claims buys no silence.
constexpr uint64_t kSilentPixelsPerMs = 1000;

std::atomic<uint64_t> g_readersStarted{0};
std::atomic<uint64_t> g_sanitizerReports{0};
std::atomic<uint64_t> g_readersTimedOut{0};
std::atomic<int64_t> g_lastReaderKilobytes{0};

// A descriptor closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Get() const { return m_fd; }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  constexpr int64_t kMsPerSecond = 1000;
  constexpr int64_t kNsPerMs = 1000000;
  return int64_t{now.tv_sec} * kMsPerSecond + now.tv_nsec / kNsPerMs;
}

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

// Raises the missing-reader error unless the reader is a program there.
void CheckReaderExists(const std::string& program) {
  if (program.empty()) throw ClErrPictureReaderMissing(kReaderName);
  if (!VrIsRegularFile(program.c_str()) || access(program.c_str(), X_OK) != 0)
    throw ClErrPictureReaderMissing(program.c_str());
}

// Starts the reader on the picture at `offset` of `input`, writing to
// `output`. Its error output goes nowhere (a reader's complaints about a
// damaged file help nobody), but in a sanitized build to this program's,
// where the tests and the fuzzing see the sanitizers' reports. -1 when it
// could not be started.
pid_t StartReader(const std::string& program, const ClIsolatedLoad& load, int input, long offset, int output) {
  const std::string format = std::to_string(load.format);
  const std::string start = std::to_string(offset);
  const std::string maxPixels = std::to_string(load.maxPixels);
  const std::string parent = std::to_string(getpid());
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(format.c_str()),
                  const_cast<char*>(start.c_str()),   const_cast<char*>(maxPixels.c_str()),
                  const_cast<char*>(parent.c_str()),  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The reader starts with no signal blocked or ignored, whatever this
  // thread has blocked and the program ignores.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  pid_t child = -1;
#if defined(VR_PICTURE_READER_SANITIZED)
  constexpr bool kQuiet = false;
#else
  constexpr bool kQuiet = true;
#endif
  const bool prepared =
      posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
      (!kQuiet || posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0) &&
      posix_spawn_file_actions_addclosefrom_np(&actions, kFirstFreeDescriptor) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0 && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
  if (prepared && posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ) != 0) child = -1;
  if (child > 0) g_readersStarted.fetch_add(1);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// The reader's output, read with the load's time limits while the progress
// object is let run.
class ReaderOutput {
 public:
  ReaderOutput(int fd, const ClIsolatedLoad& load, ClBitmapIoHandle& progress)
      : m_fd(fd),
        m_silenceMs(progress.progress ? load.silenceMs : std::min(load.silenceMs, kIsolatedSilenceWithoutProgressMs)),
        m_deadline(NowMs() + load.deadlineMs),
        m_progress(progress) {}

  // The reader may be silent longer once the work it reported would make
  // a picture of this many pixels.
  void AllowFor(uint64_t pixels) {
    const uint64_t allowance = pixels / kSilentPixelsPerMs;
    m_silenceMs = static_cast<int>(std::min<uint64_t>(INT_MAX, std::max<uint64_t>(m_silenceMs, allowance)));
  }

  // Exactly `size` bytes; false at the end, on an error, when the reader
  // was silent or late, or when the load was cancelled.
  bool Read(void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = Next(p, size);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Whether the reader closed its output (it is ending) in time, after
  // nothing but its largest size.
  bool Ends() {
    ClPictureReaderRecord record{};
    const ssize_t n = Next(reinterpret_cast<char*>(&record), 1);
    if (n == 0) return true;
    if (n < 0 || !Read(reinterpret_cast<char*>(&record) + 1, sizeof record - 1)) return false;
    if (record.magic != kPictureReaderMagic || record.kind != PICTURE_READER_PEAK) return false;
    m_peakKilobytes = record.value;
    char rest;
    return Next(&rest, 1) == 0;
  }

  // The largest resident size the reader reported, in kilobytes; -1 when
  // it reported none.
  int64_t PeakKilobytes() const { return m_peakKilobytes; }
  void SetPeakKilobytes(uint32_t kilobytes) { m_peakKilobytes = kilobytes; }

  // Whether the reader was silent too long or late.
  bool TimedOut() const { return m_timedOut; }

 private:
  // What read() gives once something arrives; -1 when nothing came in time
  // or the load was cancelled.
  ssize_t Next(char* data, size_t size) {
    const int64_t lastData = NowMs();
    for (;;) {
      const int64_t now = NowMs();
      const int64_t limit = std::min(m_deadline, lastData + m_silenceMs);
      if (now >= limit) {
        m_timedOut = true;
        return -1;
      }
      if (now - m_lastUpdate >= kUpdateMs) {
        m_lastUpdate = now;
        if (!m_progress.Update()) return -1;
      }
      pollfd wait{m_fd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(kUpdateMs, limit - now)));
      if (ready < 0 && errno != EINTR) return -1;
      if (ready <= 0) continue;
      const ssize_t n = ::read(m_fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  int m_fd;
  int m_silenceMs;
  int64_t m_deadline;
  int64_t m_lastUpdate = 0;
  bool m_timedOut = false;
  int64_t m_peakKilobytes = -1;
  ClBitmapIoHandle& m_progress;
};

// The picture the reader sends, or null; its progress goes to the handle,
// counted from `base`. The picture must be no larger than the size the
// reader announced first.
FIBITMAP* ReceivePicture(ReaderOutput& output, const ClIsolatedLoad& load, ClBitmapIoHandle& progress, uint32_t base) {
  uint64_t announced = 0;
  for (;;) {
    ClPictureReaderRecord record{};
    if (!output.Read(&record, sizeof record) || record.magic != kPictureReaderMagic) return nullptr;
    if (record.kind == PICTURE_READER_SIZE) {
      announced = uint64_t{record.extra} << 32 | record.value;
      if (announced > load.maxPixels) return nullptr;
      continue;
    }
    if (record.kind == PICTURE_READER_PEAK) {
      output.SetPeakKilobytes(record.value);
      continue;
    }
    if (record.kind == PICTURE_READER_PROGRESS) {
      output.AllowFor(std::min<uint64_t>(record.extra, announced));
      progress.byteCount = base + record.value;
      if (!progress.CountRead(0)) return nullptr;
      continue;
    }
    if (record.kind != PICTURE_READER_PICTURE) return nullptr;
    const uint32_t width = record.value;
    const uint32_t height = record.extra;
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || uint64_t{width} * height > announced)
      return nullptr;
    FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32);
    if (!bitmap) return nullptr;
    const size_t rowBytes = size_t{width} * kPictureReaderBytesPerPixel;
    for (uint32_t y = 0; y < height; ++y) {
      if (!output.Read(FreeImage_GetScanLine(bitmap, y), rowBytes)) {
        FreeImage_Unload(bitmap);
        return nullptr;
      }
    }
    return bitmap;
  }
}

FIBITMAP* LoadFromDescriptor(const ClIsolatedLoad& load, int input, long offset, ClBitmapIoHandle& progress) {
  const std::string program = ReaderPath(load);
  CheckReaderExists(program);
  if (offset < 0) return nullptr;
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return nullptr;
  Descriptor readEnd(channel[0]);
  Descriptor writeEnd(channel[1]);
  Descriptor readerInput(fcntl(input, F_DUPFD_CLOEXEC, kFirstFreeDescriptor));
  Descriptor readerOutput(fcntl(writeEnd.Get(), F_DUPFD_CLOEXEC, kFirstFreeDescriptor));
  writeEnd.Close();
  if (readerInput.Get() < 0 || readerOutput.Get() < 0) return nullptr;
  const pid_t reader = StartReader(program, load, readerInput.Get(), offset, readerOutput.Get());
  // Only the reader holds the channel's writing end now: its end is the
  // channel's end.
  readerOutput.Close();
  readerInput.Close();
  if (reader < 0) return nullptr;

  ReaderOutput output(readEnd.Get(), load, progress);
  FIBITMAP* bitmap = ReceivePicture(output, load, progress, static_cast<uint32_t>(offset));
  // A picture counts once the reader has ended well.
  const bool ended = bitmap && output.Ends();
  if (!ended) ::kill(reader, SIGKILL);
  if (output.TimedOut()) g_readersTimedOut.fetch_add(1);
  int status = 0;
  rusage usage{};
  while (::wait4(reader, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // The kernel counts a child started from this program with this
  // program's size at the start: the reader's own report is its size.
  g_lastReaderKilobytes.store(output.PeakKilobytes() >= 0 ? output.PeakKilobytes() : usage.ru_maxrss);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kPictureReaderSanitizerStatus) g_sanitizerReports.fetch_add(1);
  if (bitmap && !(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    FreeImage_Unload(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

ClIsolatedLoadCounts IsolatedLoadCounts() {
  return {g_readersStarted.load(), g_sanitizerReports.load(), g_readersTimedOut.load(), g_lastReaderKilobytes.load()};
}

FIBITMAP* LoadIsolatedFile(const ClIsolatedLoad& load, FILE* file, ClBitmapIoHandle& progress) {
  const long offset = ftell(file);
  return LoadFromDescriptor(load, fileno(file), offset, progress);
}

FIBITMAP* LoadIsolatedMemory(const ClIsolatedLoad& load, const void* data, uint32_t size, ClBitmapIoHandle& progress) {
  // The reader reads the block as a file that lives in memory.
  Descriptor block(memfd_create("picture", MFD_CLOEXEC));
  if (block.Get() < 0) return nullptr;
  const auto* p = static_cast<const char*>(data);
  for (size_t left = size; left > 0;) {
    const ssize_t n = ::write(block.Get(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return LoadFromDescriptor(load, block.Get(), 0, progress);
}
