/*
 * Loads and saves the entries of a style's preset lists and chooses among the weighted ones. A
 * list reads its folder first, then has its maker create an entry for each child node, and the
 * entry's own Load decides whether it is kept. Classes missing from a motion or title entry are
 * taken from the preset file, so loading a list may open presets. Picking relies on the ratings
 * read at load time or set later.
 */
#include "show/style_list.h"

#include <algorithm>

#include "core/path_aliases.h"
#include "core/store/store_node.h"
#include "core/store/typed_values.h"
#include "show/style_preset.h"
#include "show/style_random.h"

namespace {

// The keywords of "Area", bit k for keyword k.
constexpr char kAreaKeywords[] = "LEFT\0RIGHT\0TOP\0BOTTOM\0CENTER\0NOMASK\0";

// The preset of an entry: the folder (its alias expanded) and the file.
ClString PresetPath(const char* rootDir, const ClString& file) {
  ClString path = ExpandPath(rootDir);
  path.Append(file);
  return path;
}

std::unique_ptr<ClStyleEntry> MakeWeightedEntry() { return std::make_unique<ClStyleWeightedEntry>(); }

}  // namespace

int ClStyleEntry::Load(CTAFStoreNode* node, const char* rootDir) {
  (void)rootDir;
  m_sound.ReadValue(node, "Sound");
  return m_file.ReadValue(node, "File") ? 1 : 0;
}

int ClStyleEntry::Save(CTAFStoreNode* node) {
  if (!node) return 0;
  node->SetString("File", EncodePath(m_file));
  if (m_sound.GetLength() > 0) node->SetString("Sound", m_sound);
  return 1;
}

int ClStyleMotionEntry::Load(CTAFStoreNode* node, const char* rootDir) {
  if (!ClStyleEntry::Load(node, rootDir)) return 0;
  m_caps = static_cast<int32_t>(node->GetDword("Caps", 0));
  // A value of 0 counts as missing: the preset is asked next, and if it cannot be opened or has no
  // "Caps", the motion suits every picture.
  if (m_caps == 0) {
    ClStylePreset preset(PresetPath(rootDir, m_file));
    m_caps = preset.GetRoot() ? static_cast<int32_t>(preset.GetRoot()->GetDword("Caps", DWORD(kAllCaps))) : kAllCaps;
  }
  return 1;
}

int ClStyleMotionEntry::Save(CTAFStoreNode* node) {
  if (!ClStyleEntry::Save(node)) return 0;
  if (m_caps != kAllCaps) node->SetDword("Caps", static_cast<DWORD>(m_caps));
  return 1;
}

int ClStyleTitleEntry::Load(CTAFStoreNode* node, const char* rootDir) {
  if (!ClStyleMotionEntry::Load(node, rootDir)) return 0;
  if (node->ValueExists("Area")) {
    m_area = static_cast<int32_t>(ReadFlagsValue(node, "Area", kAreaKeywords, 0));
  } else {
    ClStylePreset preset(PresetPath(rootDir, m_file));
    m_area = preset.GetRoot() ? static_cast<int32_t>(preset.GetRoot()->GetDword("Area", 0)) : 0;
  }
  return 1;
}

int ClStyleTitleEntry::Save(CTAFStoreNode* node) {
  if (!ClStyleMotionEntry::Save(node)) return 0;
  if (m_area != 0) node->SetDword("Area", static_cast<DWORD>(m_area));
  return 1;
}

int ClStyleWeightedEntry::Load(CTAFStoreNode* node, const char* rootDir) {
  if (!ClStyleEntry::Load(node, rootDir)) return 0;
  m_rating = static_cast<int32_t>(node->GetDword("Rating", kDefaultRating));
  return 1;
}

int ClStyleWeightedEntry::Save(CTAFStoreNode* node) {
  if (!ClStyleEntry::Save(node)) return 0;
  node->SetDword("Rating", static_cast<DWORD>(m_rating));
  return 1;
}

bool ClStyleList::LoadSection(CTAFStoreNode* section) {
  Empty();
  m_rootDir = "";
  if (!section || !m_rootDir.ReadValue(section, "RootDir") || m_rootDir.GetLength() == 0) {
    m_rootDir = "";
    return false;
  }
  const char last = m_rootDir.GetText()[m_rootDir.GetLength() - 1];
  // The file name is appended directly to the folder, so the separator must be there: "Fades" and
  // "a.xml" have to give "Fades\a.xml".
  if (last != '\\') m_rootDir.Append("\\");
  for (DWORD i = 0;; ++i) {
    CTAFNodeRef child(section->OpenChildAt(i));
    if (!child) break;
    std::unique_ptr<ClStyleEntry> entry = m_maker();
    // An entry that is not usable is destroyed here and takes no index, so list indexes can differ
    // from child indexes.
    if (entry->Load(child.get(), m_rootDir)) Append(std::move(entry));
  }
  return true;
}

ClString ClStyleList::GetPresetPath(int index) const { return PresetPath(m_rootDir, GetAt(index)->GetFile()); }

ClStyleWeightedList::ClStyleWeightedList() : ClStyleList(MakeWeightedEntry) {}

int ClStyleWeightedList::Load(CTAFStoreNode* section) {
  if (!LoadSection(section)) return 0;
  m_chance = static_cast<int32_t>(section->GetDword("Chance", kDefaultChance));
  int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) total += std::max(GetEntry(i)->GetRating(), 0);
  // The sum is built in 64 bits and capped, so large ratings cannot overflow the stored total.
  // Pick adds up the ratings itself and does not use this value.
  m_total = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  return 1;
}

int ClStyleWeightedList::Pick(int draw) const {
  int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) total += std::max(GetEntry(i)->GetRating(), 0);
  if (total == 0) return -1;
  // Draws 0..32767 map onto 1..total.
  int64_t remaining = total * std::clamp(draw, 0, ClStyleRandom::kMax) / (ClStyleRandom::kMax + 1) + 1;
  int i = 0;
  while (remaining > 0 && i < GetCount()) remaining -= std::max(GetEntry(i++)->GetRating(), 0);
  return i - 1;
}
