#include "print/page_formatter.h"

#include <array>

#include "console/run_state.h"
#include "console/screen.h"
#include "print/control_codes.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

uint8_t column = 0;
uint16_t lineOnPage = 0;
uint16_t linesPerPage = 60;
uint8_t blankRun = 0;
uint16_t lineNumber = 1;
uint16_t pageNumber = 1;
uint16_t startPage = 1;
uint16_t lastPage = 1;
uint8_t stopAfterPage = 0;
uint8_t skipsOn = 1;
uint8_t companionPaging = 0;
uint8_t pageStatusShown = 0;

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kReturn = 0x0D;
constexpr uint16_t kEndlessPage = 0xFFFF;
constexpr uint16_t kHeaderLines = 5;
constexpr uint16_t kHeaderLinesResumed = 6;
constexpr uint8_t kPassBox = 0xFF;

// For every byte, the index of its user box character, or kPassBox.
constexpr std::array<uint8_t, 256> makeBoxSlots() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i < 0x7F ? kPassBox : 11;
  const uint8_t groups[11][4] = {
      {0xDA, 0xD5, 0xC9, 0xD6}, {0xBF, 0xB8, 0xBB, 0xB7}, {0xC0, 0xD4, 0xC8, 0xD3},
      {0xD9, 0xBE, 0xBC, 0xBD}, {0xC5, 0xD8, 0xCE, 0xD7}, {0xB3, 0xBA, 0xB3, 0xBA},
      {0xC4, 0xCD, 0xC4, 0xCD}, {0xC3, 0xC6, 0xCC, 0xC7}, {0xB4, 0xB5, 0xB9, 0xB6},
      {0xC2, 0xD1, 0xCB, 0xD2}, {0xC1, 0xCF, 0xCA, 0xD0}};
  for (int slot = 0; slot < 11; ++slot)
    for (int k = 0; k < 4; ++k) t[groups[slot][k]] = static_cast<uint8_t>(slot);
  return t;
}
constexpr std::array<uint8_t, 256> kBoxSlots = makeBoxSlots();

inline bool headerOn() { return settings.headerOff == 0; }

inline bool filteredOut(uint8_t b) {
  return settings.filterControls != 0 && b < 0x20 && b != kTab && b != kLineFeed && b != kReturn;
}

// Five places, leading zeros as blanks, straight to the printer-output service.
void sendLineNumber(uint16_t value) {
  uint16_t place = 10000;
  bool digits = false;
  while (place > 0) {
    const uint8_t d = static_cast<uint8_t>(value / place);
    value = static_cast<uint16_t>(value % place);
    if (d != 0) digits = true;
    prnPutRaw(digits ? static_cast<uint8_t>('0' + d) : ' ');
    place = static_cast<uint16_t>(place / 10);
  }
}

void showPageNumber() {
  if (!pageStatusShown) return;
  const uint8_t row = console.cursorRow, col = console.cursorCol, attr = console.attr;
  console.attr = settings.colorHighlight;
  moveTo(2, 30);
  writeNumber(pageNumber, 5, 1);
  console.attr = attr;
  moveTo(row, col);
}

// The page end. `numberFollows`: the line feed that ended the page is numbered right after it,
// so a page that resumes output needs no number of its own.
void endOfPage(bool numberFollows) {
  if (companionPaging) lineOnPage = headerOn() ? kHeaderLinesResumed : 0;
  const uint8_t wasSuppressed = suppressOutput;
  if (static_cast<uint32_t>(pageNumber) + 1 >= startPage) suppressOutput = 0;
  if (pageRangeMode && lastPage <= pageNumber) stopAfterPage = 1;
  ++pageNumber;
  showPageNumber();
  if (wasSuppressed && !suppressOutput) {
    // Output resumes at the start page, on the sheet that holds the header.
    if (headerOn()) lineOnPage = kHeaderLinesResumed;
    if (settings.lineNumbers && !numberFollows) {
      // This line's number was counted while silenced.
      prnPutChar(kReturn);
      sendLineNumber(static_cast<uint16_t>(lineNumber - 1));
      prnPutChar(' ');
    }
  } else if (skipsOn && !suppressOutput && effectivePrintMode() != 0) {
    sendFormFeedCode();
  }
  prnLastChar = kFormFeed;
  if (!suppressOutput) prnFlushChannel();
}

// A line end (a line feed, or a wrap past the print width). The form feed of a full page goes
// out before the next line's number, so that the number stands on the same sheet as its line.
inline bool lineEnd(bool numbered) {
  ++lineOnPage;
  column = 0;
  bool stop = false;
  if (lineOnPage >= linesPerPage) {
    lineOnPage = 0;
    endOfPage(numbered);
    stop = stopAfterPage != 0;
  }
  if (numbered && !stop) numberLine();
  return !stop;
}

// Modes 0 and 1.
inline bool outputStageA(uint8_t b) {
  if (column != 0 || b != kReturn) prnPutChar(b);
  const bool lineFeed = b == kLineFeed;
  if (++column > kPrintWidth || lineFeed) return lineEnd(lineFeed && settings.lineNumbers != 0);
  if (b == kFormFeed) {  // mode 1 with the filter off
    lineOnPage = 0;
    endOfPage(false);
    return stopAfterPage == 0;
  }
  return true;
}

// Modes 2 and 3: blank lines squeezed.
inline bool outputStageB(uint8_t b, uint8_t mode) {
  if (b == kLineFeed) {
    column = 0;
    if (blankRun < 0xFF) ++blankRun;
    if (blankRun > (mode == 2 ? 2 : 1)) return true;
  } else if (b != kReturn && b != ' ') {
    blankRun = 0;
  }
  if (column != 0 || b != kReturn) prnPutChar(b);
  if (++column > kPrintWidth || b == kLineFeed) return lineEnd(settings.lineNumbers != 0);
  return true;
}

}  // namespace

uint8_t effectivePrintMode() { return settings.printMode > 3 ? 1 : settings.printMode; }

uint16_t computeLinesPerPage() {
  const uint16_t length = settings.pageLength;
  if (effectivePrintMode() == 0) return length != 0 ? length : kEndlessPage;
  const uint16_t skip = settings.skipLines;
  return length > skip ? static_cast<uint16_t>(length - skip) : kEndlessPage;
}

uint8_t translateBox(uint8_t b) {
  if (b < 0x7F) return b;
  return settings.userBoxChars[kBoxSlots[b]];
}

bool formatByte(uint8_t b) {
  if (settings.userBoxOn) b = translateBox(b);
  const uint8_t mode = settings.printMode;
  if (mode == 0) {
    if (b == kFormFeed) {
      lineOnPage = 0;
      column = 0;
      prnPutChar(b);
      endOfPage(false);
      return stopAfterPage == 0;
    }
    linesPerPage = computeLinesPerPage();
    return outputStageA(b);
  }
  linesPerPage = computeLinesPerPage();
  if (filteredOut(b)) return true;
  if (mode == 2 || mode == 3) return outputStageB(b, mode);
  return outputStageA(b);
}

void numberLine() {
  if (!suppressOutput) {
    prnPutChar(kReturn);
    sendLineNumber(lineNumber);
    prnPutChar(' ');
  }
  ++lineNumber;
}

void pageBreak() { endOfPage(false); }

void startFile() {
  column = 0;
  lineNumber = 1;
  pageNumber = 1;
  lineOnPage = headerOn() ? kHeaderLines : 0;
  linesPerPage = computeLinesPerPage();
  settings.linesPerPage = linesPerPage;
  if (settings.lineNumbers) numberLine();
}

void endFile() {
  if (effectivePrintMode() != 0) {
    sendFormFeedCode();
  } else if (prnLastChar != kFormFeed && lineOnPage > 1) {
    sendFormFeedCode();
  }
  settings.linesPerPage = linesPerPage;
  prnFlushChannel();
}
