#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/host.h"

Cell screenCells[kScreenRows * kScreenCols];

namespace host {
int cursorRow = 0, cursorCol = 0;
uint8_t cursorStart = 6, cursorEnd = 7;
bool colorDisplay = true;
bool utf8Screen = true;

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

void clampRect(uint8_t& bottom, uint8_t& right) {
  bottom = std::min<uint8_t>(bottom, kScreenRows - 1);
  right = std::min<uint8_t>(right, kScreenCols - 1);
}

void fillRow(int row, int left, int right, uint8_t attr) {
  const Cell blank = cp437Cell(' ', attr);
  for (int c = left; c <= right; ++c) screenCell(row, c) = blank;
}

void copyRow(int to, int from, int left, int right) {
  std::memmove(&screenCell(to, left), &screenCell(from, left), sizeof(Cell) * static_cast<size_t>(right - left + 1));
}

}  // namespace

void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  clampRect(bottom, right);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  for (int r = top; r + lines <= bottom; ++r) copyRow(r, r + lines, left, right);
  for (int r = bottom - lines + 1; r <= bottom; ++r) fillRow(r, left, right, attr);
}

void biosScrollDown(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  clampRect(bottom, right);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  for (int r = bottom; r - lines >= top; --r) copyRow(r, r - lines, left, right);
  for (int r = top; r < top + lines; ++r) fillRow(r, left, right, attr);
}

uint16_t biosReadCell() {
  int row = std::clamp(host::cursorRow, 0, kScreenRows - 1);
  int col = std::clamp(host::cursorCol, 0, kScreenCols - 1);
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
