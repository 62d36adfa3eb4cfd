/*
 * Turns a range of ticks into a menu of fixed durations, and a chosen command id back into ticks.
 * Both directions use the position in one table, so a menu id has meaning only with the same
 * table.
 */
#include "shell/framework/duration_presets.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Must stay in ascending order, because the search stops at the first preset above the maximum.
constexpr double kPresets[] = {0, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
constexpr double kSecondsPerMinute = 60;
constexpr int kTextChars = 32;

// Minutes are shown without a fraction, so a preset of 90 seconds would read "2 min".
std::string PresetText(double seconds) {
  char text[kTextChars];
  if (seconds >= kSecondsPerMinute)
    snprintf(text, sizeof text, "%.0f min", seconds / kSecondsPerMinute);
  else if (seconds == std::floor(seconds))
    snprintf(text, sizeof text, "%.0f sec", seconds);
  else
    snprintf(text, sizeof text, "%.1f sec", seconds);
  return text;
}

}  // namespace

std::vector<DurationPreset> DurationPresetsBetween(long long minTicks, long long maxTicks) {
  const double min = static_cast<double>(minTicks) / kTicksPerSecond;
  const double max = static_cast<double>(maxTicks) / kTicksPerSecond;
  std::vector<DurationPreset> presets;
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const double p = kPresets[i];
    // Both limits are inclusive: 27,000,000 to 270,000,000 ticks is 1 to 10 seconds and gives ids
    // 1802 to 1805.
    if (p > max) break;
    if (p < min) continue;
    presets.push_back(DurationPreset{kFirstDurationPresetId + static_cast<UINT>(i), p, PresetText(p)});
  }
  return presets;
}

HMENU MakeDurationMenu(long long minTicks, long long maxTicks) {
  const std::vector<DurationPreset> presets = DurationPresetsBetween(minTicks, maxTicks);
  HMENU menu = CreatePopupMenu();
  for (const DurationPreset& p : presets) AppendMenuA(menu, MF_STRING, p.id, p.text.c_str());
  return menu;
}

long long DurationPresetTicks(UINT id) {
  if (id < kFirstDurationPresetId || id >= kFirstDurationPresetId + std::size(kPresets)) return -1;
  // Adding 0.5 before truncating rounds to the nearest tick.
  return static_cast<long long>(std::trunc(kPresets[id - kFirstDurationPresetId] * kTicksPerSecond + 0.5));
}
