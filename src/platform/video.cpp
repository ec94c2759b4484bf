/*
 * Keeps the text page as an array of cells and answers the video BIOS calls. The scroll services
 * move cells at once and note whole-row scrolls in a list, while the cursor services only store
 * values in host. videoFlush hands over to the terminal when one is active, and videoTick does so
 * at intervals during long work. A new terminal size comes in through screenResizedTo, which
 * passes it to the registered handler or, without one, sets the page itself.
 */
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/host.h"

int screenRows = 25, screenCols = 80;
Cell screenCells[kMaxScreenRows * kMaxScreenCols];

void setScreenSize(int cols, int rows) {
  cols = std::clamp(cols, 1, kMaxScreenCols);
  rows = std::clamp(rows, 1, kMaxScreenRows);
  // What stood at the top left stays where it was.
  const std::vector<Cell> before(screenCells, screenCells + screenRows * screenCols);
  // Rows are packed at a stride of screenCols, so a new width moves the cells: going from 80 to
  // 100 columns, row 1 starts at index 100 instead of 80. The copy is therefore read with the old
  // width while the page is written with the new.
  const int oldRows = screenRows, oldCols = screenCols;
  screenCols = cols;
  screenRows = rows;
  host::pendingScrolls().clear();
  const Cell blank = cp437Cell(' ', 0x07);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      screenCell(r, c) = r < oldRows && c < oldCols ? before[static_cast<size_t>(r * oldCols + c)] : blank;
}

namespace {
void (*resizeHandler)(int cols, int rows) = nullptr;

// Words wrapped to the width; false when they need more rows than there are.
bool wrapInto(const std::string& text, int cols, int rows, std::vector<std::string>* lines) {
  lines->clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + static_cast<size_t>(cols));
    if (end < text.size()) {
      // The search includes the character at end, so a word that ends exactly at the width still
      // fits: at 11 columns "Needs 80x24 or more" breaks after "80x24".
      const size_t space = text.rfind(' ', end);
      if (space == std::string::npos || space <= at) return false;  // a word wider than the row
      end = space;
    }
    lines->push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return static_cast<int>(lines->size()) <= rows;
}
}  // namespace

void videoOnResize(void (*handler)(int cols, int rows)) { resizeHandler = handler; }

namespace host {
void screenResizedTo(int cols, int rows) {
  // With a handler registered the page keeps its old size unless the handler itself calls
  // setScreenSize.
  if (resizeHandler) resizeHandler(cols, rows);
  else setScreenSize(cols, rows);
}
}  // namespace host

std::vector<std::string> sizeNoticeLines(int cols, int rows) {
  const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
  const std::string needed = std::to_string(kMinScreenCols) + "x" + std::to_string(kMinScreenRows);
  const std::string forms[] = {
      "Quillmark needs a window of at least " + needed + " characters; this one is " + size +
          ". Make it larger to go on, or press q, Esc or Ctrl-C to quit.",
      "Quillmark needs at least " + needed + "; this is " + size + ". q, Esc or Ctrl-C quits.",
      "Needs " + needed + " or more; this is " + size + ". q, Esc, ^C: quit",
  };
  std::vector<std::string> lines;
  for (const std::string& form : forms)
    if (wrapInto(form, cols, rows, &lines)) return lines;
  // A failed attempt can leave partial lines behind.
  lines.clear();
  return lines;
}

bool quitsFromSizeNotice(uint16_t key) {
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  return ch == 'q' || ch == 'Q' || ch == 0x1B || ch == 0x03;
}

namespace host {
int cursorRow = 0, cursorCol = 0;
uint8_t cursorStart = 6, cursorEnd = 7;
bool colorDisplay = true;
bool utf8Screen = true;

// Bits 5 and 6 decide: a start line of 0x20 or 0x26 hides the cursor, 0x06 shows it.
bool cursorVisible() { return (cursorStart & 0x60) != 0x20; }
bool cursorUnderline() { return (cursorStart & 0x1F) >= 4; }
}  // namespace host

bool videoIsColor() { return host::colorDisplay; }

bool screenShowsUtf8() { return host::utf8Screen; }

uint16_t biosEquipmentWord() { return host::colorDisplay ? 0x0020 : 0x0030; }

uint16_t biosCrtcBasePort() { return host::colorDisplay ? 0x3D4 : 0x3B4; }

uint8_t biosEgaInfo() { return host::colorDisplay ? 0x60 : 0x00; }

uint8_t biosVgaFunctionality(uint8_t buffer[64]) {
  if (!host::colorDisplay) return 0;  // a monochrome adapter does not know the service
  std::memset(buffer, 0, 64);
  buffer[0x04] = 0x03;  // video mode 3: 80×25 colour text
  buffer[0x05] = 80;
  buffer[0x22] = 25;
  buffer[0x2D] = 0x01;
  return 0x1B;
}

uint8_t portIn(uint16_t port) {
  // The status registers: the retrace bits come and go with every read so that a wait for the
  // start of a retrace ends at once; bit 7 of 0x3BA (the Hercules retrace) never changes.
  static uint8_t phase = 0;
  if (port == 0x3DA || port == 0x3BA) {
    // Both ports share the phase, so reads give 0x09, 0x00, 0x09 in turn whichever of them is
    // asked.
    phase ^= 1;
    return phase ? 0x09 : 0x00;
  }
  return 0xFF;
}

void biosSetCursorPos(uint8_t row, uint8_t col) {
  host::cursorRow = row;
  host::cursorCol = col;
}

void biosSetCursorShape(uint8_t startLine, uint8_t endLine) {
  host::cursorStart = startLine;
  host::cursorEnd = endLine;
}

namespace {

// Only the far edges are clamped. A top or left edge off the screen ends up greater than them,
// which the callers test before touching a cell.
void clampRect(uint8_t& bottom, uint8_t& right) {
  bottom = static_cast<uint8_t>(std::min<int>(bottom, screenRows - 1));
  right = static_cast<uint8_t>(std::min<int>(right, screenCols - 1));
}

void fillRow(int row, int left, int right, uint8_t attr) {
  const Cell blank = cp437Cell(' ', attr);
  for (int c = left; c <= right; ++c) screenCell(row, c) = blank;
}

void copyRow(int to, int from, int left, int right) {
  std::memmove(&screenCell(to, left), &screenCell(from, left), sizeof(Cell) * static_cast<size_t>(right - left + 1));
}

}  // namespace

namespace host {
std::vector<RowScroll>& pendingScrolls() {
  static std::vector<RowScroll> scrolls;
  return scrolls;
}
}  // namespace host

namespace {
// A scroll of whole rows is kept for the terminal, which can scroll the same way.
void noteScroll(int top, int bottom, int left, int right, int lines, uint8_t attr) {
  std::vector<RowScroll>& scrolls = host::pendingScrolls();
  if (scrolls.size() >= 64) scrolls.clear();  // no terminal takes them (the harness)
  // Partial-width scrolls and full blankings are not noted; for rows 0 to 24 a full blanking is 25
  // or -25 lines, negative standing for down.
  if (left != 0 || right != screenCols - 1 || lines == 0 || lines == bottom - top + 1 || lines == top - bottom - 1) return;
  scrolls.push_back({top, bottom, lines, attr});
}
}  // namespace

void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  clampRect(bottom, right);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Zero or too many lines become the full height, which leaves the copy loop nothing to do and
  // blanks every row.
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  noteScroll(top, bottom, left, right, lines, attr);
  // Going from the top reads each row before it is overwritten: with rows 0 to 4 and 2 lines, 2, 3
  // and 4 go to 0, 1 and 2, then 3 and 4 are blanked.
  for (int r = top; r + lines <= bottom; ++r) copyRow(r, r + lines, left, right);
  for (int r = bottom - lines + 1; r <= bottom; ++r) fillRow(r, left, right, attr);
}

void biosScrollDown(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  clampRect(bottom, right);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  noteScroll(top, bottom, left, right, -lines, attr);
  // This copy runs from the bottom, as starting at the top would overwrite rows still to be read.
  for (int r = bottom; r - lines >= top; --r) copyRow(r, r - lines, left, right);
  for (int r = top; r < top + lines; ++r) fillRow(r, left, right, attr);
}

uint16_t biosReadCell() {
  // biosSetCursorPos stores positions unchecked and setScreenSize leaves them alone, so the read
  // clamps its own copy; the stored cursor stays as it was.
  int row = std::clamp(host::cursorRow, 0, screenRows - 1);
  int col = std::clamp(host::cursorCol, 0, screenCols - 1);
  const Cell& cell = screenCell(row, col);
  return static_cast<uint16_t>(cellByte(cell) | cell.attr << 8);
}

namespace {
uint64_t lastFlushMs = 0;
unsigned tickCalls = 0;
}  // namespace

namespace host {
uint64_t lastFlushAt() { return lastFlushMs; }
}  // namespace host

void videoFlush() {
  if (host::terminalActive) {
    host::terminalFlush();
    // Taken after the flush, so the time that needs does not count towards videoTick's 50 ms.
    lastFlushMs = host::realMs();
  }
}

void videoTick() {
  if (!host::terminalActive) return;
  // The clock is read on every 16th call only; a flush happens 50 ms after the last one.
  if ((++tickCalls & 15) != 0) return;
  if (host::realMs() - lastFlushMs >= 50) {
    host::terminalPump(0);
    videoFlush();
  }
}
