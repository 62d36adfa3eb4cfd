// Which installed face file draws a logical font: the layer's own map of
// the faces the design names, then fontconfig's match, and fontconfig's
// ordered fallbacks for characters the face lacks.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace vrwin {

struct ResolvedFace {
  std::string file;
  int index = 0;
  bool vertical = false;  // "@Face": the vertical variant of "Face"
  std::vector<std::string> fallbackFiles;
  std::vector<int> fallbackIndexes;
};

// `face` is the logical font's face name, of any length ("@Face" for the
// vertical variant).
ResolvedFace ResolveFace(const LOGFONTA& logical, const std::string& face);

}  // namespace vrwin
