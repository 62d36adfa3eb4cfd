/*
 * Checks keyframe tracks, which turn a time into a scalar or vector value by finding the segment
 * around it and interpolating there. The tests build tracks through InsertKey, sometimes move keys
 * with SetKey, and then query GetValue, whose answer must depend on the keys alone. A track
 * remembers the segment it used last, so several tests compare a well-used track with one freshly
 * built from the same keys. The last test has two threads query one shared track.
 */
#include "show/key_track.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

template <class Track>
void AddKeys(Track& track, std::initializer_list<std::pair<double, double>> keys) {
  for (const auto& [time, value] : keys) track.InsertKey(ClKey1(time, value));
}

TEST(KeyTrackTest, TrackWithoutKeysGivesItsStaticValue) {
  ClKeyTrack1 track;
  EXPECT_EQ(track.GetValue(0.3), 0.0);
  track.SetStaticValue(4.5);
  EXPECT_EQ(track.GetValue(0.3), 4.5);
  EXPECT_EQ(track.GetType(), ClKeyTrack::kTypeLinear);
  EXPECT_EQ(track.GetSmooth(), 1.0);
}

TEST(KeyTrackTest, LinearHoldsTheEndsAndInterpolatesBetween) {
  ClKeyTrack1 track;
  AddKeys(track, {{0, 0}, {2, 10}});
  // Times outside the keys take the nearest end's value, so -0.5 gives 0 and 5 gives 10. Between
  // them 0.5 is a quarter of the way from 0 to 2, hence 2.5.
  const std::pair<double, double> cases[] = {{1, 5}, {-0.5, 0}, {2, 10}, {5, 10}, {0, 0}, {0.5, 2.5}};
  for (const auto& [t, expected] : cases) EXPECT_DOUBLE_EQ(track.GetValue(t), expected) << "t = " << t;
}

TEST(KeyTrackTest, TwoKeySplineEasesInAndOut) {
  ClKeyTrack1 track;
  track.SetType(ClKeyTrack::kTypeSpline);
  AddKeys(track, {{0, 0}, {2, 10}});
  const ClKey1& first = track.GetKeys()[0];
  EXPECT_EQ(first.tangent, 0.0);
  EXPECT_EQ(track.GetKeys()[1].tangent, 0.0);
  // The segment is a cubic a*u^3 + b*u^2 + c*u + d, with u running from 0 to 1 between the two
  // keys. At time 1, u is 0.5, so -20 * 0.125 + 30 * 0.25 gives the 5 expected below.
  EXPECT_DOUBLE_EQ(first.a, -20.0);
  EXPECT_DOUBLE_EQ(first.b, 30.0);
  EXPECT_EQ(first.c, 0.0);
  EXPECT_EQ(first.d, 0.0);
  EXPECT_DOUBLE_EQ(track.GetValue(1), 5.0);
  // EvalCubic takes the fraction of the segment, not the time: 0.5 of a 2 second segment is 0.25.
  EXPECT_DOUBLE_EQ(track.GetValue(0.5), first.EvalCubic(0.25));
}

TEST(KeyTrackTest, MiddleTangentFollowsTheNeighboursUnlessTheKeyIsAPeak) {
  ClKeyTrack1 rising;
  AddKeys(rising, {{0, 0}, {1, 5}, {2, 10}});
  // This track keeps the default linear type, so tangents are worked out on insertion whatever the
  // track's type is.
  EXPECT_DOUBLE_EQ(rising.GetKeys()[1].tangent, 2.5);
  ClKeyTrack1 peak;
  AddKeys(peak, {{0, 0}, {1, 10}, {2, 0}});
  EXPECT_EQ(peak.GetKeys()[1].tangent, 0.0);
  // A fixed key keeps what its owner set.
  ClKey1 fixed(1, 5);
  // These flags mark the tangent and the smooth value as the key's own, which is why 7 and 0.5
  // survive the insertion.
  fixed.flags = kKeyFixedTangent | kKeyOwnSmooth;
  fixed.tangent = 7;
  fixed.smooth = 0.5;
  ClKeyTrack1 owned;
  AddKeys(owned, {{0, 0}, {2, 10}});
  owned.InsertKey(fixed);
  EXPECT_EQ(owned.GetKeys()[1].tangent, 7.0);
  EXPECT_EQ(owned.GetKeys()[1].smooth, 0.5);
  // The sum of the coefficients is the cubic at u = 1, so the first segment must end on the
  // inserted key's value, 5.
  EXPECT_DOUBLE_EQ(owned.GetKeys()[0].a + owned.GetKeys()[0].b + owned.GetKeys()[0].c + owned.GetKeys()[0].d, 5.0);
}

TEST(KeyTrackTest, KeyOfItsOwnTypeHoldsInsideALinearTrack) {
  ClKeyTrack1 track;
  AddKeys(track, {{0, 0}, {2, 10}});
  ClKey1 held(1, 4);
  held.flags = kKeyOwnType;
  held.type = ClKeyTrack::kTypeConstant;
  track.InsertKey(held);
  // A key's type governs the segment that starts at it. The segment before the held key stays
  // linear, halfway from 0 to 4, while the one after it stays at 4 until the key at time 2 takes
  // over.
  EXPECT_DOUBLE_EQ(track.GetValue(0.5), 2.0);
  EXPECT_EQ(track.GetValue(1.0), 4.0);
  EXPECT_EQ(track.GetValue(1.99), 4.0);
  EXPECT_EQ(track.GetValue(2.0), 10.0);
}

TEST(KeyTrackTest, CacheNeverChangesAnAnswer) {
  ClKeyTrack1 track;
  track.SetType(ClKeyTrack::kTypeSpline);
  AddKeys(track, {{-2, 4}, {-1, 0}, {0, 3}, {5, -1}});
  // A fresh track at every query is the reference.
  auto fresh = [&](double t) {
    ClKeyTrack1 other;
    other.SetType(ClKeyTrack::kTypeSpline);
    for (const ClKey1& key : track.GetKeys()) other.InsertKey(key);
    return other.GetValue(t);
  };
  // -1.0 is an ordinary time, and negative key times are found from any
  // cached segment.
  for (double t : {2.0, -0.5, 2.0, -1.0, -1.5, 4.9, -3.0, 7.0, -1.0, 0.0}) {
    EXPECT_EQ(track.GetValue(t), fresh(t)) << "t = " << t;
  }
  EXPECT_DOUBLE_EQ(track.GetValue(-1.0), 0.0);
}

TEST(KeyTrackTest, SegmentSearch) {
  ClKeyTrack1 one;
  AddKeys(one, {{1, 3}});
  int index = -1;
  // A segment needs two keys, so a single key is never inside one, even at its own time. GetValue
  // then returns that key's value everywhere.
  EXPECT_FALSE(one.FindSegment(1, index));
  EXPECT_FALSE(one.FindSegment(0, index));
  EXPECT_EQ(one.GetValue(-5), 3.0);
  EXPECT_EQ(one.GetValue(5), 3.0);

  ClKeyTrack1 track;
  // Two keys share time 1. A search for 1 lands on the later one, index 2, so the zero-length
  // segment between them is never chosen. The last key's time already counts as outside.
  AddKeys(track, {{0, 0}, {1, 1}, {1, 2}, {3, 3}});
  const struct {
    double t;
    bool inside;
    int index;
  } cases[] = {{-1, false, 0}, {0, true, 0}, {0.99, true, 0}, {1, true, 2}, {2.5, true, 2}, {3, false, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(track.FindSegment(c.t, index), c.inside) << "t = " << c.t;
    EXPECT_EQ(index, c.index) << "t = " << c.t;
  }
}

TEST(KeyTrackTest, InsertAndSetKeepTheOrder) {
  ClKeyTrack1 track;
  AddKeys(track, {{0, 0}, {1, 1}});
  EXPECT_EQ(track.InsertKey(ClKey1(1, 2)), 2);  // after the key at the same time
  EXPECT_EQ(track.GetKeys()[2].value, 2.0);
  EXPECT_EQ(track.InsertKey(ClKey1(-1, 9)), 0);

  ClKeyTrack2 plane;
  plane.InsertKey(ClKey2(0, ClVector2(0, 0)));
  plane.InsertKey(ClKey2(1, ClVector2(1, 1)));
  plane.InsertKey(ClKey2(2, ClVector2(2, 2)));
  EXPECT_EQ(plane.GetValue(0.5), ClVector2(0.5, 0.5));
  // Moving key 0 from time 0 to 1.5 puts it between the keys at 1 and 2, so SetKey returns its new
  // index, 1.
  EXPECT_EQ(plane.SetKey(0, ClKey2(1.5, ClVector2(5, 5))), 1);
  ClKey2 key;
  ASSERT_TRUE(plane.GetKey(1, key));
  EXPECT_EQ(key.time, 1.5);
  EXPECT_EQ(plane.GetKeys()[0].time, 1.0);
  EXPECT_EQ(plane.GetKeys()[2].time, 2.0);
  // The cache was reset: the old answer at 0.5 is gone.
  EXPECT_EQ(plane.GetValue(0.5), ClVector2(1, 1));
  EXPECT_EQ(plane.SetKey(2, ClKey2(-1, ClVector2(7, 7))), 0);
  EXPECT_EQ(plane.SetKey(1, ClKey2(1.2, ClVector2(3, 3))), 1);  // in place
  EXPECT_EQ(plane.GetValue(1.2), ClVector2(3, 3));
  EXPECT_EQ(plane.SetKey(3, key), -1);
  EXPECT_EQ(plane.SetKey(-1, key), -1);
  EXPECT_FALSE(plane.GetKey(3, key));
  EXPECT_EQ(plane.GetKeyCount(), 3u);
}

TEST(KeyTrackTest, KeyArrayThatCannotGrowLeavesTheTrackAsItWas) {
  ClKeyTrack3 track;
  for (int k = 0; k < 10; ++k) track.InsertKey(ClKey3(k, ClVector3(k, 2.0 * k, 0)));
  // The array must be exactly full here, or the next insertion would fit without growing and the
  // failure would not happen.
  ASSERT_EQ(track.GetKeys().GetCapacity(), 10u);
  EXPECT_EQ(track.GetValue(4.5), ClVector3(4.5, 9, 0));
  // The next key needs a block of hundreds of gigabytes, which the system
  // refuses.
  track.GetKeys().SetGrowBy(0xFFFFFFFFu);
  EXPECT_EQ(track.InsertKey(ClKey3(4.25, ClVector3(100, 100, 100))), -1);
  ASSERT_EQ(track.GetKeyCount(), 10u);
  EXPECT_EQ(track.GetValue(4.5), ClVector3(4.5, 9, 0));
  EXPECT_EQ(track.GetValue(4.25), ClVector3(4.25, 8.5, 0));
  track.GetKeys().SetGrowBy(10);
  EXPECT_EQ(track.InsertKey(ClKey3(4.25, ClVector3(100, 100, 100))), 5);
  EXPECT_EQ(track.GetValue(4.25), ClVector3(100, 100, 100));
}

// Random edits and queries on one track against a track built afresh from
// the same keys.
TEST(KeyTrackTest, EditedTrackAnswersLikeAFreshOne) {
  // The fixed seed gives the same edits and queries on every run, so a failing query number can be
  // reproduced.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> time(-1.0, 3.0);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  std::uniform_int_distribution<int> type(0, 4);
  ClKeyTrack3 track;
  track.SetType(ClKeyTrack::kTypeSpline);
  auto randomKey = [&] {
    // Rounding to eighths leaves 33 possible times from -1 to 3, so keys often share a time; 0.3
    // becomes 0.25.
    ClKey3 key(std::round(time(random) * 8) / 8, ClVector3(value(random), value(random), value(random)));
    // A draw of 4 leaves the key without a type of its own, so it follows the track's spline.
    if (int t = type(random); t < 4) {
      key.flags = kKeyOwnType;
      key.type = t;
    }
    return key;
  };
  for (int i = 0; i < 3; ++i) track.InsertKey(randomKey());
  std::unique_ptr<ClKeyTrack3, void (*)(ClKeyTrack3*)> fresh(nullptr, [](ClKeyTrack3* p) { p->Release(); });
  double t = 0;
  for (int query = 0; query < 10000; ++query) {
    if (query % 50 == 0) {
      // Insertions stop at 40 keys, reached at query 3600; after that every edit moves a key.
      if (query % 100 == 0 && track.GetKeyCount() < 40) {
        ASSERT_GE(track.InsertKey(randomKey()), 0);
      } else {
        const int index = static_cast<int>(random() % track.GetKeyCount());
        ASSERT_GE(track.SetKey(index, randomKey()), 0);
      }
      for (UINT k = 1; k < track.GetKeyCount(); ++k) {
        ASSERT_LE(track.GetKeys()[k - 1].time, track.GetKeys()[k].time);
      }
    }
    // Mostly small steps forwards and back, sometimes a jump or a repeat.
    switch (random() % 4) {
      case 0:
        t = time(random);
        break;
      case 1:
        break;
      default:
        // Steps run from -0.06 to 0.12, so the time drifts forwards, even past the last key, until
        // a jump brings it back.
        t += (static_cast<int>(random() % 7) - 2) * 0.03;
        break;
    }
    // The reference is rebuilt right after each edit, and query 0 creates it before its first use.
    // Inserting in track order keeps keys of equal time in the same order.
    if (query % 50 == 0) {
      fresh.reset(new ClKeyTrack3);
      fresh->SetType(ClKeyTrack::kTypeSpline);
      for (const ClKey3& key : track.GetKeys()) fresh->InsertKey(key);
    }
    fresh->ClearCache();  // every answer of the reference comes from a search from the start
    ASSERT_EQ(track.GetValue(t), fresh->GetValue(t)) << "query " << query << ", t = " << t;
  }
}

TEST(KeyTrackTest, TwoThreadsEvaluatingOneTrackGetTheSameAnswers) {
  ClKeyTrack2 track;
  track.SetType(ClKeyTrack::kTypeSpline);
  for (int k = 0; k <= 20; ++k) track.InsertKey(ClKey2(k * 0.05, ClVector2(k % 3, (k * 7) % 5)));
  constexpr int kSteps = 20000;
  // Answers of a private track, evaluated by one thread.
  std::vector<ClVector2> expected(kSteps);
  {
    ClKeyTrack2 reference;
    reference.SetType(ClKeyTrack::kTypeSpline);
    for (const ClKey2& key : track.GetKeys()) reference.InsertKey(key);
    for (int i = 0; i < kSteps; ++i) expected[i] = reference.GetValue(i / double(kSteps));
  }
  // Two fields of one frame: the threads walk the same times, one a step
  // behind the other, so they keep moving each other's cached segment.
  std::vector<ClVector2> first(kSteps), second(kSteps);
  std::thread other([&] {
    // This thread goes from the last time down to 0 while the main thread goes up. Each writes
    // only its own vector, so the track is all they share.
    for (int i = 0; i < kSteps; ++i) second[i] = track.GetValue((kSteps - 1 - i) / double(kSteps));
  });
  for (int i = 0; i < kSteps; ++i) first[i] = track.GetValue(i / double(kSteps));
  other.join();
  for (int i = 0; i < kSteps; ++i) {
    ASSERT_EQ(first[i], expected[i]) << i;
    // The answer for time step i sits at the mirrored index of the second vector, because that
    // thread ran backwards.
    ASSERT_EQ(second[kSteps - 1 - i], expected[i]) << i;
  }
}

}  // namespace
