// The main screen over a directory of 1,900 and of 20,000 files: the first complete screen (the
// directory read cold, sorted, the first page drawn with its today tests, the frame), a rescan
// (Ctrl-R: the same with the directory's names already known), a page turned with PgDn and PgUp,
// and the bytes a cursor move sends to the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "browser/list_loop.h"
#include "browser/listing.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/screen_output.h"
#include "platform/video.h"
#include "settings/settings_record.h"

namespace {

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

// n files with 8.3 names in an order that the sort has to work on.
const std::string& tree(long n) {
  auto it = trees().find(n);
  if (it != trees().end()) return it->second;
  if (trees().empty()) std::atexit(removeTrees);
  char templ[] = "/tmp/qm-bench-browse-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  const char* exts[] = {"TXT", "DOC", "BAT", "C", "H", ""};
  for (long i = 0; i < n; ++i) {
    unsigned scrambled = static_cast<unsigned>((i * 7919L) % n);
    char name[64];
    std::snprintf(name, sizeof name, "%s/N%05u%s%s", templ, scrambled, *exts[i % 6] ? "." : "",
                  exts[i % 6]);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    if (::write(fd, "text\n", 5) != 5) std::abort();
    ::close(fd);
  }
  return trees().emplace(n, templ).first->second;
}

void startHeadless() {
  harnessReset();
  platformStart(PlatformMode::headless);
  settings = builtInSettings;
  windowStackReset();
  mouse = MouseState{};
  mouseReset();
  listState = ListState{};
  listState.infoDisplay = 1;
  takeDateTimeSnapshot();
}

// The screen rebuild of the command loop.
void rebuildScreen() {
  menuColor = settings.colorMark;
  console.attr = settings.colorNormal;
  console.transparentSpaces = 0;
  setWindow(0, 0, 24, 79);
  clearWindow();
  drawTitleBox();
  readDirectory();
  showFirstPage();
  drawMenuBar();
  drawTitleLine();
  moveTo(layout.listTop, layout.listLeft);
}

void BM_FirstScreen(benchmark::State& state) {
  const std::string& dir = tree(state.range(0));
  startHeadless();
  for (auto _ : state) {
    harnessResetDrives();  // nothing of the directory is known yet
    harnessMapDrive('C', dir);
    rebuildScreen();
    benchmark::DoNotOptimize(screenCells[0]);
  }
  state.counters["entries"] = listState.totalCount;
  platformEnd();
}
BENCHMARK(BM_FirstScreen)->Arg(1900)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Rescan(benchmark::State& state) {
  const std::string& dir = tree(state.range(0));
  startHeadless();
  harnessMapDrive('C', dir);
  rebuildScreen();
  for (auto _ : state) {
    rebuildScreen();
    benchmark::DoNotOptimize(screenCells[0]);
  }
  platformEnd();
}
BENCHMARK(BM_Rescan)->Arg(1900)->Arg(20000)->Unit(benchmark::kMillisecond);

// One PgDn or PgUp in the list: the page cleared and drawn again from another entry.
void BM_PageTurn(benchmark::State& state) {
  const std::string& dir = tree(state.range(0));
  startHeadless();
  harnessMapDrive('C', dir);
  rebuildScreen();
  long turns = 0;
  for (auto _ : state) {
    harnessKey(turns++ % 2 ? keyPgUp : keyPgDn);
    listLoop();
    benchmark::DoNotOptimize(screenCells[0]);
  }
  platformEnd();
}
BENCHMARK(BM_PageTurn)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Bytes sent to a 16-colour UTF-8 terminal for one Down in the list (the old cell repainted,
// the bar on the new one, the information line of the new entry).
void BM_CursorMoveBytes(benchmark::State& state) {
  const std::string& dir = tree(1900);
  startHeadless();
  harnessMapDrive('C', dir);
  rebuildScreen();
  ScreenOutput output;
  output.setProfile(TermProfile{});
  ScreenImage image{screenCells, false, 0, 0, 0xFFFF, 0x7700, false, 0, 0, false};
  std::string bytes;
  harnessKey(keyEsc);
  listLoop();
  output.render(image, bytes);
  size_t total = 0, moves = 0;
  for (auto _ : state) {
    harnessKey(moves % 36 < 18 ? keyDown : keyUp);
    harnessKey(keyEsc);
    listLoop();
    bytes.clear();
    output.render(image, bytes);
    total += bytes.size();
    ++moves;
  }
  state.counters["bytes_per_move"] = moves ? static_cast<double>(total) / moves : 0;
  platformEnd();
}
BENCHMARK(BM_CursorMoveBytes);

}  // namespace

BENCHMARK_MAIN();
