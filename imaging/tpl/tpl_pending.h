// Stand-in declarations until the image API lands; replaced by its header.
#pragma once

#include <cstdint>

enum { TPL_FORMAT_YUY2 = 0, TPL_FORMAT_BGRA = 1, TPL_FORMAT_YUVA = 2, TPL_FORMAT_BGR = 3, TPL_FORMAT_GRAY = 4 };
enum {
  TPL_OK = 0,
  TPL_ERR_GDI = 1,
  TPL_ERR_NOT_READY = 2,
  TPL_ERR_PARAM = 3,
  TPL_ERR_FORMAT = 4,
  TPL_ERR_SIZE = 5,
  TPL_ERR_NULL = 6,
  TPL_ERR_MEMORY = 7,
};

struct TPLImage {
  int32_t format;
  int32_t width;
  int32_t height;
  int32_t stride;
  int32_t bitsPerPixel;
  uint8_t* pixels;
};

extern "C" int TPLGetCPULevel(void);

// Bytes one row of an image occupies: whole pixel pairs for YUY2.
int64_t TPLRowBytes(int format, int width);
