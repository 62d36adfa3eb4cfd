// The base of the text title objects: the keyframed properties every text
// kind shares (position, box, offset, colour, alpha, shadow), alignment,
// style and glow switches, measuring, the glyph mask rasterised once at a
// generous size, and its per-frame scaling, clipping and blending.
//
// Each object measures and rasterises in its own memory DC with its own
// fonts, under its own lock: the two fields of a frame render on two
// threads, and a cache release may come from any thread.
#pragma once

#include "core/string.h"
#include "core/sync.h"
#include "imaging/rgb.h"
#include "platform/win/win.h"
#include "show/color_track.h"
#include "show/key_track.h"
#include "titles/text_layers.h"
#include "titles/title_caption.h"
#include "titles/title_object.h"

// What a kind's Render evaluates at the frame time for its Draw; sizes in
// layout pixels, negative = not set.
struct TitleTextFrameParams {
  ClFrame* frame = nullptr;
  ClString text;
  double position[2] = {0.0, 0.0};
  double charSize[2] = {-1.0, -1.0};
  double boxSize[2] = {-1.0, -1.0};
  double offset[2] = {0.0, 0.0};
  double alpha = 0.0;
  DWORD color = 0;  // red in the low byte
  double shadowOffset[2] = {0.0, 0.0};
  double shadowAlpha = 0.0;  // times alpha
  DWORD shadowColor = 0;
  double escapement = 0.0;  // tenths of a degree (rotated kind)
  double orientation = 0.0;
};

// A frame as the text kinds lay it out: a field is laid out as the full
// frame it belongs to.
struct TitleFrameGeometry {
  int width = 0;
  int layoutHeight = 0;
  int kind = 0;
  double pixelAspect = 1.0;
  double displayAspect = 0.0;  // 4/3 or 16/9
};

class ClTitleText : public ClTitleObject {
 public:
  explicit ClTitleText(ClTitleCaption* caption);
  ~ClTitleText() override;

  // Drops this object's caches only.
  void Reset() override;
  void ResetOwn() override { Reset(); }
  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Notify(int code, void* data) override;
  // Fills in the character and box sizes (width, height) not set from those
  // set, the text and the face aspect A.
  virtual void ResolveSize(double (&charSize)[2], double (&box)[2], const char* text, double aspect) = 0;

  // Measuring in a DC with the font selected; n is a byte count, negative
  // for the whole text.
  static int LeftOverhang(HDC dc, const char* text, int enabled);
  static int RightOverhang(HDC dc, const char* text, int n);
  static SIZE TextExtent(HDC dc, const char* text, int n);
  static SIZE MeasureText(HDC dc, const char* text, int n);

  // The frame's layout; false for a frame kind that is not drawn.
  static bool GetFrameGeometry(ClFrame* frame, TitleFrameGeometry& geometry);

  int GetStyle() const { return m_style; }
  int GetFontWidth() const { return m_fontWidth; }
  int GetFontHeight() const { return m_fontHeight; }
  const ClTitleMask& GetGlyphMask() const { return m_glyphMask; }
  ClColorTrack& GetColorTrack() { return m_color; }

 protected:
  // The object's memory DC, made on first use (lock held).
  HDC GetTextDC();
  // A font of the caption's face and the object's style; sizes below 1
  // become 1. Remembers the size and angle.
  HFONT CreateTextFont(double width, double height, int angle);
  // Evaluates the tracks at the context time with the kind's character
  // size tracks (null: not set) and takes `lines` lines of the caption
  // from the object's line with the caption's font; masks made for another
  // text or font are dropped (lock held).
  void EvaluateFrame(const TitleRenderContext& context, const TitleFrameGeometry& geometry, UINT lines,
                     const ClKeyTrack1* charWidth, const ClKeyTrack1* charHeight, TitleTextFrameParams& params);
  // Forgets what was measured of the text (lock held).
  virtual void ForgetMeasures() {}
  // Drops the masks and the render cache (lock held).
  void DropMasks();
  // Draws one horizontal line white on black in a 1-bit bitmap of the
  // measured size into the mask (font selected in the object's DC).
  bool RasterizeLine(HDC dc, const char* text, ClTitleMask& mask);
  // 8-bit mask from a 1-bit bitmap (rows padded to 16 bits).
  static bool ExpandBits(HBITMAP bitmap, int width, int height, ClTitleMask& mask);

  // The geometry the scaled mask was built for matches.
  bool IsCachedGeometry(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params) const;
  void StoreGeometry(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params);
  // Scales the part of the glyph mask that shows: the text at its size and
  // sub-pixel place, clipped to the box and to the layout grown by the
  // margin (which the glow and shadow may reach from outside).
  void PlaceMask(double x, double y, double boxW, double boxH, double textW, double textH, double offX, double offY,
                 const TitleFrameGeometry& geometry, int margin);
  // Glow, shadow and text into the frame.
  void DrawLayers(const TitleFrameGeometry& geometry, const TitleTextFrameParams& params, double charW, double charH);
  // The glow's reach around the glyphs.
  static int GlowMargin(double charW, double charH, double pixelAspect);
  // The face aspect of the current frame (the caption's before the first).
  double FaceAspect() const { return m_drawFace.IsEmpty() ? m_caption->GetFaceAspect() : m_drawAspect; }
  double AlignX() const;
  double AlignY() const;

  int m_line = 1;
  ClKeyTrack2 m_position;
  ClKeyTrack1 m_width;
  ClKeyTrack1 m_height;
  ClKeyTrack2 m_offset;
  ClColorTrack m_color;
  ClKeyTrack1 m_alpha;
  ClKeyTrack2 m_shadowOffset;
  ClColorTrack m_shadowColor;
  ClKeyTrack1 m_shadowAlpha;
  int m_align = 0;
  int m_valign = 0;
  int m_preset = 0;
  int m_glow = 0;
  ClCriticalSection m_lock;

  // Render cache.
  double m_cacheDisplayAspect = -1.0;
  double m_cachePixelAspect = -1.0;
  int m_cacheFrameWidth = 0;
  int m_cacheLayoutHeight = 0;
  double m_cacheCharSize[2] = {-1.0, -1.0};
  double m_cacheBoxSize[2] = {-1.0, -1.0};
  int m_maskOrigin[2] = {0, 0};
  ClLayoutRect m_visible{0, 0, 0, 0};  // the scaled mask's place in the layout
  double m_cachePosition[2] = {-1.0, -1.0};
  double m_cacheOffset[2] = {-1.0, -1.0};

  int m_fontHeight = 0;
  int m_fontWidth = 0;
  int m_style = 0;
  int m_fontAngle = 0;
  ClString m_faceName;
  // The caption's text, face, face aspect and style of the current frame,
  // which the masks are made of.
  ClString m_drawText;
  ClString m_drawFace;
  double m_drawAspect = 0.0;
  int m_drawStyle = 0;
  ClTitleMask m_glyphMask;
  ClTitleMask m_scaledMask;
  ClTitleMask m_glowImage;
  ClGlowMargin m_glowMargin{0, 0};
  HDC m_dc = nullptr;
};

// 4/3 below this display aspect, else 16/9.
inline constexpr double kWideDisplayThreshold = 1.5;
