// The harness's printer: captures every byte the printer routes hand over, and can fail at a
// chosen byte or refuse to open.
#include <string>

#include "platform/harness.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"

namespace {
std::string captured;
long failAt = -1;
bool notReady = false;
int jobsEnded = 0;
}  // namespace

void harnessResetPrinter() {
  printerDropState();
  printerCaptureOn = true;
  captured.clear();
  failAt = -1;
  notReady = false;
  jobsEnded = 0;
  captureTakesText = false;
}

void harnessPrinterTextRoute(bool on) {
  prnFlush();
  captureTakesText = on;
}

void harnessPrinterCapture(bool on) {
  printerDropState();
  printerCaptureOn = on;
}

const std::string& harnessPrinterBytes() {
  if (printerCaptureOn) prnFlush();
  return captured;
}

void harnessPrinterFailAtByte(long index) {
  failAt = index;
  // The buffer's room follows the fail point from the next byte on.
  prnFlush();
}

void harnessPrinterNotReady(bool value) { notReady = value; }

int harnessPrinterJobsEnded() { return jobsEnded; }

bool captureCanOpen() { return !notReady; }

size_t captureWrite(const uint8_t* data, size_t count) {
  size_t take = count;
  if (failAt >= 0) {
    long room = failAt - static_cast<long>(captured.size());
    if (room < 0) room = 0;
    if (static_cast<size_t>(room) < take) take = static_cast<size_t>(room);
  }
  captured.append(reinterpret_cast<const char*>(data), take);
  return take;
}

long captureRoom() {
  if (failAt < 0) return -1;
  long room = failAt - static_cast<long>(captured.size());
  return room < 0 ? 0 : room;
}

void captureJobEnded() { ++jobsEnded; }

void captureRestart() { failAt = -1; }
