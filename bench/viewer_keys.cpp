// The file viewer's keys on files that hold no usual lines: 2 GiB of zeros without a line feed,
// and 2 GiB of 1,000,000-byte lines (both made sparsely), against the same keys on 8 MB of
// ordinary text. Each run opens the viewer (the first screen), gives the keys, and stops where
// the viewer waits for the next one; "Open" alone is the first screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/list_model.h"
#include "bench_text.h"
#include "browser/viewer.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

namespace {

constexpr off_t kHuge = off_t{1} << 31;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

void removeAll() {
  for (const char* n : {"/ZEROS.TXT", "/MEGA.TXT", "/TEXT.TXT"}) ::unlink((benchDir() + n).c_str());
  ::rmdir(benchDir().c_str());
}

const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  dir = makeBenchDirectory("viewkeys");
  std::atexit(removeAll);
  int fd = ::open((dir + "/ZEROS.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, kHuge) != 0) std::abort();
  ::close(fd);
  fd = ::open((dir + "/MEGA.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, kHuge) != 0) std::abort();
  for (off_t at = 999999; at < kHuge; at += 1000000)
    if (::pwrite(fd, "\n", 1, at) != 1) std::abort();
  ::close(fd);
  writeBenchText(dir + "/TEXT.TXT", 8LL << 20);
  return dir;
}

void viewKeys(benchmark::State& state, const char* file, const std::vector<uint16_t>& keys) {
  const std::string& dir = setUp();
  std::string name(file);
  name.resize(12, ' ');
  long closed = 0;  // runs that ended otherwise than waiting for the next key
  for (auto _ : state) {
    state.PauseTiming();
    harnessReset();
    platformStart(PlatformMode::headless);
    settings = builtInSettings;
    menuColor = settings.colorMark;
    windowStackReset();
    mouse = MouseState{};
    mouseReset();
    mouseShow();
    harnessMapDrive('C', dir);
    setPageEntry(0, name.c_str(), statusPlain, 0x07);
    moveTo(layout.listTop, 1);
    for (uint16_t k : keys) harnessKey(k);
    state.ResumeTiming();
    try {
      viewFile();
      ++closed;
    } catch (const HarnessInputExhausted&) {
    }
    state.PauseTiming();
    platformEnd();
    state.ResumeTiming();
  }
  state.counters["closed"] = double(closed);
  if (closed) state.SkipWithError("the viewer closed before the keys were done");
}

const char* const kFiles[] = {"ZEROS.TXT", "MEGA.TXT", "TEXT.TXT"};

void BM_Open(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {}); }
void BM_End(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyEnd}); }
void BM_PgDn(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyPgDn}); }
void BM_Down(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyDown}); }
void BM_EndHome(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyEnd, keyHome}); }
void BM_EndPgUp(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyEnd, keyPgUp}); }
void BM_EndUp(benchmark::State& state) { viewKeys(state, kFiles[state.range(0)], {keyEnd, keyUp}); }

// 0: 2 GiB of zeros, 1: 2 GiB of 1,000,000-byte lines, 2: 8 MB of text.
#define QM_VIEW_BENCH(fn) BENCHMARK(fn)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)
QM_VIEW_BENCH(BM_Open);
QM_VIEW_BENCH(BM_End);
QM_VIEW_BENCH(BM_PgDn);
QM_VIEW_BENCH(BM_Down);
QM_VIEW_BENCH(BM_EndHome);
QM_VIEW_BENCH(BM_EndPgUp);
QM_VIEW_BENCH(BM_EndUp);

}  // namespace

BENCHMARK_MAIN();
