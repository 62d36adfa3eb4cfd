/*
 * Finds out whether a face is installed and moves a title font to and from a store node. Load
 * passes a face that IsInstalled denies to the substitution. Both hooks are shared by the whole
 * process; without them the platform answers and the face stays.
 */
#include "show/title_font.h"

#include <atomic>
#include <cstring>

#include "core/store/store_node.h"
#include "platform/font_query.h"

namespace {
std::atomic<ClTitleFont::InstalledQuery> g_installedQuery{nullptr};
std::atomic<ClTitleFont::Substitution> g_substitution{nullptr};
}  // namespace

void ClTitleFont::SetInstalledQuery(InstalledQuery query) { g_installedQuery.store(query); }

bool ClTitleFont::IsInstalled(const char* face) {
  // One load into a local: a hook cleared between the test and the call cannot become a null call.
  const InstalledQuery query = g_installedQuery.load();
  return query ? query(face) : VrIsOutlineFontInstalled(face);
}

void ClTitleFont::SetSubstitution(Substitution substitution) { g_substitution.store(substitution); }

bool ClTitleFont::operator==(const ClTitleFont& other) const {
  // Faces compare case-sensitively here, unlike in the installed lookup.
  return m_color == other.m_color && m_style == other.m_style && std::strcmp(m_face, other.m_face) == 0;
}

int ClTitleFont::Load(CTAFStoreNode* node) {
  if (!node) return 0;
  // A missing or empty face leaves the whole font as it was.
  ClString face;
  if (!face.ReadValue(node, "Font") || face.IsEmpty()) return 0;
  m_face = face;
  // A vertical face is looked up without its '@'.
  const char* lookup = IsVertical() ? m_face.GetText() + 1 : m_face.GetText();
  if (!IsInstalled(lookup)) {
    const Substitution substitution = g_substitution.load();
    // The substitution receives the face with its '@' still in front.
    if (substitution) substitution(m_face);
  }
  m_color = static_cast<int32_t>(node->GetDword("Color", static_cast<DWORD>(m_color)));
  m_style = static_cast<int32_t>(node->GetDword("Style", static_cast<DWORD>(m_style)));
  return 1;
}

int ClTitleFont::Save(CTAFStoreNode* node) const {
  if (!node) return 0;
  node->SetString("Font", m_face);
  node->SetDword("Color", static_cast<DWORD>(m_color));
  node->SetDword("Style", static_cast<DWORD>(m_style));
  return 1;
}
