// The installed outline faces as the font enumeration reports them: each
// face file once, named by its naming table's family (name id 1, the
// family a desktop font chooser lists) and full name (id 4), with its
// weight, slant and the character sets it covers.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace vrwin {

struct CatalogFace {
  std::string family;  // naming-table family (id 1)
  std::string fullName;
  std::string styleName;
  int weight = FW_NORMAL;
  bool italic = false;
  bool cjk = false;            // covers a Chinese, Japanese or Korean code page
  std::vector<BYTE> charsets;  // never DEFAULT_CHARSET; the first is the face's own
};

// The faces of the font configuration, read once per process; sorted by
// family (case-blind), then regular before bold, upright before italic.
const std::vector<CatalogFace>& InstalledFaces();

}  // namespace vrwin
