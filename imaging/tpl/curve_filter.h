// A tint by brightness: the three tables are indexed by each pixel's luma.
#pragma once

#include <cstdint>

#include "imaging/tpl/channel_tables_filter.h"

class TPLCurveFilter : public TPLChannelTablesFilter {
 public:
  explicit TPLCurveFilter(int mode) : TPLChannelTablesFilter(mode) {}

  // Tints towards a colour (R, G, B from the low byte): each channel's
  // excess over the mean of the other two bends its curve. 4 unless mode 1.
  [[nodiscard]] virtual int SetColorBalance(uint32_t colour);
  // Composes identity tables (no change); 4 unless mode 1.
  [[nodiscard]] virtual int SetIdentity();

 protected:
  void ApplyYuy2(TPLImage& dst, const TPLImage& src) override;
  void ApplyBgra(TPLImage& dst, const TPLImage& src) override;
  void ApplyYuva(TPLImage& dst, const TPLImage& src) override;
};

extern "C" {
TPLCurveFilter* TPLCreateCurveFilter(int mode);
}
