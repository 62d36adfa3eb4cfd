/*
 * Checks how style files are loaded, refused, replaced and written back. A builder fills a store
 * tree, WriteStyle saves it as a container or as XML, and ClStyle::LoadFile reads it into a style
 * that the test then queries. A motion preset and a title preset written by the fixture supply
 * what list entries leave out. Several tests load a second file over a filled style, because what
 * a failed or sparse load leaves behind matters as much as what a full one sets. The last tests
 * work below the style: on the rated draw, on single entries and on the lookup of stored paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "show/style_preset.h"
#include "support/style_fixture.h"

using testshow::Child;
using testshow::Seconds;
using testshow::WriteMotion;
using testshow::WriteStyle;
using testshow::WriteText;

namespace {

// A style that fills every section and every kind of list entry.
void BuildFullStyle(CTAFStoreNode* root) {
  {
    CTAFNodeRef general = Child(root, "General");
    // Times are stored in seconds and most are read back in ticks, 27000000 to the second: 2.5
    // becomes 67500000 and 0.1 becomes 2700000. TitleDelay is read back as plain seconds.
    general->SetDouble("SceneLength", 2.5);
    general->SetDouble("SceneOverlap", 0.1);
    general->SetDouble("TitleDelay", 0.75);
    general->SetString("AspectRatio", "@16:9");
    CTAFNodeRef font = Child(general.get(), "FontInfo");
    font->SetString("Font", "Arial");
    font->SetDword("Color", 0x112233);
    font->SetDword("Style", 2);
    // Only the dark colour is stored beside Color, so GetLightColor has to fall back on 0x112233.
    font->SetDword("DarkColor", 0x010203);
  }
  {
    CTAFNodeRef page = Child(root, "TitlePage");
    page->SetString("Image", "{TMP}\\page.jpg");
    page->SetString("Title", "{TMP}\\Titles\\Big.xml");
    page->SetString("Motion", "{TMP}\\Motions\\Zoom.xml");
    page->SetString("Transition", "{TMP}\\Transitions\\Fade.xml");
    page->SetDouble("Length", 4.0);
    CTAFNodeRef font = Child(page.get(), "FontInfo");
    font->SetString("Font", "Arial");
    font->SetDword("Color", 0x445566);
  }
  {
    CTAFNodeRef audio = Child(root, "Audio");
    audio->SetString("File", "{TMP}\\music.wav");
    audio->SetString("Loop", "{TMP}\\loop.wav");
    audio->SetDouble("In", 1.5);
    audio->SetDouble("Out", 20.0);
    audio->SetDouble("LoopIn", 0.5);
    audio->SetDouble("LoopOut", 10.0);
  }
  {
    CTAFNodeRef background = Child(root, "Background");
    background->SetString("Image", "{TMP}\\sand.jpg");
    background->SetDword("Color", 0x0080FF);
  }
  {
    // Children named in index order: a container keeps them sorted.
    CTAFNodeRef motions = Child(root, "Motions");
    // Stored without a closing backslash, which GetRootDir is expected to add. Titles below stores
    // its folder with the backslash already there.
    motions->SetString("RootDir", "{TMP}\\Motions");
    Child(motions.get(), "M1")->SetString("File", "Pan.xml");
    // Asking for the same name again reaches the same node, so File and Caps belong to one entry
    // and M1 counts once. Its own Caps are enough; the fixture writes no Pan.xml.
    Child(motions.get(), "M1")->SetDword("Caps", 0x2000);
    Child(motions.get(), "M2")->SetString("File", "Tilt.xml");       // Caps from the preset
    Child(motions.get(), "M3")->SetString("File", "Missing.xml");    // fits every picture
    Child(motions.get(), "M4")->SetString("Sound", "{TMP}\\x.xml");  // dropped
  }
  {
    CTAFNodeRef titles = Child(root, "Titles");
    titles->SetString("RootDir", "{TMP}\\Titles\\");
    CTAFNodeRef left = Child(titles.get(), "A");
    left->SetString("File", "Corner.xml");
    left->SetString("Area", "LEFT|TOP");
    left->SetDword("Caps", 0x1011);
    CTAFNodeRef centre = Child(titles.get(), "B");
    centre->SetString("File", "Centre.xml");
    // Area names are accepted in lower case too. With neither Caps here nor a Centre.xml from the
    // fixture, this entry ends up with kAllCaps.
    centre->SetString("Area", "center");
    CTAFNodeRef bottom = Child(titles.get(), "C");
    bottom->SetString("File", "Bottom.xml");  // Area from the preset
    bottom->SetString("Sound", "{TMP}\\Sounds\\Chime.xml");
  }
  {
    CTAFNodeRef transitions = Child(root, "Transitions");
    transitions->SetString("RootDir", "{TMP}\\Transitions");
    Child(transitions.get(), "One")->SetString("File", "Fade.xml");
    Child(transitions.get(), "One")->SetDword("Rating", 1);
    Child(transitions.get(), "Two")->SetString("File", "Wipe.xml");  // rating 3
  }
  {
    CTAFNodeRef masks = Child(root, "Masks");
    masks->SetString("RootDir", "{TMP}\\Maps");
    // Chance belongs to the list, not to an entry. Transitions stores none and is expected to read
    // 100.
    masks->SetDword("Chance", 40);
    Child(masks.get(), "Oval")->SetString("File", "Oval.xml");
  }
  {
    CTAFNodeRef filters = Child(root, "Filters");
    filters->SetString("RootDir", "");  // no folder: no list
    filters->SetDword("Chance", 7);
    Child(filters.get(), "Sepia")->SetString("File", "Sepia.xml");
  }
}

// Adds only Tilt.xml and Bottom.xml to the base fixture, so entries that name other presets must
// do with their own values or the defaults. Writing another preset here under a name used by
// BuildFullStyle can change the Caps and areas the tests expect.
class StyleFile : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    std::filesystem::create_directories(Path("Motions"));
    std::filesystem::create_directories(Path("Titles"));
    // 12288 is 0x3000, a value that no entry stores, so finding it on M2 proves that it came from
    // this preset. In the title preset, 4113 is 0x1011 and Area 8 must load as TITLE_AREA_BOTTOM.
    WriteMotion(Path("Motions/Tilt.xml"), "Tilt", 12288, 1.2);
    WriteText(Path("Titles/Bottom.xml"), "<SceneTitler hkID=\"1000\" Area=\"8\" Caps=\"4113\"/>");
  }
};

// One way to store a document: kind goes to WriteStyle, name only labels a failure.
struct StoredForm {
  const char* name;
  DWORD kind;
};

const StoredForm kForms[] = {{"container", kStoreTagTAF}, {"XML", kStoreTagXML}};

// Sends the same tree through both stored forms and expects the same values, so a difference
// between the two readers shows under its trace. The second pass writes over the file of the
// first. A failed ASSERT leaves the whole test, not just the pass, so a fatal failure with the
// container keeps XML from being tried.
TEST_F(StyleFile, BothStoredFormsLoadEverySection) {
  for (const StoredForm& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string path = Path("Seaside.STY");
    ASSERT_TRUE(WriteStyle(path, form.kind, BuildFullStyle, 0x4B7E2C19));
    {
      // BuildFullStyle sets neither name nor description; WriteStyle supplies both. The block ends
      // the life of this reader before LoadFile opens the same path.
      ClStyleFile file(path.c_str(), 1);
      ClString name;
      ClString description;
      file.GetName(name);
      file.GetDescription(description);
      EXPECT_STREQ(name, "Seaside");
      EXPECT_STREQ(description, "Slow pans by the sea");
    }
    ClStyle style;
    ASSERT_EQ(style.LoadFile(path.c_str(), nullptr), 1);
    EXPECT_STREQ(style.GetName(), "Seaside");
    EXPECT_STREQ(style.GetPath(), path.c_str());
    EXPECT_EQ(style.GetSceneLength().GetTicks(), 67500000);
    EXPECT_EQ(style.GetSceneOverlap().GetTicks(), 2700000);
    EXPECT_DOUBLE_EQ(style.GetTitleDelay(), 0.75);
    EXPECT_EQ(style.GetAspectRatio(), 1);
    EXPECT_EQ(style.GetStyleFont().GetColor(), 0x112233);
    EXPECT_EQ(style.GetStyleFont().GetStyle(), 2);
    EXPECT_EQ(style.GetDarkColor(), 0x010203);
    EXPECT_EQ(style.GetLightColor(), 0x112233);  // the font colour stands in
    EXPECT_STREQ(style.GetTitlePageImage(), "{TMP}\\page.jpg");
    EXPECT_STREQ(style.GetTitlePageTransition(), "{TMP}\\Transitions\\Fade.xml");
    EXPECT_EQ(style.GetTitlePageLength(), Seconds(4));
    EXPECT_EQ(style.GetTitlePageFont().GetColor(), 0x445566);
    EXPECT_STREQ(style.GetMusicFile(), "{TMP}\\music.wav");
    EXPECT_STREQ(style.GetLoopFile(), "{TMP}\\loop.wav");
    EXPECT_EQ(style.GetMusicIn(), Seconds(1.5));
    EXPECT_EQ(style.GetMusicOut(), Seconds(20));
    EXPECT_EQ(style.GetLoopIn(), Seconds(0.5));
    EXPECT_EQ(style.GetLoopOut(), Seconds(10));
    EXPECT_STREQ(style.GetBackgroundImage(), "{TMP}\\sand.jpg");
    EXPECT_EQ(style.GetBackgroundColor(), 0x0080FF);
    // An unbound style fits nothing.
    EXPECT_EQ(style.GetAutoFit(), 0);

    const ClStyleList& motions = style.GetMotions();
    EXPECT_STREQ(motions.GetRootDir(), "{TMP}\\Motions\\");
    ASSERT_EQ(motions.GetCount(), 3);
    // One value for each source: the entry's own 0x2000, the 12288 of Tilt.xml, and kAllCaps where
    // the preset is missing. Four nodes give three entries because M4 has no File.
    const int32_t motionCaps[] = {0x2000, 12288, ClStyleMotionEntry::kAllCaps};
    for (int i = 0; i < 3; ++i) {
      // GetAt returns the base entry type and the cast is unchecked, so it must match the kind of
      // list: motion entries here, title entries below.
      EXPECT_EQ(static_cast<ClStyleMotionEntry*>(motions.GetAt(i))->GetCaps(), motionCaps[i]) << i;
    }
    const ClStyleList& titles = style.GetTitles();
    ASSERT_EQ(titles.GetCount(), 3);
    // Area and Caps are settled separately. A stores both, B stores its area but gets default
    // Caps, and C takes both from Bottom.xml.
    const int32_t areas[] = {TITLE_AREA_LEFT | TITLE_AREA_TOP, TITLE_AREA_CENTER, TITLE_AREA_BOTTOM};
    const int32_t titleCaps[] = {0x1011, ClStyleMotionEntry::kAllCaps, 4113};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<ClStyleTitleEntry*>(titles.GetAt(i))->GetArea(), areas[i]) << i;
      EXPECT_EQ(static_cast<ClStyleTitleEntry*>(titles.GetAt(i))->GetCaps(), titleCaps[i]) << i;
    }
    EXPECT_STREQ(titles.GetAt(2)->GetSound(), "{TMP}\\Sounds\\Chime.xml");

    const ClStyleWeightedList& transitions = style.GetTransitions();
    ASSERT_EQ(transitions.GetCount(), 2);
    EXPECT_EQ(transitions.GetChance(), 100);
    // Fade is rated 1 and Wipe, which stores no rating, counts 3: 1 + 3 = 4.
    EXPECT_EQ(transitions.GetTotal(), 4);
    EXPECT_EQ(style.GetMasks().GetChance(), 40);
    EXPECT_EQ(style.GetMasks().GetCount(), 1);
    EXPECT_EQ(style.GetFilters().GetCount(), 0);
    EXPECT_EQ(style.GetSounds().GetCount(), 0);
  }
}

// Reading /dev/zero never reaches an end, so a loader that opened it would hang or use up memory
// rather than fail an expectation. The style still loads and keeps the entry; a preset that cannot
// be opened only costs it the preset's values. The last check opens the path that the list itself
// builds.
TEST_F(StyleFile, AnEntryThatNamesADeviceIsNeverRead) {
  // A motion entry whose folder is /dev/ and file "zero": the preset is no
  // regular file, so it cannot be opened and the entry fits every picture.
  ClStyle style;
  ASSERT_EQ(style.LoadFile(VR_TEST_DATA_DIR "/show/style-names-dev-zero.sty", nullptr), 1);
  const ClStyleList& motions = style.GetMotions();
  ASSERT_EQ(motions.GetCount(), 1);
  EXPECT_EQ(static_cast<ClStyleMotionEntry*>(motions.GetAt(0))->GetCaps(), ClStyleMotionEntry::kAllCaps);
  EXPECT_EQ(ClStylePreset(motions.GetPresetPath(0)).GetRoot(), nullptr);
}

// A refused file must leave name, length and lists untouched. Each case fills a new style first
// and then loads the bad file over it. That file carries a length of 9.0 s, so a value taken over
// before the refusal would show against the 67500000 ticks of the good style.
TEST_F(StyleFile, ADocumentThatIsNoStyleLeavesTheStyleAsItWas) {
  const std::string good = Path("Good.STY");
  ASSERT_TRUE(WriteStyle(good, kStoreTagXML, BuildFullStyle));
  // The first two rows hand WriteStyle a guard of 0, and in the second the builder also stores
  // that 0 under kGuardName: an absent guard and a zero one are both refused. The third row has a
  // non-zero guard and lacks only Info.
  const struct {
    const char* what;
    DWORD guard;
    bool info;
    bool explicitZero;
  } cases[] = {
      {"no guard", 0, true, false},
      {"guard 0", 0, true, true},
      {"no Info", 1, false, false},
  };
  for (const StoredForm& form : kForms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + c.what);
      const std::string path = Path("Bad.STY");
      ASSERT_TRUE(WriteStyle(
          path, form.kind,
          [&](CTAFStoreNode* root) {
            if (c.explicitZero) root->SetDword(ClStyleFile::kGuardName, 0);
            Child(root, "General")->SetDouble("SceneLength", 9.0);
          },
          c.guard, c.info));
      ClStyleFile file;
      EXPECT_EQ(file.Open(path.c_str(), 1), 0);
      ClStyle style;
      ASSERT_EQ(style.LoadFile(good.c_str(), nullptr), 1);
      EXPECT_EQ(style.LoadFile(path.c_str(), nullptr), 0);
      EXPECT_STREQ(style.GetName(), "Seaside");
      EXPECT_EQ(style.GetSceneLength().GetTicks(), 67500000);
      EXPECT_EQ(style.GetMotions().GetCount(), 3);
    }
  }
  // An XML document with another root is no style either.
  WriteText(Path("Other.STY"), "<Project #4B7E2C19=\"1\"><Info Name=\"x\"/></Project>");
  // Guard and Info are both present, so the root name Project is what gets this document refused.
  ClStyleFile other;
  EXPECT_EQ(other.Open(Path("Other.STY").c_str(), 1), 0);
}

// A result of 0 does not always mean an unchanged style. Bare.STY passes the checks on guard and
// Info but has no General, so LoadFile replaces the name and then fails, while path and length
// still come from Good.STY. A caller that shows the name after a failed load has to allow for
// this.
TEST_F(StyleFile, WithoutGeneralOnlyTheNameIsReplaced) {
  ClStyle style;
  ASSERT_EQ(style.LoadFile(Path("none").c_str(), nullptr), 0);
  const std::string good = Path("Good.STY");
  ASSERT_TRUE(WriteStyle(good, kStoreTagTAF, BuildFullStyle));
  ASSERT_EQ(style.LoadFile(good.c_str(), nullptr), 1);
  const std::string bare = Path("Bare.STY");
  ASSERT_TRUE(WriteStyle(bare, kStoreTagTAF, [](CTAFStoreNode* root) {
    CTAFNodeRef info(root->OpenChild("Info"));
    // Differs from the name in Good.STY, otherwise the replacement could not be seen.
    info->SetString("Name", "Bare");
  }));
  EXPECT_EQ(style.LoadFile(bare.c_str(), nullptr), 0);
  EXPECT_STREQ(style.GetName(), "Bare");
  EXPECT_STREQ(style.GetPath(), good.c_str());
  EXPECT_EQ(style.GetSceneLength().GetTicks(), 67500000);
}

// What a style file lacks is what a new style has, whatever was loaded before.
TEST_F(StyleFile, ValuesTheFileLacksAreTheNewStylesValues) {
  const std::string full = Path("Full.STY");
  ASSERT_TRUE(WriteStyle(full, kStoreTagXML, BuildFullStyle));
  // The ratio may be stored as text or as a number. "@16:9" and the number 1 both give index 1,
  // "@4:3" gives 0, and text that names no known ratio, such as "wide", gives 0 as well.
  const struct {
    const char* aspect;  // null: a DWORD 1
    int index;
  } aspects[] = {{"@16:9", 1}, {"@16:9", 1}, {nullptr, 1}, {"@4:3", 0}, {"wide", 0}};
  for (const auto& a : aspects) {
    SCOPED_TRACE(a.aspect ? a.aspect : "DWORD 1");
    ClStyle style;
    ASSERT_EQ(style.LoadFile(full.c_str(), nullptr), 1);
    const std::string lean = Path("Lean.STY");
    ASSERT_TRUE(WriteStyle(lean, kStoreTagXML, [&](CTAFStoreNode* root) {
      CTAFNodeRef general = Child(root, "General");
      if (a.aspect) {
        general->SetString("AspectRatio", a.aspect);
      } else {
        general->SetDword("AspectRatio", 1);
      }
      // A title page without a transition, a length or a font.
      Child(root, "TitlePage")->SetString("Image", "{TMP}\\other.jpg");
    }));
    ASSERT_EQ(style.LoadFile(lean.c_str(), nullptr), 1);
    EXPECT_EQ(style.GetAspectRatio(), a.index);
    EXPECT_EQ(style.GetSceneLength().GetTicks(), ClStyle::kDefaultSceneLength);
    EXPECT_EQ(style.GetSceneOverlap().GetTicks(), ClStyle::kDefaultSceneOverlap);
    EXPECT_EQ(style.GetTitleDelay(), 0.0);
    EXPECT_TRUE(style.GetStyleFont() == ClStyle().GetStyleFont());
    EXPECT_EQ(style.GetDarkColor(), 0);
    EXPECT_EQ(style.GetLightColor(), ClStyle::kDefaultLightColor);
    EXPECT_STREQ(style.GetTitlePageImage(), "{TMP}\\other.jpg");
    EXPECT_STREQ(style.GetTitlePageTransition(), "");
    EXPECT_EQ(style.GetTitlePageLength(), ClTime());
    EXPECT_TRUE(style.GetTitlePageFont() == ClTitleFont());
    EXPECT_STREQ(style.GetMusicFile(), "");
    EXPECT_STREQ(style.GetLoopFile(), "");
    EXPECT_EQ(style.GetMusicOut(), ClTime());
    EXPECT_STREQ(style.GetBackgroundImage(), "");
    EXPECT_EQ(style.GetBackgroundColor(), 0);
    // Counts cannot be negative, so a sum of 0 means that each of the four lists is empty.
    EXPECT_EQ(style.GetMotions().GetCount() + style.GetTitles().GetCount() + style.GetTransitions().GetCount() +
                  style.GetMasks().GetCount(),
              0);
    EXPECT_EQ(style.GetMasks().GetChance(), 100);
  }
}

// Pick takes the draw as an argument, which makes its result exact to check. For ratings 1 and 3
// the total is 4, so entry 0 owns a quarter of the 32768 draws: 8191 still picks it and 8192 goes
// to entry 1. A negative rating takes nothing from the total, or the -5 would cancel the 2 beside
// it. Without a positive rating the result is -1, which must not be used as an index.
TEST(StylePick, DrawsInProportionToThePositiveRatings) {
  const struct {
    std::vector<int> ratings;
    std::vector<std::pair<int, int>> draws;  // draw, entry
  } cases[] = {
      {{1, 3}, {{0, 0}, {8191, 0}, {8192, 1}, {32767, 1}}},
      // Entries rated 0 or less are never chosen, whatever the draw.
      {{0, 2, -5, 0}, {{0, 1}, {16383, 1}, {32767, 1}}},
      {{4, 0}, {{0, 0}, {32767, 0}}},
      {{-1, 0}, {{0, -1}, {32767, -1}}},
      {{}, {{0, -1}}},
  };
  for (const auto& c : cases) {
    ClStyleWeightedList list;
    for (int rating : c.ratings) {
      auto entry = std::make_unique<ClStyleWeightedEntry>();
      entry->SetRating(rating);
      // The list takes over the entry and the local pointer is empty afterwards, so the rating has
      // to be set before this.
      list.Append(std::move(entry));
    }
    for (const auto& [draw, expected] : c.draws) EXPECT_EQ(list.Pick(draw), expected) << "draw " << draw;
  }
}

// Saves one entry of each kind, closes the file and loads it again through new objects, so the
// values checked come from the disk.
TEST_F(StyleFile, EntriesWriteBackWhatTheyRead) {
  const std::string path = Path("Entries.xml");
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, 1, "List"));
    ClStyleTitleEntry title;
    // An absolute path inside the folder that {TMP} stands for. It has to come back with the alias
    // and backslashes, and with the Titles folder in it only once although Load is given that
    // folder too.
    title.SetFile((m_folder + "/Titles/Big.xml").c_str());
    title.SetSound("{TMP}\\Sounds\\Chime.xml");
    title.SetCaps(0x1011);
    title.SetArea(TITLE_AREA_LEFT | TITLE_AREA_BOTTOM);
    // The reference returned by Child is a temporary that lasts to the end of this expression.
    // That covers the call to Save, but the raw pointer must not be kept beyond it.
    ASSERT_EQ(title.Save(Child(file.GetRoot(), "Title").get()), 1);
    ClStyleMotionEntry motion;
    motion.SetFile("Pan.xml");
    motion.SetCaps(ClStyleMotionEntry::kAllCaps);
    ASSERT_EQ(motion.Save(Child(file.GetRoot(), "Motion").get()), 1);
    ClStyleWeightedEntry weighted;
    weighted.SetFile("Fade.xml");
    // A missing rating is read as 3, so 0 has to be written out; skipped, it would turn an entry
    // that is never drawn into one that is.
    weighted.SetRating(0);
    ASSERT_EQ(weighted.Save(Child(file.GetRoot(), "Weighted").get()), 1);
    ASSERT_TRUE(file.Close());
  }
  CTAFStoreFile file(path.c_str(), 1, nullptr);
  CTAFNodeRef titleNode(file.GetRoot()->OpenChild("Title"));
  ClStyleTitleEntry title;
  ASSERT_EQ(title.Load(titleNode.get(), "{TMP}\\Titles\\"), 1);
  EXPECT_STREQ(title.GetFile(), "{TMP}\\Titles\\Big.xml");  // stored with its alias
  EXPECT_STREQ(title.GetSound(), "{TMP}\\Sounds\\Chime.xml");
  EXPECT_EQ(title.GetCaps(), 0x1011);
  EXPECT_EQ(title.GetArea(), TITLE_AREA_LEFT | TITLE_AREA_BOTTOM);
  CTAFNodeRef motionNode(file.GetRoot()->OpenChild("Motion"));
  // kAllCaps is expressed by storing nothing. On a later load the preset may then supply Caps, and
  // kAllCaps applies if it cannot.
  EXPECT_FALSE(motionNode->ValueExists("Caps"));
  EXPECT_FALSE(motionNode->ValueExists("Sound"));
  CTAFNodeRef weightedNode(file.GetRoot()->OpenChild("Weighted"));
  ClStyleWeightedEntry weighted;
  ASSERT_EQ(weighted.Load(weightedNode.get(), ""), 1);
  EXPECT_EQ(weighted.GetRating(), 0);
}

// Stored paths use Windows spelling, while the file system may tell upper from lower case. Alias,
// folders and file name are matched without regard to case, and either slash will do. A path
// without a matching file still resolves to a full path, so a result does not prove that the file
// exists.
TEST_F(StyleFile, StoredPathsFindTheirFilesWhateverTheCase) {
  std::filesystem::create_directories(Path("Presets/Motions"));
  WriteMotion(Path("Presets/Motions/PanLeft.xml"), "Pan", 1, 1.0);
  const std::string exact = Path("Presets/Motions/PanLeft.xml");
  const struct {
    const char* stored;
    std::string expected;
  } cases[] = {
      {"{TMP}\\Presets\\Motions\\PanLeft.xml", exact},
      {"{TMP}\\presets\\MOTIONS\\panleft.XML", exact},
      {"{tmp}/Presets/motions/PanLeft.xml", exact},
      {"{TMP}\\Presets\\Motions\\Missing.xml", Path("Presets/Motions/Missing.xml")},
  };
  for (const auto& c : cases) EXPECT_STREQ(ResolveStylePath(c.stored), c.expected.c_str()) << c.stored;
  ClStylePreset preset("{TMP}\\PRESETS\\Motions\\PANLEFT.xml");
  ASSERT_NE(preset.GetRoot(), nullptr);
  // The preset was written with Caps 1 and the fallback here is 0, so a 1 shows that the file was
  // really read.
  EXPECT_EQ(preset.GetRoot()->GetDword("Caps", 0), 1u);
}

}  // namespace
