#include "imaging/reader_starter.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "imaging/descriptor_packets.h"
#include "imaging/picture_reader_protocol.h"

extern char** environ;

namespace {

#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
// A starter says it is ready, or starts a reader, well within this.
constexpr int kStarterAnswerMs = 5000;

// The starter of one reader program: running (its process and channel),
// or known to be none (the program is no starter: an older or a stand-in
// reader).
struct Starter {
  pid_t pid = -1;
  int channel = -1;
  bool none = false;
};

std::mutex g_lock;
std::map<std::string, Starter> g_starters;

// The next packet from the starter within the answer time: false when none
// came, or it was not a reply of `kind`.
bool Answer(const Starter& starter, uint32_t kind, ClPictureReply* reply) {
  pollfd wait{starter.channel, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wait, 1, kStarterAnswerMs)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return false;
  int stray = -1;
  const ssize_t n = ReceivePacket(starter.channel, reply, sizeof *reply, &stray);
  if (stray >= 0) close(stray);
  return n == static_cast<ssize_t>(sizeof *reply) && reply->magic == kPictureReaderMagic && reply->kind == kind;
}

// Ends a starter (it starts no more readers) and waits for it.
void End(Starter& starter) {
  if (starter.channel >= 0) close(starter.channel);
  if (starter.pid > 0) {
    ::kill(starter.pid, SIGKILL);
    while (waitpid(starter.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  starter.pid = -1;
  starter.channel = -1;
}

// Starts the starter of `program`: false, and the program known to have
// none, when it does not say it is a starter.
bool Launch(const std::string& program, Starter& starter) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  starter.pid = SpawnReaderProgram(program, ends[1], kPictureReaderStarter);
  close(ends[1]);
  starter.channel = ends[0];
  ClPictureReply ready{};
  if (starter.pid > 0 && Answer(starter, PICTURE_REPLY_STARTER_READY, &ready)) return true;
  End(starter);
  starter.none = true;
  return false;
}

// Whether `pid` is a child of this program's (running or ended, not yet
// waited for).
bool IsOwnChild(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// A reader started by the program's starter; -1 when it has none, or the
// starter failed (it is ended, and started again next time).
pid_t StartByStarter(const std::string& program, int channel) {
  std::lock_guard<std::mutex> hold(g_lock);
  Starter& starter = g_starters[program];
  if (starter.none || (starter.pid <= 0 && !Launch(program, starter))) return -1;
  const ClReaderStart start{kPictureReaderMagic, 0};
  ClPictureReply started{};
  if (!SendPacket(starter.channel, &start, sizeof start, channel) ||
      !Answer(starter, PICTURE_REPLY_STARTED, &started)) {
    End(starter);
    return -1;
  }
  const auto pid = static_cast<pid_t>(started.a);
  return pid > 0 && static_cast<uint64_t>(pid) == started.a && IsOwnChild(pid) ? pid : -1;
}
#endif

}  // namespace

pid_t SpawnReaderProgram(const std::string& program, int channel, const char* extra) {
  const std::string parent = std::to_string(getpid());
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()), const_cast<char*>(extra),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  pid_t child = -1;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) == 0) {
    // The reader starts with no signal blocked or ignored, whatever this
    // thread has blocked and the program ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Its error output goes nowhere (a decoder's complaints about a
    // damaged file help nobody), but in a sanitized build to this
    // program's, where the tests and the fuzzing see the reports.
#if defined(VR_PICTURE_READER_SANITIZED)
    constexpr bool kQuiet = false;
#else
    constexpr bool kQuiet = true;
#endif
    constexpr int kFirstFree = 3;
    const bool prepared =
        posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        (!kQuiet || posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0) &&
        posix_spawn_file_actions_addclosefrom_np(&actions, kFirstFree) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    if (prepared && posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

pid_t StartReaderProcess(const std::string& program, int channel) {
#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
  const pid_t started = StartByStarter(program, channel);
  if (started > 0) return started;
#endif
  return SpawnReaderProgram(program, channel, nullptr);
}
