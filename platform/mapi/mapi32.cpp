// MAPI32.dll: the simple mail interface over the desktop's "xdg-email".
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/native_path.h"

namespace {

constexpr int kWaitMilliseconds = 10000;
constexpr int kPollMilliseconds = 20;
constexpr int kExecFailed = 127;

// The file's absolute path, empty when it does not exist.
std::string AbsolutePath(const char* path) {
  if (!path || !*path) return {};
  const std::string native = VrNativePath(path);
  char* resolved = realpath(native.c_str(), nullptr);
  if (!resolved) return {};
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

// Runs the mail program on the arguments without a shell. An intermediate
// process waits for it up to the limit and then leaves it running (to be
// adopted by init), so nothing is left for this process to reap. True when
// the program ended with 0 or still runs at the limit.
bool RunMailProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t waiter = fork();
  if (waiter < 0) return false;
  if (waiter == 0) {
    const pid_t program = fork();
    if (program < 0) _exit(1);
    if (program == 0) {
      execvp(argv[0], argv.data());
      _exit(kExecFailed);
    }
    for (int waited = 0; waited < kWaitMilliseconds; waited += kPollMilliseconds) {
      int status = 0;
      const pid_t ended = waitpid(program, &status, WNOHANG);
      if (ended == program) _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
      if (ended < 0) _exit(1);
      const timespec pause{0, kPollMilliseconds * 1000000L};
      nanosleep(&pause, nullptr);
    }
    _exit(0);  // still running: the user is writing the message
  }
  int status = 0;
  while (waitpid(waiter, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS,
                                                                     ULONG) {
  if (!message) return MAPI_E_FAILURE;
  const char* own = std::getenv("VR_XDG_EMAIL");
  std::vector<std::string> arguments{own && *own ? own : "xdg-email"};
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    if (!message->lpFiles) return MAPI_E_FAILURE;
    const std::string path = AbsolutePath(message->lpFiles[i].lpszPathName);
    if (path.empty()) return MAPI_E_ATTACHMENT_NOT_FOUND;
    arguments.push_back("--attach");
    arguments.push_back(path);
  }
  return RunMailProgram(arguments) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}
