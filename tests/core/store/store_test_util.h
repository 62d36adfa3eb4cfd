// Shared helpers of the value-store tests: a private folder per test, file
// bytes, and nodes of the two backends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/store/container_directory.h"
#include "core/store/container_file.h"
#include "core/store/container_node.h"
#include "core/store/xml_store.h"

namespace storetest {

using Bytes = std::vector<uint8_t>;

class TempFolder {
 public:
  TempFolder() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/store_test.XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The root node of an open container file (NULL when it has none).
inline CTAFStoreNode* ContainerRoot(CTAFContainerFile* file, BOOL readOnly) {
  CTAFContainerDirectory* directory = file->GetDirectory(0);
  return directory ? new CTAFContainerNode(directory, readOnly, 1) : nullptr;
}

inline CTAFContainerFilePtr OpenContainer(const std::string& path, DWORD mode) {
  CTAFContainerFilePtr file(new CTAFContainerFile);
  if (!file->Open(path.c_str(), mode)) return nullptr;
  return file;
}

// Appends little-endian 32-bit numbers.
inline void Put32(Bytes& bytes, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace storetest
