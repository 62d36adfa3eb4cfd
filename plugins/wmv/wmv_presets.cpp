/*
 * Reads the export presets from a settings document in three ways: the profile data for an export,
 * the names for the list and one description at a time. Each call opens the file afresh and
 * releases the nodes it took. What ties the results together is the child's position in its
 * section, which serves as table slot, list index and description index alike.
 */
#include "plugins/wmv/wmv_presets.h"

#include <cstdio>
#include <cstring>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "platform/language.h"

namespace {

// Lies between 4:3 (1.33) and 16:9 (1.78); a 16:10 show (1.6) therefore gets section "43".
constexpr double kWideAspect = 1.7;
constexpr DWORD kMaxTextSize = 1024;

// The section node of an opened file (the root for an empty section name),
// with a reference for the caller; null when missing.
CTAFStoreNode* OpenSection(CTAFStoreFile& file, const char* section) {
  CTAFStoreNode* root = file.GetRoot();
  if (!root) return nullptr;
  if (!section || !*section) {
    // OpenChild's result is released by the callers, so the root needs a reference of its own to
    // be released the same way.
    root->AddRef();
    return root;
  }
  return root->OpenChild(section);
}

// The value "<key>.<language>" when present, else "<key>".
ClString ReadLanguageFirst(CTAFStoreNode* node, const char* key) {
  char name[64];
  // The language is four hexadecimal digits: with language 0x0409, "Name" is looked up first as
  // "Name.0409".
  std::snprintf(name, sizeof name, "%s.%04x", key, static_cast<unsigned>(GetSystemDefaultLangID()));
  char text[kMaxTextSize] = "";
  if (node->ValueExists(name))
    node->GetString(name, text, sizeof text, "");
  else
    node->GetString(key, text, sizeof text, "");
  return ClString(text);
}

}  // namespace

ClString WmvPresetFilePath() { return ExpandPath("{PRG}\\Plugins\\WMProfiles\\wmprofile.wpp"); }

const char* WmvPresetSection(double aspectRatio) { return aspectRatio > kWideAspect ? "169" : "43"; }

// The trailing parentheses zero the block, so a preset without usable data reads as an empty text.
// 153600 bytes make 76800 UTF-16 units.
WmvPreset::WmvPreset() : m_profileData(new char16_t[kWmvProfileDataSize / sizeof(char16_t)]()) {}

WmvPreset::~WmvPreset() { delete[] m_profileData; }

// Slots are overwritten without freeing what they held, so the table must come in with null slots.
// It belongs to the caller, who empties it with WmvFreePresets.
bool WmvLoadPresets(const char* path, const char* section, WmvPreset** table) {
  CTAFStoreFile file;
  if (!path || !file.Open(path, TRUE, nullptr)) return false;
  CTAFStoreNode* node = OpenSection(file, section);
  if (!node) return false;
  // A preset's slot is its position in the section, the index the list
  // gives it: names may repeat in a settings document.
  for (DWORD i = 0; i < static_cast<DWORD>(kWmvMaxPresets); ++i) {
    char name[MAX_PATH];
    // A missing name marks the end of the section, while a child that cannot be opened leaves its
    // slot null and the later ones keep their positions.
    if (!node->GetChildName(i, name, sizeof name)) break;
    CTAFStoreNode* child = node->OpenChildAt(i);
    if (!child) continue;
    auto* preset = new WmvPreset;
    // Data that is missing or larger than the block is not read, but the preset still takes its
    // slot.
    const int size = child->GetValueSize("ProfileData");
    if (size > 0 && static_cast<size_t>(size) <= kWmvProfileDataSize)
      child->GetBinary("ProfileData", preset->GetProfileData(), static_cast<DWORD>(size), nullptr);
    // Text that lacks its terminator ends at the block's last character.
    preset->GetProfileData()[kWmvProfileDataSize / sizeof(char16_t) - 1] = u'\0';
    child->Release();
    table[i] = preset;
  }
  node->Release();
  return true;
}

void WmvFreePresets(WmvPreset** table) {
  for (int i = 0; i < kWmvMaxPresets; ++i) {
    delete table[i];
    // Clearing the slot lets the table be freed again or loaded anew.
    table[i] = nullptr;
  }
}

std::vector<WmvPresetItem> WmvListPresets(const char* path, const char* section) {
  std::vector<WmvPresetItem> items;
  CTAFStoreFile file;
  if (!path || !file.Open(path, TRUE, nullptr)) return items;
  CTAFStoreNode* node = OpenSection(file, section);
  if (!node) return items;
  for (DWORD i = 0;; ++i) {
    CTAFStoreNode* child = node->OpenChildAt(i);
    if (!child) break;
    ClString name = ReadLanguageFirst(child, "Name");
    child->Release();
    // Nameless presets are left out without renumbering: if child 1 of three has no name, the
    // items carry 0 and 2.
    if (!name.IsEmpty()) items.push_back({name, static_cast<int>(i)});
  }
  node->Release();
  return items;
}

ClString WmvPresetDescription(const char* path, const char* section, int index) {
  CTAFStoreFile file;
  if (!path || index < 0 || !file.Open(path, TRUE, nullptr)) return ClString();
  CTAFStoreNode* node = OpenSection(file, section);
  if (!node) return ClString();
  ClString text;
  if (CTAFStoreNode* child = node->OpenChildAt(static_cast<DWORD>(index))) {
    text = ReadLanguageFirst(child, "Description");
    child->Release();
  }
  node->Release();
  return text;
}
