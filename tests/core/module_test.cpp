/*
 * Tests that the first ClModule object serves the whole process until it is destroyed, and that
 * LoadString reads texts from the current module instance.
 */
#include "core/module.h"

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"

TEST(Module, TheFirstModuleObjectIsTheProcesssOne) {
  ASSERT_EQ(ClModule::GetModuleObject(), nullptr);
  {
    ClModule first;
    EXPECT_EQ(ClModule::GetModuleObject(), &first);
    EXPECT_EQ(ClModule::GetInstance(), GetModuleHandleA(nullptr));
    {
      ClModule second;
      EXPECT_EQ(ClModule::GetModuleObject(), &first);
    }
    EXPECT_EQ(ClModule::GetModuleObject(), &first);
    EXPECT_EQ(first.GetMainWindow(), nullptr);
  }
  EXPECT_EQ(ClModule::GetModuleObject(), nullptr);
}

TEST(Module, LoadStringReadsTheModulesTable) {
  // Room for seven characters and the terminating null, so the title is cut to "Vistrel" and 7 is
  // returned.
  char buffer[8];
  EXPECT_EQ(ClModule::LoadString(IDS_APP_TITLE, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Vistrel");
  EXPECT_EQ(ClModule::LoadString(0x1234, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  // A module instance without a string table has no texts.
  const HINSTANCE saved = ClModule::GetInstance();
  // The address of LoadStringA leads to a module other than the program's own; the saved instance
  // is put back because it is shared by the process.
  ClModule::SetInstance(VrModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA)));
  EXPECT_EQ(ClModule::LoadString(IDS_APP_TITLE, buffer, sizeof buffer), 0);
  ClModule::SetInstance(saved);
}
