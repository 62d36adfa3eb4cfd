/*
 * Lays out a caption as a block of word-wrapped lines, rasterises it once as a glyph mask and lets
 * later frames rescale that mask. Render takes the lock, evaluates the tracks and calls Draw. Draw
 * calls Layout only when there is no usable mask or the display aspect changed, then places the
 * scaled mask and blends the layers. Layout works in canvas pixels, with the character size from
 * ResolveSize or, for auto size, from the search in FitFont, and stores its results as fractions
 * of the canvas. A line count of 0 is the shared sign that the layout is stale. Vertical text is
 * laid out as a horizontal block and rotated at the end.
 */
#include "titles/title_text_multi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/store/store_node.h"
#include "imaging/pixel_ops.h"
#include "platform/utf16.h"
#include "titles/title_caption.h"

namespace {

// Load compares with this exact value, while the sizing code treats a negative size as not set.
constexpr double kUnset = -1.0;
constexpr int kDefaultLine = 2;
constexpr int kTabLength = 8;
// The fit accepts a block that fills at least this share of the format height; a format 100 high
// takes 80 to 100.
constexpr double kFitLowest = 0.8;
// Share of the spare room put before the lines, indexed by an alignment of 0, 1 or 2.
constexpr double kAlignFactors[] = {0.0, 0.5, 1.0};
// Fitting, line breaking and drawing share these flags, so that they wrap by the same rules.
// DT_NOPREFIX keeps an ampersand as a plain character.
constexpr UINT kWrapFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX | DT_NOFULLWIDTHCHARBREAK;
constexpr int kBitsPerByte = 8;
constexpr int kRowPaddingBits = 16;
constexpr int kWhite = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

ABC WidthsOf(HDC dc, UINT code) {
  ABC abc{};
  GetCharABCWidthsA(dc, code, code, &abc);
  return abc;
}

// The overhangs of the characters that reach furthest out of their cells,
// and those characters.
struct Overhangs {
  // The stored values are one pixel more than the raw overhang; leftChar and rightChar mean
  // something only when the matching flag is set.
  int left = 0;
  int right = 0;
  UINT leftChar = 0;
  UINT rightChar = 0;
  bool hasLeft = false;
  bool hasRight = false;
};

// Over every character of the text. The layout takes the largest 1 - A
// (and 1 - C), at least 0; the fit only counts a character whose -A (or -C)
// exceeds the value so far, and remembers it.
Overhangs MeasureOverhangs(HDC dc, const char* text, bool fitRule) {
  Overhangs o;
  std::unordered_map<UINT, bool> seen;
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n;) {
    UINT code = 0;
    i += DecodeTitleCharacter(text + i, n - i, code);
    // A repeated character has the same widths, so each distinct one is measured once.
    if (!seen.emplace(code, true).second) continue;
    const ABC abc = WidthsOf(dc, code);
    // For the layout rule this is also -A, and the test below compares it with the stored value
    // less 1, so the largest 1 - A wins: A = 0 gives 1, A = -3 gives 4. Under the fit rule A = 0
    // is not counted, and after A = -3 has stored 4, a character with A = -4 does not replace it.
    const int left = fitRule ? -abc.abcA : 1 - abc.abcA - 1;
    const int right = fitRule ? -abc.abcC : 1 - abc.abcC - 1;
    if (left > o.left - (fitRule ? 0 : 1)) {
      o.left = 1 - abc.abcA;
      o.leftChar = code;
      o.hasLeft = true;
    }
    if (right > o.right - (fitRule ? 0 : 1)) {
      o.right = 1 - abc.abcC;
      o.rightChar = code;
      o.hasRight = true;
    }
  }
  return o;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// A 1-bit bitmap's bits as 8-bit ink.
bool ExpandBitmap(HBITMAP bitmap, int width, int height, ClTitleMask& mask) {
  // GetBitmapBits returns rows padded to 16 bits, so a width of 17 takes (17 + 15) / 16 * 2 = 4
  // bytes a row.
  const int rowBytes = (width + kRowPaddingBits - 1) / kRowPaddingBits * (kRowPaddingBits / kBitsPerByte);
  std::vector<uint8_t> bits(size_t(rowBytes) * size_t(height));
  if (GetBitmapBits(bitmap, LONG(bits.size()), bits.data()) <= 0) return false;
  if (!mask.Allocate(width, height)) return false;
  TPLImage& image = mask.GetImage();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = bits.data() + size_t(y) * size_t(rowBytes);
    uint8_t* out = image.pixels + int64_t(y) * image.stride;
    // The leftmost pixel is the highest bit of its byte: x = 9 reads bit 0x40 of byte 1.
    for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? kWhite : 0;
  }
  return true;
}

}  // namespace

ClTitleTextMulti::ClTitleTextMulti(ClTitleCaption* caption) : ClTitleText(caption) {
  m_zoom.SetStaticValue(1.0);
  m_line = kDefaultLine;
}

BOOL ClTitleTextMulti::Load(CTAFStoreNode* node, int arg) {
  if (!ClTitleText::Load(node, arg)) return FALSE;
  CTAFNodeRef zoom(node->OpenChild("Zoom"));
  if (zoom) m_zoom.Load(zoom.get());
  m_formatWidth = node->GetDouble("FormatWidth", kUnset);
  m_formatHeight = node->GetDouble("FormatHeight", kUnset);
  m_charWidth = node->GetDouble("CharWidth", kUnset);
  m_charHeight = node->GetDouble("CharHeight", kUnset);
  m_line = static_cast<int>(node->GetDword("Line", kDefaultLine));
  m_noLines = static_cast<int>(node->GetDword("NoLines", 0));
  m_autoSize = static_cast<int>(node->GetDword("AutoSize", 0));
  // The line length must be given; without the other side there is nothing
  // to fit into, and without any character size the fit is the only way.
  const double along = IsVertical() ? m_formatHeight : m_formatWidth;
  const double across = IsVertical() ? m_formatWidth : m_formatHeight;
  // The base tracks and this object's sizes have already been replaced when this refuses the node.
  if (along == kUnset) return FALSE;
  if (across == kUnset)
    m_autoSize = 0;
  else if (m_charWidth == kUnset && m_charHeight == kUnset)
    m_autoSize = 1;
  // Makes the next Draw lay the text out again with the loaded sizes.
  m_lineCount = 0;
  return TRUE;
}

BOOL ClTitleTextMulti::Save(CTAFStoreNode* node, int arg) {
  if (!node) return FALSE;
  WriteTitleObjectType(node, IsVertical() ? TITLE_OBJECT_TEXT_MULTI_VERTICAL : TITLE_OBJECT_TEXT_MULTI);
  if (!ClTitleText::Save(node, arg)) return FALSE;
  if (m_zoom.GetKeyCount()) {
    CTAFNodeRef zoom(node->OpenOrCreateChild("Zoom"));
    if (!zoom || !m_zoom.Save(zoom.get())) return FALSE;
  }
  node->SetDouble("FormatWidth", m_formatWidth);
  node->SetDouble("FormatHeight", m_formatHeight);
  node->SetDouble("CharWidth", m_charWidth);
  node->SetDouble("CharHeight", m_charHeight);
  node->SetDword("NoLines", static_cast<DWORD>(m_noLines));
  node->SetDword("AutoSize", static_cast<DWORD>(m_autoSize));
  return TRUE;
}

void ClTitleTextMulti::Notify(int code, void* data) {
  if (code == TITLE_NOTIFY_TEXT || code == TITLE_NOTIFY_FONT) {
    // The lock covers only the reset and is released before the base class handles the
    // notification.
    ClAutoLock lock(m_lock);
    m_lineCount = 0;
  }
  ClTitleText::Notify(code, data);
}

ClString ClTitleTextMulti::GetLine(int index) const {
  ClString line;
  if (index < 0 || index >= m_lineCount) return line;
  const int start = m_lineStarts[size_t(index)];
  // m_lineStarts holds one entry more than there are lines, the last being the end of the laid out
  // text, so index + 1 is valid for the last line too.
  m_layoutText.Mid(UINT(start), m_lineStarts[size_t(index) + 1] - start, line);
  return line;
}

void ClTitleTextMulti::Render(const TitleRenderContext& context) {
  TitleFrameGeometry geometry;
  if (GetFrameGeometry(context.frame, geometry)) {
    ClAutoLock lock(m_lock);
    TitleTextFrameParams params;
    // No character size tracks are passed, because this kind takes its sizes from the layout. A
    // negative line count is raised to 0 before the unsigned conversion.
    EvaluateFrame(context, geometry, UINT(std::max(m_noLines, 0)), nullptr, nullptr, params);
    Draw(geometry, params, m_zoom.GetValue(context.time));
  }
  ClTitleObject::Render(context);
}

// The aspect is height over width: a height of 40 at aspect 2 gives a width of 20. If both
// character sizes are unset they stay negative and Layout gives up. An unset block height becomes
// 0, which Layout replaces with the height of its lines.
void ClTitleTextMulti::ResolveSize(double (&charSize)[2], double (&format)[2], const char* text, double aspect) {
  // A fit needs a format with room on both sides.
  if (m_autoSize && format[0] > 0.0 && format[1] > 0.0) {
    FitFont(charSize, format, text, aspect);
    return;
  }
  if (charSize[0] < 0.0 && charSize[1] >= 0.0)
    charSize[0] = charSize[1] / aspect;
  else if (charSize[1] < 0.0 && charSize[0] >= 0.0)
    charSize[1] = charSize[0] * aspect;
  if (format[1] < 0.0) format[1] = 0.0;
}

// Searches by halving for a font height at which the wrapped text fills 80 to 100 percent of the
// format height and no word is wider than the line. It starts at the full format height and never
// goes above it. For a format 100 high, needed heights of 300, 150, 50, 74 and 86 make it try 100,
// 50, 25, 37 and 43, and it stops at 43.
void ClTitleTextMulti::FitFont(double (&charSize)[2], const double (&format)[2], const char* text, double aspect) {
  const int fullHeight = Round(format[1]);
  const int fullWidth = Round(format[0]);
  const int lowest = Round(kFitLowest * format[1]);
  int h = std::max(1, fullHeight);
  int w = std::max(1, Round(h / aspect));
  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(w, h, 0);
  HGDIOBJ old = SelectObject(dc, font);
  const Overhangs overhangs = MeasureOverhangs(dc, text, true);
  int left = overhangs.left;
  int right = overhangs.right;
  RECT rect{left, 0, std::max(left + 1, fullWidth - right), fullHeight};
  // With DT_CALCRECT nothing is drawn; the rectangle grows down to the wrapped height, and widens
  // when a single word does not fit the line.
  DrawTextA(dc, text, -1, &rect, DT_CALCRECT | kWrapFlags);
  int neededHeight = rect.bottom;
  int neededWidth = rect.right;
  int available = fullWidth - right - left;
  int lo = 1, hi = h;
  for (;;) {
    const bool tooWide = neededWidth > available;
    if (!tooWide && neededHeight >= lowest && neededHeight <= fullHeight) break;
    // The bounds have met, so no further height is worth trying, even if the text is still outside
    // the wanted range.
    if (lo + 1 >= hi) break;
    if (tooWide) {
      // Lowering hi by at least one makes the search end even when the same height is too wide
      // again.
      hi = std::min(hi - 1, h);
      h = (hi + lo) / 2;
    } else if (neededHeight < lowest) {
      lo = h;
      h = (h + hi) / 2;
    } else {
      hi = h;
      h = (lo + h) / 2;
    }
    w = std::max(1, Round(h / aspect));
    // GDI does not delete a font that is selected in a DC, so the old one goes back in first.
    SelectObject(dc, old);
    DeleteObject(font);
    font = CreateTextFont(w, h, 0);
    old = SelectObject(dc, font);
    // Only the two characters found at the starting size are measured again, which saves scanning
    // the whole text for each height tried.
    left = overhangs.hasLeft ? 1 + std::max(0, -WidthsOf(dc, overhangs.leftChar).abcA) : 0;
    right = overhangs.hasRight ? 1 + std::max(0, -WidthsOf(dc, overhangs.rightChar).abcC) : 0;
    available = std::max(1, fullWidth - left - right);
    rect = RECT{0, 0, available, fullHeight};
    DrawTextA(dc, text, -1, &rect, DT_CALCRECT | kWrapFlags);
    neededHeight = rect.bottom;
    neededWidth = rect.right;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  // The search can end on a height that is still too tall, so it steps down by one.
  if (neededHeight > fullHeight) h = std::max(1, h - 1);
  w = std::max(1, Round(h / aspect));
  // The requested sizes are the most the fit may give.
  if (charSize[1] > 0.0 && charSize[1] < h) {
    h = std::max(1, Round(charSize[1]));
    w = std::max(1, Round(h / aspect));
  }
  if (charSize[0] > 0.0 && charSize[0] < w) {
    w = std::max(1, Round(charSize[0]));
    h = std::max(1, Round(w * aspect));
  }
  charSize[0] = w;
  charSize[1] = h;
}

// Breaks the text into lines and builds the unscaled glyph mask. The old result is dropped first,
// so an early return leaves no layout behind. Returns true only when the mask was built.
bool ClTitleTextMulti::Layout(const char* text, double displayAspect) {
  m_lineCount = 0;
  m_glyphMask.Free();
  const double canvasH = kCanvasWidth / displayAspect;
  const bool vertical = IsVertical();
  // The horizontal block: along the line first, across the lines second.
  double charSize[2], format[2];
  if (vertical) {
    charSize[0] = m_charHeight >= 0.0 ? m_charHeight * canvasH : kUnset;
    charSize[1] = m_charWidth >= 0.0 ? m_charWidth * kCanvasWidth : kUnset;
    format[0] = m_formatHeight * canvasH;
    format[1] = m_formatWidth >= 0.0 ? m_formatWidth * kCanvasWidth : kUnset;
  } else {
    charSize[0] = m_charWidth >= 0.0 ? m_charWidth * kCanvasWidth : kUnset;
    charSize[1] = m_charHeight >= 0.0 ? m_charHeight * canvasH : kUnset;
    format[0] = m_formatWidth * kCanvasWidth;
    format[1] = m_formatHeight >= 0.0 ? m_formatHeight * canvasH : kUnset;
  }
  const double aspect = FaceAspect();
  if (!(aspect > 0.0)) return false;
  ResolveSize(charSize, format, text, aspect);
  // Sizes that stay unset draw nothing.
  if (!(charSize[0] > 0.0) || !(charSize[1] > 0.0) || !(format[0] > 0.0) || format[1] < 0.0) return false;
  const double lineHeight = charSize[1];

  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(charSize[0], charSize[1], 0);
  HGDIOBJ old = SelectObject(dc, font);
  const Overhangs overhangs = MeasureOverhangs(dc, text, false);
  // The overhangs are kept out of the wrapping width, so glyphs that reach out of their cells
  // still fit the bitmap.
  const int available = std::max(1, Round(format[0]) - overhangs.right - overhangs.left);

  // One wrapped line per call: the rectangle is lower than a line.
  const int length = static_cast<int>(std::strlen(text));
  ClString work(text);
  m_lineStarts.assign(1, 0);
  int at = 0;
  while (at < length && int(m_lineStarts.size()) <= kMaxLines) {
    // At half a line high, the rectangle is full after one line, and uiLengthDrawn then tells how
    // many bytes that line took.
    RECT rect{0, 0, available, static_cast<int>(lineHeight * 0.5)};
    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), kTabLength, 0, 0, 0};
    // A wrapped line never runs past a line end: the call sees one paragraph.
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size_t(length - at)));
    const int chunk = end ? static_cast<int>(end - (text + at)) + 1 : length - at;
    DrawTextExA(dc, work.GetBuffer() + at, chunk, &rect, kWrapFlags, &params);
    int taken = static_cast<int>(params.uiLengthDrawn);
    // Steps over one whole character when the call took nothing, so the loop moves on and never
    // splits a double-byte character.
    if (taken <= 0) {
      UINT code = 0;
      taken = static_cast<int>(DecodeTitleCharacter(text + at, size_t(length - at), code));
    }
    at = std::min(length, at + taken);
    m_lineStarts.push_back(at);
  }
  m_lineCount = int(m_lineStarts.size()) - 1;
  m_layoutText = text;
  // Without a set height the block is as high as its lines: 3 lines of 40 give 120.
  if (format[1] == 0.0) format[1] = m_lineCount * lineHeight;

  // Frame orientation.
  const double alongScale = vertical ? canvasH : kCanvasWidth;
  const double acrossScale = vertical ? kCanvasWidth : canvasH;
  const int along = vertical ? 1 : 0;
  // From here index 0 is the width and 1 the height, as fractions of the canvas, so Draw can apply
  // them to any frame size of the same display aspect.
  m_fittedChar[along] = charSize[0] / alongScale;
  m_fittedChar[1 - along] = charSize[1] / acrossScale;
  m_layoutFormat[along] = format[0] / alongScale;
  m_layoutFormat[1 - along] = format[1] / acrossScale;
  m_layoutDisplayAspect = displayAspect;

  // Rasterise white on black.
  const int bitmapW = Round(format[0]);
  const int bitmapH = Round(format[1]);
  bool built = false;
  if (m_lineCount > 0 && bitmapW > 0 && bitmapH > 0) {
    HBITMAP bitmap = CreateBitmap(bitmapW, bitmapH, 1, 1, nullptr);
    if (bitmap) {
      HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
      SetTextColor(dc, RGB(kWhite, kWhite, kWhite));
      SetBkColor(dc, RGB(0, 0, 0));
      RECT all{0, 0, bitmapW, bitmapH};
      HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      // CreateBitmap was given no bits, so the contents are undefined until this fill.
      FillRect(dc, &all, black);
      const int stackAlign = vertical ? m_align : m_valign;
      // With a format of 200 and 3 lines of 40 there are 80 to spare, so centring starts at 40.
      // For vertical text the lines stack across the frame, which is why the two alignments swap
      // roles.
      const int offset = static_cast<int>(kAlignFactors[stackAlign] * (format[1] - m_lineCount * lineHeight) + 0.5);
      int lineLeft = 0, lineRight = 0;
      for (int i = 0; i < m_lineCount; ++i) {
        const char* line = text + m_lineStarts[size_t(i)];
        const int n = m_lineStarts[size_t(i) + 1] - m_lineStarts[size_t(i)];
        // All lines share the largest overhangs, so their edges line up.
        lineLeft = std::max(lineLeft, LeftOverhang(dc, line, 1));
        lineRight = std::max(lineRight, RightOverhang(dc, line, n));
      }
      UINT alignFlags = 0;
      const int lineAlign = vertical ? m_valign : m_align;
      if (lineAlign == 1) alignFlags = DT_CENTER;
      if (lineAlign == 2) alignFlags = DT_RIGHT;
      for (int i = 0; i < m_lineCount; ++i) {
        const char* line = text + m_lineStarts[size_t(i)];
        // Trailing blanks and the line end are left out, as they would shift centred and
        // right-aligned lines.
        int n = m_lineStarts[size_t(i) + 1] - m_lineStarts[size_t(i)];
        while (n > 0 && IsBlank(line[n - 1])) --n;
        // Each top is rounded from the exact product, so errors do not add up: a line height of
        // 33.4 gives tops of 0, 33 and 67.
        RECT rect{lineLeft, static_cast<int>(i * lineHeight + 0.5) + offset, bitmapW - lineRight,
                  static_cast<int>((i + 1) * lineHeight + 0.5) + offset};
        DrawTextA(dc, line, n, &rect, kWrapFlags | DT_NOCLIP | alignFlags);
      }
      if (vertical) {
        ClTitleMask across;
        // The mask has the bitmap's sides swapped; the clockwise turn makes lines run downwards,
        // with the first one at the right.
        built = ExpandBitmap(bitmap, bitmapW, bitmapH, across) && m_glyphMask.Allocate(bitmapH, bitmapW) &&
                RotateImage(&m_glyphMask.GetImage(), &across.GetImage(), ROTATE_CLOCKWISE) != 0;
      } else {
        built = ExpandBitmap(bitmap, bitmapW, bitmapH, m_glyphMask);
      }
      SelectObject(dc, oldBitmap);
      DeleteObject(bitmap);
    }
  }
  SelectObject(dc, old);
  DeleteObject(font);
  // Clearing both makes the next Draw try again instead of using a half-built layout.
  if (!built) {
    m_glyphMask.Free();
    m_lineCount = 0;
  }
  return built;
}

// Runs with the lock held by Render. Zoom scales the finished mask and causes no new layout, so
// line breaks stay the same while it is animated.
void ClTitleTextMulti::Draw(const TitleFrameGeometry& geometry, TitleTextFrameParams& params, double zoom) {
  if (params.alpha <= 0.0 || params.text.IsEmpty() || !(zoom > 0.0)) return;
  const bool relaid = m_glyphMask.IsEmpty() || m_lineCount == 0 || m_layoutDisplayAspect != geometry.displayAspect;
  if (relaid) {
    // Both images were derived from the previous glyph mask.
    m_scaledMask.Free();
    m_glowImage.Free();
    if (!Layout(params.text, geometry.displayAspect)) return;
  }
  // A block half the frame wide in a 1920 wide frame at zoom 1.5 becomes 1440.
  const double textW = zoom * geometry.width * m_layoutFormat[0];
  const double textH = zoom * geometry.layoutHeight * m_layoutFormat[1];
  if (!(textW > 0.0) || !(textH > 0.0)) return;
  // A box not set is the block's own size.
  if (params.boxSize[0] < 0.0) params.boxSize[0] = textW;
  if (params.boxSize[1] < 0.0) params.boxSize[1] = textH;
  if (params.boxSize[0] == 0.0 || params.boxSize[1] == 0.0) return;
  const double charW = m_fittedChar[0] * geometry.width * zoom;
  const double charH = m_fittedChar[1] * geometry.layoutHeight * zoom;
  // Zoom is compared separately because IsCachedGeometry does not receive it. When nothing here
  // has changed, the scaled mask is reused and only the layers are drawn.
  if (relaid || zoom != m_lastZoom || !IsCachedGeometry(geometry, params)) {
    StoreGeometry(geometry, params);
    m_lastZoom = zoom;
    PlaceMask(params.position[0], params.position[1], params.boxSize[0], params.boxSize[1], textW, textH,
              params.offset[0], params.offset[1], geometry, GlowMargin(charW, charH, geometry.pixelAspect));
  }
  DrawLayers(geometry, params, charW, charH);
}
