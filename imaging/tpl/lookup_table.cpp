/*
 * Builds and chains 256-entry byte tables: the identity is filled once on first use and copied
 * from there, and composing rewrites a table in place so that one lookup does the work of two.
 */
#include "imaging/tpl/lookup_table.h"

#include <cmath>
#include <cstring>

namespace {

struct IdentityTable {
  uint8_t bytes[kTPLTableSize];
  IdentityTable() {
    for (int i = 0; i < kTPLTableSize; ++i) bytes[i] = static_cast<uint8_t>(i);
  }
};

}  // namespace

const uint8_t* TPLIdentityTable() {
  static const IdentityTable table;
  return table.bytes;
}

void TPLSetIdentityTable(uint8_t* table) { std::memcpy(table, TPLIdentityTable(), kTPLTableSize); }

void TPLComposeTable(uint8_t* table, bool* identity, const uint8_t* next) {
  if (*identity) {
    std::memcpy(table, next, kTPLTableSize);
    *identity = false;
    return;
  }
  for (int i = 0; i < kTPLTableSize; ++i) table[i] = next[table[i]];
}

uint8_t TPLTruncateToByte(double v) {
  // Written as a negation so that NaN, which fails every comparison, also returns 0.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

void TPLBuildTintCurve(double d, uint8_t* table) {
  for (int i = 0; i < kTPLTableSize; ++i) {
    // With d = 64, entry 100 becomes 125 and entry 200 becomes 150 + 64 = 214.
    double v = i < 128 ? i * (1 + d / 256) : i * (1 - d / 256) + d;
    table[i] = TPLTruncateToByte(std::ceil(v));
  }
}
