/*
 * Holds the three tables and their mode, and picks the pixel routine for an image. Apply checks
 * pixels, then mode against source format, then the image pair, before a subclass routine writes
 * anything. Compose stacks new curves onto the tables until Reset restores identity.
 */
#include "imaging/tpl/channel_tables_filter.h"

#include "imaging/tpl/filter_image_checks.h"
#include "imaging/tpl/image.h"

void TPLChannelTablesFilter::Reset(int mode) {
  for (auto& table : m_tables) TPLSetIdentityTable(table);
  m_identity = true;
  m_mode = mode;
}

int TPLChannelTablesFilter::Apply(TPLImage* dst, const TPLImage* src) {
  if (!TPLHasPixels(dst) || !TPLHasPixels(src)) return TPL_ERR_NULL;
  const bool rgb = m_mode == TPL_TABLES_RGB;
  const bool yuv = m_mode == TPL_TABLES_YUV || m_mode == TPL_TABLES_YUV_ALT;
  const int format = src->format;
  if (!(rgb && format == TPL_FORMAT_BGRA) && !(yuv && (format == TPL_FORMAT_YUY2 || format == TPL_FORMAT_YUVA)))
    return TPL_ERR_FORMAT;
  if (int result = TPLCheckImagePair(*dst, *src); result != TPL_OK) return result;
  if (format == TPL_FORMAT_YUY2)
    ApplyYuy2(*dst, *src);
  else if (format == TPL_FORMAT_BGRA)
    ApplyBgra(*dst, *src);
  else
    ApplyYuva(*dst, *src);
  return TPL_OK;
}

void TPLChannelTablesFilter::Compose(const uint8_t* t0, const uint8_t* t1, const uint8_t* t2) {
  const uint8_t* next[3] = {t0, t1, t2};
  for (int k = 0; k < 3; ++k) {
    // Each table gets its own copy of the flag, so the call for one table cannot alter what the
    // next one sees.
    bool identity = m_identity;
    TPLComposeTable(m_tables[k], &identity, next[k]);
  }
  m_identity = false;
}
