// The plate behind titles: its opacity and colour on real frames, rounded
// corners, clipping at the frame's edges, edges far beyond the frame and
// drawing field by field.
#include "titles/title_rectangle.h"

#include <gtest/gtest.h>

#include <string>

#include "support/title_fixture.h"

namespace {

using titletest::Picture;
using titletest::XmlNode;

// A caption holding one rectangle: red unless given, left-top anchored.
std::string PlateXml(const std::string& size, const std::string& position, const std::string& extra) {
  return titletest::CaptionXml(R"(<Object0 Type="Rectangle"><Position Type="Static" Value=")" + position +
                               R"("/><Size Type="Static" Value=")" + size + "\"/>" + extra + "</Object0>");
}

const std::string kRed = R"(<Color Type="Static" Value="1 0 0"/>)";

class TitleRectangleTest : public titletest::TitleTest {
 protected:
  void Draw(Picture& picture, const std::string& xml, int kind = FRAME_FULL) {
    XmlNode node(xml);
    ClTitleCaption caption;
    ASSERT_TRUE(caption.Load(node.get(), 0));
    ASSERT_NE(dynamic_cast<ClTitleRectangle*>(caption.GetObjects().GetHead()), nullptr);
    ClFrame frame = picture.Frame(kind);
    caption.Render(&frame, 0.5);
  }
};

TEST_F(TitleRectangleTest, OpacityAndColourTintTheCoveredPixelsOnly) {
  struct Case {
    const char* alpha;
    int red;
  } cases[] = {{"0.5", 128}, {"1", 255}, {"1.5", 255}, {"0", 0}};
  for (const Case& c : cases) {
    Picture picture(720, 576);
    Draw(picture, PlateXml("0.25 0.25", "0.25 0.25", kRed + R"(<Alpha Type="Static" Value=")" + c.alpha + "\"/>"));
    const uint8_t* inside = picture.At(300, 200);
    EXPECT_EQ(inside[0], 0) << c.alpha;
    EXPECT_EQ(inside[1], 0) << c.alpha;
    EXPECT_EQ(inside[2], c.red) << c.alpha;
    if (c.red) {
      // 180 x 144 from (180, 144).
      const Picture::Box ink = picture.Ink();
      EXPECT_EQ(ink.left, 180);
      EXPECT_EQ(ink.top, 144);
      EXPECT_EQ(ink.right, 359);
      EXPECT_EQ(ink.bottom, 287);
    }
  }
}

TEST_F(TitleRectangleTest, RoundedEndsAreHalfCirclesAndLargerRadiiAreCapped) {
  EXPECT_EQ(ClTitleRectangle::CornerPixels(100, 40, 1.0), 20);
  EXPECT_EQ(ClTitleRectangle::CornerPixels(100, 40, 3.0), 20);
  EXPECT_EQ(ClTitleRectangle::CornerPixels(100, 41, 1.0), 21);
  EXPECT_EQ(ClTitleRectangle::CornerPixels(100, 40, 0.5), 10);

  // 100 x 40 on a 400 x 400 frame at (100, 100).
  std::vector<uint8_t> drawn[2];
  const char* radii[] = {"1", "3"};
  for (int i = 0; i < 2; ++i) {
    Picture picture(400, 400);
    Draw(picture,
         PlateXml("0.25 0.1", "0.25 0.25", kRed + R"(<CornerRadius Type="Static" Value=")" + radii[i] + "\"/>"));
    const Picture::Box top = picture.Ink(0, 100, 399, 100);
    EXPECT_EQ(top.left, 100 + 14) << radii[i];
    EXPECT_EQ(top.right, 100 + 85) << radii[i];
    const Picture::Box bottom = picture.Ink(0, 139, 399, 139);
    EXPECT_EQ(bottom.left, 114);
    EXPECT_EQ(bottom.right, 185);
    // The middle row is cut at its very ends only.
    const Picture::Box middle = picture.Ink(0, 120, 399, 120);
    EXPECT_EQ(middle.left, 101);
    EXPECT_EQ(middle.right, 198);
    drawn[i] = picture.Bytes();
  }
  EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(TitleRectangleTest, PartlyOutsideTheFrameDrawsItsVisiblePartUnchanged) {
  const std::string round = kRed + R"(<CornerRadius Type="Static" Value="0.5"/>)";
  Picture whole(400, 400);
  Draw(whole, PlateXml("0.25 0.1", "0.25 0.25", round));
  // The same plate at (-40, -10): 140 px further left and 110 px higher.
  Picture cut(400, 400);
  Draw(cut, PlateXml("0.25 0.1", "-0.1 -0.025", round));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(cut.At(x, y)[2], whole.At(x + 140, y + 110)[2]) << x << "," << y;
  EXPECT_EQ(cut.Ink().right, 59);
  EXPECT_EQ(cut.Ink().bottom, 29);
}

// Sizes and positions far beyond the frame (a hostile title) are held at a
// distance no frame reaches: the plate still covers what it would cover,
// and not a number draws nothing.
TEST_F(TitleRectangleTest, EdgesFarBeyondTheFrameAreHeldThere) {
  struct Case {
    const char* size;
    const char* position;
    bool drawn;
  } cases[] = {{"1e300 0.1", "0 0", true},     {"0.1 1e300", "0 0", true}, {"1e300 0.1", "-1e300 0", false},
               {"0.25 0.1", "1e300 0", false}, {"nan 0.1", "0 0", false},  {"0.25 0.1", "nan 0", false}};
  for (const Case& c : cases) {
    Picture picture(720, 576);
    Draw(picture, PlateXml(c.size, c.position, kRed));
    const Picture::Box ink = picture.Ink();
    EXPECT_EQ(!ink.Empty(), c.drawn) << c.size << " at " << c.position;
    if (!c.drawn) continue;
    EXPECT_EQ(ink.left, 0) << c.size;
    EXPECT_EQ(ink.top, 0) << c.size;
    // Across the frame in the huge direction, 72 or 58 pixels in the other.
    EXPECT_EQ(ink.right, c.size[0] == '1' ? 719 : 71) << c.size;
    EXPECT_EQ(ink.bottom, c.size[0] == '1' ? 57 : 575) << c.size;
  }
}

TEST_F(TitleRectangleTest, TheTwoFieldsTogetherGiveTheFullFrame) {
  const std::string round = kRed + R"(<CornerRadius Type="Static" Value="1"/><Alpha Type="Static" Value="0.7"/>)";
  // Odd and even tops, one partly above the frame.
  for (const char* position : {"0.25 0.25", "0.25 0.2525", "0.2 -0.02"}) {
    Picture full(400, 400);
    Draw(full, PlateXml("0.3 0.11", position, round));
    Picture fields(400, 400);
    for (int kind : {FRAME_ODD_FIELD, FRAME_EVEN_FIELD}) {
      TPLImage rows = fields.Field(kind);
      ClFrame frame(rows, ClTime(), kind, 1.0f);
      XmlNode node(PlateXml("0.3 0.11", position, round));
      ClTitleCaption caption;
      ASSERT_TRUE(caption.Load(node.get(), 0));
      caption.Render(&frame, 0.5);
    }
    EXPECT_EQ(fields.Bytes(), full.Bytes()) << position;
  }
}

TEST_F(TitleRectangleTest, SavesWhatItLoadsAndRequiresPositionAndSize) {
  XmlNode node(PlateXml("0.3 0.2", "0.1 0.1",
                        kRed + R"(<CornerRadius Type="Linear"><Key0 Time="0" Value="0.5"/></CornerRadius>)"));
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  XmlNode saved;
  ASSERT_TRUE(caption.GetObjects().Save(saved.get(), 0));
  EXPECT_EQ(saved.String("Object0", "Type"), "Rectangle");
  EXPECT_NE(saved.String("Object0\\CornerRadius\\Key0", "Value"), "<none>");
  ClTitleCaption again;
  ASSERT_TRUE(again.GetObjects().Load(saved.get(), &again, 0));
  ASSERT_NE(dynamic_cast<ClTitleRectangle*>(again.GetObjects().GetHead()), nullptr);

  XmlNode noSize(titletest::CaptionXml(R"(<Object0 Type="0"><Position Type="Static" Value="0 0"/></Object0>)"));
  ClTitleCaption none;
  EXPECT_FALSE(none.Load(noSize.get(), 0));
}

}  // namespace
