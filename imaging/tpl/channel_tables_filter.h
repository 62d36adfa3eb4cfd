// Three 256-entry tables (T0, T1, T2) applied to the three colour channels
// of an image: on R, G, B of BGRA images in mode 1, on Y, U, V of YUY2 and
// YUVA images in modes 0 and 2. The base of the curve and colour balance
// filters, which differ in how a pixel indexes the tables.
#pragma once

#include <cstdint>

#include "imaging/tpl/filter.h"
#include "imaging/tpl/lookup_table.h"

struct TPLImage;

enum { TPL_TABLES_YUV = 0, TPL_TABLES_RGB = 1, TPL_TABLES_YUV_ALT = 2 };

class TPLChannelTablesFilter : public TPLFilter {
 public:
  // Identity tables and the given mode.
  virtual void Reset(int mode);
  // 6 null; 4 when src is not a format of the mode (mode 1: BGRA; modes 0
  // and 2: YUY2, YUVA); 3 formats differ; 5 sizes differ. dst may be src.
  [[nodiscard]] virtual int Apply(TPLImage* dst, const TPLImage* src);
  // Applies the three tables after the ones composed before.
  virtual void Compose(const uint8_t* t0, const uint8_t* t1, const uint8_t* t2);

  int GetMode() const { return m_mode; }
  const uint8_t* GetTable(int index) const { return m_tables[index]; }

 protected:
  explicit TPLChannelTablesFilter(int mode) { Reset(mode); }

  virtual void ApplyYuy2(TPLImage& dst, const TPLImage& src) = 0;
  virtual void ApplyBgra(TPLImage& dst, const TPLImage& src) = 0;
  virtual void ApplyYuva(TPLImage& dst, const TPLImage& src) = 0;

  uint8_t m_tables[3][kTPLTableSize];
  bool m_identity = true;
  int32_t m_mode = TPL_TABLES_YUV;
};
