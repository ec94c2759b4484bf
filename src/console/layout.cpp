/*
 * Turns a screen size into the row and column positions the drawing code uses. layoutFor clamps
 * the size and computes a fresh layout without touching shared state; setLayout stores the result
 * in the shared one and passes the size on to the screen.
 */
#include "console/layout.h"

ScreenLayout layoutFor(int cols, int rows) {
  if (cols < kMinScreenCols) cols = kMinScreenCols;
  if (rows < kMinScreenRows) rows = kMinScreenRows;
  if (cols > kMaxScreenCols) cols = kMaxScreenCols;
  if (rows > kMaxScreenRows) rows = kMaxScreenRows;
  ScreenLayout l{};
  l.rows = static_cast<uint8_t>(rows);
  l.cols = static_cast<uint8_t>(cols);
  l.lastRow = static_cast<uint8_t>(rows - 1);
  l.lastCol = static_cast<uint8_t>(cols - 1);
  l.titleRow = 0;
  l.infoRow = 1;
  l.menuRow = 3;
  l.hintRow = 4;
  l.infoDividerCol = 38;
  l.listTop = 5;
  l.statusRow = l.lastRow;
  l.listBottom = static_cast<uint8_t>(l.statusRow - 1);
  l.listLeft = 1;
  // The frame takes column 0 and the right column.
  l.listColumnCount = static_cast<uint8_t>((cols - 2) / kCellWidth);
  l.viewTop = 0;
  // Stops one row above the last: row 23 on a 25-row screen.
  l.viewBottom = static_cast<uint8_t>(rows - 2);
  l.viewCols = static_cast<uint8_t>(cols);
  return l;
}

ScreenLayout layout = layoutFor(80, 25);

void (*redrawCoveringScreen)() = nullptr;
int coveringScreenDepth = kCoversAllWindows;

void setLayout(int cols, int rows) {
  layout = layoutFor(cols, rows);
  // Takes the clamped values from layout, not the arguments, so both agree on the size.
  setScreenSize(layout.cols, layout.rows);
}
