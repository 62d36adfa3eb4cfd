/*
 * Exercises Win32 GDI calls (text, shapes, DIBs, resources, image lists, palettes and memory
 * contexts) and judges most of them by reading pixels back. Many tests draw on a Canvas, a white
 * memory bitmap that keeps a device context and its selected bitmap together, then compare its
 * pixels with a second drawing, with fixed colours or with means worked out in the test itself.
 * Drawing state such as fonts, pens and modes stays in the context between calls, so it has to be
 * set before measuring or drawing. A bitmap can be deleted only once no context holds it, which
 * gives the cleanup lines their order. The resource tests load from the running module by the ids
 * in the included header.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/data/platform/resource_ids.h"
#include "win_test_util.h"

namespace {

// A white memory canvas with a selected font.
struct Canvas {
  // The initializer runs before the constructor body, so the context already exists when the
  // bitmap is created and selected there.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  // What the context held before, kept so that the destructor can take the bitmap out again. The
  // struct owns both the context and the bitmap and so must not be copied: two destructors would
  // release the same handles.
  HGDIOBJ oldBitmap;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    bitmap = CreateCompatibleBitmap(dc, w, h);
    oldBitmap = SelectObject(dc, bitmap);
    Clear();
  }
  // The bitmap has to leave the context before it can be deleted, and the context is needed for
  // that, so it goes last.
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // FillRect is given its brush directly, so the selected font, pen, brush and text colour survive
  // a clear and the next drawing starts from the same state.
  void Clear() {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The box of the non-white pixels (empty when none).
  RECT Ink() const {
    // Starts inside out, so the first non-white pixel sets all four sides. Right and bottom are
    // exclusive: a single dark pixel at (3, 5) gives {3, 5, 4, 6}. With no ink, left stays at
    // width and right at 0.
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          // The LONG is spelled out because the RECT fields are LONG and x is int, and std::min
          // cannot deduce one type from the two.
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  // Rows from the top, each from left to right, so two canvases of the same size are equal exactly
  // when their vectors are.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) all.push_back(GetPixel(dc, x, y));
    return all;
  }
};

// The format is the one used for drawing; the test adds DT_CALCRECT or DT_NOCLIP itself. The width
// is the room offered, which the measured rectangle may not exceed.
struct DrawCase {
  const char* text;
  UINT format;
  int width;
};

// Measures each text first, then draws it twice into the measured rectangle, with and without
// clipping. Equal pixels prove that clipping had nothing to cut, and the ink box shows that the
// text stays where the measurement put it.
TEST(DrawText, CalcRectGivesTheRectangleTheSameTextDrawsInWithoutClipping) {
  const DrawCase cases[] = {
      {"Hello, world", DT_SINGLELINE, 300},
      {"&Remember me", DT_SINGLELINE, 300},
      {"A rather long sentence that has to wrap over several lines of this box.", DT_WORDBREAK, 120},
      {"Centred words that wrap\nand a second paragraph", DT_WORDBREAK | DT_CENTER, 100},
      {"Right\taligned\ttabs", DT_EXPANDTABS | DT_RIGHT, 300},
      {"No &prefix && here", DT_NOPREFIX, 300},
      {"Ellipsis at the end of a very long single line", DT_SINGLELINE | DT_END_ELLIPSIS, 90},
      {"/home/someone/Music/a long folder name/song.mp3", DT_SINGLELINE | DT_PATH_ELLIPSIS, 120},
  };
  // A negative height asks for a character height of 11 units rather than a cell height, which
  // would include the internal leading.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new canvas for each case also lets go of the font at the end of each pass, so no context
    // holds it when it is deleted after the loop.
    Canvas canvas(400, 200);
    SelectObject(canvas.dc, font);
    // The box starts with no height, which DT_CALCRECT fills in. The 10 pixel margin leaves room
    // for ink that strays to the left or above, so the checks below can see it.
    RECT calc{10, 10, 10 + c.width, 10};
    const int height = DrawTextA(canvas.dc, c.text, -1, &calc, c.format | DT_CALCRECT);
    // The return value and the rectangle report the same height in two ways, and they must agree.
    EXPECT_EQ(height, calc.bottom - calc.top);
    EXPECT_GT(calc.right, calc.left);
    EXPECT_LE(calc.right - calc.left, c.width);
    // Drawn into the computed rectangle the text loses nothing to clipping.
    RECT box = calc;
    DrawTextA(canvas.dc, c.text, -1, &box, c.format);
    const std::vector<COLORREF> clipped = canvas.Pixels();
    // Has to be read before Clear wipes the clipped drawing.
    const RECT ink = canvas.Ink();
    canvas.Clear();
    // DrawTextA takes a pointer to a rectangle it may write to, so each drawing gets a fresh copy
    // and calc stays usable for the comparisons.
    box = calc;
    DrawTextA(canvas.dc, c.text, -1, &box, c.format | DT_NOCLIP);
    EXPECT_EQ(canvas.Pixels(), clipped);
    EXPECT_GE(ink.left, calc.left);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.right, calc.right + 1);  // antialiasing may touch the next column
    EXPECT_LE(ink.bottom, calc.bottom);
  }
  DeleteObject(font);
}

// As in a multi-line edit field (DT_EDITCONTROL), a word wider than the box
// is broken inside it: after a hyphen that fits, else where the line is
// full. Without it the word keeps a line of its own and runs past the box.
TEST(DrawText, AnEditControlsWrapBreaksWordsWiderThanTheBox) {
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  Canvas canvas(200, 200);
  SelectObject(canvas.dc, font);
  // Measures in whatever font the canvas holds, so it is right only after the SelectObject above.
  auto width = [&](const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, text, static_cast<int>(std::strlen(text)), &size);
    return static_cast<int>(size.cx);
  };
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas.dc, &tm);
  // Wide enough for "Double-" with 3 pixels to spare, but not for the whole word. The assertion
  // below stops the test if the font breaks that, as the cases would then prove nothing.
  const int room = width("Double-") + 3;
  ASSERT_GT(width("Double-click"), room);
  constexpr UINT kWrap = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  struct Case {
    const char* text;
    UINT format;
    // Whether the ink is expected to stay between the left and right sides of the box.
    bool inside;
  };
  // The first text can break after its hyphen, the second has none and must break where the line
  // is full, and the third lacks DT_EDITCONTROL and so must run past the box.
  const Case cases[] = {
      {"Double-click to add Images", kWrap | DT_EDITCONTROL, true},
      {"Doubleclicktoadd", kWrap | DT_EDITCONTROL, true},
      {"Double-click to add Images", kWrap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    canvas.Clear();
    RECT box{20, 10, 20 + room, 190};
    // DT_NOCLIP is what makes an overrun visible. With clipping no ink could leave the box, and
    // the third case could not be told from the first.
    DrawTextA(canvas.dc, c.text, -1, &box, c.format | DT_NOCLIP);
    const RECT ink = canvas.Ink();
    const bool inside = ink.left >= box.left && ink.right <= box.right + 1;  // antialiasing may touch one more column
    EXPECT_EQ(inside, c.inside) << ink.left << ".." << ink.right << " in " << box.left << ".." << box.right;
    RECT calc = box;
    DrawTextA(canvas.dc, c.text, -1, &calc, c.format | DT_CALCRECT);
    // The measured width is checked only for texts that stay inside; for the other the measurement
    // is left open.
    if (c.inside) {
      EXPECT_LE(calc.right, box.right);
    }
  }
  // The hyphen ends the first line: it shows "Double-" as drawn alone.
  canvas.Clear();
  RECT box{20, 10, 20 + room, 190};
  DrawTextA(canvas.dc, "Double-click to add Images", -1, &box, kWrap | DT_EDITCONTROL);
  std::vector<COLORREF> wrapped, alone;
  // Takes just the rows of the first text line, across the full canvas width, so the horizontal
  // position is compared along with the letters.
  for (int y = box.top; y < box.top + tm.tmHeight; ++y)
    for (int x = 0; x < canvas.width; ++x) wrapped.push_back(GetPixel(canvas.dc, x, y));
  canvas.Clear();
  // Uses the same box and the same centring, so the lone word lands where the first wrapped line
  // should be.
  DrawTextA(canvas.dc, "Double-", -1, &box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  for (int y = box.top; y < box.top + tm.tmHeight; ++y)
    for (int x = 0; x < canvas.width; ++x) alone.push_back(GetPixel(canvas.dc, x, y));
  EXPECT_EQ(wrapped, alone);
  DeleteObject(font);
}

// A path too long for its line keeps its file name and cuts the folders
// from their end, "..." standing for what went.
TEST(DrawText, PathEllipsisKeepsTheFileNameAndCutsTheFolders) {
  // The name carries its leading slash, because the dots go directly in front of that slash.
  const std::string folders = "/home/someone/Music/a long folder name", name = "/song of the evening.mp3";
  const std::string path = folders + name;
  Canvas canvas(400, 40);
  SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  auto width = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // The room is built from the widths of the parts that should survive, so the expected cut falls
  // after "/home/so" whatever the font's exact widths are.
  const int room = width(name) + width("...") + width("/home/so");
  // The result if not even one character of the folders fits; the loop replaces it as soon as a
  // longer text does.
  std::string expected = "..." + name;
  // Drops one character at a time from the end of the folders, so the first text that fits is the
  // longest. It starts with all 38 characters and should stop at the 8 of "/home/so".
  for (size_t keep = folders.size(); keep > 0; --keep)
    if (width(folders.substr(0, keep) + "..." + name) <= room) {
      expected = folders.substr(0, keep) + "..." + name;
      break;
    }
  // Checks the test's own search: the room must give that very cut, or the picture below would be
  // compared with a text other than the intended one.
  ASSERT_NE(expected.find("/home/so..."), std::string::npos);
  RECT box{0, 0, room, 40};
  DrawTextA(canvas.dc, path.c_str(), -1, &box, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  const std::vector<COLORREF> shortened = canvas.Pixels();
  canvas.Clear();
  box = RECT{0, 0, room, 40};
  // Drawn without DT_PATH_ELLIPSIS, so the dots here are plain text and the picture is independent
  // of the shortening under test.
  DrawTextA(canvas.dc, expected.c_str(), -1, &box, DT_SINGLELINE);
  EXPECT_EQ(shortened, canvas.Pixels());
  // A path that fits is drawn whole.
  canvas.Clear();
  // The full canvas width, so that the name alone fits easily and the flag should change nothing.
  box = RECT{0, 0, 400, 40};
  DrawTextA(canvas.dc, name.c_str(), -1, &box, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  const std::vector<COLORREF> whole = canvas.Pixels();
  canvas.Clear();
  DrawTextA(canvas.dc, name.c_str(), -1, &box, DT_SINGLELINE);
  EXPECT_EQ(whole, canvas.Pixels());
}

TEST(DrawText, ExtentMetricsAndWrapping) {
  Canvas canvas(200, 100);
  SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "Width", 5, &size));
  RECT calc{0, 0, 200, 0};
  DrawTextA(canvas.dc, "Width", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  // The rectangle starts at 0, so its right side is the text width, and both ways of measuring
  // must give the same number.
  EXPECT_EQ(calc.right, size.cx);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
  EXPECT_EQ(tm.tmHeight, size.cy);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // Two lines when the words do not fit one.
  RECT narrow{0, 0, size.cx + 2, 0};
  // The box holds one "Width" and 2 pixels more, so the second word moves to a new line. The
  // return value is the height of both lines, with no extra space between them.
  EXPECT_EQ(DrawTextA(canvas.dc, "Width Width", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
  // The prefix character takes no room.
  RECT plain{0, 0, 200, 0}, prefixed{0, 0, 200, 0};
  DrawTextA(canvas.dc, "Open", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  DrawTextA(canvas.dc, "&Open", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(plain.right, prefixed.right);
}

TEST(DrawText, VerticalCentringAndTextColours) {
  Canvas canvas(100, 40);
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT box{0, 0, 100, 40};
  DrawTextA(canvas.dc, "IIII", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const RECT ink = canvas.Ink();
  // The tolerance allows for the line being centred as a whole: its height includes room for
  // descenders, which this text does not use, so the ink sits a little off the middle.
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 4);
  EXPECT_NEAR((ink.left + ink.right) / 2, 50, 3);
  bool red = false;
  // One pixel of pure red is enough, as the edges of a stroke may be mixed with the background.
  for (int x = ink.left; x < ink.right && !red; ++x)
    red = GetPixel(canvas.dc, x, (ink.top + ink.bottom) / 2) == RGB(255, 0, 0);
  EXPECT_TRUE(red);
}

TEST(Drawing, ShapesPixelsAndBlits) {
  Canvas canvas(40, 30);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The previous brush and pen are kept so they can be selected again before the test's own are
  // deleted.
  HGDIOBJ oldBrush = SelectObject(canvas.dc, blue);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(canvas.dc, red);
  // The right and bottom coordinates are exclusive: the shape covers columns 2 to 11 and rows 2 to
  // 9, with the outline drawn inside that area.
  Rectangle(canvas.dc, 2, 2, 12, 10);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(255, 0, 0));   // outline
  EXPECT_EQ(GetPixel(canvas.dc, 11, 9), RGB(255, 0, 0));  // right and bottom edges are inside
  EXPECT_EQ(GetPixel(canvas.dc, 12, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 255));  // fill
  MoveToEx(canvas.dc, 20, 1, nullptr);
  LineTo(canvas.dc, 30, 1);
  EXPECT_EQ(GetPixel(canvas.dc, 29, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 30, 1), RGB(255, 255, 255));  // the end point is not drawn
  // Three different channel values, so a swap of red and blue would be noticed.
  SetPixel(canvas.dc, 35, 25, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 35, 25), RGB(1, 2, 3));

  Canvas copy(40, 30);
  BitBlt(copy.dc, 0, 0, 40, 30, canvas.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(copy.Pixels(), canvas.Pixels());
  copy.Clear();
  // Halves the picture: target pixel (3, 3) comes from around source (6, 6), which lies well
  // inside the blue fill.
  StretchBlt(copy.dc, 0, 0, 20, 15, canvas.dc, 0, 0, 40, 30, SRCCOPY);
  EXPECT_EQ(GetPixel(copy.dc, 3, 3), RGB(0, 0, 255));
  // BLACKNESS ignores the selected brush. A size of 5 covers columns and rows 0 to 4, so (4, 4) is
  // the last pixel changed.
  PatBlt(copy.dc, 0, 0, 5, 5, BLACKNESS);
  EXPECT_EQ(GetPixel(copy.dc, 4, 4), RGB(0, 0, 0));
  SelectObject(canvas.dc, oldBrush);
  SelectObject(canvas.dc, oldPen);
  DeleteObject(blue);
  DeleteObject(red);
  // Pins the button face colour to one fixed value rather than to a setting of the desktop.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

// In the XOR mode a rectangle changes each pixel of it once (outline or
// fill), so drawing it again leaves what was there, as a rubber band needs;
// a dotted pen changes only its dots.
TEST(Drawing, ARectangleDrawnTwiceInTheXorModeTakesItselfAway) {
  // The colours are mixed bit by bit: under ^ ink is RGB(186, 238, 37), as 58 ^ 128 = 186, 110 ^
  // 128 = 238 and 165 ^ 128 = 37. Under ^ fill changes green alone, from 110 to 145.
  const COLORREF under = RGB(58, 110, 165), ink = RGB(0x80, 0x80, 0x80), fill = RGB(0, 255, 0);
  const struct {
    const char* name;
    int style, width;
    bool filled;
  } cases[] = {{"dotted", PS_DOT, 1, false}, {"solid and filled", PS_SOLID, 1, true}, {"wide", PS_SOLID, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(40, 30);
    RECT all{0, 0, 40, 30};
    HBRUSH background = CreateSolidBrush(under);
    FillRect(canvas.dc, &all, background);
    // FillRect takes the brush as an argument and the test never selects it, so it can go at once.
    DeleteObject(background);
    const std::vector<COLORREF> before = canvas.Pixels();
    HPEN pen = CreatePen(c.style, c.width, ink);
    // An unfilled case borrows the stock null brush, which is not the test's to delete; hence the
    // condition at the end of the loop.
    HBRUSH brush = c.filled ? CreateSolidBrush(fill) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
    // SetROP2 returns the mode it replaces, so this also checks that a new context starts with
    // R2_COPYPEN.
    EXPECT_EQ(SetROP2(canvas.dc, R2_XORPEN), R2_COPYPEN);
    // Covers columns 5 to 30 and rows 4 to 20. Where two sides meet, the corner must be changed a
    // single time: a second XOR would turn it back to the background.
    Rectangle(canvas.dc, 5, 4, 31, 21);
    const COLORREF edge = under ^ ink;
    EXPECT_EQ(GetPixel(canvas.dc, 5, 4), edge);  // the corner is changed once
    EXPECT_EQ(GetPixel(canvas.dc, 31, 21), under);
    EXPECT_EQ(GetPixel(canvas.dc, 18, 12), c.filled ? under ^ fill : under);
    int changed = 0;
    // Counts the changed pixels along the top side, which is 31 - 5 = 26 wide. A solid pen must
    // change all of them, a dotted one roughly half.
    for (int x = 5; x < 31; ++x) changed += GetPixel(canvas.dc, x, 4) == edge;
    if (c.style == PS_DOT) {
      EXPECT_GT(changed, 8);
      EXPECT_LT(changed, 20);
    } else {
      EXPECT_EQ(changed, 26);
      // One pixel in from the corner: still outline for the 2 wide pen, already fill for the
      // filled case, and otherwise untouched.
      EXPECT_EQ(GetPixel(canvas.dc, 6, 5), c.width == 2 ? edge : c.filled ? under ^ fill : under);
    }
    // The same pen, brush and mode must hit the same pixels again. For the dotted pen this means
    // the pattern has to start at the same place, or the dots would not cancel.
    Rectangle(canvas.dc, 5, 4, 31, 21);
    EXPECT_EQ(canvas.Pixels(), before);
    SelectObject(canvas.dc, oldPen);
    SelectObject(canvas.dc, oldBrush);
    DeleteObject(pen);
    if (c.filled) DeleteObject(brush);
  }
}

TEST(Drawing, DiagonalCrossHatchOverTheBackgroundColourOrOverWhatIsThere) {
  Canvas canvas(16, 16);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  ASSERT_NE(hatch, nullptr);
  // The style number after the last one tested here must be refused with a null handle.
  EXPECT_EQ(CreateHatchBrush(HS_DIAGCROSS + 1, 0), nullptr);
  RECT all{0, 0, 16, 16};
  // A new context paints backgrounds opaquely, so the gaps between the hatch lines take this
  // colour.
  SetBkColor(canvas.dc, RGB(0, 0, 200));
  FillRect(canvas.dc, &all, hatch);
  // Both diagonals of every 8 x 8 tile, the rest the background colour.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The first test is the diagonal falling to the right, the second the one rising. In a tile
      // (3, 3) is on the first, (3, 4) on the second as 3 + 4 = 7, and (1, 3) is on neither.
      const bool line = x % 8 == y % 8 || x % 8 + y % 8 == 7;
      ASSERT_EQ(GetPixel(canvas.dc, x, y), line ? RGB(200, 0, 0) : RGB(0, 0, 200)) << x << "," << y;
    }
  canvas.Clear();
  // In this mode the gaps are left alone, so the white from Clear shows through at (1, 3).
  SetBkMode(canvas.dc, TRANSPARENT);
  FillRect(canvas.dc, &all, hatch);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 3), RGB(255, 255, 255));
  DeleteObject(hatch);
}

TEST(Dib, SectionRecordColourTableAndRowOrder) {
  // BITMAPINFO declares room for a single colour, so the header and the four 4-byte table entries
  // are laid out in a buffer of the right size.
  std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 4 * 4);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  // 5 x 3 pixels at 8 bits with 4 colours in use. The positive height makes the rows bottom-up,
  // and BI_RGB lets the image size stay 0.
  bi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 5, 3, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  // RGBQUAD stores blue first: index 1 is red, 2 is green and 3 is blue.
  RGBQUAD colors[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  std::memcpy(bi->bmiColors, colors, sizeof colors);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  ASSERT_NE(bits, nullptr);
  DIBSECTION ds{};
  // The size passed in picks the record: a DIB section answers with the full DIBSECTION here, and
  // with the plain BITMAP part when asked for that size below.
  ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);  // rows padded to 4 bytes
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 4u);
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(section, sizeof bm, &bm), static_cast<int>(sizeof bm));

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  RGBQUAD table[4] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, table), 4u);
  EXPECT_EQ(table[3].rgbBlue, 255);
  // Bottom-up: the first row in memory is the bottom row.
  static_cast<unsigned char*>(bits)[0] = 1;
  // The byte just written is colour index 1, red. In a picture 3 rows high the first memory row
  // shows at y = 2.
  EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 0, 0));
  SetPixel(dc, 4, 0, RGB(0, 0, 255));
  // The other direction: drawing blue stores table index 3 in memory. The top row is memory row 2,
  // and with 8 bytes a row pixel 4 lies at byte 2 * 8 + 4 = 20.
  EXPECT_EQ(static_cast<unsigned char*>(bits)[2 * 8 + 4], 3);
  // Order matters: the section leaves the context first, as it could not be deleted while still
  // selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
}

TEST(Dib, StretchDIBitsDrawsBottomUpPixelsTheRightWayUp) {
  const unsigned char pixels[2 * 4] = {0, 0, 255, 0, /* bottom row: red */ 0, 0, 0, 0};
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  Canvas canvas(4, 4);
  // The result counts the source rows, 2, not the 4 rows they are stretched over. Each source row
  // fills two rows of the canvas, red below and black above.
  EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 1, 2, pixels, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(canvas.dc, 1, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(0, 0, 0));
}

// 32-bit frames copied at their size land exactly, whatever their unused
// fourth byte holds; the row order and negative extents decide which way up.
TEST(Dib, StretchDIBitsCopiesThirtyTwoBitRowsExactly) {
  constexpr int kWidth = 3, kHeight = 2;
  // Memory rows: row 0 then row 1; the fourth bytes are not 255.
  const unsigned char pixels[kWidth * kHeight * 4] = {10, 20, 30, 0,   40, 50, 60, 7, 70, 80, 90, 0,
                                                      11, 21, 31, 128, 41, 51, 61, 0, 71, 81, 91, 255};
  // The colour stored at a memory position, whichever way up it will be shown. The bytes lie blue,
  // green, red, so they are turned round for RGB.
  auto memory = [&](int row, int column) {
    const unsigned char* p = pixels + (row * kWidth + column) * 4;
    return RGB(p[2], p[1], p[0]);
  };
  struct Case {
    const char* name;
    LONG dibHeight;
    int width, srcY, srcHeight;
    // How the picture on the canvas relates to the memory order: upside down, mirrored, or
    // neither.
    bool rowsReversed, columnsReversed;
  };
  // A positive DIB height puts memory row 0 at the bottom, so the plain copy shows the rows
  // reversed. Reading upwards from the far edge, with source y 2 and height -2, turns them once
  // more, and memory order appears on the canvas.
  const Case cases[] = {
      {"bottom-up read with a negative height", kHeight, kWidth, kHeight, -kHeight, false, false},
      {"bottom-up", kHeight, kWidth, 0, kHeight, true, false},
      {"top-down", -kHeight, kWidth, 0, kHeight, false, false},
      {"top-down to a negative width", -kHeight, -kWidth, 0, kHeight, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, c.dibHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Canvas canvas(kWidth, kHeight);
    // A negative width runs to the left from its origin, so the origin has to be the right edge,
    // 3, for the mirrored picture to land on the canvas.
    const int x = c.width < 0 ? kWidth : 0;
    // The returned row count is positive even when the source height was given as negative.
    ASSERT_EQ(StretchDIBits(canvas.dc, x, 0, c.width, kHeight, 0, c.srcY, kWidth, c.srcHeight, pixels, &bi,
                            DIB_RGB_COLORS, SRCCOPY),
              kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int column = 0; column < kWidth; ++column)
        EXPECT_EQ(GetPixel(canvas.dc, column, y),
                  memory(c.rowsReversed ? kHeight - 1 - y : y, c.columnsReversed ? kWidth - 1 - column : column))
            << column << "," << y;
  }
}

// HALFTONE: pixels repeated when enlarging, covered pixels averaged when
// shrinking, 24- and 32-bit rows read where they lie. The source rectangle
// counts rows from the first row in memory: a top-down picture's part is
// named as it is seen.
TEST(Dib, HalftoneStretchRepeatsAveragesAndCountsRowsFromTheFirstInMemory) {
  constexpr int kSide = 4;
  // Memory row r, column c: blue 10 * c, green 10 * r, red 100 + c + r.
  auto value = [](int row, int column, int channel) {
    return channel == 0 ? 10 * column : channel == 1 ? 10 * row : 100 + column + row;
  };
  struct Case {
    const char* name;
    int bitsPerPixel;
    LONG dibHeight;
    RECT from;  // source rectangle: x, y (memory rows), width, height
    SIZE to;
  };
  const Case cases[] = {
      {"top-down 32-bit part, 1:1", 32, -kSide, {1, 1, 2, 2}, {2, 2}},
      {"top-down 24-bit part, tripled", 24, -kSide, {1, 2, 2, 2}, {6, 6}},
      {"bottom-up 32-bit part, halved", 32, kSide, {0, 0, 4, 2}, {2, 1}},
      {"top-down 24-bit whole, a third bigger and halved", 24, -kSide, {0, 0, 4, 4}, {6, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bytes = c.bitsPerPixel / 8;
    // Rounds a row up to a multiple of 4 bytes, as DIB rows require. With 4 pixels this gives 12
    // bytes for 24-bit rows and 16 for 32-bit ones.
    const int stride = (kSide * bytes + 3) & ~3;
    // The 0xEE stays in the fourth byte of the 32-bit pixels, so taking that byte for a colour
    // would show in the result.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * kSide, 0xEE);
    for (int r = 0; r < kSide; ++r)
      for (int col = 0; col < kSide; ++col)
        for (int ch = 0; ch < 3; ++ch)
          pixels[r * stride + col * bytes + ch] = static_cast<unsigned char>(value(r, col, ch));
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{
        sizeof(BITMAPINFOHEADER), kSide, c.dibHeight, 1, static_cast<WORD>(c.bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
    Canvas canvas(8, 8);
    SetStretchBltMode(canvas.dc, HALFTONE);
    // The source RECT carries width and height in right and bottom. The target starts at (1, 1) to
    // leave a white border that would reveal drawing outside it.
    ASSERT_EQ(StretchDIBits(canvas.dc, 1, 1, c.to.cx, c.to.cy, c.from.left, c.from.top, c.from.right, c.from.bottom,
                            pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY),
              c.from.bottom);
    const bool bottomUp = c.dibHeight > 0;
    for (int y = 0; y < c.to.cy; ++y)
      for (int x = 0; x < c.to.cx; ++x) {
        // The source area under this pixel, in picture rows seen top first.
        const double x0 = x * double(c.from.right) / c.to.cx, x1 = (x + 1) * double(c.from.right) / c.to.cx;
        const double y0 = y * double(c.from.bottom) / c.to.cy, y1 = (y + 1) * double(c.from.bottom) / c.to.cy;
        double sum[3] = {0, 0, 0}, area = 0;
        // Each axis decides by itself, since the last case enlarges the width from 4 to 6 while it
        // halves the height.
        const bool shrinkX = c.to.cx < c.from.right, shrinkY = c.to.cy < c.from.bottom;
        for (int sy = 0; sy < c.from.bottom; ++sy)
          for (int sx = 0; sx < c.from.right; ++sx) {
            // When shrinking, the weight is the length of the overlap between the source pixel and
            // the span. Otherwise the one pixel under the middle of the span gets weight 1: for 4
            // columns made into 6, target column 1 spans 0.67 to 1.33 and takes column 1.
            double wx = shrinkX ? std::max(0.0, std::min(x1, sx + 1.0) - std::max(x0, double(sx)))
                                : (sx == static_cast<int>((x0 + x1) / 2) ? 1.0 : 0.0);
            double wy = shrinkY ? std::max(0.0, std::min(y1, sy + 1.0) - std::max(y0, double(sy)))
                                : (sy == static_cast<int>((y0 + y1) / 2) ? 1.0 : 0.0);
            // Turns a row counted from the top of the picture into a memory row. For the bottom-up
            // case, with top 0 and height 2, picture row 0 is memory row 1.
            const int memoryRow = bottomUp ? c.from.top + c.from.bottom - 1 - sy : c.from.top + sy;
            for (int ch = 0; ch < 3; ++ch) sum[ch] += wx * wy * value(memoryRow, c.from.left + sx, ch);
            // Dividing by the summed weights gives the mean. In the halved case the first pixel
            // averages columns 0 and 1 of rows 0 and 1: blue 5, green 5, red 101.
            area += wx * wy;
          }
        const COLORREF shown = GetPixel(canvas.dc, 1 + x, 1 + y);
        // Half a step for rounding to a whole number, in either direction, and a little more for
        // the floating-point arithmetic.
        EXPECT_NEAR(GetBValue(shown), sum[0] / area, 0.51) << x << "," << y;
        EXPECT_NEAR(GetGValue(shown), sum[1] / area, 0.51) << x << "," << y;
        EXPECT_NEAR(GetRValue(shown), sum[2] / area, 0.51) << x << "," << y;
      }
    // Nothing outside the target rectangle.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 1 + c.to.cx, 1 + c.to.cy), RGB(255, 255, 255));
  }
}

// A large stretch is shared among threads in bands of rows: every band
// gives the same means as a small one would.
TEST(Dib, LargeHalftoneShrinksGiveBlockMeansInEveryBand) {
  // The whole factor makes each target pixel the plain mean of 3 x 3 source pixels, and the result
  // is 800 x 600.
  constexpr int kWidth = 2400, kHeight = 1800, kFactor = 3;
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  // The three channels follow different patterns over x and y, so a band that reads from a wrong
  // row gives other means. The low byte is blue, then green, then red.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) |
                                                    static_cast<uint32_t>(((x ^ y) & 0xFF) << 8) |
                                                    static_cast<uint32_t>((y & 0xFF) << 16);
  BITMAPINFO bi{};
  // The negative height makes the picture top-down, so memory row y is also picture row y and the
  // check below needs no turning.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  Canvas canvas(kWidth / kFactor, kHeight / kFactor);
  SetStretchBltMode(canvas.dc, HALFTONE);
  ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, canvas.width, canvas.height, 0, 0, kWidth, kHeight, pixels.data(), &bi,
                          DIB_RGB_COLORS, SRCCOPY),
            kHeight);
  // Looks at 47 rows of 73 pixels, spread over the full height, instead of all 480,000 pixels.
  for (int y = 0; y < canvas.height; y += 13)
    for (int x = 0; x < canvas.width; x += 11) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < kFactor; ++dy)
        for (int dx = 0; dx < kFactor; ++dx) {
          // The block for target pixel (x, y) starts at source (3x, 3y).
          const uint32_t p = pixels[static_cast<size_t>(y * kFactor + dy) * kWidth + x * kFactor + dx];
          for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      const COLORREF shown = GetPixel(canvas.dc, x, y);
      ASSERT_NEAR(GetBValue(shown), sum[0] / 9.0, 0.6) << x << "," << y;
      ASSERT_NEAR(GetGValue(shown), sum[1] / 9.0, 0.6) << x << "," << y;
      ASSERT_NEAR(GetRValue(shown), sum[2] / 9.0, 0.6) << x << "," << y;
    }
}

TEST(Resources, BitmapsIconsAndMenusComeFromTheModule) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  HBITMAP picture = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_PICTURE));
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  GetObjectA(picture, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 24);
  DeleteObject(picture);

  // An 8-bit BMP stays an 8-bit DIB section with its colour table.
  HBITMAP palette =
      static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(IDB_PALETTE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(palette, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(palette, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  // A positive height means the section's rows are bottom-up, while GetPixel below still counts
  // from the top.
  EXPECT_GT(ds.dsBmih.biHeight, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, palette);
  RGBQUAD table[4];
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, table), 4u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));  // top row
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 255, 0));  // bottom row
  // The bitmap was never deselected by hand; deleting the context lets go of it, so it has to come
  // before DeleteObject.
  DeleteDC(dc);
  DeleteObject(palette);
  // An id that the module is expected not to hold gives a null handle.
  EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(999)), nullptr);

  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(IDI_PICTURE));
  ASSERT_NE(icon, nullptr);
  Canvas canvas(40, 40);
  EXPECT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 32, 24, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(255, 0, 0));
  DestroyIcon(icon);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  HCURSOR pointer = LoadCursorA(module, MAKEINTRESOURCEA(IDCUR_POINTER));
  ASSERT_NE(pointer, nullptr);
  ICONINFO ii{};
  // GetIconInfo hands the caller new copies of the picture and mask bitmaps, which is why both are
  // deleted below.
  ASSERT_TRUE(GetIconInfo(pointer, &ii));
  // False marks a cursor, for which the hotspot fields have a meaning.
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 3u);
  EXPECT_EQ(ii.yHotspot, 5u);
  HDC pixels = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(pixels, ii.hbmColor);
  EXPECT_EQ(GetPixel(pixels, 1, 1), RGB(255, 255, 255));  // rows come top row first
  EXPECT_EQ(GetPixel(pixels, 8, 8), RGB(0, 0, 0));
  SelectObject(pixels, previous);
  DeleteDC(pixels);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyCursor(pointer);
  EXPECT_NE(LoadIconA(nullptr, IDI_QUESTION), nullptr);

  HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(IDM_OPEN));
  // MF_BYCOMMAND looks the item up by its id, in submenus as well, so the top menu can be asked
  // directly.
  EXPECT_TRUE(GetMenuState(menu, IDM_EXIT, MF_BYCOMMAND) & MF_GRAYED);
  char text[16];
  GetMenuStringA(menu, IDM_HELP, text, sizeof text, MF_BYCOMMAND);
  // The stored text keeps its prefix character; it is taken out only when the text is drawn.
  EXPECT_STREQ(text, "&Help");
  // The hook answers in place of a user's choice, and TPM_RETURNCMD makes the call return the
  // chosen id. It is removed again afterwards so that it cannot answer for later tests.
  VrSetPopupMenuHook([](HMENU) { return static_cast<UINT>(IDM_OPEN); });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), IDM_OPEN);
  VrSetPopupMenuHook(nullptr);
  // Also destroys the submenu, so file must not be used after this.
  DestroyMenu(menu);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator counts what the process holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes currently allocated in the process. The branches count by different means, so a reading is
// useful only when compared with another from the same build.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A module's icons and cursors are shared: every load of one resource gives
// the same handle, which a caller's destroy leaves alone, so loading them
// again and again costs nothing.
TEST(Resources, IconsAndCursorsOfAModuleAreLoadedOnceAndShared) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  struct Case {
    const char* what;
    // Wraps the different load calls in one signature, so the loop below can treat them alike.
    std::function<HANDLE()> load;
  };
  const Case cases[] = {
      {"icon", [&] { return static_cast<HANDLE>(LoadIconA(module, MAKEINTRESOURCEA(IDI_PICTURE))); }},
      {"cursor", [&] { return static_cast<HANDLE>(LoadCursorA(module, MAKEINTRESOURCEA(IDCUR_POINTER))); }},
      {"shared image",
       [&] { return LoadImageA(module, MAKEINTRESOURCEA(IDI_PICTURE), IMAGE_ICON, 16, 16, LR_SHARED); }},
      {"standard cursor", [] { return static_cast<HANDLE>(LoadCursorA(nullptr, IDC_ARROW)); }},
  };
  constexpr int kLoads = 1000;
  // Small against the number of loads: even 17 bytes kept for each would come to 17,000 and go
  // over the 16,384 allowed.
  constexpr size_t kAllowedGrowth = 16 * 1024;  // one 32 x 32 picture alone is 4 KB
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE first = c.load();
    ASSERT_NE(first, nullptr);
    // Cursor handles go through the icon calls too, as Win32 lets the two be used interchangeably
    // there.
    DestroyIcon(static_cast<HICON>(first));
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(first), &ii)) << "destroyed by its caller";
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    // Read after the first load, so that whatever is kept for sharing is not counted as growth,
    // and after the copies from GetIconInfo are gone.
    const size_t before = AllocatedBytes();
    int same = 0;
    for (int i = 0; i < kLoads; ++i) same += c.load() == first;
    EXPECT_EQ(same, kLoads);
    EXPECT_LT(AllocatedBytes(), before + kAllowedGrowth);
  }
  // Another size of a shared icon is a picture of its own.
  EXPECT_NE(LoadImageA(module, MAKEINTRESOURCEA(IDI_PICTURE), IMAGE_ICON, 24, 24, LR_SHARED),
            LoadImageA(module, MAKEINTRESOURCEA(IDI_PICTURE), IMAGE_ICON, 16, 16, LR_SHARED));
  // Without LR_SHARED each load is the caller's own.
  HANDLE own = LoadImageA(module, MAKEINTRESOURCEA(IDI_PICTURE), IMAGE_ICON, 16, 16, 0);
  // Even with the same size as the shared picture, the private load must have a handle of its own,
  // as its owner destroys it next.
  EXPECT_NE(own, LoadImageA(module, MAKEINTRESOURCEA(IDI_PICTURE), IMAGE_ICON, 16, 16, LR_SHARED));
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(own)));
}

TEST(ImageLists, StripsSplitIntoPicturesWithTransparency) {
  // Starts with room for 2 pictures, so adding the 3 of the strip also makes the list grow.
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
  // Three 4 x 4 pictures side by side: white, green, white.
  Canvas strip(12, 4);
  RECT second{4, 0, 8, 4};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(strip.dc, &second, green);
  DeleteObject(green);
  // Takes the strip's bitmap out of its context while the list reads it, since a bitmap can be in
  // only one context at a time.
  SelectObject(strip.dc, strip.oldBitmap);
  // White becomes the transparent colour. The result is the index of the first picture added, 0,
  // and not their number.
  EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, RGB(255, 255, 255)), 0);
  // Puts the bitmap back and renews the saved handle, so that the canvas destructor finds things
  // as it expects.
  strip.oldBitmap = SelectObject(strip.dc, strip.bitmap);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  HIMAGELIST copy = ImageList_Duplicate(list);
  // The original goes before the copy is drawn, so the copy has to hold pictures of its own.
  ImageList_Destroy(list);
  Canvas target(8, 8);
  RECT all{0, 0, 8, 8};
  // Black tells a transparent pixel from a white one: white drawn by mistake would show.
  FillRect(target.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(ImageList_Draw(copy, 1, target.dc, 2, 2, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(0, 255, 0));
  EXPECT_TRUE(ImageList_Draw(copy, 0, target.dc, 2, 2, ILD_TRANSPARENT));  // all white: transparent
  EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(0, 255, 0));
  // The valid indices are 0 to 2, so drawing picture 5 must fail.
  EXPECT_FALSE(ImageList_Draw(copy, 5, target.dc, 0, 0, ILD_NORMAL));
  ImageList_Destroy(copy);
}

}  // namespace

namespace {

TEST(Drawing, AlphaBlendUsesTheSourcesOwnAlphaAndGradientsRunEdgeToEdge) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Premultiplied: an opaque red pixel and a half-transparent blue one.
  const unsigned char pixels[8] = {0, 0, 255, 255, 128, 0, 0, 128};
  std::memcpy(bits, pixels, sizeof pixels);
  HDC source = CreateCompatibleDC(nullptr);
  SelectObject(source, section);
  Canvas canvas(2, 1);
  // The constant alpha of 255 adds no fading, which leaves the alpha of each pixel to decide.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(canvas.dc, 0, 0, 2, 1, source, 0, 0, 2, 1, blend));
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
  // The source is already multiplied by its alpha, so only the white below is scaled: red is 0 +
  // 255 * 127 / 255 = 127, and blue 128 + 127 = 255.
  const COLORREF mixed = GetPixel(canvas.dc, 1, 0);
  EXPECT_NEAR(GetRValue(mixed), 127, 2);
  EXPECT_NEAR(GetBValue(mixed), 255, 1);
  // The section is still selected in this context, so the context goes first.
  DeleteDC(source);
  DeleteObject(section);

  Canvas gradient(11, 3);
  // Vertex colours are 16 bits wide, with the visible level in the high byte: 0xFF00 stands for
  // 255.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {11, 3, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(gradient.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetPixel(gradient.dc, 0, 1), RGB(0, 0, 0));
  // The last column must reach the end colour in full. Column 5 lies halfway between columns 0 and
  // 10, hence about 128 below.
  EXPECT_EQ(GetPixel(gradient.dc, 10, 1), RGB(255, 255, 255));
  EXPECT_NEAR(GetRValue(GetPixel(gradient.dc, 5, 1)), 128, 3);
}

}  // namespace

namespace {

TEST(SystemParameters, WorkAreaAndNonClientMetrics) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // The work area has to be the whole screen, with nothing set aside for a task bar.
  EXPECT_EQ(work.right - work.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(work.bottom - work.top, GetSystemMetrics(SM_CYSCREEN));
  NONCLIENTMETRICSA metrics{};
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));  // size not set
  // The call reads this field to learn which size of record the caller has, so it must be filled
  // in first.
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  // The same measures can be asked for in two ways, and both have to give the same numbers.
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(metrics.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
  EXPECT_NE(metrics.lfMessageFont.lfHeight, 0);
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &metrics, 0));
}

}  // namespace

namespace {

// Counts exact matches, so pixels mixed at the edge of a letter are left out.
int CountOf(HDC dc, int width, int height, COLORREF color) {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += GetPixel(dc, x, y) == color;
  return n;
}

TEST(DrawState, TextAsItIsGreyedOrInOneColour) {
  // The bitmap is made for the screen's context and is therefore a colour one; the context is
  // needed for nothing else and is released at once.
  HDC screen = GetDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(screen, 80, 30);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT all{0, 0, 80, 30};
  const auto clear = [&] { FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); };
  // DrawStateA takes its text as an LPARAM. The length of 0 passed with it means the string ends
  // at its null character.
  const LPARAM text = reinterpret_cast<LPARAM>("Mm");
  clear();
  SetTextColor(dc, RGB(0, 0, 0));
  // With width and height 0 the size is taken from the text itself.
  ASSERT_TRUE(DrawStateA(dc, nullptr, nullptr, text, 0, 2, 2, 0, 0, DST_TEXT | DSS_NORMAL));
  int normal = 0;  // the text's pixels: anything not left white
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) normal += GetPixel(dc, x, y) != RGB(255, 255, 255);
  EXPECT_GT(normal, 10);
  clear();
  ASSERT_TRUE(DrawStateA(dc, nullptr, nullptr, text, 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
  // The greyed text may leave no black at all; its pixels have to be in the system's shadow colour
  // instead.
  EXPECT_EQ(CountOf(dc, 80, 30, RGB(0, 0, 0)), 0);
  EXPECT_GT(CountOf(dc, 80, 30, GetSysColor(COLOR_3DSHADOW)), 10);
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  clear();
  ASSERT_TRUE(DrawStateA(dc, red, nullptr, text, 0, 2, 2, 0, 0, DST_TEXT | DSS_MONO));
  // The first count took anything not white and this one takes exact matches, so the two may
  // differ by up to a fifth.
  EXPECT_NEAR(CountOf(dc, 80, 30, RGB(200, 0, 0)), normal, normal / 5);
  DeleteObject(red);
  // A bitmap, at its own size.
  HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_PICTURE));
  clear();
  ASSERT_TRUE(DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture), 0, 0, 0, 0, 0, DST_BITMAP));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 40, 2), RGB(255, 255, 255));  // 32 wide
  DeleteObject(picture);
  // The bitmap can be deleted only after the context has given it up.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

}  // namespace

namespace {

TEST(Palettes, HalftoneHasTheColourCubeAndGreys) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE halftone = CreateHalftonePalette(dc);
  ASSERT_NE(halftone, nullptr);
  // With no buffer the call reports how many entries the palette has.
  EXPECT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
  PALETTEENTRY entries[256] = {};
  ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, entries), 256u);
  EXPECT_EQ(entries[0].peRed, 0);
  // The cube has 6 levels for each channel, so its last index is 6 * 6 * 6 - 1 = 215. The levels
  // are 255 / 5 = 51 apart, and blue changes fastest, which is why entry 1 has blue 51.
  EXPECT_EQ(entries[215].peRed, 255);  // the cube's white
  EXPECT_EQ(entries[215].peBlue, 255);
  EXPECT_EQ(entries[1].peBlue, 51);
  EXPECT_EQ(entries[220].peRed, entries[220].peGreen);  // a grey
  // Asks for 10 entries from index 250, but the palette ends at 255, so 6 come back.
  EXPECT_EQ(GetPaletteEntries(halftone, 250, 10, entries), 6u);
  HPALETTE old = SelectPalette(dc, halftone, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u);
  // Selecting the old palette returns the halftone one and takes it out of the context before it
  // is deleted.
  EXPECT_EQ(SelectPalette(dc, old, FALSE), halftone);
  DeleteDC(dc);
  DeleteObject(halftone);
}

}  // namespace

namespace {

// The record is zeroed first, so its fields are defined even if the call writes nothing.
BITMAP BitmapRecord(HGDIOBJ bitmap) {
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  return bm;
}

// A new memory context holds a 1 x 1 monochrome bitmap (the same one every
// context may hold); what is drawn on it is black or white.
TEST(MemoryDc, StartsWithOneMonochromePixel) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  for (HDC dc : {first, second}) {
    const BITMAP bm = BitmapRecord(GetCurrentObject(dc, OBJ_BITMAP));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
  }
  // Both contexts show the same handle, so the default bitmap is shared.
  EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), GetCurrentObject(second, OBJ_BITMAP));
  // A dark colour has to turn black and, below, a light one white, as one bit per pixel holds
  // nothing between.
  SetPixel(first, 0, 0, RGB(30, 0, 200));
  EXPECT_EQ(GetPixel(first, 0, 0), RGB(0, 0, 0));
  SetPixel(first, 0, 0, RGB(250, 240, 120));
  EXPECT_EQ(GetPixel(first, 0, 0), RGB(255, 255, 255));
  // The screen's context stays in colour, and bitmaps made for it too.
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  EXPECT_EQ(BitmapRecord(colour).bmBitsPixel, 32);
  // Bitmaps can be selected into memory contexts only, so the screen's context must refuse.
  EXPECT_EQ(SelectObject(screen, colour), nullptr);
  ReleaseDC(nullptr, screen);
  DeleteObject(colour);
  DeleteDC(first);
  DeleteDC(second);
}

// A bitmap is in one memory context at a time (saved states of it count);
// selecting it into a second fails and leaves that context as it was.
TEST(MemoryDc, BitmapIsSelectedIntoOneContextAtATime) {
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HBITMAP other = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HGDIOBJ firstDefault = SelectObject(first, bitmap);
  ASSERT_NE(firstDefault, nullptr);
  const HGDIOBJ secondDefault = GetCurrentObject(second, OBJ_BITMAP);
  // The steps run in order on the same two contexts, each starting from where the one before left
  // off. After each, the loop tries to select the bitmap into the second context.
  struct Step {
    const char* what;
    std::function<void()> act;
    HGDIOBJ firstShows;
    bool secondTakesIt;
  };
  const Step steps[] = {
      {"selected in the first", [] {}, bitmap, false},
      {"selected again in the first", [&] { EXPECT_EQ(SelectObject(first, bitmap), bitmap); }, bitmap, false},
      {"replaced, kept by a saved state",
       [&] {
         // The first saved state has number 1. It remembers the bitmap, so the second context is
         // still refused although the first now shows the other one.
         EXPECT_EQ(SaveDC(first), 1);
         EXPECT_EQ(SelectObject(first, other), bitmap);
       },
       other, false},
      {"back from the saved state", [&] { EXPECT_TRUE(RestoreDC(first, -1)); }, bitmap, false},
      {"given back", [&] { EXPECT_EQ(SelectObject(first, firstDefault), bitmap); }, firstDefault, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), step.firstShows);
    const HGDIOBJ taken = SelectObject(second, bitmap);
    // A refused selection returns null and changes nothing; a successful one returns what the
    // context held before.
    EXPECT_EQ(taken, step.secondTakesIt ? secondDefault : nullptr);
    EXPECT_EQ(GetCurrentObject(second, OBJ_BITMAP), step.secondTakesIt ? bitmap : secondDefault);
    // After the last step the first context has let go but the second has just taken the bitmap,
    // so it still cannot be deleted.
    EXPECT_FALSE(DeleteObject(bitmap));  // never while selected, in either
  }
  // Nothing holds the one the first context gave up after its restore.
  EXPECT_TRUE(DeleteObject(other));
  // Puts the default back, so the bitmap is free and the deletion at the end, which failed after
  // each step, has to succeed.
  SelectObject(second, secondDefault);
  DeleteDC(first);
  DeleteDC(second);
  EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace
