// Picture tiles: the area the tiles cover, the picture's transparency, the
// fade below full opacity, tile counts that read as 1, counts beyond the
// area's pixels, and the picture through a saved node.
#include "titles/title_image_tile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "imaging/bitmap.h"
#include "media/support/media_fixture.h"
#include "support/title_fixture.h"

namespace {

using titletest::Picture;
using titletest::XmlNode;

constexpr int kPng = 13;
constexpr uint8_t kGrey = 50;

class TitleImageTileTest : public testmedia::MediaTest {
 protected:
  void SetUp() override {
    testmedia::MediaTest::SetUp();
    DefinePathAliases();
    RegisterTitleClasses();
    // 300 x 200, opaque green but for a clear band at x 100..199.
    ClBitmap png(300, 200, TPL_FORMAT_BGRA);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        uint8_t* p = png.pixels + y * png.stride + x * 4;
        const bool clear = x >= 100 && x < 200;
        p[0] = p[2] = 0;
        p[1] = clear ? 0 : 255;
        p[3] = clear ? 0 : 255;
      }
    m_png = Path("ornament.png");
    ASSERT_TRUE(png.SaveFile(m_png.c_str(), kPng, 0));
    png.Free();
  }
  // A caption of one tile of the picture file, drawn at t 0 into a grey
  // 720 x 576 frame.
  void Draw(Picture& picture, const std::string& attributes, const std::string& children = "",
            std::initializer_list<std::pair<Picture*, double>> more = {}) {
    XmlNode node(titletest::CaptionXml(R"(<Object0 Type="ImageTile" ImageFile=")" + m_png + "\" " + attributes +
                                       R"(><Position Type="Static" Value="0 0"/>)" + children + "</Object0>"));
    ClTitleCaption caption;
    caption.SetResourceStore(&m_store);
    ASSERT_TRUE(caption.Load(node.get(), 1));
    picture.Fill(kGrey, kGrey, kGrey);
    ClFrame frame = picture.Frame();
    caption.Render(&frame, 0.0);
    for (const auto& [other, t] : more) {
      other->Fill(kGrey, kGrey, kGrey);
      ClFrame next = other->Frame();
      caption.Render(&next, t);
    }
  }
  // The box of pixels that are no longer grey.
  static Picture::Box Changed(const Picture& picture) {
    Picture::Box box{INT32_MAX, INT32_MAX, -1, -1};
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const uint8_t* p = picture.At(x, y);
        if (p[0] != kGrey || p[1] != kGrey || p[2] != kGrey) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
      }
    return box;
  }
  std::string m_png;
  testmedia::Store m_store;
};

const std::string kHeight = R"(<Height Type="Static" Value="0.2"/>)";

TEST_F(TitleImageTileTest, ThreeTilesKeepThePicturesProportionsAndItsTransparency) {
  Picture picture(720, 576);
  Draw(picture, R"(HorizontalTile="3" VerticalTile="1")", kHeight);
  // h = 115.2, w = 115.2 x 1.5 x 3 = 518.4: 518 x 115 from (0, 0).
  const Picture::Box box = Changed(picture);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 517);
  EXPECT_EQ(box.bottom, 114);
  // Each tile is 172 px wide, scaled from 516 to 518: its clear band lets
  // the frame through unchanged; the opaque parts are green.
  for (int tile = 0; tile < 3; ++tile) {
    const int x = tile * 518 / 3;
    EXPECT_EQ(picture.At(x + 86, 57)[1], kGrey) << tile;
    EXPECT_EQ(picture.At(x + 20, 57)[1], 255) << tile;
    EXPECT_EQ(picture.At(x + 20, 57)[0], 0) << tile;
  }
  // A count below 1 reads as 1: one tile of 172.8 px.
  Picture one(720, 576);
  Draw(one, R"(HorizontalTile="0")", kHeight);
  EXPECT_NEAR(Changed(one).right, 172, 1);
}

// More tiles than the area has pixels draw as one tile per pixel: a preset
// asking for millions (or the most a count holds) gets no larger mosaic.
TEST_F(TitleImageTileTest, CountsBeyondTheAreaDrawAsOneTilePerPixel) {
  // 72 x 57.6 of the frame: an area of 72 x 58 pixels.
  const std::string area = R"(<Width Type="Static" Value="0.1"/><Height Type="Static" Value="0.1"/>)";
  const struct {
    const char* counts;
    const char* perPixel;
  } cases[] = {
      {R"(HorizontalTile="1000000")", R"(HorizontalTile="72")"},
      {R"(VerticalTile="2147483647")", R"(VerticalTile="58")"},
      {R"(HorizontalTile="2147483647" VerticalTile="1000000")", R"(HorizontalTile="72" VerticalTile="58")"},
  };
  for (const auto& c : cases) {
    Picture many(720, 576), perPixel(720, 576);
    Draw(many, c.counts, area);
    Draw(perPixel, c.perPixel, area);
    const Picture::Box box = Changed(perPixel);
    EXPECT_EQ(box.right, 71) << c.counts;
    EXPECT_EQ(box.bottom, 57) << c.counts;
    EXPECT_TRUE(many.Bytes() == perPixel.Bytes()) << c.counts;
  }
}

// A row of that many tiles, its width made from its height, reaches far
// past any frame: it is held there and covers the frame's width.
TEST_F(TitleImageTileTest, ARowOfTheMostTilesCoversTheFrameWidth) {
  Picture picture(720, 576);
  Draw(picture, R"(HorizontalTile="2147483647")", kHeight);
  const Picture::Box box = Changed(picture);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 719);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 114);
}

TEST_F(TitleImageTileTest, HalfOpacityChangesEveryPixelByHalfAsMuch) {
  Picture full(720, 576), half(720, 576);
  // Alpha keyed from 0 to 1: drawn at 1 and at 0.5 from one cache.
  Picture none(720, 576);
  Draw(none, R"(HorizontalTile="3")",
       kHeight + R"(<Alpha Type="Linear"><Key0 Time="0" Value="0"/><Key1 Time="1" Value="1"/></Alpha>)",
       {{&full, 1.0}, {&half, 0.5}});
  EXPECT_TRUE(Changed(none).Empty());
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 524; ++x)
      for (int c = 0; c < 3; ++c) {
        const int whole = full.At(x, y)[c] - kGrey;
        const int part = half.At(x, y)[c] - kGrey;
        ASSERT_LE(std::abs(2 * part - whole), 2) << x << "," << y << " channel " << c;
      }
}

TEST_F(TitleImageTileTest, TheTwoFieldsTogetherGiveTheFullFrame) {
  // An odd top, partly above the frame.
  const std::string at = R"(<Position Type="Static" Value="0.1 -0.0451"/>)";
  XmlNode node(titletest::CaptionXml(R"(<Object0 Type="ImageTile" HorizontalTile="2" ImageFile=")" + m_png + "\">" +
                                     at + kHeight + "</Object0>"));
  ClTitleCaption caption;
  caption.SetResourceStore(&m_store);
  ASSERT_TRUE(caption.Load(node.get(), 1));
  Picture full(720, 576), fields(720, 576);
  full.Fill(kGrey, kGrey, kGrey);
  fields.Fill(kGrey, kGrey, kGrey);
  ClFrame frame = full.Frame();
  caption.Render(&frame, 0.0);
  for (int kind : {FRAME_ODD_FIELD, FRAME_EVEN_FIELD}) {
    TPLImage rows = fields.Field(kind);
    ClFrame field(rows, ClTime(), kind, 1.0f);
    caption.Render(&field, 0.0);
  }
  EXPECT_FALSE(Changed(full).Empty());
  EXPECT_EQ(fields.Bytes(), full.Bytes());
}

TEST_F(TitleImageTileTest, SavedWithItsPictureItDrawsTheSameAgain) {
  XmlNode node(titletest::CaptionXml(R"(<Object0 Type="ImageTile" HorizontalTile="2" ImageFile=")" + m_png +
                                     R"("><Position Type="Static" Value="0.1 0.1"/>)" + kHeight + "</Object0>"));
  ClTitleCaption caption;
  caption.SetResourceStore(&m_store);
  ASSERT_TRUE(caption.Load(node.get(), 1));
  auto* tile = dynamic_cast<ClTitleImageTile*>(caption.GetObjects().GetHead());
  ASSERT_NE(tile, nullptr);
  EXPECT_DOUBLE_EQ(tile->GetSizeRatio(), 1.5);
  XmlNode saved;
  ASSERT_TRUE(caption.GetObjects().Save(saved.get(), 0));
  EXPECT_EQ(saved.String("Object0", "Type"), "ImageTile");
  EXPECT_EQ(saved.String("Object0", "HorizontalTile"), "2");

  // Loaded without the file's path the reference is what counts.
  ClTitleCaption again;
  again.SetResourceStore(&m_store);
  ASSERT_TRUE(again.GetObjects().Load(saved.get(), &again, 0));
  auto* copy = dynamic_cast<ClTitleImageTile*>(again.GetObjects().GetHead());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetImage(), tile->GetImage());
  EXPECT_DOUBLE_EQ(copy->GetSizeRatio(), 1.5);

  XmlNode noPicture(
      titletest::CaptionXml(R"(<Object0 Type="ImageTile"><Position Type="Static" Value="0 0"/></Object0>)"));
  ClTitleCaption none;
  none.SetResourceStore(&m_store);
  EXPECT_THROW(none.Load(noPicture.get(), 0), ClErrConfiguration);
}

// Two captions tiling the same picture file share its prepared copy: the
// one loaded after the other was drawn still reads the picture's own
// proportions and draws what it draws in a store of its own.
TEST_F(TitleImageTileTest, ASecondCaptionDrawsAsIfItWereAlone) {
  const std::string tall = R"(<Width Type="Static" Value="0.1"/><Height Type="Static" Value="0.3"/>)";
  Picture first(720, 576);
  Draw(first, R"(HorizontalTile="1")", tall);

  auto drawSecond = [&](testmedia::Store& store, Picture& picture) {
    XmlNode node(titletest::CaptionXml(R"(<Object0 Type="ImageTile" HorizontalTile="3" ImageFile=")" + m_png +
                                       R"("><Position Type="Static" Value="0.1 0.1"/>)" + kHeight + "</Object0>"));
    ClTitleCaption caption;
    caption.SetResourceStore(&store);
    ASSERT_TRUE(caption.Load(node.get(), 1));
    auto* tile = dynamic_cast<ClTitleImageTile*>(caption.GetObjects().GetHead());
    ASSERT_NE(tile, nullptr);
    EXPECT_DOUBLE_EQ(tile->GetSizeRatio(), 1.5);
    picture.Fill(kGrey, kGrey, kGrey);
    ClFrame frame = picture.Frame();
    caption.Render(&frame, 0.0);
  };
  Picture shared(720, 576);
  drawSecond(m_store, shared);
  testmedia::Store own;
  Picture alone(720, 576);
  drawSecond(own, alone);
  EXPECT_TRUE(shared.Bytes() == alone.Bytes());
}

}  // namespace
