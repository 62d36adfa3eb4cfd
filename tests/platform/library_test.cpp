#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/last_error.h"
#include "platform/library.h"
#include "platform/resources.h"
#include "support/loaded_modules.h"

namespace {

const std::string kSample = std::string(VR_TEST_FIXTURE_DIR) + "/SampleLib.DLL";

}  // namespace

TEST(Libraries, DecoratedNamesResolveToTheUndecoratedSymbol) {
  std::string backslashed = kSample;
  backslashed.replace(backslashed.rfind('/'), 1, "\\");
  HMODULE module = LoadLibraryA(backslashed.c_str());
  ASSERT_NE(module, nullptr);
  using Create = int (*)(int, int, int, int);
  auto decorated = reinterpret_cast<Create>(GetProcAddress(module, "_bmp_create@16"));
  auto plain = reinterpret_cast<Create>(GetProcAddress(module, "_bmp_create"));
  ASSERT_NE(decorated, nullptr);
  EXPECT_EQ(decorated, plain);
  EXPECT_EQ(decorated(1, 2, 3, 4), 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(GetProcAddress(module, "SampleLibName")), "SampleLib");
  EXPECT_EQ(GetProcAddress(module, "_bmp_destroy@4"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Libraries, HandleIsTheModuleBaseSoItsResourcesAreFound) {
  HMODULE module = LoadLibraryA(kSample.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, VrModuleFromAddress(reinterpret_cast<const void*>(GetProcAddress(module, "_bmp_create"))));
  EXPECT_EQ(GetModuleHandleA("SampleLib.DLL"), module);
  char text[64];
  EXPECT_EQ(LoadStringA(module, 7001, text, sizeof text), 20);
  EXPECT_STREQ(text, "Hello from SampleLib");
  EXPECT_EQ(LoadStringA(nullptr, 7001, text, sizeof text), 0);  // not the program's
  char path[512];
  ASSERT_GT(GetModuleFileNameA(module, path, sizeof path), 0u);
  EXPECT_NE(std::strstr(path, "SampleLib.DLL"), nullptr);
  FreeLibrary(module);
}

TEST(Libraries, EveryLoadIsGivenBackBeforeTheLibraryIsUnmapped) {
  HMODULE first = LoadLibraryA(kSample.c_str());
  HMODULE second = LoadLibraryA(kSample.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(vrtest::IsMapped("SampleLib.DLL"));
  EXPECT_NE(GetProcAddress(first, "_bmp_create"), nullptr);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_FALSE(vrtest::IsMapped("SampleLib.DLL"));
  EXPECT_FALSE(FreeLibrary(first));
}

TEST(Libraries, MissingFilesFailToLoad) {
  EXPECT_EQ(LoadLibraryA((std::string(VR_TEST_FIXTURE_DIR) + "/Missing.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Libraries, ProgramFileName) {
  char path[512];
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  EXPECT_NE(std::strstr(path, "platform_tests"), nullptr);
  char small[4];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 3u);
  EXPECT_EQ(std::strlen(small), 3u);
}
