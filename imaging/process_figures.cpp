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

}  // namespace

uint64_t RunningProcessorMilliseconds(pid_t pid) {
  std::ifstream stat(ProcFile(pid, "stat"));
  std::string text;
  std::getline(stat, text);
  // The fields after the name, which ends with the last ')': state is the
  // third field, user and system time the 14th and 15th.
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  uint64_t user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 15) {
      system = std::strtoull(field.c_str(), nullptr, 10);
      break;
    }
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? (user + system) * kMillisecondsPerSecond / static_cast<uint64_t>(ticks) : 0;
}

uint64_t RunningDataBytes(pid_t pid) {
  std::ifstream status(ProcFile(pid, "status"));
  constexpr char kField[] = "VmData:";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, sizeof kField - 1, kField) == 0)
      return std::strtoull(line.c_str() + sizeof kField - 1, nullptr, 10) * kBytesPerKilobyte;
  }
  return 0;
}
