// The caption as the title effect keeps it: its stored form, the variables
// it derives from text and font, and the faces it ends up with.
#include "titles/title_caption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/store/store_file.h"
#include "support/title_fixture.h"
#include "titles/font_substitution.h"

namespace {

using titletest::XmlNode;

// One text object that loads: the caption's load succeeds with it.
const char kTextObject[] = R"(<Object0 Type="TextSingle"><Position Type="Static" Value="0.5 0.5"/>)"
                           R"(<CharHeight Type="Linear"><Key0 Time="0" Value="0.1"/></CharHeight></Object0>)";

// Looks the name up again on each call, so the value follows the caption's present text and font
// instead of a saved index. A name that is not in the table fails the expectation under that name.
int Variable(ClTitleCaption& caption, const char* name) {
  const int index = caption.GetVariables().Find(name);
  EXPECT_GE(index, 0) << name;
  return caption.GetVariables().GetValue(UINT(index));
}

// Adds nothing of its own: deriving gives these tests a suite name, while the inherited
// SetUpTestSuite defines the path aliases and registers the title classes once before the first of
// them.
class TitleCaptionTest : public titletest::TitleTest {};

TEST_F(TitleCaptionTest, AreaReadsKeywordsOrNumbersAndIsWrittenAsNumber) {
  // Keywords combine as bits: 5 is 1 + 4 and 9 is 1 + 8, so LEFT gives the shared 1, TOP 4 and
  // BOTTOM 8. Letter case and blanks around the bar make no difference, and a plain number is
  // taken as it stands.
  const std::pair<const char*, int> cases[] = {{"LEFT|TOP", 5}, {"left | Bottom", 9}, {"12", 12}, {"NOMASK", 32}};
  for (const auto& [text, expected] : cases) {
    XmlNode node(std::string("<Title Text=\"A\" Area=\"") + text + "\">" + kTextObject + "</Title>");
    ClTitleCaption caption;
    ASSERT_TRUE(caption.Load(node.get(), 0)) << text;
    EXPECT_EQ(caption.GetArea(), expected) << text;
    XmlNode out;
    ASSERT_TRUE(caption.Save(out.get(), TRUE, 0));
    EXPECT_EQ(out.String(nullptr, "Area"), std::to_string(expected)) << text;
  }
}

TEST_F(TitleCaptionTest, VariablesFollowTextAndFont) {
  ClTitleCaption caption;
  // Each line has 11 characters and the break has two, so "chars" is 11 + 2 + 11 = 24 while
  // "chars[1]" and "chars[2]" leave the break out.
  caption.SetText("Hello world\r\nSecond line");
  ClTitleFont font;
  font.SetFace("DejaVu Sans");
  // The colour is 0xBBGGRR, so red is the lowest byte: 0x99 = 153, then green 0x66 = 102 and blue
  // 0x33 = 51. The expected intensity equals their mean, (153 + 102 + 51) / 3 = 102.
  font.SetColor(0x00336699);
  caption.SetFont(font);
  const std::pair<const char*, int> expected[] = {{"lines", 2},     {"words[1]", 2},  {"words[2]", 2},    {"chars", 24},
                                                  {"chars[1]", 11}, {"chars[2]", 11}, {"intensity", 102}, {"red", 153},
                                                  {"green", 102},   {"blue", 51},     {"vertical", 0}};
  for (const auto& [name, value] : expected) EXPECT_EQ(Variable(caption, name), value) << name;
  // The leading @ marks the face for vertical writing and is what turns "vertical" from 0 to 1.
  caption.SetFace("@Droid Sans Fallback");
  EXPECT_EQ(Variable(caption, "vertical"), 1);
  EXPECT_EQ(Variable(caption, "red"), 153);  // the colour stays
}

TEST_F(TitleCaptionTest, FaceAspectIsCellHeightOverAverageWidth) {
  ClTitleCaption caption;
  caption.SetFace("DejaVu Sans");
  // About 2.27. The tolerance leaves room for rounding only, so the check depends on the metrics
  // of the DejaVu Sans that is installed.
  EXPECT_NEAR(caption.GetFaceAspect(), 100.0 / 44.0, 1e-9);
  // The copy handed out does not change with the face.
  const ClString before = caption.GetFaceName();
  caption.SetFace("Liberation Serif");
  EXPECT_STREQ(before, "DejaVu Sans");
  EXPECT_STREQ(caption.GetFaceName(), "Liberation Serif");
}

TEST_F(TitleCaptionTest, NodeWithoutLoadableObjectsFailsButKeepsTextFontCapsAndArea) {
  // Neither object has a kind that can be loaded, so the list stays empty and Load returns false.
  // The attributes checked below must be taken over all the same.
  XmlNode node(R"(<Title Text="Kept text" Font="DejaVu Serif" Color="255" Style="2" Caps="7" Area="CENTER">)"
               R"(<Object0 Type="NoSuchKind"/><Object1 Type="9"/></Title>)");
  ClTitleCaption caption;
  EXPECT_FALSE(caption.Load(node.get(), 0));
  EXPECT_STREQ(caption.GetText(), "Kept text");
  ClTitleFont font;
  caption.GetFont(font);
  EXPECT_STREQ(font.GetFace(), "DejaVu Serif");
  EXPECT_EQ(font.GetColor(), 255);
  EXPECT_EQ(font.GetStyle(), 2);
  EXPECT_EQ(caption.GetCaps(), 7);
  EXPECT_EQ(caption.GetArea(), TITLE_AREA_CENTER);
  EXPECT_EQ(caption.GetObjects().GetHead(), nullptr);
  // A missing or empty face leaves the font alone.
  XmlNode empty(R"(<Title Font="" Color="0"/>)");
  // The same caption is loaded again, so the font of the first load is still there. Color="0" is
  // ignored together with the empty face: the colour stays 255.
  EXPECT_FALSE(caption.Load(empty.get(), 0));
  caption.GetFont(font);
  EXPECT_STREQ(font.GetFace(), "DejaVu Serif");
  EXPECT_EQ(font.GetColor(), 255);
}

TEST_F(TitleCaptionTest, FacesThatAreNotInstalledAreSubstitutedOnLoad) {
  // The cases in turn: a face with a listed replacement, an installed one that stays, a vertical
  // one whose replacement keeps the @, and an unknown one that ends at the default face.
  const std::pair<const char*, const char*> cases[] = {
      {"Arial", "Liberation Sans"},
      {"DejaVu Sans", "DejaVu Sans"},
      {"@SimSun", "@Droid Sans Fallback"},
      {"Vistrelle Made Up Face", "Times New Roman"},
  };
  for (const auto& [face, expected] : cases) {
    XmlNode node(std::string("<Title Text=\"A\" Font=\"") + face + "\">" + kTextObject + "</Title>");
    ClTitleCaption caption;
    ASSERT_TRUE(caption.Load(node.get(), 0)) << face;
    EXPECT_STREQ(caption.GetFaceName(), expected) << face;
  }
  // Faces set directly are taken as they stand.
  ClTitleCaption caption;
  caption.SetFace("Arial");
  EXPECT_STREQ(caption.GetFaceName(), "Arial");
}

TEST_F(TitleCaptionTest, SubstitutionTakesTheFirstInstalledEntryOfItsTable) {
  // The process id in the name keeps test processes running side by side from writing the same
  // table.
  const std::string path = std::string(VR_BIN_DIR) + "/../test-tmp/font_table_" + std::to_string(getpid()) + ".xml";
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before the
    // substitution reads it.
    std::ofstream out(path);
    out << R"(<FontTable><Mapping><Other Name="Fancy" Table="Nothing"/><Font Name="Fancy*" Table="Wild"/>)"
           R"(<Font Name="Fancy" Table="Third"/><Font Name="Empty" Table=""/></Mapping>)"
           R"(<Tables><Third><Font0 Name="No Such Face"/><Font1 Name="Neither This"/>)"
           R"(<Font2 Name="DejaVu Serif"/><Font3 Name="DejaVu Sans"/></Third>)"
           R"(<Wild><Font0 Name="Liberation Mono"/></Wild></Tables></FontTable>)";
  }
  // "Fancy" passes over the Other element and the "Fancy*" entry and reaches the table Third. Its
  // first two faces are not installed, so Font2 wins over Font3. The flag is false when only the
  // default face was left.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Fancy", "DejaVu Serif", true},
      {"Fancy Pants", "Times New Roman", false},  // the face is the pattern, not the entry
      {"Empty", "Times New Roman", false},
      {"Liberation Sans", "Liberation Sans", true},
  };
  for (const auto& [face, expected, kept] : cases) {
    ClString substituted(face);
    EXPECT_EQ(SubstituteTitleFace(substituted, path.c_str()), kept) << face;
    EXPECT_STREQ(substituted, expected) << face;
  }
  // "Fancy" has an entry in the table above, so the default face here comes from the file being
  // absent.
  ClString missing("Fancy");
  EXPECT_FALSE(SubstituteTitleFace(missing, (path + ".missing").c_str()));
  EXPECT_STREQ(missing, "Times New Roman");
  std::filesystem::remove(path);
}

TEST_F(TitleCaptionTest, SavesTextAndFontOnlyWhenAsked) {
  // The break is written as character references because an XML parser turns a literal line break
  // inside an attribute into a space.
  XmlNode node(std::string(R"(<Title Text="One&#13;&#10;Two" Font="DejaVu Sans" Color="4660" Caps="3">)") +
               kTextObject + "</Title>");
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  XmlNode without;
  // FALSE leaves out the text and the font, but caps and objects are still written.
  ASSERT_TRUE(caption.Save(without.get(), FALSE, 0));
  EXPECT_EQ(without.String(nullptr, "Text"), "<none>");
  EXPECT_EQ(without.String(nullptr, "Font"), "<none>");
  EXPECT_EQ(without.String(nullptr, "Caps"), "3");
  EXPECT_EQ(without.String("Object0", "Type"), "TextSingle");
  XmlNode with;
  ASSERT_TRUE(caption.Save(with.get(), TRUE, 0));
  EXPECT_EQ(with.String(nullptr, "Text"), "One\r\nTwo");
  EXPECT_EQ(with.String(nullptr, "Font"), "DejaVu Sans");
  EXPECT_EQ(with.String(nullptr, "Color"), "4660");
  // A fresh caption shows that the saved node alone carries the line break and the colour.
  ClTitleCaption reloaded;
  ASSERT_TRUE(reloaded.Load(with.get(), 0));
  EXPECT_STREQ(reloaded.GetText(), "One\r\nTwo");
  EXPECT_EQ(reloaded.GetColor(), 4660u);
}

}  // namespace
