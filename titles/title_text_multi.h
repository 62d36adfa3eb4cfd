// A block of several caption lines word-wrapped into a format box
// ("TextMulti"), or the same block set as vertical columns for faces whose
// name begins with '@' ("TextMultiVertical"). The block is laid out once on a
// reference canvas 1920 units wide, optionally fitting the character size to
// the box; each frame only scales it by a keyframed zoom.
#pragma once

#include <vector>

#include "titles/title_text.h"

class ClTitleTextMulti : public ClTitleText {
 public:
  // Width of the reference canvas the block is laid out on.
  static constexpr double kCanvasWidth = 1920.0;
  // At most this many lines are laid out; the rest of the text is dropped.
  static constexpr int kMaxLines = 1023;

  explicit ClTitleTextMulti(ClTitleCaption* caption);

  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Notify(int code, void* data) override;
  void Render(const TitleRenderContext& context) override;
  // Canvas pixels: the character size (width, height) and the format
  // (width, height) of the horizontal block.
  void ResolveSize(double (&charSize)[2], double (&format)[2], const char* text, double aspect) override;
  // The largest font (width, height) whose wrapped text fills 80 to 100 % of
  // the format's height, capped by the requested sizes.
  void FitFont(double (&charSize)[2], const double (&format)[2], const char* text, double aspect);

  // The last layout: its lines (byte ranges of the laid-out text), the
  // character size and format as fractions of the frame.
  int GetLineCount() const { return m_lineCount; }
  ClString GetLine(int index) const;
  double GetFittedCharWidth() const { return m_fittedChar[0]; }
  double GetFittedCharHeight() const { return m_fittedChar[1]; }
  double GetFormatFractionHeight() const { return m_layoutFormat[1]; }
  ClKeyTrack1& GetZoomTrack() { return m_zoom; }

 protected:
  virtual bool IsVertical() const { return false; }
  void ForgetMeasures() override { m_lineCount = 0; }
  // Lays the text out for a display aspect and rasterises the glyph mask;
  // false when the block has nothing to draw.
  bool Layout(const char* text, double displayAspect);
  void Draw(const TitleFrameGeometry& geometry, TitleTextFrameParams& params, double zoom);

  double m_formatWidth = -1.0;
  double m_formatHeight = -1.0;
  double m_charWidth = -1.0;
  double m_charHeight = -1.0;
  ClKeyTrack1 m_zoom;
  int m_noLines = 0;
  int m_autoSize = 0;
  double m_lastZoom = -1.0;
  int m_lineCount = 0;
  std::vector<int> m_lineStarts;
  ClString m_layoutText;
  double m_layoutDisplayAspect = 0.0;
  // Frame orientation: fractions of the frame's width and height.
  double m_fittedChar[2] = {0.0, 0.0};
  double m_layoutFormat[2] = {0.0, 0.0};
};

class ClTitleTextMultiVertical : public ClTitleTextMulti {
 public:
  explicit ClTitleTextMultiVertical(ClTitleCaption* caption) : ClTitleTextMulti(caption) {}

 protected:
  bool IsVertical() const override { return true; }
};
