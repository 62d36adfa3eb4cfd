// Icons, cursors and bitmaps read from damaged or unusual bytes: pictures
// the layer cannot convert are refused, never half read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/png_read_limits.h"
#include "support/file_contents.h"
#include "support/peak_memory.h"
#include "win_test_util.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kBitfields = BI_BITFIELDS;
constexpr uint32_t kRle8 = BI_RLE8;

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A BITMAPINFOHEADER of `headerSize` bytes (the bytes past 40 zero).
Bytes InfoHeader(uint32_t headerSize, int32_t width, int32_t height, uint16_t bitCount, uint32_t compression) {
  Bytes b;
  Put32(b, headerSize);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bitCount);
  Put32(b, compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  b.resize(headerSize, 0);
  return b;
}

// An icon or cursor file holding one 1x1 picture made of `picture`.
Bytes IconFile(const Bytes& picture, bool cursor) {
  Bytes b;
  Put16(b, 0);
  Put16(b, cursor ? 2 : 1);
  Put16(b, 1);
  b.push_back(1);  // width
  b.push_back(1);  // height
  b.push_back(0);
  b.push_back(0);
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, static_cast<uint32_t>(picture.size()));
  Put32(b, 6 + 16);
  b.insert(b.end(), picture.begin(), picture.end());
  return b;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

HANDLE LoadFromBytes(const std::string& name, const Bytes& bytes, UINT type) {
  const std::string path = WriteTemp(name, bytes);
  HANDLE loaded = LoadImageA(nullptr, path.c_str(), type, 0, 0, LR_LOADFROMFILE);
  std::filesystem::remove(path);
  return loaded;
}

void Release(HANDLE image, UINT type) {
  if (type == IMAGE_BITMAP)
    DeleteObject(image);
  else
    DestroyIcon(static_cast<HICON>(image));
}

// The colour of the icon's top-left pixel, drawn on black.
COLORREF IconPixel(HICON icon) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 4, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 1, 1, 0, nullptr, DI_NORMAL);
  const COLORREF pixel = GetPixel(dc, 0, 0);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  return pixel;
}

Bytes Fixture(const char* name) { return vrtest::ReadFileBytes(std::string(VR_TEST_DATA_DIR "/imaging/") + name); }

struct RefusedPicture {
  const char* what;
  Bytes picture;
  UINT type;
};

// Pictures the layer cannot convert give no handle.
TEST(PictureBytes, UnconvertibleIconsAndBitmapsAreRefused) {
  Bytes depthZero = InfoHeader(40, 1, 2, 0, 0);
  depthZero.resize(depthZero.size() + 16, 0xFF);
  Bytes runLength = InfoHeader(40, 1, 2, 8, kRle8);
  runLength.resize(runLength.size() + 4 * 256 + 16, 0x11);
  // The masks of BI_BITFIELDS follow the header: this picture ends right
  // after its header and the pixels that would be there.
  Bytes masksMissing = InfoHeader(40, 1, 2, 32, kBitfields);
  Put32(masksMissing, 0x00112233);
  // A bitmap file whose BI_BITFIELDS header (44 bytes) cannot hold the masks.
  Bytes shortHeader = {'B', 'M'};
  Put32(shortHeader, 14 + 44 + 4);
  Put32(shortHeader, 0);
  Put32(shortHeader, 14 + 44);
  const Bytes header44 = InfoHeader(44, 1, 1, 16, kBitfields);
  shortHeader.insert(shortHeader.end(), header44.begin(), header44.end());
  Put32(shortHeader, 0x7C00);
  // A bitmap file whose header claims far more rows than it holds.
  Bytes tall = {'B', 'M'};
  Put32(tall, 14 + 40 + 8);
  Put32(tall, 0);
  Put32(tall, 14 + 40);
  const Bytes tallHeader = InfoHeader(40, 1, 100000, 32, 0);
  tall.insert(tall.end(), tallHeader.begin(), tallHeader.end());
  Put32(tall, 0x00FF0000);
  Put32(tall, 0x0000FF00);
  // A bitmap file whose header claims more bytes than the file has (the
  // toolkit would read it as the oldest kind and make up 510 x 36 pixels).
  Bytes overlong = {'B', 'M'};
  Put32(overlong, 0);
  Put32(overlong, 0);
  Put32(overlong, 14 + 40);
  Put32(overlong, 0xFFFFFFFE);
  for (const uint16_t value : {510, 36, 1, 16, 3, 0}) Put16(overlong, value);
  overlong.resize(97, 0);
  // A run-length bitmap claiming 4,000 x 4,000 pixels in a kilobyte: its
  // palette and an end of bitmap.
  Bytes runs = {'B', 'M'};
  Put32(runs, 0);
  Put32(runs, 0);
  Put32(runs, 14 + 40 + 1024);
  const Bytes runsHeader = InfoHeader(40, 4000, 4000, 8, kRle8);
  runs.insert(runs.end(), runsHeader.begin(), runsHeader.end());
  runs.resize(runs.size() + 1024, 0x40);
  for (const unsigned char code : {0, 1}) runs.push_back(code);
  // Pictures of other kinds read as bitmaps: a JPEG (the toolkit would
  // decode it, whatever it claims) and a PNG claiming 16,384 x 16,384
  // pixels in 65 bytes.
  const RefusedPicture cases[] = {
      {"JPEG read as a bitmap", Fixture("picture-jpeg-exif-thumbnail-claims-16384x16384.jpg"), IMAGE_BITMAP},
      {"PNG claiming more than its bytes code", Fixture("picture-png-65-bytes-claims-16384x16384x64.png"),
       IMAGE_BITMAP},
      {"bitmap whose rows run past its end", tall, IMAGE_BITMAP},
      {"bitmap whose header runs past its end", overlong, IMAGE_BITMAP},
      {"run-length bitmap claiming more than its bytes code", runs, IMAGE_BITMAP},
      {"icon of depth 0", IconFile(depthZero, false), IMAGE_ICON},
      {"cursor of depth 0", IconFile(depthZero, true), IMAGE_CURSOR},
      {"run-length icon", IconFile(runLength, false), IMAGE_ICON},
      {"icon without its masks", IconFile(masksMissing, false), IMAGE_ICON},
      {"bitmap with a 44-byte BI_BITFIELDS header", shortHeader, IMAGE_BITMAP},
  };
  for (const auto& c : cases) {
    HANDLE loaded = LoadFromBytes("refused_picture.bin", c.picture, c.type);
    EXPECT_EQ(loaded, nullptr) << c.what;
    if (loaded) Release(loaded, c.type);
  }
}

// The masks of a BI_BITFIELDS icon lie between its header and its pixels.
TEST(PictureBytes, BitfieldsIconReadsPixelsBehindItsMasks) {
  Bytes picture = InfoHeader(40, 1, 2, 32, kBitfields);
  Put32(picture, 0x00FF0000);  // red
  Put32(picture, 0x0000FF00);  // green
  Put32(picture, 0x000000FF);  // blue
  Put32(picture, 0xFF204080);  // the pixel, opaque
  Put32(picture, 0);           // transparency mask row
  HICON icon = static_cast<HICON>(LoadFromBytes("bitfields.ico", IconFile(picture, false), IMAGE_ICON));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconPixel(icon), RGB(0x20, 0x40, 0x80));
  DestroyIcon(icon);
}

// Masks that reach the top bit (one of all 32 bits among them) scale to the
// full range like any other.
TEST(PictureBytes, BitfieldsMasksReachingTheTopBitExpand) {
  const struct {
    uint32_t red, green, blue, pixel;
    COLORREF expected;
  } cases[] = {
      {0xFFFFFFFF, 0, 0, 0xFFFFFFFF, RGB(255, 0, 0)},
      {0x80000000, 0x7FFF0000, 0x0000FFFF, 0x8000FFFF, RGB(255, 0, 255)},
  };
  for (const auto& c : cases) {
    Bytes file = {'B', 'M'};
    Put32(file, 14 + 40 + 12 + 4);
    Put32(file, 0);
    Put32(file, 14 + 40 + 12);
    const Bytes header = InfoHeader(40, 1, 1, 32, kBitfields);
    file.insert(file.end(), header.begin(), header.end());
    Put32(file, c.red);
    Put32(file, c.green);
    Put32(file, c.blue);
    Put32(file, c.pixel);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadFromBytes("masks.bmp", file, IMAGE_BITMAP));
    ASSERT_NE(bitmap, nullptr) << std::hex << c.red;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.expected) << std::hex << c.red;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

// A PNG's text is skipped unread, in a bitmap, an icon and a picture of an
// icon file: a 64 x 48 picture with sixteen compressed texts of 8 MB each
// loads (its pixels intact) without growing the process by one of them,
// and a text chunk claiming 1.3 GB in a few bytes is refused before
// anything is allocated for it.
TEST(PictureBytes, PngTextIsNeverRead) {
  const Bytes texts = Fixture("picture-png-125kb-sixteen-compressed-texts-of-8mb.png");
  ASSERT_GT(texts.size(), 33u);
  constexpr size_t kSignatureAndHeader = 8 + 12 + 13;
  Bytes claiming(texts.begin(), texts.begin() + kSignatureAndHeader);
  for (const unsigned char byte : {0x4D, 0x7C, 0x6D, 0x00}) claiming.push_back(byte);  // 1,300,000,000
  for (const char c : std::string("tEXtComment")) claiming.push_back(static_cast<unsigned char>(c));
  claiming.resize(claiming.size() + 64, 'x');
  const struct {
    const char* what;
    Bytes file;
    UINT type;
    bool loads;
  } cases[] = {
      {"bitmap with sixteen texts", texts, IMAGE_BITMAP, true},
      {"icon with sixteen texts", texts, IMAGE_ICON, true},
      {"icon file holding a picture with sixteen texts", IconFile(texts, false), IMAGE_ICON, true},
      {"bitmap with a text claiming 1.3 GB", claiming, IMAGE_BITMAP, false},
      {"icon with a text claiming 1.3 GB", claiming, IMAGE_ICON, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE loaded = nullptr;
    const long grown = vrtest::PeakGrowthKilobytes([&] { loaded = LoadFromBytes("texts.png", c.file, c.type); });
    EXPECT_EQ(loaded != nullptr, c.loads);
    ASSERT_GE(grown, 0) << "the peak cannot be told";
    EXPECT_LT(uint64_t(grown) * 1024, kPngMostChunkBytes);
    if (!loaded) continue;
    if (c.type == IMAGE_BITMAP) {
      BITMAP shape{};
      ASSERT_TRUE(GetObjectA(loaded, sizeof shape, &shape));
      EXPECT_EQ(shape.bmWidth, 64);
      EXPECT_EQ(shape.bmHeight, 48);
      // The picture's samples are 9 x + y, then 3 and 6 more, a pixel.
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, loaded);
      EXPECT_EQ(GetPixel(dc, 1, 2), RGB(11, 14, 17));
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    Release(loaded, c.type);
  }
}

}  // namespace
