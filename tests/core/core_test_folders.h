// A fresh folder for one test under the test build's temporary folder, and
// a private user hive of the registry for it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The process id keeps test processes that run side by side out of each other's folders.
    root_ = std::filesystem::path(VR_BIN_DIR).parent_path() / "test-tmp" / (name + "-" + std::to_string(getpid()));
    // A run that was cut short may have left a folder of the same name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // The hive lies beside the folder, not in it, so a walk of the folder does not meet it and
    // TearDown has to remove it separately.
    hive_ = root_.string() + ".user.reg";
    setenv("VR_REGISTRY_USER", hive_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VR_REGISTRY_USER");
    std::filesystem::remove_all(root_);
    std::filesystem::remove(hive_);
    std::filesystem::remove(hive_ + ".lock");
  }
  void Touch(const std::string& relative) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << relative;
  }
  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  std::filesystem::path root_;
  std::string hive_;
};
