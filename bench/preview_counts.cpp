// The page-count preview's counting of an 80 MB text file, in mode 0: "FirstBlock" counts the
// file's first 22,800 bytes (the first block the preview reads, whose page ends are the first
// figures it shows), "Whole" counts all of it. The first figure's update comes after FirstBlock's
// time; Whole shows how long the figures keep growing; WholeOnSheets is Whole on a route that lays
// out its own sheets. "Window" is the whole preview of the 80 MB
// file, its window and all four modes, with the share counted drawn as it counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ratios.h"
#include "bench_text.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "print/print_menu.h"
#include "settings/settings_record.h"

namespace {

constexpr long long kFileBytes = 80LL * 1000 * 1000;
constexpr long kBlock = 22800;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

void removeAll() {
  ::unlink((benchDir() + "/WHOLE.TXT").c_str());
  ::unlink((benchDir() + "/FIRST.TXT").c_str());
  ::rmdir(benchDir().c_str());
}

const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  dir = makeBenchDirectory("preview");
  std::atexit(removeAll);
  writeBenchText(dir + "/WHOLE.TXT", kFileBytes);
  FILE* in = std::fopen((dir + "/WHOLE.TXT").c_str(), "rb");
  FILE* out = std::fopen((dir + "/FIRST.TXT").c_str(), "wb");
  if (!in || !out) std::abort();
  static char block[kBlock];
  if (std::fread(block, 1, kBlock, in) != size_t(kBlock) || std::fwrite(block, 1, kBlock, out) != size_t(kBlock))
    std::abort();
  std::fclose(in);
  std::fclose(out);
  return dir;
}

void count(benchmark::State& state, const char* name, bool ownSheets = false) {
  const std::string& dir = setUp();
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  harnessMapDrive('C', dir);
  harnessPrinterPageWidth(ownSheets);
  uint16_t pages = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pages = countPagesOf(name, 0));
  state.counters["pages"] = pages;
  platformEnd();
}

void BM_PreviewWindow(benchmark::State& state) {
  const std::string& dir = setUp();
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  harnessMapDrive('C', dir);
  for (auto _ : state) {
    harnessKey(0x1C0D);  // Enter closes the window once the counts are done
    previewPageCounts("WHOLE.TXT");
  }
  platformEnd();
}

void BM_PreviewFirstBlock(benchmark::State& state) { count(state, "FIRST.TXT"); }
void BM_PreviewWhole(benchmark::State& state) { count(state, "WHOLE.TXT"); }
// The same count on a route that lays out its own sheets (a rendered page): the formatter's bytes
// are laid out as that route's printer lays them out. Its peer is BM_PreviewWhole.
void BM_PreviewWholeOnSheets(benchmark::State& state) { count(state, "WHOLE.TXT", true); }

}  // namespace

BENCHMARK(BM_PreviewFirstBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewWholeOnSheets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv, {{"BM_PreviewWholeOnSheets", "BM_PreviewWhole"}});
}
