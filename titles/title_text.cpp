/*
 * Turns caption text into grey masks and composites them on a frame as glow, shadow and text. The
 * data passes through stages: GetFrameGeometry describes the frame, EvaluateFrame turns the tracks
 * and caption state into parameters, RasterizeLine makes a glyph mask with GDI, PlaceMask scales
 * the part that can show, and DrawLayers blends it. IsCachedGeometry and StoreGeometry let later
 * frames with the same layout skip the middle stages. The masks, the DC and the remembered caption
 * state are shared, and Reset and Notify change them under m_lock.
 */
#include "titles/title_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "platform/utf16.h"
#include "show/title_font.h"
#include "titles/scale_mask.h"
#include "titles/title_caption.h"

namespace {

constexpr const char kAlignNames[] = "Left\0Center\0Right\0";
constexpr const char kVAlignNames[] = "Top\0Center\0Bottom\0";
constexpr double kAlignFactor[] = {0.0, 0.5, 1.0};
constexpr int kAlignCount = 3;
constexpr double kDefaultShadowAlpha = 0.9;
constexpr double kStandardDisplay = 4.0 / 3.0;
constexpr double kWideDisplay = 16.0 / 9.0;
constexpr int kBitsPerByte = 8;
constexpr int kRowPaddingBits = 16;
constexpr uint8_t kInk = 255;
constexpr int kMaxLevel = 255;
constexpr int kFractionUnits = 256;
// A dark text whose shadow colour is not keyed casts a grey shadow.
constexpr int kDarkTextLevel = 85;
constexpr uint8_t kGreyShadow = 128;
// Measuring tabbed text and drawing use the same flags, so both lay the text out alike.
constexpr UINT kLineFlags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_EXTERNALLEADING | DT_NOPREFIX;
constexpr double kGlowMarginShare = 0.25;
// Layout coordinates beyond this are not drawn (they would not fit an int).
constexpr double kMaxLayoutSpan = 1 << 28;

// Code point and length of the UTF-8 sequence at p; a byte that starts no
// valid sequence stands for itself.
size_t DecodeAt(const char* p, size_t left, UINT& code) {
  char32_t c = 0;
  const size_t length = VrDecodeUtf8(reinterpret_cast<const unsigned char*>(p), left, c);
  if (length == 0) {
    code = static_cast<unsigned char>(*p);
    return 1;
  }
  code = static_cast<UINT>(c);
  return length;
}

// The last code point of the first n bytes.
UINT LastCodePoint(const char* text, size_t n) {
  // Decoding runs forward from the start, so the last character is found whole even when it takes
  // several bytes. Empty text gives 0.
  UINT code = 0;
  for (size_t i = 0; i < n;) i += DecodeAt(text + i, n - i, code);
  return code;
}

// Bytes of 0x80 and above do not count as blank, so trimming cannot cut into a UTF-8 sequence.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A negative n stands for the whole string up to its terminator.
size_t TrimmedLength(const char* text, int n) {
  size_t length = n < 0 ? std::strlen(text) : size_t(n);
  while (length > 0 && IsBlank(text[length - 1])) --length;
  return length;
}

ClRgb RgbOf(DWORD color) { return ClRgb(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), kMaxLevel); }

// The plain mean of the three channels. Pure red gives 255 / 3 = 85, which is not above
// kDarkTextLevel and so counts as dark.
int Level(DWORD color) { return (int(color & 0xFF) + int((color >> 8) & 0xFF) + int((color >> 16) & 0xFF)) / 3; }

// The caption colour as the static value of a colour track.
ClVector3 ColorVector(COLORREF color) {
  ClVector3 value;
  value.x = (color & 0xFF) / double(kMaxLevel);
  value.y = ((color >> 8) & 0xFF) / double(kMaxLevel);
  value.z = ((color >> 16) & 0xFF) / double(kMaxLevel);
  return value;
}

// A missing child leaves the track as it was, which keeps the defaults set by the constructor.
void LoadTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFNodeRef child(node->OpenChild(name));
  if (child) track.Load(child.get());
}

template <class Track>
bool SaveKeyedTrack(CTAFStoreNode* node, const char* name, Track& track) {
  // A track without keys is left out and counts as saved, so its static value is not stored.
  if (track.GetKeyCount() == 0) return true;
  CTAFNodeRef child(node->OpenOrCreateChild(name));
  return child && track.Save(child.get());
}

// A size from a track: a keyed negative value means "nothing", an unkeyed
// one "derive it".
double TrackSize(const ClKeyTrack1& track, double t, double scale) {
  // With a scale of 1920, 0.1 gives 192. A static -1 comes back as -1 for the caller to derive,
  // while a keyed -0.2 gives 0.
  const double value = track.GetValue(t);
  if (value < 0.0) return track.GetKeyCount() ? 0.0 : value;
  return value * scale;
}

}  // namespace

ClTitleText::ClTitleText(ClTitleCaption* caption) : ClTitleObject(caption) {
  m_width.SetStaticValue(-1.0);
  m_height.SetStaticValue(-1.0);
  m_alpha.SetStaticValue(1.0);
  m_shadowAlpha.SetStaticValue(kDefaultShadowAlpha);
  m_color.SetStaticValue(ColorVector(caption->GetColor()));
  m_style = caption->GetStyle();
}

ClTitleText::~ClTitleText() {
  Reset();
  if (m_dc) DeleteDC(m_dc);
}

void ClTitleText::Reset() {
  ClAutoLock lock(m_lock);
  DropMasks();
  // The DC goes too, so that a cache release frees every system object.
  if (m_dc) DeleteDC(m_dc);
  // Cleared so that GetTextDC makes a new one when it is next needed.
  m_dc = nullptr;
}

// Empties the pictures and sets the cache key to values a valid frame does not have, such as a
// width of 0. It takes no lock of its own. The remembered text, face and style stay, since
// EvaluateFrame compares against them and replaces them itself.
void ClTitleText::DropMasks() {
  m_glyphMask.Free();
  m_scaledMask.Free();
  m_glowImage.Free();
  m_cacheDisplayAspect = m_cachePixelAspect = -1.0;
  m_cacheFrameWidth = m_cacheLayoutHeight = 0;
  m_cacheCharSize[0] = m_cacheCharSize[1] = -1.0;
  m_cacheBoxSize[0] = m_cacheBoxSize[1] = -1.0;
  m_cachePosition[0] = m_cachePosition[1] = -1.0;
  m_cacheOffset[0] = m_cacheOffset[1] = -1.0;
  m_maskOrigin[0] = m_maskOrigin[1] = 0;
  m_fontHeight = m_fontWidth = m_fontAngle = 0;
  m_glowMargin = {0, 0};
}

BOOL ClTitleText::Load(CTAFStoreNode* node, int) {
  if (!node) return FALSE;
  {
    CTAFNodeRef position(node->OpenChild("Position"));
    // Position is the one child that must be there and load; the tracks below are optional.
    if (!position || !m_position.Load(position.get())) return FALSE;
  }
  LoadTrack(node, "Width", m_width);
  LoadTrack(node, "Height", m_height);
  LoadTrack(node, "Offset", m_offset);
  LoadTrack(node, "Color", m_color);
  LoadTrack(node, "Alpha", m_alpha);
  LoadTrack(node, "ShadowOffset", m_shadowOffset);
  LoadTrack(node, "ShadowColor", m_shadowColor);
  LoadTrack(node, "ShadowAlpha", m_shadowAlpha);
  // Clamped because AlignX and AlignY use these as indexes into a table of three factors.
  m_align = std::clamp(node->GetEnum("Align", kAlignNames, 0), 0, kAlignCount - 1);
  m_valign = std::clamp(node->GetEnum("VAlign", kVAlignNames, 0), 0, kAlignCount - 1);
  m_preset = static_cast<int>(node->GetDword("Preset", 0));
  const int ownStyle = static_cast<int>(node->GetDword("Style", 0));
  // Bits set in m_preset come from the object and the others from the caption. With a preset of 3,
  // an own style of 1 and a caption style of 6, the result is 1 | 4 = 5.
  m_style = (m_preset & ownStyle) | (m_caption->GetStyle() & ~m_preset);
  m_glow = static_cast<int>(node->GetDword("Glow", 0));
  Reset();
  return TRUE;
}

BOOL ClTitleText::Save(CTAFStoreNode* node, int) {
  if (!node) return FALSE;
  node->SetDword("Line", static_cast<DWORD>(m_line));
  if (m_align) node->SetEnum("Align", kAlignNames, m_align);
  if (m_valign) node->SetEnum("VAlign", kVAlignNames, m_valign);
  if (m_preset) node->SetDword("Preset", static_cast<DWORD>(m_preset));
  // The stored value also holds bits taken from the caption. Load masks them out again with
  // m_preset, so they do not turn into settings of the object.
  if (m_style) node->SetDword("Style", static_cast<DWORD>(m_style));
  if (m_glow) node->SetDword("Glow", static_cast<DWORD>(m_glow));
  {
    CTAFNodeRef position(node->OpenOrCreateChild("Position"));
    if (!position || !m_position.Save(position.get())) return FALSE;
  }
  return SaveKeyedTrack(node, "Width", m_width) && SaveKeyedTrack(node, "Height", m_height) &&
         SaveKeyedTrack(node, "Offset", m_offset) && SaveKeyedTrack(node, "Color", m_color) &&
         SaveKeyedTrack(node, "Alpha", m_alpha) && SaveKeyedTrack(node, "ShadowOffset", m_shadowOffset) &&
         SaveKeyedTrack(node, "ShadowColor", m_shadowColor) && SaveKeyedTrack(node, "ShadowAlpha", m_shadowAlpha);
}

void ClTitleText::Notify(int code, void* data) {
  // Passed on before this object takes its lock, so the locks of a chain do not nest.
  ClTitleObject::Notify(code, data);
  switch (code) {
    case TITLE_NOTIFY_TEXT:
      Reset();
      break;
    case TITLE_NOTIFY_FONT:
      if (data) {
        ClAutoLock lock(m_lock);
        const auto* font = static_cast<const ClTitleFont*>(data);
        // The same rule as in Load: the new font supplies the bits the preset leaves open, and the
        // preset ones stay as they are.
        m_style = (font->GetStyle() & ~m_preset) | (m_style & m_preset);
      }
      Reset();
      break;
    case TITLE_NOTIFY_VARIABLES: {
      ClAutoLock lock(m_lock);
      // Colour is applied when the masks are composited, so a new one needs no new masks and
      // nothing is dropped here.
      m_color.SetStaticValue(ColorVector(m_caption->GetColor()));
      m_color.ClearCache();
      break;
    }
    default:
      break;
  }
}

// Gives the room a first glyph needs left of its origin, where a negative abcA means that it
// sticks out. One spare column is included: an abcA of -3 gives 4, and one of 2 gives 1. If GDI
// cannot supply the widths, the zeroed structure leaves 1.
int ClTitleText::LeftOverhang(HDC dc, const char* text, int enabled) {
  if (!enabled || !text) return 0;
  UINT code = 0;
  if (*text) DecodeAt(text, std::strlen(text), code);
  ABC abc{};
  GetCharABCWidthsA(dc, code, code, &abc);
  return 1 + std::max(0, -abc.abcA);
}

// The counterpart for the right side, taken from the last character that is not blank, because
// trailing blanks are not measured either. A negative abcC means the glyph reaches past its
// advance, so -2 gives 3.
int ClTitleText::RightOverhang(HDC dc, const char* text, int n) {
  if (n == 0 || !text) return 0;
  const size_t length = TrimmedLength(text, n);
  const UINT code = LastCodePoint(text, length);
  ABC abc{};
  GetCharABCWidthsA(dc, code, code, &abc);
  return 1 + std::max(0, -abc.abcC);
}

SIZE ClTitleText::TextExtent(HDC dc, const char* text, int n) {
  SIZE size{0, 0};
  if (!text) return size;
  // Trailing blanks have no ink and would push centred or right-aligned text off its place.
  const size_t length = TrimmedLength(text, n);
  if (std::memchr(text, '\t', length)) {
    // Tabs expand as the drawing expands them, so that a tab never runs
    // past the measured bitmap.
    RECT rect{0, 0, 0, 0};
    DrawTextA(dc, text, int(length), &rect, DT_CALCRECT | kLineFlags);
    size.cx = rect.right - rect.left;
    size.cy = rect.bottom - rect.top;
    return size;
  }
  GetTextExtentPoint32A(dc, text, int(length), &size);
  return size;
}

SIZE ClTitleText::MeasureText(HDC dc, const char* text, int n) {
  SIZE size = TextExtent(dc, text, n);
  // Passing n != 0 keeps an empty piece of text from gaining an overhang, while -1 still measures
  // the whole string.
  size.cx += RightOverhang(dc, text, n) + LeftOverhang(dc, text, n != 0);
  return size;
}

// Fails for a null frame, a kind other than field or full, or an image without B,G,R,A pixels. A
// field holds every second line, so layout works on twice its height: 288 stored lines are laid
// out as 576, and both fields of a picture share one coordinate system.
bool ClTitleText::GetFrameGeometry(ClFrame* frame, TitleFrameGeometry& geometry) {
  if (!frame) return false;
  const ClBitmap& image = frame->GetImage();
  geometry.kind = frame->GetKind();
  geometry.width = image.width;
  if (geometry.kind == FRAME_ODD_FIELD || geometry.kind == FRAME_EVEN_FIELD)
    geometry.layoutHeight = 2 * image.height;
  else if (geometry.kind == FRAME_FULL)
    geometry.layoutHeight = image.height;
  else
    return false;
  if (!image.pixels || image.format != TPL_FORMAT_BGRA || geometry.width <= 0 || geometry.layoutHeight <= 0)
    return false;
  geometry.pixelAspect = frame->GetScale();
  // A frame without a pixel aspect has square pixels.
  if (!(geometry.pixelAspect > 0.0)) geometry.pixelAspect = 1.0;
  const double display = geometry.pixelAspect * geometry.width / geometry.layoutHeight;
  // The measured shape is reduced to one of two, 4:3 or 16:9, so slightly different pixel aspects
  // share the same display value.
  geometry.displayAspect = display < kWideDisplayThreshold ? kStandardDisplay : kWideDisplay;
  return true;
}

// Created on first use and kept until Reset deletes it, so a handle must not be kept across a
// Reset. The result is null when GDI cannot create one.
HDC ClTitleText::GetTextDC() {
  if (!m_dc) m_dc = CreateCompatibleDC(nullptr);
  return m_dc;
}

HFONT ClTitleText::CreateTextFont(double width, double height, int angle) {
  // At least 1, because CreateFont reads a height or width of 0 as a request for its own default
  // rather than a tiny font.
  m_fontWidth = std::max(1, int(width + 0.5));
  m_fontHeight = std::max(1, int(height + 0.5));
  m_fontAngle = angle;
  // Before the first frame the caption's font as it stands.
  int style = m_drawStyle;
  if (m_drawFace.IsEmpty()) {
    m_faceName = m_caption->GetFaceName();
    style = m_style;
  } else {
    m_faceName = m_drawFace;
  }
  // The same angle serves as escapement and orientation, in tenths of a degree, so the glyphs turn
  // with their baseline. Bit 2 of the style is the underline. The caller owns the font and has to
  // delete it.
  return CreateFontA(m_fontHeight, m_fontWidth, angle, angle, (style & ClTitleFont::kBold) ? FW_BOLD : FW_NORMAL,
                     style & ClTitleFont::kItalic, (style >> 2) & 1, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH, m_faceName);
}

// Collects what one frame needs from the tracks and the caption, in layout pixels. It has to run
// before the cache is tested or drawn, because it also drops masks that belong to an earlier text
// or font. Without a character size track that size stays -1, meaning it is to be derived.
void ClTitleText::EvaluateFrame(const TitleRenderContext& context, const TitleFrameGeometry& geometry, UINT lines,
                                const ClKeyTrack1* charWidth, const ClKeyTrack1* charHeight,
                                TitleTextFrameParams& params) {
  const double t = context.time;
  const double w = geometry.width;
  const double h = geometry.layoutHeight;
  params.frame = context.frame;
  const ClVector2 position = m_position.GetValue(t);
  params.position[0] = position.x * w;
  params.position[1] = position.y * h;
  params.boxSize[0] = TrackSize(m_width, t, w);
  params.boxSize[1] = TrackSize(m_height, t, h);
  params.charSize[0] = charWidth ? TrackSize(*charWidth, t, w) : -1.0;
  params.charSize[1] = charHeight ? TrackSize(*charHeight, t, h) : -1.0;
  const ClVector2 offset = m_offset.GetValue(t);
  params.offset[0] = offset.x;
  params.offset[1] = offset.y;
  params.alpha = std::clamp(m_alpha.GetValue(t), 0.0, 1.0);
  ClTitleCaptionState state;
  m_caption->GetRenderState(UINT(std::max(m_line, 0)), lines, state);
  // A colour without keys is the caption's.
  params.color = m_color.GetKeyCount() ? m_color.GetColor(t) : DWORD(state.color);
  const ClVector2 shadow = m_shadowOffset.GetValue(t);
  params.shadowOffset[0] = shadow.x;
  params.shadowOffset[1] = shadow.y;
  // Multiplied by the text's opacity so that the shadow fades with it: 0.9 at half opacity gives
  // 0.45.
  params.shadowAlpha = std::clamp(m_shadowAlpha.GetValue(t), 0.0, 1.0) * params.alpha;
  params.shadowColor = m_shadowColor.GetColor(t);
  params.text = state.text;
  const int style = (state.style & ~m_preset) | (m_style & m_preset);
  // These four values shape the glyphs but are not part of the geometry compared by
  // IsCachedGeometry. A change therefore has to drop the masks and the measurements here, before
  // the new values are remembered.
  if (std::strcmp(state.text, m_drawText) != 0 || std::strcmp(state.face, m_drawFace) != 0 ||
      state.faceAspect != m_drawAspect || style != m_drawStyle) {
    DropMasks();
    ForgetMeasures();
    m_drawText = state.text;
    m_drawFace = state.face;
    m_drawAspect = state.faceAspect;
    m_drawStyle = style;
  }
}

// Spreads a one-bit GDI bitmap into one byte per pixel, 255 for ink and 0 for ground. A mask that
// already has the right size is filled again without a new allocation. False means that memory or
// the bitmap bits could not be had.
bool ClTitleText::ExpandBits(HBITMAP bitmap, int width, int height, ClTitleMask& mask) {
  // GetBitmapBits delivers rows padded to 16 bits, so a width of 17 takes 4 bytes, not 3.
  const int rowBytes = (width + kRowPaddingBits - 1) / kRowPaddingBits * (kRowPaddingBits / kBitsPerByte);
  std::vector<uint8_t> bits;
  try {
    bits.resize(size_t(rowBytes) * size_t(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (GetBitmapBits(bitmap, LONG(bits.size()), bits.data()) <= 0) return false;
  if (mask.GetWidth() != width || mask.GetHeight() != height) {
    if (!mask.Allocate(width, height)) return false;
  }
  TPLImage& image = mask.GetImage();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = bits.data() + size_t(y) * size_t(rowBytes);
    uint8_t* out = image.pixels + int64_t(y) * image.stride;
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with the mask 0x20.
    for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? kInk : 0;
  }
  return true;
}

// Draws one line, white on black, into a bitmap of its measured size and expands it into the mask.
// The font must already be selected into the DC, since both measuring and drawing depend on it.
bool ClTitleText::RasterizeLine(HDC dc, const char* text, ClTitleMask& mask) {
  SetTextAlign(dc, 0);
  const SIZE size = MeasureText(dc, text, -1);
  if (size.cx <= 0 || size.cy <= 0) return false;
  HBITMAP bitmap = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  if (!bitmap) return false;
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetTextColor(dc, RGB(kMaxLevel, kMaxLevel, kMaxLevel));
  SetBkColor(dc, RGB(0, 0, 0));
  // The text starts after the left overhang, so a glyph that reaches back past its origin still
  // falls inside the bitmap. The rectangle does not cut it off, because kLineFlags contains
  // DT_NOCLIP.
  RECT rect{LeftOverhang(dc, text, 1), 0, size.cx - RightOverhang(dc, text, -1), size.cy};
  DrawTextA(dc, text, -1, &rect, kLineFlags);
  const bool expanded = ExpandBits(bitmap, size.cx, size.cy, mask);
  // GDI does not delete a bitmap that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  return expanded;
}

// Exact comparison is enough, since a still title computes the same numbers again for each frame.
// Position belongs to the key because the masks are scaled for their fractional pixel offset.
// Colour, opacity and shadow are missing since DrawLayers applies them afresh.
bool ClTitleText::IsCachedGeometry(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params) const {
  return !m_glyphMask.IsEmpty() && !m_scaledMask.IsEmpty() && m_cacheFrameWidth == geometry.width &&
         m_cacheLayoutHeight == geometry.layoutHeight && m_cachePixelAspect == geometry.pixelAspect &&
         m_cacheDisplayAspect == geometry.displayAspect && m_cacheCharSize[0] == params.charSize[0] &&
         m_cacheCharSize[1] == params.charSize[1] && m_cacheBoxSize[0] == params.boxSize[0] &&
         m_cacheBoxSize[1] == params.boxSize[1] && m_cachePosition[0] == params.position[0] &&
         m_cachePosition[1] == params.position[1] && m_cacheOffset[0] == params.offset[0] &&
         m_cacheOffset[1] == params.offset[1];
}

// Records the key that IsCachedGeometry tests. A value added to one has to be added to the other,
// or stale masks would be reused.
void ClTitleText::StoreGeometry(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params) {
  m_cacheFrameWidth = geometry.width;
  m_cacheLayoutHeight = geometry.layoutHeight;
  m_cachePixelAspect = geometry.pixelAspect;
  m_cacheDisplayAspect = geometry.displayAspect;
  for (int i = 0; i < 2; ++i) {
    m_cacheCharSize[i] = params.charSize[i];
    m_cacheBoxSize[i] = params.boxSize[i];
    m_cachePosition[i] = params.position[i];
    m_cacheOffset[i] = params.offset[i];
  }
}

int ClTitleText::GlowMargin(double charW, double charH, double pixelAspect) {
  // A quarter of the character's width and height together: 40 and 60 with square pixels give 25.
  // The limit below keeps the cast within an int.
  const double margin = (charW * pixelAspect + charH) * kGlowMarginShare;
  return margin < kMaxLayoutSpan ? int(margin) : int(kMaxLayoutSpan);
}

double ClTitleText::AlignX() const { return kAlignFactor[m_align]; }
double ClTitleText::AlignY() const { return kAlignFactor[m_valign]; }

// Finds where the text lies in its box, cuts it to the box and to the frame's surroundings, and
// scales that part of the glyph mask. Each early return leaves m_scaledMask empty, which
// DrawLayers takes as nothing to draw. The old glow is freed as well, because it was made from the
// previous mask.
void ClTitleText::PlaceMask(double x, double y, double boxW, double boxH, double textW, double textH, double offX,
                            double offY, const TitleFrameGeometry& geometry, int margin) {
  m_glowImage.Free();
  m_scaledMask.Free();
  const double x0 = x - offX * boxW;
  const double y0 = y - offY * boxH;
  // The free space is shared out by the alignment factor: 200 wide text centred in a box of 400
  // starts 100 after the box edge.
  const double left = x0 + AlignX() * (boxW - textW);
  const double top = y0 + AlignY() * (boxH - textH);
  const double right = left + textW;
  const double bottom = top + textH;
  const double floorL = std::floor(left), floorT = std::floor(top);
  const double ceilR = std::ceil(right), ceilB = std::ceil(bottom);
  // The limits are tested as doubles before the casts below, which would be undefined for larger
  // values. The negated form also turns away results that are not numbers.
  if (!(ceilR - floorL > 0.0) || !(ceilB - floorT > 0.0) || !(ceilR - floorL < kMaxLayoutSpan) ||
      !(ceilB - floorT < kMaxLayoutSpan) || !(std::fabs(floorL) < kMaxLayoutSpan) ||
      !(std::fabs(floorT) < kMaxLayoutSpan)) {
    return;
  }
  const int fullW = int(ceilR - floorL);
  const int fullH = int(ceilB - floorT);

  // Box clipping: the visible rectangle and where it starts in the whole
  // scaled mask (a text too large for its box shows the part its alignment
  // picks).
  const double shiftX = AlignX() * (boxW - textW);
  const double shiftY = AlignY() * (boxH - textH);
  // Text larger than its box has a shift of zero or less, so the visible part starts at the box
  // edge instead of before it.
  const double startX = shiftX >= 0.0 ? x0 + shiftX : x0;
  const double startY = shiftY >= 0.0 ? y0 + shiftY : y0;
  const double endX = startX + std::min(textW, boxW);
  const double endY = startY + std::min(textH, boxH);
  if (!(std::fabs(startX) < kMaxLayoutSpan) || !(std::fabs(startY) < kMaxLayoutSpan) ||
      !(std::fabs(endX) < kMaxLayoutSpan) || !(std::fabs(endY) < kMaxLayoutSpan)) {
    return;
  }
  ClLayoutRect visible{int(std::floor(startX)), int(std::floor(startY)), int(std::ceil(endX)), int(std::ceil(endY))};
  int visibleW = visible.right - visible.left;
  int visibleH = visible.bottom - visible.top;
  if (visibleW <= 0 || visibleH <= 0) return;
  // Text 300 wide in a box of 100 shows the columns from 0, 100 or 200 on for left, centre and
  // right alignment.
  int windowX = textW > boxW ? std::max(0, int(std::floor(AlignX() * (fullW - visibleW)))) : 0;
  int windowY = textH > boxH ? std::max(0, int(std::floor(AlignY() * (fullH - visibleH)))) : 0;
  if (windowX + visibleW > fullW || windowY + visibleH > fullH) return;

  // Only the part within reach of the layout is made: a title keyed far
  // larger than the frame scales what can show, not all of itself.
  // (The glow blurs over a twentieth of the frame at most, so a margin of
  // one frame keeps every pixel that can show.)
  const int reachX = geometry.width + std::min(margin, geometry.width);
  // With a width of 1920 and a margin of 25, the reach runs from -1945 to 3865.
  const int reachY = geometry.layoutHeight + std::min(margin, geometry.layoutHeight);
  const ClLayoutRect reach{std::max(visible.left, -reachX), std::max(visible.top, -reachY),
                           std::min(visible.right, geometry.width + reachX),
                           std::min(visible.bottom, geometry.layoutHeight + reachY)};
  if (reach.right <= reach.left || reach.bottom <= reach.top) return;
  // What is cut off at the left or top also moves the window, so the remaining pixels keep their
  // place. Cutting -3000 back to -1945 moves it by 1055.
  windowX += reach.left - visible.left;
  windowY += reach.top - visible.top;
  visible = reach;
  visibleW = visible.right - visible.left;
  visibleH = visible.bottom - visible.top;
  m_visible = visible;
  m_maskOrigin[0] = visible.left;
  m_maskOrigin[1] = visible.top;

  const int glyphW = m_glyphMask.GetWidth();
  const int glyphH = m_glyphMask.GetHeight();
  const double sx = glyphW / textW;
  const double sy = glyphH / textH;
  // The whole pixel rectangle is mapped back into the glyph mask, slightly beyond its edges where
  // the text starts or ends within a pixel. With left = 10.25 and sx = 2, (10 - 10.25) * 2 - 0.5
  // gives -1, one glyph pixel before the mask. This keeps fractional positions, so slow movement
  // does not jump from pixel to pixel.
  const int srcLeft = int(std::trunc((floorL - left) * sx - 0.5));
  const int srcTop = int(std::trunc((floorT - top) * sy - 0.5));
  const int srcRight = glyphW - int(std::trunc((right - ceilR) * sx - 0.5));
  const int srcBottom = glyphH - int(std::trunc((bottom - ceilB) * sy - 0.5));
  if (!m_scaledMask.Allocate(visibleW, visibleH)) return;
  // The scale is set by the full size, while just the window is written, so cutting does not
  // change the size of the letters.
  if (!ScaleMaskPart(&m_scaledMask.GetImage(), &m_glyphMask.GetImage(), srcLeft, srcTop, srcRight, srcBottom, fullW,
                     fullH, windowX, windowY)) {
    m_scaledMask.Free();
  }
}

// Blends from back to front: glow, shadow, then the text itself. PlaceMask must have set m_visible
// and the origin for the current mask.
void ClTitleText::DrawLayers(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params, double charW,
                             double charH) {
  if (m_scaledMask.IsEmpty()) return;
  const ClLayoutRect visible = m_visible;
  const int visibleW = visible.right - visible.left;
  const int visibleH = visible.bottom - visible.top;
  const TPLImage& mask = m_scaledMask.GetImage();
  TPLImage* frame = &params.frame->GetImage();
  const int originX = m_maskOrigin[0];
  const int originY = m_maskOrigin[1];
  const ClRgb textColor = RgbOf(params.color);

  if (m_glow) {
    // Built once for each scaled mask and kept for later frames; PlaceMask and DropMasks free it
    // when it no longer fits.
    if (m_glowImage.IsEmpty()) {
      m_glowMargin =
          BuildGlow(m_glowImage, mask, geometry.width, geometry.layoutHeight, geometry.pixelAspect, charW, charH);
      // Without room for the glow nothing is drawn for this frame.
      if (m_glowImage.IsEmpty()) return;
    }
    // The glow picture is larger than the text by its margin on each side, so its clip and origin
    // grow by the same amount.
    const ClLayoutRect grown{visible.left - m_glowMargin.x, visible.top - m_glowMargin.y,
                             visible.right + m_glowMargin.x, visible.bottom + m_glowMargin.y};
    CompositeMask(frame, m_glowImage.GetImage(), originX - m_glowMargin.x, originY - m_glowMargin.y, grown,
                  GlowColor(textColor), params.alpha, geometry.kind);
  }

  if ((params.shadowOffset[0] != 0.0 || params.shadowOffset[1] != 0.0) && params.shadowAlpha != 0.0) {
    // Shadow offsets are fractions of a character: 0.06 at a character width of 40 is 2.4 pixels.
    const double px = params.shadowOffset[0] * charW;
    const double py = params.shadowOffset[1] * charH;
    const double fx = std::floor(px), fy = std::floor(py);
    // A shadow that falls wholly outside the layout is not made.
    const double shadowLeft = originX + fx, shadowTop = originY + fy;
    if (shadowLeft < geometry.width && shadowLeft + visibleW + 1 > 0 && shadowTop < geometry.layoutHeight &&
        shadowTop + visibleH + 1 > 0) {
      const int ix = int(fx), iy = int(fy);
      // The part left after floor is passed in 1/256 pixel: 2.4 gives ix = 2 and dx = 102, and
      // -0.5 gives ix = -1 and dx = 128. The limit of 255 matters for a tiny negative offset,
      // whose remainder rounds to a full 1.0.
      const int dx = std::min(kFractionUnits - 1, int((px - fx) * kFractionUnits));
      const int dy = std::min(kFractionUnits - 1, int((py - fy) * kFractionUnits));
      ClTitleMask shadow;
      // Large enough for both the text and its shifted copy, plus one pixel for the fraction. If
      // it cannot be allocated, the shadow is left out and the text still draws.
      if (shadow.Allocate(std::abs(ix) + visibleW + 1, std::abs(iy) + visibleH + 1)) {
        // For ix = 2 the copy starts at column 2 and the text at 0. For ix = -3 the copy starts at
        // 0 and the text at 3.
        const int shiftedX = std::max(ix, 0), shiftedY = std::max(iy, 0);
        TPLImage shifted = shadow.View(shiftedX, shiftedY, shadow.GetWidth() - shiftedX, shadow.GetHeight() - shiftedY);
        (void)ShiftMask(&shifted, &mask, dx, dy);
        // The text's own area is taken out of the shadow, so translucent text does not show it
        // underneath.
        TPLImage covered = shadow.View(std::max(-ix, 0), std::max(-iy, 0), visibleW, visibleH);
        (void)MaskSubtract(&covered, &mask);
        const bool ownColor = Level(params.color) > kDarkTextLevel || m_shadowColor.GetKeyCount() > 0;
        const ClRgb color = ownColor ? RgbOf(params.shadowColor) : ClRgb(kGreyShadow, kGreyShadow, kGreyShadow, 255);
        // The shadow picture starts where the text or its shifted copy
        // starts, whichever lies further up and left.
        const ClLayoutRect everywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        // The clip is unlimited because a shadow may fall outside the visible box that limits the
        // text.
        CompositeMask(frame, shadow.GetImage(), originX + std::min(ix, 0), originY + std::min(iy, 0), everywhere, color,
                      params.shadowAlpha, geometry.kind);
      }
    }
  }

  // Drawn last so that the text lies on top of its glow and shadow.
  CompositeMask(frame, mask, originX, originY, visible, textColor, params.alpha, geometry.kind);
}
