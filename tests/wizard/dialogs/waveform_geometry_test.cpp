// The trimming strip's arithmetic without a window: ruler steps, hit
// testing, the cursor's snap and the carrying of the in and out points.
#include "wizard/dialogs/waveform_geometry.h"

#include <gtest/gtest.h>

namespace {

ClTime S(double seconds) { return ClTime(seconds); }

TEST(WaveformGeometry, RulerTakesTheFirstStepWithFewerThanFiveDivisions) {
  const struct {
    double length;
    int step;
  } cases[] = {{0, 1}, {4.9, 1}, {10, 5}, {100, 30}, {240, 60}, {299, 60}, {3000, 900}, {99999, 18000}};
  for (const auto& c : cases) EXPECT_EQ(WaveformRulerStep(S(c.length)), c.step) << c.length;
  const std::vector<ClTime> lines = WaveformRulerTimes(S(100));
  EXPECT_EQ(lines, (std::vector<ClTime>{S(0), S(30), S(60), S(90)}));
}

TEST(WaveformGeometry, PointsHitTheCursorBandOrTheNearerMarker) {
  // 100 s on 400 pixels: in at 20 s (x 80), out at 80 s (x 320).
  const WaveformTimes times{S(50), S(20), S(80), S(100)};
  const SIZE strip{400, 100};
  const struct {
    POINT p;
    bool playing;
    WaveformHit hit;
  } cases[] = {
      {{50, 5}, false, WaveformHit::kCursor},      {{50, 5}, true, WaveformHit::kNothing},
      {{90, 90}, false, WaveformHit::kInMarker},   {{99, 85}, false, WaveformHit::kInMarker},
      {{310, 95}, false, WaveformHit::kOutMarker}, {{200, 90}, false, WaveformHit::kNothing},
      {{90, 50}, false, WaveformHit::kNothing},    {{90, 90}, true, WaveformHit::kNothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitTestWaveform(times, strip, c.p, c.playing), c.hit) << c.p.x << "," << c.p.y << " " << c.playing;
  // Markers that meet: the nearer middle wins.
  const WaveformTimes met{S(0), S(50), S(50), S(100)};
  EXPECT_EQ(HitTestWaveform(met, strip, POINT{205, 90}, false), WaveformHit::kInMarker);
  EXPECT_EQ(HitTestWaveform(met, strip, POINT{195, 90}, false), WaveformHit::kOutMarker);
}

TEST(WaveformGeometry, TheCursorSnapsWithinFivePixelsAndPointersMapToTicks) {
  // A pixel is a quarter of a second.
  const WaveformTimes times{S(0), S(20), S(80), S(100)};
  bool snapped = false;
  EXPECT_EQ(SnapWaveformCursor(times, S(21), 400, &snapped), S(20));
  EXPECT_TRUE(snapped);
  EXPECT_EQ(SnapWaveformCursor(times, S(78.9), 400, &snapped), S(80));
  EXPECT_TRUE(snapped);
  EXPECT_EQ(SnapWaveformCursor(times, S(21.5), 400, &snapped), S(21.5));
  EXPECT_FALSE(snapped);
  EXPECT_EQ(WaveformTimeAt(100, 400, S(100)), S(25));
  EXPECT_EQ(WaveformTimeAt(-20, 400, S(100)), S(0));
  EXPECT_EQ(WaveformTimeAt(900, 400, S(100)), S(100));
  // A source of no length: every pointer is 0, every column the first.
  EXPECT_EQ(WaveformTimeAt(200, 400, S(0)), S(0));
  EXPECT_EQ(WaveformColumn(S(5), S(0), 400), 0);
}

TEST(WaveformGeometry, AnInPointPastTheOutPointCarriesItAndBack) {
  WaveformTimes times{S(0), S(20), S(80), S(100)};
  SetWaveformIn(&times, S(90));
  EXPECT_EQ(times.in, S(90));
  EXPECT_EQ(times.out, S(90));
  SetWaveformOut(&times, S(10));
  EXPECT_EQ(times.in, S(10));
  EXPECT_EQ(times.out, S(10));
  SetWaveformOut(&times, S(30));
  EXPECT_EQ(times.in, S(10));
  EXPECT_EQ(times.out, S(30));
}

}  // namespace
