// The plain classes read their texts from the module instance, without the
// module object.
#include "core/module_instance.h"

#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "core/string.h"
#include "platform/resources.h"

TEST(ModuleInstance, TextsComeFromTheInstanceElseFromTheModuleThatAsks) {
  ASSERT_EQ(ClModuleInstance::Get(), nullptr);  // no module object here
  EXPECT_EQ(std::string(ClString(200u).GetText()), "Vistrelle Rizurez");

  // An instance without a string table has no texts, for strings as for
  // exceptions.
  ClModuleInstance::Set(VrModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA)));
  ClString text;
  EXPECT_FALSE(text.LoadString(200));
  EXPECT_STREQ(text.GetText(), "");
  EXPECT_STREQ(ClErrFileLoad("f").GetText(), "Unknown Error Value:     17ec");  // 6124
  ClModuleInstance::SetDefault(nullptr);                                        // a set instance stays
  EXPECT_NE(ClModuleInstance::Get(), nullptr);

  ClModuleInstance::Set(nullptr);
  ClModuleInstance::SetDefault(GetModuleHandleA(nullptr));
  EXPECT_EQ(ClModuleInstance::Get(), GetModuleHandleA(nullptr));
  EXPECT_TRUE(text.LoadString(200));
  ClModuleInstance::Set(nullptr);
}
