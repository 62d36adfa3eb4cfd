/*
 * Tests how a colour track packs its value into a DWORD with red in the low byte, green and blue
 * above it and 0 on top. Each channel is clamped to 0..1, multiplied by 255 and truncated; the
 * value comes from a static value or from keys.
 */
#include "show/color_track.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTrackTest, StaticColourPacksRedIntoTheLowByte) {
  ClColorTrack track;
  EXPECT_EQ(track.GetColor(0.5), 0u);
  track.SetStaticValue(ClVector3(1, 0.5, 0));
  EXPECT_EQ(track.GetColor(0.5), 0x00007FFFu);  // 255, 127, 0, 0
}

TEST(ColorTrackTest, ChannelsAreTruncatedAndClamped) {
  // Truncation shows in 0.999 x 255 = 254.745, which gives FE and not FF. Values out of range
  // clamp to 00 or FF, and a NaN channel gives 00.
  const struct {
    ClVector3 value;
    DWORD color;
  } cases[] = {
      {ClVector3(0.5, 0.5, 0.5), 0x007F7F7F},
      {ClVector3(1.004, -0.01, 0.999), 0x00FE00FF},
      {ClVector3(1000, -1000, 1), 0x00FF00FF},
      {ClVector3(std::nan(""), 0, 1), 0x00FF0000},
  };
  for (const auto& c : cases) {
    ClColorTrack track;
    track.SetStaticValue(c.value);
    EXPECT_EQ(track.GetColor(0), c.color) << c.value.x << " " << c.value.y << " " << c.value.z;
  }
}

TEST(ColorTrackTest, LinearKeysBlend) {
  ClColorTrack track;
  track.InsertKey(ClKey3(0, ClVector3(0, 0, 0)));
  track.InsertKey(ClKey3(2, ClVector3(1, 1, 1)));
  EXPECT_EQ(track.GetColor(1), 0x007F7F7Fu);
  EXPECT_EQ(track.GetColor(1), 0x007F7F7Fu);  // from the cache
  // Past the last key, at time 2, the track keeps that key's value.
  EXPECT_EQ(track.GetColor(3), 0x00FFFFFFu);
}

TEST(ColorTrackTest, OvershootingSplineGivesClampedBytes) {
  ClColorTrack track;
  track.SetType(ClKeyTrack::kTypeSpline);
  // The owner fixed steep tangents at the first key: the curve shoots past 1
  // in red and below 0 in green before settling on the second key.
  ClKey3 start(0, ClVector3(0.9, 0.1, 0.5));
  start.flags = kKeyFixedTangent;
  start.tangent = ClVector3(10, -10, 0);
  start.smooth = ClVector3(1.0);
  track.InsertKey(start);
  track.InsertKey(ClKey3(1, ClVector3(1, 0, 0.5)));
  const ClVector3 middle = track.GetValue(0.3);
  // Makes sure the curve really leaves 0..1 at this time; without that the colour check would not
  // test the clamping.
  ASSERT_GT(middle.x, 1.0);
  ASSERT_LT(middle.y, 0.0);
  EXPECT_EQ(track.GetColor(0.3), 0x007F00FFu);
}

}  // namespace
