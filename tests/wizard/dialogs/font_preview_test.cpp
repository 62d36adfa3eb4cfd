#include "wizard/dialogs/font_preview.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kSample = "aA bB cC xX yY zZ";

TEST(FontPreview, TextCutToEighteenCharactersThenToAWordAndOneLine) {
  struct Case {
    const char* title;
    const char* preview;
  };
  const Case cases[] = {
      {nullptr, kSample},
      {"", kSample},
      {"Summer holidays at the sea", "Summer holidays"},  // 18 are "Summer holidays at"
      {"Hello world", "Hello world"},                     // not cut: no word dropped
      {"Line one\nLine two", "Line one"},
      {"Line one\r\nLine two", "Line one"},
      {"Eighteen letters!!", "Eighteen letters!!"},            // exactly 18
      {"Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqr"},    // no blank to go back to
      {" Abcdefghijklmnopqrstuvwxyz", " Abcdefghijklmnopq"},   // a leading blank stays
      {"Été à la mer avec les enfants", "Été à la mer avec"},  // characters, not bytes
      {"夏天的假期在海边一起玩耍吧好的呀真开心啊", "夏天的假期在海边一起玩耍吧好的呀真开"},
  };
  for (const Case& c : cases) EXPECT_EQ(FontPreviewText(c.title, kSample), c.preview) << (c.title ? c.title : "null");
}

TEST(FontPreview, LightColoursOnBlackDarkOnesOnWhite) {
  EXPECT_EQ(FontPreviewBackground(RGB(255, 255, 255)), RGB(0, 0, 0));
  EXPECT_EQ(FontPreviewBackground(RGB(128, 128, 128)), RGB(0, 0, 0));
  EXPECT_EQ(FontPreviewBackground(RGB(127, 128, 128)), RGB(255, 255, 255));  // level 127
  EXPECT_EQ(FontPreviewBackground(RGB(0, 0, 128)), RGB(255, 255, 255));      // dark blue
}

}  // namespace
