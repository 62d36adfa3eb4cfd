/*
 * Checks how a ClFieldFrame splits an interlaced picture into two ClFrame views, and who frees its
 * pixels. The fields share the picture's memory and differ in first line, kind and time, so what
 * is copied into them lands in the whole. The last case builds a frame from a plugin's video
 * request and follows the ownership flag through replacement, copying and release.
 */
#include "imaging/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugin_api/plugin_contract.h"
#include "support/pictures.h"

using testimg::Picture;

TEST(Frame, FieldsInterleaveBackToTheWhole) {
  Picture whole = Picture(4, 5, TPL_FORMAT_BGRA, 4).Randomize(1);
  ClFieldFrame* frame = new ClFieldFrame(whole, ClTime(100), FRAME_FULL, 1.0f);
  frame->SetSecondTime(ClTime(150));
  ClFrame first = frame->GetFirstField();
  ClFrame second = frame->GetSecondField();
  // Five lines split into 0, 2, 4 and 1, 3: the first field gets the extra one.
  EXPECT_EQ(first.GetImage().height, 3);
  EXPECT_EQ(second.GetImage().height, 2);
  EXPECT_EQ(first.GetImage().pixels, whole.pixels);
  EXPECT_EQ(second.GetImage().pixels, whole.pixels + whole.stride) << "starts on line 1";
  EXPECT_EQ(first.GetKind(), FRAME_EVEN_FIELD);
  EXPECT_EQ(second.GetKind(), FRAME_ODD_FIELD);
  EXPECT_EQ(first.GetTime().GetTicks(), 100);
  EXPECT_EQ(second.GetTime().GetTicks(), 150);

  // Rendering each field into its view fills the lines of the one picture.
  Picture evens = Picture(4, 3, TPL_FORMAT_BGRA).Randomize(2);
  Picture odds = Picture(4, 2, TPL_FORMAT_BGRA).Randomize(3);
  ASSERT_EQ(TPLCopyImage(&first.GetImage(), &evens), TPL_OK);
  ASSERT_EQ(TPLCopyImage(&second.GetImage(), &odds), TPL_OK);
  for (int y = 0; y < 5; ++y) {
    const Picture& field = y % 2 ? odds : evens;
    EXPECT_EQ(memcmp(whole.At(0, y), field.At(0, y / 2), 16), 0) << "line " << y;
  }

  // Both times move by the same step, 100 to 110 and 150 to 160, and the first is returned.
  EXPECT_EQ(frame->AddTime(ClTime(10)).GetTicks(), 110);
  EXPECT_EQ(frame->GetSecondTime().GetTicks(), 160);
  frame->Release();
}

TEST(Frame, FieldsOfAFieldAreTheWholePicture) {
  Picture picture(3, 4, TPL_FORMAT_BGRA);
  ClFieldFrame field(picture, ClTime(7), FRAME_ODD_FIELD, 0.5f);
  // A picture that is already one field is not split again: height, stride and start stay, and
  // only the kind differs.
  const ClFrame first = field.GetFirstField();
  const ClFrame second = field.GetSecondField();
  EXPECT_EQ(first.GetImage().height, 4);
  EXPECT_EQ(second.GetImage().pixels, picture.pixels);
  EXPECT_EQ(second.GetImage().stride, picture.stride);
  EXPECT_EQ(first.GetKind(), FRAME_EVEN_FIELD);
  EXPECT_EQ(second.GetKind(), FRAME_ODD_FIELD);
  EXPECT_FLOAT_EQ(second.GetScale(), 0.5f);
}

TEST(Frame, FromVideoRequestAndOwnership) {
  Picture picture(2, 2, TPL_FORMAT_BGRA);
  PLGVideoRequest request{};
  request.image = picture;
  request.fieldKind = PLG_FIELD_FRAME;
  request.scale = 0.25;
  request.time = 1000;
  request.secondTime = 1500;
  ClFieldFrame* frame = new ClFieldFrame(request);
  EXPECT_EQ(frame->GetImage().pixels, picture.pixels);
  EXPECT_FALSE(frame->OwnsImage());
  EXPECT_FLOAT_EQ(frame->GetScale(), 0.25f);
  EXPECT_EQ(frame->GetTime().GetTicks(), 1000);
  EXPECT_EQ(frame->GetSecondTime().GetTicks(), 1500);

  // An owned picture is freed when replaced and when the frame goes.
  ClBitmap owned(8, 8, TPL_FORMAT_BGRA);
  frame->SetImage(owned, FRAME_FULL);
  frame->SetOwnsImage(true);
  ClBitmap next(4, 4, TPL_FORMAT_GRAY);
  // Ownership goes with the picture, not the frame: replacing an owned one frees it and clears the
  // flag, which must be set again for the new one.
  frame->SetImage(next, FRAME_EVEN_FIELD);
  EXPECT_FALSE(frame->OwnsImage());
  frame->SetOwnsImage(true);
  const ClFrame copy(*frame);
  EXPECT_FALSE(copy.OwnsImage()) << "a copy is a view";
  frame->Release();  // the sanitizer checks that both buffers are freed once

  ClFrame empty;
  EXPECT_EQ(empty.GetImage().pixels, nullptr);
  EXPECT_EQ(empty.GetKind(), FRAME_FULL);
  EXPECT_FLOAT_EQ(empty.GetScale(), 1.0f);
  EXPECT_EQ(empty.AddTime(ClTime(5)).GetTicks(), 5);
}
