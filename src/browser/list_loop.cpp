#include "browser/list_loop.h"

#include <cstring>

#include "browser/drive_dir.h"
#include "browser/list_cursor.h"
#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/dialog_draw.h"
#include "console/help.h"
#include "console/input.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/video.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

namespace {

constexpr char kNotTextFile[] = "Not a Valid Text File!";

// The scan code is the high byte of a key word, so 0x1600 gives 0x16; being constexpr, it can
// serve as a case label.
constexpr uint8_t scanOf(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint8_t kScanAltU = 0x16;

// Set while a right-button mark is handled: the mark advance also moves the pointer.
bool mouseMarking;

void clearInfoArea(uint8_t attribute) {
  console.attr = attribute;
  setWindow(layout.infoRow, 1, layout.infoRow, 65);
  clearWindow();
}

// The cell under the pointer, snapped to its cell column (a point right of the grid to its last
// column); false above or below the list.
bool pointerCell(uint8_t* row, uint8_t* col) {
  uint8_t r = pointerRow();
  uint8_t c = pointerCol();
  if (r < layout.listTop || r > layout.listBottom) return false;
  uint16_t column = c < layout.listLeft ? 0 : static_cast<uint16_t>((c - layout.listLeft) / kCellWidth);
  if (column >= layout.listColumnCount) column = static_cast<uint16_t>(layout.listColumnCount - 1);
  *row = r;
  *col = layout.listColumn(column);
  return true;
}

// Space: mark or unmark, then the mark advance.
void spaceMark() {
  if (!listState.listNotEmpty) return;
  toggleMark();
  if (!settings.markAdvance) {
    waitRelease();
    return;
  }
  uint8_t row = 0, col = 0;
  cursorPlace(&row, &col);
  moveDown();
  if (!mouseMarking) return;
  if (cellIsCursor(row, col)) {
    // The last entry: holding the button must not flip its mark over and over.
    waitRelease();
    return;
  }
  toPixel();
  mouseSetPos();
}

// The entry steps of every pass: the bar, the information line, the divider.
void drawPass(bool paintBar) {
  if (paintBar) paintCursorBar();
  if (listState.infoDisplay) {
    Console saved = console;
    console.attr = settings.colorCursor;
    drawInfoLine();
    console = saved;
    // A long reason on the information line stands where the free space is.
    if (!infoReasonCovers(69)) drawFreeSpace();
  } else {
    infoReasonClear(settings.colorNormal);
  }
  drawInfoDivider();
}

enum class Outcome { stay, pass, leave };

// A key of the list: stay (go on polling), pass (draw the pass again), or leave with *command.
Outcome handleKey(uint16_t key, uint8_t* command) {
  uint8_t ch = keyChar(key);
  *command = 0;
  // Keys without a character of their own arrive with 0 or 0xE0 in the low byte and are told apart
  // by scan code.
  if (ch == 0 || ch == 0xE0) {
    switch (keyScan(key)) {
      case scanOf(keyUp): moveUp(); return Outcome::pass;
      case scanOf(keyDown): moveDown(); return Outcome::pass;
      case scanOf(keyLeft): moveLeft(); return Outcome::pass;
      case scanOf(keyRight): moveRight(); return Outcome::pass;
      case scanOf(keyHome): moveHome(); return Outcome::pass;
      case scanOf(keyEnd): moveEnd(); return Outcome::pass;
      case scanOf(keyPgDn):
        showNextPage();
        drawMenuBar();
        return Outcome::leave;
      case scanOf(keyPgUp):
        showPreviousPage();
        drawMenuBar();
        return Outcome::leave;
      case scanOf(keyF1): *command = 'H'; return Outcome::leave;
      case scanOf(keyF4): choosePrinterModel(); return Outcome::leave;
      case scanOf(keyF5): makeDirectory(); return Outcome::leave;
      case scanOf(keyF10): keyHelpScreen(keyHelpMouse); return Outcome::leave;
      case scanOf(keyAltA): keyHelpScreen(keyHelpAlt); return Outcome::pass;
      case scanOf(keyAltB): toggleBoxGraphics(); return Outcome::leave;
      case scanOf(keyAltC): colorEditor(); return Outcome::leave;
      case scanOf(keyAltD): beep(); deleteEntry(); return Outcome::leave;
      case scanOf(keyAltF): toggleBlink(); return Outcome::pass;
      case scanOf(keyAltI): toggleInfoDisplay(); return Outcome::pass;
      case scanOf(keyAltM): toggleMarkAdvance(); return Outcome::leave;
      case scanOf(keyAltP): previewRequested = 1; return Outcome::leave;
      case scanOf(keyAltR): renameEntry(); return Outcome::leave;
      case scanOf(keyAltS): toggleSound(); return Outcome::leave;
      case kScanAltU: askStartExitPrefs(); return Outcome::leave;
      default: return Outcome::stay;
    }
  }
  switch (ch) {
    case 0x0D: *command = 0x0D; return Outcome::leave;
    case 0x1B: *command = 0x1B; return Outcome::leave;
    case ' ': spaceMark(); return Outcome::pass;
    case 0x09: toggleAllMarks(); return Outcome::leave;
    case '0':
    case '1':
    case '2':
    case '3':
      settings.printMode = static_cast<uint8_t>(ch - '0');
      drawMenuBar();
      return Outcome::pass;
    // Control keys arrive as the letter's place in the alphabet: 0x01 is Ctrl+A, 0x06 Ctrl+F, 0x12
    // Ctrl+R.
    case 0x01: keyHelpScreen(keyHelpCtrl); return Outcome::leave;
    case 0x02: toggleButtonSwap(); return Outcome::leave;
    case 0x06: toggleFilter(); return Outcome::leave;
    case 0x0E: toggleLineNumbers(); return Outcome::leave;
    case 0x10:
      pageRangeRequested = 1;
      pageRangeMode = 1;
      return Outcome::leave;
    case 0x12: refreshRequested = 1; return Outcome::leave;
    case 0x13: askScrollSpeed(); return Outcome::leave;
    case 0x18:
      cycleSortMode();
      // The new mode only changes the settings; the flag asks the caller to read and sort the
      // directory again.
      rescanRequested = 1;
      return Outcome::leave;
    default: break;
  }
  uint8_t letter = upcase(ch);
  *command = letter == 'Q' ? 0x1B : letter;
  return Outcome::leave;
}

// A button is down: acts on it as the list does.
Outcome handleMouse(uint8_t* command) {
  *command = 0;
  uint8_t row = pointerRow();
  uint8_t col = pointerCol();
  if (row <= layout.menuRow) {
    uint8_t letter = topBarClick();
    waitRelease();
    if (!letter) return Outcome::stay;
    return handleKey(letter, command);
  }
  if (row == layout.statusRow) {
    if (!mouse.leftDown) {
      waitRelease();
      return Outcome::stay;
    }
    if (statusBarClick()) {
      toggleAllMarks();
      return Outcome::leave;
    }
    return Outcome::pass;
  }
  if (mouse.rightDown) {
    uint8_t cellRow = 0, cellCol = 0;
    bool valid = pointerCell(&cellRow, &cellCol) && !cellEmpty(cellRow, cellCol);
    if (settings.markAdvance && valid) scrollDelay();
    else waitRelease();
    if (!valid) return Outcome::stay;
    uint8_t oldRow = 0, oldCol = 0;
    if (cursorPlace(&oldRow, &oldCol)) paintStatusColor(oldRow, oldCol);
    moveTo(cellRow, cellCol);
    takeCursorCell();
    paintCursorBar();
    mouseMarking = true;
    spaceMark();
    mouseMarking = false;
    return Outcome::pass;
  }
  if (onPageDnHint(row, col)) {
    waitRelease();
    showNextPage();
    drawMenuBar();
    return Outcome::leave;
  }
  uint8_t result = listClick();
  waitRelease();
  if (result == 0x0D) {
    *command = 0x0D;
    return Outcome::leave;
  }
  return Outcome::pass;
}

}  // namespace

uint8_t listClick() {
  const uint16_t oldCell = listModel.cursor;
  uint8_t result = 0;
  mouseHide();
  uint8_t oldRow = 0, oldCol = 0;
  if (cursorPlace(&oldRow, &oldCol)) paintStatusColor(oldRow, oldCol);
  uint8_t row = 0, col = 0;
  bool valid = pointerCell(&row, &col);
  if (valid) {
    const int cell = cellAtPlace(row, col);
    valid = cell >= 0;
    if (valid) {
      cellName(static_cast<uint16_t>(cell), currentFileName);
      valid = static_cast<uint8_t>(currentFileName[0]) > ' ';
    } else {
      std::memset(currentFileName, 0, sizeof currentFileName);
    }
    if (valid) {
      placeCursor(static_cast<uint16_t>(cell));
      paintCursorBar();
      if (cell == oldCell) result = 0x0D;
    }
  }
  if (!valid) {
    placeCursor(oldCell);
    paintCursorBar();
  }
  mouseShow();
  return result;
}

void drawInfoDivider() {
  if (infoReasonCovers(layout.infoDividerCol)) return;
  Console saved = console;
  console.attr = settings.colorNormal;
  moveTo(layout.infoRow, layout.infoDividerCol);
  putCell(0xBA);
  console = saved;
}

void drawInfoLine() {
  Console saved = console;
  console.transparentSpaces = 0;
  // What a reason of the last entry covered beyond the line's own field goes first.
  infoReasonClear(settings.colorNormal);
  nameUnderCursor();
  uint16_t attributes = 0;
  uint16_t code = dosGetAttributes(currentFileName, &attributes);
  uint64_t size = 0;
  if (code == dosOk && attributes != dosAttrDirectory) {
    uint16_t handle = 0;
    code = dosOpen(currentFileName, 0, &handle);
    if (code == dosOk) {
      code = dosSeek(handle, 0, 2, &size);
      dosClose(handle);
    }
  }
  if (code != dosOk) {
    clearInfoArea(console.attr);
    moveTo(layout.infoRow, 2);
    printText(kNotTextFile);
    // An entry that names a file says why it cannot be read; an empty cell has no reason.
    if (static_cast<uint8_t>(currentFileName[0]) > ' ')
      infoReasonAt(static_cast<uint8_t>(2 + sizeof kNotTextFile), console.attr, dosReasonFor(code));
  } else if (attributes == dosAttrDirectory) {
    clearInfoArea(0x70);
    moveTo(layout.infoRow, 2);
    printText("DIRECTORY \xBA");
  } else {
    clearInfoArea(settings.colorHighlight);
    moveTo(layout.infoRow, 1);
    // Behind a generated alias the name on disk; one too long for the field before the size
    // label keeps its start and its end around "...", since names that share a long start
    // (report_2025.txt, report_2026.txt) differ at their end.
    constexpr size_t kNameField = 18, kNameStart = 7, kNameEnd = kNameField - kNameStart - 3;
    char hostName[1024];
    bool aliased = false;
    if (screenShowsUtf8() &&
        dosTextHostNameOf(currentFileName, hostName, sizeof hostName, &aliased) == dosOk && aliased) {
      // The name in its own characters, counted in columns.
      printUtf8Shortened(reinterpret_cast<const uint8_t*>(hostName), std::strlen(hostName), kNameField,
                         kNameStart);
    } else if (!screenShowsUtf8() && dosHostName(currentFileName, hostName, sizeof hostName, &aliased) == dosOk &&
               aliased) {
      const size_t length = std::strlen(hostName);
      if (length > kNameField) {
        std::memcpy(hostName + kNameStart, "...", 3);
        std::memmove(hostName + kNameStart + 3, hostName + length - kNameEnd, kNameEnd + 1);
      }
      printText(hostName);
    } else {
      printText(currentFileName);
    }
    moveTo(layout.infoRow, 19);
    printText("FILE SIZE:");
    char figure[10];
    formatByteCount(size, figure);
    moveTo(layout.infoRow, 28);
    printText(figure);
    FileStamp stamp = readFileStamp(currentFileName);
    if (stamp.valid) {
      moveTo(layout.infoRow, 41);
      writeDateOnScreen(stamp.year, stamp.month, stamp.day);
      writeTime(stamp.hour, stamp.minute);
    }
  }
  console = saved;
}

uint8_t listLoop() {
  numLockOff();
  pageRangeRequested = 0;
  if (mouse.mousePresent && (mouse.savedX || mouse.savedY)) {
    mouse.mouseX = mouse.savedX;
    mouse.mouseY = mouse.savedY;
    mouseSetPos();
  }
  tellTooManyEntries();
  // The console cursor goes back on the list's cursor: a window closed after a resize may have
  // put back a place of the grid before it.
  placeCursor(listModel.cursor);
  mouseWheel();  // notches turned while another screen was up do not move the bar
  bool paintBar = !listState.skipBarOnce;
  listState.skipBarOnce = 0;
  drawPass(paintBar);
  for (;;) {
    uint8_t command = 0;
    Outcome outcome = Outcome::stay;
    bool found = false;
    if (mouse.mousePresent) {
      mouseRead();
      mouse.savedX = mouse.mouseX;
      mouse.savedY = mouse.mouseY;
      if (mouse.anyDown) {
        found = true;
        outcome = handleMouse(&command);
      }
    }
    if (!found) {
      uint16_t key = pollKey();
      if (keyAvailable) {
        found = true;
        outcome = handleKey(key, &command);
      }
    }
    if (!found) {
      // The wheel: a row a notch, as Down and Up.
      for (int16_t n = mouseWheel(); n != 0; n = static_cast<int16_t>(n > 0 ? n - 1 : n + 1)) {
        handleKey(n > 0 ? keyDown : keyUp, &command);
        drawPass(true);
        found = true;
      }
      if (found) continue;
      idleWait();
      continue;
    }
    if (outcome == Outcome::leave) return command;
    if (outcome == Outcome::pass) drawPass(true);
  }
}
