// Painting of the trimming strip: the ruler band, the hatched cut-off parts,
// the kept part, the ruler, the two markers and the cursor, from the
// strip's geometry and the skin's colours.
#include <algorithm>
#include <cstdlib>

#include "imaging/rgb.h"
#include "shell/framework/drawing.h"
#include "ui/classlib/dc.h"
#include "ui/classlib/gdi_objects.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/dialogs/waveform_view.h"

namespace {

// Skin colours.
constexpr int kBackColor = 0, kLightEdgeColor = 1, kDarkEdgeColor = 2, kTextColor = 7, kKeptColor = 20, kLineColor = 21;
constexpr TUISTYLE kModuleStyle = 4;
// Towards the middle: a level below this is moved lighter, else darker.
constexpr int kMiddleLevel = 129;
constexpr int kHatchShift = 35, kRuleShift = 70;
constexpr int kBandLighter = 60, kBandDarker = 10;
// The strip's lines and texts must stand out from its band and kept part by
// at least this difference of level; else the skin's text colour is taken.
constexpr int kLeastInkContrast = 64;
constexpr int kCursorHalfWidth = 7, kCursorHeight = 7;
constexpr int kTextGap = 2;
constexpr ClTime kTimecodeFrame(270000);

ClRgb FromColorRef(COLORREF c) { return ClRgb(GetRValue(c), GetGValue(c), GetBValue(c), 0); }
COLORREF ToColorRef(const ClRgb& c) { return RGB(c.bytes[0], c.bytes[1], c.bytes[2]); }

COLORREF Moved(COLORREF c, int amount) {
  ClRgb rgb = FromColorRef(c);
  rgb.Add(amount);
  return ToColorRef(rgb);
}

int Level(COLORREF c) { return FromColorRef(c).GetLevel(); }

struct StripColors {
  COLORREF back, light, dark, kept, hatch, rule, bandTop, bandBottom, ink;
};

StripColors SkinColors() {
  StripColors c{};
  c.back = TUIGetColor(kBackColor, kModuleStyle);
  c.light = TUIGetColor(kLightEdgeColor, kModuleStyle);
  c.dark = TUIGetColor(kDarkEdgeColor, kModuleStyle);
  c.kept = TUIGetColor(kKeptColor, kModuleStyle);
  // The marks move away from the nearer extreme: a kept colour of level 100 gets hatching 35 and
  // rules 70 lighter, one of level 200 gets them as much darker.
  const int toMiddle = Level(c.kept) < kMiddleLevel ? 1 : -1;
  c.hatch = Moved(c.kept, toMiddle * kHatchShift);
  c.rule = Moved(c.kept, toMiddle * kRuleShift);
  const bool darkBack = Level(c.back) < kMiddleLevel;
  // The band runs from a lighter to a darker shade on any skin, with the larger shift on the side
  // that has room: +60 and -10 on a dark back, +10 and -60 on a light one.
  c.bandTop = Moved(c.back, darkBack ? kBandLighter : kBandDarker);
  c.bandBottom = Moved(c.back, darkBack ? -kBandDarker : -kBandLighter);
  const COLORREF line = TUIGetColor(kLineColor, kModuleStyle);
  // Both differences must reach 64: a line of level 150 over a kept part of level 100 differs by
  // 50, so the text colour is used whatever the back is.
  const bool standsOut = std::abs(Level(line) - Level(c.kept)) >= kLeastInkContrast &&
                         std::abs(Level(line) - Level(c.back)) >= kLeastInkContrast;
  c.ink = standsOut ? line : TUIGetColor(kTextColor, kModuleStyle);
  return c;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

void Triangle(HDC dc, const POINT (&corners)[3], COLORREF fill) {
  CBrush brush;
  brush.CreateSolidBrush(fill);
  // Locals are destroyed in reverse order, so the guards end before the brush they select.
  CSelectGuard brushGuard(dc, brush);
  CSelectGuard penGuard(dc, ::GetStockObject(BLACK_PEN));
  ::Polygon(dc, corners, 3);
}

}  // namespace

// Paints from back to front, so later steps cover earlier ones: band, cut-off parts, kept part,
// ruler, markers and last the cursor. It reads the times without changing them and derives every
// column from the given client size, so Paint can aim it at the off-screen DC.
void CWaveformView::Draw(HDC dc, const RECT& client) const {
  const StripColors colors = SkinColors();
  const int width = client.right - client.left, height = client.bottom - client.top;
  const int bottom = height - 1;
  const int inX = WaveformColumn(m_times.in, m_times.length, width);
  const int outX = WaveformColumn(m_times.out, m_times.length, width);
  CDC target;
  target.Attach(dc);

  const RECT band{0, 0, width, kWaveformBandHeight};
  GradientFillRect(&target, band, colors.bandTop, colors.bandBottom, FALSE);
  {
    CBrush hatch;
    // A hatch brush paints just its lines; the opaque mode fills the gaps with the back colour.
    // Without it the previous picture, kept in the back buffer, would show through.
    hatch.CreateHatchBrush(HS_DIAGCROSS, colors.hatch);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, colors.back);
    // Fills leave out the right and bottom edges, so the three parts meet without overlapping:
    // with in at 100 and out at 300 on a width of 500 they cover 0 to 99, 100 to 299 and 300 to
    // 499.
    const RECT before{0, kWaveformBandHeight, inX, height}, after{outX, kWaveformBandHeight, width, height};
    ::FillRect(dc, &before, hatch);
    ::FillRect(dc, &after, hatch);
  }
  target.FillSolidRect(RECT{inX, kWaveformBandHeight, outX, height}, colors.kept);

  CPen rulePen, inkPen;
  rulePen.CreatePen(PS_SOLID, 1, colors.rule);
  inkPen.CreatePen(PS_SOLID, 1, colors.ink);
  {
    CSelectGuard pen(dc, inkPen);
    Line(dc, inX, bottom, outX, bottom);
  }
  {
    CSelectGuard pen(dc, rulePen);
    // Text must now be transparent, or each label would get a box in the back colour left from the
    // hatching.
    CSelectGuard font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colors.ink);
    for (ClTime t : WaveformRulerTimes(m_times.length)) {
      const int x = WaveformColumn(t, m_times.length, width);
      Line(dc, x, 0, x, height);
      char text[64] = "";
      // The line is already drawn, so a time that gives no text keeps its line and loses just the
      // label.
      if (!t.ToTimecode(text, sizeof text, kTimecodeFrame, 0)) continue;
      RECT at{x + kTextGap, kWaveformBandHeight, width, height};
      ::DrawTextA(dc, text, -1, &at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
  }

  const int marker = kWaveformMarkerSize;
  // Both triangles point into the kept part, where HitTestWaveform looks for them. With in at 100
  // and the bottom row at 59 the corners are (100,59), (109,59) and (100,50); the out marker
  // mirrors this.
  Triangle(dc, {{inX, bottom}, {inX + marker, bottom}, {inX, bottom - marker}}, colors.back);
  Triangle(dc, {{outX, bottom}, {outX - marker, bottom}, {outX, bottom - marker}}, colors.back);

  const int cursorX = WaveformColumn(m_times.cursor, m_times.length, width);
  {
    CSelectGuard pen(dc, inkPen);
    Line(dc, cursorX, 0, cursorX, height);
  }
  // The cursor's head points down from the top edge: at column 200 it spans 193 to 207 with its
  // tip at (200,7).
  Triangle(dc, {{cursorX - kCursorHalfWidth, 0}, {cursorX + kCursorHalfWidth, 0}, {cursorX, kCursorHeight}},
           colors.back);
  CPen light, dark;
  light.CreatePen(PS_SOLID, 1, colors.light);
  dark.CreatePen(PS_SOLID, 1, colors.dark);
  {
    CSelectGuard pen(dc, light);
    // The two edge lines run just inside the black outline, light on the left and dark on the
    // right, which gives the head a raised look. At column 200 they start at 195 and 205 and meet
    // towards (200,6).
    Line(dc, cursorX - kCursorHalfWidth + 2, 1, cursorX, kCursorHeight - 1);
  }
  {
    CSelectGuard pen(dc, dark);
    Line(dc, cursorX + kCursorHalfWidth - 2, 1, cursorX, kCursorHeight - 1);
  }
  // The DC belongs to the caller, so the wrapper lets go of it before being destroyed.
  target.Detach();
}
