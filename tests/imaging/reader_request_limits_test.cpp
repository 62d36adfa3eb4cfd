#include "imaging/reader_request_limits.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "imaging/bitmap_limits.h"
#include "imaging/free_image.h"
#include "imaging/picture_reader_protocol.h"
#include "imaging/process_figures.h"
#include "support/pump_until.h"

extern char** environ;

namespace {

constexpr uint64_t kPhotoPixels = 4000 * 3000;

// A process of this user that waits, as a reader waits for its request.
class WaitingProcess {
 public:
  WaitingProcess() {
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    if (posix_spawnp(&m_pid, "sleep", nullptr, nullptr, argv, environ) != 0) m_pid = -1;
  }
  ~WaitingProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  pid_t Pid() const { return m_pid; }
  // Whether it has started and waits (asleep).
  bool Waits() const {
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    return text.find("(sleep) S") != std::string::npos && RunningDataBytes(m_pid) > 0;
  }

 private:
  pid_t m_pid = -1;
};

rlimit Soft(pid_t pid, __rlimit_resource resource) {
  rlimit limit{};
  EXPECT_EQ(prlimit(pid, resource, nullptr, &limit), 0);
  return limit;
}

}  // namespace

TEST(ReaderRequestLimits, ProcessorTimeGrowsWithTheCodedBytesAndThePixelsFromAboutASecond) {
  const struct {
    const char* name;
    uint64_t pixels;
    uint64_t bytes;
    uint64_t atLeastMs;
    uint64_t atMostMs;
  } kCases[] = {
      // The header read of a small file: no time for what it claims.
      {"header of 200 KB", 0, 200 * 1024, 1000, 1100},
      {"small photo", 640 * 480, 60 * 1024, 1000, 1200},
      // A photo is given seconds (it takes a fraction of one).
      {"photo", kPhotoPixels, 5 << 20, 4000, 5500},
      // A flat arithmetic-coded picture: few bytes, many pixels.
      {"flat", kPhotoPixels, 2000, 3500, 4000},
      {"largest", kMaxBitmapPixels, 1 << 20, kMaxBitmapPixels / 4200, kMaxBitmapPixels / 4000 + 2000},
  };
  for (const auto& c : kCases) {
    const uint64_t ms = ReaderProcessorAllowanceMs(c.pixels, c.bytes);
    EXPECT_GE(ms, c.atLeastMs) << c.name;
    EXPECT_LE(ms, c.atMostMs) << c.name;
  }
}

TEST(ReaderRequestLimits, TheProgramSetsTheLimitsOfAWaitingReaderFromItsOwnFiguresAndOnlyLowersThem) {
  WaitingProcess reader;
  ASSERT_GT(reader.Pid(), 0);
  ASSERT_TRUE(vrtest::WaitUntil([&] { return reader.Waits(); }));
  // Its ceilings, as a reader sets them.
  rlimit ceiling{600, 600};
  ASSERT_EQ(prlimit(reader.Pid(), RLIMIT_CPU, &ceiling, nullptr), 0);
  constexpr uint64_t kBytes = 100 * 1024;
  // The program knows the input holds a photo at most.
  ClReaderRequestLimits limits;
  ASSERT_TRUE(LimitReaderRequest(reader.Pid(), kPhotoPixels, kBytes, &limits));
  // Its processor time for that photo, and the kernel's kill a second past
  // it, whatever the reader blocks.
  rlimit cpu = Soft(reader.Pid(), RLIMIT_CPU);
  EXPECT_GE(cpu.rlim_cur, 4u);
  EXPECT_LE(cpu.rlim_cur, 5u);
  EXPECT_EQ(cpu.rlim_max, cpu.rlim_cur + 1);
  EXPECT_EQ(limits.processorUntilMs, cpu.rlim_cur * 1000);
  // A smaller picture lowers both; a larger one, or gigabytes its decoder
  // says it holds, raise nothing.
  LimitReaderToPicture(&limits, 640 * 480, 0);
  cpu = Soft(reader.Pid(), RLIMIT_CPU);
  EXPECT_LE(cpu.rlim_cur, 2u);
  LimitReaderToPicture(&limits, kMaxBitmapPixels, uint64_t{6} << 30);
  EXPECT_EQ(Soft(reader.Pid(), RLIMIT_CPU).rlim_cur, cpu.rlim_cur);
#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
  // The data: what it holds, the headroom and the small picture's bytes,
  // soft and hard.
  const rlimit data = Soft(reader.Pid(), RLIMIT_DATA);
  const uint64_t expected = limits.dataAtRequest + kReaderHeadroomBytes + 640 * 480 * kReaderBytesPerPixel + kBytes * 4;
  EXPECT_EQ(data.rlim_cur, expected);
  EXPECT_EQ(data.rlim_max, data.rlim_cur);
  EXPECT_GT(limits.dataAtRequest, 0u);
#endif
}
