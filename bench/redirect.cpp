// Redirect>file of an 80 MB text file in mode 2 (the dialog answered, the cleaned copy written
// into a new file on the drive) against `cat -s` on the same file in the same run. The file is
// QM_BENCH_FILE when set (bench/qmcl.sh hands over its own), otherwise one made in a temporary
// directory; whatever this program makes is removed at exit.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/list_model.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "print/redirect.h"
#include "settings/settings_record.h"

#include "bench_ratios.h"
#include "bench_text.h"

namespace {

constexpr long long kFileBytes = 80LL * 1000 * 1000;

struct Files {
  std::string dir;     // the directory mapped as drive C:
  std::string name;    // the source's name in it
  bool made = false;   // this program made the directory
};

Files& files() {
  static Files f;
  return f;
}

std::string targetPath() { return files().dir + "/REDIR.TXT"; }

void removeAll() {
  ::unlink(targetPath().c_str());
  if (!files().made) return;
  ::unlink((files().dir + "/" + files().name).c_str());
  ::rmdir(files().dir.c_str());
}

// Text lines with CR LF ends and runs of empty lines for mode 2 to squeeze.
const Files& setUp() {
  Files& f = files();
  if (!f.dir.empty()) return f;
  std::atexit(removeAll);
  if (const char* given = std::getenv("QM_BENCH_FILE"); given && *given) {
    const std::string path = given;
    const size_t slash = path.find_last_of('/');
    f.dir = slash == std::string::npos ? "." : path.substr(0, slash);
    f.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return f;
  }
  f.dir = makeBenchDirectory("redirect");
  f.name = "TEXT.TXT";
  f.made = true;
  writeBenchText(f.dir + "/" + f.name, kFileBytes);
  return f;
}

long long sizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The source's name in the first cell of the list page, under the cursor.
void putNameUnderCursor(const std::string& name) {
  setPageEntry(0, name.c_str(), statusPlain, 0x07);
  placeCursor(0);
}

void BM_RedirectModeTwo(benchmark::State& state) {
  const Files& f = setUp();
  const long long sourceBytes = sizeOf(f.dir + "/" + f.name);
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  settings.printMode = 2;
  windowStackReset();
  menuColor = settings.colorMark;
  harnessMapDrive('C', f.dir);
  harnessSelectStart('C', "\\");
  long long outBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(targetPath().c_str());
    putNameUnderCursor(f.name);
    harnessText("REDIR.TXT");
    harnessKey(keyEnter);
    state.ResumeTiming();
    redirectFile();
    state.PauseTiming();
    outBytes = sizeOf(targetPath());
    state.ResumeTiming();
    if (outBytes == 0) {
      state.SkipWithError("nothing was written");
      break;
    }
  }
  state.counters["outBytes"] = static_cast<double>(outBytes);
  state.SetBytesProcessed(state.iterations() * sourceBytes);
  harnessResetDrives();
  platformEnd();
}

void BM_CatSqueezeCommand(benchmark::State& state) {
  const Files& f = setUp();
  const std::string command = "cat -s '" + f.dir + "/" + f.name + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * sizeOf(f.dir + "/" + f.name));
}

BENCHMARK(BM_RedirectModeTwo)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CatSqueezeCommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv, {{"BM_RedirectModeTwo", "BM_CatSqueezeCommand"}});
}
