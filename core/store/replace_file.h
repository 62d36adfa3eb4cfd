// Replacing a file safely: the new content goes to a temporary file in the
// same folder, is synced and is renamed over the target, so a failure at any
// point leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>

// Whole transfers at a file position (short transfers are continued); false
// on an error or at the end of the file.
bool ReadFileAt(int fd, void* data, size_t size, uint64_t offset);
bool WriteFileAt(int fd, const void* data, size_t size, uint64_t offset);

// A stored document is read whole only up to this size; anything larger is
// no document of the program's.
constexpr uint64_t kMaxWholeDocumentBytes = uint64_t{64} << 20;

// The whole content of a regular file (a native path) of at most `limit`
// bytes; false for anything else.
bool ReadWholeRegularFile(const std::string& path, uint64_t limit, std::string* content);

// Removes what interrupted replacements of the target left beside it (its
// temporary files "<target>.XXXXXX").
void RemoveReplacementLeftovers(const std::string& target);

class ClFileReplacement {
 public:
  ClFileReplacement() = default;
  ~ClFileReplacement();  // abandons an uncommitted replacement
  ClFileReplacement(const ClFileReplacement&) = delete;
  ClFileReplacement& operator=(const ClFileReplacement&) = delete;

  // Creates the temporary file beside the target (a native path); false
  // when none can be made. The new file gets the target's permissions.
  bool Begin(const std::string& target);
  int Descriptor() const { return m_fd; }
  bool Write(const void* data, size_t size, unsigned long long offset);
  // Syncs, closes and renames over the target; false (and the target kept)
  // on any failure.
  bool Commit();
  void Abandon();

 private:
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
};
