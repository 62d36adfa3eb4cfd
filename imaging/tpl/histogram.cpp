/*
 * Counts how often each byte value occurs in one channel of an image and finds where the counts
 * become significant. Accumulate clears the old counts, has SelectChannel translate format and
 * channel into byte positions, and runs the matching counting loop. FindLow and FindHigh then
 * search from either end for a count that reaches a fraction of the largest one, which GetMax
 * caches until the next Reset.
 */
#include "imaging/tpl/histogram.h"

#include <cstring>
#include <new>

#include "imaging/tpl/filter_image_checks.h"
#include "imaging/tpl/image.h"

namespace {

// One byte of every group of `groupBytes` bytes, `groups` groups per row.
struct ByteSelection {
  int groupBytes;
  int offset;
  bool wholePairsOnly;  // YUY2 second luma: the last half pair of an odd row has none
};

void CountBytes(uint32_t* counts, const TPLImage& image, const ByteSelection& sel) {
  // YUY2 groups hold two pixels. At width 5 the first luma has three groups and the second two, so
  // together they count five pixels.
  int groups = sel.groupBytes == 4 && image.format == TPL_FORMAT_YUY2
                   ? (sel.wholePairsOnly ? image.width / 2 : (image.width + 1) / 2)
                   : image.width;
  for (int y = 0; y < image.height; ++y) {
    // The offset is computed in ptrdiff_t, so a large image does not overflow int and a negative
    // stride works.
    const uint8_t* p = image.pixels + ptrdiff_t(y) * image.stride + sel.offset;
    for (int x = 0; x < groups; ++x, p += sel.groupBytes) ++counts[*p];
  }
}

void CountColourAverage(uint32_t* counts, const TPLImage& image, int pixelBytes) {
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.pixels + ptrdiff_t(y) * image.stride;
    // A plain mean of the three colours, rounded down, so the index is at most 255: 10, 20 and 31
    // give 20.
    for (int x = 0; x < image.width; ++x, p += pixelBytes) ++counts[(p[0] + p[1] + p[2]) / 3];
  }
}

// Where a channel lives in a format: up to two byte selections, or the
// colour average; false when the format has no such channel.
bool SelectChannel(int format, int channel, ByteSelection* first, ByteSelection* second, bool* average) {
  *average = false;
  // A group size of 0 marks the second selection as unused; Accumulate tests for it.
  second->groupBytes = 0;
  auto pick = [](int groupBytes, int offset, bool wholePairs = false) {
    return ByteSelection{groupBytes, offset, wholePairs};
  };
  switch (format) {
    case TPL_FORMAT_YUY2:
      switch (channel) {
        case TPL_HISTOGRAM_LUMA:
          *first = pick(4, 0);
          *second = pick(4, 2, true);
          return true;
        case TPL_HISTOGRAM_U:
          *first = pick(4, 1);
          return true;
        case TPL_HISTOGRAM_V:
          *first = pick(4, 3);
          return true;
        case TPL_HISTOGRAM_FIRST_LUMA:
          *first = pick(4, 0);
          return true;
        case TPL_HISTOGRAM_SECOND_LUMA:
          *first = pick(4, 2, true);
          return true;
      }
      return false;
    case TPL_FORMAT_BGRA:
    case TPL_FORMAT_BGR: {
      int bytes = format == TPL_FORMAT_BGRA ? 4 : 3;
      switch (channel) {
        case TPL_HISTOGRAM_LUMA:
          *average = true;
          return true;
        case TPL_HISTOGRAM_ALPHA:
          // Three-byte pixels carry no alpha, so Accumulate reports an error instead of counting.
          if (bytes == 3) return false;
          *first = pick(4, 3);
          return true;
        case TPL_HISTOGRAM_RED:
          *first = pick(bytes, 2);
          return true;
        case TPL_HISTOGRAM_GREEN:
          *first = pick(bytes, 1);
          return true;
        case TPL_HISTOGRAM_BLUE:
          *first = pick(bytes, 0);
          return true;
      }
      return false;
    }
    case TPL_FORMAT_YUVA:
      switch (channel) {
        case TPL_HISTOGRAM_LUMA:
        case TPL_HISTOGRAM_Y:
          *first = pick(4, 0);
          return true;
        case TPL_HISTOGRAM_ALPHA:
          *first = pick(4, 3);
          return true;
        case TPL_HISTOGRAM_U:
          *first = pick(4, 1);
          return true;
        case TPL_HISTOGRAM_V:
          *first = pick(4, 2);
          return true;
      }
      return false;
    case TPL_FORMAT_GRAY:
      if (channel != TPL_HISTOGRAM_LUMA) return false;
      *first = pick(1, 0);
      return true;
  }
  return false;
}

}  // namespace

// Counts do not add up over several images: each call starts from zero, and a failed call leaves
// the histogram empty.
int TPLHistogram::Accumulate(const TPLImage* image, int channel) {
  Reset();
  if (!TPLHasPixels(image)) return TPL_ERR_NULL;
  ByteSelection first{}, second{};
  bool average;
  if (!SelectChannel(image->format, channel, &first, &second, &average)) return TPL_ERR_GDI;
  // Comes after the channel check, so an empty image still reports an unsupported channel;
  // otherwise it succeeds with all counts zero.
  if (image->width <= 0 || image->height <= 0) return TPL_OK;
  if (average) {
    CountColourAverage(m_counts, *image, image->format == TPL_FORMAT_BGRA ? 4 : 3);
    return TPL_OK;
  }
  CountBytes(m_counts, *image, first);
  if (second.groupBytes) CountBytes(m_counts, *image, second);
  return TPL_OK;
}

// The mask wraps any index into the table: 256 reads entry 0 and -1 reads entry 255.
uint32_t TPLHistogram::GetCount(int index) const { return m_counts[index & 255]; }

uint32_t TPLHistogram::GetMax() {
  // Code that changes m_counts must clear m_maxValid, as Reset does, or an outdated maximum is
  // returned.
  if (!m_maxValid) {
    m_max = 0;
    for (uint32_t count : m_counts)
      if (count > m_max) m_max = count;
    m_maxValid = true;
  }
  return m_max;
}

uint32_t TPLHistogram::Threshold(double fraction) {
  double threshold = GetMax() * fraction;
  // Written as a negation so that NaN also ends here, along with zero and negative fractions.
  if (!(threshold > 0.0)) return 0;
  // Converting a double beyond the range of uint32_t is undefined, so large values are capped
  // first.
  if (threshold >= 4294967295.0) return 0xFFFFFFFFu;
  // Rounds down: a maximum of 10 and a fraction of 0.25 give a threshold of 2.
  return static_cast<uint32_t>(threshold);
}

// A threshold of 0 is met by every count, so an empty histogram gives 0 here and 255 from
// FindHigh, the full range. The same values come back when a fraction above 1 sets a threshold no
// count reaches.
int TPLHistogram::FindLow(double fraction) {
  uint32_t threshold = Threshold(fraction);
  for (int i = 0; i < 256; ++i)
    if (m_counts[i] >= threshold) return i;
  return 0;
}

int TPLHistogram::FindHigh(double fraction) {
  uint32_t threshold = Threshold(fraction);
  for (int i = 255; i >= 0; --i)
    if (m_counts[i] >= threshold) return i;
  return 255;
}

void TPLHistogram::Reset() {
  std::memset(m_counts, 0, sizeof m_counts);
  m_maxValid = false;
}

// Gives null instead of throwing when memory runs out.
extern "C" TPLHistogram* TPLCreateHistogram() { return new (std::nothrow) TPLHistogram(); }
