/*
 * Plays the terminal, the clock and the beeper for a program under test. The scripting calls put
 * events at the back of one queue, and the platform takes them from the front through the function
 * table that harnessReset installs. Waits, delays and keyboard polls each take events under their
 * own conditions, and apply turns an event into buffered keys, mouse state or a new size. Time is
 * a counter that moves forward only in waits and delays; the host's clock is not read. Call
 * harnessReset before scripting anything, since it empties the queue.
 */
#include "platform/harness.h"

#include <cstring>
#include <ctime>
#include <deque>
#include <utility>

#include "platform/cp437.h"
#include "platform/harness_hooks.h"
#include "platform/host.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

// The fields change meaning with the kind: a wheel event keeps its direction in keys[0] (1 down, 0
// up) and its number of notches in buttons, and a resize keeps columns in col and rows in row.
struct ScriptEvent {
  enum Kind { key, typeAhead, mouse, wheel, step, resize } kind;
  std::vector<uint16_t> keys;
  int col, row;
  unsigned buttons;
  bool whileBusy;
  size_t afterPrinted = 0;  // a busy key waits until the printer capture holds this many bytes
  std::function<void()> run;  // a step of the test
};

std::deque<ScriptEvent> script;
// The scripted terminal's size, and the size notice shown while it is too small.
int terminalCols = 80, terminalRows = 25;
bool noticeUp = false;
uint64_t virtualMs = 0;
time_t clockBase = 0;         // the wall clock (as UTC fields) when virtualMs was clockBaseMs
uint64_t clockBaseMs = 0;
int beeps = 0;
std::function<void()> busyPollHook;

// timegm reads the fields as UTC and wallClock converts back with gmtime_r, so the host's time
// zone and daylight saving never shift the scripted time.
time_t fieldsToTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

void apply(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::key:
    case ScriptEvent::typeAhead:
      for (uint16_t k : e.keys) host::keyBufferPut(k);
      break;
    case ScriptEvent::mouse:
      host::mouseSetState(e.col, e.row, e.buttons);
      break;
    // Nothing to do here: deliver runs steps itself before it takes an event.
    case ScriptEvent::step:
      break;
    case ScriptEvent::resize:
      terminalCols = e.col;
      terminalRows = e.row;
      // One dimension below its minimum is enough to raise the notice. The program is not told of
      // such a size; it hears of the next one that fits.
      noticeUp = terminalCols < kMinScreenCols || terminalRows < kMinScreenRows;
      if (!noticeUp) host::screenResizedTo(terminalCols, terminalRows);
      break;
    case ScriptEvent::wheel:
      for (unsigned i = 0; i < e.buttons; ++i)
        host::mouseApplyReport({MouseReport::wheel, e.keys[0] != 0 ? 1 : 0, e.col, e.row});
      break;
  }
}

void pushKey(uint16_t key, bool whileBusy) {
  ScriptEvent e{ScriptEvent::key, {key}, 0, 0, 0, whileBusy};
  script.push_back(e);
}

void resetState() {
  script.clear();
  virtualMs = 0;
  clockBaseMs = 0;
  clockBase = fieldsToTime(2026, 3, 14, 10, 30, 0);
  beeps = 0;
  busyPollHook = nullptr;
  terminalCols = 80;
  terminalRows = 25;
  noticeUp = false;
}

// A wait for input with nothing left in the script ends the test's run at once.
void deliver() {
  // Steps run until another kind of event is in front, all within the same wait and without moving
  // the clock. Each is moved out and popped before it runs, because it may script further events
  // or clear the queue.
  while (!script.empty() && script.front().kind == ScriptEvent::step) {
    const std::function<void()> run = std::move(script.front().run);
    script.pop_front();
    run();
  }
  // Tested after the steps, so a step at the end of the script still runs, and may itself add the
  // event that this wait then delivers.
  if (script.empty()) throw HarnessInputExhausted{};
  // The event is taken whatever its whileBusy and afterPrinted say: a busy key that no poll has
  // picked up arrives at the next wait.
  ScriptEvent e = script.front();
  script.pop_front();
  if (noticeUp && e.kind != ScriptEvent::resize) {
    // The screen is not shown: keys and clicks are dropped, but q, Esc and Ctrl-C end the program.
    virtualMs += 1;
    if (e.kind == ScriptEvent::key || e.kind == ScriptEvent::typeAhead)
      for (uint16_t k : e.keys)
        if (quitsFromSizeNotice(k)) throw SizeNoticeQuit{};
    return;
  }
  apply(e);
  virtualMs += 1;
}

// A mouse event taken here adds no millisecond of its own; the clock moves by ms alone.
void delay(unsigned ms) {
  virtualMs += ms;
  if (!script.empty() && (script.front().kind == ScriptEvent::mouse || script.front().kind == ScriptEvent::wheel)) {
    apply(script.front());
    script.pop_front();
  }
}

// The hook goes first, so a busy key it scripts into an empty queue is taken in this same poll.
// Only the front event is looked at: a busy key behind an ordinary one has to wait for that one to
// go.
void busyPoll() {
  if (busyPollHook) busyPollHook();
  if (!script.empty() && script.front().whileBusy &&
      (script.front().afterPrinted == 0 || harnessPrinterBytes().size() >= script.front().afterPrinted)) {
    apply(script.front());
    script.pop_front();
  }
}

uint64_t nowMs() { return virtualMs; }

void wallClock(int* year, int* month, int* day, int* weekday, int* hour, int* minute, int* second,
               int* hundredths) {
  // Cannot wrap below zero: clockBaseMs is a past value of virtualMs, and a reset sets both to 0.
  // With 1234 ms elapsed, the clock shows 1 second and 23 hundredths past the base.
  const uint64_t elapsed = virtualMs - clockBaseMs;
  time_t now = clockBase + static_cast<time_t>(elapsed / 1000);
  tm t{};
  gmtime_r(&now, &t);
  *year = t.tm_year + 1900;
  *month = t.tm_mon + 1;
  *day = t.tm_mday;
  *weekday = t.tm_wday;
  *hour = t.tm_hour;
  *minute = t.tm_min;
  *second = t.tm_sec;
  *hundredths = static_cast<int>(elapsed % 1000 / 10);
}

void countBeep() { ++beeps; }

// The entries are matched by position, so their order must follow the members of host::Headless.
const host::Headless scripted{deliver, delay, busyPoll, nowMs, wallClock, countBeep};

}  // namespace

void harnessReset() {
  // A live terminal is ended before the headless flag is set and the screen state is overwritten.
  if (host::terminalActive) host::terminalEnd();
  host::headlessSide = &scripted;
  host::headless = true;
  setScreenSize(80, 25);
  for (int i = 0; i < 80 * 25; ++i) screenCells[i] = cp437Cell(0x20, 0x07);
  videoOnResize(nullptr);
  host::utf8Screen = true;
  host::cursorRow = 0;
  host::cursorCol = 0;
  host::cursorStart = 6;
  host::cursorEnd = 7;
  host::colorDisplay = true;
  host::keyBufferClear();
  host::mouseClear();
  host::mouseAvailable = true;
  resetState();
  harnessResetDrives();
  harnessResetPrinter();
}

void harnessKey(uint16_t key) { pushKey(key, false); }

void harnessKeyWhileBusy(uint16_t key) { pushKey(key, true); }

void harnessKeyAfterPrinted(uint16_t key, size_t bytes) {
  pushKey(key, true);
  // pushKey has just put this key at the back, so back() is that event. A count of 0 sets no
  // condition.
  script.back().afterPrinted = bytes;
}

void harnessOnBusyPoll(std::function<void()> hook) { busyPollHook = std::move(hook); }

void harnessRun(std::function<void()> step) {
  ScriptEvent e{ScriptEvent::step, {}, 0, 0, 0, false};
  e.run = std::move(step);
  script.push_back(std::move(e));
}

void harnessText(const char* text) {
  // The cast keeps bytes from 0x80 up in the range 128 to 255 where char is signed.
  for (const char* p = text; *p; ++p) pushKey(asciiKeyValue(static_cast<uint8_t>(*p)), false);
}

// The keys form one event, so a single wait puts them all in the buffer and costs 1 ms in total.
void harnessTypeAhead(const std::vector<uint16_t>& keys) {
  ScriptEvent e{ScriptEvent::typeAhead, keys, 0, 0, 0, false};
  script.push_back(e);
}

void harnessMouse(int col, int row, unsigned buttons) {
  ScriptEvent e{ScriptEvent::mouse, {}, col, row, buttons, false};
  script.push_back(e);
}

void harnessClick(int col, int row, unsigned button) {
  harnessMouse(col, row, button);
  harnessMouse(col, row, 0);
}

// For example, -3 notches are stored as direction 0 and count 3. Zero notches still use up a wait,
// but send no report.
void harnessWheel(int col, int row, int notches) {
  const uint16_t down = notches > 0 ? 1 : 0;
  ScriptEvent e{ScriptEvent::wheel, {down}, col, row, static_cast<unsigned>(notches < 0 ? -notches : notches), false};
  script.push_back(e);
}

void harnessResize(int cols, int rows) {
  ScriptEvent e{ScriptEvent::resize, {}, cols, rows, 0, false};
  script.push_back(e);
}

void harnessResizeWhileBusy(int cols, int rows) {
  ScriptEvent e{ScriptEvent::resize, {}, cols, rows, 0, true};
  script.push_back(e);
}

// Acts at once instead of through the queue, and does not call screenResizedTo.
void harnessSetScreenSize(int cols, int rows) {
  terminalCols = cols;
  terminalRows = rows;
  noticeUp = false;
  setScreenSize(cols, rows);
  for (int i = 0; i < cols * rows; ++i) screenCells[i] = cp437Cell(0x20, 0x07);
}

bool harnessSizeNoticeShown() { return noticeUp; }

std::vector<std::string> harnessSizeNotice() {
  if (!noticeUp) return {};
  return sizeNoticeLines(terminalCols, terminalRows);
}

void harnessSetMousePresent(bool present) { host::mouseAvailable = present; }

void harnessSetColor(bool color) { host::colorDisplay = color; }

size_t harnessPendingInput() { return script.size(); }

// A row off the screen gives screenCols zero bytes, not an empty string.
std::string harnessRowText(int row) {
  std::string out(static_cast<size_t>(screenCols), ' ');
  for (int c = 0; c < screenCols; ++c) out[c] = static_cast<char>(harnessChar(row, c));
  return out;
}

std::string harnessRowUtf8(int row) {
  std::string out;
  if (row < 0 || row >= screenRows) return out;
  for (int c = 0; c < screenCols; ++c) {
    const Cell& cell = screenCell(row, c);
    if (cell.flags & kCellTail) continue;  // shown with the wide character on its left
    if (cell.ch == 0 || cell.ch == 0xA0) {
      out.push_back(' ');
      continue;
    }
    appendCellUtf8(out, cell);
  }
  return out;
}

const Cell& harnessCell(int row, int col) {
  // Static, so the reference returned for a position off the screen stays valid.
  static const Cell outside{0, 0, 0};
  if (row < 0 || row >= screenRows || col < 0 || col >= screenCols) return outside;
  return screenCell(row, col);
}

void harnessSetUtf8Terminal(bool utf8) { host::utf8Screen = utf8; }

uint8_t harnessChar(int row, int col) {
  if (row < 0 || row >= screenRows || col < 0 || col >= screenCols) return 0;
  return cellByte(screenCell(row, col));
}

uint8_t harnessAttr(int row, int col) {
  if (row < 0 || row >= screenRows || col < 0 || col >= screenCols) return 0;
  return screenCell(row, col).attr;
}

uint8_t harnessShownAttr(int row, int col) {
  // Character in the low byte, attribute in the high byte, as the pointer masks expect. With
  // screenMask 0x77FF and cursorMask 0x7700, 0x0741 becomes 0x7041, so attribute 0x07 shows as
  // 0x70.
  uint16_t word = static_cast<uint16_t>(harnessChar(row, col) | harnessAttr(row, col) << 8);
  host::Pointer p = host::pointer();
  if (p.visible && host::mouseAvailable && p.row == row && p.col == col) {
    word = static_cast<uint16_t>((word & p.screenMask) ^ p.cursorMask);
  }
  return static_cast<uint8_t>(word >> 8);
}

int harnessCursorRow() { return host::cursorRow; }
int harnessCursorCol() { return host::cursorCol; }
bool harnessCursorVisible() { return host::cursorVisible(); }
int harnessMouseHideCount() { return host::mouseHideCount(); }

bool harnessPointerVisible() { return host::mouseAvailable && host::pointer().visible; }
int harnessPointerRow() { return host::pointer().row; }
int harnessPointerCol() { return host::pointer().col; }

int harnessBeeps() { return beeps; }

// Only the base moves: virtualMs runs on, and the hundredths start again from 0.
void harnessSetClock(int year, int month, int day, int hour, int minute, int second) {
  clockBase = fieldsToTime(year, month, day, hour, minute, second);
  clockBaseMs = virtualMs;
}

uint64_t harnessVirtualMs() { return virtualMs; }
