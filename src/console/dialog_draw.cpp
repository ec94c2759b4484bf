#include "console/dialog_draw.h"

#include <cstddef>

#include "console/windows.h"

ConsoleView saveView() {
  return ConsoleView{console.cursorRow, console.cursorCol, console.attr,
                     console.winLeft,   console.winTop,    console.winRight,
                     console.winBottom, console.transparentSpaces};
}

void restoreView(const ConsoleView& view) {
  console.cursorRow = view.cursorRow;
  console.cursorCol = view.cursorCol;
  console.attr = view.attr;
  console.winLeft = view.winLeft;
  console.winTop = view.winTop;
  console.winRight = view.winRight;
  console.winBottom = view.winBottom;
  console.transparentSpaces = view.transparentSpaces;
  locate();
  setCursor();
}

void openFramedWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill,
                      uint8_t frame) {
  setWindow(top, left, bottom, right);
  console.attr = fill;
  openWindow();
  console.attr = frame;
  drawFrame();
  console.attr = fill;
}

void textAt(uint8_t row, uint8_t col, const char* text) {
  console.winLeft = col;
  moveTo(row, col);
  printText(text);
}

void textEndAt(uint8_t row, uint8_t col, const char* text, uint8_t room) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  if (length <= room || room < 3) {
    textAt(row, col, text);
    return;
  }
  textAt(row, col, "...");
  printText(text + (length - (room - 3)));
}

void textIn(uint8_t row, uint8_t col, uint8_t colour, const char* text) {
  const uint8_t saved = console.attr;
  console.attr = colour;
  textAt(row, col, text);
  console.attr = saved;
}

void cellAt(uint8_t row, uint8_t col, uint8_t ch) {
  moveTo(row, col);
  putCell(ch);
}

void code3At(uint8_t row, uint8_t col, uint16_t value) {
  moveTo(row, col);
  // A value loaded from a damaged file may not fit three places; show the most three can.
  writeNumber(value > 999 ? 999 : value, 3, 0);
}

void editFieldAt(uint8_t row, uint8_t col, LineBuffer& buffer) {
  moveTo(row, col);
  setCursor();
  showCursor();
  editLine(buffer);
  hideCursor();
}
