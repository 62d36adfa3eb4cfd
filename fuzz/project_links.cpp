// Projects whose linked pictures and sounds name what is no local file:
// devices, FIFOs, addresses, the decoding library's own protocol syntax,
// and files that name others (a playlist, a list of parts). The input is a
// project file in which "$0" to "$9" stand for such names; the host, asked
// to find a missing file, answers with more of them. The load must return
// (the run's time limit catches one that blocks) and must never reach the
// network: a name lookup or an internet socket stops the run at once.
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "memory_file.h"
#include "show_setup.h"

// Interposed for the whole process (the decoding library included): this
// load has no business on the network.
extern "C" int socket(int domain, int type, int protocol) {
  if (domain == AF_INET || domain == AF_INET6) __builtin_trap();
  using Real = int (*)(int, int, int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "socket"));
  return real(domain, type, protocol);
}

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo**) { __builtin_trap(); }

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr int kNameCount = 10;
// Answers the host gives before it gives up (each relink retries).
constexpr int kMaxAnswers = 4;

std::string g_folder;
std::string g_names[kNameCount];

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A folder of FIFOs named like a photo and a sound, a playlist naming an
// address, a list of parts naming a FIFO, and the names that use them.
void MakeNames() {
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/project-links-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  g_folder = pattern;
  const std::string photo = g_folder + "/photo.jpg";
  const std::string sound = g_folder + "/voice.wav";
  if (mkfifo(photo.c_str(), 0600) != 0 || mkfifo(sound.c_str(), 0600) != 0) std::abort();
  const std::string playlist = g_folder + "/list.m3u8";
  WriteText(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/a.wav\n#EXT-X-ENDLIST\n");
  const std::string parts = g_folder + "/parts.ffconcat";
  WriteText(parts, "ffconcat version 1.0\nfile 'voice.wav'\nfile 'http://127.0.0.1:9/b.wav'\n");
  const std::string names[kNameCount] = {
      "/dev/ptmx",         "/dev/zero", "/dev/tty", photo, sound, "http://127.0.0.1:9/probe.wav",
      "tcp://127.0.0.1:9", "pipe:0",    playlist,   parts,
  };
  for (int i = 0; i < kNameCount; ++i) g_names[i] = names[i];
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  });
}

// The input with every "$<digit>" replaced by its name.
std::string Substituted(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '$' && i + 1 < size && data[i + 1] >= '0' && data[i + 1] <= '9') {
      text += g_names[data[++i] - '0'];
    } else {
      text += static_cast<char>(data[i]);
    }
  }
  return text;
}

class LinkingProject : public ClProject {
 public:
  explicit LinkingProject(unsigned first) : m_next(first) {}
  using ClProject::LocateAudioFile;
  using ClProject::LocateImageFile;
  int LocateImageFile(char*, char* replacement) override { return Answer(replacement); }
  int LocateAudioFile(char*, char* replacement) override { return Answer(replacement); }

 private:
  int Answer(char* replacement) {
    if (m_answers++ >= kMaxAnswers) return 0;
    std::snprintf(replacement, MAX_PATH, "%s", g_names[m_next++ % kNameCount].c_str());
    return 1;
  }
  unsigned m_next;
  int m_answers = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartShow();
  MakeNames();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = Substituted(data, size);
  fuzz::MemoryFile input(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (input.GetPath().empty()) return 0;
  LinkingProject project(size > 0 ? data[size - 1] : 0);
  try {
    project.LoadFile(input.GetPath().c_str(), nullptr);
  } catch (const ClException&) {
  }
  return 0;
}
