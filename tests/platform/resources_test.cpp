/*
 * Checks string and resource lookup against the table linked into the test program: cutting to the
 * buffer, decoded escapes, and the module, type and id that together select an entry. A null
 * module means the program itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"

// The test binary carries the application's string table.
TEST(Resources, LoadStringCopiesAtMostSizeMinusOneAndTerminates) {
  char buffer[64];
  EXPECT_EQ(LoadStringA(nullptr, IDS_APP_TITLE, buffer, sizeof buffer), 17);
  EXPECT_STREQ(buffer, "Vistrelle Rizurez");

  char small[5];
  // Room for 5 gives 4 characters and the NUL, and the result counts only what was copied.
  EXPECT_EQ(LoadStringA(nullptr, IDS_APP_TITLE, small, sizeof small), 4);
  EXPECT_STREQ(small, "Vist");

  // The buffer still holds the title from above, so the empty string shows that an unknown id
  // clears it.
  EXPECT_EQ(LoadStringA(nullptr, 0x1234, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(LoadStringA(nullptr, IDS_APP_TITLE, buffer, 0), 0);
}

TEST(Resources, EscapesAreDecoded) {
  char buffer[128];
  ASSERT_GT(LoadStringA(nullptr, IDS_ERR_IMAGE_TOO_LARGE, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Image is too large, use a smaller\nimage or lower desktop resolution.");
  ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), IDS_DONT_SHOW_AGAIN, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "&Don't show this dialog again");
}

TEST(Resources, StringsBelongToTheModuleThatAsks) {
  // The platform library has no string table of its own.
  HMODULE platformModule = VrModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA));
  // The module is found through the address of a function inside it. The id that loads from the
  // program must fail here.
  ASSERT_NE(platformModule, nullptr);
  EXPECT_NE(platformModule, GetModuleHandleA(nullptr));
  char buffer[64];
  EXPECT_EQ(LoadStringA(platformModule, IDS_APP_TITLE, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetModuleHandleA("libvrplatform_base.so"), platformModule);
}

TEST(Resources, FindResourceByTypeAndId) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDS_CAPTION_ERROR), RT_STRING);
  ASSERT_NE(found, nullptr);
  // The size is 11: ten characters and the NUL.
  EXPECT_EQ(SizeofResource(nullptr, found), sizeof("%s - Error"));
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), "%s - Error");
  // The id exists as a string only, so asking for a dialog finds nothing.
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(IDS_CAPTION_ERROR), RT_DIALOG), nullptr);
}
