#include "titles/font_substitution.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "platform/win/win.h"
#include "show/title_font.h"

namespace {

constexpr const char kFontTablePath[] = "{PRG}\\Presets\\FontTable.xml";
constexpr const char kFallbackFace[] = "Times New Roman";

struct InstalledQuery {
  const char* face;
  bool installed;
};

int CALLBACK FirstFontOnly(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
  auto* query = reinterpret_cast<InstalledQuery*>(param);
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  query->installed =
      (type & TRUETYPE_FONTTYPE) && strcasecmp(reinterpret_cast<const char*>(full->elfFullName), query->face) == 0;
  // Returning 0 ends the enumeration, so the first reported font decides. If none is reported,
  // installed keeps its initial false.
  return 0;
}

// The table's first installed face for the face's mapping, or false.
bool FindInTable(ClString& face, const char* tablePath) {
  // Declared before the node references so that it is destroyed after them.
  CTAFStoreFile file(tablePath, 1);
  CTAFStoreNode* root = file.GetRoot();
  if (!root) return false;
  CTAFNodeRef mapping(root->OpenChild("Mapping"));
  if (!mapping) return false;
  ClString table;
  for (DWORD i = 0;; ++i) {
    char name[kStoreNameBufferSize] = {};
    if (!mapping->GetChildName(i, name, sizeof name)) break;
    if (strcasecmp(name, "Font") != 0) continue;
    CTAFNodeRef entry(mapping->OpenChildAt(i));
    if (!entry) return false;
    ClString entryName;
    entryName.ReadValue(entry.get(), "Name");
    // The face is the pattern: a '*' in it matches any run.
    if (entryName.MatchWildcard(face)) {
      // The first match in child order wins, even if its table then yields no installed face.
      table.ReadValue(entry.get(), "Table");
      break;
    }
  }
  if (table.IsEmpty()) return false;
  CTAFNodeRef tables(root->OpenChild("Tables"));
  if (!tables) return false;
  CTAFNodeRef entries(tables->OpenChild(table));
  if (!entries) return false;
  for (int i = 0;; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Font%i", i);
    CTAFNodeRef entry(entries->OpenChild(name));
    // The list ends at the first gap: with Font0 and Font2 alone, Font2 is not tried.
    if (!entry) break;
    ClString candidate;
    candidate.ReadValue(entry.get(), "Name");
    if (ClTitleFont::IsInstalled(candidate)) {
      face = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsTitleFaceInstalled(const char* face) {
  if (!face || !*face) return true;
  LOGFONTA font{};
  font.lfCharSet = DEFAULT_CHARSET;
  // The zeroed LOGFONTA supplies the terminator when a long face is cut to 31 characters; the
  // callback still compares with the uncut name.
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  InstalledQuery query{face, false};
  EnumFontFamiliesExA(nullptr, &font, &FirstFontOnly, reinterpret_cast<LPARAM>(&query), 0);
  return query.installed;
}

bool SubstituteTitleFace(ClString& face) { return SubstituteTitleFace(face, ExpandPath(kFontTablePath)); }

bool SubstituteTitleFace(ClString& face, const char* tablePath) {
  if (ClTitleFont::IsInstalled(face)) return true;
  bool found = false;
  try {
    found = FindInTable(face, tablePath);
  } catch (...) {
    // Substitution never fails outward; the fallback face stands in.
    found = false;
  }
  if (!found) face = kFallbackFace;
  return found;
}

void RegisterTitleFonts() {
  ClTitleFont::SetInstalledQuery(&IsTitleFaceInstalled);
  ClTitleFont::SetSubstitution([](ClString& face) { SubstituteTitleFace(face); });
}
