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
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/free_image_read.h"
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

// The most pixels a picture in the format may have per byte of the file:
// what the format's best compression gives (run-length rows of 1-bit
// pixels; deflate or JPEG for the MNG and JNG pictures), with room to
// spare. A file of a few bytes that claims millions of pixels is refused.
uint64_t MaxPixelsPerByte(int format) {
  constexpr uint64_t kRunLength = 1024;
  constexpr uint64_t kDeflate = 16384;
  return format == FIF_MNG || format == FIF_JNG ? kDeflate : kRunLength;
}

struct Input {
  FILE* file;
  uint32_t bytesRead = 0;
  uint32_t lastReport = 0;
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

// What could not be read is zeroed: some readers use what a failed read
// left in their buffer without looking at what it returned.
unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* input = static_cast<Input*>(handle);
  const size_t read = size == 0 ? 0 : fread(buffer, size, count, input->file);
  const size_t wanted = size_t{size} * count;
  if (read * size < wanted) memset(static_cast<char*>(buffer) + read * size, 0, wanted - read * size);
  input->bytesRead += static_cast<uint32_t>(read * size);
  if (input->bytesRead - input->lastReport >= kPictureReaderProgressBytes) {
    input->lastReport = input->bytesRead;
    // The program stopped listening: nobody wants the picture any more.
    if (!SendRecord(PICTURE_READER_PROGRESS, input->bytesRead, 0)) _exit(kStatusNoPicture);
  }
  return static_cast<unsigned>(read);
}

unsigned Write(void*, unsigned, unsigned, fi_handle) { return 0; }

int Seek(fi_handle handle, long offset, int origin) { return fseek(static_cast<Input*>(handle)->file, offset, origin); }

long Tell(fi_handle handle) { return ftell(static_cast<Input*>(handle)->file); }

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

// The bytes from the picture's start to the file's end; 0 when unknown.
uint64_t DataBytes(long start) {
  struct stat status {};
  if (fstat(kInput, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < start) return 0;
  return static_cast<uint64_t>(status.st_size - start);
}

// The picture's size by its header, when it is at most `maxPixels` and
// what the file's bytes can hold; 0 when the picture is refused.
uint64_t CheckedPixels(FreeImageIO& io, Input& input, int format, uint64_t maxPixels, uint64_t dataBytes) {
  if (format == FIF_PSD) {
    // Damaged Photoshop files are refused before the reader sees them.
    const long start = io.tell_proc(&input);
    if (start < 0 || !IsSoundPsd(&io, &input) || io.seek_proc(&input, start, SEEK_SET) != 0) return 0;
  }
  uint64_t pixels = 0;
  if (!PictureHeaderPixels(io, &input, format, &pixels)) return 0;
  const uint64_t held = dataBytes > 0 ? dataBytes * MaxPixelsPerByte(format) : maxPixels;
  return pixels <= maxPixels && pixels <= held ? std::max<uint64_t>(pixels, 1) : 0;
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

// Ends the reader at once: what it holds goes with the process, and the
// leak check of a sanitized build has nothing to say about a reader.
[[noreturn]] void End(int status) {
  fflush(nullptr);
  _exit(status);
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
  const uint64_t dataBytes = DataBytes(start);
  LimitReader(maxPixels, dataBytes);
  Input input{fdopen(kInput, "rb")};
  if (!input.file || start < 0 || fseek(input.file, start, SEEK_SET) != 0) End(kStatusNoPicture);

  FreeImage_Initialise(FALSE);
  EnableOnlyTheReaderFormats();
  FreeImageIO io{Read, Write, Seek, Tell};
  if (format == FIF_UNKNOWN) {
    format = FreeImage_GetFileTypeFromHandle(&io, &input, 0);
    if (fseek(input.file, start, SEEK_SET) != 0) End(kStatusNoPicture);
  }
  if (!IsReaderFormat(format)) End(kStatusNoPicture);
  const uint64_t pixels = CheckedPixels(io, input, format, maxPixels, dataBytes);
  if (pixels == 0) End(kStatusNoPicture);
  // The progress counts the decoder's reads from here.
  input.bytesRead = 0;
  input.lastReport = 0;
  LimitReader(pixels, dataBytes);
  if (!SendRecord(PICTURE_READER_SIZE, static_cast<uint32_t>(pixels), static_cast<uint32_t>(pixels >> 32)))
    End(kStatusNoPicture);

  FIBITMAP* bitmap =
      FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, &input, PictureLoadFlags(format));
  // Counted before any conversion, which would make a copy of it.
  if (!bitmap || uint64_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap) > pixels) End(kStatusNoPicture);
  bitmap = PictureTo32Bits(bitmap);
  End(bitmap && SendPicture(bitmap) ? 0 : kStatusNoPicture);
}
