/*
 * Builds and places a caption line that can run at any angle. Render evaluates the sizes and both
 * angle tracks and passes them to the inherited Draw, which calls the overrides here to resolve
 * sizes, judge whether the mask is stale and rasterise it. The mask is a square whose side is the
 * character count times the larger font side, so the size methods and BuildGlyphMask must keep
 * using the same count and the same rule. Both angles are baked into the mask, so a new angle
 * means new glyphs.
 */
#include "titles/title_text_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/store/store_node.h"
#include "platform/utf16.h"
#include "titles/title_caption.h"

namespace {

// Angles are in tenths of a degree, as GDI fonts take them: 450 is 45 degrees, or pi/4 after the
// conversion in BuildGlyphMask.
constexpr double kTenthsPerHalfTurn = 1800.0;
constexpr UINT kFirstPrintable = 0x20;
constexpr int kWhite = 255;

// Length of the UTF-8 sequence at p and its code point.
size_t NextCharacter(const char* p, size_t left, UINT& code) {
  char32_t c = 0;
  const size_t length = VrDecodeUtf8(reinterpret_cast<const unsigned char*>(p), left, c);
  // The undecodable byte stands for itself and one byte is consumed, so the loops that step
  // through the text still advance.
  if (length == 0) {
    code = static_cast<unsigned char>(*p);
    return 1;
  }
  code = static_cast<UINT>(c);
  return length;
}

// Rounds half away from zero for positive angles and toward zero below.
int RoundAngle(double angle) { return int(std::trunc(angle + 0.5)); }

}  // namespace

int CountTitleCharacters(const char* text) {
  int count = 0;
  const size_t length = std::strlen(text);
  UINT code = 0;
  for (size_t i = 0; i < length; ++count) i += NextCharacter(text + i, length - i, code);
  return count;
}

// The size check looks at the width and height tracks as well, so the base Load has to come before
// LoadSizes. A missing angle child leaves its track as it was, and the angles are read even when
// no size key was found and the result is FALSE.
BOOL ClTitleTextRotate::Load(CTAFStoreNode* node, int arg) {
  if (!ClTitleText::Load(node, arg)) return FALSE;
  const BOOL sized = LoadSizes(node);
  CTAFNodeRef escapement(node->OpenChild("Escapement"));
  if (escapement) m_escapement.Load(escapement.get());
  CTAFNodeRef orientation(node->OpenChild("Orientation"));
  if (orientation) m_orientation.Load(orientation.get());
  return sized;
}

BOOL ClTitleTextRotate::Save(CTAFStoreNode* node, int arg) {
  if (!node || !SaveSizes(node) || !ClTitleText::Save(node, arg)) return FALSE;
  BOOL saved = TRUE;
  if (m_escapement.GetKeyCount()) {
    CTAFNodeRef child(node->OpenOrCreateChild("Escapement"));
    saved = child && m_escapement.Save(child.get());
  }
  if (m_orientation.GetKeyCount()) {
    CTAFNodeRef child(node->OpenOrCreateChild("Orientation"));
    saved = child && m_orientation.Save(child.get());
  }
  return saved;
}

// The angles must be in params before Draw, because both the staleness test and the mask builder
// read them there. The lock ends before the base Render, which also runs when there is no frame
// geometry.
void ClTitleTextRotate::Render(const TitleRenderContext& context) {
  TitleFrameGeometry geometry;
  if (GetFrameGeometry(context.frame, geometry)) {
    ClAutoLock lock(m_lock);
    TitleTextFrameParams params;
    EvaluateFrame(context, geometry, 1, &m_charWidth, &m_charHeight, params);
    params.escapement = m_escapement.GetValue(context.time);
    params.orientation = m_orientation.GetValue(context.time);
    Draw(geometry, params);
  }
  ClTitleObject::Render(context);
}

// A negative value means unset, and empty text leaves all four values as they came.
void ClTitleTextRotate::ResolveSize(double (&charSize)[2], double (&box)[2], const char* text, double aspect) {
  const int n = CountTitleCharacters(text);
  if (n == 0) return;
  double& cw = charSize[0];
  double& ch = charSize[1];
  double& bw = box[0];
  double& bh = box[1];
  // A given character size wins and the box only fills in. With 4 characters, aspect 2 and only ch
  // = 40, cw becomes 20 and each unset box side 4 x 40 = 160.
  if (cw >= 0.0 || ch >= 0.0) {
    if (cw < 0.0) cw = ch / aspect;
    if (ch < 0.0) ch = aspect * cw;
    const double side = n * std::max(cw, ch);
    if (bh < 0.0) bh = side;
    if (bw < 0.0) bw = side;
    return;
  }
  if (bw < 0.0 && bh < 0.0) return;
  // One side set stands for both.
  if (bw < 0.0) bw = bh;
  if (bh < 0.0) bh = bw;
  const double larger = std::min(bw, bh) / n;
  // The larger cell side must take the whole share, since the square is measured by it. A 400 x
  // 200 box with 4 characters gives 50: at aspect 2 the cell is 25 x 50, at aspect 0.5 it is 50 x
  // 25.
  if (aspect > 1.0) {
    ch = larger;
    cw = ch / aspect;
  } else {
    cw = larger;
    ch = cw * aspect;
  }
}

void ClTitleTextRotate::GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const {
  width = height = CountTitleCharacters(params.text) * std::max(params.charSize[0], params.charSize[1]);
}

double ClTitleTextRotate::EstimateGlyphArea(double fontWidth, double fontHeight,
                                            const TitleTextFrameParams& params) const {
  const double side = std::max(fontWidth, fontHeight) * CountTitleCharacters(params.text);
  return side * side;
}

// Comparing rounded angles avoids a rebuild for changes below the font's own resolution: 449.6 and
// 450.2 both count as 450.
bool ClTitleTextRotate::IsGlyphAngleStale(const TitleTextFrameParams& params) const {
  return RoundAngle(params.escapement) != m_lastEscapement || RoundAngle(params.orientation) != m_fontAngle;
}

bool ClTitleTextRotate::BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight) {
  const char* text = params.text;
  const size_t length = std::strlen(text);
  const int n = CountTitleCharacters(text);
  if (n == 0) return false;
  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(fontWidth, fontHeight, RoundAngle(params.orientation));
  // CreateTextFont sets m_fontWidth and m_fontHeight, so the font has to exist before the side is
  // computed.
  const int side = std::max(m_fontWidth, m_fontHeight) * n;
  HBITMAP bitmap = CreateBitmap(side, side, 1, 1, nullptr);
  if (!bitmap) {
    DeleteObject(font);
    return false;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const RECT all{0, 0, side, side};
  // A bitmap created without initial bits has undefined contents, so it must be cleared before any
  // glyph is drawn.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(kWhite, kWhite, kWhite));
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, 0);
  const double e = params.escapement * M_PI / kTenthsPerHalfTurn;
  const double o = params.orientation * M_PI / kTenthsPerHalfTurn;
  const double c = (side / 2) + 0.5;
  const int h = m_fontHeight / 2;
  size_t at = 0;
  for (int i = 0; i < n && at < length; ++i) {
    UINT code = 0;
    const size_t bytes = NextCharacter(text + at, length - at, code);
    INT advance = 0;
    GetCharWidth32A(dc, code, code, &advance);
    const int w = advance / 2;
    // Runs symmetrically inside -1 to 1. Four characters get -0.75, -0.25, 0.25 and 0.75, which on
    // a side of 400 puts their centres 100 pixels apart.
    const double t = (2.0 * i + 1.0) / n - 1.0;
    // The character centres lie evenly on the line through the middle in
    // the escapement's direction; the cell's half size, turned by the
    // orientation, centres each glyph on its point.
    const int x = int(std::trunc(c + t * side * 0.5 * std::cos(e) - (w * std::cos(o) + h * std::sin(o))));
    const int y = int(std::trunc(c - t * side * 0.5 * std::sin(e) - (-w * std::sin(o) + h * std::cos(o))));
    // One character at its top-left reference point, as a single-line
    // DrawTextA at {x, y, x, y} places it; a control character draws nothing.
    if (code >= kFirstPrintable) TextOutA(dc, x, y, text + at, int(bytes));
    at += bytes;
  }
  const bool expanded = ExpandBits(bitmap, side, side, m_glyphMask);
  // GDI objects must be selected out of the context before they are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteObject(font);
  if (expanded) m_lastEscapement = RoundAngle(params.escapement);
  return expanded;
}
