/*
 * Tests loading and saving of key tracks in two kinds of store: XML, where types are names and
 * numbers have six decimals, and the binary container, which must give back each key bit for bit.
 * Both go through the same Load and Save on a node. The cases cover which child nodes count as
 * keys, how keys are ordered, what remains after a failed load, and that old content of a node is
 * cleaned up on saving. XmlDocument and Owned release their store or track at the end of the
 * scope, even when an ASSERT leaves the test early.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "core/store/store_file.h"
#include "core/store/xml_store.h"
#include "show/color_track.h"
#include "show/key_track.h"
#include "support/comma_locale.h"

namespace {

// An XML document read from text, released at the end of the test.
class XmlDocument {
 public:
  // Without a text it starts an empty document whose root is named Track, ready to be saved into.
  explicit XmlDocument(const char* text = nullptr) {
    const BOOL opened = text ? m_store->OpenText(text, 0, nullptr) : m_store->New("Track", 0);
    EXPECT_TRUE(opened);
  }
  ~XmlDocument() { m_store->Release(); }
  CTAFXmlStore* get() const { return m_store; }
  std::string Attribute(const char* path, const char* name) const {
    // A null path means the root. The node reference releases what it holds, so the root gets an
    // extra AddRef first; without it the document's own reference would be used up.
    CTAFNodeRef node(path ? m_store->OpenKey(path) : (m_store->AddRef(), m_store));
    char text[64] = "";
    // A missing node and a missing attribute give the same marker, which lets a test tell absence
    // from an empty text.
    if (!node || node->GetString(name, text, sizeof(text), nullptr) < 0) return "<none>";
    return text;
  }

 private:
  CTAFXmlStore* m_store = new CTAFXmlStore(1);
};

template <class Track>
struct Owned {
  Track* track = new Track;
  // Tracks are given up through Release and not deleted directly.
  ~Owned() { track->Release(); }
  Track* operator->() const { return track; }
};

TEST(KeyTrackStoreTest, StaticValueLoadsAsOneKeyAndSavesBackAsValue) {
  XmlDocument in(R"(<Track Type="Static" Value="0.250000 4.000000"/>)");
  Owned<ClKeyTrack2> track;
  ASSERT_TRUE(track->Load(in.get()));
  ASSERT_EQ(track->GetKeyCount(), 1u);
  EXPECT_EQ(track->GetKeys()[0].time, 0.0);
  EXPECT_EQ(track->GetKeys()[0].flags, 0);
  EXPECT_EQ(track->GetValue(7), ClVector2(0.25, 4));
  // The loaded value becomes a key at time 0 and does not touch the track's separate static value.
  EXPECT_EQ(track->GetStaticValue(), ClVector2(0, 0));

  XmlDocument out;
  ASSERT_TRUE(track->Save(out.get()));
  EXPECT_EQ(out.Attribute(nullptr, "Type"), "Static");
  EXPECT_EQ(out.Attribute(nullptr, "Value"), "0.250000 4.000000");
  EXPECT_EQ(out.Attribute(nullptr, "Smooth"), "<none>");
  // A static track with a single key goes back into the compact form: one Value on the node
  // itself, with no key nodes and no smooth.
  EXPECT_EQ(out.Attribute("Key0", "Time"), "<none>");
}

TEST(KeyTrackStoreTest, KeysEndAtTheFirstGapAndAreSortedByTime) {
  XmlDocument in(R"(<Track Type="Linear" Smooth="0.500000">
      <Key0 Time="2.000000" Value="10.000000"/>
      <Key1 Time="-1.000000" Value="4.000000" Type="Static"/>
      <Key2 Time="2.000000" Value="20.000000" Type="Spline" Smooth="0.300000"/>
      <Key3 Value="1.000000"/>
      <Key4 Time="3.000000"/>
      <Key5 Time="0.000000" Value="0.000000"/>
      <Key7 Time="9.000000" Value="9.000000"/>
    </Track>)");
  Owned<ClKeyTrack1> track;
  ASSERT_TRUE(track->Load(in.get()));
  EXPECT_EQ(track->GetType(), ClKeyTrack::kTypeLinear);
  EXPECT_EQ(track->GetSmooth(), 0.5);
  // Key3 and Key4 lack a time or a value; Key7 lies beyond the gap at 6.
  const ClArray<ClKey1>& keys = track->GetKeys();
  ASSERT_EQ(keys.GetCount(), 4u);
  // Key2 has the same time as Key0 and stays behind it, in the order they were read. The flags
  // record which attributes a key brought itself: Key1 a type, Key2 a type and a smooth, and the
  // others nothing.
  const struct {
    double time, value;
    int32_t flags, type;
  } expected[] = {{-1, 4, kKeyOwnType, ClKeyTrack::kTypeStatic},
                  {0, 0, 0, 0},
                  {2, 10, 0, 0},
                  {2, 20, kKeyOwnType | kKeyOwnSmooth, ClKeyTrack::kTypeSpline}};
  for (UINT i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i].time, expected[i].time) << i;
    EXPECT_EQ(keys[i].value, expected[i].value) << i;
    EXPECT_EQ(keys[i].flags, expected[i].flags) << i;
    EXPECT_EQ(keys[i].type, expected[i].type) << i;
  }
  // The tangent computation replaced the stored smooth.
  EXPECT_EQ(keys[3].smooth, 1.0);
  // The key's own "Static" holds; the track's Linear applies after it.
  EXPECT_EQ(track->GetValue(-0.5), 4.0);
}

TEST(KeyTrackStoreTest, NodesThatGiveNoKeyFail) {
  Owned<ClKeyTrack3> track;
  EXPECT_FALSE(track->Load(nullptr));
  EXPECT_FALSE(track->Save(nullptr));
  XmlDocument empty(R"(<Track Type="Static"/>)");
  EXPECT_FALSE(track->Load(empty.get()));
  // The type is taken over before the search for keys fails, so a failed load can still change the
  // track.
  EXPECT_EQ(track->GetType(), ClKeyTrack::kTypeStatic);
  XmlDocument untyped(R"(<Track><Key0 Time="1.000000" Value="1 2 3"/></Track>)");
  EXPECT_TRUE(track->Load(untyped.get()));
  // A node without a Type gives -1. The track still loads, and its single key supplies the value
  // at any time.
  EXPECT_EQ(track->GetType(), -1);
  EXPECT_EQ(track->GetValue(5), ClVector3(1, 2, 3));
}

TEST(KeyTrackStoreTest, XmlSaveWritesNamesAndSixDecimals) {
  Owned<ClKeyTrack1> track;
  track->SetType(ClKeyTrack::kTypeSpline);
  ClKey1 own(0.5, 2);
  own.flags = kKeyOwnType | kKeyOwnSmooth;
  own.type = ClKeyTrack::kTypeConstant;
  own.smooth = 0.75;
  track->InsertKey(ClKey1(0, 1.0 / 3));
  track->InsertKey(own);
  // A node saved over before, with more keys and stale key values.
  XmlDocument out(R"(<Track><Key0 Type="Spline" Smooth="9"/><Key1/><Key2/><Key3/></Track>)");
  // Saving has to clear what the node held: the old Type and Smooth of Key0, which has neither of
  // its own now, and the surplus Key2 and Key3. Otherwise the next load would read them back.
  ASSERT_TRUE(track->Save(out.get()));
  EXPECT_EQ(out.Attribute(nullptr, "Type"), "Spline");
  EXPECT_EQ(out.Attribute(nullptr, "Smooth"), "1.000000");
  // 1/3 is cut to six decimals, so XML does not keep the exact double.
  EXPECT_EQ(out.Attribute("Key0", "Value"), "0.333333");
  EXPECT_EQ(out.Attribute("Key0", "Type"), "<none>");
  EXPECT_EQ(out.Attribute("Key0", "Smooth"), "<none>");
  EXPECT_EQ(out.Attribute("Key1", "Time"), "0.500000");
  EXPECT_EQ(out.Attribute("Key1", "Type"), "Constant");
  // Only a key with a fixed tangent keeps a smooth of its own through the
  // tangent computation.
  EXPECT_EQ(out.Attribute("Key1", "Smooth"), "1.000000");
  EXPECT_EQ(out.Attribute("Key2", "Time"), "<none>");

  Owned<ClKeyTrack1> back;
  ASSERT_TRUE(back->Load(out.get()));
  ASSERT_EQ(back->GetKeyCount(), 2u);
  EXPECT_EQ(back->GetKeys()[1].flags, kKeyOwnType);  // own smooth is read for spline keys only
}

TEST(KeyTrackStoreTest, XmlNumbersAreTheSameInEveryLocale) {
  const locale_t comma = vrtest::MakeCommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma available";
  Owned<ClKeyTrack2> track;
  track->InsertKey(ClKey2(0.5, ClVector2(1.25, -2.5)));
  track->InsertKey(ClKey2(1.75, ClVector2(0.125, 3)));
  XmlDocument out;
  Owned<ClKeyTrack2> back;
  // Switches the locale of this thread. Up to the second uselocale the results are only stored,
  // and the assertions follow once the old locale is back, so that a failing one cannot leave the
  // comma locale in force.
  const locale_t previous = uselocale(comma);
  char check[8];
  std::snprintf(check, sizeof(check), "%.1f", 2.5);
  const BOOL saved = track->Save(out.get());
  const BOOL loaded = back->Load(out.get());
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(check, "2,5");  // the comma locale really was in force
  ASSERT_TRUE(saved);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(out.Attribute("Key0", "Time"), "0.500000");
  // Components are separated by a space and use a decimal point, whatever the locale.
  EXPECT_EQ(out.Attribute("Key0", "Value"), "1.250000 -2.500000");
  EXPECT_EQ(out.Attribute(nullptr, "Smooth"), "1.000000 1.000000");
  ASSERT_EQ(back->GetKeyCount(), 2u);
  EXPECT_EQ(back->GetKeys()[1].time, 1.75);
  EXPECT_EQ(back->GetKeys()[1].value, ClVector2(0.125, 3));
}

TEST(KeyTrackStoreTest, KeyArrayThatCannotGrowFailsTheLoad) {
  XmlDocument in(R"(<Track Type="Linear"><Key0 Time="0" Value="1 2 3"/></Track>)");
  XmlDocument single(R"(<Track Type="Static" Value="1 2 3"/>)");
  // Covers both ways a key comes about, from a Key0 node and from a lone Value. Each must report
  // the failure and leave the track without keys.
  for (CTAFXmlStore* node : {in.get(), single.get()}) {
    Owned<ClKeyTrack3> track;
    // The first key needs a block of hundreds of gigabytes.
    track->GetKeys().SetGrowBy(0xFFFFFFFFu);
    EXPECT_FALSE(track->Load(node));
    EXPECT_EQ(track->GetKeyCount(), 0u);
    EXPECT_EQ(track->GetValue(0), ClVector3(0, 0, 0));
  }
}

TEST(KeyTrackStoreTest, ContainerRoundTripIsExact) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tracks-" + std::to_string(::getpid()) + ".taf")).string();
  // A fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> number(-100, 100);
  Owned<ClKeyTrack3> track;
  track->SetType(ClKeyTrack::kTypeSpline);
  track->SetSmooth(ClVector3(number(random), number(random), number(random)));
  for (int k = 0; k < 12; ++k) {
    ClKey3 key(number(random), ClVector3(number(random), number(random), number(random)));
    // Keys 0, 3, 6 and 9 carry their own type and smooth, which mixes both kinds of key in the
    // file.
    if (k % 3 == 0) {
      key.flags = kKeyOwnType | kKeyOwnSmooth;
      key.type = ClKeyTrack::kTypeSpline;
      key.smooth = ClVector3(number(random), number(random), number(random));
    }
    track->InsertKey(key);
  }
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagTAF, 1, nullptr));
    CTAFNodeRef node(file.GetRoot()->CreateKey("Camera\\Position"));
    ASSERT_TRUE(track->Save(node.get()));
    // The node is let go before the file it belongs to is closed.
    node.reset();
    ASSERT_TRUE(file.Close());
  }
  Owned<ClKeyTrack3> back;
  {
    CTAFStoreFile file(path.c_str(), 1, nullptr);
    ASSERT_TRUE(file.GetRoot());
    CTAFNodeRef node(file.GetRoot()->OpenKey("Camera\\Position"));
    ASSERT_TRUE(node);
    // The container stores the type as a number, where XML writes its name.
    EXPECT_EQ(node->GetValueType("Type"), DWORD(kStoreDword));
    ASSERT_TRUE(back->Load(node.get()));
  }
  // The inner scope has ended, so the node and the file are closed by now.
  std::filesystem::remove(path);
  EXPECT_EQ(back->GetType(), track->GetType());
  EXPECT_EQ(back->GetSmooth(), track->GetSmooth());
  ASSERT_EQ(back->GetKeyCount(), track->GetKeyCount());
  for (UINT k = 0; k < track->GetKeyCount(); ++k) {
    // Compares whole keys byte by byte, which takes in flags, type, smooth and tangent as well as
    // time and value.
    EXPECT_EQ(std::memcmp(&back->GetKeys()[k], &track->GetKeys()[k], sizeof(ClKey3)), 0) << k;
  }
  // Key times lie within -100 to 100, so the samples also reach before the first key and after the
  // last.
  for (double t = -110; t < 110; t += 0.7) EXPECT_EQ(back->GetValue(t), track->GetValue(t));
}

TEST(KeyTrackStoreTest, StaticWhiteColourLoads) {
  XmlDocument in(R"(<Color Type="Static" Value="1.000000 1.000000 1.000000"/>)");
  Owned<ClColorTrack> track;
  ASSERT_TRUE(track->Load(in.get()));
  // The single key at time 0 holds for earlier and later times alike, and 1.0 in each channel
  // gives FF.
  for (double t : {-1.0, 0.0, 0.5, 10.0}) EXPECT_EQ(track->GetColor(t), 0x00FFFFFFu);
}

}  // namespace
