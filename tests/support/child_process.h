// Runs this test binary again as a child process, restricted to some tests
// and with extra environment variables (in place of those of the same name); the child's tests check the
// variables and do their part only when they are set.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vrtest {

// Starts the child; returns its process id, or -1.
inline pid_t StartSelf(const std::string& filter, const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + filter};
  // An extra variable takes the place of one of the same name.
  auto overridden = [&](const char* entry) {
    for (const std::string& extra : extraEnvironment) {
      const size_t name = extra.find('=');
      if (name != std::string::npos && std::strncmp(entry, extra.c_str(), name + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!overridden(*entry)) environment.emplace_back(*entry);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return child;
}

// Waits for the child; its exit status, or -1 when it did not exit normally.
inline int WaitChild(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int RunSelf(const std::string& filter, const std::vector<std::string>& extraEnvironment) {
  return WaitChild(StartSelf(filter, extraEnvironment));
}

}  // namespace vrtest
