// Printing an 80 MB text file from the browser: the print job (the marked file of a real list
// page, the status window, the per-byte error test and Esc poll, the end of the job) against the
// print engine alone over the same file (header, startFile, the formatter's block routine,
// endFile) and against qmcl printing it (a child process, by wall time), all to a file target
// named by QUILPRN, in the same run. Then the page-count preview
// of the same file: each print mode's count, and the whole preview window. The files are made in
// a temporary directory and removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/list_cursor.h"
#include "browser/listing.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/print_job.h"
#include "print/print_menu.h"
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

std::string outPath() { return benchDir() + "/OUT.PRN"; }
std::string textPath() { return benchDir() + "/DRIVE/TEXT.TXT"; }

void removeAll() {
  const std::string& dir = benchDir();
  if (dir.empty()) return;
  ::unlink(textPath().c_str());
  ::unlink(outPath().c_str());
  ::rmdir((dir + "/DRIVE").c_str());
  ::rmdir(dir.c_str());
}

// The text of the engine's own benchmark: words, tabs, empty lines, a few long lines and box
// characters, CR LF line ends.
const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  dir = makeBenchDirectory("job");
  std::atexit(removeAll);
  if (::mkdir((dir + "/DRIVE").c_str(), 0755) != 0) std::abort();
  writeBenchText(textPath(), kFileBytes);
  return dir;
}

long long outSize() {
  struct stat st;
  return ::stat(outPath().c_str(), &st) == 0 ? st.st_size : 0;
}

// A headless program over the drive that holds the file, printing to the file target.
void startProgram() {
  harnessReset();
  platformStart(PlatformMode::headless);
  harnessPrinterCapture(false);
  setenv("QUILPRN", outPath().c_str(), 1);
  resetSettings();
  resetConsole();
  resetBrowser();
  resetPrintEngine();
  mouseReset();
  listState.infoDisplay = 1;
  harnessMapDrive('C', benchDir() + "/DRIVE");
  harnessSelectStart('C', "\\");
  takeDateTimeSnapshot();
  console.attr = settings.colorNormal;
  setWindow(0, 0, 24, 79);
  clearWindow();
  drawTitleBox();
  readDirectory();
  showFirstPage();
  drawMenuBar();
  drawTitleLine();
  moveTo(layout.listTop, layout.listLeft);
}

void stopProgram() {
  unsetenv("QUILPRN");
  harnessResetDrives();
  platformEnd();
}

// Mode 1 with the header: the print engine alone, as the engine's own benchmark drives it.
void BM_EngineModeOneWithHeader(benchmark::State& state) {
  setUp();
  startProgram();
  long long outBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(outPath().c_str());
    state.ResumeTiming();
    if (!printThroughEngine(textPath().c_str(), "TEXT.TXT")) {
      state.SkipWithError("the printer refused the job");
      break;
    }
    state.PauseTiming();
    outBytes = outSize();
    state.ResumeTiming();
  }
  state.counters["outBytes"] = static_cast<double>(outBytes);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  stopProgram();
}

// The same file marked on the list page and printed by the print job.
void BM_PrintJobModeOneWithHeader(benchmark::State& state) {
  setUp();
  startProgram();
  long long outBytes = 0;
  uint16_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(outPath().c_str());
    moveTo(layout.listTop, layout.listLeft);
    toggleMark();
    state.ResumeTiming();
    runPrintJob();
    state.PauseTiming();
    outBytes = outSize();
    pages = printState.pageNumber;
    state.ResumeTiming();
    if (prnError != 0 || outBytes == 0) {
      state.SkipWithError("the job did not print");
      break;
    }
  }
  state.counters["outBytes"] = static_cast<double>(outBytes);
  state.counters["pages"] = pages;
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  stopProgram();
}

// qmcl printing the same file with the built-in settings (mode 1 with the header).
void BM_QmclModeOneWithHeader(benchmark::State& state) {
  const std::string& dir = setUp();
  const std::string command = "cd '" + dir + "/DRIVE' && QUILPRN='" + outPath() + "' QUILDATA='" + dir +
                              "' QUILDRIVES='C=" + dir + "/DRIVE' '" QM_BINARY_DIR "/qmcl' TEXT.TXT" +
                              " < /dev/null > /dev/null 2>&1";
  long long outBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(outPath().c_str());
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("qmcl failed");
      break;
    }
    state.PauseTiming();
    outBytes = outSize();
    state.ResumeTiming();
  }
  state.counters["outBytes"] = static_cast<double>(outBytes);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// The count of one print mode, as the preview runs it.
void BM_PreviewCount(benchmark::State& state) {
  setUp();
  startProgram();
  const uint8_t mode = static_cast<uint8_t>(state.range(0));
  uint16_t pages = 0;
  for (auto _ : state) pages = countPagesOf("TEXT.TXT", mode);
  state.counters["pages"] = pages;
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  stopProgram();
}

// The whole preview window: the four counts, then the key that closes it.
void BM_PreviewAllModes(benchmark::State& state) {
  setUp();
  startProgram();
  for (auto _ : state) {
    harnessKey(keyEnter);
    previewPageCounts("TEXT.TXT");
  }
  state.SetBytesProcessed(state.iterations() * 4 * kFileBytes);
  stopProgram();
}

BENCHMARK(BM_EngineModeOneWithHeader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrintJobModeOneWithHeader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QmclModeOneWithHeader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PreviewCount)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewAllModes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"BM_PrintJobModeOneWithHeader", "BM_EngineModeOneWithHeader"},
                                  {"BM_PrintJobModeOneWithHeader", "BM_QmclModeOneWithHeader"}});
}
