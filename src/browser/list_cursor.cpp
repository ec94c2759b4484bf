/*
 * Computes where the list's cursor goes for each arrow, Home and End, and flips the marks of
 * entries. The position functions change only a row and column pair, with posRight and posDown
 * calling each other at a column's foot or an empty cell. moveWith wraps one such step in the
 * painting and passes the result to the list model through the console cursor.
 */
#include "browser/list_cursor.h"

#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "platform/dos_files.h"

namespace {

// The grid's first and last columns.
uint8_t firstCol() { return layout.listLeft; }
uint8_t lastCol() { return layout.lastListColumn(); }

// Cursor positions only; the public moves paint around them.
void posDown(uint8_t& row, uint8_t& col);

void posRight(uint8_t& row, uint8_t& col) {
  uint8_t targetRow = row;
  uint8_t targetCol = static_cast<uint8_t>(col + kCellWidth);
  if (targetCol > lastCol()) {
    targetCol = firstCol();
    ++targetRow;
  }
  if (targetRow > layout.listBottom) {
    row = layout.listBottom;
    col = lastCol();
    listState.endOfPage = 1;
    return;
  }
  // Entries fill the page column by column, so an empty cell here lies past the last entry. With
  // 20 rows and 30 entries, Right from row 15 of the first column finds row 15 of the second empty
  // and ends on row 16 of the first.
  if (cellEmpty(targetRow, targetCol)) {
    col = firstCol();
    posDown(row, col);
    return;
  }
  row = targetRow;
  col = targetCol;
}

void posDown(uint8_t& row, uint8_t& col) {
  if (row < layout.listBottom) {
    if (!cellEmpty(static_cast<uint8_t>(row + 1), col)) ++row;
    return;
  }
  if (col >= lastCol()) {
    listState.endOfPage = 1;
    return;
  }
  row = layout.listTop;
  posRight(row, col);
}

void posLeft(uint8_t& row, uint8_t& col) {
  // Skips empty cells until a filled one or the first column; the guard caps the walk at one page
  // of cells.
  for (uint16_t guard = 0; guard < layout.pageCells(); ++guard) {
    uint8_t targetRow = row;
    uint8_t targetCol;
    if (col <= firstCol()) {
      if (row <= layout.listTop) return;
      targetCol = lastCol();
      --targetRow;
    } else {
      targetCol = static_cast<uint8_t>(col - kCellWidth);
    }
    row = targetRow;
    col = targetCol;
    if (col == firstCol() || !cellEmpty(row, col)) return;
  }
}

void posUp(uint8_t& row, uint8_t& col) {
  if (row > layout.listTop) {
    --row;
    return;
  }
  if (col <= firstCol()) return;
  // From the bottom row, posLeft looks for the foot of the previous column.
  row = layout.listBottom;
  posLeft(row, col);
}

// Repaints the old cell, moves, paints the cursor bar on the new cell.
template <typename Step>
void moveWith(Step step) {
  uint8_t row = layout.listTop;
  uint8_t col = firstCol();
  cursorPlace(&row, &col);
  paintStatusColor(row, col);
  step(row, col);
  // takeCursorCell reads the console cursor, so moveTo must come before it, and the bar after
  // both.
  moveTo(row, col);
  takeCursorCell();
  paintCursorBar();
}

}  // namespace

bool cellIsCursor(uint8_t row, uint8_t col) {
  uint8_t cursorRow = 0, cursorCol = 0;
  return cursorPlace(&cursorRow, &cursorCol) && cursorRow == row && cursorCol == col;
}

void moveDown() { moveWith(posDown); }
void moveUp() { moveWith(posUp); }
void moveLeft() { moveWith(posLeft); }
void moveRight() { moveWith(posRight); }

void moveHome() {
  moveWith([](uint8_t& row, uint8_t& col) {
    row = layout.listTop;
    col = firstCol();
  });
}

void moveEnd() {
  moveWith([](uint8_t& row, uint8_t& col) {
    row = listState.lastCellRow;
    col = listState.lastCellCol;
    if (row < layout.listTop || row > layout.listBottom) {
      row = layout.listTop;
      col = firstCol();
    }
  });
}

void toggleMark() {
  const int cell = cursorCell();
  if (cell < 0) return;
  nameUnderCursor();
  uint16_t attributes = 0;
  if (dosGetAttributes(currentFileName, &attributes) != dosOk) return;
  if (attributes == dosAttrDirectory) return;
  if (!cellHoldsEntry(static_cast<uint16_t>(cell))) return;
  uint8_t next = 0;
  // Today's files have a marked state of their own, so unmarking restores the today state.
  switch (cellState(static_cast<uint16_t>(cell))) {
    case statusPlain: next = statusMarked; break;
    case statusMarked: next = statusPlain; break;
    case statusToday: next = statusMarkedToday; break;
    case statusMarkedToday: next = statusToday; break;
    default: return;
  }
  setCellState(static_cast<uint16_t>(cell), next);
}

void toggleAllMarks() {
  const uint16_t cursor = listModel.cursor;
  placeCursor(0);
  toggleMark();
  for (uint16_t i = 0; i < layout.pageCells(); ++i) {
    if (cellIsCursor(listState.lastCellRow, listState.lastCellCol)) break;
    moveDown();
    toggleMark();
  }
  uint8_t row = 0, col = 0;
  // moveDown recolours each cell it leaves, but the walk stops on the last one, which is painted
  // here.
  if (cursorPlace(&row, &col)) paintStatusColor(row, col);
  placeCursor(cursor);
  paintCursorBar();
}
