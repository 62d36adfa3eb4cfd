// The Windows Media export presets: the preset file (a settings document
// with sections "169" and "43", one child per preset holding "Name",
// "Description" and "ProfileData", the profile text in UTF-16), loaded for
// an export and listed for the settings page.
#pragma once

#include <cstddef>
#include <vector>

#include "core/string.h"

// The most a preset's profile data may hold, in bytes.
constexpr size_t kWmvProfileDataSize = 153600;
// The presets one export keeps; a section with more is cut there.
constexpr int kWmvMaxPresets = 20;

// The preset file of the installation and the section of an aspect ratio.
ClString WmvPresetFilePath();
const char* WmvPresetSection(double aspectRatio);

// One loaded preset: its profile text, always NUL-terminated.
class WmvPreset {
 public:
  WmvPreset();
  ~WmvPreset();
  WmvPreset(const WmvPreset&) = delete;
  WmvPreset& operator=(const WmvPreset&) = delete;

  const char16_t* GetProfileText() const { return m_profileData; }
  char16_t* GetProfileData() { return m_profileData; }

 private:
  char16_t* m_profileData;
};

// Loads the presets of the section into the table (kWmvMaxPresets slots,
// null where empty); false when the file cannot be opened or the section
// is missing.
bool WmvLoadPresets(const char* path, const char* section, WmvPreset** table);
void WmvFreePresets(WmvPreset** table);

// A list item of the settings page: a preset's name and its index in the section.
struct WmvPresetItem {
  ClString name;
  int index;
};
// The section's presets with a non-empty name (read language-first), in
// order; empty when the file cannot be opened.
std::vector<WmvPresetItem> WmvListPresets(const char* path, const char* section);
// The description of the preset at the index (language-first), empty when
// there is none.
ClString WmvPresetDescription(const char* path, const char* section, int index);
