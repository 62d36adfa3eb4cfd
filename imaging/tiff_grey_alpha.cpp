#include "imaging/tiff_grey_alpha.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSamples = 2;
constexpr uint32_t kNarrowBits = 8;
constexpr uint32_t kWideBits = 16;
constexpr int kPictureBits = 32;
constexpr uint32_t kFullLevel = 0xFFFF;
// An 8-bit sample as a 16-bit one: its byte repeated.
constexpr uint32_t kNarrowToWide = 0x101;
constexpr int kHighByteShift = 8;
constexpr uint32_t kByteMask = 0xFF;
// The bytes of a pixel of the picture made.
enum : int { kBlue, kGreen, kRed, kAlpha, kPixelBytes };

struct Form {
  bool wide;         // 16 bits a sample
  bool planes;       // the grey and the extra sample in planes of their own
  bool whiteIsZero;  // grey levels turned round
  bool alpha;        // the extra sample is alpha
  bool associated;   // the grey is multiplied by the alpha
};

// A sample of a decoded row, as 16 bits (the library gives 16-bit samples
// in this machine's byte order).
uint32_t Sample(const uint8_t* row, uint32_t index, bool wide) {
  if (!wide) return row[index] * kNarrowToWide;
  uint16_t sample;
  std::memcpy(&sample, row + index * sizeof sample, sizeof sample);
  return sample;
}

// A pixel of the picture from its 16-bit grey and extra samples.
void Put(BYTE* pixel, uint32_t grey, uint32_t extra, const Form& form) {
  if (form.whiteIsZero) grey = kFullLevel - grey;
  const uint32_t alpha = form.alpha ? extra : kFullLevel;
  if (form.associated) grey = alpha == 0 ? 0 : std::min(kFullLevel, (grey * kFullLevel + alpha / 2) / alpha);
  pixel[kBlue] = pixel[kGreen] = pixel[kRed] = static_cast<BYTE>(grey >> kHighByteShift);
  pixel[kAlpha] = static_cast<BYTE>(alpha >> kHighByteShift);
}

bool ReadForm(TIFF* tiff, Form* form) {
  uint16_t photometric = 0;
  uint16_t samples = 0;
  uint16_t bits = 0;
  uint16_t sampleFormat = 0;
  uint16_t planar = 0;
  // A file that names no photometric is read as white-is-zero, as its
  // layout is (imaging/tiff_layout.h).
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  if (TIFFIsTiled(tiff) || !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar))
    return false;
  if ((photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) || samples != kSamples ||
      (bits != kNarrowBits && bits != kWideBits) || sampleFormat != SAMPLEFORMAT_UINT ||
      (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE))
    return false;
  uint16_t extraCount = 0;
  uint16_t* extraKinds = nullptr;
  const bool named = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount == 1;
  const uint16_t kind = named ? extraKinds[0] : EXTRASAMPLE_UNSPECIFIED;
  form->wide = bits == kWideBits;
  form->planes = planar == PLANARCONFIG_SEPARATE;
  form->whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
  form->alpha = kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA;
  form->associated = kind == EXTRASAMPLE_ASSOCALPHA;
  return true;
}

// Decodes the rows into the picture: both samples of a pixel together, or
// the grey plane (kept whole in each pixel's blue and green bytes) and then
// the extra plane, each plane's rows in order so that no strip is decoded
// twice.
bool ReadRows(TIFF* tiff, const Form& form, uint32_t width, uint32_t height, FIBITMAP* picture) {
  const uint64_t rowSamples = uint64_t{width} * (form.planes ? 1 : kSamples);
  const uint64_t rowBytes = rowSamples * (form.wide ? kWideBits : kNarrowBits) / CHAR_BIT;
  // The library writes its own row size, which must hold every sample.
  const uint64_t libraryRowBytes = TIFFScanlineSize64(tiff);
  if (libraryRowBytes < rowBytes) return false;
  std::vector<uint8_t> row(libraryRowBytes);
  const uint16_t planes = form.planes ? kSamples : 1;
  for (uint16_t plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff, row.data(), y, plane) < 0) return false;
      // FreeImage keeps its rows bottom up.
      BYTE* pixel = FreeImage_GetScanLine(picture, static_cast<int>(height - 1 - y));
      for (uint32_t x = 0; x < width; ++x, pixel += kPixelBytes) {
        if (!form.planes) {
          Put(pixel, Sample(row.data(), 2 * x, form.wide), Sample(row.data(), 2 * x + 1, form.wide), form);
        } else if (plane == 0) {
          const uint32_t grey = Sample(row.data(), x, form.wide);
          pixel[kBlue] = static_cast<BYTE>(grey >> kHighByteShift);
          pixel[kGreen] = static_cast<BYTE>(grey & kByteMask);
        } else {
          Put(pixel, uint32_t{pixel[kBlue]} << kHighByteShift | pixel[kGreen], Sample(row.data(), x, form.wide), form);
        }
      }
    }
  }
  return true;
}

}  // namespace

bool IsTiffGreyAlpha(const ClTiffLayout& layout) {
  return (layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE) &&
         layout.samplesPerPixel == kSamples &&
         (layout.bitsPerSample == kNarrowBits || layout.bitsPerSample == kWideBits) &&
         layout.sampleFormat == SAMPLEFORMAT_UINT && !layout.tiled &&
         (layout.planarConfig == PLANARCONFIG_CONTIG || layout.planarConfig == PLANARCONFIG_SEPARATE);
}

FIBITMAP* DecodeTiffGreyAlpha(FreeImageIO& io, fi_handle handle, uint64_t maxPixels) {
  ClTiffClient client{&io, handle};
  TIFF* tiff = OpenTiffQuietly(&client);
  if (!tiff) return nullptr;
  Form form{};
  uint32_t width = 0;
  uint32_t height = 0;
  FIBITMAP* picture = nullptr;
  if (ReadForm(tiff, &form) && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) && width > 0 && height > 0 && width <= INT_MAX &&
      height <= INT_MAX && uint64_t{width} * height <= maxPixels)
    picture = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), kPictureBits);
  if (picture && !ReadRows(tiff, form, width, height, picture)) {
    FreeImage_Unload(picture);
    picture = nullptr;
  }
  TIFFClose(tiff);
  return picture;
}
