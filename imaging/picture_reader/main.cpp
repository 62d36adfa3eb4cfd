// The picture reader process: decodes one picture with a FreeImage reader
// that is not trusted with files from outside, so that a reader that writes
// past its buffers or never ends harms nothing but this process. See
// imaging/picture_reader_protocol.h for what it is given and sends.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/free_image_read.h"
#include "imaging/picture_reader_protocol.h"

namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kStatusNoPicture = 1;
constexpr int kStatusUsage = 2;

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
  // Ends with the program that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return kStatusNoPicture;
  if (argc != 4) return kStatusUsage;
  const int format = atoi(argv[1]);
  const long start = atol(argv[2]);
  const uint64_t maxPixels = strtoull(argv[3], nullptr, 10);
  Input input{fdopen(kInput, "rb")};
  if (!input.file || fseek(input.file, start, SEEK_SET) != 0) return kStatusNoPicture;

  FreeImage_Initialise(FALSE);
  FreeImageIO io{Read, Write, Seek, Tell};
  if (!PictureHeaderWithinBound(io, &input, format, maxPixels)) return kStatusNoPicture;
  FIBITMAP* bitmap =
      FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, &input, PictureLoadFlags(format));
  if (bitmap) bitmap = PictureTo32Bits(bitmap);
  if (!bitmap) return kStatusNoPicture;
  const bool sent =
      uint64_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap) <= maxPixels && SendPicture(bitmap);
  FreeImage_Unload(bitmap);
  FreeImage_DeInitialise();
  return sent ? 0 : kStatusNoPicture;
}
