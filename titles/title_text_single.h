// One line of the caption text, drawn on a horizontal line ("TextSingle")
// or as a top-to-bottom column ("TextVertical", for faces whose name begins
// with '@', whose glyphs lie on their side). Sizes not keyed are derived
// from those keyed, the face proportions and the measured line length.
#pragma once

#include "titles/title_text.h"

class ClTitleTextSingle : public ClTitleText {
 public:
  explicit ClTitleTextSingle(ClTitleCaption* caption);

  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Notify(int code, void* data) override;
  void Render(const TitleRenderContext& context) override;
  void ResolveSize(double (&charSize)[2], double (&box)[2], const char* text, double aspect) override;

  // The largest character size (font width, font height) that any key of
  // the size tracks gives on a reference frame of square pixels.
  virtual void ComputeLayout(double refA, double refB, const char* text, double (&charSize)[2]);

  // The line's length in average character widths; negative until measured.
  double GetLineAspect() const { return m_lineAspect; }
  ClKeyTrack1& GetCharWidthTrack() { return m_charWidth; }
  ClKeyTrack1& GetCharHeightTrack() { return m_charHeight; }

 protected:
  virtual int GetKind() const { return TITLE_OBJECT_TEXT_SINGLE; }
  // Reads the character sizes and the line; true when a size is keyed.
  BOOL LoadSizes(CTAFStoreNode* node);
  BOOL SaveSizes(CTAFStoreNode* node);

  void Draw(const TitleFrameGeometry& geometry, TitleTextFrameParams& params);
  // Resolves the frame's character and box sizes in place.
  virtual void ResolveFrameSize(const TitleFrameGeometry& geometry, TitleTextFrameParams& params);
  virtual void GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const;
  // The font the glyph mask needs: 2.3 times the largest keyed size.
  virtual void GetNeededFont(const TitleFrameGeometry& geometry, const char* text, double& width, double& height);
  virtual double EstimateGlyphArea(double fontWidth, double fontHeight, const TitleTextFrameParams& params) const;
  // The glyph mask no longer fits the frame's angles.
  virtual bool IsGlyphAngleStale(const TitleTextFrameParams&) const { return false; }
  virtual bool BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight);
  // The character size the glow margin and shadow are measured in.
  virtual void GetLayerCharSize(const TitleTextFrameParams& params, double& width, double& height) const;

  void ForgetMeasures() override { m_lineAspect = -1.0; }
  void MeasureLineAspect(const char* text, double aspect);
  // The largest key value of a track, -1 without keys.
  static double LargestKey(const ClKeyTrack1& track);

  ClKeyTrack1 m_charWidth;
  ClKeyTrack1 m_charHeight;
  double m_lineAspect = -1.0;
};

class ClTitleTextVertical : public ClTitleTextSingle {
 public:
  explicit ClTitleTextVertical(ClTitleCaption* caption) : ClTitleTextSingle(caption) {}
  void ComputeLayout(double refA, double refB, const char* text, double (&charSize)[2]) override;

 protected:
  int GetKind() const override { return TITLE_OBJECT_TEXT_VERTICAL; }
  void ResolveFrameSize(const TitleFrameGeometry& geometry, TitleTextFrameParams& params) override;
  void GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const override;
  void GetNeededFont(const TitleFrameGeometry& geometry, const char* text, double& width, double& height) override;
  bool BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight) override;
};
