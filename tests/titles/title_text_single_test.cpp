// One-line text titles drawn into frames: their sizes, where the ink lands,
// clipping to the box, glow, shadow, fields, and colour changes.
#include "titles/title_text_single.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/pixel_ops.h"
#include "support/title_fixture.h"

namespace {

using titletest::CaptionXml;
using titletest::Keyed;
using titletest::Picture;
using titletest::TextXml;
using titletest::XmlNode;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class ProbeSingle : public ClTitleTextSingle {
 public:
  using ClTitleTextSingle::ClTitleTextSingle;
  void SetLineAspect(double aspect) { m_lineAspect = aspect; }
};

// A loaded caption and a frame it draws into.
struct Drawn {
  explicit Drawn(const std::string& xml, int width = kWidth, int height = kHeight) : picture(width, height) {
    XmlNode node(xml);
    EXPECT_TRUE(caption.Load(node.get(), 0)) << xml;
  }
  Picture& Draw(double time = 0.0) {
    ClFrame frame = picture.Frame();
    caption.Render(&frame, time);
    return picture;
  }
  ClTitleCaption caption;
  Picture picture;
};

class TitleTextSingleTest : public titletest::TitleTest {};

TEST_F(TitleTextSingleTest, SizesNotKeyedAreDerivedFromThoseKeyed) {
  struct Case {
    double in[4];  // cw, ch, bw, bh (negative: not set)
    double lineAspect;
    double aspect;
    double out[4];
  };
  const double pal = 2.0 * 1.0667;  // face aspect 2.0 on pixels of aspect 1.0667
  const Case cases[] = {
      {{-1, 57.6, -1, -1}, 10, pal, {27.0, 57.6, 270.0, 57.6}},
      {{-1, -1, 360, -1}, 12, 2.2, {30.0, 66.0, 360.0, 66.0}},
      {{-1, -1, 360, 40}, 12, 2.2, {40 / 2.2, 40.0, 360.0, 40.0}},  // as large as fits both ways
      {{-1, -1, -1, 50}, 8, 2.0, {25.0, 50.0, 200.0, 50.0}},
      {{20, -1, -1, 30}, 5, 2.0, {20.0, 40.0, 100.0, 30.0}},
  };
  ClTitleCaption caption;
  for (const Case& c : cases) {
    auto* text = new ProbeSingle(&caption);
    text->SetLineAspect(c.lineAspect);
    double charSize[2] = {c.in[0], c.in[1]};
    double box[2] = {c.in[2], c.in[3]};
    text->ResolveSize(charSize, box, "x", c.aspect);
    const double got[4] = {charSize[0], charSize[1], box[0], box[1]};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.out[i], 0.01) << "case " << (&c - cases) << " value " << i;
    text->Release();
  }
  // The line is measured in average character widths of the face.
  caption.SetFace("DejaVu Sans");
  auto* text = new ProbeSingle(&caption);
  double charSize[2] = {-1, 72};
  double box[2] = {-1, -1};
  text->ResolveSize(charSize, box, "Hello", 100.0 / 44.0);
  EXPECT_NEAR(text->GetLineAspect(), 502.0 * (100.0 / 44.0) / 227.0, 0.005);
  text->Release();
}

TEST_F(TitleTextSingleTest, DrawsTheLineCentredInItsBox) {
  Drawn title(CaptionXml(TextXml("Object0", "TextSingle", Keyed("CharHeight", 0.1))));
  const Picture& picture = title.Draw();
  // The box: ch = 72, cw = 72 / 2.2727, 5.03 average widths long.
  const double boxW = 72.0 / (100.0 / 44.0) * (502.0 * (100.0 / 44.0) / 227.0);
  const auto ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, int(std::floor(640 - boxW / 2)));
  EXPECT_LE(ink.right, int(std::ceil(640 + boxW / 2)));
  EXPECT_GE(ink.top, 324);
  EXPECT_LE(ink.bottom, 396);
  // The 'H' is the first glyph: its rows, and white inside its stem.
  const auto h = picture.Ink(ink.left, 0, ink.left + 6, kHeight - 1);
  EXPECT_NEAR(h.top, 337, 2);
  EXPECT_NEAR(h.bottom, 381, 2);
  bool whiteStem = false;
  for (int x = ink.left; x <= ink.left + 6; ++x) {
    const uint8_t* p = picture.At(x, 360);
    whiteStem |= p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
  EXPECT_TRUE(whiteStem);

  // A box 60 pixels wide shows the middle of the line only.
  Drawn narrow(CaptionXml(TextXml("Object0", "TextSingle", Keyed("CharHeight", 0.1) + Keyed("Width", 60.0 / kWidth))));
  const auto middle = narrow.Draw().Ink();
  ASSERT_FALSE(middle.Empty());
  EXPECT_GE(middle.left, 610);
  EXPECT_LE(middle.right, 670);

  // Nothing is drawn at alpha 0 or with a keyed box of zero width.
  for (const std::string& children :
       {Keyed("CharHeight", 0.1) + Keyed("Alpha", 0.0), Keyed("CharHeight", 0.1) + Keyed("Width", 0.0)}) {
    Drawn none(CaptionXml(TextXml("Object0", "TextSingle", children)));
    EXPECT_TRUE(none.Draw().Ink().Empty()) << children;
  }
}

// A tab stretches the line as the drawing expands it: the last glyph is
// drawn at the right end of the box, not cut off.
TEST_F(TitleTextSingleTest, TabsAreMeasuredAsTheyAreDrawn) {
  Drawn tabbed(CaptionXml(TextXml("Object0", "TextSingle", Keyed("CharHeight", 0.2)), "H&#9;I"), 640, 360);
  auto* text = dynamic_cast<ClTitleTextSingle*>(tabbed.caption.GetObjects().GetHead());
  ASSERT_NE(text, nullptr);
  const Picture& picture = tabbed.Draw();
  // The line: 'H', a tab to the eighth average width, 'I'.
  EXPECT_GT(text->GetLineAspect(), 8.0);
  const double boxW = 72.0 / (100.0 / 44.0) * text->GetLineAspect();
  const auto ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(ink.right, 320 + boxW / 2, 0.1 * 72);  // the 'I' ends the box
  const auto gap = picture.Ink(ink.left + 60, 0, ink.right - 20, 359);
  EXPECT_TRUE(gap.Empty());
}

// A title keyed many times the frame's size scales only what can show.
TEST_F(TitleTextSingleTest, TextFarLargerThanTheFrameDrawsItsMiddle) {
  Drawn giant(CaptionXml(TextXml("Object0", "TextSingle", Keyed("CharHeight", 3.0), "Glow=\"1\""), "III"), 320, 180);
  auto* text = dynamic_cast<ClTitleText*>(giant.caption.GetObjects().GetHead());
  ASSERT_NE(text, nullptr);
  const Picture& picture = giant.Draw();
  // The middle 'I' of a text 540 pixels tall: a stem filling the height.
  const auto ink = picture.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.bottom, 179);
}

TEST_F(TitleTextSingleTest, GlowKernelsSumTo256) {
  const std::pair<float, std::vector<uint8_t>> cases[] = {{1.0f, {122, 67}}, {2.0f, {76, 63, 27}}};
  for (const auto& [radius, expected] : cases) EXPECT_EQ(MakeGlowKernel(radius), expected) << radius;
  for (float radius : {0.75f, 1.5f, 3.0f, 7.25f, 20.0f}) {
    const std::vector<uint8_t> kernel = MakeGlowKernel(radius);
    ASSERT_FALSE(kernel.empty());
    int sum = kernel[0];
    for (size_t i = 1; i < kernel.size(); ++i) sum += 2 * kernel[i];
    EXPECT_EQ(sum, 256) << radius;
  }
}

TEST_F(TitleTextSingleTest, GlowLightensAroundDarkTextAndDarkensAroundLightText) {
  struct Case {
    unsigned color;   // 0xBBGGRR
    uint8_t glow[3];  // R, G, B
  };
  const Case cases[] = {{0xFFFFFF, {127, 127, 127}}, {0x326496, {255, 228, 178}}, {0x000000, {128, 128, 128}}};
  for (const Case& c : cases) {
    const ClRgb glow = GlowColor(ClRgb(uint8_t(c.color), uint8_t(c.color >> 8), uint8_t(c.color >> 16), 255));
    EXPECT_EQ(glow.bytes[0], c.glow[0]);
    EXPECT_EQ(glow.bytes[1], c.glow[1]);
    EXPECT_EQ(glow.bytes[2], c.glow[2]);
  }
  // In a frame: the glow lies only outside the glyphs, in its colour.
  for (const Case& c : {cases[0], cases[1]}) {
    const std::string children = Keyed("CharHeight", 0.1);
    Drawn plain(CaptionXml(TextXml("Object0", "TextSingle", children), "Hello", "DejaVu Sans", c.color));
    Drawn glowing(
        CaptionXml(TextXml("Object0", "TextSingle", children, "Glow=\"1\""), "Hello", "DejaVu Sans", c.color));
    // Black text on black would not show the plain ink: find it on white.
    const Picture& without = plain.Draw();
    const Picture& with = glowing.Draw();
    int glowPixels = 0;
    for (int y = 300; y < 420; ++y) {
      for (int x = 520; x < 760; ++x) {
        const uint8_t* p = without.At(x, y);
        const uint8_t* q = with.At(x, y);
        if (p[0] | p[1] | p[2]) continue;  // covered by the text
        if (!(q[0] | q[1] | q[2])) continue;
        ++glowPixels;
        // B, G, R bytes in proportion to the glow colour (within rounding).
        for (int channel = 0; channel < 3; ++channel) EXPECT_LE(q[2 - channel], c.glow[channel]) << x << "," << y;
        if (c.glow[0] == c.glow[2]) {
          EXPECT_TRUE(q[0] == q[1] && q[1] == q[2]) << x << "," << y;
        }
      }
    }
    EXPECT_GT(glowPixels, 500) << c.color;
  }
}

TEST_F(TitleTextSingleTest, ShadowFallsByTheOffsetInCharacterSizes) {
  // Character 25 x 50 pixels, shadow offset (0.1, 0.1): 2.5 and 5 pixels.
  const std::string sizes = Keyed("CharWidth", 25.0 / kWidth) + Keyed("CharHeight", 50.0 / kHeight);
  const std::string shadow = R"(<ShadowOffset Type="Static" Value="0.1 0.1"/>)" + Keyed("ShadowAlpha", 1.0);
  // A dark text without shadow colour keys casts grey.
  Drawn plain(CaptionXml(TextXml("Object0", "TextSingle", sizes), "H", "DejaVu Sans", 0x3C3C3C));
  Drawn shaded(CaptionXml(TextXml("Object0", "TextSingle", sizes + shadow), "H", "DejaVu Sans", 0x3C3C3C));
  const auto text = plain.Draw().Ink();
  const Picture& with = shaded.Draw();
  const auto all = with.Ink();
  EXPECT_EQ(all.left, text.left);
  EXPECT_EQ(all.top, text.top);
  EXPECT_NEAR(all.right - text.right, 3, 1);
  EXPECT_EQ(all.bottom - text.bottom, 5);
  int grey = 0;
  for (int y = all.top; y <= all.bottom; ++y)
    for (int x = all.left; x <= all.right; ++x) {
      const uint8_t* p = with.At(x, y);
      grey += p[0] == 128 && p[1] == 128 && p[2] == 128;
    }
  EXPECT_GT(grey, 50);

  // A light text casts the shadow colour, black unless keyed.
  Drawn light(CaptionXml(TextXml("Object0", "TextSingle", sizes + shadow), "H", "DejaVu Sans", 0xC8C8C8));
  light.picture.Fill(200, 0, 0);
  const Picture& lit = light.Draw();
  int black = 0;
  for (int y = all.top; y <= all.bottom + 2; ++y)
    for (int x = all.left; x <= all.right + 2; ++x) {
      const uint8_t* p = lit.At(x, y);
      black += p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
  EXPECT_GT(black, 50);
}

TEST_F(TitleTextSingleTest, FieldsInterleavedEqualTheFullFrame) {
  const std::string xml = CaptionXml(
      TextXml("Object0", "TextSingle",
              Keyed("CharHeight", 0.137) + R"(<ShadowOffset Type="Static" Value="0.13 0.21"/>)", "Glow=\"1\""),
      "Fields", "DejaVu Serif", 0x4080C0);
  Drawn full(xml);
  const Picture& whole = full.Draw();
  ClTitleCaption caption;
  XmlNode node(xml);
  ASSERT_TRUE(caption.Load(node.get(), 0));
  Picture interleaved(kWidth, kHeight);
  for (int kind : {FRAME_EVEN_FIELD, FRAME_ODD_FIELD}) {
    ClFrame field(interleaved.Field(kind), ClTime(), kind, 1.0f);
    caption.Render(&field, 0.0);
  }
  EXPECT_FALSE(whole.Ink().Empty());
  EXPECT_TRUE(whole.Bytes() == interleaved.Bytes());
}

TEST_F(TitleTextSingleTest, AFieldTakesOnlyItsOwnLayoutRows) {
  // A mask laid out at rows 100-139, each row its own level.
  ClTitleMask mask;
  ASSERT_TRUE(mask.Allocate(8, 40));
  for (int r = 0; r < 40; ++r)
    for (int x = 0; x < 8; ++x) mask.GetImage().pixels[r * mask.GetImage().stride + x] = uint8_t(10 + 5 * r);
  for (int kind : {FRAME_ODD_FIELD, FRAME_EVEN_FIELD}) {
    Picture field(720, 288);
    ClFrame frame = field.Frame(kind);
    CompositeMask(&frame.GetImage(), mask.GetImage(), 4, 100, ClLayoutRect{0, 0, 720, 576}, ClRgb(255, 255, 255, 255),
                  1.0, kind);
    const auto ink = field.Ink();
    EXPECT_EQ(ink.top, 50) << kind;
    EXPECT_EQ(ink.bottom, 69) << kind;
    // Field row k shows layout row 2k + 1 (odd field) or 2k (even field):
    // the levels of the field rows step by two mask rows.
    for (int k = 50; k < 70; ++k) {
      const int row = 2 * k + (kind == FRAME_ODD_FIELD ? 1 : 0) - 100;
      Picture one(1, 1);
      ClFrame pixel = one.Frame();
      ClTitleMask level;
      ASSERT_TRUE(level.Allocate(1, 1));
      level.GetImage().pixels[0] = uint8_t(10 + 5 * row);
      CompositeMask(&pixel.GetImage(), level.GetImage(), 0, 0, ClLayoutRect{0, 0, 1, 1}, ClRgb(255, 255, 255, 255), 1.0,
                    FRAME_FULL);
      EXPECT_EQ(field.At(4, k)[0], one.At(0, 0)[0]) << kind << " row " << k;
    }
  }
}

TEST_F(TitleTextSingleTest, CaptionColourRecoloursOnlyObjectsWithoutColourKeys) {
  const std::string top = R"(<Object0 Type="TextSingle"><Position Type="Static" Value="0.5 0.25"/>)"
                          R"(<Offset Type="Static" Value="0.5 0.5"/>)" +
                          Keyed("CharHeight", 0.2) + "</Object0>";
  const std::string bottom = R"(<Object1 Type="TextSingle"><Position Type="Static" Value="0.5 0.75"/>)"
                             R"(<Offset Type="Static" Value="0.5 0.5"/>)" +
                             Keyed("CharHeight", 0.2) +
                             R"(<Color Type="Linear"><Key0 Time="0" Value="1 0 0"/></Color></Object1>)";
  Drawn title(CaptionXml(top + bottom, "HI", "DejaVu Sans", 0xFFFFFF), 320, 180);
  ClTitleFont font;
  title.caption.GetFont(font);
  font.SetColor(0x00FF00);  // green
  title.caption.SetFont(font);
  const Picture& picture = title.Draw();
  auto brightest = [&](int y0, int y1) {
    int best[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < picture.Width(); ++x)
        for (int c = 0; c < 3; ++c) best[c] = std::max(best[c], int(picture.At(x, y)[c]));
    return std::vector<int>{best[2], best[1], best[0]};  // R, G, B
  };
  EXPECT_EQ(brightest(0, 90), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(brightest(90, 180), (std::vector<int>{255, 0, 0}));
}

TEST_F(TitleTextSingleTest, VerticalTextRunsDownAColumn) {
  // U+4E00, one horizontal stroke.
  const std::string one = "\xE4\xB8\x80";
  struct Case {
    const char* face;
    bool tallerThanWide;
  };
  // A horizontal face draws the line on its side; an '@' face draws its
  // glyphs sideways, which the turn sets upright.
  for (const Case& c : {Case{"DejaVu Sans", true}, Case{"@Droid Sans Fallback", false}}) {
    Drawn title(CaptionXml(TextXml("Object0", "TextVertical", Keyed("CharWidth", 0.1)), one, c.face), 640, 360);
    const auto ink = title.Draw().Ink();
    ASSERT_FALSE(ink.Empty()) << c.face;
    EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.tallerThanWide) << c.face;
  }
  // Two characters stack in a column, the first on top.
  Drawn two(CaptionXml(TextXml("Object0", "TextVertical", Keyed("CharWidth", 0.1)), one + "H", "@Droid Sans Fallback"),
            640, 360);
  const Picture& picture = two.Draw();
  const auto all = picture.Ink();
  ASSERT_FALSE(all.Empty());
  int gap = all.top;
  while (gap <= all.bottom && !picture.Ink(0, gap, 639, gap).Empty()) ++gap;
  ASSERT_LT(gap, all.bottom);
  const auto stroke = picture.Ink(0, all.top, 639, gap - 1);
  const auto letter = picture.Ink(0, gap, 639, all.bottom);
  // The stroke lies flat on top, the 'H' below it.
  EXPECT_GT(stroke.right - stroke.left, 3 * (stroke.bottom - stroke.top + 1));
  EXPECT_GT(letter.top, stroke.bottom);
  EXPECT_LT(std::abs((stroke.left + stroke.right) - (letter.left + letter.right)), 8);
}

}  // namespace
