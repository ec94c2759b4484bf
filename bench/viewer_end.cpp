// The file viewer on a 1 GiB text file: open it, End (the last line on the bottom row), Esc.
// The file is made sparsely: text at its start and its end, a hole of zero bytes in between.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/list_model.h"
#include "browser/listing.h"
#include "browser/viewer.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

namespace {

constexpr long long kFileBytes = 1LL << 30;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

void removeAll() {
  if (benchDir().empty()) return;
  ::unlink((benchDir() + "/BIG.TXT").c_str());
  ::rmdir(benchDir().c_str());
}

std::string lines(int count, const char* tag) {
  std::string out;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%s line %06d of the text\n", tag, i);
    out += line;
  }
  return out;
}

const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qm-view-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  dir = templ;
  std::atexit(removeAll);
  int fd = ::open((dir + "/BIG.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  std::string head = lines(2000, "head");
  std::string tail = lines(2000, "tail");
  tail.pop_back();  // the last line ends the file
  if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) std::abort();
  if (::pwrite(fd, tail.data(), tail.size(), kFileBytes - static_cast<long long>(tail.size())) !=
      static_cast<ssize_t>(tail.size()))
    std::abort();
  ::close(fd);
  return dir;
}

// Every run starts from a fresh headless platform, mouse and window stack, as the list leaves
// them when it opens the viewer: a run that finds the state of the run before closes the viewer at
// once and measures nothing. The bottom row is blanked first, so the check sees this run's End.
void BM_ViewerEnd(benchmark::State& state) {
  const std::string& dir = setUp();
  const char name[] = "BIG.TXT     ";
  long closed = 0;  // runs that ended otherwise than waiting for the key after End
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
    setPageEntry(0, name, statusPlain, 0x07);
    for (uint8_t col = 0; col < 80; ++col) pokeCell(23, col, ' ', 0x07);
    moveTo(layout.listTop, 1);
    harnessKey(keyEnd);
    state.ResumeTiming();
    try {
      viewFile();
      ++closed;
    } catch (const HarnessInputExhausted&) {
    }
    state.PauseTiming();
    const bool atEnd = harnessRowText(23).rfind("tail line 001999", 0) == 0;
    platformEnd();
    if (!atEnd) {
      state.SkipWithError("the last line is not on the bottom row");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["closed"] = double(closed);
  if (closed) state.SkipWithError("the viewer closed before End was shown");
}

BENCHMARK(BM_ViewerEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
