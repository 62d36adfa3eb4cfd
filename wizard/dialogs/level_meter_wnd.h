// The Recording dialog's input level meter: the current level as coloured
// bands with a mark on the highest of the last 20 levels.
#pragma once

#include "shell/framework/taf_wnd.h"

class CLevelMeterWnd : public CTAFWnd {
 public:
  static constexpr int kHistory = 20;

  // A level of 0..1: kept in the ring of the last levels, the held peak
  // follows, and only the parts that change are invalidated.
  void AddLevel(double level);
  double GetLevel() const { return m_level; }
  double GetPeak() const { return m_peak; }

  void Draw(CDC* dc, const RECT* rect) override;

 private:
  // The level as a fraction of the range.
  double Scaled(double level) const;
  void InvalidateSpan(int left, int right);

  double m_level = 0;
  double m_top = 1.0;
  double m_bottom = 0.0;
  double m_history[kHistory] = {};
  int m_index = 0;
  double m_peak = 0;
};
