// Entries named like pictures that are no regular files: a FIFO without a
// writer (opening it for reading waits for one, reading it waits for
// data), links to the terminal multiplexer (reading waits for input) and to
// an endless device, and such a device itself. A reader that takes any of
// them for a file blocks for ever or reads without end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/pump_until.h"

namespace vrtest {

// The entries, made in `folder` (the device itself is not), each with a
// picture's extension and without one; empty when one could not be made.
inline std::vector<std::string> MakeNotFiles(const std::string& folder) {
  std::vector<std::string> made;
  for (const char* extension : {".jpg", ""}) {
    const std::string fifo = folder + "/photo" + extension;
    const std::string terminal = folder + "/terminal" + extension;
    const std::string endless = folder + "/endless" + extension;
    if (mkfifo(fifo.c_str(), 0600) != 0 || symlink("/dev/ptmx", terminal.c_str()) != 0 ||
        symlink("/dev/zero", endless.c_str()) != 0)
      return {};
    made.insert(made.end(), {fifo, terminal, endless});
  }
  made.push_back("/dev/zero");
  return made;
}

// Runs `call` on a thread of its own and waits for it with the tests'
// patience. False when it did not end in time: the thread is left blocked
// (it owns everything it uses), and the test fails instead of hanging.
inline bool EndsInTime(const std::function<bool()>& call, bool* result) {
  struct State {
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
  };
  auto state = std::make_shared<State>();
  std::thread([state, call] {
    state->result = call();
    state->done = true;
  }).detach();
  if (!WaitUntil([&] { return state->done.load(); })) return false;
  *result = state->result;
  return true;
}

}  // namespace vrtest
