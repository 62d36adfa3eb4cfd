// A registry hive kept in a file (internal to the platform layer): read
// under a shared lock, changed under an exclusive lock by reading the file
// again, changing it and replacing it atomically. The parsed document is
// cached while the file stays the same.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include <sys/types.h>

#include "platform/registry_hive.h"

class VrRegistryDocument {
 public:
  explicit VrRegistryDocument(std::string path) : m_path(std::move(path)) {}

  const std::string& GetPath() const { return m_path; }

  // Runs the reader on the current content.
  void Read(const std::function<void(VrRegistryHive&)>& reader);
  // Runs the change on the current content and stores the result when it
  // returns ERROR_SUCCESS; returns its result, or a write error.
  LONG Change(const std::function<LONG(VrRegistryHive&)>& change);

 private:
  struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const Identity&) const = default;
  };
  Identity CurrentIdentity() const;
  void RefreshLocked();
  bool SaveLocked();

  const std::string m_path;
  std::mutex m_lock;
  VrRegistryHive m_hive;
  Identity m_loaded;
  bool m_everLoaded = false;
};
