// The icon of a preset document: an image node below its root. It lives with
// the image descriptor, which the value store below it does not know.
#include "core/store/store_file.h"
#include "imaging/bitmap.h"

BOOL CTAFStoreFile::LoadPresetIcon(ClBitmap& bitmap) {
  if (!m_root) return 0;
  return bitmap.LoadKey(m_root, "PresetIcon", nullptr) ? 1 : 0;
}
