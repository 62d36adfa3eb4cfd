/*
 * Checks how a style chooses a title preset for a scene, from the areas a mask leaves free, from
 * the text and from the font. SetUp writes small presets to disk, and LoadTitles puts those a test
 * wants into a style file that m_style loads. The tests then pick through m_style and read the
 * outcome back from the scene as the title's name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "show/style_preset.h"
#include "support/style_fixture.h"

using testshow::Child;
using testshow::PlainTitle;
using testshow::Seconds;
using testshow::TitleMask;
using testshow::WriteStyle;
using testshow::WriteText;

namespace {

// Has to be enough draws for every eligible title to turn up, since the tests compare whole sets.
// The seeds are fixed, so a run repeats.
constexpr uint32_t kSeeds = 40;

class StyleTitles : public testshow::ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    // Both kinds are registered before a style or mask is loaded; the later cast to PlainTitle
    // relies on this class being the one created.
    TitleMask::Register();
    PlainTitle::Register();
    std::filesystem::create_directories(Path("Titles"));
    const struct {
      const char* file;
      int caps;
    } titles[] = {{"Short.xml", 0x1011},  {"Long.xml", 0x10F2},   {"Vertical.xml", 0x20F3},
                  {"Corner.xml", 0x30F3}, {"Centre.xml", 0x30F3}, {"Free.xml", 0x30F3}};
    for (const auto& t : titles) {
      // Drops the four characters of ".xml": "Short.xml" becomes "Short", the name the tests
      // expect.
      const std::string name = std::string(t.file).substr(0, std::string(t.file).size() - 4);
      WriteText(Path("Titles/") + t.file,
                "<SceneTitler hkID=\"1000\" Name=\"" + name + "\" Caps=\"" + std::to_string(t.caps) + "\"/>");
    }
    WriteText(Path("Corner.mask"), "<SceneMask hkID=\"1001\" MskTitlePos=\"5\"/>");
    AddSolid(m_project, Seconds(5), 20, 20, 20);
    // A borrowed pointer: it stays good only while m_project holds the scene.
    m_scene = Scene(m_project, 0);
  }

  // A style whose titles are the named presets, each with the given "Area".
  void LoadTitles(const std::vector<std::pair<const char*, const char*>>& entries) {
    const std::string path = Path("Titles.STY");
    ASSERT_TRUE(WriteStyle(path, kStoreTagTAF, [&](CTAFStoreNode* root) {
      CTAFNodeRef general = Child(root, "General");
      general->SetDouble("TitleDelay", 0.25);
      CTAFNodeRef font = Child(general.get(), "FontInfo");
      font->SetString("Font", "Arial");
      font->SetDword("LightColor", 0xC0FFEE);
      CTAFNodeRef titles = Child(root, "Titles");
      titles->SetString("RootDir", "{TMP}\\Titles");
      int i = 0;
      for (const auto& [file, area] : entries) {
        CTAFNodeRef entry = Child(titles.get(), ("T" + std::to_string(i++)).c_str());
        entry->SetString("File", file);
        // A null area leaves the value out altogether, unlike "0", which is written as a value.
        if (area) entry->SetString("Area", area);
      }
    }));
    ASSERT_EQ(m_style.LoadFile(path.c_str(), nullptr), 1);
  }

  std::string TitleName() {
    ClString name;
    // Without a title the name stays a default string, so in Chosen a seed that picks nothing adds
    // an entry matching no preset.
    if (m_scene->GetTitle()) m_scene->GetTitle()->GetName(name);
    return name.GetText();
  }

  // The titles chosen for a text over many seeds.
  std::set<std::string> Chosen(int textCaps) {
    std::set<std::string> names;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      // Seed 1 becomes 2654435761 and seed 2 wraps round to 1013904226, so neighbouring rounds
      // start far apart.
      m_style.SeedRandom(testshow::SpreadSeed(seed));
      // Removed first, so a title left from the previous seed cannot be counted again.
      m_scene->RemoveTitle();
      m_style.PickTitleFor(m_scene, textCaps);
      names.insert(TitleName());
    }
    return names;
  }

  ClProject m_project;
  ClScene* m_scene = nullptr;
  ClStyle m_style;
};

// The three presets share the same Caps, so only their areas and the mask can separate them.
TEST_F(StyleTitles, TheMaskDecidesWhereATitleMayGo) {
  LoadTitles({{"Corner.xml", "LEFT|TOP"}, {"Centre.xml", "CENTER"}, {"Free.xml", "0"}});
  EXPECT_EQ(Chosen(0x1011), (std::set<std::string>{"Centre", "Free"}));
  ClStylePreset mask(Path("Corner.mask").c_str());
  m_scene->SetMask(mask.GetRoot());
  EXPECT_EQ(Chosen(0x1011), (std::set<std::string>{"Corner", "Free"}));
}

TEST_F(StyleTitles, TheTextChoosesItsTitle) {
  LoadTitles({{"Short.xml", nullptr}, {"Long.xml", nullptr}, {"Vertical.xml", nullptr}});
  // The first title of a scene comes with the style's font and timing.
  m_style.SetTitleText(m_scene, "Happy Birthday");
  EXPECT_EQ(TitleName(), "Short");
  EXPECT_STREQ(m_scene->GetTitleText(), "Happy Birthday");
  EXPECT_EQ(m_scene->GetTitleFont().GetColor(), 0xC0FFEE);  // a dark picture: the light colour
  EXPECT_DOUBLE_EQ(static_cast<PlainTitle*>(m_scene->GetTitle())->GetTiming(), 0.25);

  // A text of the same class keeps the title; a longer one gets another.
  ClSceneTitle* title = m_scene->GetTitle();
  m_style.SetTitleText(m_scene, "Happy Holidays");
  // Compares the object, because a newly loaded Short would have the same name.
  EXPECT_EQ(m_scene->GetTitle(), title);
  EXPECT_EQ(TitleName(), "Short");
  EXPECT_STREQ(m_scene->GetTitleText(), "Happy Holidays");
  m_style.SetTitleText(m_scene, "Many happy returns of the day");
  EXPECT_EQ(TitleName(), "Long");

  // A vertical face asks for a title made for it.
  ClTitleFont vertical;
  vertical.SetFace("@Mincho");
  // Only the font changes here; the text stays as it was.
  m_style.SetTitleFont(m_scene, vertical);
  EXPECT_EQ(TitleName(), "Vertical");

  // The lock keeps the title whatever the text.
  m_scene->UpdateFlags(0, SCENE_LOCK_TITLE_PRESET);
  m_style.SetTitleText(m_scene, "Hi");
  EXPECT_EQ(TitleName(), "Vertical");
  EXPECT_STREQ(m_scene->GetTitleText(), "Hi");
}

}  // namespace
