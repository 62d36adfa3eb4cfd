// The preset durations a duration field offers in its drop-down menu, within
// the field's range: "0 sec" ... "30 sec", "1 min" ... "10 min".
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

// Time values count ticks of 1/27,000,000 second.
constexpr double kTicksPerSecond = 27000000.0;
constexpr UINT kFirstDurationPresetId = 1800;

struct DurationPreset {
  UINT id;  // kFirstDurationPresetId + the preset's index
  double seconds;
  std::string text;
};

// The presets from `minTicks` to `maxTicks`, in order.
std::vector<DurationPreset> DurationPresetsBetween(long long minTicks, long long maxTicks);
// A pop-up menu of those presets (empty when none fits); the caller destroys it.
HMENU MakeDurationMenu(long long minTicks, long long maxTicks);
// The ticks of a preset chosen from the menu (its command id); -1 for another id.
long long DurationPresetTicks(UINT id);
