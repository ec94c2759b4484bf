// Copying a 1 GiB file: the copy engine of the marked-files menu (its 22,800-byte read-write
// loop through the DOS file handles, started with the keys a user types) against `cp` on the
// same file in the same run, by wall time. The file is written with real data once and removed
// at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/list_model.h"
#include "browser/file_ops.h"
#include "browser/listing.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

#include "bench_ratios.h"

namespace {

constexpr long long kFileBytes = 1LL << 30;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

void removeAll() {
  const std::string& dir = benchDir();
  if (dir.empty()) return;
  ::unlink((dir + "/BIG.DAT").c_str());
  ::unlink((dir + "/TEMP/BIG.DAT").c_str());
  ::unlink((dir + "/CP.DAT").c_str());
  ::rmdir((dir + "/TEMP").c_str());
  ::rmdir(dir.c_str());
}

// The directory with BIG.DAT (1 GiB of varied bytes) and an empty TEMP, made once.
const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qm-copy-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  dir = templ;
  std::atexit(removeAll);
  ::mkdir((dir + "/TEMP").c_str(), 0755);
  int fd = ::open((dir + "/BIG.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  for (long long done = 0; done < kFileBytes; done += static_cast<long long>(block.size())) {
    block[0] = static_cast<char>(done >> 20);
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  }
  ::close(fd);
  return dir;
}

// A headless screen over the directory as drive C:, with BIG.DAT marked in the first cell.
void startEngine(const std::string& dir) {
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  windowStackReset();
  menuColor = settings.colorMark;
  harnessMapDrive('C', dir);
}

void markBigFile() {
  const char name[] = "BIG.DAT     ";
  listState = ListState{};
  setPageEntry(0, name, statusMarked, 0x07);
  listState.listNotEmpty = 1;
  listState.lastCellRow = layout.listTop;
  listState.lastCellCol = 1;
  listState.totalCount = 1;
  listState.nextIndex = 2;
  moveTo(layout.listTop, 1);
}

void BM_CopyEngine(benchmark::State& state) {
  const std::string& dir = setUp();
  startEngine(dir);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink((dir + "/TEMP/BIG.DAT").c_str());
    markBigFile();
    harnessText("TEMP");
    harnessKey(keyEnter);
    state.ResumeTiming();
    copyMarked(false);
    state.PauseTiming();
    struct stat st;
    if (::stat((dir + "/TEMP/BIG.DAT").c_str(), &st) != 0 || st.st_size != kFileBytes) {
      state.SkipWithError("the copy is not whole");
      break;
    }
    state.ResumeTiming();
  }
  ::unlink((dir + "/TEMP/BIG.DAT").c_str());
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  platformEnd();
}

void BM_CpCommand(benchmark::State& state) {
  const std::string& dir = setUp();
  const std::string command = "cp '" + dir + "/BIG.DAT' '" + dir + "/CP.DAT'";
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink((dir + "/CP.DAT").c_str());
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  ::unlink((dir + "/CP.DAT").c_str());
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(BM_CopyEngine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CpCommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv, {{"BM_CopyEngine", "BM_CpCommand"}});
}
