// The harness's printer: captures every byte the printer routes hand over, and can fail at a
// chosen byte or refuse to open.
#include <string>

#include "platform/clock.h"
#include "platform/harness.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"

namespace {
// Its length is also the current byte position, which failAt and stallAt are compared with;
// clearing it restarts the count.
std::string captured;
long failAt = -1;
bool failSeenAtWrite = false;
bool notReady = false;
int jobsEnded = 0;
long stallAt = -1;
int stallWaits = -1;
int waitsSeen = 0;

bool canOpen() { return !notReady; }

// Takes bytes up to the nearer of the two points and reports the short count. With 10 bytes
// captured, failAt 12, stallAt 15 and count 5, the rooms are 2 and 5, so 2 bytes are taken.
size_t writeBytes(const uint8_t* data, size_t count) {
  size_t take = count;
  for (long point : {failAt, stallAt}) {
    if (point < 0) continue;
    long room = point - static_cast<long>(captured.size());
    // The capture may already be past a point that was set late; nothing more is taken then.
    if (room < 0) room = 0;
    if (static_cast<size_t>(room) < take) take = static_cast<size_t>(room);
  }
  captured.append(reinterpret_cast<const char*>(data), take);
  return take;
}

// -1 means no limit is announced. With failSeenAtWrite that hides the fail point here, while
// writeBytes still stops at it.
long roomLeft() {
  if (failAt < 0 || failSeenAtWrite) return -1;
  long room = failAt - static_cast<long>(captured.size());
  return room < 0 ? 0 : room;
}

void jobEnded() { ++jobsEnded; }

bool stalled() { return stallAt >= 0 && static_cast<long>(captured.size()) >= stallAt; }

// A stall for good delivers the script's events at the program's waits; once the script is
// empty the waits only pass time, so that a program that gives a silent printer up after a while
// is seen doing so. Ten minutes of that without an end is a program stuck for ever.
constexpr uint64_t kStuckMs = 10 * 60 * 1000;
uint64_t idleWaitedMs = 0;

bool waitEndsStall(int ms) {
  ++waitsSeen;
  if (stallWaits < 0) {
    if (harnessPendingInput() != 0) return false;
    idleWaitedMs += static_cast<uint64_t>(ms);
    if (idleWaitedMs > kStuckMs) throw HarnessInputExhausted{};
    delayMs(static_cast<unsigned>(ms));
    return true;
  }
  delayMs(static_cast<unsigned>(ms));
  if (stallWaits > 0) --stallWaits;
  if (stallWaits == 0) stallAt = -1;
  return true;
}

// Only the fail point goes; the captured bytes and a stall point stay.
void restart() { failAt = -1; }

// The initialisers are positional, so their order must match the fields of PrinterCapture.
const PrinterCapture capture{canOpen, writeBytes, roomLeft, jobEnded, stalled, waitEndsStall, restart};

}  // namespace

void harnessResetPrinter() {
  printerDropState();
  printerCapture = &capture;
  printerCaptureOn = true;
  captured.clear();
  failAt = -1;
  failSeenAtWrite = false;
  notReady = false;
  jobsEnded = 0;
  captureTakesText = false;
  captureDrawsPages = false;
  stallAt = -1;
  stallWaits = -1;
  waitsSeen = 0;
  idleWaitedMs = 0;
}

void harnessPrinterTextRoute(bool on) {
  // Flushed first, so bytes buffered so far go out under the old setting.
  prnFlush();
  captureTakesText = on;
}

void harnessPrinterPageWidth(bool on) { captureDrawsPages = on; }

// Unlike harnessResetPrinter, this keeps the captured bytes, the counters and the fail and stall
// points.
void harnessPrinterCapture(bool on) {
  printerDropState();
  printerCapture = &capture;
  printerCaptureOn = on;
}

const std::string& harnessPrinterBytes() {
  // With the capture off, a flush would go to the real route, so only what was captured earlier is
  // returned.
  if (printerCaptureOn) prnFlush();
  return captured;
}

void harnessPrinterFailAtByte(long index, bool seenAtWrite) {
  failAt = index;
  failSeenAtWrite = seenAtWrite;
  // The buffer's room follows the fail point from the next byte on.
  prnFlush();
}

void harnessPrinterNotReady(bool value) { notReady = value; }

void harnessPrinterStallAtByte(long index, int waits) {
  stallAt = index;
  stallWaits = waits;
  idleWaitedMs = 0;
}

int harnessPrinterWaits() { return waitsSeen; }

int harnessPrinterJobsEnded() { return jobsEnded; }
