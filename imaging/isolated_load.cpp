#include "imaging/isolated_load.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>

// Present when the program runs under a sanitizer: the child clears the
// callbacks (a fuzzer's among them) that would report its end as the
// program's.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

constexpr uint32_t kPictureMagic = 0x50495256;  // "VRIP"
constexpr int kBytesPerPixel = 4;
constexpr int kMillisecondsPerSecond = 1000;

struct PictureHeader {
  uint32_t magic;
  uint32_t width;
  uint32_t height;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes; false at the end, on an error or when nothing
// came for the time given.
bool ReadAll(int fd, void* data, size_t size, int silenceMs) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, silenceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Any picture FreeImage makes as a 32-bit bitmap; the source is released.
FIBITMAP* To32Bits(FIBITMAP* bitmap) {
  FIBITMAP* standard = bitmap;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBAF:
      break;
    case FIT_RGBF:
      standard = FreeImage_ConvertTo24Bits(bitmap);
      break;
    default:
      standard = FreeImage_ConvertToStandardType(bitmap, TRUE);
      break;
  }
  FIBITMAP* converted = standard ? FreeImage_ConvertTo32Bits(standard) : nullptr;
  if (standard && standard != bitmap) FreeImage_Unload(standard);
  FreeImage_Unload(bitmap);
  return converted;
}

[[noreturn]] void RunChild(int out, ClIsolatedReader reader, void* context) {
  // A crash ends the child by its signal, reported by nobody.
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) ::signal(number, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  FIBITMAP* bitmap = reader(context);
  if (bitmap) bitmap = To32Bits(bitmap);
  if (!bitmap) _exit(1);
  const PictureHeader header{kPictureMagic, FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
  bool sent = WriteAll(out, &header, sizeof header);
  const size_t rowBytes = static_cast<size_t>(header.width) * kBytesPerPixel;
  for (uint32_t y = 0; sent && y < header.height; ++y) sent = WriteAll(out, FreeImage_GetScanLine(bitmap, y), rowBytes);
  _exit(sent ? 0 : 1);
}

// The picture the child sends, or null.
FIBITMAP* ReceivePicture(int in, uint64_t maxPixels, int silenceMs) {
  PictureHeader header{};
  if (!ReadAll(in, &header, sizeof header, silenceMs) || header.magic != kPictureMagic) return nullptr;
  if (header.width == 0 || header.height == 0 || uint64_t{header.width} * header.height > maxPixels) return nullptr;
  FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(header.width), static_cast<int>(header.height), 32);
  if (!bitmap) return nullptr;
  const size_t rowBytes = static_cast<size_t>(header.width) * kBytesPerPixel;
  for (uint32_t y = 0; y < header.height; ++y) {
    if (!ReadAll(in, FreeImage_GetScanLine(bitmap, y), rowBytes, silenceMs)) {
      FreeImage_Unload(bitmap);
      return nullptr;
    }
  }
  return bitmap;
}

}  // namespace

FIBITMAP* LoadIsolated(ClIsolatedReader reader, void* context, uint64_t maxPixels, int silenceSeconds) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return nullptr;
  const pid_t child = fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return nullptr;
  }
  if (child == 0) {
    ::close(channel[0]);
    RunChild(channel[1], reader, context);
  }
  ::close(channel[1]);
  FIBITMAP* bitmap = ReceivePicture(channel[0], maxPixels, silenceSeconds * kMillisecondsPerSecond);
  ::close(channel[0]);
  if (!bitmap) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (bitmap && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    FreeImage_Unload(bitmap);
    return nullptr;
  }
  return bitmap;
}
