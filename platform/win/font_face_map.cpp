/*
 * Resolves a logical font to a font file and an ordered list of fallback files. The face name is
 * first mapped to a family, by table or by pitch and family bits when it is empty, and fontconfig
 * then sorts the candidates for that family, weight and slant. Results are cached by those three
 * values, and one lock covers both the cache and the fontconfig calls made here.
 */
#include "platform/win/font_face_map.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/win/text_engine.h"

namespace vrwin {
namespace {

struct FaceMapping {
  const char* face;
  const char* installed;
};

// The faces the program's dialogs and drawing name, and the installed faces
// that stand in for them. Every machine with the dependency script has them,
// so dialog-unit metrics are the same everywhere.
const FaceMapping kFaces[] = {
    {"MS Sans Serif", "DejaVu Sans"},
    {"MS Shell Dlg", "DejaVu Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"Microsoft Sans Serif", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Times New Roman", "DejaVu Serif"},
    {"Times", "DejaVu Serif"},
    {"MS Serif", "DejaVu Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
};

constexpr int kItalicSlant = FC_SLANT_ITALIC;

std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

FcConfig* Config() {
  static FcConfig* config = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return config;
}

// An empty name is decided by the low two pitch bits and the high four family bits: 0x31 gives the
// mono face, 0x12 the serif and 0x22 the sans. A name missing from the table is passed on as it
// is, for fontconfig to match.
std::string InstalledFamily(const LOGFONTA& logical, const std::string& face) {
  if (face.empty()) {
    const int family = logical.lfPitchAndFamily & 0xF0;
    if ((logical.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN) return "DejaVu Sans Mono";
    if (family == FF_ROMAN) return "DejaVu Serif";
    return "DejaVu Sans";
  }
  for (const FaceMapping& m : kFaces)
    if (strcasecmp(m.face, face.c_str()) == 0) return m.installed;
  return face;
}

bool FileOf(FcPattern* pattern, std::string* file, int* index) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
  *file = reinterpret_cast<const char*>(path);
  *index = 0;
  // The index stays 0 when the pattern has none.
  FcPatternGetInteger(pattern, FC_INDEX, 0, index);
  return true;
}

}  // namespace

ResolvedFace ResolveFace(const LOGFONTA& logical, const std::string& face) {
  ResolvedFace resolved;
  resolved.vertical = !face.empty() && face[0] == '@';
  // The "@" must go before the lookup, or "@Arial" would miss its table entry.
  const std::string family = InstalledFamily(logical, resolved.vertical ? face.substr(1) : face);
  // Weight is reduced to two classes: 599 asks for the regular face, 600 for the bold.
  const bool bold = logical.lfWeight >= FW_SEMIBOLD;
  const bool italic = logical.lfItalic != 0;
  std::lock_guard<std::mutex> guard(FontconfigLock());
  // Fonts are made often (a title makes one per glyph image): fontconfig's
  // answer for a family and style is kept.
  static std::map<std::tuple<std::string, bool, bool>, ResolvedFace> known;
  // The key holds the mapped family, so "Arial" and "Tahoma" share an entry. It leaves out the
  // vertical flag, which is why a cached copy gets this caller's own flag.
  const auto key = std::make_tuple(family, bold, italic);
  if (auto found = known.find(key); found != known.end()) {
    ResolvedFace cached = found->second;
    cached.vertical = resolved.vertical;
    return cached;
  }
  FcConfig* config = Config();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  if (bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (italic) FcPatternAddInteger(pattern, FC_SLANT, kItalicSlant);
  // Fontconfig needs both substitutions before a sort: the first applies the configuration's
  // rules, the second fills in properties still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Sorted best first. The FcTrue trims fonts that add no characters beyond those before them,
  // which keeps the fallback list short.
  FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      std::string file;
      int index = 0;
      if (!FileOf(set->fonts[i], &file, &index)) continue;
      if (resolved.file.empty()) {
        resolved.file = file;
        resolved.index = index;
      } else {
        // The two lists grow together, so the same position in each describes one fallback.
        resolved.fallbackFiles.push_back(file);
        resolved.fallbackIndexes.push_back(index);
      }
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  // A failed lookup is not kept, so the next call asks fontconfig again.
  if (!resolved.file.empty()) known.emplace(key, resolved);
  return resolved;
}

}  // namespace vrwin
