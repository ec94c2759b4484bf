#include "console/screen.h"

#include "console/input.h"
#include "console/layout.h"
#include "platform/video.h"
#include "settings/settings_record.h"

const Console kConsoleAtStart = {
    0,       // cursorRow
    0,       // cursorCol
    0,       // outPos
    0x07,    // attr
    0,       // winLeft
    0,       // winTop
    79,      // winRight
    24,      // winBottom
    0,       // transparentSpaces
    0xFA,    // bannerFill
    0xB800,  // videoSegment
    0x3DA,   // statusPort
    5,       // adapterCode
    0,       // retraceWait
};
Console console = kConsoleAtStart;

uint8_t menuColor = 0x1F;

namespace {

// The cells of the page.
uint16_t pageCells() { return static_cast<uint16_t>(screenRows * screenCols); }

// The status register of a CGA answers bit 0 set during horizontal retrace. The wait is bounded
// so that an adapter that never answers cannot hang the program.
void waitForRetrace() {
  // The first loop lets a retrace already under way end and the second waits for the next to
  // begin, so the write gets a whole interval.
  for (unsigned i = 0; i < 65536 && (portIn(console.statusPort) & 1) != 0; ++i) {
  }
  for (unsigned i = 0; i < 65536 && (portIn(console.statusPort) & 1) == 0; ++i) {
  }
}

// Stores one cell at outPos. Cells past the end of the page are dropped: an over-long text runs
// on past row 24 without writing outside the page.
void storeCell(uint8_t ch, uint8_t attribute) {
  if (console.outPos < pageCells()) {
    if (console.retraceWait) waitForRetrace();
    screenCells[console.outPos] = cp437Cell(ch, attribute);
  }
  ++console.outPos;
}

// One cell of a number or a time: written, then the column steps on.
void cell(uint8_t ch) {
  putCell(ch);
  ++console.cursorCol;
  locate();
}

// Three bytes are controls: 0x00 ends the text, 0x0D goes to winLeft on the next row, and 0x01
// shows the next character in the highlight colour. There is no wrapping at the window's right
// side.
void printMarkup(const char* text, bool banner) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (;;) {
    uint8_t b = *p++;
    // The fill is put in before the control tests, so a bannerFill equal to a control byte would
    // act as one.
    if (banner && b == 0xB0) b = console.bannerFill;
    if (b == 0x00) return;
    if (b == 0x0D) {
      console.cursorCol = console.winLeft;
      ++console.cursorRow;
      locate();
      setCursor();
      continue;
    }
    if (b == 0x01) {
      uint8_t next = *p;
      // A highlight mark at the very end has nothing to show: the terminator ends the text.
      if (next == 0x00) return;
      ++p;
      if (banner && next == 0xB0) next = console.bannerFill;
      storeCell(next, settings.colorHighlight);
      ++console.cursorCol;
      setCursor();
      continue;
    }
    if (console.transparentSpaces && b == 0x20) {
      // The cell is skipped without a write, so what it showed stays visible.
      ++console.outPos;
    } else {
      putCell(b);
    }
    ++console.cursorCol;
    setCursor();
  }
}

}  // namespace

void setCursor() {
  // Seen as signed, a row stepped up from 0 to 255 is negative and is held at 0.
  if (static_cast<int8_t>(console.cursorRow) < 0) console.cursorRow = 0;
  biosSetCursorPos(console.cursorRow, console.cursorCol);
}

void locate() {
  console.outPos = static_cast<uint16_t>(console.cursorRow * screenCols + console.cursorCol);
}

void stepRight() {
  ++console.cursorCol;
  if (console.cursorCol > layout.lastCol) {
    console.cursorCol = 0;
    ++console.cursorRow;
  }
  setCursor();
  locate();
}

void stepLeft() {
  if (console.cursorCol > 0) {
    --console.cursorCol;
  } else if (console.cursorRow > 0) {
    console.cursorCol = layout.lastCol;
    --console.cursorRow;
  }
}

void putCell(uint8_t ch) { storeCell(ch, console.attr); }

void printText(const char* text) { printMarkup(text, false); }

void printBanner(const char* text) { printMarkup(text, true); }

uint16_t readCell() { return biosReadCell(); }

void invertAttr() {
  const uint8_t a = console.attr;
  // Swaps the three-bit foreground and background while blink and intensity stay in place: 0x1F
  // becomes 0x79.
  console.attr = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

const char* const kMonthNames[13] = {"",     "Jan.", "Feb.", "Mar.", "Apr.", "May ", "June",
                                     "July", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};

// Zero mode 0 blanks leading zeros, so 7 in three places is two spaces and a 7, and the value 0 is
// all spaces. Any other mode prints the zeros. A places value outside 1-5 counts as 5.
void writeNumber(uint16_t value, int places, int zeroMode) {
  if (places < 1 || places > 5) places = 5;
  static constexpr uint16_t kPowers[5] = {1, 10, 100, 1000, 10000};
  // A value too large for its places shows its lowest digits, never a character beyond '9'.
  uint32_t remaining = value;
  // 1234 in two places is reduced modulo 100 and shows 34. Five places hold any 16-bit value, so
  // they need no reduction.
  if (places < 5) remaining %= static_cast<uint32_t>(kPowers[places - 1]) * 10;
  bool leading = zeroMode == 0;
  for (int i = places - 1; i >= 0; --i) {
    const uint32_t place = kPowers[i];
    const uint8_t digit = static_cast<uint8_t>(remaining / place);
    remaining %= place;
    if (digit != 0) leading = false;
    cell(leading ? ' ' : static_cast<uint8_t>('0' + digit));
  }
}

void writeDateOnScreen(uint16_t year, uint8_t month, uint8_t day) {
  if (month > 12) {
    printText("BOGUS DATE!");
    return;
  }
  printText(kMonthNames[month]);
  printText(" ");
  writeNumber(day, 3, 0);
  printText(" ");
  writeNumber(year, 5, 0);
  printText(" ");
}

// Converts to a twelve-hour clock: hour 0 shows 12 AM, 12 shows 12 PM and 13 shows 1 PM. Minutes
// keep their leading zero, as in 1:05.
void writeTime(uint8_t hour, uint8_t minute) {
  bool pm = false;
  if (hour == 0) {
    hour = 12;
  } else if (hour == 12) {
    pm = true;
  } else if (hour > 12) {
    hour = static_cast<uint8_t>(hour - 12);
    pm = true;
  }
  cell(' ');
  writeNumber(hour, 2, 0);
  cell(':');
  writeNumber(minute, 2, 1);
  cell(' ');
  cell(pm ? 'P' : 'A');
  cell('M');
}

void clearWindow() {
  mouseHide();
  // A scroll by 0 lines makes the BIOS blank the whole rectangle in the given colour. The cursor
  // fields are not moved.
  biosScrollUp(0, console.attr, console.winTop, console.winLeft, console.winBottom, console.winRight);
  mouseShow();
}

void clearScreen() {
  mouseHide();
  biosScrollUp(0, 0x07, 0, 0, layout.lastRow, layout.lastCol);
  mouseShow();
}

// Bit 5 of the start line turns the cursor off.
void hideCursor() { biosSetCursorShape(0x20, 0); }

void showCursor() { biosSetCursorShape(6, 7); }

void detectVideo() {
  // The status port lies six above the CRTC base: 0x3D4 gives 0x3DA on colour adapters and 0x3B4
  // gives 0x3BA on monochrome ones.
  console.statusPort = static_cast<uint16_t>(biosCrtcBasePort() + 6);
  console.videoSegment = (biosEquipmentWord() & 0x30) == 0x30 ? 0xB000 : 0xB800;
}

// Asks for the newest adapter first, since the equipment bits alone cannot tell the later ones
// apart. On a monochrome display, code 2 is chosen if bit 7 of the status port is seen set within
// 32768 reads. Only code 3 turns on the retrace wait.
void detectAdapter() {
  console.retraceWait = 0;
  uint8_t buffer[64] = {};
  uint16_t code;
  if (biosVgaFunctionality(buffer) == 0x1B) {
    code = 5;
  } else if (biosEgaInfo() != 0) {
    code = 4;
  } else if ((biosEquipmentWord() & 0x30) == 0x30) {
    code = 1;
    for (unsigned i = 0; i < 32768; ++i) {
      if (portIn(0x3BA) & 0x80) {
        code = 2;
        break;
      }
    }
  } else {
    code = 3;
    console.retraceWait = 1;
  }
  console.adapterCode = code;
}

void moveTo(uint8_t row, uint8_t col) {
  console.cursorRow = row;
  console.cursorCol = col;
  locate();
}

void setWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  console.winTop = top;
  console.winLeft = left;
  console.winBottom = bottom;
  console.winRight = right;
}

void pokeCell(uint8_t row, uint8_t col, uint8_t ch, uint8_t attribute) {
  if (row >= screenRows || col >= screenCols) return;
  screenCell(row, col) = cp437Cell(ch, attribute);
}

uint16_t peekCell(uint8_t row, uint8_t col) {
  if (row >= screenRows || col >= screenCols) return 0;
  const Cell& cell = screenCell(row, col);
  return static_cast<uint16_t>(cellByte(cell) | (cell.attr << 8));
}

void recolorCell(uint8_t row, uint8_t col, uint8_t attribute) {
  if (row >= screenRows || col >= screenCols) return;
  screenCell(row, col).attr = attribute;
}

uint8_t putGrapheme(const Grapheme& g, uint8_t attribute) {
  if (g.columns == 0) return 0;
  const bool wide = g.columns == 2 && console.outPos % screenCols != screenCols - 1;
  if (console.outPos < pageCells()) {
    if (console.retraceWait) waitForRetrace();
    if (g.columns == 2 && !wide) {
      // A wide character has no room in the row's last column: a blank stands there.
      screenCells[console.outPos] = cp437Cell(' ', attribute);
    } else {
      screenCells[console.outPos] = Cell{clusterCharacter(g), attribute, static_cast<uint8_t>(wide ? kCellWide : 0)};
      if (wide) screenCells[console.outPos + 1] = Cell{0, attribute, kCellTail};
    }
  }
  console.outPos = static_cast<uint16_t>(console.outPos + (wide ? 2 : 1));
  return wide ? 2 : 1;
}

int printUtf8(const uint8_t* text, size_t n, int maxColumns) {
  int columns = 0;
  size_t at = 0;
  while (at < n && columns < maxColumns) {
    Grapheme g;
    at += nextGrapheme(text + at, n - at, &g);
    if (g.columns == 0) continue;
    if (g.columns == 2 && columns + 2 > maxColumns) {
      putCell(' ');
      ++columns;
      break;
    }
    columns += putGrapheme(g, console.attr);
  }
  console.cursorCol = static_cast<uint8_t>(console.cursorCol + columns);
  setCursor();
  return columns;
}

int printUtf8Shortened(const uint8_t* text, size_t n, int field, int keepStart) {
  // The clusters' ends and columns.
  struct Piece {
    size_t end;
    uint8_t columns;
  };
  // A host name has at most 255 bytes; longer text is taken as its first 1,024 clusters.
  Piece pieces[1024];
  size_t count = 0;
  int total = 0;
  for (size_t at = 0; at < n && count < 1024;) {
    Grapheme g;
    at += nextGrapheme(text + at, n - at, &g);
    pieces[count++] = {at, g.columns};
    total += g.columns;
  }
  if (count > 0) n = pieces[count - 1].end;
  if (total <= field) return printUtf8(text, n, field);
  // The start up to keepStart columns, "...", then as much of the end as fits.
  size_t startEnd = 0;
  int columns = 0;
  for (size_t i = 0; i < count && columns + pieces[i].columns <= keepStart; ++i) {
    columns += pieces[i].columns;
    startEnd = pieces[i].end;
  }
  const int endRoom = field - columns - 3;
  // The tail of the whole text: its clusters counted back from the end.
  size_t tailStart = n;
  int tail = 0;
  for (size_t i = count; i > 0; --i) {
    const size_t begin = i >= 2 ? pieces[i - 2].end : 0;
    if (tail + pieces[i - 1].columns > endRoom) break;
    tail += pieces[i - 1].columns;
    tailStart = begin;
  }
  int written = printUtf8(text, startEnd, columns);
  written += printUtf8(reinterpret_cast<const uint8_t*>("..."), 3, 3);
  written += printUtf8(text + tailStart, n - tailStart, endRoom);
  return written;
}
