/*
 * Checks the recording meters by their numbers, without drawing anything. The layout functions
 * turn a value and a client size into coloured bands, which BandsOf reduces so that a whole layout
 * compares as one list, left to right and without gaps. The last test feeds levels straight to a
 * meter object and reads back its peak.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wizard/dialogs/level_meter_wnd.h"
#include "wizard/dialogs/record_meter_geometry.h"

namespace {

struct Band {
  int left, right;
  COLORREF color;
  bool operator==(const Band&) const = default;
};

// Copies only the first count entries, as the fixed array may hold more than the layout filled;
// top and bottom are dropped and need their own checks.
template <size_t N>
std::vector<Band> BandsOf(const MeterBand (&bands)[N], int count) {
  std::vector<Band> out;
  for (int i = 0; i < count; ++i) out.push_back({bands[i].rect.left, bands[i].rect.right, bands[i].color});
  return out;
}

TEST(RecordMeters, LevelMeterZones) {
  struct Case {
    double level;
    std::vector<Band> bands;
  };
  const SIZE client{200, 10};
  for (const Case& c : {
           Case{0.0, {{0, 200, kMeterBlack}}},
           Case{0.3, {{0, 60, kMeterGreen}, {60, 200, kMeterBlack}}},
           Case{0.6, {{0, 100, kMeterGreen}, {100, 120, kMeterYellow}, {120, 200, kMeterBlack}}},
           Case{0.9, {{0, 100, kMeterGreen}, {100, 150, kMeterYellow}, {150, 180, kMeterRed}, {180, 200, kMeterBlack}}},
           Case{1.5, {{0, 100, kMeterGreen}, {100, 150, kMeterYellow}, {150, 200, kMeterRed}}},
       }) {
    SCOPED_TRACE(c.level);
    // Zones change at 0.5 and 0.75 of the width, so 0.6 of 200 pixels ends yellow at 120; 1.5
    // stops at the right edge. The peak mark straddles 0.75 * 200 = 150 by a pixel each way.
    const LevelMeterLayout layout = LayOutLevelMeter(c.level, 0.75, client);
    EXPECT_EQ(BandsOf(layout.bands, layout.count), c.bands);
    EXPECT_EQ(layout.peak.left, 149);
    EXPECT_EQ(layout.peak.right, 151);
    EXPECT_EQ(layout.peak.bottom, 10);
  }
}

// Overlaps of 2 s around a 20-s scene with the 10-s allowance: 34 s across
// 340 pixels. A 70-s scene has no allowance left: green to the end.
TEST(RecordMeters, SpanBarZonesAndTheRecordedBand) {
  const SIZE client{340, 20};
  SpanBarLayout layout = LayOutSpanBar({2, 20, 2, 10}, 11, client, 2);
  EXPECT_EQ(BandsOf(layout.zones, layout.count),
            (std::vector<Band>{
                {0, 20, kMeterYellow}, {20, 220, kMeterGreen}, {220, 240, kMeterYellow}, {240, 340, kMeterRed}}));
  EXPECT_EQ(layout.recorded.left, 0);
  EXPECT_EQ(layout.recorded.top, 2);
  EXPECT_EQ(layout.recorded.right, 110);
  EXPECT_EQ(layout.recorded.bottom, 18);
  EXPECT_EQ(layout.zones[0].rect.top, 0);
  EXPECT_EQ(layout.zones[0].rect.bottom, 20);

  // Zero and negative lengths must yield no band, and a position of 100 s past the 70-s end is
  // held to the full width.
  layout = LayOutSpanBar({0, 70, 0, -10}, 100, client, 2);
  EXPECT_EQ(BandsOf(layout.zones, layout.count), (std::vector<Band>{{0, 340, kMeterGreen}}));
  EXPECT_EQ(layout.recorded.right, 340);
}

// The held peak stays for 20 levels, then falls to the largest kept.
TEST(RecordMeters, LevelMeterHoldsItsPeakForTwentyLevels) {
  CLevelMeterWnd meter;
  meter.AddLevel(0.3);
  meter.AddLevel(0.8);
  EXPECT_EQ(meter.GetPeak(), 0.8);
  // With the two levels above, these fill the history exactly, so nothing has been overwritten
  // yet.
  for (int i = 0; i < CLevelMeterWnd::kHistory - 2; ++i) meter.AddLevel(0.2);
  meter.AddLevel(0.1);  // overwrites the 0.3
  EXPECT_EQ(meter.GetPeak(), 0.8);
  meter.AddLevel(0.1);  // overwrites the 0.8
  EXPECT_EQ(meter.GetPeak(), 0.2);
  EXPECT_EQ(meter.GetLevel(), 0.1);
  meter.AddLevel(0.5);
  EXPECT_EQ(meter.GetPeak(), 0.5);
}

}  // namespace
