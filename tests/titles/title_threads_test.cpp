// Titles are edited on the user-interface thread while the two fields of a
// frame render on two others: every field shows the old or the new title,
// never a mixture.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/title_fixture.h"

namespace {

using titletest::CaptionXml;
using titletest::Keyed;
using titletest::Picture;
using titletest::TextXml;
using titletest::XmlNode;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

const std::string kObjects =
    TextXml("Object0", "TextSingle", Keyed("CharHeight", 0.2) + R"(<ShadowOffset Type="Static" Value="0.1 0.1"/>)",
            "Glow=\"1\"") +
    TextXml("Object1", "TextRotate", Keyed("CharHeight", 0.15) + Keyed("Escapement", 300.0));

// The rows of one field of a picture.
std::vector<uint8_t> FieldRows(const std::vector<uint8_t>& frame, int kind) {
  std::vector<uint8_t> rows;
  // Each pixel takes 4 bytes, so a row is 1280 bytes. The odd field starts at row 1 and the even
  // one at row 0; either way 90 rows are copied, 115200 bytes in all.
  const size_t stride = size_t(kWidth) * 4;
  for (int y = kind == FRAME_ODD_FIELD ? 1 : 0; y < kHeight; y += 2)
    rows.insert(rows.end(), frame.begin() + long(y * stride), frame.begin() + long((y + 1) * stride));
  return rows;
}

class TitleThreads : public titletest::TitleTest {};

TEST_F(TitleThreads, FieldsRenderTheOldOrTheNewTitleWhileItChanges) {
  const char* texts[] = {"Hello", "Title"};
  const char* faces[] = {"DejaVu Sans", "DejaVu Serif"};
  // What each field may show: a whole title of either text in either face.
  std::vector<std::vector<uint8_t>> allowed[2];
  // Text and face change in separate calls, so a render may fall between them: all four pairings
  // count as whole titles.
  for (const char* text : texts)
    for (const char* face : faces) {
      XmlNode node(CaptionXml(kObjects, text, face));
      ClTitleCaption caption;
      ASSERT_TRUE(caption.Load(node.get(), 0));
      Picture picture(kWidth, kHeight);
      ClFrame frame = picture.Frame();
      caption.Render(&frame, 0.0);
      allowed[0].push_back(FieldRows(picture.Bytes(), FRAME_ODD_FIELD));
      allowed[1].push_back(FieldRows(picture.Bytes(), FRAME_EVEN_FIELD));
    }

  XmlNode node(CaptionXml(kObjects, texts[0], faces[0]));
  ClTitleCaption caption;
  ASSERT_TRUE(caption.Load(node.get(), 0));
  std::atomic<int> mixed{0};
  // Counts the render threads still at work; the editing loop below runs until both have taken it
  // down to zero.
  std::atomic<int> rendering{2};
  auto render = [&](int kind) {
    const auto& fields = allowed[kind == FRAME_ODD_FIELD ? 0 : 1];
    for (int i = 0; i < 12; ++i) {
      Picture picture(kWidth, kHeight);
      ClFrame field(picture.Field(kind), ClTime(), kind, 1.0f);
      caption.Render(&field, 0.0);
      const std::vector<uint8_t> rows = FieldRows(picture.Bytes(), kind);
      // The rows must match one reference byte for byte. The threads only count misses; the check
      // is made after the joins.
      if (std::find(fields.begin(), fields.end(), rows) == fields.end()) ++mixed;
    }
    --rendering;
  };
  std::thread odd(render, FRAME_ODD_FIELD);
  std::thread even(render, FRAME_EVEN_FIELD);
  // Even edits set the face, odd ones the text: edits 0 to 3 set face 0, text 0, face 1, text 1,
  // and edit 4 starts over, so enough edits pass through all four pairings.
  for (int edit = 0; rendering.load() > 0; ++edit) {
    if (edit % 2) {
      caption.SetText(texts[(edit / 2) % 2]);
    } else {
      ClTitleFont font;
      caption.GetFont(font);
      font.SetFace(faces[(edit / 2) % 2]);
      caption.SetFont(font);
    }
    // Every third edit also calls ReleaseCache while fields may be drawing: after a face change at
    // edit 0, after a text change at edit 3.
    if (edit % 3 == 0) caption.ReleaseCache();
  }
  odd.join();
  even.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
