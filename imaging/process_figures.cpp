#include "imaging/process_figures.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process_times.h"

namespace {

constexpr uint64_t kBytesPerKilobyte = 1024;

std::string ProcFile(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The state and processor time of /proc/<pid>/stat: false when it cannot
// be read.
bool ReadStat(pid_t pid, char* state, uint64_t* processorMs) {
  std::ifstream stat(ProcFile(pid, "stat"));
  std::string text;
  std::getline(stat, text);
  // The fields after the name, which ends with the last ')': state is the
  // third field, user and system time the 14th and 15th.
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  uint64_t user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 3) *state = field.empty() ? 0 : field[0];
    if (index == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 15) {
      system = std::strtoull(field.c_str(), nullptr, 10);
      const long ticks = sysconf(_SC_CLK_TCK);
      *processorMs = ticks > 0 ? (user + system) * kMillisecondsPerSecond / static_cast<uint64_t>(ticks) : 0;
      return true;
    }
  }
  return false;
}

// A "name: value" field of a /proc file, 0 when missing.
uint64_t ProcField(pid_t pid, const char* file, const char* name) {
  std::ifstream in(ProcFile(pid, file));
  const std::string key = std::string(name) + ":";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10);
  }
  return 0;
}

}  // namespace

uint64_t RunningProcessorMilliseconds(pid_t pid) {
  char state = 0;
  uint64_t processorMs = 0;
  return ReadStat(pid, &state, &processorMs) ? processorMs : 0;
}

uint64_t RunningDataBytes(pid_t pid) { return ProcField(pid, "status", "VmData") * kBytesPerKilobyte; }

ClProcessSample SampleProcess(pid_t pid) {
  ClProcessSample sample;
  sample.seen = ReadStat(pid, &sample.state, &sample.processorMs);
  // Every byte the process read, by any call: a reader that reads its
  // input is working even while its processor time stands still.
  if (sample.seen) sample.bytesRead = ProcField(pid, "io", "rchar");
  return sample;
}
