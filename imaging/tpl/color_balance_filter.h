// Colour balance: each table maps its own channel.
#pragma once

#include <cstdint>

#include "imaging/tpl/channel_tables_filter.h"

class TPLColorBalanceFilter : public TPLChannelTablesFilter {
 public:
  explicit TPLColorBalanceFilter(int mode) : TPLChannelTablesFilter(mode) {}

  // Shifts blue, green and red by the amounts (decorrelated first when
  // `decorrelate` is set) and composes the curves. 4 unless mode 1.
  [[nodiscard]] virtual int SetColorBalance(int blue, int green, int red, int decorrelate);
  // Table k maps byte k of `black` to 0 and byte k of `white` to 255.
  // 4 unless mode 1; 3 when a byte of the two colours is equal.
  [[nodiscard]] virtual int SetRange(uint32_t white, uint32_t black);

 protected:
  void ApplyYuy2(TPLImage& dst, const TPLImage& src) override;
  void ApplyBgra(TPLImage& dst, const TPLImage& src) override;
  void ApplyYuva(TPLImage& dst, const TPLImage& src) override;
};

extern "C" {
TPLColorBalanceFilter* TPLCreateColorBalanceFilter(int mode);
}
