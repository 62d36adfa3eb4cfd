// GDI text through the layer's engine: cell metrics, widths, 1-bit glyph
// bitmaps, turned text, DrawTextEx paging and worker threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/text_engine.h"
#include "platform/win/win.h"

namespace {

constexpr int kCell = 100;

HFONT MakeFont(const char* face, int height, int width = 0, int escapement = 0) {
  return CreateFontA(height, width, escapement, escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// A memory DC on a 1-bit bitmap, with a font, white text on black.
struct MonoCanvas {
  MonoCanvas(int w, int h, HFONT f) : width(w), height(h), font(f) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
  }
  ~MonoCanvas() {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<unsigned char> Bits() const {
    std::vector<unsigned char> bits(static_cast<size_t>(GetBitmapBits(bitmap, 0, nullptr)));
    EXPECT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
    return bits;
  }
  // Inclusive bounds of the set bits.
  RECT Ink() const {
    const std::vector<unsigned char> bits = Bits();
    const size_t stride = bits.size() / static_cast<size_t>(height);
    RECT ink{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.top = std::min<LONG>(ink.top, y);
          ink.right = std::max<LONG>(ink.right, x);
          ink.bottom = std::max<LONG>(ink.bottom, y);
        }
    return ink;
  }
  int width, height;
  HFONT font;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap, oldFont;
};

TEST(TextEngine, CellMetricsAndWidthsFollowTheFace) {
  HFONT font = MakeFont("DejaVu Sans", kCell);
  MonoCanvas canvas(10, 10, font);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 100);
  EXPECT_EQ(tm.tmAscent, 80);
  EXPECT_EQ(tm.tmDescent, 20);
  EXPECT_EQ(tm.tmAveCharWidth, 44);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hello", 5, &size));
  EXPECT_EQ(size.cx, 219);
  EXPECT_EQ(size.cy, 100);
  // The extent is the sum of the character widths.
  INT widths[5];
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 'H', 'L', widths));
  ABC abc;
  ASSERT_TRUE(GetCharABCWidthsA(canvas.dc, 'H', 'H', &abc));
  EXPECT_EQ(abc.abcA, 8);
  EXPECT_EQ(abc.abcB, 49u);
  EXPECT_EQ(abc.abcC, 8);
  EXPECT_EQ(widths[0], abc.abcA + static_cast<int>(abc.abcB) + abc.abcC);
  // Twice the average width doubles the widths.
  HFONT wide = MakeFont("DejaVu Sans", kCell, 88);
  SelectObject(canvas.dc, wide);
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hello", 5, &size));
  EXPECT_EQ(size.cx, 440);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_EQ(tm.tmAveCharWidth, 88);
  SelectObject(canvas.dc, font);
  DeleteObject(wide);
  // Height 0 is a 16-pixel cell; the average width is never 0.
  HFONT tiny = MakeFont("DejaVu Sans", 0);
  SelectObject(canvas.dc, tiny);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  HFONT thin = MakeFont("DejaVu Sans", 1);
  SelectObject(canvas.dc, thin);
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_GE(tm.tmAveCharWidth, 1);
  SelectObject(canvas.dc, font);
  DeleteObject(tiny);
  DeleteObject(thin);
  EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
  EXPECT_EQ(SetMapMode(canvas.dc, MM_TEXT), MM_TEXT);
  DeleteObject(font);
}

TEST(TextEngine, GlyphMaskInAOneBitBitmap) {
  HFONT font = MakeFont("DejaVu Sans", kCell);
  MonoCanvas canvas(100, 100, font);
  ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "H", 1));
  EXPECT_EQ(canvas.Bits().size(), 14u * 100u);  // rows padded to 16 bits
  const RECT ink = canvas.Ink();
  EXPECT_EQ(ink.left, 8);
  EXPECT_EQ(ink.right, 55);
  EXPECT_NEAR(ink.top, 17, 1);
  EXPECT_EQ(ink.bottom, 79);
  // Black fills write 0, white ones 1.
  RECT all{0, 0, 100, 100};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.Ink().right, -1);
  PatBlt(canvas.dc, 16, 0, 8, 1, WHITENESS);
  EXPECT_EQ(canvas.Bits()[2], 0xFF);
  DeleteObject(font);
}

TEST(TextEngine, EscapementTurnsAboutTheReferencePoint) {
  HFONT font = MakeFont("DejaVu Sans", kCell, 0, 900);
  MonoCanvas canvas(200, 200, font);
  ASSERT_TRUE(TextOutA(canvas.dc, 50, 150, "H", 1));
  const RECT ink = canvas.Ink();
  EXPECT_NEAR(ink.left, 67, 1);
  EXPECT_NEAR(ink.right, 129, 1);
  EXPECT_NEAR(ink.top, 95, 1);
  EXPECT_NEAR(ink.bottom, 142, 1);
  // Extents stay unturned.
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "H", 1, &size));
  EXPECT_EQ(size.cx, 65);
  EXPECT_EQ(size.cy, 100);
  // DrawText from a point puts the turned text where text output does.
  for (const char* text : {"H", "Hi there"}) {
    MonoCanvas byOutput(400, 400, font), byDrawText(400, 400, font);
    ASSERT_TRUE(TextOutA(byOutput.dc, 150, 350, text, static_cast<int>(std::strlen(text))));
    RECT point{150, 350, 150, 350};
    DrawTextA(byDrawText.dc, text, -1, &point, DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(byDrawText.Bits(), byOutput.Bits()) << text;
  }
  DeleteObject(font);
}

TEST(TextEngine, DrawTextExPagesThroughWrappedText) {
  HFONT font = MakeFont("DejaVu Sans", kCell);
  MonoCanvas canvas(400, 100, font);
  char text[] = "one two three four";
  const std::vector<UINT> expected = {8, 6, 4};
  size_t at = 0;
  for (UINT bytes : expected) {
    DRAWTEXTPARAMS params{sizeof params, 0, 0, 0, 0};
    RECT box{0, 0, 400, 50};
    DrawTextExA(canvas.dc, text + at, -1, &box, DT_WORDBREAK, &params);
    EXPECT_EQ(params.uiLengthDrawn, bytes) << (text + at);
    at += params.uiLengthDrawn;
  }
  EXPECT_EQ(at, std::strlen(text));
  RECT calc{0, 0, 400, 0};
  DRAWTEXTPARAMS params{sizeof params, 0, 0, 0, 0};
  DrawTextExA(canvas.dc, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT, &params);
  EXPECT_EQ(calc.right, 344);
  EXPECT_EQ(calc.bottom, 300);
  // A line end counts once, CR LF or not; an over-long word takes a line of its own.
  char lines[] = "ab\r\ncd";
  RECT box{0, 0, 400, 50};
  DrawTextExA(canvas.dc, lines, -1, &box, DT_WORDBREAK, &params);
  EXPECT_EQ(params.uiLengthDrawn, 4u);
  RECT narrow{0, 0, 50, 0};
  EXPECT_EQ(DrawTextA(canvas.dc, "a abcdefgh b", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 300);
  DeleteObject(font);
}

TEST(TextEngine, MissingCharactersAndVerticalFaces) {
  // DejaVu Sans has no ideographs: they come from the fallback face.
  HFONT font = MakeFont("DejaVu Sans", kCell);
  MonoCanvas canvas(200, 120, font);
  INT width = 0;
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 0x4E2D, 0x4E2D, &width));
  EXPECT_GT(width, 50);
  ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "\xE4\xB8\xAD", 3));
  EXPECT_GE(canvas.Ink().right, 0);
  // The vertical face advances full-width characters by the cell height and
  // turns them; other characters keep their widths.
  HFONT vertical = MakeFont("@Droid Sans Fallback", kCell);
  HFONT upright = MakeFont("Droid Sans Fallback", kCell);
  SelectObject(canvas.dc, vertical);
  INT turned[2];
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 0x4E2D, 0x4E2D, &turned[0]));
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 'A', 'A', &turned[1]));
  SelectObject(canvas.dc, upright);
  INT plain[2];
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 0x4E2D, 0x4E2D, &plain[0]));
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 'A', 'A', &plain[1]));
  EXPECT_EQ(turned[0], kCell);
  EXPECT_NE(plain[0], kCell);
  EXPECT_EQ(turned[1], plain[1]);
  SelectObject(canvas.dc, font);
  DeleteObject(vertical);
  DeleteObject(upright);
  DeleteObject(font);
}

int InkCount(const MonoCanvas& canvas) {
  int n = 0;
  for (unsigned char byte : canvas.Bits()) n += __builtin_popcount(byte);
  return n;
}

TEST(TextEngine, TabsFullWidthBreaksSynthesisedBoldAndLongFaces) {
  HFONT font = MakeFont("DejaVu Sans", kCell);
  MonoCanvas canvas(400, 150, font);
  // Tabs stop every 8 average widths.
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  INT b = 0;
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 'b', 'b', &b));
  RECT calc{0, 0, 1000, 0};
  DrawTextA(canvas.dc, "a\tb", -1, &calc, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right, 8 * tm.tmAveCharWidth + b);
  DRAWTEXTPARAMS params{sizeof params, 2, 0, 0, 0};
  char tabbed[] = "a\tb";
  calc = RECT{0, 0, 1000, 0};
  DrawTextExA(canvas.dc, tabbed, -1, &calc, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT, &params);
  EXPECT_EQ(calc.right, 2 * tm.tmAveCharWidth + b);
  // Full-width characters break anywhere unless asked not to.
  const char* ideographs = "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87";
  INT ideograph = 0;
  ASSERT_TRUE(GetCharWidth32A(canvas.dc, 0x4E2D, 0x4E2D, &ideograph));
  RECT two{0, 0, 2 * ideograph + ideograph / 2, 0};
  EXPECT_EQ(DrawTextA(canvas.dc, ideographs, -1, &two, DT_WORDBREAK | DT_CALCRECT), 3 * kCell);
  RECT whole{0, 0, 2 * ideograph + ideograph / 2, 0};
  EXPECT_EQ(DrawTextA(canvas.dc, ideographs, -1, &whole, DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK | DT_CALCRECT), kCell);
  // A face without a bold style is emboldened when bold is asked for.
  auto ink = [](int weight) {
    HFONT f = CreateFontA(kCell, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Droid Sans Fallback");
    MonoCanvas c(150, 150, f);
    TextOutA(c.dc, 10, 10, "\xE4\xB8\xAD", 3);
    const int n = InkCount(c);
    DeleteObject(f);
    return n;
  };
  EXPECT_GT(ink(FW_BOLD), ink(FW_NORMAL) * 11 / 10);
  // A face name longer than a LOGFONT holds is taken whole and still draws.
  const std::string longName(100, 'q');
  HFONT longFace = MakeFont(longName.c_str(), kCell);
  ASSERT_NE(longFace, nullptr);
  SelectObject(canvas.dc, longFace);
  RECT all{0, 0, 400, 150};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "Q", 1));
  EXPECT_GT(InkCount(canvas), 0);
  SelectObject(canvas.dc, font);
  DeleteObject(longFace);
  DeleteObject(font);
}

// Titles draw on worker threads, each with its own DC and fonts on shared
// face files: every thread draws exactly what one thread alone draws.
TEST(TextEngine, WorkerThreadsDrawTheSame) {
  auto draw = [] {
    HFONT font = MakeFont("DejaVu Serif", 60);
    MonoCanvas canvas(300, 80, font);
    TextOutA(canvas.dc, 2, 2, "Worker text \xC3\xA9\xE4\xB8\xAD", 16);
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, "Worker", 6, &size);
    std::vector<unsigned char> bits = canvas.Bits();
    bits.push_back(static_cast<unsigned char>(size.cx));
    DeleteObject(font);
    return bits;
  };
  const std::vector<unsigned char> alone = draw();
  constexpr int kThreads = 4;
  std::vector<std::vector<unsigned char>> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) results[static_cast<size_t>(i)] = draw();
    });
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, alone);
}

}  // namespace

namespace {

std::string Blocks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xE2\x96\x88";  // U+2588, a full block
  return text;
}

// Text drawn into a small target, as a 32-bit and a 1-bit one.
struct SmallTarget {
  explicit SmallTarget(UINT bitsPerPixel) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(kSide, kSide, 1, bitsPerPixel, nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, kSide, kSide};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
  }
  ~SmallTarget() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  static constexpr int kSide = 64;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
};

// A run of hundreds of glyphs thousands of pixels tall is drawn only where
// the target is: the part that falls on it shows, and nothing of the rest is
// made (a mask of the whole run would take gigabytes).
TEST(TextBounds, OnlyThePartOfTheTextOnTheTargetIsDrawn) {
  HFONT font = MakeFont("DejaVu Sans", -3000);
  const std::string text = Blocks(300);
  for (const UINT bits : {32u, 1u}) {
    SCOPED_TRACE(bits);
    SmallTarget target(bits);
    HGDIOBJ old = SelectObject(target.dc, font);
    EXPECT_TRUE(TextOutA(target.dc, -100, -1000, text.c_str(), static_cast<int>(text.size())));
    EXPECT_EQ(GetPixel(target.dc, 32, 32), RGB(0, 0, 0));
    SelectObject(target.dc, old);
  }
  DeleteObject(font);
}

// A glyph beyond the largest rasterised size is not drawn, but its advance
// still counts.
TEST(TextBounds, GlyphsBeyondTheLargestSizeAreNotDrawn) {
  HFONT font = MakeFont("DejaVu Sans", -20000);
  const std::string text = Blocks(1);
  for (const UINT bits : {32u, 1u}) {
    SCOPED_TRACE(bits);
    SmallTarget target(bits);
    HGDIOBJ old = SelectObject(target.dc, font);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc, text.c_str(), static_cast<int>(text.size()), &extent));
    EXPECT_GT(extent.cx, vrwin::kLargestGlyphPixels);
    EXPECT_TRUE(TextOutA(target.dc, -100, -8000, text.c_str(), static_cast<int>(text.size())));
    EXPECT_EQ(GetPixel(target.dc, 32, 32), RGB(255, 255, 255));
    SelectObject(target.dc, old);
  }
  DeleteObject(font);
}

}  // namespace
