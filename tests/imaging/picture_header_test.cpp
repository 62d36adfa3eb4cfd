#include "imaging/picture_header.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/bitmap_io.h"
#include "imaging/free_image_read.h"
#include "support/image_files.h"
#include "support/rare_pictures.h"

using namespace testimg;

namespace {

constexpr uint64_t kRefused = ~uint64_t{0};

// The pixels the header claims, kRefused when it is refused; the handle
// must be back at the picture's start.
uint64_t HeaderPixels(const Bytes& bytes, int format) {
  ClBitmapMemoryHandle handle(bytes.data(), uint32_t(bytes.size()), nullptr);
  handle.position = 0;
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  uint64_t pixels = 0;
  const bool read = PictureHeaderPixels(io, &handle, format, &pixels);
  EXPECT_EQ(handle.position, 0u);
  return read ? pixels : kRefused;
}

// A CUT picture: width, height, 4 bytes, then the run-length rows.
Bytes Cut(int width, int height, const Bytes& rows) {
  Bytes out;
  Put(out, width, 2, false);
  Put(out, height, 2, false);
  Put(out, 0, 4, false);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

}  // namespace

TEST(PictureHeader, SizesOfTheFormatsWhoseReadersReadNoHeaderAlone) {
  FIBITMAP* pattern = MakePattern(6, 4);
  const Bytes png = Encode(pattern, FIF_PNG);
  FreeImage_Unload(pattern);
  const Bytes jpeg = MakeJpeg(16, 8);
  const Bytes iff = MakeIff(5, 3);
  Bytes iffWithoutBody = iff;
  iffWithoutBody.resize(iff.size() - 3 * 6 - 8);  // the BODY chunk cut off
  Bytes iffRunningPast = iff;
  iffRunningPast[12 + 4] = 0x7F;  // BMHD's length
  Bytes mngRunningPast = MakeMng(png, 6, 4);
  mngRunningPast[8] = 0x7F;  // MHDR's length
  Bytes notAJpeg(64, 0x11);
  // A 16 x 16 grey IFF picture of 8 planes, run-length coded: each row of
  // planes (8 x 2 bytes) a run of 16 zeros, 2 bytes.
  Bytes iffRuns = {'I', 'L', 'B', 'M'};
  {
    Bytes header;
    Put(header, 16, 2, true);
    Put(header, 16, 2, true);
    Put(header, 0, 4, true);
    header.insert(header.end(), {8, 0, 1, 0, 0, 0, 1, 1, 0, 16, 0, 16});
    PutIffChunk(iffRuns, "BMHD", header);
    Bytes body;
    for (int y = 0; y < 16; ++y) body.insert(body.end(), {0xF1, 0});
    PutIffChunk(iffRuns, "BODY", body);
    Bytes form = {'F', 'O', 'R', 'M'};
    Put(form, iffRuns.size(), 4, true);
    form.insert(form.end(), iffRuns.begin(), iffRuns.end());
    iffRuns = form;
  }
  Bytes iffRunsShort = iffRuns;
  iffRunsShort.resize(iffRuns.size() - 1);  // a row of planes missing
  Bytes iffShort = iff;
  iffShort.pop_back();  // the last row one byte short
  const struct {
    const char* name;
    Bytes bytes;
    int format;
    uint64_t pixels;
  } kCases[] = {
      {"iff", iff, FIF_IFF, 15},
      {"iff 30000 x 30000", MakeIff(2, 2, 30000, 30000), FIF_IFF, kRefused},
      {"iff rows cut short", iffShort, FIF_IFF, kRefused},
      {"iff run-length rows", iffRuns, FIF_IFF, 256},
      {"iff run-length rows cut short", iffRunsShort, FIF_IFF, kRefused},
      {"iff without its body", iffWithoutBody, FIF_IFF, kRefused},
      {"iff chunk past the end", iffRunningPast, FIF_IFF, kRefused},
      {"not iff", png, FIF_IFF, kRefused},
      {"mng", MakeMng(png, 6, 4), FIF_MNG, 24},
      {"mng 30000 x 30000", MakeMngHeaderOnly(30000, 30000), FIF_MNG, kRefused},
      {"mng chunk past the end", mngRunningPast, FIF_MNG, kRefused},
      {"jng", MakeJng(jpeg, 16, 8), FIF_JNG, 128},
      {"jng header 30000 x 30000", MakeJng(jpeg, 30000, 30000), FIF_JNG, kRefused},
      {"jng jpeg 30000 x 30000", MakeJng(WithJpegSize(jpeg, 30000, 30000), 16, 8), FIF_JNG, kRefused},
      {"jng data no jpeg", MakeJng(notAJpeg, 16, 8), FIF_JNG, kRefused},
      {"cut", Cut(3, 2, {3, 1, 2, 3, 0, 0, 0, 0x83, 9, 0, 0, 0}), FIF_CUT, 6},
      {"cut run below the last row", Cut(3, 1, {0, 0, 0, 1, 7}), FIF_CUT, kRefused},
      {"cut run past the row", Cut(3, 2, {0x84, 7}), FIF_CUT, kRefused},
      {"cut cut short", Bytes{3, 0}, FIF_CUT, kRefused},
      {"wbmp", Bytes{0, 0, 3, 2, 0xA0, 0x40}, FIF_WBMP, 6},
      {"wbmp cut short", Bytes{0, 0}, FIF_WBMP, kRefused},
      {"wbmp rows cut short", Bytes{0, 0, 3, 2, 0xA0}, FIF_WBMP, kRefused},
      // The type in two bytes, extension headers of both kinds (a bit field
      // that says another follows, then a parameter of 7 + 1 bytes).
      {"wbmp long type", Bytes{0x80, 0, 0, 8, 1, 0xFF}, FIF_WBMP, 8},
      {"wbmp extensions", Bytes{0, 0x80, 0x80, 0x81, 0x00, 0x71, 1, 2, 3, 4, 5, 6, 7, 8, 8, 1, 0xFF}, FIF_WBMP, 8},
      {"wbmp 65535 x 65535", Bytes{0x80, 0, 0, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F, 0}, FIF_WBMP, kRefused},
      {"koala", Bytes(10003, 0), FIF_KOALA, 64000},
  };
  for (const auto& c : kCases) EXPECT_EQ(HeaderPixels(c.bytes, c.format), c.pixels) << c.name;
}
