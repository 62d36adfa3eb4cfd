// MaskBlt through 1-bit masks, read back from the destination's pixels.
#include <gtest/gtest.h>

#include "platform/win/gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A memory DC over a 4 by 1 picture filled with `color`.
struct Canvas {
  explicit Canvas(COLORREF color) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, 4, 1);
    old = SelectObject(dc, bitmap);
    for (int x = 0; x < 4; ++x) SetPixel(dc, x, 0, color);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

}  // namespace

TEST(MaskBlt, TheMaskPicksTheOperationPerPixel) {
  // Bits 0 1 0 1 (rows padded to 16 bits).
  const unsigned char bits[2] = {0x50, 0x00};
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  Canvas blue(kBlue);

  struct Case {
    const char* what;
    HDC source;
    HBITMAP mask;
    DWORD rop4;
    COLORREF expected[4];
  };
  const Case cases[] = {
      // The bitmap as its own mask, keeping the destination where the bit is
      // 1 and copying the source (0: the text colour) where it is 0.
      {"own mask", monoDc, mono, 0xCCAA0000, {kRed, kWhite, kRed, kWhite}},
      // A colour source through the mask, the other way round.
      {"colour source", blue.dc, mono, MAKEROP4(SRCCOPY, 0x00AA0029), {kWhite, kBlue, kWhite, kBlue}},
      // Without a mask the foreground operation applies everywhere.
      {"no mask", blue.dc, nullptr, SRCCOPY, {kBlue, kBlue, kBlue, kBlue}},
      // The pattern: the selected brush.
      {"pattern", nullptr, mono, MAKEROP4(PATCOPY, 0x00AA0029), {kWhite, kGreen, kWhite, kGreen}},
  };
  for (const Case& c : cases) {
    Canvas target(kWhite);
    SetTextColor(target.dc, kRed);
    SetBkColor(target.dc, kGreen);
    HBRUSH brush = CreateSolidBrush(kGreen);
    HGDIOBJ oldBrush = SelectObject(target.dc, brush);
    EXPECT_TRUE(MaskBlt(target.dc, 0, 0, 4, 1, c.source, 0, 0, c.mask, 0, 0, c.rop4)) << c.what;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(target.dc, x, 0), c.expected[x]) << c.what << " at " << x;
    SelectObject(target.dc, oldBrush);
    DeleteObject(brush);
  }
  SelectObject(monoDc, oldMono);
  DeleteDC(monoDc);
  DeleteObject(mono);
}
