#include "imaging/picture_reader/reader_starter.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader/reader_input.h"
#include "imaging/picture_reader_protocol.h"

namespace {

// Whether the process runs one thread: only such a process is copied whole
// by a clone of it (a thread of a library's would be missing in the copy,
// with whatever it held).
bool IsSingleThreaded() {
  std::ifstream status("/proc/self/status");
  constexpr char kField[] = "Threads:";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, sizeof kField - 1, kField) == 0) return std::atoi(line.c_str() + sizeof kField - 1) == 1;
  }
  return false;
}

}  // namespace

void ServeReaderStarts(int channel) {
  if (!IsSingleThreaded()) _exit(0);
  ClPictureReply ready{};
  ready.kind = PICTURE_REPLY_STARTER_READY;
  SendReply(channel, ready);
  for (;;) {
    ClReaderStart start{};
    int readerChannel = -1;
    const ssize_t received = ReceivePacket(channel, &start, sizeof start, &readerChannel);
    if (received <= 0) _exit(0);
    if (received != static_cast<ssize_t>(sizeof start) || start.magic != kPictureReaderMagic || readerChannel < 0) {
      if (readerChannel >= 0) close(readerChannel);
      _exit(0);
    }
    // A copy of this process, as a fork makes it, but a child of the
    // program's, which waits for it as for any reader it started.
    const long pid = syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) {
      // The reader: its channel in place of the starter's, which it never
      // holds.
      if (dup2(readerChannel, channel) != channel) _exit(kPictureReaderSetupStatus);
      close(readerChannel);
      return;
    }
    close(readerChannel);
    ClPictureReply started{};
    started.kind = PICTURE_REPLY_STARTED;
    started.a = pid > 0 ? static_cast<uint64_t>(pid) : 0;
    SendReply(channel, started);
  }
}
