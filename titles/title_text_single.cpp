/*
 * Draws a caption line by scaling a cached, oversized glyph mask to the size wanted for each
 * frame. Render evaluates the tracks under the lock; Draw then resolves unset sizes, places the
 * mask again when the geometry or angle has changed, and rebuilds the glyphs only when the mask at
 * hand will not do. The size methods share m_lineAspect, the line's length in character widths:
 * ResolveSize measures it when needed and Notify discards it, so ResolveSize has to run before
 * GetTextSize or EstimateGlyphArea. The vertical class feeds the same ResolveSize with swapped
 * axes and turns the finished line by a quarter.
 */
#include "titles/title_text_single.h"

#include <algorithm>
#include <cmath>

#include "core/store/store_node.h"
#include "imaging/pixel_ops.h"
#include "titles/title_caption.h"

namespace {

// The glyph mask is drawn this much larger than the largest keyed size and
// only ever scaled down.
constexpr double kGlyphOversize = 2.3;
// Fonts are capped so that a glyph mask stays within this many pixels;
// beyond it the mask is scaled up instead.
constexpr double kMaxGlyphPixels = 64.0 * 1024 * 1024;
// The area cap alone would still let a very narrow or very flat font grow without bound along one
// side.
constexpr double kMaxFontSide = 65536.0;
// The line is measured with a font of this average character width.
constexpr double kMeasureWidth = 100.0;

}  // namespace

// A negative size means "derive it from the others" in ResolveSize. Zero would not do as a
// default, because Draw takes it as nothing to draw.
ClTitleTextSingle::ClTitleTextSingle(ClTitleCaption* caption) : ClTitleText(caption) {
  m_charWidth.SetStaticValue(-1.0);
  m_charHeight.SetStaticValue(-1.0);
}

// Must follow ClTitleText::Load, since the result also counts keys of the width and height tracks.
// One key in any of the four tracks is enough, because ResolveSize can derive the remaining sizes
// from it.
BOOL ClTitleTextSingle::LoadSizes(CTAFStoreNode* node) {
  CTAFNodeRef charWidth(node->OpenChild("CharWidth"));
  if (charWidth) m_charWidth.Load(charWidth.get());
  CTAFNodeRef charHeight(node->OpenChild("CharHeight"));
  if (charHeight) m_charHeight.Load(charHeight.get());
  m_line = static_cast<int>(node->GetDword("Line", 1));
  return m_charWidth.GetKeyCount() || m_charHeight.GetKeyCount() || m_width.GetKeyCount() || m_height.GetKeyCount();
}

// GetKind is virtual, so a derived class that saves through here records its own type. Tracks
// without keys write no child, and LoadSizes leaves a track alone when its child is missing.
BOOL ClTitleTextSingle::SaveSizes(CTAFStoreNode* node) {
  WriteTitleObjectType(node, GetKind());
  if (m_charWidth.GetKeyCount()) {
    CTAFNodeRef child(node->OpenOrCreateChild("CharWidth"));
    if (!child || !m_charWidth.Save(child.get())) return FALSE;
  }
  if (m_charHeight.GetKeyCount()) {
    CTAFNodeRef child(node->OpenOrCreateChild("CharHeight"));
    if (!child || !m_charHeight.Save(child.get())) return FALSE;
  }
  return TRUE;
}

BOOL ClTitleTextSingle::Load(CTAFStoreNode* node, int arg) {
  if (!ClTitleText::Load(node, arg)) return FALSE;
  return LoadSizes(node);
}

BOOL ClTitleTextSingle::Save(CTAFStoreNode* node, int arg) {
  if (!node || !SaveSizes(node)) return FALSE;
  return ClTitleText::Save(node, arg);
}

// A new text or font changes the line's proportions. The negative value makes the next ResolveSize
// measure again, and the lock keeps this from happening in the middle of a Render.
void ClTitleTextSingle::Notify(int code, void* data) {
  if (code == TITLE_NOTIFY_TEXT || code == TITLE_NOTIFY_FONT) {
    ClAutoLock lock(m_lock);
    m_lineAspect = -1.0;
  }
  ClTitleText::Notify(code, data);
}

void ClTitleTextSingle::Render(const TitleRenderContext& context) {
  TitleFrameGeometry geometry;
  if (GetFrameGeometry(context.frame, geometry)) {
    ClAutoLock lock(m_lock);
    TitleTextFrameParams params;
    EvaluateFrame(context, geometry, 1, &m_charWidth, &m_charHeight, params);
    Draw(geometry, params);
  }
  ClTitleObject::Render(context);
}

void ClTitleTextSingle::MeasureLineAspect(const char* text, double aspect) {
  // The measuring font does not count as the glyph mask's.
  const int fontWidth = m_fontWidth, fontHeight = m_fontHeight, fontAngle = m_fontAngle;
  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(kMeasureWidth, kMeasureWidth * aspect, 0);
  HGDIOBJ old = SelectObject(dc, font);
  const SIZE size = MeasureText(dc, text, -1);
  SelectObject(dc, old);
  DeleteObject(font);
  // Converts the measured extent to character widths: a 100 x 200 font (aspect 2) whose line
  // measures 600 x 200 gives 600 x 2 / 200 = 6. A line without height gives 0, which ResolveSize
  // treats as not yet measured.
  m_lineAspect = size.cy > 0 ? size.cx * aspect / size.cy : 0.0;
  m_fontWidth = fontWidth;
  m_fontHeight = fontHeight;
  m_fontAngle = fontAngle;
}

// Fills the negative entries from those that are set, the character size taking precedence over
// the box. If all four are negative they stay so, and Draw then skips the text.
void ClTitleTextSingle::ResolveSize(double (&charSize)[2], double (&box)[2], const char* text, double aspect) {
  if (m_lineAspect <= 0.0) MeasureLineAspect(text, aspect);
  const double lineAspect = m_lineAspect;
  double& cw = charSize[0];
  double& ch = charSize[1];
  double& bw = box[0];
  double& bh = box[1];
  // With a line aspect of 6, aspect 2 and only ch = 40, cw becomes 20 and the box 120 x 40. Box
  // sides that were given are kept, even if the line does not match them.
  if (cw >= 0.0 || ch >= 0.0) {
    if (cw < 0.0) cw = ch / aspect;
    if (ch < 0.0) ch = aspect * cw;
    if (bw < 0.0) bw = lineAspect * cw;
    if (bh < 0.0) bh = ch;
  } else if (bw >= 0.0) {
    // With the same aspects, a box width of 600 alone gives cw = 100 and ch = bh = 200. If the box
    // height is also set, to 100, it is the tighter limit: ch = 100, cw = 50, and the line takes
    // 300 of the 600.
    cw = lineAspect > 0.0 ? bw / lineAspect : 0.0;
    const double c = cw * aspect;
    if (bh >= 0.0) {
      // As large as fits the box both ways.
      ch = std::min(c, bh);
      cw = ch / aspect;
    } else {
      ch = bh = c;
    }
  } else if (bh >= 0.0) {
    ch = bh;
    cw = bh / aspect;
    bw = cw * lineAspect;
  }
}

// The glyph mask is sized from the largest key rather than the current value, so it need not be
// rebuilt as the size animates. A track without keys gives -1, which stays negative after scaling
// and so still reads as unset.
double ClTitleTextSingle::LargestKey(const ClKeyTrack1& track) {
  const auto& keys = track.GetKeys();
  if (keys.GetCount() == 0) return -1.0;
  double largest = keys[0].value;
  for (UINT i = 1; i < keys.GetCount(); ++i) largest = std::max(largest, keys[i].value);
  return largest;
}

// The keys are fractions of the frame: refA is the reference length along the line and refB the
// one across it.
void ClTitleTextSingle::ComputeLayout(double refA, double refB, const char* text, double (&charSize)[2]) {
  charSize[0] = LargestKey(m_charWidth) * refA;
  charSize[1] = LargestKey(m_charHeight) * refB;
  double box[2] = {LargestKey(m_width) * refA, LargestKey(m_height) * refB};
  ResolveSize(charSize, box, text, FaceAspect());
}

// The pixel aspect enters here because these sizes are in frame pixels, whereas ComputeLayout
// works on a reference frame whose width already follows from the display aspect.
void ClTitleTextSingle::ResolveFrameSize(const TitleFrameGeometry& geometry, TitleTextFrameParams& params) {
  ResolveSize(params.charSize, params.boxSize, params.text, FaceAspect() * geometry.pixelAspect);
}

void ClTitleTextSingle::GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const {
  width = params.charSize[0] * m_lineAspect;
  height = params.charSize[1];
}

void ClTitleTextSingle::GetLayerCharSize(const TitleTextFrameParams& params, double& width, double& height) const {
  width = params.charSize[0];
  height = params.charSize[1];
}

// A layout height of 1080 at a 16:9 display gives a 1920 x 1080 reference. A largest height key of
// 0.1 is then 108 pixels, and the font asked for is 2.3 times that, about 248.
void ClTitleTextSingle::GetNeededFont(const TitleFrameGeometry& geometry, const char* text, double& width,
                                      double& height) {
  const double refH = geometry.layoutHeight;
  double size[2];
  ComputeLayout(std::round(refH * geometry.displayAspect), refH, text, size);
  width = kGlyphOversize * size[0];
  height = kGlyphOversize * size[1];
}

double ClTitleTextSingle::EstimateGlyphArea(double fontWidth, double fontHeight, const TitleTextFrameParams&) const {
  return std::max(m_lineAspect, 1.0) * fontWidth * fontHeight;
}

bool ClTitleTextSingle::BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight) {
  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(fontWidth, fontHeight, 0);
  HGDIOBJ old = SelectObject(dc, font);
  const bool built = RasterizeLine(dc, params.text, m_glyphMask);
  SelectObject(dc, old);
  DeleteObject(font);
  return built;
}

void ClTitleTextSingle::Draw(const TitleFrameGeometry& geometry, TitleTextFrameParams& params) {
  if (params.alpha <= 0.0 || params.text.IsEmpty()) return;
  // Only exact zeros stop here, as negative sizes are still to be resolved. The second test, after
  // resolving, demands positive values and is written negated so that NaN fails it too.
  for (int i = 0; i < 2; ++i)
    if (params.charSize[i] == 0.0 || params.boxSize[i] == 0.0) return;
  ResolveFrameSize(geometry, params);
  for (int i = 0; i < 2; ++i)
    if (!(params.charSize[i] > 0.0) || !(params.boxSize[i] > 0.0)) return;
  double textW = 0.0, textH = 0.0;
  GetTextSize(params, textW, textH);
  if (!(textW > 0.0) || !(textH > 0.0)) return;

  if (!IsCachedGeometry(geometry, params) || IsGlyphAngleStale(params)) {
    // Has to be compared before StoreGeometry records the new geometry.
    const bool displayChanged = m_cacheDisplayAspect != geometry.displayAspect;
    StoreGeometry(geometry, params);
    double fontW = 0.0, fontH = 0.0;
    GetNeededFont(geometry, params.text, fontW, fontH);
    if (!(fontW > 0.0) || !(fontH > 0.0)) return;
    const double area = EstimateGlyphArea(fontW, fontH, params);
    if (area > kMaxGlyphPixels) {
      // Area grows with the square of the font size, so an estimate four times the limit halves
      // both sides and keeps the proportions.
      const double shrink = std::sqrt(kMaxGlyphPixels / area);
      fontW *= shrink;
      fontH *= shrink;
    }
    // Neither side of a font grows past what a glyph mask can hold.
    fontW = std::min(fontW, kMaxFontSide);
    fontH = std::min(fontH, kMaxFontSide);
    // A smaller need reuses the present mask, which is simply scaled down further.
    const bool larger = int(fontW + 0.5) > m_fontWidth || int(fontH + 0.5) > m_fontHeight;
    if (m_glyphMask.IsEmpty() || displayChanged || larger || IsGlyphAngleStale(params)) {
      if (!BuildGlyphMask(params, fontW, fontH)) {
        // Freeing both masks keeps the glyphs of an earlier text or size from being drawn after a
        // failed build.
        m_glyphMask.Free();
        m_scaledMask.Free();
        return;
      }
    }
    double charW = 0.0, charH = 0.0;
    GetLayerCharSize(params, charW, charH);
    PlaceMask(params.position[0], params.position[1], params.boxSize[0], params.boxSize[1], textW, textH,
              params.offset[0], params.offset[1], geometry, GlowMargin(charW, charH, geometry.pixelAspect));
  }
  double charW = 0.0, charH = 0.0;
  GetLayerCharSize(params, charW, charH);
  DrawLayers(geometry, params, charW, charH);
}

// ResolveSize thinks in terms of along and across the line, so height goes in first and the
// results are swapped back. The pixel aspect divides here, where the horizontal case multiplies,
// because the line runs down the frame.
void ClTitleTextVertical::ResolveFrameSize(const TitleFrameGeometry& geometry, TitleTextFrameParams& params) {
  // Along the column first, across it second.
  double charSize[2] = {params.charSize[1], params.charSize[0]};
  double box[2] = {params.boxSize[1], params.boxSize[0]};
  ResolveSize(charSize, box, params.text, FaceAspect() / geometry.pixelAspect);
  params.charSize[1] = charSize[0];
  params.charSize[0] = charSize[1];
  params.boxSize[1] = box[0];
  params.boxSize[0] = box[1];
}

void ClTitleTextVertical::GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const {
  width = params.charSize[0];
  height = params.charSize[1] * m_lineAspect;
}

// Mirrors the swap in ResolveFrameSize: refA is now the frame height and pairs with the height
// tracks. The returned size is therefore also along first, across second.
void ClTitleTextVertical::ComputeLayout(double refA, double refB, const char* text, double (&charSize)[2]) {
  charSize[0] = LargestKey(m_charHeight) * refA;
  charSize[1] = LargestKey(m_charWidth) * refB;
  double box[2] = {LargestKey(m_height) * refA, LargestKey(m_width) * refB};
  ResolveSize(charSize, box, text, FaceAspect());
}

void ClTitleTextVertical::GetNeededFont(const TitleFrameGeometry& geometry, const char* text, double& width,
                                        double& height) {
  const double refH = geometry.layoutHeight;
  double size[2];
  ComputeLayout(refH, std::round(refH * geometry.displayAspect), text, size);
  // The font's character width runs down the column, its height across.
  width = kGlyphOversize * size[0];
  height = kGlyphOversize * size[1];
}

bool ClTitleTextVertical::BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight) {
  ClTitleMask line;
  HDC dc = GetTextDC();
  HFONT font = CreateTextFont(fontWidth, fontHeight, 0);
  HGDIOBJ old = SelectObject(dc, font);
  const bool built = RasterizeLine(dc, params.text, line);
  SelectObject(dc, old);
  DeleteObject(font);
  // The mask takes the line's sides exchanged, so a 600 x 100 line needs a 100 x 600 mask. The
  // line's dimensions are read only once it has been built.
  if (!built || !m_glyphMask.Allocate(line.GetHeight(), line.GetWidth())) return false;
  // A quarter turn clockwise sets sideways glyphs upright, first character
  // at the top.
  return RotateImage(&m_glyphMask.GetImage(), &line.GetImage(), ROTATE_CLOCKWISE) != 0;
}
