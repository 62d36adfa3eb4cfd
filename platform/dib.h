// Device-independent bitmap records: the bitmap file/info headers, the
// colour table entry and the DIB-section description that GetObjectA fills
// for a bitmap made by CreateDIBSection. Layouts are the stored format's.
#pragma once

#include "platform/types.h"

VR_DECLARE_HANDLE(HBITMAP);
typedef void* HGDIOBJ;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// What GetObjectA reports for any bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row, rounded up to an even number
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // null unless the bitmap is a DIB section
};

// What GetObjectA reports for a DIB section when asked with this size.
// The colour table of a palette DIB section is read with GetDIBColorTable.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Provided by the drawing layer (platform/win).
int GetObjectA(HGDIOBJ object, int bufferSize, LPVOID buffer);
UINT GetDIBColorTable(HANDLE deviceContext, UINT start, UINT count, RGBQUAD* colors);
