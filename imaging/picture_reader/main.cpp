// The picture reader process: decodes the pictures the program takes from
// outside, so that a decoder that writes past its buffers, never ends or
// asks for the machine's memory harms nothing but this process. It limits
// itself and filters its own system calls before it reads a byte, then
// serves the program's one request and ends. See
// imaging/picture_reader_protocol.h for what it is given and sends.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader/picture_decode.h"
#include "imaging/picture_reader/reader_input.h"
#include "imaging/picture_reader/reader_limits.h"
#include "imaging/picture_reader/reader_starter.h"
#include "imaging/picture_reader/syscall_filter.h"
#include "imaging/picture_reader_protocol.h"

#if defined(VR_PICTURE_READER_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
#include <sanitizer/asan_interface.h>
#define VR_PICTURE_READER_ADDRESS_SANITIZED 1
#endif
// A sanitizer's report ends the reader with a status of its own, so the
// program can tell it from a picture it could not read. An allocation
// beyond the reader's memory limit fails as any other (the limit is there
// for pictures that need more), and the freed blocks it keeps aside are
// few, so the reader's headroom holds them. The report is not symbolised:
// that would start a program, which the filter forbids.
// The sanitizer's own allocator ends the process instead when a mapping of
// its own fails ("failed to allocate"), which at the reader's limit is no
// fault: see NoteDeathAtLimit.
static_assert(kPictureReaderSanitizerStatus == 66, "the status the options below name");
extern "C" const char* __asan_default_options() {
  return "exitcode=66:allocator_may_return_null=1:symbolize=0:detect_leaks=0:quarantine_size_mb=16";
}
extern "C" const char* __ubsan_default_options() { return "exitcode=66:halt_on_error=1:symbolize=0"; }
#endif

namespace {

constexpr int kChannel = 0;
constexpr int kStatusUsage = 2;
constexpr int kStatusNotMyParent = 1;
// The memory file the program granted for the rows, written with pwrite:
// the reader maps none of it (a fresh process would make a page table
// entry for every page it writes, which costs more than the copy). The
// program makes, sizes and seals it: the reader makes no memory its data
// limit does not count. A file up to kKeptHandOverBytes is the one the
// program keeps for its readers, granted while the reader waits; a larger
// one is the picture's own.
struct HandOver {
  int file = -1;
  size_t bytes = 0;
};
HandOver g_kept;
HandOver g_oneOff;

// Writes `size` bytes at the file's start, from `data` or, for null,
// zeros: false when the file would not take them.
bool WriteAll(const HandOver& handOver, const void* data, size_t size) {
  static const char kZeros[64 * 1024] = {};
  const auto* from = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const size_t chunk = from ? size - done : std::min(size - done, sizeof kZeros);
    const ssize_t n = pwrite(handOver.file, from ? from + done : kZeros, chunk, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Takes the granted `file` of `bytes` bytes in place of what `handOver`
// held, and clears what an earlier reader's picture left in its first
// `clearBytes`: no reader sees another's picture.
void Take(HandOver& handOver, int file, size_t bytes, size_t clearBytes) {
  if (handOver.file >= 0) close(handOver.file);
  handOver = HandOver{file, bytes};
  WriteAll(handOver, nullptr, std::min(clearBytes, bytes));
}

// Asks the program for the file to write the rows of `reply` into: the kept
// one, or the fresh one the program sends (a larger file is the picture's
// own).
const HandOver& TakeHandOver(ClPictureReply reply) {
  reply.kind = PICTURE_REPLY_ROWS;
  SendReply(kChannel, reply);
  ClHandOverGrant grant{};
  int file = -1;
  const ssize_t received = ReceivePacket(kChannel, &grant, sizeof grant, &file);
  // The program closed its end: nobody wants the picture any more.
  if (received <= 0) _exit(0);
  const size_t bytes = size_t{reply.pitch} * reply.height;
  const bool oneOff = grant.fileBytes > kKeptHandOverBytes;
  HandOver& handOver = oneOff ? g_oneOff : g_kept;
  if (received != static_cast<ssize_t>(sizeof grant) || grant.magic != kPictureReaderMagic || grant.fileBytes < bytes ||
      (grant.fresh != 0) != (file >= 0) || (!grant.fresh && (oneOff || grant.fileBytes != handOver.bytes)))
    _exit(kStatusUsage);
  if (grant.fresh) Take(handOver, file, static_cast<size_t>(grant.fileBytes), static_cast<size_t>(grant.clearBytes));
  return handOver;
}

// Hands the picture over in the memory file the program grants for it; the
// reader ends after it, so the file does not change while the program
// reads it.
void SendPicture(const ClReaderInput& input, const ClDecodedPicture& picture) {
  FIBITMAP* bitmap = picture.bitmap;
  ClPictureReply reply{};
  reply.width = FreeImage_GetWidth(bitmap);
  reply.height = FreeImage_GetHeight(bitmap);
  reply.pitch = FreeImage_GetPitch(bitmap);
  reply.bitsPerPixel = FreeImage_GetBPP(bitmap);
  reply.fullWidth = picture.fullWidth;
  reply.fullHeight = picture.fullHeight;
  const HandOver& handOver = TakeHandOver(reply);
  // FreeImage keeps its rows in one block, bottom row first.
  if (!WriteAll(handOver, FreeImage_GetBits(bitmap), size_t{reply.pitch} * reply.height))
    RefuseRequest(input, PICTURE_REFUSAL_NO_MEMORY);
  reply.kind = PICTURE_REPLY_PICTURE;
  reply.peakKilobytes = PeakKilobytes(*input.self);
  SendReply(input.channel, reply);
}

// What one packet from the program was.
enum class Served {
  kGrant,    // the kept file, granted while the reader waits
  kRequest,  // its one request, answered
  kClosed,   // the program closed its end
};

// Serves the next packet: the kept file, or the request.
Served Serve(const ClReaderSelf& self) {
  // A request, or the kept file granted before any picture asks for it.
  union {
    ClPictureRequest request;
    ClHandOverGrant grant;
  } packet{};
  int descriptor = -1;
  const ssize_t received = ReceivePacket(kChannel, &packet, sizeof packet, &descriptor);
  // The program closed its end, or the reader was given no channel.
  if (received <= 0) return Served::kClosed;
  static_assert(sizeof packet.grant != sizeof packet.request, "the two packets are told apart by their size");
  if (received == static_cast<ssize_t>(sizeof packet.grant)) {
    const ClHandOverGrant grant = packet.grant;
    if (grant.magic != kPictureReaderMagic || !grant.fresh || descriptor < 0 || grant.fileBytes == 0 ||
        grant.fileBytes > kKeptHandOverBytes)
      _exit(kStatusUsage);
    // The file may hold the picture an earlier reader handed over: cleared
    // now, while the reader waits.
    Take(g_kept, descriptor, static_cast<size_t>(grant.fileBytes), static_cast<size_t>(grant.clearBytes));
    return Served::kGrant;
  }
  const ClPictureRequest request = packet.request;
  if (received != static_cast<ssize_t>(sizeof request) || request.magic != kPictureReaderMagic || descriptor < 0 ||
      request.maxPixels == 0 || request.length == 0 || request.offset > uint64_t{LLONG_MAX} - request.length)
    _exit(kStatusUsage);
  ClReaderInput input;
  input.descriptor = descriptor;
  input.channel = kChannel;
  input.self = &self;
  input.offset = request.offset;
  input.length = request.length;
  // The program set the limits before it sent the request, by what the
  // input's bytes can hold; it lowers them once the header gives the size.
  ResetPeak(self);
  ClPictureReply accepted{};
  accepted.kind = PICTURE_REPLY_ACCEPTED;
  accepted.a = ProcessorMilliseconds();
  accepted.b = ResidentAtResetKilobytes();
  SendReply(kChannel, accepted);
  const ClDecodedPicture picture = DecodeRequest(input, request);
  if (picture.bitmap) {
    SendPicture(input, picture);
  } else {
    // Refused by its header.
    ClPictureReply refused{};
    refused.kind = PICTURE_REPLY_REFUSED;
    refused.a = PICTURE_REFUSAL_NOT_DECODABLE;
    refused.peakKilobytes = PeakKilobytes(self);
    SendReply(kChannel, refused);
  }
  return Served::kRequest;
}

#if defined(VR_PICTURE_READER_ADDRESS_SANITIZED)
// A sanitizer ends the reader: with a report of a fault, or because a
// mapping of its own allocator failed. The latter, when memory has run out
// (a fresh mapping of a few megabytes is refused too: the reader is at its
// limit), is the picture passing the limit, not a fault: the reader ends
// with a status of its own, and says so after the sanitizer's words.
constexpr size_t kLimitProbeBytes = size_t{16} << 20;
constexpr char kAtLimitWords[] = "picture reader: memory ran out at the reader's limit; not a fault\n";

void NoteDeathAtLimit() {
  if (__asan_report_present()) return;
  void* probe = mmap(nullptr, kLimitProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe != MAP_FAILED) {
    munmap(probe, kLimitProbeBytes);
    return;
  }
  if (errno != ENOMEM) return;
  if (write(STDERR_FILENO, kAtLimitWords, sizeof kAtLimitWords - 1) < 0) {
    // Nothing more to say.
  }
  _exit(kPictureReaderLimitStatus);
}
#endif

// What a test asks the reader to try once its filter is set: the filter
// kills it, or refuses the call (the reader then ends with a status that
// tells whether the call went through).
bool TryTestHook(const char* hook) {
  constexpr off_t kEightGiB = off_t{8} << 30;
  constexpr size_t kPageBytes = 4096;
  const auto is = [hook](const char* name) { return strcmp(hook, name) == 0; };
  if (is(kPictureReaderHookOpenFile)) {
    const int file = open("/proc/self/cmdline", O_RDONLY);
    return file >= 0;
  }
  if (is(kPictureReaderHookOpenSocket)) return socket(AF_INET, SOCK_STREAM, 0) >= 0;
  if (is(kPictureReaderHookSignalOwner)) return fcntl(kChannel, F_SETOWN, getppid()) == 0;
  if (is(kPictureReaderHookSignalNumber)) return fcntl(kChannel, F_SETSIG, SIGKILL) == 0;
  if (is(kPictureReaderHookAsyncChannel)) return fcntl(kChannel, F_SETFL, O_ASYNC | O_NONBLOCK) == 0;
  if (is(kPictureReaderHookRaiseData) || is(kPictureReaderHookRaiseProcessor)) {
    const int resource = is(kPictureReaderHookRaiseData) ? RLIMIT_DATA : RLIMIT_CPU;
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(resource, &limit) == 0;
  }
  if (is(kPictureReaderHookMemoryFile)) {
    const int file = memfd_create("test", MFD_CLOEXEC);
    return file >= 0 && ftruncate(file, kEightGiB) == 0;
  }
  if (is(kPictureReaderHookSharedMemory)) {
    const void* shared =
        mmap(nullptr, kEightGiB, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return shared != MAP_FAILED;
  }
  if (is(kPictureReaderHookSpinSignalBlocked)) {
    // Ready, as for a request: the program sets its limits then.
    ClPictureReply ready{};
    ready.kind = PICTURE_REPLY_READY;
    SendReply(kChannel, ready);
    sigset_t limit;
    sigemptyset(&limit);
    sigaddset(&limit, SIGXCPU);
    if (sigprocmask(SIG_BLOCK, &limit, nullptr) != 0) return false;
    volatile uint64_t spun = 0;
    for (;;) {
      const uint64_t next = spun + 1;
      spun = next;
    }
  }
  if (is(kPictureReaderHookGrowsDown)) {
    constexpr size_t kFourGiB = size_t{4} << 30;
    const void* stack =
        mmap(nullptr, kFourGiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_GROWSDOWN, -1, 0);
    return stack != MAP_FAILED;
  }
  if (is(kPictureReaderHookPopulateWrite)) {
    void* page = mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page != MAP_FAILED && madvise(page, kPageBytes, MADV_POPULATE_WRITE) == 0;
  }
  if (is(kPictureReaderHookReadOnlyMemory))
    return mmap(nullptr, kEightGiB, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
  if (is(kPictureReaderHookPathStat)) {
    struct stat status {};
    return fstatat(AT_FDCWD, "/proc/self/exe", &status, AT_EMPTY_PATH) == 0;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Serves the program that started it alone: when that has already ended,
  // this process has another parent by now. Once the program ends, its end
  // of the channel closes and the reader ends too (a signal at the death of
  // the parent would come at the end of the thread that started it).
  if (argc < 2 || argc > 3) return kStatusUsage;
  if (getppid() != static_cast<pid_t>(atol(argv[1]))) return kStatusNotMyParent;
  StartReaderFormats();
  // The starter goes on here only in a reader it started.
  const bool starter = argc == 3 && strcmp(argv[2], kPictureReaderStarter) == 0;
  if (starter) ServeReaderStarts(kChannel);
  const char* hook = argc == 3 && !starter ? argv[2] : nullptr;
  const ClReaderSelf self = OpenReaderSelf();
  if (!SetReaderCeilings(self)) return kPictureReaderSetupStatus;
#if defined(VR_PICTURE_READER_SANITIZED)
  // The sanitizers read what they need of the process now, while they may.
  __sanitizer_sandbox_on_notify(nullptr);
#endif
#if defined(VR_PICTURE_READER_ADDRESS_SANITIZED)
  __sanitizer_set_death_callback(NoteDeathAtLimit);
#endif
  if (!FilterSystemCalls(kChannel, self)) return kPictureReaderFilterStatus;
  if (hook) _exit(TryTestHook(hook) ? kPictureReaderHookPassedStatus : kPictureReaderHookRefusedStatus);
  // The program sets the limits of a request while the reader waits for it.
  ClPictureReply ready{};
  ready.kind = PICTURE_REPLY_READY;
  SendReply(kChannel, ready);
  // One request, and the reader ends: the picture it read may have taken it
  // over, and must reach no other.
  while (Serve(self) == Served::kGrant) {
  }
  // What it holds goes with the process: nothing runs at its end (a
  // sanitizer's leak check would call what the filter forbids).
  _exit(0);
}
