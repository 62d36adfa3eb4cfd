#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/progress.h"
#include "imaging/bitmap.h"
#include "imaging/bitmap_io.h"
#include "imaging/isolated_load.h"
#include "support/file_contents.h"
#include "support/image_files.h"
#include "support/peak_memory.h"

using namespace testimg;

namespace {

const ClRgb kBlueFill(0, 0, 255, 255);  // B,G,R,A bytes 255, 0, 0, 255

// Frees the pixels of the descriptor when the test ends.
struct Owned : ClBitmap {
  Owned() = default;
  Owned(int w, int h, int f) : ClBitmap(w, h, f) {}
  ~Owned() { Free(); }
};

const uint8_t* PixelAt(const TPLImage& image, int x, int y) {
  return image.pixels + static_cast<ptrdiff_t>(y) * image.stride + x * (image.bitsPerPixel / 8);
}

// A progress display that records what it is told and can cancel or raise.
class RecordingProgress : public ClProgress {
 public:
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override {
    values.push_back(GetCurrent());
    if (cancelAfter >= 0 && int(values.size()) > cancelAfter) SetCancelled(true);
    if (throwAfter >= 0 && int(values.size()) > throwAfter) throw ClErrBitmapLoad();
  }
  std::vector<double> values;
  int cancelAfter = -1;
  int throwAfter = -1;
};

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = TempPath(name);
  WriteFile(path, bytes);
  return path;
}

// Pixels whose B,G,R differ from FreeImage's decode or whose alpha is not 255.
int OpaqueMismatches(const TPLImage& picture, const Decoded& reference) {
  int mismatches = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* ours = PixelAt(picture, x, y);
      mismatches += memcmp(ours, reference.At(x, y), 3) != 0 || ours[3] != 255;
    }
  }
  return mismatches;
}

// A Photoshop file of an RGB picture, 8 bits per channel, whose composite
// rows are stored raw or run-length (each row one literal run), with the
// image resources given.
Bytes MakePsd(int width, int height, bool runLength, const Bytes& resources = {}) {
  Bytes out = {'8', 'B', 'P', 'S'};
  Put(out, 1, 2, true);  // version
  Put(out, 0, 6, true);  // reserved
  Put(out, 3, 2, true);  // channels
  Put(out, uint64_t(height), 4, true);
  Put(out, uint64_t(width), 4, true);
  Put(out, 8, 2, true);                 // depth
  Put(out, 3, 2, true);                 // RGB
  Put(out, 0, 4, true);                 // colour mode data
  Put(out, resources.size(), 4, true);  // image resources
  out.insert(out.end(), resources.begin(), resources.end());
  Put(out, 0, 4, true);  // layers and masks
  Put(out, runLength ? 1 : 0, 2, true);
  // Red rises along x, green along y, blue is 200.
  auto sample = [](int channel, int x, int y) { return uint8_t(channel == 0 ? x * 40 : channel == 1 ? y * 50 : 200); };
  if (runLength) {
    for (int i = 0; i < 3 * height; ++i) Put(out, uint64_t(width + 1), 2, true);
  }
  for (int channel = 0; channel < 3; ++channel) {
    for (int y = 0; y < height; ++y) {
      if (runLength) out.push_back(uint8_t(width - 1));
      for (int x = 0; x < width; ++x) out.push_back(sample(channel, x, y));
    }
  }
  return out;
}

}  // namespace

TEST(BitmapFile, JpegLoadsLikeFreeImageAccurateDecode) {
  const Bytes jpeg = MakeJpeg(400, 300);
  const std::string path = WriteTemp("picture 400x300.jpg", jpeg);
  Owned picture;
  ASSERT_TRUE(picture.LoadFile(path.c_str(), -1, nullptr, kBlueFill));
  EXPECT_EQ(picture.format, TPL_FORMAT_BGRA);
  EXPECT_EQ(picture.width, 400);
  EXPECT_EQ(picture.height, 300);
  EXPECT_EQ(picture.stride, 1600);
  EXPECT_EQ(OpaqueMismatches(picture, Decoded(jpeg, FIF_JPEG, JPEG_ACCURATE)), 0);
  // Top row first: the pattern's green grows downwards.
  EXPECT_LT(PixelAt(picture, 10, 0)[1], 20);
  EXPECT_GT(PixelAt(picture, 10, 299)[1], 235);

  Owned fromMemory;
  ASSERT_TRUE(fromMemory.LoadMemory(jpeg.data(), uint32_t(jpeg.size()), -1, nullptr, kBlueFill));
  for (int y = 0; y < 300; ++y) ASSERT_EQ(memcmp(PixelAt(fromMemory, 0, y), PixelAt(picture, 0, y), 1600), 0);
}

TEST(BitmapFile, LargePicturesLoadExactlyInEitherRowOrder) {
  // Buffers of several megabytes are set up differently from small ones.
  const Bytes jpeg = MakeJpeg(1100, 700);
  Decoded reference(jpeg, FIF_JPEG, JPEG_ACCURATE);
  for (const bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    ClBitmap picture;
    if (bottomUp) {
      ASSERT_TRUE(picture.SetLayout(1, 1, -4, TPL_FORMAT_BGRA));
    }
    ASSERT_TRUE(picture.LoadMemory(jpeg.data(), uint32_t(jpeg.size()), FIF_JPEG, nullptr, kBlueFill));
    ASSERT_EQ(picture.width, 1100);
    ASSERT_EQ(picture.height, 700);
    EXPECT_EQ(picture.stride, bottomUp ? -4400 : 4400);
    EXPECT_EQ(OpaqueMismatches(picture, reference), 0);
    picture.Free();
  }
}

TEST(BitmapFile, FitsIntoPresetBuffer) {
  const struct {
    int width, height;
    int first, last;  // picture rows or columns
    bool rows;
  } cases[] = {{400, 300, 37, 261, true}, {300, 400, 37, 261, false}, {600, 600, 0, 299, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Bytes jpeg = MakeJpeg(c.width, c.height);
    Owned target(300, 300, TPL_FORMAT_BGRA);
    target.Fill(0x11223344, TPL_COLOR_RGBA);
    ASSERT_TRUE(target.LoadMemory(jpeg.data(), uint32_t(jpeg.size()), FIF_JPEG, nullptr, kBlueFill));
    EXPECT_EQ(target.width, 300);
    for (int i = 0; i < 300; ++i) {
      const bool inside = i >= c.first && i <= c.last;
      for (int j = 0; j < 300; j += 7) {
        const uint8_t* p = c.rows ? PixelAt(target, j, i) : PixelAt(target, i, j);
        const bool isFill = p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
        ASSERT_EQ(isFill, !inside) << "line " << i;
      }
    }
  }
}

TEST(BitmapFile, DepthsAndAlpha) {
  // An 8-bit palette BMP: 24-bit into a B,G,R descriptor, 32-bit otherwise.
  FIBITMAP* palette = FreeImage_Allocate(5, 3, 8);
  RGBQUAD* colors = FreeImage_GetPalette(palette);
  for (int i = 0; i < 256; ++i) colors[i] = {BYTE(i), BYTE(255 - i), 7, 0};
  for (int y = 0; y < 3; ++y) memset(FreeImage_GetScanLine(palette, 2 - y), 10 * y, 5);
  const std::string bmpPath = WriteTemp("palette.bmp", Encode(palette, FIF_BMP));
  FreeImage_Unload(palette);
  for (int format : {TPL_FORMAT_BGR, TPL_FORMAT_BGRA}) {
    Owned picture;
    picture.format = format;
    ASSERT_TRUE(picture.LoadFile(bmpPath.c_str(), -1, nullptr, kBlueFill));
    EXPECT_EQ(picture.format, format);
    const uint8_t* p = PixelAt(picture, 4, 2);
    EXPECT_EQ(p[0], 20);
    EXPECT_EQ(p[1], 235);
    EXPECT_EQ(p[2], 7);
    if (format == TPL_FORMAT_BGRA) {
      EXPECT_EQ(p[3], 255) << "palette alpha 0 everywhere means opaque";
    }
  }

  // PNG with alpha: all 0 becomes opaque, varied alpha is kept.
  FIBITMAP* rgba = MakePattern(6, 4, 32);
  Owned varied;
  const Bytes variedPng = Encode(rgba, FIF_PNG);
  ASSERT_TRUE(varied.LoadMemory(variedPng.data(), uint32_t(variedPng.size()), -1, nullptr, kBlueFill));
  EXPECT_EQ(PixelAt(varied, 5, 3)[3], (5 * 7 + 3 * 3));
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 6; ++x) FreeImage_GetScanLine(rgba, y)[x * 4 + 3] = 0;
  }
  Owned transparent;
  const Bytes transparentPng = Encode(rgba, FIF_PNG);
  ASSERT_TRUE(transparent.LoadMemory(transparentPng.data(), uint32_t(transparentPng.size()), -1, nullptr, kBlueFill));
  EXPECT_EQ(PixelAt(transparent, 5, 3)[3], 255);
  FreeImage_Unload(rgba);

  // 16 bits per channel and 16-bit grey come out as 8-bit pictures.
  FIBITMAP* deep = FreeImage_AllocateT(FIT_RGB16, 3, 2);
  for (unsigned y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(deep, y));
    for (unsigned x = 0; x < 3; ++x) row[x] = {WORD(0x1234 * (x + 1)), 0xFFFF, 0x0100};
  }
  const Bytes deepPng = Encode(deep, FIF_PNG);
  FreeImage_Unload(deep);
  Owned eightBit;
  ASSERT_TRUE(eightBit.LoadFile(WriteTemp("deep.png", deepPng).c_str(), -1, nullptr, kBlueFill));
  EXPECT_EQ(eightBit.width, 3);
  const uint8_t* d = PixelAt(eightBit, 2, 1);
  EXPECT_EQ(d[2], 0x36);  // red 0x369C
  EXPECT_EQ(d[1], 0xFF);
  EXPECT_EQ(d[0], 0x01);
  EXPECT_EQ(d[3], 0xFF);

  FIBITMAP* grey16 = FreeImage_AllocateT(FIT_UINT16, 2, 2);
  for (unsigned y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<WORD*>(FreeImage_GetScanLine(grey16, y));
    row[0] = 0;
    row[1] = 0xFFFF;
  }
  const Bytes greyPng = Encode(grey16, FIF_PNG);
  FreeImage_Unload(grey16);
  Owned grey;
  grey.format = TPL_FORMAT_BGR;
  ASSERT_TRUE(grey.LoadMemory(greyPng.data(), uint32_t(greyPng.size()), -1, nullptr, kBlueFill));
  EXPECT_EQ(PixelAt(grey, 0, 0)[0], 0);
  EXPECT_EQ(PixelAt(grey, 1, 0)[0], 255);
}

TEST(BitmapFile, BottomUpDescriptorGetsBottomUpBuffer) {
  const Bytes jpeg = MakeJpeg(8, 6);
  ClBitmap picture;
  ASSERT_TRUE(picture.SetLayout(8, 6, -32, TPL_FORMAT_BGRA));
  EXPECT_FALSE(picture.HasPixels());
  ASSERT_TRUE(picture.LoadMemory(jpeg.data(), uint32_t(jpeg.size()), -1, nullptr, kBlueFill));
  EXPECT_EQ(picture.stride, -32);
  Decoded reference(jpeg, FIF_JPEG, JPEG_ACCURATE);
  EXPECT_EQ(memcmp(PixelAt(picture, 3, 5), reference.At(3, 5), 3), 0);
  picture.Free();  // frees the block from its real start
  EXPECT_EQ(picture.pixels, nullptr);
}

// Pictures in formats outside the program's table are refused by content,
// by extension-less file and by an explicit format alike: FreeImage's
// readers of those formats are not given outside files.
TEST(BitmapFile, FormatsOutsideTheTableAreRefused) {
  const std::string text = "/* XPM */\nstatic char *p[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n";
  const Bytes xpm(text.begin(), text.end());
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(xpm.data()), DWORD(xpm.size()));
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory, 0), FIF_XPM);  // FreeImage would read it
  FreeImage_CloseMemory(memory);
  Owned picture;
  EXPECT_FALSE(picture.LoadMemory(xpm.data(), uint32_t(xpm.size()), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadMemory(xpm.data(), uint32_t(xpm.size()), FIF_XPM, nullptr, kBlueFill));
  const std::string path = WriteTemp("picture", xpm);
  EXPECT_EQ(ClBitmap::FormatFromExtension(path.c_str()), -1);
  EXPECT_FALSE(picture.LoadFile(path.c_str(), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.HasPixels());
}

TEST(BitmapFile, BadFilesFail) {
  const Bytes jpeg = MakeJpeg(40, 30);
  const Bytes truncated(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 3));
  const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3, 4, 5};
  Owned picture;
  EXPECT_FALSE(picture.LoadMemory(garbage.data(), uint32_t(garbage.size()), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadMemory(nullptr, 10, -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadMemory(jpeg.data(), 0, -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadFile(WriteTemp("garbage.jpg", garbage).c_str(), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadFile(WriteTemp("garbage", garbage).c_str(), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadFile(TempPath("missing.jpg").c_str(), -1, nullptr, kBlueFill));
  EXPECT_FALSE(picture.LoadFile(nullptr, -1, nullptr, kBlueFill));
  EXPECT_EQ(picture.pixels, nullptr);
  // The decoder makes what it can of a truncated JPEG: the full size, or nothing.
  if (picture.LoadFile(WriteTemp("truncated.jpg", truncated).c_str(), -1, nullptr, kBlueFill)) {
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
  }
}

TEST(BitmapFile, FormatFromExtension) {
  FIBITMAP* small = MakePattern(2, 2);
  const std::string png = WriteTemp("signature", Encode(small, FIF_PNG));
  FreeImage_Unload(small);
  const struct {
    std::string path;
    int format;
  } cases[] = {{"a.bmp", 0},   {"a.JPG", 2},        {"b.jpeg", 2},         {"c.jpegs", 2}, {"d.jng", 3},  {"e.koa", 4},
               {"f.iff", 5},   {"g.mng", 6},        {"h.pcd", 9},          {"i.pcx", 10},  {"j.ras", 16}, {"k.tga", 17},
               {"l.TIFF", 18}, {"m.tiffx", 18},     {"n.tif", 18},         {"o.wbmp", 19}, {"p.psd", 20}, {"q.cut", 21},
               {"r.bmpx", -1}, {"no/such.png", -1}, {"dir.jpg\\name", -1}, {png, FIF_PNG}};
  for (const auto& c : cases) EXPECT_EQ(ClBitmap::FormatFromExtension(c.path.c_str()), c.format) << c.path;
}

TEST(BitmapFile, SavesFilesAndMemory) {
  FIBITMAP* rgba = MakePattern(7, 5, 32);
  Owned source;
  const Bytes png = Encode(rgba, FIF_PNG);
  FreeImage_Unload(rgba);
  ASSERT_TRUE(source.LoadMemory(png.data(), uint32_t(png.size()), -1, nullptr, kBlueFill));

  ClBuffer memory;
  ASSERT_TRUE(source.SaveMemory(memory, FIF_PNG, 0));
  const std::string path = TempPath("saved.png");
  ASSERT_TRUE(source.SaveFile(path.c_str(), FIF_PNG, 0));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes fileBytes(memory.GetCount() + 100);
  fileBytes.resize(fread(fileBytes.data(), 1, fileBytes.size(), f));
  fclose(f);
  ASSERT_EQ(fileBytes.size(), memory.GetCount()) << "the buffer's count is the file's length";
  EXPECT_EQ(memcmp(fileBytes.data(), memory.GetData(), fileBytes.size()), 0);

  // A reused buffer ends at the new file's end; the pixels survive, alpha too.
  ClBuffer reused;
  reused.SetCount(100000);
  ASSERT_TRUE(source.SaveMemory(reused, FIF_PNG, 0));
  EXPECT_EQ(reused.GetCount(), memory.GetCount());
  Owned back;
  ASSERT_TRUE(back.LoadMemory(reused.GetData(), reused.GetCount(), -1, nullptr, kBlueFill));
  for (int y = 0; y < 5; ++y) EXPECT_EQ(memcmp(PixelAt(back, 0, y), PixelAt(source, 0, y), 28), 0);

  // JPEG is written from 24 bits; TIFF seeks while it writes.
  ClBuffer jpeg;
  ASSERT_TRUE(source.SaveMemory(jpeg, FIF_JPEG, 90));
  FIMEMORY* jpegMemory = FreeImage_OpenMemory(jpeg.GetData(), jpeg.GetCount());
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(jpegMemory, 0), FIF_JPEG);
  FreeImage_CloseMemory(jpegMemory);
  ClBuffer tiff;
  ASSERT_TRUE(source.SaveMemory(tiff, FIF_TIFF, 0));
  Owned tiffBack;
  ASSERT_TRUE(tiffBack.LoadMemory(tiff.GetData(), tiff.GetCount(), -1, nullptr, kBlueFill));
  EXPECT_EQ(memcmp(PixelAt(tiffBack, 0, 4), PixelAt(source, 0, 4), 28), 0);

  ClBuffer untouched;
  EXPECT_FALSE(source.SaveMemory(untouched, -1, 0));
  EXPECT_FALSE(ClBitmap().SaveMemory(untouched, FIF_PNG, 0)) << "no pixels";
  EXPECT_EQ(untouched.GetCount(), 0u);
}

TEST(BitmapFile, ProgressReportsBytesAndCancels) {
  const Bytes jpeg = MakeJpeg(640, 480);
  const std::string path = WriteTemp("progress.jpg", jpeg);
  RecordingProgress progress;
  ASSERT_TRUE(progress.BeginStep(50, nullptr));
  Owned picture;
  ASSERT_TRUE(picture.LoadFile(path.c_str(), -1, &progress, kBlueFill));
  ASSERT_GT(progress.values.size(), 2u);
  EXPECT_LE(progress.values.size(), jpeg.size() / kBitmapProgressBytes + 5);
  EXPECT_GT(progress.values.back(), 0.4);  // bytes span the step, half of the whole
  EXPECT_LE(progress.values.back(), 0.5);
  progress.EndStep(true);

  // Cancelled, also when the reader tells the format by the content: no
  // picture, and the load says it was cancelled.
  RecordingProgress cancelling;
  cancelling.cancelAfter = 1;
  ClBitmap unchanged;
  ClPictureFailure why = PICTURE_LOADED;
  EXPECT_FALSE(unchanged.LoadFile(path.c_str(), -1, &cancelling, kBlueFill, &why));
  EXPECT_EQ(unchanged.pixels, nullptr);
  EXPECT_EQ(why, PICTURE_CANCELLED);
  RecordingProgress cancellingMemory;
  cancellingMemory.cancelAfter = 1;
  why = PICTURE_LOADED;
  EXPECT_FALSE(unchanged.LoadMemory(jpeg.data(), uint32_t(jpeg.size()), -1, &cancellingMemory, kBlueFill, &why));
  EXPECT_EQ(unchanged.pixels, nullptr);
  EXPECT_EQ(why, PICTURE_CANCELLED);

  RecordingProgress raising;
  raising.throwAfter = 2;
  EXPECT_THROW(unchanged.LoadFile(path.c_str(), -1, &raising, kBlueFill), ClErrBitmapLoad);
  EXPECT_EQ(unchanged.pixels, nullptr);
}

TEST(BitmapFile, ACancelledLoadEndsForEveryReader) {
  // Pictures of a few progress steps in each format the picture reader
  // process decodes. Cancelled at the second report, each load ends
  // without a picture, from a file and from memory.
  FIBITMAP* pattern = MakePattern(400, 300);
  FIBITMAP* large = MakePattern(800, 600);
  FIBITMAP* mono = FreeImage_Threshold(large, 128);
  FreeImage_Unload(large);
  const struct {
    const char* extension;
    Bytes bytes;
  } kCases[] = {{"jpg", MakeJpeg(640, 480)},         {"png", Encode(pattern, FIF_PNG, PNG_Z_NO_COMPRESSION)},
                {"bmp", Encode(pattern, FIF_BMP)},   {"tif", Encode(pattern, FIF_TIFF, TIFF_NONE)},
                {"tga", Encode(pattern, FIF_TARGA)}, {"psd", MakePsd(200, 150, false)},
                {"wbmp", Encode(mono, FIF_WBMP)}};
  FreeImage_Unload(mono);
  FreeImage_Unload(pattern);
  for (const auto& c : kCases) {
    ASSERT_GT(c.bytes.size(), 2 * kBitmapProgressBytes) << c.extension;
    const std::string path = WriteTemp(std::string("cancelled.") + c.extension, c.bytes);
    Owned whole;
    ASSERT_TRUE(whole.LoadFile(path.c_str(), -1, nullptr, kBlueFill)) << c.extension;
    for (const bool fromMemory : {false, true}) {
      RecordingProgress cancelling;
      cancelling.cancelAfter = 1;
      Owned picture;
      // A block is named its format as a file is by its extension (a
      // wireless bitmap has no signature to be told by).
      ClPictureFailure why = PICTURE_LOADED;
      const bool loaded =
          fromMemory ? picture.LoadMemory(c.bytes.data(), uint32_t(c.bytes.size()),
                                          ClBitmap::FormatFromExtension(path.c_str()), &cancelling, kBlueFill, &why)
                     : picture.LoadFile(path.c_str(), -1, &cancelling, kBlueFill, &why);
      EXPECT_FALSE(loaded) << c.extension << " " << fromMemory;
      EXPECT_EQ(why, PICTURE_CANCELLED) << c.extension << " " << fromMemory;
      EXPECT_FALSE(picture.HasPixels()) << c.extension;
      EXPECT_GE(cancelling.values.size(), 2u) << c.extension;
    }
  }
}

TEST(BitmapFile, ACancelledWirelessBitmapLoadEnds) {
  // The library's reader loops on the byte a failed read left behind: over
  // the program's handle, once cancelled, it reads zeros and stops. The
  // program's load sends the picture to the reader process, which refuses
  // its cut-short header; cancelled or not, the load ends without a
  // picture and well before any time limit.
  const Bytes wbmp = vrtest::ReadFileBytes(VR_TEST_DATA_DIR "/imaging/picture-wbmp-cancel-hang.wbmp");
  ASSERT_EQ(wbmp.size(), 2u);
  const uint64_t timedOut = IsolatedLoadCounts().timedOut;
  for (const int cancelAfter : {-1, 0, 1, 2}) {
    RecordingProgress cancelling;
    cancelling.cancelAfter = cancelAfter;
    ClBitmapMemoryHandle handle(wbmp.data(), uint32_t(wbmp.size()), &cancelling);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    FIBITMAP* bitmap = FreeImage_LoadFromHandle(FIF_WBMP, &io, &handle, 0);
    if (bitmap) FreeImage_Unload(bitmap);

    RecordingProgress cancellingLoad;
    cancellingLoad.cancelAfter = cancelAfter;
    const uint64_t requests = IsolatedLoadCounts().requests;
    Owned picture;
    EXPECT_FALSE(picture.LoadMemory(wbmp.data(), uint32_t(wbmp.size()), FIF_WBMP, &cancellingLoad, kBlueFill))
        << cancelAfter;
    EXPECT_FALSE(picture.HasPixels()) << cancelAfter;
    EXPECT_EQ(IsolatedLoadCounts().requests, requests + 1) << "read outside the program: " << cancelAfter;
  }
  // Ended by the reader's refusal or the cancel, never by a time limit.
  EXPECT_EQ(IsolatedLoadCounts().timedOut, timedOut);
}

TEST(BitmapFile, AfterACancelReadsReadNothingAndZeroTheirBuffer) {
  const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
  const std::string path = WriteTemp("refusing.bin", Bytes(block, block + 6));
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  RecordingProgress fileProgress, memoryProgress;
  fileProgress.cancelAfter = 0;
  memoryProgress.cancelAfter = 0;
  ClBitmapFileHandle fileHandle(file, &fileProgress);
  ClBitmapMemoryHandle memoryHandle(block, 6, &memoryProgress);
  const struct {
    FreeImageIO io;
    fi_handle handle;
  } kHandles[] = {{ClBitmapFileHandle::Procs(), &fileHandle}, {ClBitmapMemoryHandle::Procs(), &memoryHandle}};
  for (const auto& h : kHandles) {
    FreeImageIO io = h.io;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the first read reports and is cancelled
      uint8_t out[4] = {9, 9, 9, 9};
      EXPECT_EQ(io.read_proc(out, 1, 4, h.handle), 0u);
      EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0));
    }
    EXPECT_EQ(io.seek_proc(h.handle, 0, SEEK_SET), -1);
    EXPECT_EQ(io.tell_proc(h.handle), -1);
  }
  fclose(file);
  // Without a cancel, what a read cut short by the end could not read is zeroed.
  ClBitmapMemoryHandle plain(block, 6, nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(io.read_proc(out, 2, 4, &plain), 3u);
  EXPECT_EQ(Bytes(out, out + 8), Bytes({1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(BitmapFile, MemorySeeksStayInsideTheBlock) {
  const uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ClBitmapMemoryHandle handle(block, 10, nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  EXPECT_EQ(io.seek_proc(&handle, -1, SEEK_SET), -1);
  EXPECT_EQ(io.seek_proc(&handle, -11, SEEK_END), -1);
  EXPECT_EQ(io.tell_proc(&handle), 0);
  EXPECT_EQ(io.seek_proc(&handle, 1000, SEEK_CUR), 0);
  EXPECT_EQ(io.tell_proc(&handle), 10);
  EXPECT_EQ(io.seek_proc(&handle, -4, SEEK_END), 0);
  uint8_t out[8] = {};
  EXPECT_EQ(io.read_proc(out, 3, 2, &handle), 1u) << "only whole elements";
  EXPECT_EQ(out[2], 8);
  EXPECT_EQ(io.read_proc(out, 1, 8, &handle), 1u);
  EXPECT_EQ(io.read_proc(out, 1, 8, &handle), 0u);
}

TEST(BitmapFile, HostilePicturesGiveNoPicture) {
  // Two Photoshop files whose sections and rows run past the file (they
  // crash the library's reader), a 46-byte Targa header that claims
  // 19,789 x 19,789 pixels, a CUT picture whose reader writes outside its
  // buffer, a wireless bitmap whose reader loops on failed reads and a
  // 64-byte IFF header that claims 30,000 x 30,000 pixels, and Targa, IFF
  // and JNG headers of 16,384 x 16,384 pixels over zeros and a wireless
  // bitmap of 10 bytes that claims 65,535 x 65,535 (each used to decode
  // gigabytes from nothing). Each gives the load error, from a file and
  // from memory, refused by the reader process itself (never stopped for
  // its silence) before anything grows (a fault there ends the load as a
  // failure, never the program); none makes a sanitizer report there
  // either, as each is refused before its reader decodes it.
  const char* const kNames[] = {"picture-psd-negative-section.psd",
                                "picture-psd-crash.psd",
                                "picture-psd-9kb-thumbnail-60000-crashes-the-reader.psd",
                                "picture-targa-1500mb.tga",
                                "picture-cut-heap-write.cut",
                                "picture-wbmp-cancel-hang.wbmp",
                                "picture-iff-30000x30000.iff",
                                "picture-targa-262k-zeros-claims-16384x16384.tga",
                                "picture-iff-262k-zeros-claims-16384x16384.iff",
                                "picture-jng-17k-zeros-claims-16384x16384.jng",
                                "picture-wbmp-10-bytes-claims-65535x65535.wbmp"};
  const uint64_t reports = IsolatedLoadCounts().sanitizerReports;
  for (const char* name : kNames) {
    const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + name;
    const Bytes bytes = vrtest::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty()) << name;
    for (const bool fromMemory : {false, true}) {
      const ClIsolatedLoadCounts before = IsolatedLoadCounts();
      Owned picture;
      bool loaded = false;
      const long programKilobytes = vrtest::PeakGrowthKilobytes([&] {
        loaded = fromMemory ? picture.LoadMemory(bytes.data(), uint32_t(bytes.size()),
                                                 ClBitmap::FormatFromExtension(name), nullptr, kBlueFill)
                            : picture.LoadFile(path.c_str(), -1, nullptr, kBlueFill);
      });
      EXPECT_FALSE(loaded) << name;
      EXPECT_FALSE(picture.HasPixels()) << name;
      EXPECT_GE(programKilobytes, 0);
      EXPECT_LT(programKilobytes, vrtest::kRefusedLoadKilobytes) << name << " " << fromMemory;
      // The old reader of the IFF picture ran until its 30-s silence limit.
      EXPECT_EQ(IsolatedLoadCounts().timedOut, before.timedOut) << name << " " << fromMemory;
      EXPECT_EQ(IsolatedLoadCounts().requests, before.requests + 1) << name << " " << fromMemory;
      EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes) << name << " " << fromMemory;
    }
  }
  EXPECT_EQ(IsolatedLoadCounts().sanitizerReports, reports);
  // A wireless bitmap's reader reads no header alone: its two numbers are
  // read first. 16,385 x 16,385 is beyond the bound, 3 x 2 is a picture.
  const Bytes huge = {0, 0, 0x81, 0x80, 0x01, 0x81, 0x80, 0x01, 0xFF};
  const Bytes small = {0, 0, 3, 2, 0xA0, 0x40};
  Owned picture;
  EXPECT_FALSE(picture.LoadMemory(huge.data(), uint32_t(huge.size()), FIF_WBMP, nullptr, kBlueFill));
  ASSERT_TRUE(picture.LoadMemory(small.data(), uint32_t(small.size()), FIF_WBMP, nullptr, kBlueFill));
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 2);
}

TEST(BitmapFile, PhotoshopFilesLoadRawOrRunLengthAndRefuseShortRows) {
  for (const bool runLength : {false, true}) {
    const Bytes psd = MakePsd(5, 3, runLength);
    Owned picture;
    ASSERT_TRUE(picture.LoadMemory(psd.data(), uint32_t(psd.size()), -1, nullptr, kBlueFill)) << runLength;
    ASSERT_EQ(picture.width, 5);
    ASSERT_EQ(picture.height, 3);
    const uint8_t* pixel = PixelAt(picture, 4, 2);  // B,G,R,A
    EXPECT_EQ(pixel[0], 200);
    EXPECT_EQ(pixel[1], 100);
    EXPECT_EQ(pixel[2], 160);
    EXPECT_EQ(pixel[3], 255);
    // Any byte fewer and the rows are no longer all there.
    const Bytes cut(psd.begin(), psd.end() - 1);
    Owned none;
    EXPECT_FALSE(none.LoadMemory(cut.data(), uint32_t(cut.size()), -1, nullptr, kBlueFill)) << runLength;
  }
  // A run-length row that decodes past its row is refused.
  Bytes overrun = MakePsd(5, 3, true);
  overrun[26 + 12 + 2 + 18] = 0x81;  // the first row: a run of 128 bytes
  Owned picture;
  EXPECT_FALSE(picture.LoadMemory(overrun.data(), uint32_t(overrun.size()), -1, nullptr, kBlueFill));
}

namespace {

// A thumbnail resource: its header (form, width, height, row bytes, total
// and compressed size, bits a pixel, planes), then its data.
Bytes PsdThumbnail(uint32_t form, uint32_t width, uint32_t height, const Bytes& data) {
  constexpr uint16_t kThumbnail = 1036;
  Bytes body;
  for (const uint64_t field : {uint64_t{form}, uint64_t{width}, uint64_t{height}, uint64_t{width} * 3,
                               uint64_t{width} * 3 * height, uint64_t{data.size()}})
    Put(body, field, 4, true);
  Put(body, 24, 2, true);
  Put(body, 1, 2, true);
  body.insert(body.end(), data.begin(), data.end());
  Bytes resource = {'8', 'B', 'I', 'M'};
  Put(resource, kThumbnail, 2, true);
  Put(resource, 0, 2, true);  // an empty name, padded
  Put(resource, body.size(), 4, true);
  resource.insert(resource.end(), body.begin(), body.end());
  if (body.size() % 2) resource.push_back(0);
  return resource;
}

}  // namespace

// A Photoshop thumbnail resource must hold the picture it claims: the
// picture library's reader allocates the claimed picture before it reads
// a byte of it and copies into the block when the allocation failed. A
// real JPEG thumbnail loads with the picture; one whose header, or whose
// JPEG's frame, claims more than its bytes hold, rows not all there, or a
// form the library does not know are refused before the reader decodes.
TEST(BitmapFile, PhotoshopThumbnailsMustHoldWhatTheyClaim) {
  constexpr uint32_t kFormRows = 0;
  constexpr uint32_t kFormJpeg = 1;
  constexpr uint32_t kUnknownForm = 0xFFFFFF01;
  const Bytes jpeg = MakeJpeg(16, 12);
  Bytes jpegClaiming = jpeg;
  for (size_t i = 2; i + 8 < jpegClaiming.size(); ++i) {
    if (jpegClaiming[i] != 0xFF || jpegClaiming[i + 1] != 0xC0) continue;
    for (const size_t side : {i + 5, i + 7}) {
      jpegClaiming[side] = 0x40;  // 16384
      jpegClaiming[side + 1] = 0;
    }
    break;
  }
  const struct {
    const char* what;
    Bytes resource;
    bool loads;
  } kCases[] = {
      {"a JPEG thumbnail", PsdThumbnail(kFormJpeg, 16, 12, jpeg), true},
      {"a JPEG thumbnail claiming 60000 x 60000", PsdThumbnail(kFormJpeg, 60000, 60000, jpeg), false},
      {"a JPEG whose frame claims 16384 x 16384", PsdThumbnail(kFormJpeg, 16, 12, jpegClaiming), false},
      {"rows of 60000 x 60000", PsdThumbnail(kFormRows, 60000, 60000, Bytes(1024)), false},
      {"a form the reader takes for rows", PsdThumbnail(kUnknownForm, 60000, 60000, jpeg), false},
  };
  const uint64_t reports = IsolatedLoadCounts().sanitizerReports;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes psd = MakePsd(5, 3, false, c.resource);
    const ClIsolatedLoadCounts before = IsolatedLoadCounts();
    Owned picture;
    EXPECT_EQ(picture.LoadMemory(psd.data(), uint32_t(psd.size()), -1, nullptr, kBlueFill), c.loads);
    if (c.loads) {
      EXPECT_EQ(picture.width, 5);
      EXPECT_EQ(picture.height, 3);
    }
    EXPECT_EQ(IsolatedLoadCounts().timedOut, before.timedOut);
    EXPECT_LT(IsolatedLoadCounts().lastReaderKilobytes, vrtest::kRefusedLoadKilobytes);
  }
  EXPECT_EQ(IsolatedLoadCounts().sanitizerReports, reports);
}
