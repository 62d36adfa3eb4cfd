// 256-entry byte tables, as the levels, curve and colour balance filters
// compose them.
#pragma once

#include <cstdint>

constexpr int kTPLTableSize = 256;

// The table that maps every byte to itself ("copy this byte").
const uint8_t* TPLIdentityTable();
void TPLSetIdentityTable(uint8_t* table);

// Applies `next` after `table`: table[i] = next[table[i]]; while the table
// is still the identity (`identity` set) it is simply replaced.
void TPLComposeTable(uint8_t* table, bool* identity, const uint8_t* next);

// The integer part of v limited to 0..255 (NaN gives 0).
uint8_t TPLTruncateToByte(double v);

// The two-piece tint curve through (0, 0), (128, 128 + d / 2) and
// (256, 256 + d / 256): ⌈i × (1 + d / 256)⌉ below 128, ⌈i × (1 − d / 256) + d⌉
// from 128, limited to 0..255.
void TPLBuildTintCurve(double d, uint8_t* table);
