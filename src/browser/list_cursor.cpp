/*
 * Moves the cursor bar over a page of six columns by nineteen rows and flips marks in the status
 * characters of its cells. The position steps work on copies of the row and column and steer by
 * which screen cells are blank; moveWith then turns the result into a repaint and a new console
 * cursor. Marks are read from and written to the screen itself, so the page must be drawn before
 * these functions are called.
 */
#include "browser/list_cursor.h"

#include "browser/listing.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "platform/dos_files.h"

namespace {

constexpr uint8_t kFirstCol = 1;
constexpr uint8_t kLastCol = 66;
constexpr uint8_t kPastLastColumn = 75;

// Cursor positions only; the public moves paint around them.
void posDown(uint8_t& row, uint8_t& col);

void posRight(uint8_t& row, uint8_t& col) {
  uint8_t targetRow = row;
  uint8_t targetCol = static_cast<uint8_t>(col + kCellWidth);
  if (targetCol >= kPastLastColumn) {
    targetCol = kFirstCol;
    ++targetRow;
  }
  if (targetRow > kListBottomRow) {
    row = kListBottomRow;
    col = kLastCol;
    listState.endOfPage = 1;
    return;
  }
  if (cellEmpty(targetRow, targetCol)) {
    col = kFirstCol;
    // The cell to the right is blank, so the move wraps to the first column of the next row; row
    // is still the old one here, because posDown adds the step.
    posDown(row, col);
    return;
  }
  row = targetRow;
  col = targetCol;
}

void posDown(uint8_t& row, uint8_t& col) {
  if (row < kListBottomRow) {
    if (!cellEmpty(static_cast<uint8_t>(row + 1), col)) ++row;
    return;
  }
  if (col >= kLastCol) {
    listState.endOfPage = 1;
    return;
  }
  row = kListTopRow;
  posRight(row, col);
}

void posLeft(uint8_t& row, uint8_t& col) {
  // Walks back over blank cells until it meets an entry or the first column. The bound is one step
  // for each of the 114 cells.
  for (int guard = 0; guard < 6 * 19; ++guard) {
    uint8_t targetRow = row;
    uint8_t targetCol;
    if (col <= kFirstCol) {
      if (row <= kListTopRow) return;
      targetCol = kLastCol;
      --targetRow;
    } else {
      targetCol = static_cast<uint8_t>(col - kCellWidth);
    }
    row = targetRow;
    col = targetCol;
    if (col == kFirstCol || !cellEmpty(row, col)) return;
  }
}

void posUp(uint8_t& row, uint8_t& col) {
  if (row > kListTopRow) {
    --row;
    return;
  }
  if (col <= kFirstCol) return;
  row = kListBottomRow;
  posLeft(row, col);
}

// Repaints the old cell, moves, paints the cursor bar on the new cell.
template <typename Step>
void moveWith(Step step) {
  uint8_t row = console.cursorRow;
  uint8_t col = console.cursorCol;
  // Uses the old position, so it comes before the step changes row and col; paintCursorBar reads
  // the console cursor and has to follow moveTo.
  paintStatusColor(row, col);
  step(row, col);
  moveTo(row, col);
  paintCursorBar();
}

}  // namespace

bool cellIsCursor(uint8_t row, uint8_t col) {
  return console.cursorRow == row && console.cursorCol == col;
}

void moveDown() { moveWith(posDown); }
void moveUp() { moveWith(posUp); }
void moveLeft() { moveWith(posLeft); }
void moveRight() { moveWith(posRight); }

void moveHome() {
  moveWith([](uint8_t& row, uint8_t& col) {
    row = kListTopRow;
    col = kFirstCol;
  });
}

void moveEnd() {
  moveWith([](uint8_t& row, uint8_t& col) {
    row = listState.lastCellRow;
    col = listState.lastCellCol;
    if (row < kListTopRow || row > kListBottomRow) {
      row = kListTopRow;
      col = kFirstCol;
    }
  });
}

void toggleMark() {
  uint8_t row = console.cursorRow;
  uint8_t col = console.cursorCol;
  if (row < kListTopRow || row > kListBottomRow) return;
  nameUnderCursor();
  uint16_t attributes = 0;
  if (dosGetAttributes(currentFileName, &attributes) != dosOk) return;
  if (attributes == dosAttrDirectory) return;
  if (cellEmpty(row, col)) return;
  uint8_t statusCol = static_cast<uint8_t>(col + 12);
  uint16_t cell = peekCell(row, statusCol);
  uint8_t status = static_cast<uint8_t>(cell & 0xFF);
  uint8_t next = status;
  switch (status) {
    case statusPlain: next = statusMarked; break;
    case statusMarked: next = statusPlain; break;
    case statusToday: next = statusMarkedToday; break;
    case statusMarkedToday: next = statusToday; break;
    default: return;
  }
  // The colour byte is written back as it was, so the cursor bar stays visible; the mark colour
  // appears when the bar leaves the cell.
  pokeCell(row, statusCol, next, static_cast<uint8_t>(cell >> 8));
}

void toggleAllMarks() {
  uint8_t row = console.cursorRow;
  uint8_t col = console.cursorCol;
  moveTo(kListTopRow, kFirstCol);
  toggleMark();
  for (int i = 0; i < 114; ++i) {
    // Tested before each step, so the last entry is flipped once and the walk ends on it.
    if (cellIsCursor(listState.lastCellRow, listState.lastCellCol)) break;
    moveDown();
    toggleMark();
  }
  paintStatusColor(console.cursorRow, console.cursorCol);
  moveTo(row, col);
  paintCursorBar();
}
