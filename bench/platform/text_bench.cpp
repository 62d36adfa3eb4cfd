// The layer's GDI text against plain FreeType in the same process: a
// 40-character line at cell height 150 drawn into a 1-bit bitmap and read
// back with GetBitmapBits (peer: the same face and size rendered mono and
// ORed into rows), and its extent (peer: a sum of FT_Get_Advance).
// Targets: drawing at most 1.3 times the peer, measuring at most half of it.
// Run with the tests' fontconfig file (FONTCONFIG_FILE) for the same faces.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kCellHeight = 150;
constexpr const char* kFace = "DejaVu Sans";
constexpr const char* kLine = "The quick brown fox jumps over a lazy dog";  // 40 characters and a blank

// The literal holds 41 characters, so taking the first 40 drops the final g and the line ends in
// "lazy do". The four benchmarks all take their text from here, so the layer and its peers work on
// the same string.
std::string Line() { return std::string(kLine).substr(0, 40); }

// The file fontconfig gives for the face, as the layer resolves it.
std::string FaceFile() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFace));
  // Fontconfig expects both substitutions before a match: the first applies the configuration's
  // rules, the second fills in what the pattern still leaves open. The null configuration means
  // the current one.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  std::string path;
  // The string belongs to the matched pattern, so it is copied into path before that pattern is
  // destroyed. Without a match or a file entry, path stays empty.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// Holds the library and one scaled face for the two peers, which construct it before their timing
// loops, so opening the font is not measured.
struct PlainFreeType {
  PlainFreeType() {
    FT_Init_FreeType(&library);
    FT_New_Face(library, FaceFile().c_str(), 0, &face);
    // The same size: the cell height spans the Windows ascent and descent.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sizes by the em square, while a positive GDI height is that of the whole cell,
    // hence the factor of em units over ascent plus descent. With 2048 units per em, an ascent of
    // 1901 and a descent of 483, ppem is 150 * 2048 / 2384, about 128.86.
    const double ppem = kCellHeight * double(face->units_per_EM) / (os2->usWinAscent + os2->usWinDescent);
    // The size is 26.6 fixed point, so 128.86 becomes 8247. Zero resolutions stand for 72 dpi,
    // where one point is one pixel.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(ppem * 64 + 0.5), 0, 0);
    // The baseline's distance from the top of the cell in whole pixels: 119.6 in the same example,
    // rounded to 120.
    ascent = static_cast<int>(os2->usWinAscent * ppem / face->units_per_EM + 0.5);
  }
  ~PlainFreeType() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int ascent = 0;
};

void BM_LayerDrawsLineIntoOneBitBitmap(benchmark::State& state) {
  const std::string line = Line();
  HFONT font = CreateFontA(kCellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFace);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size;
  GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
  HBITMAP bitmap = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  // White on black makes the text the set bits, as in the peer's rows. A new DC fills the text
  // background, so each pass paints over the last one, where the peer needs its memset.
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  std::vector<unsigned char> bits(static_cast<size_t>(GetBitmapBits(bitmap, 0, nullptr)));
  for (auto _ : state) {
    TextOutA(dc, 0, 0, line.c_str(), static_cast<int>(line.size()));
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    benchmark::DoNotOptimize(bits.data());
  }
  // The old objects go back first, because GDI objects must not be deleted while a DC has them
  // selected.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteDC(dc);
}
BENCHMARK(BM_LayerDrawsLineIntoOneBitBitmap);

void BM_PlainFreeTypeDrawsLineIntoRows(benchmark::State& state) {
  const std::string line = Line();
  PlainFreeType ft;
  int width = 0;
  for (char c : line) {
    FT_Fixed advance = 0;
    FT_Get_Advance(ft.face, FT_Get_Char_Index(ft.face, static_cast<unsigned char>(c)), FT_LOAD_NO_HINTING, &advance);
    width += static_cast<int>((advance + 0x8000) >> 16);
  }
  // Rows are padded to 16 bits, as in a GDI bitmap: a width of 33 gives 48 / 16 * 2 = 6 bytes.
  const int stride = (width + 15) / 16 * 2;
  std::vector<unsigned char> rows(static_cast<size_t>(stride) * kCellHeight);
  for (auto _ : state) {
    std::memset(rows.data(), 0, rows.size());
    int pen = 0;
    for (char c : line) {
      FT_Load_Char(ft.face, static_cast<unsigned char>(c), FT_LOAD_TARGET_LIGHT);
      FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_MONO);
      const FT_Bitmap& b = ft.face->glyph->bitmap;
      const int left = pen + ft.face->glyph->bitmap_left, top = ft.ascent - ft.face->glyph->bitmap_top;
      for (unsigned r = 0; r < b.rows; ++r) {
        const int y = top + static_cast<int>(r);
        if (y < 0 || y >= kCellHeight) continue;
        for (unsigned x = 0; x < b.width; ++x) {
          const int px = left + static_cast<int>(x);
          // Both bitmaps keep the leftmost pixel in the top bit: px 10 is byte 1, mask 0x20. ORing
          // lets neighbouring glyphs overlap without erasing each other.
          if (px >= 0 && px < width && (b.buffer[r * b.pitch + (x >> 3)] & (0x80 >> (x & 7))))
            rows[static_cast<size_t>(y) * stride + px / 8] |= static_cast<unsigned char>(0x80 >> (px % 8));
        }
      }
      FT_Fixed advance = 0;
      FT_Get_Advance(ft.face, ft.face->glyph->glyph_index, FT_LOAD_NO_HINTING, &advance);
      // Advances are 16.16 fixed point and are rounded per glyph, exactly as in the width sum
      // above, so the pen ends at width.
      pen += static_cast<int>((advance + 0x8000) >> 16);
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_PlainFreeTypeDrawsLineIntoRows);

void BM_LayerMeasuresLine(benchmark::State& state) {
  const std::string line = Line();
  HFONT font = CreateFontA(kCellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFace);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size;
  for (auto _ : state) {
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
    benchmark::DoNotOptimize(size);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteDC(dc);
}
BENCHMARK(BM_LayerMeasuresLine);

void BM_PlainFreeTypeSumsAdvances(benchmark::State& state) {
  const std::string line = Line();
  PlainFreeType ft;
  for (auto _ : state) {
    // The sum stays in 16.16 fixed point without rounding per glyph, unlike the pen in the drawing
    // peer.
    FT_Fixed width = 0;
    for (char c : line) {
      FT_Fixed advance = 0;
      FT_Get_Advance(ft.face, FT_Get_Char_Index(ft.face, static_cast<unsigned char>(c)), FT_LOAD_NO_HINTING, &advance);
      width += advance;
    }
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(BM_PlainFreeTypeSumsAdvances);

}  // namespace

BENCHMARK_MAIN();
