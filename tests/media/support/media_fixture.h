// What the resource store's tests share: a private temporary folder standing
// in for {TMP} (with the store's own folder in it), real JPEG files made
// through FreeImage, and value-store documents on disk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "imaging/support/image_files.h"
#include "media/resource_manager.h"

namespace testmedia {

using testimg::Bytes;

inline std::string UniqueFolder(const char* tag) {
  static std::atomic<int> counter{0};
  const std::string folder = testimg::TempPath(std::string("media_") + tag + "_" + std::to_string(getpid()) + "_" +
                                               std::to_string(counter.fetch_add(1)));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A fixture whose {TMP} is a fresh folder holding the store's temporary folder.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = UniqueFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ClPathAliases::Get().Define("TMP", m_folder.c_str());
    char temp[MAX_PATH];
    ClResourceManager::GetTempFolder(temp);
    m_tempFolder = temp;
    std::filesystem::create_directories(m_tempFolder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::string Path(const std::string& name) const { return m_folder + "/" + name; }
  std::string TempFile(const std::string& name) const { return m_tempFolder + "/" + name; }

  // The store's usual folder in the {TMP} `parent`, both made here, taken by
  // a folder open to all: every run makes a fresh folder beside it.
  static std::string TakenUsualFolder(const std::string& parent) {
    const std::string usual = parent + "/Vistrelle Rizurez";
    std::filesystem::create_directories(usual);
    std::filesystem::permissions(usual, std::filesystem::perms::all);
    return usual;
  }

  // A real JPEG of the pattern picture written to the folder.
  std::string WriteJpeg(const std::string& name, int width, int height) const {
    const std::string path = Path(name);
    testimg::WriteFile(path, testimg::MakeJpeg(width, height));
    return path;
  }

  std::string m_folder;
  std::string m_tempFolder;
};

// A store whose resources give back their uses when it goes, as a
// project's owners do before their store is destroyed.
class Store : public ClResourceManager {
 public:
  ~Store() override {
    for (int list = 0; list < kListCount; ++list) {
      for (int i = 0; i < GetCount(list); ++i) {
        ClResource* resource = GetAt(list, i);
        while (resource->IsInUse() > 0) resource->RemoveUser();
      }
    }
  }
};

// A writable container document; the root stays the document's.
class Document {
 public:
  explicit Document(const std::string& path, bool create = true) {
    if (create) {
      m_file.Create(path.c_str(), kStoreTagTAF, 1, nullptr);
    } else {
      m_file.Open(path.c_str(), 1, nullptr);
    }
  }
  CTAFStoreNode* Root() const { return m_file.GetRoot(); }
  bool Close() { return m_file.Close() != 0; }

 private:
  CTAFStoreFile m_file;
};

}  // namespace testmedia
