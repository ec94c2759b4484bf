// Benchmarks that set the program against a peer (another command, or another path of the
// program): every benchmark is registered with UseRealTime, so that a peer that works in a child
// process is measured by the wall time it takes, and the comparisons are printed at the end as
// ratios of this run's wall times.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Wall time per iteration in milliseconds, by benchmark name and arguments ("BM_X/2").
  std::map<std::string, double> wallMs;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      wallMs[name] = r.real_accumulated_time * 1e3 / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the benchmarks chosen on the command line, then prints "subject / peer" for each pair
// whose two benchmarks both ran.
inline int runBenchmarksWithRatios(int argc, char** argv,
                                   const std::vector<std::pair<const char*, const char*>>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool heading = false;
  for (const auto& [subject, peer] : pairs) {
    const auto a = reporter.wallMs.find(subject);
    const auto b = reporter.wallMs.find(peer);
    if (a == reporter.wallMs.end() || b == reporter.wallMs.end() || b->second <= 0) continue;
    if (!heading) std::printf("\nratios of wall time, this run:\n");
    heading = true;
    std::printf("  %-32s / %-32s %6.2f\n", subject, peer, a->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
