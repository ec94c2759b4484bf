// Listing a large directory through find first / find next: long mixed-case host names, every
// one shown under its 8.3 alias. "Cold" reads the directory and makes the aliases first, as the
// first listing of a directory does; "Warm" lists a directory whose names are already known.
// "Names" lists as the browser does, taking names and kinds only (no file is looked up).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/harness.h"

namespace {

const char* kWords[] = {"Quarterly Report", "Meeting Notes", "Invoice Draft", "Project Alpha",
                        "Customer Letter", "Budget Overview", "Release Plan", "Travel Expenses"};

std::map<long, std::string>& trees() {
  static std::map<long, std::string> t;
  return t;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

void removeTrees() {
  for (auto& [n, dir] : trees()) nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A directory of n empty files named like "Quarterly Report 00042 (final).Docx".
const std::string& tree(long n) {
  auto it = trees().find(n);
  if (it != trees().end()) return it->second;
  if (trees().empty()) std::atexit(removeTrees);
  char templ[] = "/tmp/qm-bench-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  for (long i = 0; i < n; ++i) {
    char name[96];
    std::snprintf(name, sizeof name, "%s/%s %05ld (final).%s", templ, kWords[i % 8], i,
                  i % 3 == 0 ? "Docx" : i % 3 == 1 ? "txt" : "Markdown");
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  return trees().emplace(n, templ).first->second;
}

long listAll(uint16_t mask = 0) {
  FindData dta;
  dosSetDta(&dta);
  long count = 0;
  for (uint16_t rc = dosFindFirst("*.*", mask); rc == dosOk; rc = dosFindNext()) ++count;
  dosSetDta(nullptr);
  return count;
}

void listing(benchmark::State& state, bool cold, uint16_t mask = 0) {
  const long n = state.range(0);
  const std::string& dir = tree(n);
  harnessResetDrives();
  harnessMapDrive('C', dir);
  if (listAll() != n) {
    state.SkipWithError("wrong entry count");
    return;
  }
  for (auto _ : state) {
    if (cold) dosfs::clearCaches();
    benchmark::DoNotOptimize(listAll(mask));
  }
  state.SetComplexityN(n);
  state.counters["s_per_entry"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
  harnessResetDrives();
}

void BM_ListingCold(benchmark::State& state) { listing(state, true); }
void BM_ListingWarm(benchmark::State& state) { listing(state, false); }
void BM_ListingNamesCold(benchmark::State& state) { listing(state, true, dosFindNamesOnly); }
void BM_ListingNamesWarm(benchmark::State& state) { listing(state, false, dosFindNamesOnly); }

}  // namespace

BENCHMARK(BM_ListingCold)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingWarm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingNamesCold)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingNamesWarm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
