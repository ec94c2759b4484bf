// Between the printer routes and the harness's printer capture (platform-internal).
#pragma once
#include <cstddef>
#include <cstdint>

// Set by harnessResetPrinter: the printer routes write to the capture instead of QUILPRN.
extern bool printerCaptureOn;
// Set by harnessPrinterTextRoute: the capture takes what a plain-text CUPS queue takes.
extern bool captureTakesText;
// Set by harnessPrinterPageWidth: the capture's lines are as wide as the PDF routes' pages.
extern bool captureDrawsPages;

// The capture side, installed with printerCaptureOn by the harness (harness_printer.cpp, linked
// only by the tests and the benchmarks).
struct PrinterCapture {
  bool (*canOpen)();                                   // false while "not ready"
  size_t (*write)(const uint8_t* data, size_t count);  // bytes taken before the fail point
  long (*room)();                                      // bytes until the fail point, -1 none
  void (*jobEnded)();
  bool (*stalled)();                                   // takes no bytes now (a stall)
  // A wait of `ms` for the stalled printer: true when the stall counts it (the virtual clock moves
  // by `ms`, and a counted stall may end with it), false when the script's next event is to be
  // delivered instead.
  bool (*waitEndsStall)(int ms);
  void (*restart)();                                   // the printer is back on line
};
extern const PrinterCapture* printerCapture;

inline bool captureCanOpen() { return printerCapture->canOpen(); }
inline size_t captureWrite(const uint8_t* data, size_t count) { return printerCapture->write(data, count); }
inline long captureRoom() { return printerCapture->room(); }
inline void captureJobEnded() { printerCapture->jobEnded(); }
inline bool captureStalled() { return printerCapture->stalled(); }
inline bool captureWaitEndsStall(int ms) { return printerCapture->waitEndsStall(ms); }
inline void captureRestart() { printerCapture->restart(); }

// The route side, in printer.cpp: forget every job without finishing it.
void printerDropState();
// The bytes as CUPS gets them on its plain-text route: code page 437 from 0x80 up as UTF-8 (0xFF
// as a no-break space), the rest unchanged. `out` holds 3 bytes for each byte in; returns the length.
size_t printerTextToUtf8(const uint8_t* in, size_t count, uint8_t* out);
