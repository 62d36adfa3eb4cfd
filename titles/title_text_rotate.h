// One line of the caption text with its characters spread evenly along a
// straight line at any angle (the escapement), each glyph turned by its own
// angle (the orientation); both keyframed.
#pragma once

#include "titles/title_text_single.h"

class ClTitleTextRotate : public ClTitleTextSingle {
 public:
  explicit ClTitleTextRotate(ClTitleCaption* caption) : ClTitleTextSingle(caption) {}

  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Render(const TitleRenderContext& context) override;
  // The text takes a square of side n x max(cw, ch), n its characters.
  void ResolveSize(double (&charSize)[2], double (&box)[2], const char* text, double aspect) override;

  ClKeyTrack1& GetEscapementTrack() { return m_escapement; }
  ClKeyTrack1& GetOrientationTrack() { return m_orientation; }

 protected:
  int GetKind() const override { return TITLE_OBJECT_TEXT_ROTATE; }
  void GetTextSize(const TitleTextFrameParams& params, double& width, double& height) const override;
  double EstimateGlyphArea(double fontWidth, double fontHeight, const TitleTextFrameParams& params) const override;
  bool IsGlyphAngleStale(const TitleTextFrameParams& params) const override;
  bool BuildGlyphMask(const TitleTextFrameParams& params, double fontWidth, double fontHeight) override;

 private:
  ClKeyTrack1 m_escapement;
  ClKeyTrack1 m_orientation;
  int m_lastEscapement = 0;
};

// Characters (code points) of UTF-8 text; a byte that starts no valid
// sequence counts as one.
int CountTitleCharacters(const char* text);
