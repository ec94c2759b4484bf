// What the terminal costs: bytes sent for a one-cell and a full-screen change, the time of a
// screen update, and the per-byte keyboard poll of a print job. The platform runs on a
// pseudo-terminal whose other end this program reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/screen_output.h"
#include "platform/video.h"

namespace {

int master = -1;

// The terminal's side: reads everything the program sends, as a terminal would.
void readerLoop() {
  char buf[65536];
  while (read(master, buf, sizeof buf) > 0) {
  }
}

void drain() {}

bool startOnPty() {
  if (host::terminalActive) return true;
  setenv("TERM", "xterm-256color", 0);
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &ws);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return false;
  std::thread(readerLoop).detach();
  if (!host::terminalStartOn(slave, slave)) return false;
  for (int i = 0; i < screenRows * screenCols; ++i) {
    screenCells[i] = cp437Cell(' ', 0x07);
  }
  biosSetCursorShape(0x20, 0);
  videoFlush();
  drain();
  return true;
}

void BM_OneCellChangeBytes(benchmark::State& state) {
  if (!startOnPty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  size_t bytes = 0;
  int64_t changes = 0;
  int i = 0;
  for (auto _ : state) {
    // A changing cell in a changing place, with a changing attribute: the cursor moves and the
    // attribute is sent each time.
    int cell = (i * 37) % 2000;
    screenCells[cell] = cp437Cell(static_cast<uint8_t>('A' + i % 26), (i & 1) ? 0x1F : 0x4E);
    const uint64_t before = host::terminalBytesSent();
    videoFlush();
    bytes += host::terminalBytesSent() - before;
    drain();
    ++changes;
    ++i;
  }
  state.counters["bytes_per_change"] = static_cast<double>(bytes) / static_cast<double>(changes);
}
BENCHMARK(BM_OneCellChangeBytes);

void BM_FullScreenChangeBytes(benchmark::State& state) {
  if (!startOnPty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  size_t bytes = 0;
  int64_t changes = 0;
  int i = 0;
  for (auto _ : state) {
    for (int cell = 0; cell < 2000; ++cell) {
      // Text in runs of one colour, as a real screen has: a new attribute every 13 cells.
      screenCells[cell] = cp437Cell(static_cast<uint8_t>(0xB0 + (cell + i) % 40),
                                    static_cast<uint8_t>(((cell / 13 + i) % 2) ? 0x1F : 0x31));
    }
    const uint64_t before = host::terminalBytesSent();
    videoFlush();
    bytes += host::terminalBytesSent() - before;
    drain();
    ++changes;
    ++i;
  }
  state.counters["bytes_per_screen"] = static_cast<double>(bytes) / static_cast<double>(changes);
}
BENCHMARK(BM_FullScreenChangeBytes);

void BM_RenderUnchangedScreen(benchmark::State& state) {
  static Cell cells[2000];
  for (Cell& c : cells) c = cp437Cell(0, 0);
  ScreenOutput out;
  out.setProfile(TermProfile{});
  ScreenImage im{};
  im.cells = cells;
  im.screenMask = 0xFFFF;
  im.cursorMask = 0x7700;
  std::string bytes;
  out.render(im, bytes);
  for (auto _ : state) {
    bytes.clear();
    out.render(im, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_RenderUnchangedScreen);

// The print loop's Esc poll: called once per printed byte.
void BM_PrintLoopPoll(benchmark::State& state) {
  if (!startOnPty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  uint16_t key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(biosTakeKeyDropRest(&key));
  }
}
BENCHMARK(BM_PrintLoopPoll);

// The page counter of a print job: videoTick per byte.
void BM_VideoTick(benchmark::State& state) {
  if (!startOnPty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  for (auto _ : state) videoTick();
  drain();
}
BENCHMARK(BM_VideoTick);

}  // namespace

BENCHMARK_MAIN();
