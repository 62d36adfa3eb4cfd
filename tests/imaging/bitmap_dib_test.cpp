/*
 * Checks the way of a bitmap into a GDI section and back, and the loading of a picture from either
 * a file or a program resource. The section tests compare raw rows, so they depend on stride, row
 * order and padding. The loading test first registers one generated BMP under a number and a name,
 * then follows the progress values to see how far each load came.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "core/progress.h"
#include "imaging/bitmap.h"
#include "platform/resources.h"
#include "platform/win/gdi.h"
#include "support/image_files.h"
#include "support/pictures.h"

using testimg::Picture;

TEST(BitmapDib, SectionHoldsACopyInRowOrder) {
  for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_BGR}) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(testing::Message() << format << (bottomUp ? " bottom-up" : " top-down"));
      Picture picture = Picture(5, 3, format, 2).Randomize(21);
      ClBitmap descriptor(picture);
      if (bottomUp) {
        // Starts at the last of the three rows and steps backwards, so the same memory now
        // describes a bottom-up picture.
        descriptor.pixels += 2 * descriptor.stride;
        descriptor.stride = -descriptor.stride;
      }
      HBITMAP section = descriptor.CreateDIBSection();
      ASSERT_NE(section, nullptr);
      DIBSECTION dib = {};
      ASSERT_EQ(GetObjectA(section, sizeof dib, &dib), int(sizeof dib));
      const int bytes = format == TPL_FORMAT_BGR ? 3 : 4;
      EXPECT_EQ(dib.dsBmih.biBitCount, bytes * 8);
      // In a DIB header a positive height means bottom-up rows and a negative one top-down.
      EXPECT_EQ(dib.dsBmih.biHeight, bottomUp ? 3 : -3);
      // DIB rows are padded to a multiple of four bytes: 5 * 3 = 15 becomes 16, while 5 * 4 = 20
      // needs none. The comparison below leaves the padding out.
      const int rowBytes = format == TPL_FORMAT_BGR ? 16 : 20;
      for (int row = 0; row < 3; ++row) {
        // Memory row `row` of the section is picture row `row` of the descriptor's memory.
        const uint8_t* sectionRow = static_cast<uint8_t*>(dib.dsBm.bmBits) + row * rowBytes;
        EXPECT_EQ(memcmp(sectionRow, picture.At(0, row), 5 * bytes), 0) << row;
      }
      DeleteObject(section);
    }
  }
  EXPECT_EQ(ClBitmap().CreateDIBSection(), nullptr);
}

namespace {

// A 24-bit BMP file, registered as bitmap resource 901 and "TESTPICTURE" of
// the test program.
const std::vector<uint8_t>& ResourceBmp() {
  // Static, because the resource entries keep raw pointers into this vector and it must neither
  // move nor go away.
  static const std::vector<uint8_t> bytes = [] {
    FIBITMAP* bitmap = testimg::MakePattern(6, 4);
    testimg::Bytes file = testimg::Encode(bitmap, FIF_BMP);
    FreeImage_Unload(bitmap);
    return file;
  }();
  return bytes;
}

void RegisterTestResources() {
  static VrResourceEntry entries[2];
  static bool done = false;
  // Lets more than one test call this without registering the entries twice.
  if (done) return;
  done = true;
  const auto& bmp = ResourceBmp();
  entries[0] = {nullptr, 2, nullptr, 901, 0, bmp.data(), uint32_t(bmp.size())};
  entries[1] = {nullptr, 2, "TESTPICTURE", 0, 0, bmp.data(), uint32_t(bmp.size())};
  VrRegisterModuleResources(reinterpret_cast<const void*>(&RegisterTestResources), entries, 2);
}

// Records the value at each update, so a test can check both the steps and their number.
class PercentProgress : public ClProgress {
 public:
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override { values.push_back(GetCurrent()); }
  std::vector<double> values;
};

}  // namespace

TEST(BitmapDib, SectionReadBack) {
  Picture picture = Picture(5, 3, TPL_FORMAT_BGRA).Randomize(22);
  // A known alpha below 255 in the middle row; the 20-byte comparison includes it, so it has to
  // survive the round trip.
  for (int x = 0; x < 5; ++x) picture.At(x, 1)[3] = 200;
  HBITMAP section = ClBitmap(picture).CreateDIBSection();
  ClBitmap back;
  // Set to another format on purpose: the format passed to the call must replace it.
  back.format = TPL_FORMAT_BGR;
  ASSERT_TRUE(back.FromHBITMAP(section, TPL_FORMAT_BGRA, 32));
  EXPECT_EQ(back.format, TPL_FORMAT_BGRA);
  EXPECT_EQ(back.width, 5);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(memcmp(back.pixels + y * back.stride, picture.At(0, y), 20), 0) << y;
  back.Free();
  ClBitmap layout;
  layout.SetLayout(5, 3, 0, TPL_FORMAT_BGR);
  ASSERT_TRUE(layout.FromHBITMAP(section, TPL_FORMAT_BGR, 24));
  // This pixel has alpha 200, and its colour must arrive unscaled: a byte of 100 stays 100 and
  // does not become 78.
  EXPECT_EQ(memcmp(layout.pixels + layout.stride, picture.At(0, 1), 3), 0);
  layout.Free();
  // Deleted only here because both reads above use the same section.
  DeleteObject(section);
  EXPECT_FALSE(ClBitmap().FromHBITMAP(nullptr, TPL_FORMAT_BGRA, 32));
}

TEST(BitmapDib, FileOrResource) {
  RegisterTestResources();
  testimg::Decoded reference(ResourceBmp(), FIF_BMP);
  PercentProgress progress;
  ClBitmap byId;
  ASSERT_TRUE(byId.LoadFileOrResource(MAKEINTRESOURCEA(901), &progress, ClRgb(0, 0, 0, 255)));
  EXPECT_EQ(byId.format, TPL_FORMAT_BGRA);
  EXPECT_EQ(byId.width, 6);
  EXPECT_EQ(byId.height, 4);
  // Pixel (5, 3) is the far corner of the 6 x 4 picture, where a wrong stride or row order would
  // show. Only the three colour bytes are compared; alpha is checked separately.
  EXPECT_EQ(memcmp(byId.pixels + 3 * byId.stride + 4 * 5, reference.At(5, 3), 3), 0);
  EXPECT_EQ(byId.pixels[3], 255);
  ASSERT_EQ(progress.values.size(), 3u);
  EXPECT_DOUBLE_EQ(progress.values[0], 0.10);
  EXPECT_DOUBLE_EQ(progress.values[1], 0.90);
  EXPECT_DOUBLE_EQ(progress.values[2], 1.00);
  byId.Free();

  // A name that is no file falls back to the resource of that name.
  PercentProgress named;
  ClBitmap byName;
  ASSERT_TRUE(byName.LoadFileOrResource("TESTPICTURE", &named, ClRgb(0, 0, 0, 255)));
  EXPECT_DOUBLE_EQ(named.values.back(), 1.0);
  byName.Free();

  // A real file wins.
  const std::string file = testimg::TempPath("resource_or_file.bmp");
  testimg::WriteFile(file, ResourceBmp());
  ClBitmap fromFile;
  ASSERT_TRUE(fromFile.LoadFileOrResource(file.c_str(), nullptr, ClRgb(0, 0, 0, 255)));
  fromFile.Free();

  PercentProgress missing;
  ClBitmap none;
  // No entry has the number 999, so the load stops after its first progress update and leaves no
  // pixels to free.
  EXPECT_FALSE(none.LoadFileOrResource(MAKEINTRESOURCEA(999), &missing, ClRgb(0, 0, 0, 255)));
  EXPECT_EQ(missing.values.size(), 1u) << "progress stays at 10";
  EXPECT_EQ(none.pixels, nullptr);
}
