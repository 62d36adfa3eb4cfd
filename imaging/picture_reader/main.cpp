// The picture reader process: decodes one picture with a FreeImage reader
// that is not trusted with files from outside, so that a reader that writes
// past its buffers or never ends harms nothing but this process. See
// imaging/picture_reader_protocol.h for what it is given and sends.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/decode_bounds.h"
#include "imaging/free_image_read.h"
#include "imaging/picture_header.h"
#include "imaging/picture_reader/reader_limits.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/psd_check.h"

#if defined(VR_PICTURE_READER_SANITIZED)
// A sanitizer's report ends the reader with a status of its own, so the
// program can tell it from a picture it could not read. An allocation
// beyond the reader's memory limit fails as any other (the limit is there
// for pictures that need more).
static_assert(kPictureReaderSanitizerStatus == 66, "the status the options below name");
extern "C" const char* __asan_default_options() { return "exitcode=66:allocator_may_return_null=1"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=66:halt_on_error=1"; }
#endif

namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kStatusNoPicture = 1;
constexpr int kStatusUsage = 2;
constexpr int kArgumentCount = 5;

// The formats read here: the rarer ones the program reads. JPEG and PNG
// stay enabled too, as the MNG and JNG readers decode their pictures with
// them; every other FreeImage reader is disabled, so that finding a
// format by the content runs no other parser (the camera-raw one among
// them).
constexpr FREE_IMAGE_FORMAT kReaderFormats[] = {FIF_TARGA, FIF_PSD,   FIF_CUT, FIF_WBMP, FIF_PCX, FIF_RAS,
                                                FIF_IFF,   FIF_KOALA, FIF_PCD, FIF_MNG,  FIF_JNG};
constexpr FREE_IMAGE_FORMAT kDecoderFormats[] = {FIF_JPEG, FIF_PNG};

// A progress record goes out after this many bytes read, or once the work
// those bytes allow has grown by this many pixels.
constexpr uint64_t kWorkStepPixels = 1 << 20;

struct Input {
  FILE* file;
  uint64_t position = 0;  // in the file
  uint64_t end = 0;       // the file's size
  bool decoding = false;
  int format = -1;
  uint64_t pixels = 0;  // the picture's checked size
  uint32_t bytesRead = 0;
  uint32_t lastReport = 0;
  uint64_t lastWork = 0;
};

bool WriteAll(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(kOutput, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SendRecord(ClPictureReaderKind kind, uint32_t value, uint32_t extra) {
  const ClPictureReaderRecord record{kPictureReaderMagic, kind, value, extra};
  return WriteAll(&record, sizeof record);
}

// The largest resident size of this process so far, in kilobytes; 0 when
// unknown.
uint32_t PeakKilobytes() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[128];
  unsigned long kilobytes = 0;
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "VmHWM: %lu", &kilobytes) == 1) break;
  }
  fclose(status);
  return static_cast<uint32_t>(std::min<unsigned long>(kilobytes, UINT32_MAX));
}

// Ends the reader at once, its largest size reported: what it holds goes
// with the process, and the leak check of a sanitized build has nothing to
// say about a reader.
[[noreturn]] void End(int status) {
  SendRecord(PICTURE_READER_PEAK, PeakKilobytes(), 0);
  fflush(nullptr);
  _exit(status);
}

// The work the decoder's reads allow so far: the pixels its bytes can
// hold, up to the picture's size. The program gives the reader time to
// stay silent by it.
uint64_t WorkSoFar(const Input& input) {
  return std::min(input.pixels, MostPixelsHeldBy(input.format, input.bytesRead));
}

bool SendProgress(uint32_t bytes, uint64_t work) {
  return SendRecord(PICTURE_READER_PROGRESS, bytes, static_cast<uint32_t>(std::min<uint64_t>(work, UINT32_MAX)));
}

// A read the decoder makes once the file has ended ends the reader without
// a picture: the file ends there, and a reader that goes on (some use what
// a failed read left in their buffer) would decode a picture from nothing.
// What a read cut short by the end could not read is zeroed.
unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* input = static_cast<Input*>(handle);
  const size_t wanted = size_t{size} * count;
  if (wanted == 0) return 0;
  if (input->decoding && input->position >= input->end) End(kStatusNoPicture);
  const size_t read = fread(buffer, 1, wanted, input->file);
  if (read < wanted) memset(static_cast<char*>(buffer) + read, 0, wanted - read);
  input->position += read;
  input->bytesRead += static_cast<uint32_t>(read);
  const uint64_t work = WorkSoFar(*input);
  if (input->bytesRead - input->lastReport >= kPictureReaderProgressBytes ||
      work >= input->lastWork + kWorkStepPixels) {
    input->lastReport = input->bytesRead;
    input->lastWork = work;
    // The program stopped listening: nobody wants the picture any more.
    if (!SendProgress(input->bytesRead, work)) _exit(kStatusNoPicture);
  }
  return static_cast<unsigned>(read / size);
}

unsigned Write(void*, unsigned, unsigned, fi_handle) { return 0; }

int Seek(fi_handle handle, long offset, int origin) {
  auto* input = static_cast<Input*>(handle);
  const int result = fseek(input->file, offset, origin);
  const long position = ftell(input->file);
  input->position = position < 0 ? input->end : static_cast<uint64_t>(position);
  return result;
}

long Tell(fi_handle handle) { return static_cast<long>(static_cast<Input*>(handle)->position); }

bool IsReaderFormat(int format) {
  for (const FREE_IMAGE_FORMAT f : kReaderFormats) {
    if (f == format) return true;
  }
  return false;
}

void EnableOnlyTheReaderFormats() {
  for (int format = 0; format < FreeImage_GetFIFCount(); ++format) {
    bool used = IsReaderFormat(format);
    for (const FREE_IMAGE_FORMAT f : kDecoderFormats) used = used || f == format;
    FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format), used);
  }
}

// The file's size; 0 when unknown.
uint64_t FileBytes() {
  struct stat status {};
  if (fstat(kInput, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return static_cast<uint64_t>(status.st_size);
}

// The picture's size by its header, when it is at most `maxPixels` and
// what the file's bytes can hold by the format's best compression; 0 when
// the picture is refused.
uint64_t CheckedPixels(FreeImageIO& io, Input& input, int format, uint64_t maxPixels, uint64_t dataBytes) {
  if (format == FIF_PSD) {
    // Damaged Photoshop files are refused before the reader sees them.
    const long start = io.tell_proc(&input);
    if (start < 0 || !IsSoundPsd(&io, &input) || io.seek_proc(&input, start, SEEK_SET) != 0) return 0;
  }
  uint64_t pixels = 0;
  if (!PictureHeaderPixels(io, &input, format, &pixels)) return 0;
  return pixels <= maxPixels && pixels <= MostPixelsHeldBy(format, dataBytes) ? std::max<uint64_t>(pixels, 1) : 0;
}

bool SendPicture(FIBITMAP* bitmap) {
  const uint32_t width = FreeImage_GetWidth(bitmap);
  const uint32_t height = FreeImage_GetHeight(bitmap);
  if (!SendRecord(PICTURE_READER_PICTURE, width, height)) return false;
  const size_t rowBytes = size_t{width} * kPictureReaderBytesPerPixel;
  for (uint32_t y = 0; y < height; ++y) {
    if (!WriteAll(FreeImage_GetScanLine(bitmap, y), rowBytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Ends with the program that started it; when that has already ended,
  // this process has another parent by now.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != kArgumentCount) End(kStatusUsage);
  if (getppid() != static_cast<pid_t>(atol(argv[4]))) End(kStatusNoPicture);
  int format = atoi(argv[1]);
  const long start = atol(argv[2]);
  const uint64_t maxPixels = strtoull(argv[3], nullptr, 10);
  const uint64_t fileBytes = FileBytes();
  if (start < 0 || static_cast<uint64_t>(start) >= fileBytes) End(kStatusNoPicture);
  const uint64_t dataBytes = fileBytes - static_cast<uint64_t>(start);
  LimitReader(maxPixels, dataBytes);
  Input input{fdopen(kInput, "rb")};
  input.end = fileBytes;
  if (!input.file || Seek(&input, start, SEEK_SET) != 0) End(kStatusNoPicture);

  FreeImage_Initialise(FALSE);
  EnableOnlyTheReaderFormats();
  FreeImageIO io{Read, Write, Seek, Tell};
  if (format == FIF_UNKNOWN) {
    format = FreeImage_GetFileTypeFromHandle(&io, &input, 0);
    if (Seek(&input, start, SEEK_SET) != 0) End(kStatusNoPicture);
  }
  if (!IsReaderFormat(format)) End(kStatusNoPicture);
  const uint64_t pixels = CheckedPixels(io, input, format, maxPixels, dataBytes);
  if (pixels == 0) End(kStatusNoPicture);
  // The progress counts the decoder's reads from here.
  input.format = format;
  input.pixels = pixels;
  input.bytesRead = 0;
  input.lastReport = 0;
  input.decoding = true;
  LimitReader(pixels, dataBytes);
  if (!SendRecord(PICTURE_READER_SIZE, static_cast<uint32_t>(pixels), static_cast<uint32_t>(pixels >> 32)))
    End(kStatusNoPicture);

  FIBITMAP* bitmap =
      FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, &input, PictureLoadFlags(format));
  // Counted before any conversion, which would make a copy of it.
  if (!bitmap) End(kStatusNoPicture);
  const uint64_t decoded = uint64_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap);
  // The conversion and sending take time by the picture's size.
  if (decoded > pixels || !SendProgress(input.bytesRead, decoded)) End(kStatusNoPicture);
  bitmap = PictureTo32Bits(bitmap);
  End(bitmap && SendPicture(bitmap) ? 0 : kStatusNoPicture);
}
