// One file through the print engine alone, as a print job would send it without its screens:
// set-up codes, header, every block through the formatter, the closing form feed and End code,
// and the end of the printer job. False when the printer refused the job.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"

inline bool printThroughEngine(const char* path, const char* headerName) {
  static uint8_t block[22800];
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  resetPrintEngine();
  sendSetupCodes();
  printHeader(headerName);
  startFile(printState, layoutFromSettings());
  bool stopped = false;
  ssize_t got;
  while (!stopped && (got = ::read(fd, block, sizeof block)) > 0) {
    const uint32_t n = static_cast<uint32_t>(got);
    formatFileBlock(printState, 0, block, n);
    if (formatBytes(printState, block, n) != n || prnError != 0 || printState.stopAfterPage) stopped = true;
  }
  ::close(fd);
  endFile(printState);
  sendEndCode();
  return prnFinishJob() && !stopped;
}
