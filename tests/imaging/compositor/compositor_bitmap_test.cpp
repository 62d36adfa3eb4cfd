/*
 * Checks the record through which the compositor sees a picture. Attach describes an image in
 * place, and for a field it describes the whole frame plus a mode naming the rows that count.
 * ConvertKind replaces the borrowed pixels with a converted copy kept in the record, and Release
 * frees that copy or the GDI bitmap the record holds.
 */
#include "imaging/compositor/compositor_bitmap.h"

#include <gtest/gtest.h>

#include "compositor_test_support.h"
#include "platform/win/gdi.h"

namespace {

using compositor_test::FieldView;
using compositor_test::OwnedImage;

TEST(CompositorBitmap, AttachDescribesFramesAndFieldViewsInPlace) {
  OwnedImage frame(720, 576, TPL_FORMAT_BGRA);
  ClCompositorBitmap record;
  ASSERT_TRUE(record.Attach(frame.image, 0));
  EXPECT_EQ(record.width, 720);
  EXPECT_EQ(record.height, 576);
  EXPECT_EQ(record.stride, frame.image.stride);
  EXPECT_EQ(record.pixels, frame.image.pixels);
  EXPECT_EQ(record.bytesPerPixel, 4);
  EXPECT_EQ(record.fieldMode, kCompositorWholeFrame);
  EXPECT_EQ(record.kind, kCompositorKindBgra);

  const TPLImage even = FieldView(frame.image, 2);
  // The view has 288 rows at twice the frame's stride; Attach turns this back into 576 rows at the
  // frame's own stride and keeps the field in fieldMode.
  ASSERT_TRUE(record.Attach(even, 2));
  EXPECT_EQ(record.height, 576);
  EXPECT_EQ(record.stride, frame.image.stride);
  EXPECT_EQ(record.pixels, frame.image.pixels);
  EXPECT_EQ(record.fieldMode, kCompositorEvenRows);

  const TPLImage odd = FieldView(frame.image, 1);
  ASSERT_TRUE(record.Attach(odd, 1));
  EXPECT_EQ(record.pixels, frame.image.pixels);  // one frame row before the field's first row
  EXPECT_EQ(record.fieldMode, kCompositorOddRows);
}

TEST(CompositorBitmap, AttachTellsKindsByFormat) {
  struct Case {
    int format;
    int32_t kind;
    bool known;
  };
  for (const Case& c :
       {Case{TPL_FORMAT_YUY2, kCompositorKindYuy2, true}, Case{TPL_FORMAT_GRAY, kCompositorKindByte, true},
        Case{TPL_FORMAT_BGR, kCompositorKindBgra, false}, Case{TPL_FORMAT_YUVA, kCompositorKindBgra, false}}) {
    // Unknown formats make Attach return false, yet kind is still set to the BGRA value, so
    // callers must look at the result and not at kind.
    OwnedImage image(8, 4, c.format);
    ClCompositorBitmap record;
    EXPECT_EQ(record.Attach(image.image, 0), c.known) << c.format;
    EXPECT_EQ(record.kind, c.kind) << c.format;
  }
}

TEST(CompositorBitmap, ConvertKindMakesAnOwnedCopyThroughTheKernels) {
  OwnedImage yuy2(16, 6, TPL_FORMAT_YUY2);
  yuy2.FillNoise(1);
  OwnedImage expected(16, 6, TPL_FORMAT_BGRA);
  // The reference is made by calling the library directly, so the record's copy must match it byte
  // for byte.
  ASSERT_EQ(TPLConvertImage(&expected.image, &yuy2.image), TPL_OK);

  ClCompositorBitmap record;
  ASSERT_TRUE(record.Attach(yuy2.image, 0));
  ASSERT_TRUE(record.ConvertKind(kCompositorKindBgra));
  EXPECT_EQ(record.kind, kCompositorKindBgra);
  EXPECT_EQ(record.bytesPerPixel, 4);
  EXPECT_EQ(record.pixels, record.converted.pixels);
  for (int y = 0; y < 6; ++y) {
    // 16 pixels × 4 bytes = 64 bytes a row.
    for (int x = 0; x < 64; ++x) ASSERT_EQ(record.pixels[y * record.stride + x], expected.Row(y)[x]);
  }
  // Asking for the kind already held succeeds; a byte kind cannot be produced from colour.
  EXPECT_TRUE(record.ConvertKind(kCompositorKindBgra));
  EXPECT_FALSE(record.ConvertKind(kCompositorKindByte));
  record.Release();
  EXPECT_EQ(record.converted.pixels, nullptr);
}

// The odd field's record starts one frame row early: the conversion starts
// one row later and the copy is described the same way.
TEST(CompositorBitmap, ConvertKindOfTheOddFieldReadsTheFieldsRows) {
  OwnedImage frame(16, 8, TPL_FORMAT_BGRA);
  frame.FillNoise(2);
  const TPLImage odd = FieldView(frame.image, 1);
  OwnedImage expected(16, 4, TPL_FORMAT_YUY2);
  ASSERT_EQ(TPLConvertImage(&expected.image, &odd), TPL_OK);

  ClCompositorBitmap record;
  ASSERT_TRUE(record.Attach(odd, 1));
  ASSERT_TRUE(record.ConvertKind(kCompositorKindYuy2));
  EXPECT_EQ(record.fieldMode, kCompositorOddRows);
  EXPECT_EQ(record.height, 8);
  // The copy holds only the field's 4 rows, while the record still counts 8 frame rows. Halving
  // the stride makes record row 2k + 1 land on copy row k, with pixels half a copy row ahead of
  // the copy's start.
  EXPECT_EQ(record.stride, record.converted.stride / 2);
  for (int k = 0; k < 4; ++k) {
    const uint8_t* row = record.pixels + (2 * k + 1) * record.stride;
    for (int x = 0; x < 32; ++x) ASSERT_EQ(row[x], expected.Row(k)[x]) << k;
  }
  record.Release();
}

TEST(CompositorBitmap, ConvertKindRefusesGreyPictures) {
  OwnedImage grey(8, 4, TPL_FORMAT_GRAY);
  ClCompositorBitmap record;
  ASSERT_TRUE(record.Attach(grey.image, 0));
  EXPECT_FALSE(record.ConvertKind(kCompositorKindBgra));
  // A refused conversion leaves the record as it was, still pointing at the caller's pixels.
  EXPECT_EQ(record.kind, kCompositorKindByte);
  EXPECT_EQ(record.pixels, grey.image.pixels);
}

TEST(CompositorBitmap, ReleaseDeletesTheBitmapItOwns) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 4;
  // A negative height asks GDI for a top-down bitmap.
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  ClCompositorBitmap record;
  record.bitmap = bitmap;
  record.Release();
  EXPECT_EQ(record.bitmap, nullptr);
  // GetObjectType returns 0 for a handle that is no longer valid, which shows the bitmap was
  // really deleted and not just forgotten.
  EXPECT_EQ(GetObjectType(bitmap), 0u);
}

}  // namespace
