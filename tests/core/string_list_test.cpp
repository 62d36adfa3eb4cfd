#include "core/string_list.h"

#include <gtest/gtest.h>

TEST(StringList, HoldsCopiesOfTheStrings) {
  auto* list = new ClStringList;
  char text[] = "first";
  list->Add(text);
  text[0] = 'F';
  list->AddString("second");
  list->Add(nullptr);
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_STREQ(list->GetAt(0), "first");
  EXPECT_STREQ(list->GetAt(1), "second");
  EXPECT_EQ(list->GetAt(2), nullptr);  // index equal to the count
  for (int i = 0; i < 25; ++i) list->Add("more");
  EXPECT_EQ(list->GetCount(), 27u);
  EXPECT_EQ(list->Release(), 1);  // frees every copy (checked by the leak checker)
}
