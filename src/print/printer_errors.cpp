#include "print/printer_errors.h"

#include <cstring>
#include <string>

#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "print/page_formatter.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

namespace {

struct SavedConsole {
  uint8_t row, col, attr, left, top, right, bottom;
};

// The values follow the field order, left before top, whereas setWindow takes top first.
SavedConsole saveConsole() {
  return {console.cursorRow, console.cursorCol, console.attr, console.winLeft,
          console.winTop,    console.winRight,  console.winBottom};
}

void restoreConsole(const SavedConsole& s) {
  console.attr = s.attr;
  setWindow(s.top, s.left, s.bottom, s.right);
  moveTo(s.row, s.col);
}

// Y, N or Esc, upper-cased, polled.
uint8_t pollYesNo() {
  for (;;) {
    const uint16_t key = pollKey();
    if (!keyAvailable) {
      idleWait();
      continue;
    }
    const uint8_t ch = upcase(keyChar(key));
    if (ch == 'Y' || ch == 'N' || ch == 0x1B) return ch;
  }
}

// The start page, 1 for an empty entry; 0 when the entry was cancelled with Esc.
uint16_t askStartPage() {
  for (;;) {
    moveTo(11, 27);
    printText("                    ");
    moveTo(11, 27);
    printText("Start at page:");
    LineBuffer entry{};
    entry.maxLength = 3;
    editFieldAt(11, 42, entry);
    if (entry.count == lineCancelled) return 0;
    if (entry.count == 0) return 1;
    uint16_t page = 0;
    // Page 0 would silence the first page too: it means the first page.
    if (parseNumber(entry, &page)) return page != 0 ? page : 1;
  }
}

}  // namespace

void askResumeAfterError(FormatterState& s) {
  prnFlushChannel();
  s.lineOnPage = 0;
  s.column = 0;
  const SavedConsole saved = saveConsole();
  openFailureBox({1, 0, 5, 79, settings.colorCursor, settings.colorCursor, true, 3, 2,
                  "Print Error!  Continue?  (y/n)", 4, prnFailureReason(), prnFailureRouteLength()});
  beep();
  if (pollYesNo() != 'Y') {
    prnError = prnErrorDeclined;
    closeWindow();
    restoreConsole(saved);
    return;
  }
  prnError = prnErrorNone;
  setWindow(10, 25, 15, 55);
  console.attr = settings.colorHighlight;
  openWindow();
  drawFrame();
  const uint16_t page = askStartPage();
  closeWindow();
  closeWindow();
  restoreConsole(saved);
  if (page == 0) {
    prnError = prnErrorDeclined;
    return;
  }
  s.startPage = page;
  s.stopAfterPage = 0;
  suppressOutput = 1;
  // The user has seen to the printer: the next byte opens it afresh.
  prnRestartJob();
}

void showNotReady() {
  // The job has ended on the error: the next one tries the printer afresh.
  prnEndJob();
  const SavedConsole saved = saveConsole();
  openFailureBox({10, 20, 15, 60, settings.colorCursor, settings.colorCursor, false, 10, 21,
                  "LPT #\rPRINTER NOT READY or Serial Printer.\rIf you have a serial prn\r"
                  "redirected with the mode command\rset it up in the setup menu.",
                  15, prnFailureReason(), prnFailureRouteLength()});
  moveTo(10, 28);
  writeNumber(static_cast<uint16_t>((settings.lptIndex + 1) % 10), 1, 1);
  waitKeyOrClick();
  closeWindow();
  restoreConsole(saved);
}

void showCodesGivenUp() {
  const SavedConsole saved = saveConsole();
  setWindow(10, 20, 15, 60);
  console.attr = settings.colorCursor;
  openWindow();
  console.winLeft = 21;
  moveTo(10, 21);
  printText("The form feed and the End code were\rnot sent: the printer may be left\rmid-page. Why:");
  // The reason once, after the route's name, on the rows below; a long one on two.
  const char* reason = prnFailureReason();
  if (reason[0] != 0) reasonAt(13, 21, 39, reason, prnFailureRouteLength());
  else reasonAt(13, 21, 39, prnCodesGivenUpWhy);
  waitKeyOrClick();
  closeWindow();
  restoreConsole(saved);
}
