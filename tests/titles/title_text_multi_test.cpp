// Multi-line text blocks: the automatic fit and line breaks on the reference
// canvas, blocks as tall as their lines, zooming, the lines an object shows,
// the line limit, and vertical columns.
#include "titles/title_text_multi.h"

#include <gtest/gtest.h>

#include <string>

#include "support/title_fixture.h"

namespace {

using titletest::CaptionXml;
using titletest::Picture;
using titletest::XmlNode;

// Line ends as a caption's stored text holds them (an attribute would read
// a plain line end as a blank).
std::string Lines(std::string text) {
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.replace(at, 2, "&#13;&#10;");
  return text;
}

// A text block centred on the frame.
std::string BlockXml(const std::string& attributes, const std::string& children = "", const char* type = "TextMulti") {
  return titletest::TextXml("Object0", type, children, attributes);
}

class TitleTextMultiTest : public titletest::TitleTest {
 protected:
  // Loads the caption and draws it at t into a black picture.
  ClTitleTextMulti* Draw(ClTitleCaption& caption, const std::string& xml, Picture& picture, double t = 0.0,
                         float scale = 1.0f) {
    XmlNode node(xml);
    EXPECT_TRUE(caption.Load(node.get(), 0));
    auto* block = dynamic_cast<ClTitleTextMulti*>(caption.GetObjects().GetHead());
    EXPECT_NE(block, nullptr);
    ClFrame frame = picture.Frame(FRAME_FULL, scale);
    caption.Render(&frame, t);
    return block;
  }
};

TEST_F(TitleTextMultiTest, AutoSizeFindsTheLargestFontThatFillsTheFormat) {
  // 720 x 576 at pixel aspect 1.0667 shows 4:3: a canvas of 1920 x 1440 and
  // a format of 960 x 360.
  ClTitleCaption caption;
  Picture picture(720, 576);
  ClTitleTextMulti* block =
      Draw(caption, CaptionXml(BlockXml(R"(FormatWidth="0.5" FormatHeight="0.25" Line="1")"), "Hello big world"),
           picture, 0.0, 1.0667f);
  ASSERT_NE(block, nullptr);
  EXPECT_NEAR(block->GetFittedCharHeight() * 1440, 180.0, 1e-6);
  ASSERT_EQ(block->GetLineCount(), 2);
  ClString first = block->GetLine(0);
  first.TrimRight();
  EXPECT_STREQ(first, "Hello big");
  EXPECT_STREQ(block->GetLine(1), "world");
  EXPECT_NEAR(block->GetFormatFractionHeight() * 1440, 360.0, 1e-6);
  // The ink lies inside the 360 x 144 block in the middle of the frame.
  const Picture::Box ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 180);
  EXPECT_LE(ink.right, 540);
  EXPECT_GE(ink.top, 216);
  EXPECT_LE(ink.bottom, 360);
}

TEST_F(TitleTextMultiTest, WithoutAFormatHeightTheBlockIsAsTallAsItsLines) {
  ClTitleCaption caption;
  Picture picture(720, 576);
  ClTitleTextMulti* block =
      Draw(caption,
           CaptionXml(BlockXml(R"(FormatWidth="0.9" FormatHeight="0" CharHeight="0.05" Line="1")"),
                      Lines("First\r\nSecond")),
           picture, 0.0, 1.0667f);
  ASSERT_EQ(block->GetLineCount(), 2);
  EXPECT_NEAR(block->GetFormatFractionHeight() * 576, 57.6, 1e-6);
  const Picture::Box ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(ink.bottom - ink.top + 1, 58);
  EXPECT_GT(ink.bottom - ink.top + 1, 40);
}

TEST_F(TitleTextMultiTest, AKeyedZoomScalesTheDrawnBlock) {
  const std::string zoom = R"(<Zoom Type="Linear"><Key0 Time="0" Value="1"/><Key1 Time="1" Value="2"/></Zoom>)";
  const std::string xml = CaptionXml(BlockXml(R"(FormatWidth="0.3" FormatHeight="0.2" Line="1")", zoom), "Zoom me");
  ClTitleCaption caption;
  Picture small(640, 480), large(640, 480);
  ClTitleTextMulti* block = Draw(caption, xml, small, 0.0);
  const int lines = block->GetLineCount();
  ClFrame frame = large.Frame();
  caption.Render(&frame, 1.0);
  EXPECT_EQ(block->GetLineCount(), lines);
  const Picture::Box a = small.Ink(), b = large.Ink();
  ASSERT_FALSE(a.Empty());
  EXPECT_NEAR(b.right - b.left + 1, 2 * (a.right - a.left + 1), 2);
  EXPECT_NEAR(b.bottom - b.top + 1, 2 * (a.bottom - a.top + 1), 2);
}

TEST_F(TitleTextMultiTest, ShowsTheCaptionFromItsLineOn) {
  const std::string attributes = R"(FormatWidth="0.8" FormatHeight="0.5" AutoSize="1" )";
  Picture fromSecond(640, 480), alone(640, 480);
  ClTitleCaption a, b;
  Draw(a, CaptionXml(BlockXml(attributes + R"(Line="2" NoLines="0")"), Lines("One\r\nTwo\r\nThree")), fromSecond);
  Draw(b, CaptionXml(BlockXml(attributes + R"(Line="1")"), Lines("Two\r\nThree")), alone);
  ASSERT_FALSE(alone.Ink().Empty());
  EXPECT_EQ(fromSecond.Bytes(), alone.Bytes());
}

TEST_F(TitleTextMultiTest, LaysOutAtMostTheLineLimit) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "x&#13;&#10;";
  ClTitleCaption caption;
  Picture picture(320, 240);
  ClTitleTextMulti* block =
      Draw(caption, CaptionXml(BlockXml(R"(FormatWidth="0.5" FormatHeight="0.1" CharHeight="0.01" Line="1")"), text),
           picture);
  EXPECT_EQ(block->GetLineCount(), ClTitleTextMulti::kMaxLines);
}

TEST_F(TitleTextMultiTest, LoadNeedsTheLineLengthAndSwitchesTheFitOnWithoutCharacterSizes) {
  struct Case {
    const char* type;
    const char* attributes;
    bool loads;
  } cases[] = {
      {"TextMulti", R"(FormatHeight="0.2")", false},
      {"TextMultiVertical", R"(FormatWidth="0.2")", false},
      {"TextMulti", R"(FormatWidth="0.2")", true},
      {"TextMultiVertical", R"(FormatHeight="0.2")", true},
  };
  for (const Case& c : cases) {
    XmlNode node(CaptionXml(BlockXml(c.attributes, "", c.type)));
    ClTitleCaption caption;
    EXPECT_EQ(caption.Load(node.get(), 0) != 0, c.loads) << c.type << " " << c.attributes;
  }
  // Saved and loaded again, a fitted block keeps its kind and its switch.
  XmlNode node(CaptionXml(BlockXml(R"(FormatWidth="0.5" FormatHeight="0.3" Line="1")")));
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  XmlNode saved;
  caption.GetObjects().Save(saved.get(), 0);
  EXPECT_EQ(saved.String("Object0", "Type"), "TextMulti");
  EXPECT_EQ(saved.String("Object0", "AutoSize"), "1");
}

TEST_F(TitleTextMultiTest, VerticalBlocksSetTheFirstLineAsTheRightmostColumn) {
  // U+4E00 (one horizontal stroke) twice, one per line, on an '@' face.
  const std::string one = "\xE4\xB8\x80";
  ClTitleCaption caption;
  Picture picture(640, 480);
  Draw(
      caption,
      CaptionXml(BlockXml(R"(FormatWidth="0.3" FormatHeight="0.5" CharWidth="0.08" Line="1")", "", "TextMultiVertical"),
                 Lines(one + "\r\nH"), "@Droid Sans Fallback"),
      picture);
  const Picture::Box ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  const int middle = (ink.left + ink.right) / 2;
  const Picture::Box left = picture.Ink(ink.left, 0, middle, 479);
  const Picture::Box right = picture.Ink(middle + 1, 0, ink.right, 479);
  ASSERT_FALSE(left.Empty());
  ASSERT_FALSE(right.Empty());
  // The stroke lies flat in the right column; the 'H' stands in the left.
  EXPECT_GT(right.right - right.left, 3 * (right.bottom - right.top + 1));
  EXPECT_GT(left.bottom - left.top, right.bottom - right.top);
}

}  // namespace
