// Runs the benchmarks and then prints each goal's ratio between the
// store's own timing and its peer's, measured in this same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Keyed by full name, a later run of the same name replacing the earlier one. The time is in
    // the run's own unit, so both sides of a ratio must use the same unit.
    for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Ratios wait until the end because either side of a pair may be reported first.
  void Finalize() override {
    ConsoleReporter::Finalize();
    // The names carry the /real_time suffix that UseRealTime adds; without it the lookup would
    // find nothing.
    Ratio("linked decode / FreeImage decode + area scale (goal <= 1.1)", "BM_LinkedImageDecode/real_time",
          "BM_PeerDecodeAndAreaScale/real_time");
    Ratio("thumbnail of an unloaded photo / full decode (goal <= 0.2)", "BM_ThumbnailOfUnloadedPhoto/real_time",
          "BM_FullDecode/real_time");
  }

 private:
  void Ratio(const char* label, const std::string& ours, const std::string& peer) {
    const auto a = m_times.find(ours);
    const auto b = m_times.find(peer);
    // A filter may leave out one side, in which case no ratio is printed.
    if (a == m_times.end() || b == m_times.end() || b->second <= 0) return;
    std::printf("%-64s %.3f\n", label, a->second / b->second);
  }
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
