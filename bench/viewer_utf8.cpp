// The file viewer on 8 MB of UTF-8 text of mixed scripts (CJK, emoji and ZWJ sequences, combining
// marks, Greek, Cyrillic, Arabic), set against less on the same file in the same run: the first
// screen, End, PgDn and a one-line scroll. Each run of the viewer opens the file in the headless
// harness, draws the first screen, takes the key and renders the screen to the bytes a UTF-8
// terminal would get. less runs on a pseudo-terminal of 80x25 with long lines cut (-S, as the
// viewer shows them): its first screen is timed from its start until the 24th line is written,
// a key from the moment it is sent (the start and the first screen not counted) until the line it
// brings in is written. So the viewer's figures hold its opening and first screen besides the key,
// and less's do not. The ratios (viewer / less) come at the end; each is to stay at most 1.0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/list_model.h"
#include "bench_ratios.h"
#include "bench_text.h"
#include "browser/viewer.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/screen_output.h"
#include "platform/video.h"
#include "settings/settings_record.h"

namespace {

constexpr long long kBytes = 8LL << 20;

std::string& benchDir() {
  static std::string dir;
  return dir;
}

int& lineCount() {
  static int n = 0;
  return n;
}

void removeAll() {
  ::unlink((benchDir() + "/MIXED.TXT").c_str());
  ::rmdir(benchDir().c_str());
}

// Line n starts with its own label ("L0000042 "), so that a row tells which line it shows.
std::string label(int n) {
  char head[16];
  std::snprintf(head, sizeof head, "L%07d ", n);
  return head;
}

const std::string& setUp() {
  std::string& dir = benchDir();
  if (!dir.empty()) return dir;
  dir = makeBenchDirectory("viewutf8");
  std::atexit(removeAll);
  const char* pieces[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0",  // 日本語の文章
      "\xF0\x9F\x98\x80",                                                          // 😀
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // family
      "\xE2\x9D\xA4\xEF\xB8\x8F",                                                  // ❤️
      "cafe\xCC\x81",                                                              // café, decomposed
      "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",          // Καλημέρα
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",                          // Привет
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",                                  // مرحبا
      "plain", "words", "\xE4\xB8\xAD\xE6\x96\x87",                                // 中文
  };
  std::FILE* f = std::fopen((dir + "/MIXED.TXT").c_str(), "wb");
  if (!f) std::abort();
  unsigned seed = 4242;
  long long written = 0;
  int n = 0;
  std::string line;
  while (written < kBytes) {
    line = label(++n);
    seed = seed * 1103515245u + 12345u;
    const unsigned words = 3 + (seed >> 16) % 6;
    for (unsigned i = 0; i < words; ++i) {
      seed = seed * 1103515245u + 12345u;
      line += pieces[(seed >> 16) % (sizeof pieces / sizeof *pieces)];
      line += ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    written += static_cast<long long>(line.size());
  }
  std::fclose(f);
  lineCount() = n;
  return dir;
}

// The viewer: open, first screen, the keys, the screen as terminal bytes.
void viewer(benchmark::State& state, const std::vector<uint16_t>& keys) {
  const std::string& dir = setUp();
  const char name[] = "MIXED.TXT   ";
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harnessReset();
    platformStart(PlatformMode::headless);
    settings = builtInSettings;
    menuColor = settings.colorMark;
    windowStackReset();
    mouse = MouseState{};
    mouseReset();
    harnessMapDrive('C', dir);
    setPageEntry(0, name, statusPlain, 0x07);
    placeCursor(0);
    for (uint16_t k : keys) harnessKey(k);
    ScreenOutput out;
    out.setProfile(TermProfile{});
    std::string sent;
    state.ResumeTiming();
    try {
      viewFile();
    } catch (const HarnessInputExhausted&) {
    }
    ScreenImage image{screenCells, false, 0, 0, 0xFFFF, 0x7700, false, 0, 0, false};
    out.render(image, sent);
    state.PauseTiming();
    bytes = sent.size();
    platformEnd();
    state.ResumeTiming();
  }
  state.counters["screen_bytes"] = static_cast<double>(bytes);
}

// less on a pseudo-terminal: from its start until `until` (a line's label) has been written after
// the keys were sent; the keys go once the first screen (`first`) is there.
void less(benchmark::State& state, const char* keys, const std::string& first, const std::string& until) {
  const std::string& dir = setUp();
  const std::string file = dir + "/MIXED.TXT";
  for (auto _ : state) {
    bool paused = *keys != 0;
    if (paused) state.PauseTiming();
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("LESSCHARSET", "utf-8", 1);
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      execlp("less", "less", "-S", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string seen;
    auto waitFor = [&](const std::string& text) {
      char buf[65536];
      for (;;) {
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        const ssize_t got = read(master, buf, sizeof buf);
        if (got <= 0) return false;
        seen.append(buf, static_cast<size_t>(got));
      }
    };
    bool ok = waitFor(first);
    if (ok && *keys) {
      seen.clear();
      state.ResumeTiming();
      paused = false;
      ok = write(master, keys, std::strlen(keys)) == static_cast<ssize_t>(std::strlen(keys)) && waitFor(until);
    }
    if (!paused) state.PauseTiming();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("less did not show the line");
      return;
    }
  }
}

void BM_ViewerFirstScreen(benchmark::State& state) { viewer(state, {}); }
void BM_ViewerEnd(benchmark::State& state) { viewer(state, {keyEnd}); }
void BM_ViewerPgDn(benchmark::State& state) { viewer(state, {keyPgDn}); }
void BM_ViewerDown(benchmark::State& state) { viewer(state, {keyDown}); }

// The first screen shows lines 1-24 (less: 1-24 over its prompt line); End the last line;
// PgDn (less: a space) lines 25 on; Down (less: j) line 25.
void BM_LessFirstScreen(benchmark::State& state) { less(state, "", label(24), ""); }
void BM_LessEnd(benchmark::State& state) {
  setUp();
  less(state, "G", label(24), label(lineCount()));
}
void BM_LessPgDn(benchmark::State& state) { less(state, " ", label(24), label(48)); }
void BM_LessDown(benchmark::State& state) { less(state, "j", label(24), label(25)); }

BENCHMARK(BM_ViewerFirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessFirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerEnd)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessEnd)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPgDn)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessPgDn)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerDown)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessDown)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"BM_ViewerFirstScreen", "BM_LessFirstScreen"},
                                  {"BM_ViewerEnd", "BM_LessEnd"},
                                  {"BM_ViewerPgDn", "BM_LessPgDn"},
                                  {"BM_ViewerDown", "BM_LessDown"}});
}
