// A test of the wizard's windows over registry hives of its own, in a
// folder of its own under the test folder; the path aliases follow them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/path_aliases.h"
#include "platform/win/test_support.h"

class PrivateHivesTest : public ::testing::Test {
 protected:
  explicit PrivateHivesTest(const char* name) : m_name(name) {}

  void SetUp() override {
    m_root = std::filesystem::path(VR_BIN_DIR).parent_path() / "test-tmp" / (m_name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root);
    setenv("VR_REGISTRY_USER", (m_root / "user.reg").c_str(), 1);
    std::ofstream(m_root / "machine.reg") << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n";
    setenv("VR_REGISTRY_MACHINE", (m_root / "machine.reg").c_str(), 1);
    DefinePathAliases();
  }
  // The machine's hive names the build's own installation: its styles,
  // titles and effects.
  void UseBuildInstallation() {
    std::ofstream(m_root / "machine.reg")
        << "[SOFTWARE\\Talvane\\Vistrelle Rizurez]\n\"DestDir\"=sz:\"" << VR_BIN_DIR << "\"\n";
    DefinePathAliases();
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    for (const char* name : {"VR_REGISTRY_USER", "VR_REGISTRY_MACHINE"}) unsetenv(name);
    std::filesystem::remove_all(m_root);
    DefinePathAliases();
  }

  std::filesystem::path m_root;

 private:
  std::string m_name;
};
