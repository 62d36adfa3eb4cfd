// Rotated text: characters spread evenly along a line at the escapement,
// each glyph turned by the orientation.
#include "titles/title_text_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/title_fixture.h"

namespace {

using titletest::CaptionXml;
using titletest::Keyed;
using titletest::Picture;
using titletest::TextXml;
using titletest::XmlNode;

// The ink of one glyph: its box and centre.
struct Blob {
  int left, top, right, bottom;
  double x, y;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Connected areas of bright pixels (4-neighbours).
std::vector<Blob> Blobs(const Picture& picture) {
  const int w = picture.Width(), h = picture.Height();
  std::vector<int> label(size_t(w) * size_t(h), 0);
  std::vector<Blob> blobs;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (label[size_t(y) * w + x] || picture.At(x, y)[0] < 128) continue;
      Blob blob{x, y, x, y, 0, 0};
      long count = 0;
      stack.push_back({x, y});
      label[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        blob.left = std::min(blob.left, px);
        blob.right = std::max(blob.right, px);
        blob.top = std::min(blob.top, py);
        blob.bottom = std::max(blob.bottom, py);
        blob.x += px;
        blob.y += py;
        ++count;
        const std::pair<int, int> next[] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
        for (auto [nx, ny] : next) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[size_t(ny) * w + nx] || picture.At(nx, ny)[0] < 128)
            continue;
          label[size_t(ny) * w + nx] = 1;
          stack.push_back({nx, ny});
        }
      }
      // The centre of the glyph's box: centroids depend on the letter's shape.
      blob.x = (blob.left + blob.right) / 2.0;
      blob.y = (blob.top + blob.bottom) / 2.0;
      // Specks of anti-aliasing are not glyphs.
      if (count > 20) blobs.push_back(blob);
    }
  return blobs;
}

// How far the ink spreads along the blob's row (or column) at a position:
// the apex of an 'A' is narrow, its feet far apart.
int RowSpan(const Picture& picture, const Blob& blob, int y) {
  int first = blob.right + 1, last = blob.left - 1;
  for (int x = blob.left; x <= blob.right; ++x)
    if (picture.At(x, y)[0] >= 128) first = std::min(first, x), last = std::max(last, x);
  return last - first + 1;
}
int ColumnSpan(const Picture& picture, const Blob& blob, int x) {
  int first = blob.bottom + 1, last = blob.top - 1;
  for (int y = blob.top; y <= blob.bottom; ++y)
    if (picture.At(x, y)[0] >= 128) first = std::min(first, y), last = std::max(last, y);
  return last - first + 1;
}

std::vector<Blob> DrawRotated(double escapement, double orientation, Picture& picture) {
  // ch 72, cw 72 / 2.27: the glyphs lie S / 3 = 72 pixels apart.
  std::string children = Keyed("CharHeight", 0.2);
  if (escapement) children += Keyed("Escapement", escapement);
  if (orientation) children += Keyed("Orientation", orientation);
  XmlNode node(CaptionXml(TextXml("Object0", "TextRotate", children), "ABC"));
  ClTitleCaption caption;
  EXPECT_TRUE(caption.Load(node.get(), 0));
  ClFrame frame = picture.Frame();
  caption.Render(&frame, 0.0);
  return Blobs(picture);
}

class TitleTextRotateTest : public titletest::TitleTest {};

TEST_F(TitleTextRotateTest, TextTakesASquareOfItsCharacters) {
  ClTitleCaption caption;
  auto* text = new ClTitleTextRotate(&caption);
  struct Case {
    const char* text;
    double in[4];
    double aspect;
    double out[4];
  };
  const Case cases[] = {
      {"ABC", {20, 40, -1, -1}, 2.0, {20, 40, 120, 120}},
      {"ABC", {-1, 40, -1, -1}, 2.0, {20, 40, 120, 120}},
      {"\xE4\xB8\x80\xE4\xB8\x80", {30, -1, -1, -1}, 0.5, {30, 15, 60, 60}},  // two characters of three bytes
      {"ABCD", {-1, -1, 200, 100}, 2.0, {12.5, 25, 200, 100}},                // the smaller side, glyphs tall
      {"ABCD", {-1, -1, -1, 100}, 0.5, {25, 12.5, 100, 100}},                 // one side for both, glyphs wide
  };
  for (const Case& c : cases) {
    double charSize[2] = {c.in[0], c.in[1]};
    double box[2] = {c.in[2], c.in[3]};
    text->ResolveSize(charSize, box, c.text, c.aspect);
    const double got[4] = {charSize[0], charSize[1], box[0], box[1]};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(got[i], c.out[i]) << "case " << (&c - cases) << " value " << i;
  }
  text->Release();
}

TEST_F(TitleTextRotateTest, EscapementPointsTheLineAndOrientationTurnsTheGlyphs) {
  // Upright glyphs, evenly spaced along a horizontal line.
  Picture flat(640, 360);
  std::vector<Blob> blobs = DrawRotated(0, 0, flat);
  ASSERT_EQ(blobs.size(), 3u);
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.x < b.x; });
  EXPECT_NEAR(blobs[2].x - blobs[1].x, 72, 3);
  EXPECT_NEAR(blobs[1].y, blobs[0].y, 2);

  // A column going up, 'A' lowest, each glyph upright.
  Picture column(640, 360);
  blobs = DrawRotated(900, 0, column);
  ASSERT_EQ(blobs.size(), 3u);
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.y > b.y; });
  EXPECT_NEAR(blobs[0].y - blobs[1].y, 72, 2);
  EXPECT_NEAR(blobs[1].y - blobs[2].y, 72, 2);
  EXPECT_NEAR(blobs[0].x, blobs[2].x, 2);
  const Blob& a = blobs[0];
  EXPECT_LT(RowSpan(column, a, a.top + 2) * 2, RowSpan(column, a, a.bottom - 2));  // apex up
  EXPECT_GT(blobs[1].Height(), blobs[1].Width());                                  // 'B' upright

  // The same column with every glyph turned a quarter turn counter-clockwise.
  Picture turned(640, 360);
  blobs = DrawRotated(900, 900, turned);
  ASSERT_EQ(blobs.size(), 3u);
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.y > b.y; });
  EXPECT_NEAR(blobs[0].y - blobs[2].y, 144, 3);
  EXPECT_NEAR(blobs[0].x, blobs[2].x, 3);
  const Blob& lying = blobs[0];
  EXPECT_LT(ColumnSpan(turned, lying, lying.left + 2) * 2, ColumnSpan(turned, lying, lying.right - 2));  // apex left
  EXPECT_GT(blobs[1].Width(), blobs[1].Height());

  // At 45 degrees the centres rise along the diagonal.
  Picture diagonal(640, 360);
  blobs = DrawRotated(450, 0, diagonal);
  ASSERT_EQ(blobs.size(), 3u);
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.x < b.x; });
  const double angle = std::atan2(blobs[0].y - blobs[2].y, blobs[2].x - blobs[0].x) * 180.0 / M_PI;
  EXPECT_NEAR(angle, 45.0, 2.0);
  EXPECT_GT(blobs[0].y, blobs[2].y);  // 'A' lowest and leftmost
}

TEST_F(TitleTextRotateTest, AnimatedEscapementRebuildsTheGlyphMaskWhenItsRoundedValueChanges) {
  XmlNode node(CaptionXml(TextXml("Object0", "TextRotate",
                                  Keyed("CharHeight", 0.2) + R"(<Escapement Type="Linear"><Key0 Time="0" Value="0"/>)"
                                                             R"(<Key1 Time="1" Value="900"/></Escapement>)"),
                          "ABC"));
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  Picture start(640, 360), quarter(640, 360), again(640, 360);
  ClFrame f0 = start.Frame(), f1 = quarter.Frame(), f2 = again.Frame();
  caption.Render(&f0, 0.0);
  caption.Render(&f1, 1.0);
  caption.Render(&f2, 0.0);
  EXPECT_NE(start.Bytes(), quarter.Bytes());
  EXPECT_EQ(start.Bytes(), again.Bytes());
  std::vector<Blob> blobs = Blobs(quarter);
  ASSERT_EQ(blobs.size(), 3u);
  EXPECT_NEAR(blobs[0].x, blobs[2].x, 2);  // a column at the end
}

}  // namespace
