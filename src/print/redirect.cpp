// Redirect>file: a cleaned copy of the file under the cursor written into a new plain text
// file, with the print mode's character treatment and none of the page work.
#include "print/redirect.h"

#include "browser/listing.h"
#include "console/input.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "print/page_formatter.h"
#include "settings/settings_record.h"

namespace {

constexpr uint16_t kHalfBuffer = kFileBufferBytes / 2;  // 11,400 bytes of source a block
// The cleaned bytes of a block are collected in the other half, which holds a whole block even
// when nothing is dropped.
uint8_t* const kConverted = listArea.fileBuffer + kHalfBuffer;
constexpr uint8_t kAttrAlarm = 0x4E;                   // yellow on red
constexpr uint8_t kAttrSourceError = 0x40;             // black on red

// The converter's state across blocks: the last byte seen was a carriage return, and a carriage
// return that was dropped takes its line feed with it, even when the line feed opens the next
// block.
uint8_t lastWasCR;
uint8_t dropNextLF;

LineBuffer targetEntry;
char targetName[66];


const char kRedirectText[] =
    "\r"
    "\r"
    " [R]edirect to an ASCII file\r"
    "\r"
    " [ 0] [ 1] [ 2] [ 3]   Changes Pmode\r"
    "\r"
    " [B]\r"
    "\r"
    " [Esc]            Abort";

const PullDownMenu kRedirectMenu = {
    4,        // number
    20, 58,   // frame columns
    16,       // bottom row
    8,        // first item row
    21,       // text column
    4,        // items
    nullptr,
    "R B ",   // hot keys: R redirect, B box characters
    kRedirectText,
    6,        // text row
    pullDownPassKeys,
    0,
    160, 456, 64, 112,
};

// The print-mode cells (two each at columns 23, 28, 33, 38 of row 10), the current one in the
// normal colour, and the box-character name on row 12.
void showRedirectOptions() {
  const uint8_t mode = settings.printMode;
  for (uint8_t m = 0; m < 4; ++m) {
    const uint8_t col = static_cast<uint8_t>(23 + 5 * m);
    const uint8_t colour = (m == mode) ? settings.colorNormal : menuColor;
    recolorCell(10, col, colour);
    recolorCell(10, static_cast<uint8_t>(col + 1), colour);
  }
  const uint8_t savedAttr = console.attr;
  console.attr = menuColor;
  moveTo(12, 27);
  printText(settings.userBoxOn ? "User Defined Box Graphics" : "IBM Box Graphics         ");
  console.attr = savedAttr;
}

void setRedirectMode(uint8_t mode) {
  settings.printMode = mode;
  drawStatusBar();
  showRedirectOptions();
}

// A framed window in the given colour.
void openFramedWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t colour) {
  console.attr = colour;
  setWindow(top, left, bottom, right);
  openWindow();
  drawFrame();
}

void showAt(uint8_t row, uint8_t col, uint8_t colour, const char* text) {
  const uint8_t savedAttr = console.attr;
  console.attr = colour;
  moveTo(row, col);
  printText(text);
  console.attr = savedAttr;
}

// The one failure box of the target's creation: access denied reads as a write-protected disk
// or a full directory.
void showCreateError(uint16_t error) {
  showAt(13, 8, kAttrAlarm,
         error == dosErrAccessDenied ? "WRITE PROTECT ON / Too many Files" : "WRITE ERROR!  Disk in drive? ");
  beep();
  pause(25);
}

// The source file: "File not found!  Press a key" on rows 23-24.
void showSourceError() {
  const uint8_t savedAttr = console.attr;
  console.attr = kAttrSourceError;
  setWindow(23, 0, 24, 79);
  openWindow();
  showAt(23, 1, kAttrSourceError, "File not found!  Press a key");
  beep();
  waitKeyOrClick();
  closeWindow();
  console.attr = savedAttr;
}

enum WriteResult : uint8_t { writeOk, writeFailed, writeDiskFull };

// Writes the bytes that passed. On a full disk the target is closed here (and removed when
// nothing could be written).
WriteResult writeConverted(uint16_t target, uint16_t count) {
  if (count == 0) return writeOk;
  uint16_t written = 0;
  const uint16_t error = dosWrite(target, kConverted, count, &written);
  const uint8_t savedAttr = console.attr;
  if (error != dosOk) {
    openFramedWindow(10, 5, 12, 75, kAttrAlarm);
    showAt(11, 7, kAttrAlarm, "WRITE ERROR!  Disk in drive? ");
    beep();
    pause(25);
    closeWindow();
    console.attr = savedAttr;
    return writeFailed;
  }
  if (written >= count) return writeOk;

  // The disk is full. An empty target is removed again.
  dosClose(target);
  openFramedWindow(8, 24, 10, 56, settings.colorMark);
  showAt(9, 26, settings.colorMark, " DISK FULL! Save not complete.");
  beep();
  uint16_t handle = 0;
  uint64_t length = 1;
  if (dosOpen(targetName, 0, &handle) == dosOk) {
    dosSeek(handle, 0, 2, &length);
    dosClose(handle);
  }
  bool deleting = false;
  if (length == 0) {
    deleting = true;
    openFramedWindow(10, 5, 12, 75, kAttrAlarm);
    moveTo(11, 7);
    console.attr = kAttrAlarm;
    printText(" DELETING FILE ...");
    printText(targetName);
    beep();
    dosDelete(targetName);
  }
  pause(15);
  waitKeyOrClick();
  if (deleting) closeWindow();
  closeWindow();
  console.attr = savedAttr;
  return writeDiskFull;
}

}  // namespace

void startConversion() {
  blankRun = 0;
  lastWasCR = 0;
  dropNextLF = 0;
}

uint16_t convertBlock(const uint8_t* in, uint16_t count, uint8_t* out) {
  const uint8_t mode = effectivePrintMode();
  const uint8_t squeezeLimit = (mode == 2) ? 2 : 1;
  uint16_t n = 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t b = in[i];
    if (dropNextLF) {
      dropNextLF = 0;
      if (b == 0x0A) {
        lastWasCR = 0;
        continue;
      }
    }
    if (settings.userBoxOn) b = translateBox(b);
    const bool wasCR = lastWasCR;
    lastWasCR = (b == 0x0D);

    if (mode >= 2) {
      if (b == 0x0C) continue;
      if (b == 0x0D || (b == 0x0A && !wasCR)) {
        // A carriage return ends a line; so does a line feed of its own (Unix line ends).
        if (blankRun < 0xFF) ++blankRun;
        if (blankRun > squeezeLimit) {
          if (b == 0x0D) dropNextLF = 1;
          continue;
        }
      } else if (b != 0x0A && b != ' ') {
        blankRun = 0;
      }
      if (b < 32 && b != 0x09 && b != 0x0A && b != 0x0D && settings.filterControls) continue;
    } else if (mode == 1) {
      if (b < 32 && b != 0x09 && b != 0x0A && b != 0x0D && settings.filterControls) continue;
    }
    out[n++] = b;
  }
  return n;
}

void notTextFileBox() {
  const uint8_t savedAttr = console.attr;
  const uint8_t savedRow = console.cursorRow, savedCol = console.cursorCol;
  openFramedWindow(7, 20, 11, 53, settings.colorHighlight);
  console.attr = settings.colorMark;
  drawFrame();
  showAt(9, 22, settings.colorHighlight, "Not a Valid Text File!");
  beep();
  pause(11);
  closeWindow();
  console.attr = savedAttr;
  console.cursorRow = savedRow;
  console.cursorCol = savedCol;
  locate();
}

uint8_t redirectMenu() {
  nameUnderCursor();
  openPullDown(kRedirectMenu);
  showRedirectOptions();
  uint8_t result = 0;
  for (;;) {
    const uint8_t choice = pullDownChoice(kRedirectMenu);
    if (choice == pullDownEsc || choice == pullDownNeighbour) break;
    if (choice == pullDownKey) {
      const uint8_t ch = keyChar(pullDownKeyValue);
      if (ch >= '0' && ch <= '3') setRedirectMode(static_cast<uint8_t>(ch - '0'));
      continue;
    }
    if (choice == 1) {
      result = 1;
      break;
    }
    if (choice == 2) {
      setRedirectMode(settings.printMode >= 3 ? 0 : static_cast<uint8_t>(settings.printMode + 1));
    } else if (choice == 3) {
      toggleBoxGraphics();
      showRedirectOptions();
    } else {
      break;  // Abort
    }
  }
  closePullDown();
  return result;
}

void redirectFile() {
  rescanRequested = 0;
  nameUnderCursor();
  uint16_t attribute = 0;
  if (dosGetAttributes(currentFileName, &attribute) != dosOk) return;

  const uint8_t savedAttr = console.attr;
  const uint8_t savedRow = console.cursorRow, savedCol = console.cursorCol;
  const uint8_t savedLeft = console.winLeft, savedTop = console.winTop;
  const uint8_t savedRight = console.winRight, savedBottom = console.winBottom;

  openFramedWindow(9, 0, 12, 77, settings.colorNormal);
  moveTo(9, 2);
  printText(" Enter Filename to Redirect: ");
  printText(currentFileName);
  printText(" > to:");
  console.attr = settings.colorToday;
  moveTo(11, 1);
  setCursor();
  showCursor();
  targetEntry.maxLength = 65;
  editLine(targetEntry);
  hideCursor();
  console.attr = settings.colorNormal;

  int windows = 1;
  if (targetEntry.count != 0xFF && targetEntry.count != 0) {
    uint8_t n = 0;
    for (; n < targetEntry.count && n < 65; ++n) targetName[n] = static_cast<char>(targetEntry.text[n]);
    targetName[n] = 0;

    openFramedWindow(12, 7, 14, 40, settings.colorNormal);
    ++windows;
    bool go = true;
    uint16_t existing = 0;
    uint16_t handle = 0;
    if (dosGetAttributes(targetName, &existing) == dosOk) {
      // The target exists: never the source itself, however it is written.
      if (dosSameFile(targetName, currentFileName)) {
        showAt(13, 10, kAttrAlarm, "Cannot copy file to itself!");
        beep();
        pause(15);
        waitKeyOrClick();
        go = false;
      } else {
        moveTo(13, 9);
        printText(" File Exist!  Overwrite? (y/n)");
        flushKeys();
        go = askYesNo() == 'Y';
      }
    }
    if (go) {
      const uint16_t error = dosCreate(targetName, 0, &handle);
      if (error != dosOk) {
        showCreateError(error);
        go = false;
      }
    }
    if (go) {
      moveTo(13, 9);
      printText(" Saving file                  ");
      uint16_t source = 0;
      const bool sourceOpened = dosOpen(currentFileName, 0, &source) == dosOk;
      if (!sourceOpened) {
        showSourceError();
      } else {
        startConversion();
        bool targetOpen = true;
        for (;;) {
          uint16_t got = 0;
          if (dosRead(source, listArea.fileBuffer, kHalfBuffer, &got) != dosOk) {
            showSourceError();
            break;
          }
          rescanRequested = 1;
          if (got == 0) break;
          const uint16_t out = convertBlock(listArea.fileBuffer, got, kConverted);
          const WriteResult result = writeConverted(handle, out);
          if (result == writeDiskFull) targetOpen = false;
          if (result != writeOk) break;
        }
        dosClose(source);
        if (targetOpen) dosClose(handle);
      }
      if (!sourceOpened) dosClose(handle);
    }
  }
  while (windows-- > 0) closeWindow();
  console.attr = savedAttr;
  console.winLeft = savedLeft;
  console.winTop = savedTop;
  console.winRight = savedRight;
  console.winBottom = savedBottom;
  console.cursorRow = savedRow;
  console.cursorCol = savedCol;
  locate();
}
