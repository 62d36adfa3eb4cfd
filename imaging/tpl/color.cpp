// Single colour values: conversion between colour kinds and pixel bytes.
#include "imaging/tpl/color_math.h"
#include "imaging/tpl/image.h"

namespace {

uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return b0 | (b1 << 8) | (b2 << 16) | (static_cast<uint32_t>(b3) << 24);
}

void Put(uint8_t* out, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  out[0] = b0;
  out[1] = b1;
  out[2] = b2;
  out[3] = b3;
}

}  // namespace

extern "C" {

// The colour is read as grey, as RGB or as YUV (with its alpha), then written
// in the format's byte order; a YUY2 pair given for a YUY2 image stays as is.
int TPLConvertColor(uint8_t* out, int format, uint32_t color, int kind) {
  if (!out) return TPL_ERR_NULL;
  if (format < 0 || format >= TPL_FORMAT_COUNT || kind < TPL_COLOR_YUY2 || kind > TPL_COLOR_GRAY) return TPL_ERR_FORMAT;
  const uint8_t c0 = color & 0xFF, c1 = (color >> 8) & 0xFF, c2 = (color >> 16) & 0xFF, c3 = color >> 24;
  if (kind == TPL_COLOR_YUY2 && format == TPL_FORMAT_YUY2) {
    Put(out, c0, c1, c2, c3);
    return TPL_OK;
  }
  if (kind == TPL_COLOR_GRAY) {
    switch (format) {
      case TPL_FORMAT_YUY2:
        Put(out, c0, 128, c0, 128);
        break;
      case TPL_FORMAT_YUVA:
        Put(out, c0, 128, 128, 255);
        break;
      case TPL_FORMAT_GRAY:
        Put(out, c0, c0, c0, c0);
        break;
      default:
        Put(out, c0, c0, c0, 255);
        break;
    }
    return TPL_OK;
  }
  const bool isRgb = kind == TPL_COLOR_RGBA || kind == TPL_COLOR_RGB;
  const uint8_t alpha = kind == TPL_COLOR_RGBA || kind == TPL_COLOR_YUVA ? c3 : 255;
  // Kind 0 reads (Y0, U, V) of the pair; kind 2 (Y, U, V).
  const tpl::Yuv yuv = isRgb ? tpl::RgbToYuv(c0, c1, c2) : tpl::Yuv{c0, c1, kind == TPL_COLOR_YUY2 ? c3 : c2};
  switch (format) {
    case TPL_FORMAT_YUY2:
      Put(out, yuv.y, yuv.u, yuv.y, yuv.v);
      break;
    case TPL_FORMAT_YUVA:
      Put(out, yuv.y, yuv.u, yuv.v, alpha);
      break;
    case TPL_FORMAT_GRAY:
      Put(out, yuv.y, yuv.y, yuv.y, yuv.y);
      break;
    default: {
      const tpl::Rgb rgb = isRgb ? tpl::Rgb{c0, c1, c2} : tpl::YuvToRgb(yuv.y, yuv.u, yuv.v);
      Put(out, rgb.b, rgb.g, rgb.r, format == TPL_FORMAT_BGRA ? alpha : 255);
      break;
    }
  }
  return TPL_OK;
}

int TPLYuvToRgb(TPLColor* out, uint32_t yuva) {
  if (!out) return TPL_ERR_NULL;
  const tpl::Rgb c = tpl::YuvToRgb(yuva & 0xFF, (yuva >> 8) & 0xFF, (yuva >> 16) & 0xFF);
  *out = {Pack(c.r, c.g, c.b, yuva >> 24), TPL_COLOR_RGBA};
  return TPL_OK;
}

int TPLRgbToYuv(TPLColor* out, uint32_t rgba) {
  if (!out) return TPL_ERR_NULL;
  const tpl::Yuv c = tpl::RgbToYuv(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF);
  *out = {Pack(c.y, c.u, c.v, rgba >> 24), TPL_COLOR_YUVA};
  return TPL_OK;
}

}  // extern "C"
