// The prepared kernel tables and the active table.
#include "imaging/tpl/kernel_table.h"

#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/kernels_plain.h"
#include "imaging/tpl/kernels_sse2.h"

namespace {

using namespace tpl;

constexpr TPLKernelTable kPlainTable = {
    CopyRowsPlain,
    {
        ConvertRows<RowBgraToYuy2>, ConvertRows<RowYuy2ToBgra>, ConvertRows<RowBgrToYuy2>,  ConvertRows<RowYuy2ToBgr>,
        ConvertRows<RowBgrToBgra>,  ConvertRows<RowBgraToBgr>,  ConvertRows<RowBgraToYuva>, ConvertRows<RowYuvaToBgra>,
        ConvertRows<RowBgrToYuva>,  ConvertRows<RowYuvaToBgr>,  ConvertRows<RowYuy2ToYuva>, ConvertRows<RowYuvaToYuy2>,
        ConvertRows<RowGrayToYuva>, ConvertRows<RowGrayToYuy2>, ConvertRows<RowGrayToBgra>, ConvertRows<RowGrayToBgr>,
        ConvertRows<RowYuvaToGray>, ConvertRows<RowYuy2ToGray>, ConvertRows<RowBgraToGray>, ConvertRows<RowBgrToGray>,
    },
    {Fill4Plain, Fill4Plain, FillYuy2Plain, Fill3Plain, Fill1Plain},
    {Scale4Plain, Scale4Plain, ScaleYuy2Plain, Scale3Plain, Scale1Plain},
    ByteMixPlain,
    AlphaMixPlain,
    BlendPlain,
};

// The MMX levels run the plain code. A 64-bit processor always reaches the
// SSE2 level, so these tables serve only a level forced lower through
// "CPUOptions", where the exact plain code is what is asked for.
constexpr TPLKernelTable kMmxTable = kPlainTable;
constexpr TPLKernelTable kMmxStreamTable = kPlainTable;

constexpr TPLKernelTable WithSse2(TPLKernelTable t) {
  t.copyRows = CopyRowsSse2;
  t.convert[TPL_SLOT_BGRA_TO_YUY2 - 1] = ConvertBgraToYuy2Sse2;
  t.convert[TPL_SLOT_YUY2_TO_BGRA - 1] = ConvertYuy2ToBgraSse2;
  t.convert[TPL_SLOT_BGR_TO_YUY2 - 1] = ConvertBgrToYuy2Sse2;
  t.convert[TPL_SLOT_YUY2_TO_BGR - 1] = ConvertYuy2ToBgrSse2;
  t.convert[TPL_SLOT_BGR_TO_BGRA - 1] = ConvertBgrToBgraSse2;
  t.convert[TPL_SLOT_BGRA_TO_BGR - 1] = ConvertBgraToBgrSse2;
  t.convert[TPL_SLOT_BGRA_TO_YUVA - 1] = ConvertBgraToYuvaSse2;
  t.convert[TPL_SLOT_YUVA_TO_BGRA - 1] = ConvertYuvaToBgraSse2;
  t.convert[TPL_SLOT_BGRA_TO_GRAY - 1] = ConvertBgraToGraySse2;
  t.byteMix = ByteMixSse2;
  t.blend = BlendSse2;
  return t;
}

constexpr TPLKernelTable kSse2Table = WithSse2(kPlainTable);
// The Intel table differs only in its scalers, which are exact integer
// scalers here as in every table.
constexpr TPLKernelTable kSse2IntelTable = kSse2Table;

constexpr const TPLKernelTable* kPrepared[TPL_TABLE_COUNT] = {&kPlainTable, &kMmxTable, &kMmxStreamTable, &kSse2Table,
                                                              &kSse2IntelTable};

// Constant-initialised, so every call works before the start-up selection.
constinit TPLKernelTable g_active = kPlainTable;
constinit int g_activeIndex = TPL_TABLE_PLAIN;

}  // namespace

const TPLKernelTable& TPLActiveKernels() { return g_active; }

const TPLKernelTable& TPLPreparedKernels(int tableIndex) {
  if (tableIndex < 0 || tableIndex >= TPL_TABLE_COUNT) tableIndex = TPL_TABLE_PLAIN;
  return *kPrepared[tableIndex];
}

void TPLInstallKernels(int tableIndex) {
  if (tableIndex < 0 || tableIndex >= TPL_TABLE_COUNT) tableIndex = TPL_TABLE_PLAIN;
  g_active = *kPrepared[tableIndex];
  g_activeIndex = tableIndex;
}

int TPLInstalledTableIndex() { return g_activeIndex; }

int TPLTableIndexFor(int vendorSet, int level) {
  switch (level) {
    case TPL_CPU_MMX:
      return TPL_TABLE_MMX;
    case TPL_CPU_AMD_MMX:
    case TPL_CPU_SSE:
      return TPL_TABLE_MMX_STREAM;
    case TPL_CPU_SSE2:
      return vendorSet == TPL_VENDOR_INTEL ? TPL_TABLE_SSE2_INTEL : TPL_TABLE_SSE2;
    default:
      return TPL_TABLE_PLAIN;
  }
}

namespace {

// Chooses the kernels while the program's static objects are constructed,
// before any of its own start-up code runs. It lives beside the table so that
// every program that calls a kernel also runs the selection.
const int g_kernelsSelected = TPLSelectKernels();

}  // namespace
