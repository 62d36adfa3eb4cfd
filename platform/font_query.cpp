/*
 * Lists the outline fonts known to fontconfig and looks for one family name among them, with one
 * lock held around the whole query.
 */
#include "platform/font_query.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <mutex>

namespace {
std::mutex g_fontLock;  // one fontconfig query at a time
}  // namespace

bool VrIsOutlineFontInstalled(const char* family) {
  if (!family || !*family) return false;
  std::lock_guard<std::mutex> guard(g_fontLock);
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return false;
  }
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // The null configuration means fontconfig's current one.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  bool found = false;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
    FcChar8* name = nullptr;
    // A font can carry several family names, so n runs until no further value is found. The name
    // belongs to the font set and must not be used after the set is destroyed.
    for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) {
        found = true;
        break;
      }
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}
