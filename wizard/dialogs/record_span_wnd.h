// The Recording dialog's bar of the scene's time: the overlaps, the scene
// and the allowance after it in their colours, the part already recorded
// drawn as a pressed face over the inner band.
#pragma once

#include "shell/framework/taf_wnd.h"
#include "wizard/dialogs/record_meter_geometry.h"

class CRecordSpanWnd : public CTAFWnd {
 public:
  static constexpr int kInset = 2;

  void SetSpans(const SpanValues& values);
  const SpanValues& GetSpans() const { return m_values; }
  // The recorded time in seconds; invalidates what changes, without erasing.
  void SetPosition(double seconds);
  double GetPosition() const { return m_position; }

  void Draw(CDC* dc, const RECT* rect) override;

 private:
  double m_position = 0;
  SpanValues m_values;
};
