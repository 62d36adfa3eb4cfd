// The picture reader process: decodes the pictures the program takes from
// outside, so that a decoder that writes past its buffers, never ends or
// asks for the machine's memory harms nothing but this process. It limits
// itself and filters its own system calls before it reads a byte, then
// serves the program's requests one after another. See
// imaging/picture_reader_protocol.h for what it is given and sends.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader/picture_decode.h"
#include "imaging/picture_reader/reader_input.h"
#include "imaging/picture_reader/reader_limits.h"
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
// A picture up to kKeptHandOverBytes is handed over in a memory file the
// reader keeps, mapped, for the next one: its pages are written again, not
// made and mapped anew (which costs several times the copy). A larger one
// gets a file of its own, gone once the program has read it. The program
// keeps its own view of the kept file (imaging/isolated_load.cpp).

// A memory file the reader writes a picture into, and its mapping here.
struct HandOver {
  int file = -1;
  size_t bytes = 0;
  void* rows = nullptr;
};
HandOver g_kept;

void Close(HandOver& handOver) {
  if (handOver.rows) munmap(handOver.rows, handOver.bytes);
  if (handOver.file >= 0) close(handOver.file);
  handOver = HandOver{};
}

// A memory file of exactly `bytes` bytes, sealed against any change of its
// size (the program maps it: a file that shrank under a mapping would kill
// it on reading), mapped for writing here. False when there is no memory
// for it.
bool Open(HandOver& handOver, size_t bytes) {
  handOver.file = memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  handOver.bytes = bytes;
  if (handOver.file < 0 || ftruncate(handOver.file, static_cast<off_t>(bytes)) != 0 ||
      fcntl(handOver.file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
    Close(handOver);
    return false;
  }
  handOver.rows = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, handOver.file, 0);
  if (handOver.rows == MAP_FAILED) {
    handOver.rows = nullptr;
    Close(handOver);
    return false;
  }
  return true;
}

// Hands the picture over in a memory file the program maps (it holds the
// reader until it has read it, so the file does not change meanwhile).
// Whether the reader retires after it (the program is told so in the same
// reply).
bool SendPicture(const ClReaderInput& input, const ClDecodedPicture& picture) {
  FIBITMAP* bitmap = picture.bitmap;
  ClPictureReply reply{};
  reply.kind = PICTURE_REPLY_PICTURE;
  reply.width = FreeImage_GetWidth(bitmap);
  reply.height = FreeImage_GetHeight(bitmap);
  reply.pitch = FreeImage_GetPitch(bitmap);
  reply.bitsPerPixel = FreeImage_GetBPP(bitmap);
  reply.fullWidth = picture.fullWidth;
  reply.fullHeight = picture.fullHeight;
  const size_t bytes = size_t{reply.pitch} * reply.height;
  HandOver oneOff;
  const bool kept = bytes <= kKeptHandOverBytes;
  if (kept && g_kept.bytes != bytes) Close(g_kept);
  HandOver& handOver = kept ? g_kept : oneOff;
  if (handOver.file < 0 && !Open(handOver, bytes)) RefuseRequest(input, PICTURE_REFUSAL_NO_MEMORY);
  // FreeImage keeps its rows in one block, bottom row first.
  memcpy(handOver.rows, FreeImage_GetBits(bitmap), bytes);
  reply.peakKilobytes = PeakKilobytes(*input.self);
  const bool retiring = ShouldRetire(*input.self);
  reply.b = retiring ? 1 : 0;
  SendReply(input.channel, reply, handOver.file);
  // The program reads the picture meanwhile.
  FreeImage_Unload(bitmap);
  Close(oneOff);
  return retiring;
}

// Serves one request: false when the program closed the channel or the
// reader retires.
bool Serve(const ClReaderSelf& self) {
  ClPictureRequest request{};
  int descriptor = -1;
  const ssize_t received = ReceivePacket(kChannel, &request, sizeof request, &descriptor);
  // The program closed its end, or the reader was given no channel.
  if (received <= 0) return false;
  if (received != static_cast<ssize_t>(sizeof request) || request.magic != kPictureReaderMagic || descriptor < 0 ||
      request.maxPixels == 0 || request.length == 0 || request.offset > uint64_t{LLONG_MAX} - request.length)
    _exit(kStatusUsage);
  ClReaderInput input;
  input.descriptor = descriptor;
  input.channel = kChannel;
  input.self = &self;
  input.offset = request.offset;
  input.length = request.length;
  // The limits are set before a byte of the input is read, by what its
  // bytes can hold; the header's size lowers them further.
  LimitRequest(self, MostPixelsOfInput(request), request.length, 0);
  ResetPeak(self);
  ClPictureReply accepted{};
  accepted.kind = PICTURE_REPLY_ACCEPTED;
  accepted.a = ProcessorMilliseconds();
  accepted.b = ResidentAtResetKilobytes();
  SendReply(kChannel, accepted);
  const ClDecodedPicture picture = DecodeRequest(input, request);
  bool retiring = false;
  if (picture.bitmap) {
    retiring = SendPicture(input, picture);
  } else {
    // Refused by its header: the reader serves on (b), as it was.
    ClPictureReply refused{};
    refused.kind = PICTURE_REPLY_REFUSED;
    refused.a = PICTURE_REFUSAL_NOT_DECODABLE;
    refused.b = 1;
    refused.peakKilobytes = PeakKilobytes(self);
    SendReply(kChannel, refused);
  }
  close(descriptor);
  return !retiring;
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
// kills it.
void RunTestHook(const char* hook) {
  if (strcmp(hook, kPictureReaderHookOpenFile) == 0) {
    const int file = open("/proc/self/cmdline", O_RDONLY);
    if (file >= 0) close(file);
  } else if (strcmp(hook, kPictureReaderHookOpenSocket) == 0) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s >= 0) close(s);
  }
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
  if (argc == 3) RunTestHook(argv[2]);
  while (argc == 2 && Serve(self)) {
  }
  // What it holds goes with the process: nothing runs at its end (a
  // sanitizer's leak check would call what the filter forbids).
  _exit(0);
}
