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

ResolvedFace ResolveFace(const LOGFONTA& logical);
// The face name of a logical font without its vertical mark, any length.
std::string FaceNameOf(const LOGFONTA& logical, bool* vertical);

}  // namespace vrwin
