#include <gtest/gtest.h>

#include <cstring>

#include "imaging/bitmap.h"
#include "platform/win/gdi.h"
#include "support/pictures.h"

using testimg::Picture;

TEST(BitmapDib, SectionHoldsACopyInRowOrder) {
  for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_BGR}) {
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(testing::Message() << format << (bottomUp ? " bottom-up" : " top-down"));
      Picture picture = Picture(5, 3, format, 2).Randomize(21);
      ClBitmap descriptor(picture);
      if (bottomUp) {
        descriptor.pixels += 2 * descriptor.stride;
        descriptor.stride = -descriptor.stride;
      }
      HBITMAP section = descriptor.CreateDIBSection();
      ASSERT_NE(section, nullptr);
      DIBSECTION dib = {};
      ASSERT_EQ(GetObjectA(section, sizeof dib, &dib), int(sizeof dib));
      const int bytes = format == TPL_FORMAT_BGR ? 3 : 4;
      EXPECT_EQ(dib.dsBmih.biBitCount, bytes * 8);
      EXPECT_EQ(dib.dsBmih.biHeight, bottomUp ? 3 : -3);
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
