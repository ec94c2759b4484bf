// Printing an 80 MB text file: the print engine in mode 1 with the page header (formatter,
// channel and the file route of QUILPRN, with the per-byte error test of the print job) against
// `pr -l 66` and `cat -s` on the same file in the same run, by wall time. The same engine on the
// same 80 MB text in UTF-8 (its box lines and an accented word as UTF-8 characters) against it, on
// the file route and the pipe route (code page 437 out) and on the plain-text route (UTF-8 out, into the harness's
// capture). maxRssKiB shows that memory stays
// flat: the engine's buffers are fixed, whatever the file's size. The files are removed at exit.
// QM_BENCH_OUT names another target (QM_BENCH_OUT=/dev/null: the engine without the file system).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/run_state.h"
#include "platform/harness.h"
#include "platform/printer.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

#include "bench_engine.h"
#include "bench_ratios.h"
#include "bench_text.h"

namespace {

constexpr long long kFileBytes = 80LL * 1000 * 1000;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

void removeAll() {
  const std::string& dir = benchDir();
  if (dir.empty()) return;
  ::unlink((dir + "/TEXT.TXT").c_str());
  ::unlink((dir + "/UTF8.TXT").c_str());
  ::unlink((dir + "/OUT.PRN").c_str());
  ::rmdir(dir.c_str());
}

// A text file of varied lines: words, tabs, empty lines, a few long lines and box characters.
const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  dir = makeBenchDirectory("print");
  std::atexit(removeAll);
  writeBenchText(dir + "/TEXT.TXT", kFileBytes);
  writeBenchText(dir + "/UTF8.TXT", kFileBytes, true);
  return dir;
}

long maxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// `target`: QUILPRN, or none for the file OUT.PRN (or QM_BENCH_OUT).
void printToFileRoute(benchmark::State& state, const char* text, const char* target = nullptr) {
  const std::string& dir = setUp();
  harnessPrinterCapture(false);
  const std::string out = dir + "/OUT.PRN";
  setenv("QUILPRN", target ? target : getenv("QM_BENCH_OUT") ? getenv("QM_BENCH_OUT") : out.c_str(), 1);
  settings = builtInSettings;
  takeDateTimeSnapshot();
  long long outBytes = 0;
  const long rssBefore = maxRssKiB();
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(out.c_str());
    state.ResumeTiming();
    if (!printThroughEngine((dir + "/" + text).c_str(), out.c_str())) {
      state.SkipWithError("the printer refused the job");
      break;
    }
    state.PauseTiming();
    struct stat st;
    outBytes = ::stat(out.c_str(), &st) == 0 ? st.st_size : 0;
    state.ResumeTiming();
  }
  state.counters["outBytes"] = static_cast<double>(outBytes);
  state.counters["maxRssKiB"] = static_cast<double>(maxRssKiB());
  state.counters["rssGrowthKiB"] = static_cast<double>(maxRssKiB() - rssBefore);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  unsetenv("QUILPRN");
}

void BM_PrintEngineModeOneWithHeader(benchmark::State& state) { printToFileRoute(state, "TEXT.TXT"); }
void BM_PrintEngineUtf8ModeOneWithHeader(benchmark::State& state) { printToFileRoute(state, "UTF8.TXT"); }
// The pipe route: a command that reads everything.
void BM_PrintEnginePipeRoute(benchmark::State& state) { printToFileRoute(state, "TEXT.TXT", "|cat > /dev/null"); }
void BM_PrintEngineUtf8PipeRoute(benchmark::State& state) { printToFileRoute(state, "UTF8.TXT", "|cat > /dev/null"); }

// The plain-text route: what CUPS would get, into the capture (emptied before each run).
void printToTextRoute(benchmark::State& state, const char* text) {
  const std::string& dir = setUp();
  settings = builtInSettings;
  takeDateTimeSnapshot();
  for (auto _ : state) {
    state.PauseTiming();
    harnessResetPrinter();
    harnessPrinterTextRoute(true);
    state.ResumeTiming();
    if (!printThroughEngine((dir + "/" + text).c_str(), text)) {
      state.SkipWithError("the printer refused the job");
      break;
    }
  }
  state.counters["outBytes"] = static_cast<double>(harnessPrinterBytes().size());
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  harnessPrinterCapture(false);
}

void BM_PrintEngineTextRoute(benchmark::State& state) { printToTextRoute(state, "TEXT.TXT"); }
void BM_PrintEngineUtf8TextRoute(benchmark::State& state) { printToTextRoute(state, "UTF8.TXT"); }

void runCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_PrCommand(benchmark::State& state) {
  runCommand(state, "pr -l 66 '" + setUp() + "/TEXT.TXT' > /dev/null");
}

void BM_CatSqueezeCommand(benchmark::State& state) {
  runCommand(state, "cat -s '" + setUp() + "/TEXT.TXT' > /dev/null");
}

BENCHMARK(BM_PrintEngineModeOneWithHeader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintEngineUtf8ModeOneWithHeader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintEnginePipeRoute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintEngineUtf8PipeRoute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintEngineTextRoute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintEngineUtf8TextRoute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrCommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CatSqueezeCommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"BM_PrintEngineModeOneWithHeader", "BM_CatSqueezeCommand"},
                                  {"BM_PrintEngineUtf8ModeOneWithHeader", "BM_PrintEngineModeOneWithHeader"},
                                  {"BM_PrintEngineUtf8PipeRoute", "BM_PrintEnginePipeRoute"},
                                  {"BM_PrintEngineUtf8TextRoute", "BM_PrintEngineTextRoute"},
                                  {"BM_PrCommand", "BM_PrintEngineModeOneWithHeader"}});
}
