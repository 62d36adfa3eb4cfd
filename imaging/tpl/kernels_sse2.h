// SSE2 kernels: vectorised equivalents of the plain kernels, byte-identical
// to them for every input.
#pragma once

#include <cstdint>

namespace tpl {

// WithSse2 in kernel_table.cpp puts this into slot 0 of the SSE2 tables; a kernel declared here
// runs only once it is assigned there.
int CopyRowsSse2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int bytesPerRow, int rows);

// Nine of the twenty conversions have an SSE2 version; the SSE2 tables keep the plain kernel for
// the rest, as they do for fills, scalers and the alpha mix.
int ConvertBgraToYuy2Sse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertYuy2ToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertBgrToYuy2Sse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertYuy2ToBgrSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertBgrToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertBgraToBgrSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertBgraToYuvaSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertYuvaToBgraSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
int ConvertBgraToGraySse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);

// TPLBlendImage passes the same buffer as out and a, so this must work in place.
int ByteMixSse2(int bytesPerRow, int rows, uint8_t* out, int outStride, const uint8_t* a, int aStride, const uint8_t* b,
                int bStride, int weight);
int BlendSse2(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int weight);

}  // namespace tpl
