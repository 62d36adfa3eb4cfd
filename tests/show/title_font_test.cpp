/*
 * Checks how ClTitleFont looks up installed families and carries face, colour and style through a
 * store node. Each fixture test gets its own node. The face substitution is static, so TearDown
 * clears it, even after a failed assertion, to keep it out of later tests.
 */
#include "show/title_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/store/xml_store.h"

namespace {

class TitleFontNode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_node->New("Font", 0)); }
  void TearDown() override {
    m_node->Release();
    ClTitleFont::SetSubstitution(nullptr);
  }
  CTAFXmlStore* m_node = new CTAFXmlStore(1);
};

TEST(TitleFont, AsksForOutlineFontsByFamilyInAnyCase) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "no DejaVu fonts installed";
  EXPECT_TRUE(ClTitleFont::IsInstalled("DejaVu Sans"));
  EXPECT_TRUE(ClTitleFont::IsInstalled("dejavu sans"));
  // Only the start of a family name, which must not count as a match.
  EXPECT_FALSE(ClTitleFont::IsInstalled("Dejavu"));
  EXPECT_FALSE(ClTitleFont::IsInstalled("No Such Family At All"));
}

TEST_F(TitleFontNode, LoadsFaceColourAndStyleWithThePresentValuesAsDefaults) {
  ClTitleFont font;
  font.SetColor(0x123456);
  font.SetStyle(ClTitleFont::kBold);
  EXPECT_EQ(font.Load(nullptr), 0);
  EXPECT_EQ(font.Load(m_node), 0);  // no "Font"
  EXPECT_EQ(font.GetColor(), 0x123456);

  m_node->SetString("Font", "@Vertical Face");
  // Load passes the face through this hook, so the stored name is not the one the font ends up
  // with.
  ClTitleFont::SetSubstitution([](ClString& face) { face = "Stand In"; });
  ASSERT_EQ(font.Load(m_node), 1);
  EXPECT_STREQ(font.GetFace().GetText(), "Stand In");
  EXPECT_EQ(font.GetColor(), 0x123456);
  EXPECT_EQ(font.GetStyle(), ClTitleFont::kBold);

  ClTitleFont saved;
  saved.SetFace("Saved");
  saved.SetColor(0xFF);
  saved.SetStyle(ClTitleFont::kItalic | ClTitleFont::kUnderline);
  ASSERT_EQ(saved.Save(m_node), 1);
  // Cleared before reading back, as the hook could replace "Saved" and the comparison would fail.
  ClTitleFont::SetSubstitution(nullptr);
  ClTitleFont read;
  ASSERT_EQ(read.Load(m_node), 1);
  EXPECT_TRUE(read == saved);
  ClTitleFont copy;
  copy.Assign(read);
  EXPECT_TRUE(copy == saved);
}

}  // namespace
