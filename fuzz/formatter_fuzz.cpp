// Any file bytes with any print settings through the formatter's byte path and its block path,
// the blocks cut anywhere: the printer gets the same bytes, the counters end the same and both
// stop at the same byte (the end of a page range, a failed write).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text_charset.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

namespace {

constexpr size_t kSetupBytes = 24;

struct Outcome {
  std::string bytes;
  size_t taken;
  uint8_t column, blankRun, prnLastChar, stopAfterPage, prnError;
  uint16_t lineOnPage;
  uint32_t lineNumber;
  uint16_t pageNumber;
  bool operator==(const Outcome&) const = default;
};

// A fresh engine set up from the first bytes of the input.
void setUp(const uint8_t* s) {
  harnessReset();
  platformStart(PlatformMode::headless);
  resetSettings();
  resetConsole();
  resetPrintEngine();
  setWindow(0, 0, 24, 79);
  moveTo(0, 0);
  settings.printMode = static_cast<uint8_t>(s[0] % 5 == 4 ? 9 : s[0] % 5);
  settings.userBoxOn = s[1] & 1;
  settings.filterControls = (s[1] >> 1) & 1;
  settings.lineNumbers = (s[1] >> 2) & 1;
  settings.headerOff = (s[1] >> 3) & 1;
  settings.pageLength = static_cast<uint16_t>(s[2] % 100);
  settings.skipLines = static_cast<uint16_t>(s[3] % 12);
  memcpy(settings.userBoxChars, s + 8, sizeof settings.userBoxChars);
  printState.startPage = static_cast<uint16_t>(1 + s[4] % 5);
  printState.lastPage = static_cast<uint16_t>(s[5] % 9);
  pageRangeMode = printState.lastPage != 0;
  suppressOutput = printState.startPage > 1;
  today = DateSnapshot{1991, 6, 17, 1};
  nowTime = TimeSnapshot{14, 30, 0};
  if (s[6] & 1) harnessPrinterFailAtByte(static_cast<long>(s[7]) * 16 + (s[6] >> 1));
  startFile(printState, layoutFromSettings());
  // The file's character set, as the print job's first block would decide it.
  const uint8_t charsets[4] = {charsetUndecided, charsetCp437, charsetUtf8, charsetUtf8};
  printState.fileCharset = charsets[(s[1] >> 4) & 3];
}

Outcome outcome(size_t taken) {
  Outcome o{harnessPrinterBytes(), taken,      printState.column,     printState.blankRun,   prnLastChar,
            printState.stopAfterPage,         prnError,   printState.lineOnPage, printState.lineNumber, printState.pageNumber};
  prnEndJob();
  platformEnd();
  return o;
}

Outcome byteByByte(const uint8_t* setup, const uint8_t* text, size_t size) {
  setUp(setup);
  size_t i = 0;
  while (i < size) {
    const bool go = formatByte(printState, text[i++]);
    if (!go || prnError != 0) break;
  }
  return outcome(i);
}

Outcome inBlocks(const uint8_t* setup, const uint8_t* text, size_t size) {
  setUp(setup);
  const uint8_t* cuts = setup + 20;  // four block lengths, cycled
  size_t i = 0, k = 0;
  while (i < size) {
    size_t n = 1 + (cuts[k++ % 4] * 7u) % 700u;
    if (n > size - i) n = size - i;
    const uint32_t took = formatBytes(printState, text + i, static_cast<uint32_t>(n));
    if (took > n) abort();
    i += took;
    if (took < n || printState.stopAfterPage || prnError != 0) break;
  }
  return outcome(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetupBytes) return 0;
  const uint8_t* text = data + kSetupBytes;
  const size_t length = size - kSetupBytes;
  if (!(byteByByte(data, text, length) == inBlocks(data, text, length))) abort();
  return 0;
}
