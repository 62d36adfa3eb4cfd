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
#include "imaging/picture_reader_formats.h"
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

TEST(ReaderRequestLimits, TheProgramSetsTheLimitsOfAWaitingReaderFromItsBytesThenItsPicture) {
  WaitingProcess reader;
  ASSERT_GT(reader.Pid(), 0);
  ASSERT_TRUE(vrtest::WaitUntil([&] { return reader.Waits(); }));
  // Its hard limits, as a reader's ceilings, stay.
  rlimit ceiling{600, 600};
  ASSERT_EQ(prlimit(reader.Pid(), RLIMIT_CPU, &ceiling, nullptr), 0);
  const rlimit dataBefore = Soft(reader.Pid(), RLIMIT_DATA);
  constexpr uint64_t kBytes = 100 * 1024;
  ClReaderRequestLimits limits;
  ASSERT_TRUE(LimitReaderRequest(reader.Pid(), FIF_PNG, kBytes, kMaxBitmapPixels, &limits));
  EXPECT_EQ(limits.mostPixels, MostPixelsOfInput(FIF_PNG, kBytes, kMaxBitmapPixels));
  // The header's read: a second or two of processor time.
  rlimit cpu = Soft(reader.Pid(), RLIMIT_CPU);
  EXPECT_GE(cpu.rlim_cur, 1u);
  EXPECT_LE(cpu.rlim_cur, 2u);
  EXPECT_EQ(cpu.rlim_max, 600u);
  LimitReaderToPicture(limits, kPhotoPixels, 0);
  cpu = Soft(reader.Pid(), RLIMIT_CPU);
  EXPECT_GE(cpu.rlim_cur, 4u);
  EXPECT_LE(cpu.rlim_cur, 5u);
  // A picture beyond what the bytes hold counts as what they hold.
  LimitReaderToPicture(limits, kMaxBitmapPixels, 0);
  EXPECT_LE(Soft(reader.Pid(), RLIMIT_CPU).rlim_cur,
            (ReaderProcessorAllowanceMs(limits.mostPixels, kBytes) + 999) / 1000 + 1);
#if !defined(VR_PICTURE_READER_THREAD_SANITIZED)
  // The data: what it holds, the headroom and the picture's bytes.
  LimitReaderToPicture(limits, kPhotoPixels, 0);
  const rlimit data = Soft(reader.Pid(), RLIMIT_DATA);
  const uint64_t expected =
      limits.dataAtRequest + kReaderHeadroomBytes + kPhotoPixels * kReaderBytesPerPixel + kBytes * 4;
  EXPECT_EQ(data.rlim_cur, expected);
  EXPECT_EQ(data.rlim_max, dataBefore.rlim_max);
  EXPECT_GT(limits.dataAtRequest, 0u);
#else
  (void)dataBefore;
#endif
}
