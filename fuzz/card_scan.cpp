// The memory-card scan over a volume the input describes: folders, files,
// FIFOs and symbolic links (inward, outward, to the disk's root, to raw targets)
// with names that may hold '\' and "..". Beside the volume lie pictures it
// must never reach. Every picture the scan lists must resolve, as the
// program opens it, to a file inside the volume.
//
// The input is a list of operations, each: kind, parent folder, name
// (length byte, then its bytes; '/' reads as '\', NUL as '.'), and for a
// link the kind of target (and a raw target as a second name).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "wizard/dialogs/card_scan.h"

namespace {

constexpr size_t kMaxOperations = 64;
constexpr size_t kMaxNameLength = 48;
enum Operation { kFolder, kFile, kLink, kFifo, kOperationCount };
enum LinkTarget { kOutsideFolder, kDiskRoot, kVolumeParent, kKnownFolder, kOutsideFile, kRawTarget, kTargetCount };

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_next >= m_size; }
  uint8_t Byte() { return m_next < m_size ? m_data[m_next++] : 0; }
  std::string Name() {
    const size_t length = Byte() % kMaxNameLength + 1;
    std::string name;
    for (size_t i = 0; i < length && !Empty(); ++i) {
      const char c = static_cast<char>(Byte());
      name += c == '/' ? '\\' : c == '\0' ? '.' : c;
    }
    return name;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_next = 0;
};

bool Creatable(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

void WriteFile(const std::string& path) {
  // Never through a link: the world outside the work folder stays as it is.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  const char bytes[] = "\xff\xd8 not a picture";
  [[maybe_unused]] const ssize_t written = write(fd, bytes, sizeof bytes - 1);
  close(fd);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A fresh work folder: base/volume, and beside it base/o with pictures.
std::string MakeWorkFolder() {
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/card-scan-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  const std::string base = RealPath(pattern);
  for (const char* folder : {"/volume", "/o", "/o/sub"}) mkdir((base + folder).c_str(), 0755);
  for (const char* file : {"/o/out.JPG", "/o/sub/out.JPG", "/out.JPG"}) WriteFile(base + file);
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = MakeWorkFolder();
  const std::string volume = base + "/volume";
  std::vector<std::string> folders{volume};
  Input in(data, size);
  for (size_t n = 0; n < kMaxOperations && !in.Empty(); ++n) {
    const int operation = in.Byte() % kOperationCount;
    const std::string parent = folders[in.Byte() % folders.size()];
    const std::string name = in.Name();
    if (!Creatable(name)) continue;
    const std::string path = parent + "/" + name;
    if (operation == kFolder) {
      if (mkdir(path.c_str(), 0755) == 0) folders.push_back(path);
    } else if (operation == kFile) {
      WriteFile(path);
    } else if (operation == kFifo) {
      mkfifo(path.c_str(), 0600);  // named like a picture, but no file to read
    } else {
      std::string target;
      switch (in.Byte() % kTargetCount) {
        case kOutsideFolder:
          target = base + "/o";
          break;
        case kDiskRoot:
          target = "/";
          break;
        case kVolumeParent:
          target = base;
          break;
        case kKnownFolder:
          target = folders[in.Byte() % folders.size()];
          break;
        case kOutsideFile:
          target = base + "/o/sub/out.JPG";
          break;
        default:
          target = in.Name();
          break;
      }
      if (!target.empty()) symlink(target.c_str(), path.c_str());
    }
  }

  const std::string inside = RealPath(volume) + "/";
  const std::string card = FindCardFolder(volume);
  if (!card.empty()) {
    const std::string realCard = RealPath(VrNativePath(card.c_str()));
    if (realCard.empty() || (realCard + "/").rfind(inside, 0) != 0) {
      std::fprintf(stderr, "card folder %s is %s, outside %s\n", card.c_str(), realCard.c_str(), inside.c_str());
      std::abort();
    }
    for (const std::string& picture : ListCardPictures(card)) {
      // As the program opens it.
      const std::string real = RealPath(VrNativePath(picture.c_str()));
      struct stat info {};
      if (real.empty() || real.rfind(inside, 0) != 0 || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "listed %s is %s, not a file inside %s\n", picture.c_str(), real.c_str(), inside.c_str());
        std::abort();
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
